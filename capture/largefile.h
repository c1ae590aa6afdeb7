// The large capture file's header, for the writers of capture/: save, and a
// recording that streams into its file (README, "Large capture file").
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

inline constexpr std::size_t LARGE_HEADER_BYTES = 64 + 16 * 40;  // fields, then the 16 names
inline constexpr std::size_t LARGE_COUNT_OFFSET = 24;            // 8 bytes: the sample count
inline constexpr std::size_t LARGE_TRIGGER_OFFSET = 32;          // 8 bytes: the trigger's sample

// The capture format a large capture file holds, the only one read: a .DAT's
// other format words are kept by a .DAT alone.
inline constexpr WORD LARGE_CAPTURE_FORMAT = 1;

// The LARGE_HEADER_BYTES of a large capture file into pbHeader, with the
// names of the working copy; nSamples -1: the samples follow until the
// file ends (a recording streams into it); nTrigger -1: none.
void LargeCaptureHeader(BYTE* pbHeader, std::uint64_t w64Frequency, std::int64_t nSamples, std::int64_t nTrigger);
// The 8 little-endian bytes of w64 into pb.
void LargeCaptureQword(BYTE* pb, std::uint64_t w64);
