#include "dvr/ResponseRing.h"

#include <algorithm>

#include "foundation/FailureTrap.h"

namespace vistrand {

ResponseRing::ResponseRing() : slots_(kInitialSlots), beside_(kInitialSlots) {}

ResponseRing::Intake ResponseRing::Put(const QString& text, DvrElements elements, qint64 receivedMs) {
  if (in_ >= Slots()) in_ = 0;
  Intake intake = Intake::Stored;
  if (!slots_[static_cast<std::size_t>(in_)].isEmpty()) {
    if (!Grow()) return Intake::Refused;
    intake = Intake::StoredAfterGrowth;
  }
  slots_[static_cast<std::size_t>(in_)] = text;
  beside_[static_cast<std::size_t>(in_)] = {std::move(elements), receivedMs};
  ++in_;
  ++backlog_;
  return intake;
}

bool ResponseRing::Grow() {
  // The write slot is taken only when every slot is: copy the texts out in
  // arrival order, starting with the read slot.
  const int size = Slots();
  if (size >= kMaximumSlots) return false;
  const auto grownSize = static_cast<std::size_t>(std::min(size * 2, kMaximumSlots));
  std::vector<QString> grown(grownSize);
  std::vector<Beside> grownBeside(grownSize);
  for (int k = 0; k < size; ++k) {
    const auto from = static_cast<std::size_t>((out_ + k) % size);
    grown[static_cast<std::size_t>(k)] = std::move(slots_[from]);
    grownBeside[static_cast<std::size_t>(k)] = std::move(beside_[from]);
  }
  slots_ = std::move(grown);
  beside_ = std::move(grownBeside);
  out_ = 0;
  in_ = static_cast<std::int16_t>(size);
  return true;
}

const QString& ResponseRing::Next() const {
  static const QString none;
  if (out_ >= Slots()) return none;
  return slots_[static_cast<std::size_t>(out_)];
}

qint64 ResponseRing::NextReceivedMs() const {
  return out_ < Slots() ? beside_[static_cast<std::size_t>(out_)].receivedMs : 0;
}

DvrElements ResponseRing::TakeNextElements() {
  return out_ < Slots() ? std::move(beside_[static_cast<std::size_t>(out_)].elements) : DvrElements{};
}

void ResponseRing::Drop() {
  if (out_ >= Slots()) out_ = 0;
  QString& slot = slots_[static_cast<std::size_t>(out_)];
  if (!slot.isEmpty()) --backlog_;
  slot.clear();
  beside_[static_cast<std::size_t>(out_)].elements.clear();
  ++out_;
  if (out_ >= Slots()) out_ = 0;
}

void ResponseRing::Clear() {
  slots_.assign(kInitialSlots, QString());
  beside_.assign(kInitialSlots, Beside{});
  in_ = 0;
  out_ = 0;
  backlog_ = 0;
}

const QString& ResponseRing::Slot(int index) const {
  if (index < 0 || index >= Slots()) Raise(QStringLiteral("Subscript out of range"));
  return slots_[static_cast<std::size_t>(index)];
}

}  // namespace vistrand
