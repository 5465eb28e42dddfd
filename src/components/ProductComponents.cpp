#include "components/ProductComponents.h"

#include "components/socketserver/WinSockServer.h"

namespace vistrand {

void RegisterProductComponents() {
  // Each component adds its creator here.
  WinSockServer::Register();
}

}  // namespace vistrand
