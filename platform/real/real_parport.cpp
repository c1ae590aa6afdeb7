/*
 * Turns the text files the Linux kernel keeps about parallel ports into base addresses, holder
 * names and one-line messages that say why a port is out of reach. The parsers take text rather
 * than paths, and answer 0 or an empty string when the text holds nothing usable.
 * KernelParportBase joins them to ReadTextFile, and KernelParportWithBase searches through it. No
 * results are kept between calls, so a lookup reads the files afresh.
 */
#include "platform/real/real_parport.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// With the system calls alone: a file stream would set up the C++ locale,
// which every run pays for at its start (the port's base is read then).
std::string ReadTextFile(const std::string& strPath)
{
  std::string strText;
  const int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return strText;
  }
  char achBuffer[8192];
  for (;;) {
    const ssize_t nRead = read(fd, achBuffer, sizeof achBuffer);
    // A signal may interrupt the read before any data arrives; that is not the end of the file.
    // Another error ends the loop, and the text read so far is returned.
    if (nRead < 0 && errno == EINTR) continue;
    if (nRead <= 0) break;
    strText.append(achBuffer, static_cast<std::size_t>(nRead));
  }
  close(fd);
  return strText;
}

std::string LockdownModeFromText(const std::string& strText)
{
  const std::size_t nOpen = strText.find('[');
  // Without a '[' this search starts at npos and finds nothing either, so the test below covers
  // both cases.
  const std::size_t nClose = strText.find(']', nOpen);
  if (nOpen == std::string::npos || nClose == std::string::npos) {
    return std::string();
  }
  return strText.substr(nOpen + 1, nClose - nOpen - 1);
}

bool LockdownForbidsRawIo(const std::string& strMode) { return !strMode.empty() && strMode != "none"; }

std::string PortRefusalText(const PORT_ACCESS_FACTS& facts)
{
  char szPort[8];
  std::snprintf(szPort, sizeof szPort, "0x%04x", facts.wFirst);
  // Short enough for the window's message line; the README gives the remedies.
  std::string str = std::string("no access to port ") + szPort + ": raw I/O: ";
  // The order matters: errno means something only after an attempt, and lockdown goes before EPERM
  // because a locked-down kernel refuses with that same error.
  if (!facts.bRawTried) {
    str += "not on this CPU";
  } else if (LockdownForbidsRawIo(facts.strLockdown)) {
    str += "kernel lockdown";
  } else if (facts.nRawErrno == EPERM) {
    str += "no CAP_SYS_RAWIO";
  } else {
    str += std::strerror(facts.nRawErrno);
  }
  str += ", ppdev: ";
  // Each test relies on the ones before it: the number is fit for a device name only once it is
  // known not to be negative.
  if (!facts.bParportDriver) {
    str += "no parport_pc";
  } else if (facts.nParport < 0) {
    str += "no parport there";
  } else if (!facts.bDeviceExists) {
    str += "no /dev/parport" + std::to_string(facts.nParport);
  } else if (facts.nOpenErrno == EACCES || facts.nOpenErrno == EPERM) {
    str += "not in group lp";
  } else {
    str += std::strerror(facts.nOpenErrno);
  }
  return str;
}

std::string ParportHolderFromText(const std::string& strText)
{
  // With no white space nEnd is npos, and substr then takes the whole text.
  std::size_t nEnd = strText.find_first_of(" \t\r\n");
  const std::string strName = strText.substr(0, nEnd);
  return strName == "none" ? std::string() : strName;
}

std::string PortBusyText(int nParport, const std::string& strHolder)
{
  std::string str = "parallel port busy: /dev/parport" + std::to_string(nParport);
  return strHolder.empty() ? str + " is held by another program" : str + " is held by " + strHolder;
}

WORD ParportBaseFromSysctl(const std::string& strText)
{
  const char* psz = strText.c_str();
  while (std::isspace(static_cast<unsigned char>(*psz))) {
    ++psz;
  }
  // strtoul would accept a sign, so a digit is required first. A number too large for it comes
  // back as ULONG_MAX and fails the range test below.
  if (!std::isdigit(static_cast<unsigned char>(*psz))) {
    return 0;
  }
  char* pEnd = nullptr;
  const unsigned long ulBase = std::strtoul(psz, &pEnd, 10);
  return ulBase <= 0xFFFF ? static_cast<WORD>(ulBase) : 0;
}

WORD ParportBaseFromIoports(const std::string& strText, const std::string& strName)
{
  // Line by line without a string stream, for the reason ReadTextFile gives.
  for (std::size_t nStart = 0; nStart < strText.size();) {
    // A last line without a newline ends at the text's size; nStart then passes the size and the
    // loop stops.
    const std::size_t nEnd = std::min(strText.find('\n', nStart), strText.size());
    const std::string strLine = strText.substr(nStart, nEnd - nStart);
    nStart = nEnd + 1;
    const std::size_t nColon = strLine.find(" : ");
    // The whole rest of the line must match, so "parport1" does not find "parport10".
    if (nColon == std::string::npos || strLine.substr(nColon + 3) != strName) {
      continue;
    }
    char* pEnd = nullptr;
    const unsigned long ulBase = std::strtoul(strLine.c_str(), &pEnd, 16);
    // For "  0378-037a : parport0" strtoul skips the indent and stops at the '-', giving 0x378.
    if (pEnd != strLine.c_str() && *pEnd == '-' && ulBase <= 0xFFFF) {
      return static_cast<WORD>(ulBase);
    }
  }
  return 0;
}

WORD KernelParportBase(int nPort)
{
  const std::string strName = "parport" + std::to_string(nPort);
  const WORD wBase = ParportBaseFromSysctl(ReadTextFile("/proc/sys/dev/parport/" + strName + "/base-addr"));
  return wBase != 0 ? wBase : ParportBaseFromIoports(ReadTextFile("/proc/ioports"), strName);
}

int KernelParportWithBase(WORD wBase)
{
  for (int n = 0; n < PARPORT_DEVICES_MAX; ++n) {
    // KernelParportBase answers 0 for a port it cannot find, so a wBase of 0 would otherwise match
    // the first missing one.
    if (wBase != 0 && KernelParportBase(n) == wBase) {
      return n;
    }
  }
  return -1;
}
