// sigtrace-vmtool: the helpers the virtual-PC test runs inside the guest (and
// the one it runs on the host). Each command is a function taking the words
// after its name; it returns the process's exit code.
#pragma once

#include <string>
#include <vector>

using ARGS = std::vector<std::string>;

int VmKeys(const ARGS& aArgs);      // uinput keyboard typing the lines it reads
int VmStrobe(const ARGS& aArgs);    // STROBE pulses at a fixed period
int VmClaim(const ARGS& aArgs);     // holds a ppdev port claimed
int VmRawProbe(const ARGS& aArgs);  // says whether raw port I/O is allowed
int VmInb(const ARGS& aArgs);       // prints one port's byte (raw port I/O)
int VmAs(const ARGS& aArgs);        // runs a program as another user
int VmDma0(const ARGS& aArgs);      // sets or reads DMA channel 0's address
int VmCmos(const ARGS& aArgs);      // sets or reads a byte of the CMOS memory
int VmExit(const ARGS& aArgs);      // ends the virtual PC with a code
int VmPeriod(const ARGS& aArgs);    // period of one line in a capture file
int VmName(const ARGS& aArgs);      // name of one line in a capture file
int VmTrigger(const ARGS& aArgs);   // the trigger's sample in a capture file
int VmScreen(const ARGS& aArgs);    // reads a line of text off a saved frame
int VmMonitorStrobe(const ARGS& aArgs);  // host: pulses STROBE through QEMU's monitor

// Parses a decimal or 0x number; exits with a message when it is none.
long VmNumber(const std::string& str);
