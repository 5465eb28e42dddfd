#pragma once

#include <QString>
#include <cstdint>

namespace vistrand {

// The DVR login pool as a display window uses it: it gives its login back,
// and takes one again before it retries a connection with a login it gave back.
class DvrUserPool {
 public:
  virtual ~DvrUserPool() = default;
  // True with UserName and Password (decrypted) filled when a free login was
  // taken; both are left as they are otherwise.
  virtual bool TakeTarsenUser(std::int32_t localID_DVR_Config, QString& UserName, QString& Password) = 0;
  // True when the login was given back; callSite is only printed.
  virtual bool ReleaseTarsenUser(std::int32_t localID_DVR_Config, const QString& UserName,
                                 std::int16_t callSite) = 0;
};

// The pool kept in the host database.
DvrUserPool& DatabaseUserPool();

}  // namespace vistrand
