#include "components/ProductComponents.h"

#include "components/encryption/EncryptionObject.h"
#include "components/socketserver/WinSockServer.h"

namespace vistrand {

void RegisterProductComponents() {
  // Each component adds its creator here.
  WinSockServer::Register();
  EncryptionObject::Register();
}

}  // namespace vistrand
