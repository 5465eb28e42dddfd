#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>

namespace vistrand {

// The secret key of the encryption object. Its bytes are wiped when it goes.
class SecretKey {
 public:
  static constexpr std::size_t kSize = crypto_secretbox_KEYBYTES;

  SecretKey() = default;
  ~SecretKey() { sodium_memzero(bytes_.data(), bytes_.size()); }
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;
  SecretKey(SecretKey&& other) noexcept : bytes_(other.bytes_) { sodium_memzero(other.bytes_.data(), kSize); }
  SecretKey& operator=(SecretKey&&) = delete;

  unsigned char* data() { return bytes_.data(); }
  const unsigned char* data() const { return bytes_.data(); }

 private:
  std::array<unsigned char, kSize> bytes_{};
};

}  // namespace vistrand
