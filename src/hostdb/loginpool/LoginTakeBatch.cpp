#include "hostdb/loginpool/LoginTakeBatch.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "foundation/ProcessParts.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/DatabaseWorker.h"

namespace vistrand {
namespace {

const QString kHead = QStringLiteral("modTarsenAll, LoginTakeBatch ");

// Held by a job while it waits on the worker: a job the worker drops unrun (it stopped, or was replaced)
// answers its takes as failed, so that no server object waits for an answer that never comes.
class UnansweredJob {
 public:
  explicit UnansweredJob(std::function<void()> lost) : lost_(std::move(lost)) {}
  ~UnansweredJob() {
    if (!ran_) lost_();
  }
  UnansweredJob(const UnansweredJob&) = delete;
  UnansweredJob& operator=(const UnansweredJob&) = delete;
  void Ran() { ran_ = true; }

 private:
  std::function<void()> lost_;
  std::atomic<bool> ran_{false};
};

}  // namespace

LoginTakeBatch::LoginTakeBatch() {
  sendTimer_.setSingleShot(true);
  sendTimer_.setInterval(0);
  QObject::connect(&sendTimer_, &QTimer::timeout, [this] { SendAsked(); });
}

LoginTakeBatch& LoginTakeBatch::Process() { return ProcessPart<LoginTakeBatch>(); }

void LoginTakeBatch::Ask(const LoginTake& take, std::weak_ptr<const void> receiver, Answer answer,
                         std::function<bool()> wanted) {
  asked_.push_back(Asked{take, std::move(receiver), std::move(answer), std::move(wanted)});
  // At the next turn of the event loop: every take asked until then goes in the same job.
  if (!sendTimer_.isActive() && underWay_ == 0) sendTimer_.start();
}

void LoginTakeBatch::SendAsked() {
  sendTimer_.stop();
  if (underWay_ != 0 || asked_.empty()) return;
  const std::size_t count = std::min(asked_.size(), kMostTakesInOneJob);
  auto job =
      std::make_shared<Job>(std::make_move_iterator(asked_.begin()),
                            std::make_move_iterator(asked_.begin() + static_cast<std::ptrdiff_t>(count)));
  asked_.erase(asked_.begin(), asked_.begin() + static_cast<std::ptrdiff_t>(count));
  // A take the shares leave to another live host gets no row (none free), as a take asks the shares first;
  // what an ended process of its server object held goes back all the same.
  std::vector<LoginTake> all;
  std::vector<std::size_t> wanted;  // the place in the job of each of all
  std::vector<LoginTake> takes;
  std::vector<std::size_t> sent;
  for (std::size_t i = 0; i < job->size(); ++i) {
    const Asked& asked = (*job)[i];
    // Gone, or closing meanwhile: nothing is taken, nor given back, for it.
    if (asked.receiver.expired() || (asked.wanted && !asked.wanted())) continue;
    const LoginTake& take = asked.take;
    all.push_back(take);
    wanted.push_back(i);
    if (!MayTakeShare(take.dvrConfig, take.holder,
                      kHead + QStringLiteral("DVR_ID_DVR_Config=") + QString::number(take.dvrConfig) + u' '))
      continue;
    sent.push_back(i);
    takes.push_back(take);
  }
  const std::shared_ptr<DatabaseWorker> worker = Database().lookups;
  if (all.empty() || !worker) {
    // Answered here; what is asked beyond this job goes at the next turn.
    JobAnswer here{std::vector<TakenLogin>(job->size()), std::vector<LoginPoolLook>(job->size()), {}, {}};
    for (const std::size_t i : sent) {
      here.taken[i].failed = true;
      here.taken[i].failure = QStringLiteral("the host database's look-up worker is not running");
    }
    Answered(*job, here);
    if (!asked_.empty()) sendTimer_.start();
    return;
  }
  underWay_ = job->size();
  auto unanswered = std::make_shared<UnansweredJob>([guard = guard_.Weak(), job] {
    ReplyOnEventLoop(guard, [job](LoginTakeBatch& batch) {
      batch.underWay_ = 0;
      JobAnswer lost{std::vector<TakenLogin>(job->size()), std::vector<LoginPoolLook>(job->size()), {}, {}};
      for (TakenLogin& each : lost.taken) {
        each.failed = true;
        each.failure = QStringLiteral("the host database's look-up worker stopped before the takes ran");
      }
      batch.Answered(*job, lost);
      batch.SendAsked();
    });
  });
  worker->Ask(
      guard_.Weak(),
      [all = std::move(all), wanted = std::move(wanted), takes = std::move(takes), sent = std::move(sent),
       size = job->size(), unanswered](DatabaseConnection& connection) {
        unanswered->Ran();
        JobAnswer answer;
        answer.givenBack = GiveBackLoginsOfEndedHolders(connection, all, answer.giveBackFailure);
        answer.taken.resize(size);
        const std::vector<TakenLogin> taken = TakeTarsenUsers(connection, takes);
        for (std::size_t k = 0; k < sent.size() && k < taken.size(); ++k) answer.taken[sent[k]] = taken[k];
        // Who holds what a take did not get (the shares' refusals too): a standby, or a fault to tell.
        answer.looks.resize(size);
        for (std::size_t k = 0; k < wanted.size(); ++k) {
          const TakenLogin& each = answer.taken[wanted[k]];
          if (each.failed || each.row) continue;
          static_cast<void>(CatchFailure(
              [&] { answer.looks[wanted[k]] = LookAtTarsenUsers(connection, all[k].dvrConfig); }));
        }
        return answer;
      },
      [job](LoginTakeBatch& batch, const JobAnswer& answer) {
        batch.underWay_ = 0;
        batch.Answered(*job, answer);
        batch.SendAsked();
      });
}

void LoginTakeBatch::Answered(const Job& job, const JobAnswer& answered) {
  for (const std::vector<HeldLogin>& logins : answered.givenBack)
    for (const HeldLogin& login : logins) SayEndedHolderGivenBack(login);
  if (!answered.giveBackFailure.isEmpty()) {
    LogAlwaysEventFile(kHead +
                       QStringLiteral("??? ERROR, the DVR logins that ended processes of this computer "
                                      "held cannot be given back, they wait for their leases to lapse: ") +
                       answered.giveBackFailure);
  }
  const std::vector<TakenLogin>& taken = answered.taken;
  // The database's failure, said once for the job; each DVR then goes on as after a failed take.
  QString failure;
  std::size_t failed = 0;
  for (const TakenLogin& each : taken) {
    if (!each.failed) continue;
    ++failed;
    if (failure.isEmpty()) failure = each.failure;
  }
  if (failed != 0) {
    LogAlwaysEventFile(kHead + QStringLiteral("??? ERROR, ") + QString::number(failed) +
                       QStringLiteral(" of ") + QString::number(job.size()) +
                       QStringLiteral(" DVR login takes failed, each DVR goes on as after a failed take: ") +
                       failure);
  }
  for (std::size_t i = 0; i < job.size() && i < taken.size(); ++i) {
    const Asked& asked = job[i];
    QString userName;
    QString password;
    const LoginPoolAnswer answer =
        TakenLoginAnswer(asked.take, taken[i], userName, password, asked.take.callSite);
    if (asked.receiver.expired()) {
      // Nobody is left to use it: back to the pool at once, not held until its lease lapses.
      if (answer) ReleaseTarsenUser(asked.take.dvrConfig, userName, asked.take.callSite, asked.take.holder);
      continue;
    }
    asked.answer(answer, userName, password, i < answered.looks.size() ? answered.looks[i] : LoginPoolLook{});
  }
}

}  // namespace vistrand
