#include "dvr/DvrUserPool.h"

#include "foundation/FailureTrap.h"

namespace vistrand {

namespace {
class HostDatabaseUserPool : public DvrUserPool {
 public:
  bool ReleaseTarsenUser(std::int32_t, const QString&, std::int16_t) override { return false; }
};
}  // namespace

DvrUserPool& DatabaseUserPool() {
  static HostDatabaseUserPool pool;
  return pool;
}

}  // namespace vistrand
