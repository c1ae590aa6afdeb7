// Our stand-ins for what the system expects of a DOS PC: I/O ports, the BIOS
// data area, the interrupt controller, the keyboard, the time-stamp counter and
// the speaker. The system's code calls these functions only; which machine
// answers (the real Linux backends or the simulated PC of the tests and of
// sigtrace-sim) is installed once at start by the program's entry or the
// test's fixture (platform/pcmachine.h); until then a null machine answers:
// ports read 0xFF, writes go nowhere, access is refused.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/types.h"

// --- I/O ports ------------------------------------------------------------
inline constexpr WORD PORT_PIC1_MASK = 0x21;  // master interrupt controller, mask register
inline constexpr BYTE PIC_MASK_KEYBOARD_ONLY = 0xFD;  // every line but IRQ1 masked

// Parallel-port registers, offsets from the port base.
inline constexpr WORD LPT_DATA = 0;
inline constexpr WORD LPT_STATUS = 1;   // bit 7 (BUSY) arrives inverted
inline constexpr WORD LPT_CONTROL = 2;
inline constexpr BYTE LPT_CONTROL_INPUT = 0x20;  // bit 5: data lines become inputs

// Asks for access to the nCount ports from wFirst before they are used.
// false, with the reason in strReason, when the process may not reach them.
bool PortRequestAccess(WORD wFirst, WORD nCount, std::string& strReason);
BYTE PortInByte(WORD wPort);
WORD PortInWord(WORD wPort);  // low byte from wPort, high byte from wPort + 1
void PortOutByte(WORD wPort, BYTE bValue);

// Takes the ports from wFirst for a stretch of use (an -o write, a recording)
// where the kernel shares them with other programs (ppdev): claims them
// without waiting more than about a second. false with the reason ("parallel
// port busy: ...") when another program holds them or there is no access.
// Every successful claim is followed by one PortRelease.
bool PortClaim(WORD wFirst, WORD nCount, std::string& strReason);
void PortRelease(WORD wFirst, WORD nCount);

// Gives up every privilege that port access needed; called before graphics
// starts or a file is opened. With bRecordingFollows (a run that may record)
// whatever the recording needs later (its real-time thread, the kernel's
// calibration of the counter) is prepared first; a run that records nothing
// (-e, -v, -p) spends no time on it.
void PortDropPrivileges(bool bRecordingFollows);

// --- BIOS data area (segment 0040h) ---------------------------------------
inline constexpr WORD BIOS_LPT1_BASE = 0x08;  // I/O base of the first printer port
inline constexpr WORD BIOS_KBD_HEAD = 0x1A;   // keyboard buffer head
inline constexpr WORD BIOS_KBD_TAIL = 0x1C;   // keyboard buffer tail
inline constexpr WORD BIOS_KBD_BUFFER = 0x1E;      // first of 16 key entries (scan << 8 | char)
inline constexpr WORD BIOS_KBD_BUFFER_END = 0x3E;  // just past the last entry

// The 256 bytes of the BIOS data area as 128 words. Its first cache line holds
// the printer port word and the keyboard buffer with its head and tail, which
// the polling loop reads while the main thread puts keys: nothing else shares
// that line. Words are read and written atomically for that reason.
struct alignas(64) BIOS_DATA_AREA {
  WORD awWord[128];  // awWord[i]: the word at offset 2 * i
};
extern BIOS_DATA_AREA g_bdaBios;

inline WORD BiosReadWord(WORD wOffset)
{
  if (wOffset & 1) {  // no BIOS word we use is odd, but keep the bytes right
    const WORD wLow = BiosReadWord(static_cast<WORD>(wOffset & 0xFE));
    const WORD wHigh = BiosReadWord(static_cast<WORD>((wOffset + 1) & 0xFE));
    return static_cast<WORD>((wLow >> 8) | (wHigh << 8));
  }
  return std::atomic_ref<WORD>(g_bdaBios.awWord[(wOffset & 0xFF) >> 1]).load(std::memory_order_acquire);
}
void BiosWriteWord(WORD wOffset, WORD wValue);

// --- Keyboard ---------------------------------------------------------------
// What the keyboard interrupt does: puts one key (scan code, character; the
// character is 0 for extended keys) into the BIOS keyboard buffer.
void KeyboardPutKey(BYTE bScan, BYTE bChar);
bool KeyboardHit();  // a key is waiting (head != tail)
// getch(): waits for a key without echo; an extended key arrives as 0 followed
// by its scan code on the next call.
int ConsoleGetch();

// The source of key events: the graphics window while it is open, else the
// console. pfnPump presents the picture and moves pending events into the
// keyboard buffer; with bWait it blocks until at least one event arrived.
typedef void (*PFN_EVENT_PUMP)(bool bWait);
void KeyboardSetEventSource(PFN_EVENT_PUMP pfnPump);  // null: the console
PFN_EVENT_PUMP KeyboardEventSource();
void KeyboardPumpEvents(bool bWait);

// --- The masked recording ------------------------------------------------
// Runs pfnRun(pContext), the polling loop that masks the interrupt controller
// while it runs, and returns its result. The loop owns a processor meanwhile:
// on the real PC it runs on a thread of its own (SCHED_FIFO where the process
// was allowed it at start), pinned to a CPU off this thread's core, with the
// memory it touches locked, and this thread keeps moving key events into the
// BIOS buffer, as the keyboard interrupt did, until the loop returns. The
// picture is presented once before the loop starts. pContext points to the
// nContextBytes that the loop writes.
typedef WORD (*PFN_MASKED_RUN)(void* pContext);
WORD PcRunMasked(PFN_MASKED_RUN pfnRun, void* pContext, std::size_t nContextBytes);

// --- Time-stamp counter and speaker ---------------------------------------
// On the real PC the counter read waits for the instructions before it (a
// port read) to complete.
std::uint64_t ReadTimeStampCounter();
// Ticks per second of ReadTimeStampCounter: what the machine found out about
// its counter (the simulated PC: 150 400 000).
DWORD CounterFrequency();
// What stands in the way of a faithful recording that the user has not been
// told yet ("recording without real-time priority: ..."); empty when there is
// nothing new. Each notice is given once.
std::string PcTakeRecordingNotice();
// Sounds nHz for nMs milliseconds, or waits that long where there is no sound.
void SpeakerBeep(unsigned nHz, unsigned nMs);
typedef void (*PFN_BEEP)(unsigned nHz, unsigned nMs);
void SpeakerSetOutput(PFN_BEEP pfnBeep);  // installed by the graphics window's audio

// True when access to those ports was granted earlier (PortRequestAccess before
// the privileges were dropped); else false with the reason.
bool PortIsAccessible(WORD wFirst, WORD nCount, std::string& strReason);
