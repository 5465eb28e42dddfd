#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "hostdb/loginpool/TarsenUserPool.h"

namespace vistrand {

class HostObject;

// The DVR login pool as a display window uses it: it gives its login back,
// and takes one again before it retries a connection with a login it gave back.
class DvrUserPool {
 public:
  virtual ~DvrUserPool() = default;
  // Taken with UserName and Password (decrypted) filled when a login was
  // taken for holder; both are left as they are otherwise. NoneFree tells
  // "every login is held" from a failure of the database (Failed).
  virtual LoginPoolAnswer TakeTarsenUser(std::int32_t localID_DVR_Config, const LoginHolder& holder,
                                         QString& UserName, QString& Password) = 0;
  // What a take asked with AskTakeTarsenUser came to: UserName and Password (decrypted) when Taken; look,
  // when the take could see it, the DVR's logins just after a take that got none.
  using TakeAnswer = std::function<void(LoginPoolAnswer, const QString& UserName, const QString& Password,
                                        const LoginPoolLook* look)>;
  // The same take, answered while receiver lives and only once the login is stored; not sent once
  // wanted says no (its window closes): answered NoneFree then. This one answers at once, with
  // TakeTarsenUser.
  virtual void AskTakeTarsenUser(std::int32_t localID_DVR_Config, const LoginHolder& holder,
                                 std::weak_ptr<const void> receiver, TakeAnswer answer,
                                 std::function<bool()> wanted);
  // True when the login was given back (or is held by holder no longer); callSite is only printed.
  virtual bool ReleaseTarsenUser(std::int32_t localID_DVR_Config, const QString& UserName,
                                 const LoginHolder& holder, std::int16_t callSite) = 0;
};

// The pool kept in the host database.
DvrUserPool& DatabaseUserPool();
// The same pool, its passwords decrypted through encryption (a host's own object).
std::shared_ptr<DvrUserPool> DatabaseUserPoolDecryptingWith(std::shared_ptr<HostObject> encryption);

}  // namespace vistrand
