// The temporary files this process holds open (made by tmpfile(), their
// names gone), damaged under their owners: a band's store that then fails
// to read its annotations back.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tempfiles {

// Each open regular file whose name is gone: fn(nFd) for each; their count.
template <typename FN>
int ForEachUnlinked(FN fn)
{
  int nCount = 0;
  DIR* pDir = opendir("/proc/self/fd");
  if (pDir == nullptr) return 0;
  const int nDirFd = dirfd(pDir);
  while (const dirent* pEntry = readdir(pDir)) {
    const int nFd = std::atoi(pEntry->d_name);
    if (pEntry->d_name[0] == '.' || nFd == nDirFd) continue;
    struct stat st {};
    if (fstat(nFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 0) continue;
    fn(nFd);
    ++nCount;
  }
  closedir(pDir);
  return nCount;
}

// Cut to nBytes.
inline int CutUnlinked(off_t nBytes)
{
  return ForEachUnlinked([nBytes](int nFd) { (void)!ftruncate(nFd, nBytes); });
}

// Replaced by a directory: each read then fails with EISDIR.
inline int ReplaceUnlinkedByDirectory()
{
  return ForEachUnlinked([](int nFd) {
    const int nDir = open("/", O_RDONLY | O_DIRECTORY);
    dup2(nDir, nFd);
    close(nDir);
  });
}

}  // namespace tempfiles
