#include "platform/readfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int OpenRegularFile(const char* pszName, std::string& strReason)
{
  // O_NONBLOCK: a FIFO's open returns at once instead of waiting for a writer.
  const int fd = open(pszName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    strReason = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  const bool bStat = fstat(fd, &st) == 0;
  if (!bStat || !S_ISREG(st.st_mode)) {
    strReason = !bStat ? std::strerror(errno) : S_ISDIR(st.st_mode) ? IS_A_DIRECTORY : NOT_A_REGULAR_FILE;
    close(fd);
    return -1;
  }
  // Reads of a regular file never wait; the flag goes all the same.
  const int nFlags = fcntl(fd, F_GETFL);
  if (nFlags >= 0) fcntl(fd, F_SETFL, nFlags & ~O_NONBLOCK);
  return fd;
}
