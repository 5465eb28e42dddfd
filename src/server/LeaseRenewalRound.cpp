#include "server/LeaseRenewalRound.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "eventloop/TickRegistry.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/DatabaseWorker.h"
#include "server/LoginLeaseRenewal.h"

namespace vistrand {
namespace {

const QString kHead = QStringLiteral("Vistrand, LeaseRenewalRound ");

}  // namespace

LeaseRenewalRound& LeaseRenewalRound::For(std::int32_t periodSeconds) {
  TickRegistry* ticks = ProcessTicks();
  if (!ticks) NoProcessObject();
  return ticks->For<LeaseRenewalRound>(periodSeconds, periodSeconds);
}

LeaseRenewalRound::LeaseRenewalRound(std::int32_t periodSeconds)
    : periodSeconds_(periodSeconds), timer_(periodSeconds * 1000) {
  timer_.callOnTimeout([this] { TimerLeaseRenewalRound(); });
  lapseDeadline_.setSingleShot(true);
  QObject::connect(&lapseDeadline_, &QTimer::timeout, [this] { TimerLapseDeadline(); });
}

std::uint64_t LeaseRenewalRound::Join(LoginLeaseRenewal& renewal) {
  const std::uint64_t place = nextPlace_++;
  renewals_.emplace(place, &renewal);
  timer_.start();
  return place;
}

void LeaseRenewalRound::Leave(std::uint64_t place) {
  renewals_.erase(place);
  if (!renewals_.empty()) return;
  // Nothing left to renew: the next server object begins afresh.
  timer_.stop();
  lapseDeadline_.stop();
  sentMs_ = -1;
  failing_ = false;
}

bool LeaseRenewalRound::IsUnderWay() const {
  // A round whose answers were lost with its worker does not hold up the next one past its period.
  return sentMs_ >= 0 && MonotonicMilliseconds() - sentMs_ < qint64(periodSeconds_) * 1000;
}

void LeaseRenewalRound::CheckLapses() {
  std::optional<qint64> earliest;
  for (const auto& [place, renewal] : std::map(renewals_)) {
    if (!renewals_.contains(place)) continue;
    if (const auto deadline = renewal->CheckLapse(); deadline && (!earliest || *deadline < *earliest))
      earliest = deadline;
  }
  if (!earliest) {
    lapseDeadline_.stop();
    return;
  }
  lapseDeadline_.start(static_cast<int>(std::clamp<qint64>(*earliest - MonotonicMilliseconds(), 0, INT_MAX)));
}

void LeaseRenewalRound::TimerLapseDeadline() { CheckLapses(); }

void LeaseRenewalRound::TimerLeaseRenewalRound() {
  // Before anything else: a lease that may lapse ends its session, whether or
  // not a round is under way; one in doubt is settled by the round's answer.
  CheckLapses();
  if (IsUnderWay()) return;
  Sent sent;
  for (const auto& [place, renewal] : renewals_) {
    if (auto held = renewal->Held()) sent.emplace_back(place, std::move(*held));
  }
  if (sent.empty()) return;
  std::vector<HeldLogin> logins;
  logins.reserve(sent.size());
  for (const auto& entry : sent) logins.push_back(entry.second);
  const auto worker = Database().lookups;
  if (!worker) {
    // No worker (no server object started it): the event loop's own connection, as a direct renewal.
    QString failure;
    if (!Database().oConnection) return;
    const qint64 sentMs = MonotonicMilliseconds();
    Answered(sent, RenewTarsenUsers(*Database().oConnection, logins, failure), failure, sentMs);
    return;
  }
  sentMs_ = MonotonicMilliseconds();
  using Renewed = std::pair<std::vector<LeaseRenewal>, QString>;
  worker->Ask(
      guard_.Weak(),
      [logins = std::move(logins)](DatabaseConnection& connection) {
        Renewed renewed;
        renewed.first = RenewTarsenUsers(connection, logins, renewed.second);
        return renewed;
      },
      [sent = std::move(sent)](LeaseRenewalRound& round, const Renewed& renewed) {
        const qint64 sentMs = std::exchange(round.sentMs_, -1);
        round.Answered(sent, renewed.first, renewed.second, sentMs);
      });
}

void LeaseRenewalRound::Answered(const Sent& sent, const std::vector<LeaseRenewal>& answers,
                                 const QString& failure, qint64 sentMs) {
  std::size_t failed = 0;
  for (std::size_t i = 0; i < sent.size() && i < answers.size(); ++i) {
    if (answers[i] == LeaseRenewal::Failed) ++failed;
    // A server object gone since the round began has nothing left to renew.
    const auto found = renewals_.find(sent[i].first);
    if (found != renewals_.end()) found->second->RoundAnswered(sent[i].second, answers[i], sentMs);
  }
  if (failed > 0)
    Failed(failed, failure);
  else
    Succeeded();
}

void LeaseRenewalRound::Failed(std::size_t leases, const QString& why) {
  if (failing_) return;
  failing_ = true;
  LogAlwaysEventFile(kHead + QStringLiteral("??? ERROR, the leases on ") + QString::number(leases) +
                     QStringLiteral(" DVR login(s) cannot be renewed, each stands until it lapses: ") + why);
}

void LeaseRenewalRound::Succeeded() {
  if (!failing_) return;
  failing_ = false;
  LogAlwaysEventFile(kHead + QStringLiteral("the leases on the DVR logins are renewed again"));
}

}  // namespace vistrand
