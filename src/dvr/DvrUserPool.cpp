#include "dvr/DvrUserPool.h"

#include "foundation/database/TarsenUserPool.h"

namespace vistrand {

namespace {
class HostDatabaseUserPool : public DvrUserPool {
 public:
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
