#pragma once

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "components/encryption/LockedText.h"

namespace vistrand {

class HostObject;

// The DVR passwords in the clear, each decrypted once: the first time the
// pool gives its stored text (at the server object's start for its own login),
// then kept in locked memory and wiped at exit. A later take of the same
// login needs no decryption, so a key file moved away or a process out of
// descriptors cannot turn it into an empty password. A stored text that
// cannot be decrypted is remembered too (its failure logged once, where it
// happened) and gives nothing again: a login without a usable password is
// never offered to the DVR.
class DvrPasswords {
 public:
  // The clear password of storedText through encryption (none: the object of
  // its ProgID); nothing when it is empty or cannot be decrypted.
  std::optional<QString> Clear(const QString& storedText, const std::shared_ptr<HostObject>& encryption);

  // Forgets every password, wiping them (tests).
  void Clear() { passwords_.clear(); }

 private:
  // Keyed by the encryption object too: two hosts' objects may hold different keys.
  std::map<std::pair<const HostObject*, QString>, std::unique_ptr<LockedText>> passwords_;
};

// The passwords of this process, wiped when it ends.
DvrPasswords& ProcessDvrPasswords();

}  // namespace vistrand
