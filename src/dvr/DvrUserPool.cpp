#include "dvr/DvrUserPool.h"

#include "foundation/Decryption.h"
#include "foundation/database/TarsenUserPool.h"

namespace vistrand {

namespace {
// Call site of the takes before a connection retry; the server object's start-up takes with 0.
constexpr std::int16_t kRetryCallSite = 5;

class HostDatabaseUserPool : public DvrUserPool {
 public:
  bool TakeTarsenUser(std::int32_t localID_DVR_Config, QString& UserName, QString& Password) override {
    QString takenUser;
    QString encryptedPassword;
    if (!GetTarsenUser(localID_DVR_Config, takenUser, encryptedPassword, QString(), QString(),
                       kRetryCallSite))
      return false;
    UserName = takenUser;
    Password = DecryptData(encryptedPassword).toString();
    return true;
  }
  bool ReleaseTarsenUser(std::int32_t localID_DVR_Config, const QString& UserName,
                         std::int16_t callSite) override {
    return vistrand::ReleaseTarsenUser(localID_DVR_Config, UserName, callSite);
  }
};
}  // namespace

DvrUserPool& DatabaseUserPool() {
  static HostDatabaseUserPool pool;
  return pool;
}

}  // namespace vistrand
