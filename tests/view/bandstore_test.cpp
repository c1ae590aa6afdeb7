// A band's store against what was drained into it: texts kept beside the
// annotations come back with them, in drains of any size; a file that
// cannot take them makes the store say so.
#include "view/bandstore.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "decode/changes.h"
#include "tests/support/temp_files.h"

namespace {

const ANNOTATION_KIND s_aKinds[] = {{"frame", AR_FRAME, 0}, {"part", AR_PART, 0}};
// A decoder whose texts are kept beside its annotations, as libsigrokdecode's are.
const DECODER_DESCRIPTOR s_descBeside{"beside", {}, {}, s_aKinds, nullptr, nullptr, nullptr};

// Drains nCount annotations into store, nPerDrain at a time, the texts of
// each drain numbered from 0 again as the module numbers them.
void DrainInto(CBandStore& store, int nCount, int nPerDrain)
{
  const CChangeList changes;
  ANNOTATIONS aOut;
  std::vector<std::string> astrTexts;
  std::string strNote, strWarning, strError;
  DECODE_RUN run{changes, aOut, astrTexts, strNote, strWarning, strError, nullptr, nullptr};
  for (int k = 0; k < nCount; ++k) {
    aOut.push_back({static_cast<std::uint64_t>(k) * 10, static_cast<std::uint64_t>(k) * 10 + 15,
                    static_cast<DWORD>(astrTexts.size()), static_cast<BYTE>(k % 3 == 2 ? 1 : 0), 0, 0});
    astrTexts.push_back((k % 3 == 2 ? "part\t" : "frame\t") + std::string(static_cast<std::size_t>(k % 7), 'x') + std::to_string(k));
    if (aOut.size() == static_cast<std::size_t>(nPerDrain)) CBandStore::Drain(&store, run);
  }
  CBandStore::Drain(&store, run);
}

TEST(BandStore, TextsKeptBesideComeBackWithTheirAnnotations)
{
  for (const int nPerDrain : {1, 7, 5000}) {
    CBandStore store(&s_descBeside);
    DrainInto(store, 5000, nPerDrain);
    ASSERT_TRUE(store.Good()) << store.Error();
    ASSERT_EQ(store.GetCount(), 5000u);
    BAND_WINDOW window;
    // Blocks read in pieces: each piece's annotations and texts, in order.
    int k = 0;
    for (std::size_t b = 0; b < store.GetBlockCount(); b += 2) {
      ASSERT_TRUE(store.Read(b, b + 2, window));
      std::string strClass, strText;
      for (const ANNOTATION& ann : window.decoded.aAnnotations) {
        ASSERT_EQ(ann.w64Start, static_cast<std::uint64_t>(k) * 10);
        DecodedText(window.decoded, ann, strClass, strText);
        ASSERT_EQ(strClass, k % 3 == 2 ? "part" : "frame") << k;
        ASSERT_EQ(strText, std::string(static_cast<std::size_t>(k % 7), 'x') + std::to_string(k)) << k;
        ++k;
      }
    }
    EXPECT_EQ(k, 5000) << nPerDrain;
  }
}

// A window among many short frames is read back as few blocks, though one
// long frame from the start reaches into it: that one comes first, kept in
// memory; the summary shows it too.
TEST(BandStore, ALongFrameFromTheStartLeavesLaterWindowsFewBlocks)
{
  CBandStore store(&s_descBeside);
  const CChangeList changes;
  ANNOTATIONS aOut{{0, 1000000, 0, 0, 0, 0}};
  std::vector<std::string> astrTexts{"frame\tlong"};
  for (int k = 1; k < 20000; ++k) {
    aOut.push_back({static_cast<std::uint64_t>(k) * 40, static_cast<std::uint64_t>(k) * 40 + 30, static_cast<DWORD>(astrTexts.size()), 0, 0, 0});
    astrTexts.push_back("frame\t" + std::to_string(k));
  }
  std::string strNote, strWarning, strError;
  DECODE_RUN run{changes, aOut, astrTexts, strNote, strWarning, strError, nullptr, nullptr};
  CBandStore::Drain(&store, run);
  ASSERT_EQ(store.FirstBlockReaching(400000), 0u) << "the long frame's block reaches every window";
  std::size_t nFirst = 0, nLast = 0;
  ASSERT_TRUE(store.WindowBlocks(400000, 402000, 3, nFirst, nLast));
  BAND_WINDOW window;
  ASSERT_TRUE(store.ReadToDraw(nFirst, nLast, window));
  std::size_t nIn = 0;
  std::string strClass, strText;
  for (const ANNOTATION& ann : window.decoded.aAnnotations) {
    if (ann.w64End < 400000 || ann.w64Start > 402000) continue;
    ++nIn;
    DecodedText(window.decoded, ann, strClass, strText);
    if (ann.w64Start == 0) {
      EXPECT_EQ(strText, "long");
    }
  }
  EXPECT_EQ(nIn, 2000u / 40 + 1 + 1) << "every short frame of the window, and the long one";
  EXPECT_EQ(window.decoded.aAnnotations[0].w64Start, 0u) << "the long one first";
  const CColumnMap cm(WORD48::FromNative(400000), WORD48::FromNative(2000), 0, 99);
  std::array<std::vector<BYTE>, CBandSummary::ROWS> abShades;
  store.Summary().Shades(cm, WORD48::FromNative(0), 400000, 402000, 0, 99, false, abShades);
  EXPECT_EQ(std::count(abShades[0].begin(), abShades[0].end(), BS_FRAME), 100) << "the long frame in every column";
}

// A file that cannot grow (its size limit reached) fails the store with the
// reason, rather than a band that silently lacks annotations.
// In a child of its own: the limit stays there. Exits 0 when the store failed, telling why.
void DrainPastAFileSizeLimit()
{
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = 64 * 1024;
  setrlimit(RLIMIT_FSIZE, &limit);
  CBandStore store(&s_descBeside);
  DrainInto(store, 20000, 100);
  std::fprintf(stderr, "%s\n", store.Error().c_str());
  std::_Exit(store.Good() ? 1 : 0);
}

TEST(BandStore, AFileThatCannotTakeThemIsTold)
{
  EXPECT_EXIT(DrainPastAFileSizeLimit(), ::testing::ExitedWithCode(0), "cannot keep the annotations: File too large");
}

// The file damaged under the store after its annotations went in: the
// read-back fails, the store says so, and the reason is told once.
TEST(BandStore, AFailedReadBackIsToldOnce)
{
  struct CASE {
    const char* pszHow;
    int (*pfnDamage)();
    const char* pszReason;
  };
  const CASE aCases[] = {
      {"cut short", [] { return tempfiles::CutUnlinked(100); }, "its file holds 100 of the "},
      {"a directory", tempfiles::ReplaceUnlinkedByDirectory, "Is a directory"},
  };
  for (const CASE& c : aCases) {
    CBandStore store(&s_descBeside);
    DrainInto(store, 3000, 500);
    ASSERT_TRUE(store.Good()) << store.Error();
    ASSERT_EQ(c.pfnDamage(), 1) << c.pszHow;
    EXPECT_EQ(store.TakeReadFailure(), "") << "nothing failed yet";
    BAND_WINDOW window;
    EXPECT_FALSE(store.Read(1, 3, window)) << c.pszHow;
    EXPECT_TRUE(window.decoded.aAnnotations.empty());
    EXPECT_FALSE(store.Good());
    EXPECT_EQ(store.Error().rfind(std::string("cannot read the annotations back: ") + c.pszReason, 0), 0u) << store.Error();
    EXPECT_FALSE(store.ReadToDraw(0, 1, window)) << "a window not read before fails too";
    EXPECT_EQ(store.TakeReadFailure().rfind(c.pszReason, 0), 0u) << c.pszHow;
    EXPECT_EQ(store.TakeReadFailure(), "") << "told once";
  }
}

}  // namespace
