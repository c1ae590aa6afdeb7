// What the real PC decides from what the system reports: the kernel's
// parallel ports, lockdown and the refusal of a port, a busy port, the
// counter's frequency, the privileges it keeps and the CPU a recording runs on.
// Only texts and fixture directories go in: nothing here touches a port, a
// privilege or the scheduler.
#include <gtest/gtest.h>
#include <linux/capability.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/real/real_confinement.h"
#include "platform/real/real_counter.h"
#include "platform/real/real_parport.h"
#include "platform/real/real_process.h"

namespace {

// --- The kernel's parallel ports

TEST(ParportTextTest, BaseAddressesFromTheKernelsTexts)
{
  EXPECT_EQ(ParportBaseFromSysctl("888\t1912\n"), 0x378);
  EXPECT_EQ(ParportBaseFromSysctl("632\t-1\n"), 0x278);
  EXPECT_EQ(ParportBaseFromSysctl(""), 0);
  EXPECT_EQ(ParportBaseFromSysctl("none"), 0);
  EXPECT_EQ(ParportBaseFromSysctl("70000\n"), 0);
  const std::string strIoports =
      "0000-0cf7 : PCI Bus 0000:00\n"
      "  0278-027a : parport1\n"
      "  0378-037a : parport0\n"
      "  03c0-03df : vga+\n";
  EXPECT_EQ(ParportBaseFromIoports(strIoports, "parport0"), 0x378);
  EXPECT_EQ(ParportBaseFromIoports(strIoports, "parport1"), 0x278);
  EXPECT_EQ(ParportBaseFromIoports(strIoports, "parport2"), 0);
  EXPECT_EQ(ParportBaseFromIoports("  0000-0000 : parport0\n", "parport0"), 0);  // hidden from users
  EXPECT_EQ(ParportBaseFromIoports("  0278-027a : parport1\n  03bc-03be : parport0", "parport0"), 0x3BC);  // last line unended
  EXPECT_EQ(ParportBaseFromIoports("  0378-037a : parport00\n", "parport0"), 0);  // the whole name only
}

// The kernel's texts are read whole, however long; a missing file reads as empty.
TEST(ParportTextTest, ReadTextFileReadsTheWholeFile)
{
  const std::string strPath = ::testing::TempDir() + "readtext.txt";
  std::string strText;
  for (int i = 0; strText.size() < 20000; ++i) strText += std::to_string(i) + " : line\n";
  {
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    std::fwrite(strText.data(), 1, strText.size(), pFile);
    std::fclose(pFile);
  }
  EXPECT_EQ(ReadTextFile(strPath), strText);
  std::remove(strPath.c_str());
  EXPECT_EQ(ReadTextFile(strPath), "");
}


// --- Lockdown, refusals, a busy port

TEST(RealPortTextTest, LockdownModeIsTheBracketedOne)
{
  struct CASE {
    const char* pszText;
    const char* pszMode;
    bool bForbids;
  };
  const CASE aCases[] = {
      {"[none] integrity confidentiality\n", "none", false},
      {"none [integrity] confidentiality\n", "integrity", true},
      {"none integrity [confidentiality]\n", "confidentiality", true},
      {"", "", false},  // no lockdown file: the kernel has no lockdown
  };
  for (const CASE& c : aCases) {
    EXPECT_EQ(LockdownModeFromText(c.pszText), c.pszMode) << c.pszText;
    EXPECT_EQ(LockdownForbidsRawIo(LockdownModeFromText(c.pszText)), c.bForbids) << c.pszText;
  }
}

TEST(RealPortTextTest, RefusalNamesWhatStandsInTheWay)
{
  struct CASE {
    PORT_ACCESS_FACTS facts;
    const char* pszText;
  };
  auto Facts = [](bool bRaw, int nRawErrno, const char* pszLockdown, bool bDriver, int nParport, bool bDevice,
                  int nOpenErrno) {
    PORT_ACCESS_FACTS f;
    f.wFirst = 0x378;
    f.bRawTried = bRaw;
    f.nRawErrno = nRawErrno;
    f.strLockdown = pszLockdown;
    f.bParportDriver = bDriver;
    f.nParport = nParport;
    f.bDeviceExists = bDevice;
    f.nOpenErrno = nOpenErrno;
    return f;
  };
  const CASE aCases[] = {
      {Facts(true, EPERM, "integrity", true, 0, true, EACCES),
       "no access to port 0x0378: raw I/O: kernel lockdown, ppdev: not in group lp"},
      {Facts(true, EPERM, "none", true, 0, false, 0),
       "no access to port 0x0378: raw I/O: no CAP_SYS_RAWIO, ppdev: no /dev/parport0"},
      {Facts(true, EPERM, "", false, -1, false, 0),
       "no access to port 0x0378: raw I/O: no CAP_SYS_RAWIO, ppdev: no parport_pc"},
      {Facts(true, EPERM, "", true, -1, false, 0),
       "no access to port 0x0378: raw I/O: no CAP_SYS_RAWIO, ppdev: no parport there"},
      {Facts(true, EINVAL, "", true, 1, true, EBUSY),
       "no access to port 0x0378: raw I/O: Invalid argument, ppdev: Device or resource busy"},
      {Facts(false, 0, "", true, 0, true, EPERM),
       "no access to port 0x0378: raw I/O: not on this CPU, ppdev: not in group lp"},
  };
  for (const CASE& c : aCases) {
    EXPECT_EQ(PortRefusalText(c.facts), c.pszText);
  }
}

// Characters that fit the window's message line behind its 10-pixel indent.
constexpr std::size_t MESSAGE_LINE_COLUMNS = (640 - 10) / 8;

TEST(RealPortTextTest, RefusalsAndNoticesFitTheMessageLine)
{
  struct RAW_CASE {
    bool bTried;
    int nErrno;
    const char* pszLockdown;
  };
  struct DEVICE_CASE {
    bool bDriver;
    int nParport;
    bool bDevice;
    int nErrno;
  };
  const RAW_CASE aRaw[] = {{false, 0, ""}, {true, EPERM, "confidentiality"}, {true, EPERM, "none"}, {true, EINVAL, ""}};
  const DEVICE_CASE aDevice[] = {
      {false, -1, false, 0}, {true, -1, false, 0}, {true, 7, false, 0}, {true, 7, true, EACCES}, {true, 7, true, ENODEV}};
  for (const RAW_CASE& r : aRaw) {
    for (const DEVICE_CASE& d : aDevice) {
      PORT_ACCESS_FACTS f;
      f.wFirst = 0xFFFC;
      f.bRawTried = r.bTried;
      f.nRawErrno = r.nErrno;
      f.strLockdown = r.pszLockdown;
      f.bParportDriver = d.bDriver;
      f.nParport = d.nParport;
      f.bDeviceExists = d.bDevice;
      f.nOpenErrno = d.nErrno;
      const std::string strText = PortRefusalText(f);
      EXPECT_LE(strText.size(), MESSAGE_LINE_COLUMNS) << strText;
    }
  }
  EXPECT_LE(PortBusyText(7, "").size(), MESSAGE_LINE_COLUMNS);
  EXPECT_EQ(RealTimeRefusalText(EPERM), "recording without real-time priority: needs cap_sys_nice or sudo");
  for (int nError : {EPERM, EINVAL, ENOTSUP}) {
    const std::string strText = RealTimeRefusalText(nError);
    EXPECT_EQ(strText.rfind("recording without real-time priority: ", 0), 0u) << strText;
    EXPECT_LE(strText.size(), MESSAGE_LINE_COLUMNS) << strText;
  }
}

TEST(RealPortTextTest, BusyPortNamesItsHolder)
{
  EXPECT_EQ(ParportHolderFromText("none\n"), "");
  EXPECT_EQ(ParportHolderFromText(""), "");
  EXPECT_EQ(ParportHolderFromText("lp0\n"), "lp0");
  EXPECT_EQ(ParportHolderFromText("ppdev0\n"), "ppdev0");
  EXPECT_EQ(PortBusyText(0, "lp0"), "parallel port busy: /dev/parport0 is held by lp0");
  EXPECT_EQ(PortBusyText(2, ""), "parallel port busy: /dev/parport2 is held by another program");
}

// --- The counter's frequency

TEST(RealCounterTest, FrequencyFromTheKernelsTexts)
{
  EXPECT_EQ(CounterHzFromFreqKhz("2899999\n"), 2899999000u);
  EXPECT_EQ(CounterHzFromFreqKhz(""), 0u);
  EXPECT_EQ(CounterHzFromFreqKhz("unknown\n"), 0u);
  const std::string strLog =
      "<6>[    0.000000] tsc: Detected 2900.000 MHz processor\n"
      "<6>[    1.123456] tsc: Refined TSC clocksource calibration: 2899.999 MHz\n"
      "<6>[    1.200000] clocksource: Switched to clocksource tsc\n";
  EXPECT_EQ(CounterHzFromKernelLog(strLog), 2899999000u);
  EXPECT_EQ(CounterHzFromKernelLog("tsc: Refined TSC clocksource calibration: 3000.1 MHz\n"
                                   "tsc: Refined TSC clocksource calibration: 2995.5 MHz\n"),
            2995500000u);  // the last calibration counts
  EXPECT_EQ(CounterHzFromKernelLog("tsc: Detected 2900.000 MHz processor\n"), 0u);  // no calibration
  EXPECT_EQ(CounterHzFromKernelLog(""), 0u);
}

// Numbers whose Hz do not fit 64 bits are no frequency (they used to wrap
// around to a wrong one); the fuzz target kernel found them.
TEST(RealCounterTest, FrequencyTextsBeyond64BitsAreUnknown)
{
  EXPECT_EQ(CounterHzFromFreqKhz("18446744073709551\n"), 18446744073709551000u);  // the largest that fits
  EXPECT_EQ(CounterHzFromFreqKhz("18446744073709552\n"), 0u);
  EXPECT_EQ(CounterHzFromFreqKhz("99999999999999999999999\n"), 0u);  // beyond strtoull too
  const std::string strTag = "tsc: Refined TSC clocksource calibration: ";
  EXPECT_EQ(CounterHzFromKernelLog(strTag + "18446744073709.551 MHz\n"), 18446744073709551000u);
  EXPECT_EQ(CounterHzFromKernelLog(strTag + "18446744073709.552 MHz\n"), 0u);
  EXPECT_EQ(CounterHzFromKernelLog(strTag + "18446744073710 MHz\n"), 0u);
  // A calibration line that cannot be one leaves the last good one in force.
  EXPECT_EQ(CounterHzFromKernelLog(strTag + "2899.999 MHz\n" + strTag + "99999999999999999999 MHz\n"), 2899999000u);
}

TEST(RealCounterTest, FrequencyFromTheProcessor)
{
  struct CASE {
    CPUID_COUNTER_LEAVES leaves;
    std::uint64_t w64Hz;
  };
  const CASE aCases[] = {
      {{0x16, 2, 242, 24000000, 2900}, 2904000000u},  // crystal 24 MHz x 242 / 2
      {{0x16, 2, 242, 0, 2900}, 2900000000u},         // no crystal: the base frequency
      {{0x15, 2, 242, 0, 2900}, 0},                   // leaf 16h not there
      {{0x0D, 2, 242, 24000000, 2900}, 0},            // neither leaf there
      {{0x16, 0, 0, 0, 0}, 0},
  };
  for (const CASE& c : aCases) {
    EXPECT_EQ(CounterHzFromCpuid(c.leaves), c.w64Hz) << c.leaves.dwMaxLeaf << " " << c.leaves.dwCrystalHz;
  }
}

TEST(RealCounterTest, InvariantCounterNeedsBothFlags)
{
  EXPECT_TRUE(CpuinfoHasInvariantCounter("processor\t: 0\nflags\t\t: fpu tsc constant_tsc rep_good nonstop_tsc\n"));
  EXPECT_FALSE(CpuinfoHasInvariantCounter("processor\t: 0\nflags\t\t: fpu tsc constant_tsc rep_good\n"));
  EXPECT_FALSE(CpuinfoHasInvariantCounter("flags\t\t: fpu tsc nonstop_tsc\n"));
  EXPECT_FALSE(CpuinfoHasInvariantCounter("flags\t\t: fpu tsc xconstant_tsc nonstop_tsc\n"));
  EXPECT_FALSE(CpuinfoHasInvariantCounter(""));
}

TEST(RealCounterTest, CalibrationSpanGivesHz)
{
  EXPECT_EQ(CounterHzFromSpan(58000000, 20000000), 2900000000u);  // 20 ms
  EXPECT_EQ(CounterHzFromSpan(3, 2), 1500000000u);
  EXPECT_EQ(CounterHzFromSpan(1, 0), 0u);
}

// A counter of 2.9 GHz measured over 20 ms while the thread loses the
// processor for 3 ms next to some clock readings: between its two counter
// reads (the counter then brackets the reading widely) or inside one.
TEST(RealCounterTest, CalibrationIgnoresAPauseNextToAClockReading)
{
  constexpr std::uint64_t HZ = 2900000000u;
  constexpr std::uint64_t READ_NS = 100;     // a counter read and a clock reading
  constexpr std::uint64_t PAUSE_NS = 3000000;
  struct CASE {
    const char* pszWhat;
    std::vector<int> anPausedTries;  // tries 0..4 at the start, 5..9 at the end, paused
  };
  const CASE aCases[] = {
      {"no pause", {}},
      {"first reading of the start", {0}},
      {"last reading of the end", {9}},
      {"all but one of each end", {0, 1, 2, 4, 5, 6, 8, 9}},
  };
  for (const CASE& c : aCases) {
    std::uint64_t w64Ns = 1000000000;  // the clock; the counter runs with it
    int nTry = 0;
    const auto fnTicks = [](std::uint64_t w64At) { return w64At * 29 / 10; };  // 2.9 ticks a ns
    const auto fnStamp = [&] {
      const bool bPaused = std::find(c.anPausedTries.begin(), c.anPausedTries.end(), nTry++) != c.anPausedTries.end();
      COUNTER_CLOCK_STAMP s;
      s.w64TicksBefore = fnTicks(w64Ns);
      w64Ns += READ_NS;
      s.w64Nanoseconds = w64Ns;
      w64Ns += READ_NS + (bPaused ? PAUSE_NS : 0);
      s.w64TicksAfter = fnTicks(w64Ns);
      return s;
    };
    const COUNTER_CLOCK_STAMP s0 = TightestStamp(fnStamp, 5);
    w64Ns += 20000000;
    const COUNTER_CLOCK_STAMP s1 = TightestStamp(fnStamp, 5);
    const std::uint64_t w64Hz = CounterHzFromStamps(s0, s1);
    EXPECT_NEAR(static_cast<double>(w64Hz), static_cast<double>(HZ), HZ * 1e-4) << c.pszWhat;
  }
}

TEST(RealCounterTest, CalibrationWithoutAClockSpanGivesNothing)
{
  const COUNTER_CLOCK_STAMP s{100, 200, 5000};
  EXPECT_EQ(CounterHzFromStamps(s, s), 0u);
  EXPECT_EQ(CounterHzFromStamps(COUNTER_CLOCK_STAMP{300, 400, 6000}, s), 0u);
  EXPECT_EQ(CounterHzFromStamps(s, COUNTER_CLOCK_STAMP{1100, 1200, 6000}), 1000000000u);  // 1000 ticks in 1 us
}

// --- Privileges

TEST(RealProcessTest, PrivilegePlanFollowsHowTheProgramBecamePrivileged)
{
  struct CASE {
    unsigned uRuid;
    unsigned uEuid;
    bool bSwitch;
    std::uint64_t w64Keep;
  };
  const CASE aCases[] = {
      {0, 0, false, RootFileCapabilities()},  // sudo, a root shell
      {1000, 0, true, 0},                     // setuid root
      {1000, 1000, false, 0},                 // setcap, or an ordinary user
  };
  for (const CASE& c : aCases) {
    const PRIVILEGE_PLAN plan = PrivilegePlanFor(c.uRuid, c.uEuid);
    EXPECT_EQ(plan.bSwitchToRealIds, c.bSwitch) << c.uRuid << " " << c.uEuid;
    EXPECT_EQ(plan.w64KeepCaps, c.w64Keep) << c.uRuid << " " << c.uEuid;
  }
  const std::uint64_t w64Root = RootFileCapabilities();
  EXPECT_TRUE(w64Root & (std::uint64_t{1} << CAP_DAC_OVERRIDE));  // files in the user's directory
  EXPECT_TRUE(w64Root & (std::uint64_t{1} << CAP_DAC_READ_SEARCH));  // the user's ~/.Xauthority
  for (int nCap : {CAP_SYS_RAWIO, CAP_SYS_ADMIN, CAP_SYS_NICE, CAP_IPC_LOCK, CAP_SETUID, CAP_NET_ADMIN}) {
    EXPECT_FALSE(w64Root & (std::uint64_t{1} << nCap)) << nCap;
  }
}

// --- The recording's CPU

TEST(RealProcessTest, RecordingCpuIsOffTheMainThreadsCore)
{
  struct CASE {
    std::vector<int> anAllowed;
    std::vector<int> anCoreOf;
    int nMain;
    int nLoop;
    std::vector<int> anMainKeeps;
  };
  const CASE aCases[] = {
      // 4 cores with 2 threads each, siblings n and n + 4; main on CPU 7 (core 3).
      {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 0, 1, 2, 3}, 7, 6, {0, 1, 3, 4, 5, 7}},
      // Siblings next to each other (0/1, 2/3); main on CPU 2: not CPU 3.
      {{0, 1, 2, 3}, {0, 0, 1, 1}, 2, 1, {2, 3}},
      // One core, two threads: the sibling is all there is.
      {{0, 1}, {0, 0}, 0, 1, {0}},
      // Topology unknown: every CPU a core of its own.
      {{0, 1, 2}, {-1, -1, -1}, 2, 1, {0, 2}},
      // Restricted affinity: only the allowed CPUs count.
      {{1, 5}, {0, 1, 2, 3, 0, 1, 2, 3}, 1, 5, {1}},
      // One CPU: no pinning.
      {{3}, {0, 1, 2, 3}, 3, -1, {3}},
  };
  for (const CASE& c : aCases) {
    const int nLoop = ChooseRecordingCpu(c.anAllowed, c.anCoreOf, c.nMain);
    EXPECT_EQ(nLoop, c.nLoop) << "main " << c.nMain;
    EXPECT_EQ(CpusBesideRecording(c.anAllowed, c.anCoreOf, nLoop), c.anMainKeeps) << "main " << c.nMain;
  }
}

