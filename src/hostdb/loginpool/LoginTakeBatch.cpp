#include "hostdb/loginpool/LoginTakeBatch.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "foundation/Log.h"
#include "foundation/ProcessParts.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/DatabaseWorker.h"

namespace vistrand {
namespace {

// Call site of the batch's takes and of the give-back of one nobody waits for (printed only).
constexpr std::int16_t kBatchCallSite = 0;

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

void LoginTakeBatch::Ask(const LoginTake& take, std::weak_ptr<const void> receiver, Answer answer) {
  asked_.push_back(Asked{take, std::move(receiver), std::move(answer)});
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
  // A take the shares leave to another live host is answered here, as a take asks the shares first.
  std::vector<LoginTake> takes;
  std::vector<TakenLogin> refused(job->size());
  std::vector<std::size_t> sent;
  for (std::size_t i = 0; i < job->size(); ++i) {
    const LoginTake& take = (*job)[i].take;
    if (!MayTakeShare(
            take.dvrConfig, take.holder,
            kHead + QStringLiteral("DVR_ID_DVR_Config=") + QString::number(take.dvrConfig) + u' ')) {
      continue;  // no row: none free
    }
    sent.push_back(i);
    takes.push_back(take);
  }
  const std::shared_ptr<DatabaseWorker> worker = Database().lookups;
  if (takes.empty() || !worker) {
    for (const std::size_t i : sent) {
      refused[i].failed = true;
      refused[i].failure = QStringLiteral("the host database's look-up worker is not running");
    }
    Answered(*job, refused);
    return;
  }
  underWay_ = job->size();
  auto unanswered = std::make_shared<UnansweredJob>([guard = guard_.Weak(), job] {
    ReplyOnEventLoop(guard, [job](LoginTakeBatch& batch) {
      batch.underWay_ = 0;
      std::vector<TakenLogin> lost(job->size());
      for (TakenLogin& each : lost) {
        each.failed = true;
        each.failure = QStringLiteral("the host database's look-up worker stopped before the takes ran");
      }
      batch.Answered(*job, lost);
      batch.SendAsked();
    });
  });
  worker->Ask(
      guard_.Weak(),
      [takes = std::move(takes), unanswered](DatabaseConnection& connection) {
        unanswered->Ran();
        return TakeTarsenUsers(connection, takes);
      },
      [job, sent = std::move(sent), refused = std::move(refused)](LoginTakeBatch& batch,
                                                                  const std::vector<TakenLogin>& taken) {
        batch.underWay_ = 0;
        std::vector<TakenLogin> all = refused;
        for (std::size_t k = 0; k < sent.size() && k < taken.size(); ++k) all[sent[k]] = taken[k];
        batch.Answered(*job, all);
        batch.SendAsked();
      });
}

void LoginTakeBatch::Answered(const Job& job, const std::vector<TakenLogin>& taken) {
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
    const LoginPoolAnswer answer = TakenLoginAnswer(asked.take, taken[i], userName, password, kBatchCallSite);
    if (asked.receiver.expired()) {
      // Nobody is left to use it: back to the pool at once, not held until its lease lapses.
      if (answer) ReleaseTarsenUser(asked.take.dvrConfig, userName, kBatchCallSite, asked.take.holder);
      continue;
    }
    asked.answer(answer, userName, password);
  }
}

}  // namespace vistrand
