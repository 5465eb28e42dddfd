#pragma once

#include <QString>
#include <cstdint>

namespace vistrand {

// The DVR login pool as a display window gives its login back.
class DvrUserPool {
 public:
  virtual ~DvrUserPool() = default;
  // True when the login was given back; callSite is only printed.
  virtual bool ReleaseTarsenUser(std::int32_t localID_DVR_Config, const QString& UserName,
                                 std::int16_t callSite) = 0;
};

// The pool kept in the host database.
DvrUserPool& DatabaseUserPool();

}  // namespace vistrand
