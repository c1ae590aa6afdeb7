// Fixed-width types of the system, as the DOS code knew them.
#pragma once

#include <cstdint>

typedef std::uint8_t BYTE;    // unsigned 8 bits
typedef std::uint16_t WORD;   // unsigned 16 bits
typedef std::uint32_t DWORD;  // unsigned 32 bits

// 128-bit intermediate for exact products of 64-bit values (GCC and Clang).
__extension__ typedef unsigned __int128 UINT128;
