/*
 * Finds the I/O base address of a kernel parallel port, and the port number that belongs to a
 * base, from text under /proc. KernelParportBase tries the port's sysctl text first and searches
 * /proc/ioports only when that yields 0. KernelParportWithBase repeats this lookup number by
 * number until a base matches. A file that cannot be opened counts as empty text, so it ends as 0
 * just like an absent port.
 */
#include "platform/real_parport.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string ReadTextFile(const std::string& strPath)
{
  std::ifstream is(strPath);
  if (!is) {
    return std::string();
  }
  std::ostringstream os;
  os << is.rdbuf();
  return os.str();
}

}  // namespace

WORD ParportBaseFromSysctl(const std::string& strText)
{
  const char* psz = strText.c_str();
  while (std::isspace(static_cast<unsigned char>(*psz))) {
    ++psz;
  }
  // strtoul would itself take a minus sign and negate the value, so a digit must come first.
  if (!std::isdigit(static_cast<unsigned char>(*psz))) {
    return 0;
  }
  char* pEnd = nullptr;
  const unsigned long ulBase = std::strtoul(psz, &pEnd, 10);
  return ulBase <= 0xFFFF ? static_cast<WORD>(ulBase) : 0;
}

WORD ParportBaseFromIoports(const std::string& strText, const std::string& strName)
{
  std::istringstream is(strText);
  std::string strLine;
  while (std::getline(is, strLine)) {
    const std::size_t nColon = strLine.find(" : ");
    if (nColon == std::string::npos || strLine.substr(nColon + 3) != strName) {
      continue;
    }
    char* pEnd = nullptr;
    const unsigned long ulBase = std::strtoul(strLine.c_str(), &pEnd, 16);
    // In "  0378-037a : parport0" strtoul skips the blanks and must stop at the '-', leaving
    // 0x378.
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
    // 0 is also the answer for an absent port, so a wBase of 0 must match none.
    if (wBase != 0 && KernelParportBase(n) == wBase) {
      return n;
    }
  }
  return -1;
}
