// The summary of a band's frames against a walk over the frames: it marks
// every column a frame reaches, in the frame's shade, and, where its bins are
// no wider than a column, nothing far from one; its bytes stay bounded.
#include "view/bandsummary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct FRAME {
  std::uint64_t w64Start, w64End;
  int nRow;
  BYTE bShade;
};

// Frames in bursts of short ones and lone long ones, in the order of their starts.
std::vector<FRAME> RandomFrames(DWORD dwSeed, int nFrames)
{
  std::vector<FRAME> a;
  std::uint64_t t = 50;
  for (int k = 0; k < nFrames; ++k) {
    dwSeed = dwSeed * 1103515245u + 12345u;
    const std::uint64_t w64Length = (dwSeed >> 8) % 7 == 0 ? 20000 + (dwSeed >> 4) % 9000 : 10 + (dwSeed >> 12) % 300;
    const int nRow = static_cast<int>((dwSeed >> 20) % 2);
    const BYTE bShade = (dwSeed >> 22) % 11 == 0 ? BS_ERROR : (dwSeed >> 22) % 11 == 1 ? BS_CONDITION : BS_FRAME;
    a.push_back({t, t + w64Length, nRow, bShade});
    t += (dwSeed >> 24) % 5 == 0 ? 50000 + (dwSeed >> 3) % 100000 : w64Length + (dwSeed >> 16) % 400;
  }
  return a;
}

TEST(BandSummary, MarksEveryColumnAFrameReachesAndNoneFarFromOne)
{
  constexpr int X_FIRST = 40, X_LAST = 639;
  for (const int nFrames : {30, 3000}) {
    const std::vector<FRAME> aFrames = RandomFrames(static_cast<DWORD>(nFrames), nFrames);
    CBandSummary summary;
    for (const FRAME& f : aFrames) summary.Add(f.w64Start, f.w64End, f.nRow, f.bShade);
    const std::uint64_t w64Last = aFrames.back().w64End + 1000;
    // Windows from the whole capture down to a few hundred ticks, at several places.
    for (std::uint64_t w64Width = w64Last; w64Width >= 600; w64Width /= 5) {
      for (const std::uint64_t w64Min : {std::uint64_t{0}, (w64Last - w64Width) / 3, w64Last - w64Width}) {
        const std::uint64_t w64Max = w64Min + w64Width;
        const WORD48 ttOrigin = WORD48::FromNative(1000);
        const CColumnMap cm(ttOrigin + WORD48::FromNative(w64Min), WORD48::FromNative(w64Width), X_FIRST, X_LAST);
        for (const bool bRows : {false, true}) {
          std::array<std::vector<BYTE>, CBandSummary::ROWS> abShades;
          summary.Shades(cm, ttOrigin, w64Min, w64Max, X_FIRST, X_LAST, bRows, abShades);
          std::array<std::vector<BYTE>, CBandSummary::ROWS> abWalked;
          for (std::vector<BYTE>& a : abWalked) a.assign(X_LAST - X_FIRST + 1, 0);
          for (const FRAME& f : aFrames) {
            if (f.w64End < w64Min || f.w64Start > w64Max) continue;
            const int x1 = f.w64Start <= w64Min ? X_FIRST : cm.TimeToColumn(ttOrigin + WORD48::FromNative(f.w64Start));
            const int x2 = f.w64End >= w64Max ? X_LAST : cm.TimeToColumn(ttOrigin + WORD48::FromNative(f.w64End));
            for (int x = x1; x <= x2; ++x) abWalked[bRows ? f.nRow : 0][x - X_FIRST] |= f.bShade;
          }
          const std::string strCase = std::to_string(nFrames) + " frames, window " + std::to_string(w64Min) + "+" +
                                      std::to_string(w64Width) + (bRows ? ", two rows" : "");
          const bool bFine = (std::uint64_t{1} << (2 * summary.GetFinest())) <= w64Width / (X_LAST - X_FIRST + 1);
          for (int nRow = 0; nRow < CBandSummary::ROWS; ++nRow) {
            const std::vector<BYTE>& aWalked = abWalked[nRow];
            for (int i = 0; i <= X_LAST - X_FIRST; ++i) {
              const BYTE bShown = abShades[nRow][i];
              ASSERT_EQ(bShown & aWalked[i], aWalked[i]) << strCase << ", column " << X_FIRST + i;
              if (!bFine || bShown == aWalked[i]) continue;
              // A mark of its own: a frame of that shade within two columns.
              bool bNear = false;
              for (int j = std::max(0, i - 2); j <= std::min(X_LAST - X_FIRST, i + 2); ++j)
                bNear = bNear || (aWalked[j] & bShown & ~aWalked[i]) == (bShown & ~aWalked[i]);
              ASSERT_TRUE(bNear) << strCase << ", column " << X_FIRST + i;
            }
          }
        }
      }
    }
  }
}

TEST(BandSummary, ItsBytesStayBoundedAtAnyLength)
{
  CBandSummary summary;
  std::uint64_t t = 0;
  DWORD dwSeed = 99;
  for (int k = 0; k < 2000000; ++k) {
    dwSeed = dwSeed * 1103515245u + 12345u;
    summary.Add(t, t + 80, 0, (dwSeed >> 16) % 50 == 0 ? BS_ERROR : BS_FRAME);
    t += 100 + (dwSeed >> 20) % 2000;
  }
  EXPECT_LE(summary.GetBytes(), CBandSummary::MAX_STRETCHES * 16);
  EXPECT_GT(summary.GetFinest(), 0) << "the finest levels went";
}

}  // namespace
