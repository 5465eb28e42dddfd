#pragma once

#include <sys/resource.h>

#include <vector>

namespace vistrand::test {

// Takes every descriptor the process may still open (the soft limit lowered
// to just above the highest one in use) until released or destroyed.
class DescriptorExhaustion {
 public:
  DescriptorExhaustion();
  ~DescriptorExhaustion() { Release(); }
  DescriptorExhaustion(const DescriptorExhaustion&) = delete;
  DescriptorExhaustion& operator=(const DescriptorExhaustion&) = delete;
  void Release();

 private:
  rlimit saved_{};
  std::vector<int> taken_;
};

}  // namespace vistrand::test
