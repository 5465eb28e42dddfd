#pragma once

#include <QList>
#include <QString>
#include <cstdint>

#include "dvrprotocol/DvrElement.h"

namespace vistrand {

// The ring of DVR texts waiting to be parsed, 201 slots at first; an empty
// slot is a free one. Beside each text go the elements the DVR link already
// read from it (none for a text the link did not read), so that no text is
// read twice. A text is never overwritten before it was taken: when
// the write slot still holds one, the ring grows (oldest texts first, in
// arrival order), up to the 16-bit limit of its indexes.
//
// The waiting texts always fill the slots from the read index on, so only they
// are stored, in arrival order: a ring of thousands of DVRs that wait for
// nothing holds no slots (201 of them were 11 KB a DVR), and the slots and both
// indexes are counted as the ring has always had them.
class ResponseRing {
 public:
  static constexpr int kInitialSlots = 201;
  static constexpr int kMaximumSlots = 32767;

  enum class Intake { Stored, StoredAfterGrowth, Refused };

  // Puts a non-empty text into the write slot, with the elements read from it
  // and the monotonic time it was received.
  Intake Put(const QString& text, qint64 receivedMs = 0) { return Put(text, {}, receivedMs); }
  Intake Put(const QString& text, DvrElements elements, qint64 receivedMs);
  // The text in the read slot, or an empty text when that slot is free.
  const QString& Next() const;
  // When the text in the read slot was received.
  qint64 NextReceivedMs() const { return waiting_.isEmpty() ? 0 : waiting_.first().receivedMs; }
  // The elements read from the text in the read slot; taken, they leave the slot.
  DvrElements TakeNextElements() {
    return waiting_.isEmpty() ? DvrElements{} : std::move(waiting_.first().elements);
  }
  // Empties the read slot and moves the read index on.
  void Drop();
  void Clear();

  int Slots() const { return slots_; }
  // Texts waiting, and their characters.
  int Backlog() const { return static_cast<int>(waiting_.size()); }
  qint64 BacklogCharacters() const { return backlogCharacters_; }
  const QString& Slot(int index) const;
  std::int16_t iResponseIn() const { return in_; }
  std::int16_t iResponseOut() const { return out_; }

 private:
  struct Response {
    QString text;
    DvrElements elements;  // read by the link, when it read the text
    qint64 receivedMs = 0;
  };
  // What an emptied queue may keep for the next texts; a flood's storage goes with it.
  static constexpr qsizetype kKeptCapacity = 32;

  std::int16_t NextIndex(std::int16_t index) const {
    return index + 1 >= slots_ ? std::int16_t{0} : static_cast<std::int16_t>(index + 1);
  }

  QList<Response> waiting_;  // the texts of the slots from out_ on, oldest first
  int slots_ = kInitialSlots;
  std::int16_t in_ = 0;
  std::int16_t out_ = 0;
  qint64 backlogCharacters_ = 0;
};

}  // namespace vistrand
