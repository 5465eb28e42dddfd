#include "dvr/ResponseRing.h"

#include <algorithm>

#include "foundation/FailureTrap.h"

namespace vistrand {

ResponseRing::ResponseRing() : slots_(kInitialSlots) {}

ResponseRing::Intake ResponseRing::Put(const QString& text, DvrElements elements, qint64 receivedMs) {
  auto ring = Ring();
  Intake intake = Intake::Stored;
  if (ring.Full()) {
    // The write slot is taken only when every slot is: the ring grows, the texts in arrival order.
    if (Slots() >= kMaximumSlots) return Intake::Refused;
    ring.Grow(static_cast<std::int16_t>(std::min(Slots() * 2, kMaximumSlots) - 1));
    intake = Intake::StoredAfterGrowth;
  }
  ring.Put({text, std::move(elements), receivedMs});
  ++backlog_;
  backlogCharacters_ += text.size();
  return intake;
}

void ResponseRing::Drop() {
  if (const QString& text = Ring().ToRead().text; !text.isEmpty()) {
    --backlog_;
    backlogCharacters_ -= text.size();
  }
  Ring().Skip();
}

void ResponseRing::Clear() {
  slots_.assign(kInitialSlots, Response{});
  in_ = 0;
  out_ = 0;
  backlog_ = 0;
  backlogCharacters_ = 0;
}

const QString& ResponseRing::Slot(int index) const {
  if (index < 0 || index >= Slots()) Raise(QStringLiteral("Subscript out of range"));
  return slots_[static_cast<std::size_t>(index)].text;
}

}  // namespace vistrand
