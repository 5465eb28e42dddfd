#include "dvr/DvrUserPool.h"

#include "dvr/DvrPasswords.h"
#include "foundation/ProcessParts.h"
#include "hostdb/loginpool/LoginTakeBatch.h"

namespace vistrand {

namespace {
// Call site of the takes before a connection retry; the server object's start-up takes with 0.
constexpr std::int16_t kRetryCallSite = 5;

class HostDatabaseUserPool : public DvrUserPool {
 public:
  explicit HostDatabaseUserPool(std::shared_ptr<HostObject> encryption = nullptr)
      : encryption_(std::move(encryption)) {}
  LoginPoolAnswer TakeTarsenUser(std::int32_t localID_DVR_Config, const LoginHolder& holder,
                                 QString& UserName, QString& Password) override {
    QString takenUser;
    QString encryptedPassword;
    const LoginPoolAnswer answer = GetTarsenUser(localID_DVR_Config, takenUser, encryptedPassword, QString(),
                                                 QString(), kRetryCallSite, holder);
    if (!answer) return answer;
    const auto clear = ProcessDvrPasswords().Clear(encryptedPassword, encryption_);
    if (!clear) {
      // Never offered to the DVR: an empty password fails there and counts toward a lock-out.
      vistrand::ReleaseTarsenUser(localID_DVR_Config, takenUser, kRetryCallSite, holder);
      return LoginPoolAnswer::Unusable;
    }
    UserName = takenUser;
    Password = *clear;
    return answer;
  }
  void AskTakeTarsenUser(std::int32_t localID_DVR_Config, const LoginHolder& holder,
                         std::weak_ptr<const void> receiver, TakeAnswer answer,
                         std::function<bool()> wanted) override {
    // With the other takes of this pass, on the look-up worker: nothing on the event loop but the answer.
    LoginTake take{localID_DVR_Config, holder, {}, {}, kRetryCallSite};
    LoginTakeBatch::Process().Ask(
        take, std::move(receiver),
        [encryption = encryption_, answer = std::move(answer), localID_DVR_Config, holder](
            LoginPoolAnswer taken, const QString& userName, const QString& encryptedPassword,
            const LoginPoolLook& look) {
          if (!taken) {
            answer(taken, {}, {}, &look);
            return;
          }
          const auto clear = ProcessDvrPasswords().Clear(encryptedPassword, encryption);
          if (!clear) {
            vistrand::ReleaseTarsenUser(localID_DVR_Config, userName, kRetryCallSite, holder);
            answer(LoginPoolAnswer::Unusable, {}, {}, nullptr);
            return;
          }
          answer(taken, userName, *clear, nullptr);
        },
        std::move(wanted));
  }
  bool ReleaseTarsenUser(std::int32_t localID_DVR_Config, const QString& UserName, const LoginHolder& holder,
                         std::int16_t callSite) override {
    return vistrand::ReleaseTarsenUser(localID_DVR_Config, UserName, callSite, holder);
  }

 private:
  std::shared_ptr<HostObject> encryption_;
};
}  // namespace

void DvrUserPool::AskTakeTarsenUser(std::int32_t localID_DVR_Config, const LoginHolder& holder,
                                    std::weak_ptr<const void> receiver, TakeAnswer answer,
                                    std::function<bool()> wanted) {
  if (receiver.expired()) return;
  if (wanted && !wanted()) {
    answer(LoginPoolAnswer::NoneFree, {}, {}, nullptr);
    return;
  }
  QString userName;
  QString password;
  const LoginPoolAnswer taken = TakeTarsenUser(localID_DVR_Config, holder, userName, password);
  answer(taken, userName, password, nullptr);
}

DvrUserPool& DatabaseUserPool() { return ProcessPart<HostDatabaseUserPool>(); }

std::shared_ptr<DvrUserPool> DatabaseUserPoolDecryptingWith(std::shared_ptr<HostObject> encryption) {
  return std::make_shared<HostDatabaseUserPool>(std::move(encryption));
}

}  // namespace vistrand