// Each text a number in its range or the core is unknown (atoi used to read
// "12abc" as 12 and overflow on long numbers; the fuzz target kernel found it).
TEST(RealProcessTest, CoreFromTopologyTextsInRangeOnly)
{
  struct CASE {
    const char* pszPackage;
    const char* pszCore;
    int nCore;
  };
  const CASE aCases[] = {
      {"0\n", "0\n", 0},       {"1\n", "5\n", 4096 + 5}, {"4095", "4095\n", 4095 * 4096 + 4095},
      {"4096\n", "0\n", -1},   {"0\n", "4096\n", -1},   {"99999999999999999999\n", "1\n", -1},
      {"0\n", "2147483648\n", -1}, {"12abc\n", "0\n", -1}, {"", "0\n", -1},
      {"0\n", "", -1},          {"-1\n", "0\n", -1},     {" 3\n", "0\n", -1},
      {"3 \r\n", "7\t\n", 3 * 4096 + 7},
  };
  for (const CASE& c : aCases)
    EXPECT_EQ(CoreFromTopology(c.pszPackage, c.pszCore), c.nCore) << c.pszPackage << "/" << c.pszCore;
}

// A tree of the given files (path below the root, text) in a fresh directory:
// a stand-in for /proc or /sys.
class CFileTree {
 public:
  explicit CFileTree(const std::vector<std::pair<std::string, std::string>>& aFiles)
      : m_path(std::filesystem::temp_directory_path() / ("sigtrace_files_" + std::to_string(::getpid())))
  {
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
    for (const auto& [strName, strText] : aFiles) {
      std::filesystem::create_directories((m_path / strName).parent_path());
      std::ofstream(m_path / strName) << strText;
    }
  }
  ~CFileTree() { std::filesystem::remove_all(m_path); }
  std::string Root() const { return m_path.string(); }

