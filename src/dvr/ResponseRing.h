#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "dvrprotocol/DvrElement.h"
#include "foundation/SlotRing.h"

namespace vistrand {

// The ring of DVR texts waiting to be parsed, 201 slots at first; an empty
// slot is a free one. Beside each text go the elements the DVR link already
// read from it (none for a text the link did not read), so that no text is
// read twice. A text is never overwritten before it was taken: when
// the write slot still holds one, the ring grows (oldest texts first, in
// arrival order), up to the 16-bit limit of its indexes.
class ResponseRing {
 public:
  static constexpr int kInitialSlots = 201;
  static constexpr int kMaximumSlots = 32767;

  enum class Intake { Stored, StoredAfterGrowth, Refused };

  ResponseRing();

  // Puts a non-empty text into the write slot, with the elements read from it
  // and the monotonic time it was received.
  Intake Put(const QString& text, qint64 receivedMs = 0) { return Put(text, {}, receivedMs); }
  Intake Put(const QString& text, DvrElements elements, qint64 receivedMs);
  // The text in the read slot, or an empty text when that slot is free.
  const QString& Next() const { return slots_[static_cast<std::size_t>(out_)].text; }
  // When the text in the read slot was received.
  qint64 NextReceivedMs() const { return slots_[static_cast<std::size_t>(out_)].receivedMs; }
  // The elements read from the text in the read slot; taken, they leave the slot.
  DvrElements TakeNextElements() { return std::move(slots_[static_cast<std::size_t>(out_)].elements); }
  // Empties the read slot and moves the read index on.
  void Drop();
  void Clear();

  int Slots() const { return static_cast<int>(slots_.size()); }
  // Texts waiting, and their characters.
  int Backlog() const { return backlog_; }
  qint64 BacklogCharacters() const { return backlogCharacters_; }
  const QString& Slot(int index) const;
  std::int16_t iResponseIn() const { return in_; }
  std::int16_t iResponseOut() const { return out_; }

 private:
  struct Response {
    QString text;
    DvrElements elements;  // read by the link, when it read the text
    qint64 receivedMs = 0;

    bool IsEmpty() const { return text.isEmpty(); }
    void Clear() {
      text.clear();
      elements.clear();
    }
  };
  using Responses = std::vector<Response>;

  SlotRing<Responses> Ring() { return {slots_, in_, out_}; }

  Responses slots_;
  std::int16_t in_ = 0;
  std::int16_t out_ = 0;
  int backlog_ = 0;  // kept beside the ring: the response tick asks for it for every window
  qint64 backlogCharacters_ = 0;
};

}  // namespace vistrand
