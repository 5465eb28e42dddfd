#include "dvr/ResponseRing.h"

#include <algorithm>

#include "foundation/FailureTrap.h"

namespace vistrand {
namespace {

const QString& NoText() {
  static const QString none;
  return none;
}

}  // namespace

ResponseRing::Intake ResponseRing::Put(const QString& text, DvrElements elements, qint64 receivedMs) {
  Intake intake = Intake::Stored;
  if (Backlog() == slots_) {
    // The write slot is taken only when every slot is: the ring grows, the texts in arrival order
    // from slot 0 on, the writer at the first new slot.
    if (slots_ >= kMaximumSlots) return Intake::Refused;
    out_ = 0;
    in_ = static_cast<std::int16_t>(slots_);
    slots_ = std::min(slots_ * 2, kMaximumSlots);
    intake = Intake::StoredAfterGrowth;
  }
  waiting_.append({text, std::move(elements), receivedMs});
  in_ = NextIndex(in_);
  backlogCharacters_ += text.size();
  return intake;
}

const QString& ResponseRing::Next() const { return waiting_.isEmpty() ? NoText() : waiting_.first().text; }

void ResponseRing::Drop() {
  if (waiting_.isEmpty()) return;
  backlogCharacters_ -= waiting_.first().text.size();
  waiting_.removeFirst();
  out_ = NextIndex(out_);
  if (waiting_.isEmpty() && waiting_.capacity() > kKeptCapacity) waiting_.squeeze();
}

void ResponseRing::Clear() {
  waiting_.clear();
  waiting_.squeeze();
  slots_ = kInitialSlots;
  in_ = 0;
  out_ = 0;
  backlogCharacters_ = 0;
}

const QString& ResponseRing::Slot(int index) const {
  if (index < 0 || index >= Slots()) Raise(QStringLiteral("Subscript out of range"));
  const int position = (index - out_ + slots_) % slots_;  // how far after the read slot
  return position < Backlog() ? waiting_[position].text : NoText();
}

}  // namespace vistrand
