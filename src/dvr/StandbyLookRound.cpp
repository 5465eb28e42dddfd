#include "dvr/StandbyLookRound.h"

#include <memory>

#include "eventloop/TickRegistry.h"
#include "foundation/Clock.h"
#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/DatabaseWorker.h"

namespace vistrand {
namespace {

const QString kHead = QStringLiteral("Vistrand, StandbyLookRound ");

}  // namespace

StandbyLookRound& StandbyLookRound::Process() {
  TickRegistry* ticks = ProcessTicks();
  if (!ticks) NoProcessObject();
  return ticks->For<StandbyLookRound>(kStandbyLookMs);
}

StandbyLookRound* StandbyLookRound::Existing() {
  const TickRegistry* ticks = ExistingProcessTicks();
  return ticks ? ticks->Existing<StandbyLookRound>(kStandbyLookMs) : nullptr;
}

StandbyLookRound::StandbyLookRound() : timer_(kStandbyLookMs) {
  timer_.callOnTimeout([this] { TimerStandbyLookRound(); });
}

std::uint64_t StandbyLookRound::Join(std::int32_t dvrConfig, Answer answer) {
  const std::uint64_t place = nextPlace_++;
  members_.emplace(place, Member{dvrConfig, std::move(answer)});
  timer_.start();
  return place;
}

void StandbyLookRound::Leave(std::uint64_t place) {
  members_.erase(place);
  if (!members_.empty()) return;
  timer_.stop();
  sentMs_ = -1;
  failing_ = false;
}

bool StandbyLookRound::IsUnderWay() const {
  // A round whose answers were lost with its worker does not hold up the next one for long.
  return sentMs_ >= 0 && MonotonicMilliseconds() - sentMs_ < 10 * kStandbyLookMs;
}

std::vector<LoginPoolLook> StandbyLookRound::Look(DatabaseConnection& connection, const Sent& sent,
                                                  QString& failure) {
  std::vector<LoginPoolLook> looks;
  looks.reserve(sent.size());
  for (const auto& entry : sent) {
    // Said once by the round, not once per DVR.
    const auto failed = CatchFailure([&] { looks.push_back(LookAtTarsenUsers(connection, entry.second)); });
    if (failed) {
      failure = failed->description;
      break;
    }
  }
  return looks;
}

void StandbyLookRound::TimerStandbyLookRound() {
  if (members_.empty() || IsUnderWay()) return;
  Sent sent;
  sent.reserve(members_.size());
  for (const auto& [place, member] : members_) sent.emplace_back(place, member.dvrConfig);
  const auto worker = Database().lookups;
  if (!worker) {
    // No worker (no server object started it): the event loop's own connection.
    if (!Database().oConnection) return;
    QString failure;
    const auto looks = Look(*Database().oConnection, sent, failure);
    Answered(sent, looks, failure);
    return;
  }
  sentMs_ = MonotonicMilliseconds();
  // The round goes with its process object's ticks: answers that come back after it find it gone.
  using Looked = std::pair<std::vector<LoginPoolLook>, QString>;
  worker->Ask(
      guard_.Weak(),
      [sent](DatabaseConnection& connection) {
        Looked looked;
        looked.first = Look(connection, sent, looked.second);
        return looked;
      },
      [sent](StandbyLookRound& round, const Looked& looked) {
        round.sentMs_ = -1;
        round.Answered(sent, looked.first, looked.second);
      });
}

void StandbyLookRound::Answered(const Sent& sent, const std::vector<LoginPoolLook>& looks,
                                const QString& failure) {
  for (std::size_t i = 0; i < sent.size() && i < looks.size(); ++i) {
    // A standby that took its login, or went, since the round began has nothing to hear.
    const auto found = members_.find(sent[i].first);
    if (found == members_.end()) continue;
    const Answer answer = found->second.answer;  // a copy: the answer may leave the round
    answer(looks[i]);
  }
  if (looks.size() < sent.size()) {
    if (failing_) return;
    failing_ = true;
    LogAlwaysEventFile(kHead + QStringLiteral("??? ERROR, the DVR login pool cannot be looked at for ") +
                       QString::number(sent.size() - looks.size()) +
                       QStringLiteral(" standby DVR(s); they stay standby until it can: ") + failure);
  } else if (failing_) {
    failing_ = false;
    LogAlwaysEventFile(kHead + QStringLiteral("the DVR login pool is looked at again"));
  }
}

}  // namespace vistrand
