#pragma once

#include <memory>

#include "com/HostObject.h"

namespace vistrand {

// The host's objects from the last Initialize, shared by every server object.
struct HostReferences {
  std::shared_ptr<HostObject> oExt;      // extension object (IDVR_Callback)
  std::shared_ptr<HostObject> oOrvinta;  // product object (resource texts)
};

HostReferences& Host();

}  // namespace vistrand