 private:
  std::filesystem::path m_path;
};

TEST(RealProcessTest, CoreOfACpuComesFromTheTopologyFiles)
{
  const CFileTree cpus({{"cpu0/topology/physical_package_id", "0\n"}, {"cpu0/topology/core_id", "0\n"},
                        {"cpu1/topology/physical_package_id", "0\n"}, {"cpu1/topology/core_id", "5\n"},
                        {"cpu2/topology/physical_package_id", "1\n"}, {"cpu2/topology/core_id", "0\n"},
                        {"cpu3/topology/physical_package_id", "-1\n"}, {"cpu3/topology/core_id", "0\n"}});
  const std::string strRoot = cpus.Root();
  EXPECT_EQ(CoreOfCpu(strRoot, 0), 0);
  EXPECT_EQ(CoreOfCpu(strRoot, 1), 5);
  EXPECT_NE(CoreOfCpu(strRoot, 2), CoreOfCpu(strRoot, 0));  // same core id, another package
  EXPECT_EQ(CoreOfCpu(strRoot, 3), -1);
  EXPECT_EQ(CoreOfCpu(strRoot, 4), -1);  // no such CPU
}

// --- Which ports a user may ask for

TEST(PortConfinementTest, RootReachesEveryPortOthersOnlyTheListedParallelPorts)
{
  const std::string strIoports =
      "0000-001f : dma1\n"
      "0060-0060 : keyboard\n"
      "0070-0077 : rtc0\n"
      "  0278-027a : parport1\n"
      "  0378-037a : parport0\n";
  const std::string strHidden = "  0000-0000 : parport0\n";  // what a user who is not root reads
  struct CASE {
    const char* pszWhat;
    unsigned uRealUid;
    std::vector<std::pair<std::string, std::string>> aFiles;
    bool bConfined;
    std::vector<WORD> awBases;
  };
  const CASE aCases[] = {
      {"root", 0, {{"sys/dev/parport/parport0/base-addr", "888\t1912\n"}}, false, {}},
      {"root without a port", 0, {}, false, {}},
      {"user, sysctl", 1000, {{"sys/dev/parport/parport0/base-addr", "888\t1912\n"}}, true, {0x378}},
      {"user, two ports in sysctl",
       1000,
       {{"sys/dev/parport/parport0/base-addr", "956\t-1\n"}, {"sys/dev/parport/parport1/base-addr", "888\n"}},
       true,
       {0x3BC, 0x378}},
      {"user, ioports only", 1000, {{"ioports", strIoports}}, true, {0x378, 0x278}},
      {"user, sysctl and ioports agree",
       1000,
       {{"sys/dev/parport/parport0/base-addr", "888\n"}, {"ioports", strIoports}},
       true,
       {0x378, 0x278}},
      {"user, ioports hidden", 1000, {{"ioports", strHidden}}, true, {0x378, 0x278, 0x3BC}},
      {"user, no parallel port listed", 1000, {}, true, {0x378, 0x278, 0x3BC}},
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.pszWhat);
    const CFileTree proc(c.aFiles);
    const PORT_CONFINEMENT confinement = PortConfinementFor(c.uRealUid, proc.Root());
    EXPECT_EQ(confinement.bConfined, c.bConfined);
    EXPECT_EQ(confinement.awBases, c.awBases);
  }
}

