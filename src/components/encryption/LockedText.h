#pragma once

#include <QString>
#include <cstddef>

namespace vistrand {

// A secret text (a DVR password in the clear) kept in memory that is locked
// against swapping and wiped when it goes: libsodium's guarded allocation,
// which mlocks its pages and zeroes them on free.
class LockedText {
 public:
  explicit LockedText(const QString& text);
  ~LockedText();
  LockedText(const LockedText&) = delete;
  LockedText& operator=(const LockedText&) = delete;

  // The text again; empty when it was empty or the memory could not be had.
  QString Text() const;
  bool IsEmpty() const { return size_ == 0; }

 private:
  char* bytes_ = nullptr;  // UTF-8, size_ bytes
  std::size_t size_ = 0;
};

}  // namespace vistrand
