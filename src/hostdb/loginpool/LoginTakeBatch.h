#pragma once

#include <QString>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "eventloop/WorkerThread.h"
#include "hostdb/loginpool/TarsenUserPool.h"

namespace vistrand {

// The takes of DVR logins that server objects ask while they start: those
// asked within one pass of the event loop go to the host database's look-up
// worker (Database().lookups) together and are committed there in one
// transaction (TakeTarsenUsers), instead of one commit and disk flush each on
// the event loop. Each is answered on the event loop only once it is stored,
// so no login is used before another host sharing the database would see it
// taken. One job is under way at a time; what is asked meanwhile goes with
// the next, at most kMostTakesInOneJob in one. A take the database refuses, or
// a batch that fails, is answered as that one take would have been
// (TakenLoginAnswer), and the database's failure said once per job. A take
// that gets no login brings the worker's look at the DVR's logins with it
// (LookAtTarsenUsers), which tells a standby from a fault without a statement
// on the event loop.
class LoginTakeBatch {
 public:
  // Enough to make the commits few at a start of thousands, few enough that
  // the answers of one job (each a DVR's Connect) hold the event loop briefly.
  static constexpr std::size_t kMostTakesInOneJob = 256;
  // The answer on the event loop: Taken with the user name and the password as stored; otherwise look is
  // what the worker saw of the DVR's logins just after (nothing held, nothing free when it could not look).
  using Answer = std::function<void(LoginPoolAnswer, const QString& userName, const QString& password,
                                    const LoginPoolLook& look)>;

  LoginTakeBatch();
  LoginTakeBatch(const LoginTakeBatch&) = delete;
  LoginTakeBatch& operator=(const LoginTakeBatch&) = delete;

  // The process's batch, a part of the process object.
  static LoginTakeBatch& Process();

  // Asks a take; answer runs while receiver lives. A login taken for a
  // receiver gone meanwhile is given back at once. A take that wanted, asked
  // as its job leaves, no longer wants (its process closes) is never sent:
  // it is answered NoneFree, and nothing is taken for it.
  void Ask(const LoginTake& take, std::weak_ptr<const void> receiver, Answer answer,
           std::function<bool()> wanted = {});
  // The send timer's handler, callable directly: the takes asked go to the
  // worker, unless a job is under way (they go once it is answered).
  void SendAsked();
  // Takes asked and not answered yet.
  std::size_t Waiting() const { return asked_.size() + underWay_; }

 private:
  struct Asked {
    LoginTake take;
    std::weak_ptr<const void> receiver;
    Answer answer;
    std::function<bool()> wanted;
  };
  using Job = std::vector<Asked>;
  struct JobAnswer {
    std::vector<TakenLogin> taken;                  // by the place in the job
    std::vector<LoginPoolLook> looks;               // by the place in the job, for a take that got no login
    std::vector<std::vector<HeldLogin>> givenBack;  // what ended processes held, given back first
    QString giveBackFailure;
  };
  void Answered(const Job& job, const JobAnswer& answered);

  std::vector<Asked> asked_;
  std::size_t underWay_ = 0;  // takes of the job on the worker
  QTimer sendTimer_;
  ReplyGuard<LoginTakeBatch> guard_{this};  // last: answers find the batch gone before the rest goes
};

}  // namespace vistrand
