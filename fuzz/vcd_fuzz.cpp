// The value change dump reader: every input is refused with a reason or read,
// the same by one thread as in parts side by side (every part count from 2 to
// 9, chosen by the input), and a dump it reads, written as a dump again and
// read back, gives the same capture; written once more it is the same dump.
#include <string>
#include <vector>

#include "capture/vcd.h"
#include "fuzz/fuzz_support.h"

namespace {

std::vector<std::string> ShownNames(const CCaptureFile& cf)
{
  std::vector<std::string> astr;
  for (int j = 0; j < cf.getNoOfLines(); ++j) astr.emplace_back(cf.getLineName(j));
  return astr;
}

// The names are compared apart: every capture shares one working copy of them.
bool SameCaptures(const CCaptureFile& cfA, const CCaptureFile& cfB)
{
  if (cfA.getNoOfInfoLines() != cfB.getNoOfInfoLines() || cfA.getFrequency() != cfB.getFrequency() ||
      cfA.m_astrNotes != cfB.m_astrNotes || cfA.getNoOfLines() != cfB.getNoOfLines() ||
      cfA.m_awUnknown != cfB.m_awUnknown || cfA.m_awHighZ != cfB.m_awHighZ)
    return false;
  for (int i = 0; i < cfA.getNoOfInfoLines(); ++i)
    if (cfA.getSample(i).m_wRaw != cfB.getSample(i).m_wRaw || !(cfA.getSample(i).m_ttTime == cfB.getSample(i).m_ttTime))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbData, std::size_t nBytes)
{
  const char* pData = reinterpret_cast<const char*>(pbData);
  auto pcf = std::make_unique<CCaptureFile>();
  std::string strReason;
  const bool bRead = CaptureFromVcdInParts(pData, nBytes, *pcf, 1, &strReason);
  {
    const std::vector<std::string> astrOneThread = ShownNames(*pcf);
    auto pcfParts = std::make_unique<CCaptureFile>();
    std::string strPartsReason;
    const int nParts = 2 + static_cast<int>(nBytes % 8);
    FUZZ_REQUIRE(CaptureFromVcdInParts(pData, nBytes, *pcfParts, nParts, &strPartsReason) == bRead &&
                     strPartsReason == strReason &&
                     (!bRead || (SameCaptures(*pcf, *pcfParts) && ShownNames(*pcfParts) == astrOneThread)),
                 "read in parts, a dump gives what one thread reads");
  }
  if (!bRead) {
    FUZZ_REQUIRE(!strReason.empty(), "a refused dump has a reason");
    return 0;
  }
  FUZZ_REQUIRE(pcf->getNoOfInfoLines() <= MAX_SAMPLES, "the sample count fits the capture");
  FUZZ_REQUIRE(!(pcf->getLastTime() < pcf->getFirstTime()), "a dump's times only go forward");
  const std::uint64_t w64Frequency = pcf->getFrequency();
  constexpr std::uint64_t FINEST_HZ = 1000000000000000u;  // 1 fs
  FUZZ_REQUIRE(w64Frequency != 0 && FINEST_HZ % w64Frequency == 0, "a dump's tick is a power of ten of a second, 1 fs at the finest");
  // Without lines the dump is written without variables, which no reader takes.
  if (pcf->getNoOfLines() == 0) return 0;
  // The dump is written in nanoseconds, or in the capture's own unit where
  // that is finer (beyond a .DAT's 32 bits): read back, the same levels at
  // the times in that unit, where 48 bits of them hold the span.
  const std::uint64_t w64WrittenHz = w64Frequency <= DAT_MAX_FREQUENCY ? 1000000000u : w64Frequency;
  SHOWN_CAPTURE scRead(*pcf);
  const std::uint64_t w64UnitsPerTick = w64WrittenHz / w64Frequency;
  const bool bSpanFits = scRead.aw64Times.back() <= WORD48::MASK / w64UnitsPerTick;
  // Written so, times beyond 64 bits are for no reader of dumps.
  if (scRead.aw64Times.back() > UINT64_MAX / w64UnitsPerTick) return 0;
  for (std::uint64_t& w64Time : scRead.aw64Times) w64Time *= w64UnitsPerTick;
  scRead.w64Frequency = w64WrittenHz;

  std::string strDump;
  FUZZ_REQUIRE(VcdFromCapture(*pcf, FUZZ_VCD_DATE, strDump, &strReason), "a capture read from a dump can be written as one");
  // The names live in one working copy that every new capture resets.
  pcf.reset();
  auto pcfAgain = std::make_unique<CCaptureFile>();
  FUZZ_REQUIRE(CaptureFromVcd(strDump.data(), strDump.size(), *pcfAgain, &strReason), "a written dump reads back");
  FUZZ_REQUIRE(!bSpanFits || SHOWN_CAPTURE(*pcfAgain) == scRead, "a dump written and read back gives the same capture");
  if (!bSpanFits) return 0;

  const std::vector<std::string> astrNames = ShownNames(*pcfAgain);
  std::string strDumpAgain;
  FUZZ_REQUIRE(VcdFromCapture(*pcfAgain, FUZZ_VCD_DATE, strDumpAgain, &strReason), "the capture read back can be written");
  FUZZ_REQUIRE(strDumpAgain == strDump, "writing the capture read back gives the same dump");
  pcfAgain.reset();
  auto pcfThird = std::make_unique<CCaptureFile>();
  FUZZ_REQUIRE(CaptureFromVcd(strDumpAgain.data(), strDumpAgain.size(), *pcfThird, &strReason), "it reads back again");
  FUZZ_REQUIRE(ShownNames(*pcfThird) == astrNames, "names survive a second round");
  return 0;
}
