/*
 * Picks a command by the first word of the command line and runs it with the remaining words, its
 * result becoming the process's exit code. One table drives both the lookup and the usage text, so
 * a new row is enough to make a command callable and listed. Number parsing is shared with the
 * commands and ends the process itself on bad text.
 */
#include "tests/vm/guest/vmtool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct COMMAND {
  const char* pszName;
  int (*pfnRun)(const ARGS&);
  // Printed as it stands and never matched, so it repeats the name by hand.
  const char* pszUsage;
};

const COMMAND g_aCommands[] = {
    {"keys", VmKeys, "keys                      type the key lines read from stdin (ack count in /tmp/keys.ack)"},
    {"strobe", VmStrobe, "strobe BASE PERIOD_US MS   pulse STROBE with raw port I/O for MS milliseconds"},
    {"claim", VmClaim, "claim DEVICE SECONDS      hold DEVICE claimed (prints \"claimed\")"},
    {"rawprobe", VmRawProbe, "rawprobe BASE             exit 0 when raw port I/O to BASE is allowed"},
    {"inb", VmInb, "inb PORT                  print the byte read from PORT"},
    {"as", VmAs, "as UID GID GROUPS|- PROGRAM ARGS...   exec PROGRAM with those IDs"},
    {"dma0", VmDma0, "dma0 set WORD | dma0 get     DMA channel 0's address register"},
    {"cmos", VmCmos, "cmos set INDEX BYTE | cmos get INDEX   a byte of the CMOS memory (index 0x0e..0x7f)"},
    {"exit", VmExit, "exit CODE                 end the virtual PC (isa-debug-exit at 0xf4)"},
    {"period", VmPeriod, "period FILE LINE [SPAN_US]  median period of LINE in a capture file [its rising edges span SPAN_US]"},
    {"name", VmName, "name FILE LINE            the name of LINE in a capture file"},
    {"trigger", VmTrigger, "trigger FILE LINE         the trigger's sample: LINE rises there; the time after it"},
    {"screen", VmScreen, "screen BMP PREFIX         the text from PREFIX to the end of its line"},
    {"monitor-strobe", VmMonitorStrobe, "monitor-strobe SOCKET BASE PERIOD_US   (host) pulse through QEMU's monitor"},
};

}  // namespace

long VmNumber(const std::string& str)
{
  char* pEnd = nullptr;
  // Base 0 lets the prefix choose the radix: "0x10" gives 16, "10" gives 10.
  const long l = std::strtol(str.c_str(), &pEnd, 0);
  // An empty string needs its own test: nothing is parsed and pEnd already rests on the
  // terminator. "12x" stops at the x and is refused.
  if (str.empty() || *pEnd != '\0') {
    std::fprintf(stderr, "sigtrace-vmtool: not a number: %s\n", str.c_str());
    std::exit(2);
  }
  return l;
}

int main(int argc, char** argv)
{
  if (argc >= 2) {
    for (const COMMAND& cmd : g_aCommands) {
      if (std::strcmp(argv[1], cmd.pszName) == 0) {
        // With no further words both pointers are equal and the command gets an empty list.
        return cmd.pfnRun(ARGS(argv + 2, argv + argc));
      }
    }
  }
  // Reached without a command or with an unknown one.
  std::fprintf(stderr, "usage: sigtrace-vmtool COMMAND ...\n");
  for (const COMMAND& cmd : g_aCommands) {
    std::fprintf(stderr, "  %s\n", cmd.pszUsage);
  }
  return 2;
}
