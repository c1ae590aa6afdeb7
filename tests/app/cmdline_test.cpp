// The command line as a user sees it: sigtrace-sim run with arguments, its
// messages, usage text, exit codes and port writes.
//
// Most cases end with the unknown option -x: it is refused (exit code 1, with
// its one line) after every earlier option has acted, so no run mode starts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/peers.h"

namespace {

using testsupport::CTempDir;
using testsupport::RUN_RESULT;
using testsupport::RunSigtraceSim;

// The usage text and the end of line written after it, byte for byte.
const char* const USAGE_OUTPUT =
    "\n"
    "\n"
    "\n"
    "Usage: SIGTRACE [options] [filename]\n"
    "\n"
    "options =\n"
    "\t-?                this help screen\n"
    "\t-e                just export the given file into ASCII.\n"
    "\t-f<freq>          set the frequency of the measuring machine.\n"
    "\t                  for example: -f150000000 is 150 MHz, or -f150M\n"
    "\t-b<base>          set the base address of the parallel port to use.\n"
    "\t                  for example: -b0x378\n"
    "\t-o<addr>,<value>  after start, set the PP address base+<addr>\n"
    "\t                  to the value <value>.\n"
    "\t                  for example: -o2,0xcb\n"
    "\t-d<no>=<name>     rename data bit d<no> to <name>.\n"
    "\t                  for example: -d0=RESET\n"
    "\t-v                just export the given file as a value change dump (VCD).\n"
    "\t-p                just draw the given file into a PNG picture.\n"
    "\t-c                record into the given file without a window.\n"
    "\t-n<count>         samples a recording may hold (6000); K and M as -f.\n"
    "\t                  for example: -n10M\n"
    "\t-t<condition>     start the recording where all terms hold: line=0, 1,\n"
    "\t                  r rising, f falling, e either edge; by number or -d name\n"
    "\t                  for example: -t0=r,9=1 or -d7=TOP -tTOP=f\n"
    "\t-r<percent>       share of -n kept from before the trigger (10).\n"
    "\t-l<duration>      end a recording after 50ms, 2s, 1h (us, ms, s, m, h).\n"
    "\t-P<decoder>:...   decode lines: uart, spi, i2c, bus, with sigrok's options.\n"
    "\t                  for example: -Puart:rx=TXD:baudrate=9600\n"
    "\t                  -P list: the decoders there are; -Puart:help: one's options\n"
    "\t-B<name>=<lines>  show lines as one bus band: <line>,<line>..., lowest first.\n"
    "\t                  for example: -BDATA=0,1,2,3,4,5,6,7\n"
    "\t-a                just write the -P decoders' annotations to stdout.\n"
    "\t-A<decoder>=...   -a shows only these classes, e.g. -Auart=data:error\n"
    "\t-s<name>,...      show these variables of a value change dump.\n"
    "\t                  * matches any text; for example: -sCLK,top.*\n"
    "\t-D<driver>:...    record from a device of libsigrok's; -D? lists them,\n"
    "\t                  -Ddemo:help its options; e.g. -Dfx2lafw:samplerate=12M\n"
    "\t-O<name>          just convert the given file into <name>: .sr (sigrok),\n"
    "\t                  .VCD, .DAT, .LDAT as named, else ASCII. e.g. -Oout.sr\n"
    "\t-u<unit>          times of the ASCII export in ps, ns, us (as without) or ms.\n"
    "\t-g<W>x<H>         the window's size and -p's picture's, e.g. -g1920x1080\n"
    "\n";

// A row for a run that ends in the help screen. Standard output and the exit code are the same for
// every row, so only the arguments and the error stream are stored.
struct USAGE_CASE {
  std::vector<std::string> aArgs;
  const char* pszErr;  // messages of options before the help option
};

// The usage goes to standard output while messages of earlier options go to the error stream, so
// the two are compared apart. Exit code 1 is what sets this help apart from --help, which ends
// with 0.
TEST(CommandLineTest, HelpShowsUsageAndEndsWithCode1)
{
  const USAGE_CASE aCases[] = {
      {{"/?"}, ""},
      {{"-?"}, ""},
      {{"-h"}, ""},
      {{"-H"}, ""},
      {{"-?xyz"}, ""},
      {{"-d3=A", "-?", "-b0x378"}, "processing data 3 = A\n"},  // later options are not reached
  };
  for (const USAGE_CASE& c : aCases) {
    CTempDir dir;
    const RUN_RESULT r = RunSigtraceSim(c.aArgs, dir.Path());
    EXPECT_EQ(r.strOut, USAGE_OUTPUT) << c.aArgs[0];
    EXPECT_EQ(r.strErr, c.pszErr) << c.aArgs[0];
    EXPECT_EQ(r.nExit, 1) << c.aArgs[0];
  }
}

// --help is the usage and lines of its own, on standard output, and ends
// the program as having done what was asked; --version names the build's
// version. Options before them act, those after them are not reached.
TEST(CommandLineTest, LongHelpAndVersionEndWithCode0)
{
  // Cuts the final "\n" off USAGE_OUTPUT, the empty line that closes the short help, so that the
  // two extra lines follow directly on the one for -g.
  const std::string strUsage = std::string(USAGE_OUTPUT, std::strlen(USAGE_OUTPUT) - 1);
  const std::string strHelp = strUsage +
                              "\t--help            this help screen, ending with exit code 0.\n"
                              "\t--version         show the program's version.\n";
  // Built from the macro and not from a literal, so the expected text follows the build's number.
  const std::string strVersion = std::string("sigtrace ") + SIGTRACE_VERSION + "\n";
  struct LONG_CASE {
    std::vector<std::string> aArgs;
    std::string strOut;
    const char* pszErr;
  };
  // In the third row neither the unknown -x nor the second file name is reported, because
  // --version ends the run as soon as it is read. In the fourth the first of two such options
  // wins.
  const LONG_CASE aCases[] = {
      {{"--help"}, strHelp, ""},
      {{"--version"}, strVersion, ""},
      {{"-d3=A", "--version", "-x", "TWO", "THREE"}, strVersion, "processing data 3 = A\n"},
      {{"--help", "--version"}, strHelp, ""},
  };
  for (const LONG_CASE& c : aCases) {
    CTempDir dir;
    const RUN_RESULT r = RunSigtraceSim(c.aArgs, dir.Path());
    EXPECT_EQ(r.strOut, c.strOut) << c.aArgs[0];
    EXPECT_EQ(r.strErr, c.pszErr) << c.aArgs[0];
    EXPECT_EQ(r.nExit, 0) << c.aArgs[0];
  }
}

// A help or version that cannot be written is not a success.
TEST(CommandLineTest, LongOptionsThatCannotWriteEndWithCode1)
{
  // The order of the redirections matters: 2>&1 first ties the error stream to the pipe, then
  // >/dev/full moves standard output alone. The other way round, both would end in the full device
  // and the message would be lost.
  for (const char* pszOption : {"--help", "--version"}) {
    // The error stream into the pipe, standard output into the full device.
    const peers::PEER_RESULT r = peers::RunPeer(peers::Quoted(std::string(SIGTRACE_BINARY_DIR) + "/sigtrace-sim") +
                                                " " + pszOption + " 2>&1 >/dev/full");
    EXPECT_EQ(r.nExit, 1) << pszOption;
    // The text arrives in strOut because the error stream was sent into the pipe. Writes to
    // /dev/full fail with ENOSPC, which gives the second half of the message.
    EXPECT_EQ(r.strOut, "cannot write to standard output: No space left on device\n") << pszOption;
  }
}

// One run of sigtrace-sim with what it must leave behind. Standard output has no field, because
// RunOptionCases expects it to stay empty.
struct OPTION_CASE {
  std::vector<std::string> aArgs;
  // "0" stands for a PC on which no parallel port was found, as the -o2,1 row of OptionO uses it.
  const char* pszLpt1;  // SIGTRACE_SIM_LPT1, null: 0x378
  std::string strErr;  // error stream
  // In these tables 1 goes with unknown options, a second or too long file name and conflicting
  // run modes, 2 with malformed or extra input, 4 with values out of range and 5 with a port that
  // cannot be written. The format errors of -d give 4 and not 2.
  int nExit;
  // One line for each write, in the order made, with port and byte in hex: "out 037a cb". Empty
  // means that no port was written.
  std::string strTrace;  // port writes
};

// What the closing -x says.
const std::string UNKNOWN_X = "unknown option -x; -h shows the usage\n";

// Makes names of an exact length for the limit checks. The count must not be negative, since the
// cast would turn it into a huge size.
std::string Repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// Runs each row as a process of its own and compares error stream, exit code, port writes and
// standard output. The checks are EXPECTs, so a failing row does not keep the later ones from
// running.
void RunOptionCases(const std::vector<OPTION_CASE>& aCases)
{
  for (const OPTION_CASE& c : aCases) {
    // The label for a failure holds the whole argument list, because several rows begin with the
    // same word, such as -b0x378.
    std::string strWhat;
    for (const std::string& str : c.aArgs) strWhat += str + " ";
    CTempDir dir;
    const RUN_RESULT r = RunSigtraceSim(c.aArgs, dir.Path(), c.pszLpt1);
    EXPECT_EQ(r.strErr, c.strErr) << strWhat;
    EXPECT_EQ(r.nExit, c.nExit) << strWhat;
    EXPECT_EQ(r.strTrace, c.strTrace) << strWhat;
    EXPECT_EQ(r.strOut, "") << strWhat;
  }
}

// An unknown option and a second file name say so in one line.
TEST(CommandLineTest, RefusedArgumentsEndWithCode1)
{
  // A refusal does not stop the scan: -x followed by -b0x278 prints both lines, and the row with
  // ONE and TWO even writes port 037a before it ends with 1. After "--" a word is no option any
  // more, so -x counts there as a second file name.
  RunOptionCases({
      {{"-"}, nullptr, "unknown option -; -h shows the usage\n", 1, ""},
      {{"/"}, nullptr, "unknown option /; -h shows the usage\n", 1, ""},
      {{"-x"}, nullptr, UNKNOWN_X, 1, ""},
      {{"---"}, nullptr, "unknown option ---; -h shows the usage\n", 1, ""},
      {{"--", "ONE", "-x"}, nullptr, "second file name -x (the first is ONE); -h shows the usage\n", 1, ""},
      {{"--helpme"}, nullptr, "unknown option --helpme; -h shows the usage\n", 1, ""},
      {{"--Version"}, nullptr, "unknown option --Version; -h shows the usage\n", 1, ""},
      {{"/--help"}, nullptr, "unknown option /--help; -h shows the usage\n", 1, ""},
      {{"-F150M"}, nullptr, "unknown option -F150M; -h shows the usage\n", 1, ""},  // letters other than h are case-sensitive
      // A second file name: later options still act and print.
      {{"ONE", "TWO", "-f150M", "-o2,1"}, nullptr,
       "second file name TWO (the first is ONE); -h shows the usage\nsetting frequency to 150000000\n"
       "setting port 037a to 01\n",
       1, "out 037a 01\n"},
      {{"-x", "-b0x278"}, nullptr, UNKNOWN_X + "setting base address to 0278\n", 1, ""},
      // Longer than the 127 characters a file name may have.
      {{Repeat('n', 128), "-f1"}, nullptr,
       "file name '" + Repeat('n', 128) + "' is too long (max. 127 chars)\nsetting frequency to 1\n", 1, ""},
  });
}

TEST(CommandLineTest, OptionB)
{
  // The largest base is 65535. The range is checked before the base is reported, so 65536
  // (0x10000) shows no "setting" line, while input left over is noticed after it: 0x378z first
  // sets 0378 and then ends with 2. These errors end the program on the spot, so their rows need
  // no closing -x.
  RunOptionCases({
      {{"-b0x378", "-x"}, nullptr, "setting base address to 0378\n" + UNKNOWN_X, 1, ""},
      {{"-b888", "-x"}, nullptr, "setting base address to 0378\n" + UNKNOWN_X, 1, ""},
      {{"-b0", "-x"}, nullptr, "setting base address to 0000\n" + UNKNOWN_X, 1, ""},
      {{"-b65535", "-x"}, nullptr, "setting base address to ffff\n" + UNKNOWN_X, 1, ""},
      {{"-bxyz"}, nullptr, "setting base address to 0000\nextra input for -b\n", 2, ""},
      {{"-b0x378z"}, nullptr, "setting base address to 0378\nextra input for -b\n", 2, ""},
      {{"-b"}, nullptr, "no parameter for -b\n", 1, ""},
      {{"-b65536"}, nullptr, "Value 00010000is too big for a WORD, aborting...\n", 4, ""},
      {{"-b-1"}, nullptr, "Value ffffffffis too big for a WORD, aborting...\n", 4, ""},
  });
}

// An address from 0 to 3 is an offset to the base and a larger one is the port itself: with base
// 0x378, -o2 means 0x37a, while -o4 means port 0004.
TEST(CommandLineTest, OptionO)
{
  // The sum must stay within 16 bits: 0xfffe + 3 is 0x10001 and is refused, 0xffff + 0 is still
  // written. The address is range-checked before the comma is looked for, so -o70000 (0x11170)
  // ends with 4 and not with 2. In the last row the first write stays in the trace although the
  // second option is refused.
  RunOptionCases({
      {{"-b0x378", "-o2,0xcb", "-x"}, nullptr, "setting base address to 0378\nsetting port 037a to cb\n" + UNKNOWN_X, 1,
       "out 037a cb\n"},
      {{"-o0x3bc,1", "-x"}, nullptr, "setting port 03bc to 01\n" + UNKNOWN_X, 1, "out 03bc 01\n"},
      {{"-o4,1", "-x"}, nullptr, "setting port 0004 to 01\n" + UNKNOWN_X, 1, "out 0004 01\n"},  // above 3: absolute
      {{"-o1,2", "-o0,0x55", "-x"}, "0x3bc", "setting port 03bd to 02\nsetting port 03bc to 55\n" + UNKNOWN_X, 1,
       "out 03bd 02\nout 03bc 55\n"},
      // Before -b the BIOS base is used; after it the new base.
      {{"-o2,1", "-b0x278", "-o2,2", "-x"}, nullptr,
       "setting port 037a to 01\nsetting base address to 0278\nsetting port 027a to 02\n" + UNKNOWN_X, 1,
       "out 037a 01\nout 027a 02\n"},
      {{"-b0", "-o2,1", "-x"}, nullptr, "setting base address to 0000\nsetting port 037a to 01\n" + UNKNOWN_X, 1,
       "out 037a 01\n"},  // base 0: the BIOS base again
      {{"-b0xfffe", "-o3,9", "-x"}, nullptr,
       "setting base address to fffe\ncannot write port 10001: it lies beyond the last port\n", 5,
       ""},  // base + offset would wrap to the DMA controller's ports: the port asked for is named
      {{"-b0xFFFE", "-o2,1"}, nullptr,
       "setting base address to fffe\ncannot write port 10000: it lies beyond the last port\n", 5, ""},
      {{"-b0xFFFF", "-o0,1", "-x"}, nullptr, "setting base address to ffff\nsetting port ffff to 01\n" + UNKNOWN_X, 1,
       "out ffff 01\n"},
      {{"-o2,1"}, "0", "cannot write port 0002: no parallel port (none found and no -b given)\n", 5, ""},
      {{"-o2,255", "-x"}, nullptr, "setting port 037a to ff\n" + UNKNOWN_X, 1, "out 037a ff\n"},
      {{"-o2,256"}, nullptr, "Value 00000100is too big for a BYTE, aborting...\n", 4, ""},
      {{"-o2,-1"}, nullptr, "Value ffffffffis too big for a BYTE, aborting...\n", 4, ""},
      {{"-o70000"}, nullptr, "Value 00011170is too big for a WORD, aborting...\n", 4, ""},  // before the ','
      {{"-o2"}, nullptr, "wrong parameter for -o\n", 2, ""},
      {{"-o2,1x"}, nullptr, "wrong parameter for -o\n", 2, ""},
      {{"-o2;1"}, nullptr, "wrong parameter for -o\n", 2, ""},
      // An empty number writes no port: neither the value nor the address is taken as 0.
      {{"-o2,"}, nullptr, "wrong parameter for -o\n", 2, ""},
      {{"-o,5"}, nullptr, "wrong parameter for -o\n", 2, ""},
      {{"-o,"}, nullptr, "wrong parameter for -o\n", 2, ""},
      {{"-o2, "}, nullptr, "wrong parameter for -o\n", 2, ""},
      {{"-o2,-"}, nullptr, "wrong parameter for -o\n", 2, ""},
      {{"-o0,0", "-x"}, nullptr, "setting port 0378 to 00\n" + UNKNOWN_X, 1, "out 0378 00\n"},  // 0 typed is 0
      {{"-o"}, nullptr, "no parameter for -o\n", 1, ""},
      {{"-o2,1", "-o2"}, nullptr, "setting port 037a to 01\nwrong parameter for -o\n", 2, "out 037a 01\n"},
  });
}

// "ö" 40 times, in UTF-8: 80 bytes, 40 characters of the window.
std::string Repeat40Umlauts()
{
  // Repeat takes a single char, so a character of two bytes needs its own loop.
  std::string str;
  for (int i = 0; i < 40; ++i) str += "\xC3\xB6";
  return str;
}

TEST(CommandLineTest, OptionD)
{
  // The two lengths lie on either side of the limit: 40 characters are taken, 41 are refused.
  const std::string str40 = Repeat('N', 40);
  const std::string str41 = Repeat('L', 41);
  // Two checks guard the line number. 16 and 255 fit a BYTE and fail at the range 0..15, while 256
  // (0x100) fails earlier, at the BYTE itself, and so has another message.
  RunOptionCases({
      {{"-d3=CLOCK", "-x"}, nullptr, "processing data 3 = CLOCK\n" + UNKNOWN_X, 1, ""},
      {{"-d3=", "-x"}, nullptr, "processing data 3 = \n" + UNKNOWN_X, 1, ""},
      {{"-d=X", "-x"}, nullptr, "processing data 0 = X\n" + UNKNOWN_X, 1, ""},
      {{"-d0x0F=A=B", "-x"}, nullptr, "processing data 15 = A=B\n" + UNKNOWN_X, 1, ""},
      {{"-b0x10", "-d12=X", "-x"}, nullptr, "setting base address to 0010\nprocessing data 12 = X\n" + UNKNOWN_X, 1, ""},
      {{"-d15=" + str40, "-x"}, nullptr, "processing data 15 = " + str40 + "\n" + UNKNOWN_X, 1, ""},
      {{"-d1=" + str41}, nullptr, "string '" + str41 + "' is too long (max. 40 chars)\n", 4, ""},
      {{"-d3"}, nullptr, "wrong format for -d\n", 4, ""},
      {{"-d3:X"}, nullptr, "wrong format for -d\n", 4, ""},
      {{"-d"}, nullptr, "wrong format for -d\n", 4, ""},
      {{"-d16=X"}, nullptr, "line number 16 is out of range (0..15) for -d\n", 4, ""},
      {{"-d255=X"}, nullptr, "line number 255 is out of range (0..15) for -d\n", 4, ""},
      {{"-d256=X"}, nullptr, "Value 00000100is too big for a BYTE, aborting...\n", 4, ""},
      // A UTF-8 name is counted in the window's characters: 40 umlauts fit, 41 do not.
      {{"-d1=" + Repeat40Umlauts(), "-x"}, nullptr, "processing data 1 = " + Repeat40Umlauts() + "\n" + UNKNOWN_X, 1,
       ""},
      {{"-d1=" + Repeat40Umlauts() + "\xC3\xB6"}, nullptr,
       "string '" + Repeat40Umlauts() + "\xC3\xB6' is too long (max. 40 chars)\n", 4, ""},
  });
}

// K and M multiply by 1000 and 1000000, and the limit of 4294967295 applies to the product:
// 4294967K gives 4294967000 and fits, 4294968K gives 4294968000 and does not.
TEST(CommandLineTest, OptionF)
{
  // The range goes beyond the signed 32-bit values at which ReadNumber stops, as 3000M and
  // 4294967295 show. Text without digits counts as 0, so -fK and -fxyz get the message for 0. A
  // small m is no suffix: 150m sets 150 and then ends with 2 for the letter left over.
  RunOptionCases({
      {{"-f150M", "-x"}, nullptr, "setting frequency to 150000000\n" + UNKNOWN_X, 1, ""},
      {{"-f150000000", "-x"}, nullptr, "setting frequency to 150000000\n" + UNKNOWN_X, 1, ""},
      {{"-f150K", "-x"}, nullptr, "setting frequency to 150000\n" + UNKNOWN_X, 1, ""},
      {{"-f0x8F0D180", "-x"}, nullptr, "setting frequency to 150000000\n" + UNKNOWN_X, 1, ""},
      // 0 is no frequency, however it is written.
      {{"-f0"}, nullptr, "-f needs a frequency above 0\n", 4, ""},
      {{"-fK"}, nullptr, "-f needs a frequency above 0\n", 4, ""},
      {{"-fM"}, nullptr, "-f needs a frequency above 0\n", 4, ""},
      {{"-f0x0M"}, nullptr, "-f needs a frequency above 0\n", 4, ""},
      {{"-fxyz"}, nullptr, "-f needs a frequency above 0\n", 4, ""},
      {{"-f1", "-f0"}, nullptr, "setting frequency to 1\n-f needs a frequency above 0\n", 4, ""},
      {{"-f4294967295", "-x"}, nullptr, "setting frequency to 4294967295\n" + UNKNOWN_X, 1, ""},
      {{"-f3000M", "-x"}, nullptr, "setting frequency to 3000000000\n" + UNKNOWN_X, 1, ""},
      {{"-b0x378", "-f150M", "-x"}, nullptr, "setting base address to 0378\nsetting frequency to 150000000\n" + UNKNOWN_X, 1,
       ""},
      {{"-f150m"}, nullptr, "setting frequency to 150\nextra input for -f\n", 2, ""},
      {{"-f150MX"}, nullptr, "setting frequency to 150000000\nextra input for -f\n", 2, ""},
      {{"-f"}, nullptr, "no parameter for -f\n", 1, ""},
      {{"-f5000M"}, nullptr, "frequency 5000M does not fit in 32 bits\n", 4, ""},
      {{"-f4294967K", "-x"}, nullptr, "setting frequency to 4294967000\n" + UNKNOWN_X, 1, ""},
      {{"-f4294968K"}, nullptr, "frequency 4294968K does not fit in 32 bits\n", 4, ""},
      {{"-f4294967296"}, nullptr, "frequency 4294967296 does not fit in 32 bits\n", 4, ""},
      {{"-f99999999999999999999999"}, nullptr, "frequency 99999999999999999999999 does not fit in 32 bits\n", 4,
       ""},
      {{"-f-1"}, nullptr, "frequency -1 does not fit in 32 bits\n", 4, ""},
  });
}

// -e, -v, -p and -c each end the program after their one job.
TEST(CommandLineTest, RunModesExcludeEachOtherAndNeedAName)
{
  // A conflict names its pair in the fixed order -e, -v, -p, -c, whatever order was typed, so -c
  // -v -p reports -v and -p. The need for a file name is checked after the scan: in the last row
  // the frequency is still set first. That row also shows that text attached to -c is not taken as
  // the name.
  RunOptionCases({
      {{"-e", "-p", "X"}, nullptr, "-e and -p cannot be combined\n", 1, ""},
      {{"-c", "X", "-p"}, nullptr, "-p and -c cannot be combined\n", 1, ""},
      {{"-e", "-c", "X"}, nullptr, "-e and -c cannot be combined\n", 1, ""},
      {{"-p", "-v", "X"}, nullptr, "-v and -p cannot be combined\n", 1, ""},
      {{"-c", "-v", "-p", "X"}, nullptr, "-v and -p cannot be combined\n", 1, ""},
      // Each run mode without its file name says what it needs.
      {{"-c"}, nullptr, "-c needs the name of the file to record into\n", 1, ""},
      {{"-e"}, nullptr, "-e needs the name of the file to export\n", 1, ""},
      {{"-v"}, nullptr, "-v needs the name of the file to export\n", 1, ""},
      {{"-p"}, nullptr, "-p needs the name of the capture file to draw\n", 1, ""},
      {{"-cX", "-f1M"}, nullptr, "setting frequency to 1000000\n-c needs the name of the file to record into\n", 1, ""},
  });
}

}  // namespace
