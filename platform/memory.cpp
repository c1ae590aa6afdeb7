/*
 * Takes the kernel's estimate of available memory and lowers it to the process's smallest soft
 * limit.
 */
#include "platform/memory.h"

#include <sys/resource.h>

#include <cstdio>
#include <initializer_list>
#include <cstring>

std::uint64_t MemoryAvailableBytes()
{
  // Starting at the maximum lets a limit below still win when /proc/meminfo gives no figure.
  std::uint64_t w64Bytes = UINT64_MAX;
  if (std::FILE* pFile = std::fopen("/proc/meminfo", "r"); pFile != nullptr) {
    char achLine[128];
    while (std::fgets(achLine, sizeof achLine, pFile) != nullptr) {
      unsigned long long ullKiB = 0;
      if (std::sscanf(achLine, "MemAvailable: %llu kB", &ullKiB) == 1) {
        w64Bytes = static_cast<std::uint64_t>(ullKiB) * 1024;
        break;
      }
    }
    std::fclose(pFile);
  }
  // A limit set with ulimit -v or -d refuses the memory whatever is free.
  for (const int nResource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit rl{};
    // 8 GiB available under a 2 GiB soft limit gives 2 GiB.
    if (getrlimit(nResource, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < w64Bytes)
      w64Bytes = rl.rlim_cur;
  }
  return w64Bytes;
}
