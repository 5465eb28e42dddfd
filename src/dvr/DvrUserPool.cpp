#include "dvr/DvrUserPool.h"

#include "dvr/DvrPasswords.h"
#include "foundation/ProcessParts.h"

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
  bool ReleaseTarsenUser(std::int32_t localID_DVR_Config, const QString& UserName, const LoginHolder& holder,
                         std::int16_t callSite) override {
    return vistrand::ReleaseTarsenUser(localID_DVR_Config, UserName, callSite, holder);
  }

 private:
  std::shared_ptr<HostObject> encryption_;
};
}  // namespace

DvrUserPool& DatabaseUserPool() { return ProcessPart<HostDatabaseUserPool>(); }

std::shared_ptr<DvrUserPool> DatabaseUserPoolDecryptingWith(std::shared_ptr<HostObject> encryption) {
  return std::make_shared<HostDatabaseUserPool>(std::move(encryption));
}

}  // namespace vistrand
