/*
 * Uses up the process's descriptors by lowering the soft limit and duplicating descriptor 0 until
 * that fails.
 */
#include "support/DescriptorExhaustion.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace vistrand::test {

DescriptorExhaustion::DescriptorExhaustion() {
  ::getrlimit(RLIMIT_NOFILE, &saved_);
  int highest = 0;
  if (DIR* folder = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(folder)) highest = std::max(highest, std::atoi(entry->d_name));
    ::closedir(folder);
  }
  rlimit lowered = saved_;
  // The limit is one past the highest number allowed: with 7 the highest, 8 leaves only gaps below
  // it to fill.
  lowered.rlim_cur = rlim_t(highest + 1);
  ::setrlimit(RLIMIT_NOFILE, &lowered);
  for (int descriptor; (descriptor = ::dup(0)) >= 0;) taken_.push_back(descriptor);
}

void DescriptorExhaustion::Release() {
  for (const int descriptor : taken_) ::close(descriptor);
  // Emptied so that the destructor's second call cannot close numbers reused since.
  taken_.clear();
  ::setrlimit(RLIMIT_NOFILE, &saved_);
}

}  // namespace vistrand::test
