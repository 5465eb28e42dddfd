#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>

namespace vistrand {

// The secret key of the encryption object. Its bytes are locked against
// swapping while it lives (where the system lets a process lock memory) and
// wiped when it goes.
class SecretKey {
 public:
  static constexpr std::size_t kSize = crypto_secretbox_KEYBYTES;

  SecretKey() { sodium_mlock(bytes_.data(), kSize); }
  ~SecretKey() { sodium_munlock(bytes_.data(), kSize); }  // zeroes the bytes, locked or not
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;
  SecretKey(SecretKey&& other) noexcept : SecretKey() {
    bytes_ = other.bytes_;
    sodium_memzero(other.bytes_.data(), kSize);
  }
  SecretKey& operator=(SecretKey&&) = delete;

  unsigned char* data() { return bytes_.data(); }
  const unsigned char* data() const { return bytes_.data(); }

 private:
  std::array<unsigned char, kSize> bytes_{};
};

}  // namespace vistrand
