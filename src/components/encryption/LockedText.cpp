/*
 * Copies a text as UTF-8 into libsodium's guarded memory and builds a new QString from it on
 * request.
 */
#include "components/encryption/LockedText.h"

#include <sodium.h>

#include <QByteArray>
#include <cstring>

namespace vistrand {

LockedText::LockedText(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  // An empty text or a failed allocation leaves bytes_ null and size_ 0, so both cases read back
  // as empty.
  if (!utf8.isEmpty() && sodium_init() >= 0) {
    bytes_ = static_cast<char*>(sodium_malloc(static_cast<std::size_t>(utf8.size())));
    if (bytes_) {
      size_ = static_cast<std::size_t>(utf8.size());
      std::memcpy(bytes_, utf8.constData(), size_);
    }
  }
  // The temporary copy is wiped even when no locked memory was obtained.
  if (!utf8.isEmpty()) sodium_memzero(utf8.data(), static_cast<std::size_t>(utf8.size()));
}

LockedText::~LockedText() {
  if (bytes_) sodium_free(bytes_);  // zeroes and unlocks
}

QString LockedText::Text() const {
  return bytes_ ? QString::fromUtf8(bytes_, static_cast<qsizetype>(size_)) : QString();
}

}  // namespace vistrand
