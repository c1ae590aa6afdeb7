// Parts of one job run side by side: the readers of a large dump and of a
// large capture file split their work into parts that need no lock.
#pragma once

#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

// Runs fnPart(k) for k = nFirst..nEnd-1 and returns once all are done: the
// parts after the first on threads of their own, the first on the calling
// thread. A part the system gives no thread for runs on the calling thread.
template <class FN_PART>
void RunSideBySide(std::size_t nFirst, std::size_t nEnd, FN_PART fnPart)
{
  if (nEnd <= nFirst) return;
  std::vector<std::thread> aThreads;
  for (std::size_t k = nFirst + 1; k < nEnd; ++k) {
    try {
      aThreads.emplace_back(fnPart, k);
    } catch (const std::system_error&) {
      fnPart(k);
    }
  }
  fnPart(nFirst);
  for (std::thread& thread : aThreads) thread.join();
}
