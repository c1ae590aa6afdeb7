// -P and -a as a user runs them: the demo's TXD line reads "SIGTRACE" with
// the rate given and found, and every kind of bad -P gets one line naming the
// mistake and the choices, exit code 2 and nothing on standard output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture/capturefile.h"
#include "decode/annotext.h"
#include "decode/decoder.h"
#include "tests/decode/waves.h"
#include "tests/support/child_process.h"

using dectest::CaptureOf;
using dectest::CWaves;
using testsupport::CTempDir;
using testsupport::RunSigtraceSim;

namespace {

// The demo capture is a shared input in the build directory that must exist before these tests
// run. The tests only read it; the one that needs another line name loads it and saves its own
// copy in its temporary directory.
std::string DemoPath() { return std::string(SIGTRACE_BINARY_DIR) + "/demo.dat"; }

// The characters of the data lines of -a's output.
std::string DataCharacters(const std::string& strOut)
{
  // Walks the output line by line, keeps the uart data lines and collects their last column where
  // that is a single character. A line ending in "\t53\tS" adds S; one ending in "\tdata\t0D" has
  // two characters after its last tab and adds nothing.
  std::string strChars;
  std::size_t nPos = 0;
  while (nPos < strOut.size()) {
    const std::size_t nEnd = strOut.find('\n', nPos);
    const std::string strLine = strOut.substr(nPos, nEnd - nPos);
    // A last line without a newline gives npos here. The substr above has then already taken the
    // rest of the text, and setting the position to the size ends the loop.
    nPos = nEnd == std::string::npos ? strOut.size() : nEnd + 1;
    // The tabs on both sides make this an exact match of both columns, so lines of a second
    // decoder, shown as uart-2, are not collected.
    const std::size_t nClass = strLine.find("\tuart\tdata\t");
    if (nClass == std::string::npos) continue;
    const std::size_t nTab = strLine.rfind('\t');
    // The line is known to hold a tab, since the class match above contains three, so rfind cannot
    // fail. Exactly one character after the last tab means nTab + 2 equals the length.
    if (nTab + 2 == strLine.size()) strChars += strLine[nTab + 1];
  }
  return strChars;
}

TEST(DemoDecodes, TxdReadsSigtraceWithTheRateGivenAndFound)
{
  CTempDir dir;
  struct CASE {
    const char* pszDecoder;
    const char* pszNote;  // the error stream
  };
  for (const CASE& c : {CASE{"-Puart:rx=TXD:baudrate=9600", ""},
                        CASE{"-Puart:rx=TXD", "decoder uart: 9600 baud found on line TXD\n"},
                        CASE{"-Puart:rx=1:baudrate=auto", "decoder uart: 9600 baud found on line 1\n"}}) {
    const auto r = RunSigtraceSim({"-a", c.pszDecoder, DemoPath()}, dir.Path());
    EXPECT_EQ(r.nExit, 0) << c.pszDecoder << ": " << r.strErr;
    EXPECT_EQ(DataCharacters(r.strOut), "SIGTRACE") << c.pszDecoder;
    EXPECT_EQ(r.strErr, c.pszNote);
  }
  // RXD answers "OK\r\n": the two control characters carry no character column.
  const auto r = RunSigtraceSim({"-a", "-Puart:rx=RXD:baudrate=9600", DemoPath()}, dir.Path());
  EXPECT_EQ(DataCharacters(r.strOut), "OK");
  EXPECT_NE(r.strOut.find("\tuart\tdata\t0D\n"), std::string::npos) << r.strOut;
  // Pins the rounding of bit edges to whole ticks. The demo runs at 150400000 ticks per second, so
  // a bit at 9600 baud is 15666.67 ticks. The start bit ends 15667 ticks after its start, which is
  // 104.169 us, and not after the ideal 104.167 us.
  EXPECT_NE(r.strOut.find("0.040000000\t0.040104169\tuart\tstart\tstart\n"), std::string::npos) << r.strOut;
}

// -P names lines by the file's names and by -d's, typed in the shell's UTF-8
// as -d's are; the names a refusal lists come out in UTF-8 too.
TEST(DemoDecodes, LinesAreNamedByTheFilesNamesAndByDNamesTypedInUtf8)
{
  CTempDir dir;
  // The demo with TXD (shown line 1) named "Größe°µ", kept in code page 437.
  CCaptureFile cf;
  ASSERT_TRUE(cf.load(DemoPath().c_str()));
  // The literal is split before the e because a hex escape takes every hex digit that follows:
  // "\xE1e" would be read as one escape. In code page 437, 94 is ö, E1 is ß, F8 is ° and E6 is µ.
  cf.setLineName(1, "Gr\x94\xE1" "e\xF8\xE6");
  const std::string strCapture = (dir.Path() / "named.DAT").string();
  ASSERT_TRUE(cf.save(strCapture.c_str()));
  const struct {
    std::vector<std::string> aArgs;
    const char* pszFile;
  } aCases[] = {
      {{"-d1=MYTX", "-a", "-Puart:rx=MYTX:baudrate=9600"}, "demo"},
      {{"-a", "-Puart:rx=Größe°µ:baudrate=9600"}, "named"},
      {{"-d3=Größe°µ", "-a", "-Puart:rx=Größe°µ:baudrate=9600"}, "named"},  // the file's name first
  };
  // The cases hold only a tag for the file because the path of the saved copy is known only at run
  // time; the tag picks the path that is appended as the last argument.
  for (const auto& c : aCases) {
    std::vector<std::string> aArgs = c.aArgs;
    aArgs.push_back(std::string(c.pszFile) == "demo" ? DemoPath() : strCapture);
    const auto r = RunSigtraceSim(aArgs, dir.Path());
    EXPECT_EQ(r.nExit, 0) << aArgs[1] << ": " << r.strErr;
    EXPECT_EQ(DataCharacters(r.strOut), "SIGTRACE") << aArgs[1];
  }
  // Größe is only the beginning of the name in the file, so this also shows that a line name has
  // to match whole. The refusal lists the name as UTF-8 although the file keeps it in code page
  // 437.
  const auto r = RunSigtraceSim({"-a", "-Puart:rx=Größe:baudrate=9600", strCapture}, dir.Path());
  EXPECT_EQ(r.nExit, 2);
  EXPECT_EQ(r.strErr, "decoder uart: no line Größe for rx; give a number 0..15 or a name: CLOCK, Größe°µ, RXD, BURST, CS\n");
}

// Two decoders in one run: each line names its decoder, lines in the order of their starts.
TEST(DemoDecodes, TwoDecodersMergeInTimeOrder)
{
  CTempDir dir;
  // RXD is given first and becomes uart, TXD second and becomes uart-2. TXD starts sending at 0.02
  // s and RXD at 0.04 s, so a first output line from uart-2 shows that lines are merged by time
  // and not written decoder by decoder.
  const auto r = RunSigtraceSim({"-a", "-Puart:rx=RXD:baudrate=9600", "-Puart:rx=TXD:baudrate=9600", DemoPath()},
                                dir.Path());
  ASSERT_EQ(r.nExit, 0) << r.strErr;
  EXPECT_EQ(r.strOut.substr(0, r.strOut.find('\n')), "0.020000000\t0.020104169\tuart-2\tstart\tstart");
  std::string strLast;
  for (std::size_t nPos = 0; nPos < r.strOut.size();) {
    const std::size_t nEnd = r.strOut.find('\n', nPos);
    const std::string strStart = r.strOut.substr(nPos, r.strOut.find('\t', nPos) - nPos);
    // The starts are compared as text. With the same number of decimals and equal length, text
    // order is number order. A start longer than the one before passes by its length, so 9.9
    // followed by 10.0 counts as in order although 9 sorts after 1. The empty strLast lets the
    // first line pass.
    EXPECT_LE(strLast.size() < strStart.size() || strLast <= strStart, true) << strLast << " " << strStart;
    strLast = strStart;
    nPos = nEnd + 1;
  }
}

// A line sending only 0xF0 back to back: the rate found matches no standard
// one, and -a says so in its first line as well as on the error stream.
TEST(GuessedRate, ToldFirstInTheOutputWithTheOptionToGive)
{
  CTempDir dir;
  // At 9600000 ticks per second a bit at 9600 baud is exactly 1000 ticks, so no rounding of edges
  // blurs the rate that is found.
  CWaves waves(9600000, 1);
  const double dBit = 1000;  // 9600 baud
  std::uint64_t t = 1000;
  // Each call returns the tick at which the next frame starts. Sent lowest bit first, 0xF0 puts
  // four zeros after the start bit, a low pulse of five bits or 5000 ticks. No pulse is shorter,
  // so the search takes that as one bit: 9600000 / 5000 = 1920 baud.
  for (int n = 0; n < 30; ++n) t = waves.Uart(0, t, dBit, 0xF0, 8, false, 0, false, 2, false);
  const auto pcf = CaptureOf(waves.Changes(t + 1000), {"TXD"});
  const std::string strCapture = (dir.Path() / "guess.dat").string();
  std::string strReason;
  ASSERT_TRUE(pcf->save(strCapture.c_str(), &strReason)) << strReason;
  const auto r = RunSigtraceSim({"-a", "-Puart:rx=TXD", strCapture}, dir.Path());
  ASSERT_EQ(r.nExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "decoder uart: 1920 baud found on line TXD (no standard rate within 2%)\n");
  // The warning has start and end 0, which puts it ahead of the decoded lines, whose first frame
  // begins only at tick 1000.
  EXPECT_EQ(r.strOut.substr(0, r.strOut.find('\n') + 1),
            "0.000000000\t0.000000000\tuart\twarning\t1920 baud guessed (no standard rate within 2%): give baudrate=<rate>\n");
  // The rate given: no doubt.
  const auto rGiven = RunSigtraceSim({"-a", "-Puart:rx=TXD:baudrate=9600", strCapture}, dir.Path());
  // With the rate given there is nothing to guess, so neither the output nor the error stream may
  // carry the doubt.
  EXPECT_EQ(rGiven.strOut.find("warning"), std::string::npos);
  EXPECT_EQ(rGiven.strErr, "");
}

// -A as sigrok-cli takes it: only the decoders named, of each only the classes named.
TEST(ClassChoice, OnlyTheClassesNamedOfTheDecodersNamed)
{
  CTempDir dir;
  // This run without -A is the reference: the expected output of each case below is cut out of it,
  // so the test needs no list of times of its own.
  const auto rAll = RunSigtraceSim({"-a", "-Puart:rx=RXD:baudrate=9600", "-Puart:rx=TXD:baudrate=9600", DemoPath()}, dir.Path());
  ASSERT_EQ(rAll.nExit, 0) << rAll.strErr;
  struct CASE {
    std::vector<std::string> aArgs;
    // Matched as text after a tab. "uart-2\t" names no class and therefore keeps every line of
    // that decoder, as -Auart-2 without classes does.
    std::vector<std::string> astrKept;  // "decoder\tclass" of the lines kept
  };
  // By the order of the -P options, uart is RXD and uart-2 is TXD. The first case leaves uart out
  // altogether, since once -A is given a decoder it does not name writes nothing.
  for (const CASE& c : {CASE{{"-Auart-2=data"}, {"uart-2\tdata"}},
                        CASE{{"-Auart=start:stop", "-Auart-2"}, {"uart\tstart", "uart\tstop", "uart-2\t"}}}) {
    std::vector<std::string> aArgs{"-a", "-Puart:rx=RXD:baudrate=9600", "-Puart:rx=TXD:baudrate=9600"};
    aArgs.insert(aArgs.end(), c.aArgs.begin(), c.aArgs.end());
    aArgs.push_back(DemoPath());
    const auto r = RunSigtraceSim(aArgs, dir.Path());
    ASSERT_EQ(r.nExit, 0) << r.strErr;
    // The lines kept are those of the whole output that -A names, in the same order.
    std::string strExpected;
    for (std::size_t nPos = 0; nPos < rAll.strOut.size();) {
      const std::size_t nEnd = rAll.strOut.find('\n', nPos);
      const std::string strLine = rAll.strOut.substr(nPos, nEnd - nPos + 1);
      nPos = nEnd + 1;
      // The tab put in front ties the match to the start of the decoder column, and the tab inside
      // "uart\tstart" keeps uart from matching lines of uart-2. The break adds a line once even if
      // several entries fit it.
      for (const std::string& strKept : c.astrKept)
        if (strLine.find("\t" + strKept) != std::string::npos) {
          strExpected += strLine;
          break;
        }
    }
    // Guards the comparison below: if no reference line matched, an -A that wrote nothing at all
    // would pass.
    EXPECT_FALSE(strExpected.empty());
    EXPECT_EQ(r.strOut, strExpected) << c.aArgs[0];
  }
}

// -P list and -P<decoder>:help write to standard output and end with 0.
TEST(DecoderHelp, ListAndOptionsOnStandardOutput)
{
  CTempDir dir;
  const auto rList = RunSigtraceSim({"-P", "list"}, dir.Path());
  EXPECT_EQ(rList.nExit, 0) << rList.strErr;
  // rfind with position 0 can only match at the very start, so this checks that the list begins
  // with the heading and uart, with nothing before them.
  EXPECT_EQ(rList.strOut.rfind("Decoders of our own (-P<decoder>:help tells one's options):\n  uart               lines rx or tx\n", 0), 0u)
      << rList.strOut;
  EXPECT_NE(rList.strOut.find("  i2c                lines scl, sda\n"), std::string::npos);
  // The bus's sixteen lines whole, and the next heading on a line of its own.
  EXPECT_NE(rList.strOut.find("  bus                lines d0, d1 (may be left out), "), std::string::npos) << rList.strOut;
  EXPECT_NE(rList.strOut.find(", d15 (may be left out)\n"), std::string::npos) << rList.strOut;
  // Which heading appears depends on whether libsigrokdecode is available, and the test has to
  // pass either way. The newline in front requires the heading to start a line.
  EXPECT_TRUE(rList.strOut.find("\nlibsigrokdecode's:\n") != std::string::npos ||
              rList.strOut.find("\nOther decoders need libsigrokdecode") != std::string::npos)
      << rList.strOut;
  const auto rHelp = RunSigtraceSim({"-Puart:help"}, dir.Path());
  EXPECT_EQ(rHelp.nExit, 0) << rHelp.strErr;
  EXPECT_NE(rHelp.strOut.find("\n  format           (hex) hex, ascii, dec, oct or bin\n"), std::string::npos) << rHelp.strOut;
  // The help does not list the class warning, while the refusal of an unknown class in the table
  // below names it first among uart's classes. Both texts are pinned, so a change to the class
  // list has to be checked against both.
  EXPECT_NE(rHelp.strOut.find("\nclasses: start, data, parity, stop, error, break\n"), std::string::npos) << rHelp.strOut;
}

// One row of the table of refusals: arguments, the exact error text without its final newline, and
// the exit code. Rows that leave nExit out get 2.
struct BAD_CASE {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // and underscores only, as GoogleTest requires.
  const char* pszName;
  std::vector<std::string> aArgs;
  const char* pszMessage;  // the whole error stream
  // The code depends on how the value fails: stop_bits=3 is a whole number outside the list and
  // gives 4, while 2.5, -8 and the badly formed octal 08 give 2. Leaving out the capture file
  // gives 1.
  int nExit = 2;  // malformed; 4: a number beyond its range
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BAD_CASE. Without it a failing row would be shown as raw bytes.
void PrintTo(const BAD_CASE& c, std::ostream* pos) { *pos << c.pszName; }

class BadDecoder : public ::testing::TestWithParam<BAD_CASE> {};

// Compares the whole error stream, so a second line or a changed word fails. The empty directory
// at the end shows that a refused run left no file behind.
TEST_P(BadDecoder, OneLineItsExitCodeNothingWritten)
{
  const BAD_CASE& c = GetParam();
  CTempDir dir;
  std::vector<std::string> aArgs = c.aArgs;
  // The word DEMO stands for the demo's path and is replaced only where it is a whole argument.
  // The parameter is const, hence the copy.
  for (std::string& str : aArgs)
    if (str == "DEMO") str = DemoPath();
  const auto r = RunSigtraceSim(aArgs, dir.Path());
  EXPECT_EQ(r.nExit, c.nExit);
  EXPECT_EQ(r.strErr, std::string(c.pszMessage) + "\n");
  EXPECT_EQ(r.strOut, "");
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// Some texts rest on numbers. In "uart:rx=1\tx" the tab is the tenth character, counted from 1.
// 0x3B9ACA00 is 1000000000, above 75200000, half of the demo's 150400000 ticks per second. In
// -Bdata=0,16 the second entry is d1, so the refusal names d1. The rows without -a show that
// options are checked even when no annotation output is asked for. Messages that list line names
// depend on the names in the demo, and change with them.
INSTANTIATE_TEST_SUITE_P(
    Table, BadDecoder,
    ::testing::Values(
        BAD_CASE{"no_decoder", {"-a", "-P:rx=TXD", "DEMO"},
                 "-P needs a decoder, as -P<decoder>:<option>=<value>:...; ours: uart, spi, i2c, bus, e.g. "
                 "-Puart:rx=TXD:baudrate=9600"},
        BAD_CASE{"unknown_option", {"-a", "-Puart:rx=TXD:baud=9600", "DEMO"},
                 "decoder uart: unknown option baud; options: rx, tx, baudrate, data_bits, parity, stop_bits, "
                 "bit_order, invert, format"},
        BAD_CASE{"unknown_spi_option", {"-Pspi:clk=0:mosi=1:speed=3", "DEMO"},
                 "decoder spi: unknown option speed; options: clk, mosi, miso, cs, mode, cpol, cpha, cs_polarity, "
                 "wordsize, bit_order"},
        BAD_CASE{"unknown_i2c_option", {"-Pi2c:scl=0:sda=1:rate=3", "DEMO"},
                 "decoder i2c: unknown option rate; options: scl, sda, address_format"},
        BAD_CASE{"control_character", {"-a", "-Puart:rx=1\tx", "DEMO"},
                 "the decoder option string holds a control character at position 10"},
        BAD_CASE{"not_option_value", {"-a", "-Puart:rx", "DEMO"}, "decoder uart: 'rx' is not <option>=<value>"},
        BAD_CASE{"option_twice", {"-a", "-Puart:rx=1:rx=2", "DEMO"}, "decoder uart: option rx is given twice"},
        BAD_CASE{"bad_baud", {"-a", "-Puart:rx=1:baudrate=fast", "DEMO"},
                 "decoder uart: baudrate=fast is not valid; give a rate in bits per second, e.g. 9600, or auto"},
        BAD_CASE{"bad_data_bits", {"-a", "-Puart:rx=1:data_bits=10", "DEMO"},
                 "decoder uart: data_bits=10 is not valid; give 5, 6, 7, 8 or 9", 4},
        BAD_CASE{"bad_parity", {"-a", "-Puart:rx=1:parity=yes", "DEMO"},
                 "decoder uart: parity=yes is not valid; give none, even, odd, mark, space or ignore (sigrok's one and zero too)"},
        BAD_CASE{"bad_stop_bits", {"-a", "-Puart:rx=1:stop_bits=3", "DEMO"},
                 "decoder uart: stop_bits=3 is not valid; give 0, 0.5, 1, 1.5 or 2", 4},
        BAD_CASE{"bad_mode", {"-a", "-Pspi:clk=0:mosi=1:mode=4", "DEMO"},
                 "decoder spi: mode=4 is not valid; give 0, 1, 2 or 3", 4},
        BAD_CASE{"bad_wordsize", {"-a", "-Pspi:clk=0:mosi=1:wordsize=33", "DEMO"},
                 "decoder spi: wordsize=33 is not valid; give 4 to 32", 4},
        BAD_CASE{"missing_line", {"-a", "-Pspi:mosi=1", "DEMO"}, "decoder spi: give clk=<line>"},
        BAD_CASE{"missing_data_line", {"-a", "-Pspi:clk=1", "DEMO"},
                 "decoder spi: give mosi=<line> or miso=<line> (or both)"},
        BAD_CASE{"unknown_line", {"-a", "-Puart:rx=TX", "DEMO"},
                 "decoder uart: no line TX for rx; give a number 0..15 or a name: CLOCK, TXD, RXD, BURST, CS"},
        BAD_CASE{"line_number_too_big", {"-a", "-Pi2c:scl=16:sda=1", "DEMO"},
                 "decoder i2c: no line 16 for scl; give a number 0..15 or a name: CLOCK, TXD, RXD, BURST, CS", 4},
        BAD_CASE{"same_line_twice", {"-a", "-Pi2c:scl=TXD:sda=1", "DEMO"},
                 "decoder i2c: scl and sda are the same line 1"},
        BAD_CASE{"no_rate_to_find", {"-a", "-Puart:rx=CS", "DEMO"},
                 "decoder uart: the baud rate of line CS cannot be found (it changes too seldom); give baudrate=<rate>"},
        BAD_CASE{"baud_overflows", {"-a", "-Puart:rx=1:baudrate=99999999999999999999", "DEMO"},
                 "decoder uart: baudrate=99999999999999999999 is not valid; give a rate in bits per second, e.g. 9600, "
                 "or auto", 4},
        BAD_CASE{"baud_zero", {"-a", "-Puart:rx=1:baudrate=0", "DEMO"},
                 "decoder uart: baudrate=0 is not valid; give a rate in bits per second, e.g. 9600, or auto", 4},
        BAD_CASE{"line_number_overflows", {"-a", "-Puart:rx=99999999999999999999", "DEMO"},
                 "decoder uart: no line 99999999999999999999 for rx; give a number 0..15 or a name: CLOCK, TXD, RXD, "
                 "BURST, CS",
                 4},
        BAD_CASE{"signed_data_bits", {"-a", "-Puart:rx=1:data_bits=-8", "DEMO"},
                 "decoder uart: data_bits=-8 is not valid; give 5, 6, 7, 8 or 9"},
        BAD_CASE{"word_not_in_list", {"-a", "-Puart:rx=1:parity=maybe", "DEMO"},
                 "decoder uart: parity=maybe is not valid; give none, even, odd, mark, space or ignore (sigrok's one and zero too)"},
        BAD_CASE{"number_to_words_only", {"-a", "-Puart:rx=1:parity=3", "DEMO"},
                 "decoder uart: parity=3 is not valid; give none, even, odd, mark, space or ignore (sigrok's one and zero too)"},
        BAD_CASE{"number_not_in_list", {"-a", "-Puart:rx=1:invert=2", "DEMO"},
                 "decoder uart: invert=2 is not valid; give yes or no", 4},
        BAD_CASE{"fraction_not_in_list", {"-a", "-Puart:rx=1:stop_bits=2.5", "DEMO"},
                 "decoder uart: stop_bits=2.5 is not valid; give 0, 0.5, 1, 1.5 or 2"},
        BAD_CASE{"bus_line_number_too_big", {"-a", "-Bdata=0,16", "DEMO"},
                 "decoder bus: no line 16 for d1; give a number 0..15 or a name: CLOCK, TXD, RXD, BURST, CS", 4},
        BAD_CASE{"out_of_range_without_a", {"-Pspi:clk=0:mosi=1:mode=9", "DEMO"},
                 "decoder spi: mode=9 is not valid; give 0, 1, 2 or 3", 4},
        BAD_CASE{"baud_above_half_the_ticks", {"-a", "-Puart:rx=1:baudrate=0x3B9ACA00", "DEMO"},
                 "decoder uart: baudrate=1000000000 is above half the capture's tick rate; give at most 75200000"},
        BAD_CASE{"octal_number", {"-a", "-Puart:rx=1:data_bits=08", "DEMO"},
                 "decoder uart: data_bits=08 is not valid; give 5, 6, 7, 8 or 9"},
        BAD_CASE{"octal_line", {"-a", "-Puart:rx=010", "DEMO"},
                 "decoder uart: the baud rate of line 010 cannot be found (it changes too seldom); give baudrate=<rate>"},
        BAD_CASE{"spi_mode_and_cpol", {"-a", "-Pspi:clk=0:mosi=1:mode=1:cpol=1", "DEMO"},
                 "decoder spi: mode=1 and cpol=1 disagree; give mode, or cpol and cpha"},
        BAD_CASE{"option_under_two_names", {"-a", "-Puart:rx=1:invert=no:invert_rx=yes", "DEMO"},
                 "decoder uart: invert and invert_rx are the same option; give one"},
        BAD_CASE{"bad_format", {"-a", "-Puart:rx=1:format=text", "DEMO"},
                 "decoder uart: format=text is not valid; give hex, ascii, dec, oct or bin"},
        BAD_CASE{"bad_address_format", {"-a", "-Pi2c:scl=0:sda=1:address_format=8bit", "DEMO"},
                 "decoder i2c: address_format=8bit is not valid; give shifted or unshifted"},
        BAD_CASE{"choice_of_no_decoder", {"-a", "-Puart:rx=TXD:baudrate=9600", "-Aspi=mosi", "DEMO"},
                 "-Aspi: no such decoder among -P's; give uart"},
        BAD_CASE{"choice_of_no_class", {"-a", "-Puart:rx=TXD:baudrate=9600", "-Auart=data:frame", "DEMO"},
                 "-Auart: no class frame; classes: warning, start, data, parity, stop, error, break"},
        BAD_CASE{"choice_empty_class", {"-a", "-Puart:rx=TXD", "-Auart=data:", "DEMO"},
                 "-Auart=data:: an empty class; give -A<decoder>=<class>[:<class>...]"},
        BAD_CASE{"a_without_decoder", {"-a", "DEMO"}, "-a needs a decoder, e.g. -Puart:rx=TXD:baudrate=9600"},
        BAD_CASE{"a_without_file", {"-a", "-Puart:rx=1"}, "-a needs the name of the capture file to decode", 1}),
    [](const ::testing::TestParamInfo<BAD_CASE>& info) { return std::string(info.param.pszName); });

}  // namespace
