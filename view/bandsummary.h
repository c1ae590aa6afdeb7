// Where a decoder band's frames lie, by level of detail: for each level a
// bin of 4^level ticks, the stretches of bins that hold a frame, per row
// and shade. It draws a band zoomed out without its annotations in memory;
// the finest levels go first when the stretches grow past a bound.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/types.h"
#include "view/columns.h"

// How a frame is drawn: the summary keeps these apart, a column shows the gravest.
enum BAND_SHADE : BYTE {
  BS_FRAME = 1,      // data
  BS_CONDITION = 2,  // a bus condition
  BS_ERROR = 4,      // an error, a break, a refusal
};

class CBandSummary {
 public:
  static constexpr int LEVELS = 24;  // bins of 1 to 4^23 ticks
  static constexpr int ROWS = 2;     // a band shows one row or two (MOSI above MISO)
  static constexpr int SHADES = 3;
  // Stretches kept over all levels: 16 bytes each.
  static constexpr std::size_t MAX_STRETCHES = std::size_t{1} << 17;
  // A level of more stretches than this that joins fewer than four frames a
  // stretch goes: a coarser one draws its columns nearly as well.
  static constexpr std::size_t MIN_KEPT = 256;

  // A frame from w64Start to w64End (ticks, frames in the order of their
  // starts) in row nRow (0 or 1) of shade bShade (one BAND_SHADE).
  void Add(std::uint64_t w64Start, std::uint64_t w64End, int nRow, BYTE bShade);
  // The shades of the frames in columns xFirst to xLast of cm (ttOrigin: the
  // time of tick 0), the window from w64Min to w64Max in ticks since tick 0:
  // abShades[nRow][x - xFirst], the BAND_SHADE bits of the frames reaching
  // column x; bRows: both rows apart, else all in row 0. The level drawn is the
  // coarsest whose bins are no wider than a column, or the finest one kept.
  void Shades(const CColumnMap& cm, WORD48 ttOrigin, std::uint64_t w64Min, std::uint64_t w64Max, int xFirst, int xLast,
              bool bRows, std::array<std::vector<BYTE>, ROWS>& abShades) const;
  // The finest level kept (bins of 4^level ticks).
  int GetFinest() const { return m_nFinest; }
  std::size_t GetBytes() const { return m_nStretches * sizeof(STRETCH); }

 private:
  struct STRETCH {
    std::uint64_t w64From;  // first bin
    std::uint64_t w64To;    // the bin after the last
  };
  static int Shift(int nLevel) { return 2 * nLevel; }
  bool FewJoined(int nLevel) const;
  static int ShadeIndex(BYTE bShade) { return bShade == BS_ERROR ? 2 : bShade == BS_CONDITION ? 1 : 0; }

  // m_aaStretches[level][row * SHADES + shade index], each in the order of its bins.
  std::array<std::array<std::vector<STRETCH>, ROWS * SHADES>, LEVELS> m_aaStretches;
  int m_nFinest = 0;            // levels below it dropped; Add
  std::size_t m_nStretches = 0; // over the levels kept
  std::uint64_t m_nFrames = 0;  // added
};