TEST(PortConfinementTest, OnlyTheThreeRegistersOfAListedBaseAreAllowed)
{
  const PORT_CONFINEMENT user{true, {0x378, 0x3BC}};
  const PORT_CONFINEMENT root{false, {}};
  struct CASE {
    WORD wFirst;
    WORD nCount;
    bool bUser;  // allowed to the user; root is allowed all
  };
  const CASE aCases[] = {
      {0x378, 3, true},   // a recording's range
      {0x378, 1, true},   // -o0
      {0x37A, 1, true},   // -o2
      {0x3BE, 1, true},   // the second port's control register
      {0x37B, 1, false},  // -o3: beyond the three registers
      {0x379, 3, false},  // reaches past them
      {0x377, 1, false},
      {0x080, 1, false},  // the POST code port
      {0x060, 1, false},  // the keyboard controller (-b0x60 -o0)
      {0x071, 1, false},  // the CMOS clock's data register (-b0x70 -o1)
      {0x070, 3, false},  // a recording with -b0x70
      {0x278, 3, false},  // a conventional base the kernel did not list
  };
  for (const CASE& c : aCases) {
    EXPECT_EQ(PortConfinementAllows(user, c.wFirst, c.nCount), c.bUser) << std::hex << c.wFirst << "," << c.nCount;
    EXPECT_TRUE(PortConfinementAllows(root, c.wFirst, c.nCount)) << std::hex << c.wFirst;
  }
  EXPECT_EQ(PortConfinementRefusalText(), "not a register of a parallel port (only root may write other ports)");
}

}  // namespace
