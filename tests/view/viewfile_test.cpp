// The view's file without a screen: written and read back the same, named
// beside its capture, and read as far as it fits.
#include "view/viewfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ViewFile, WhatIsWrittenReadsBackTheSame)
{
  VIEW_STATE vs;
  vs.astrNames[0] = "CLK";
  vs.abNamed[0] = true;
  vs.astrNames[9] = "Gr\xC3\xB6\xC3\x9F" "e";  // UTF-8, as the file holds it
  vs.abNamed[9] = true;
  vs.bNamesShown = false;
  vs.bTimeAxis = true;
  vs.nReadout = 2;
  vs.bWindow = true;
  vs.u64Min = 1000;
  vs.u64Max = 281474976710655u;
  vs.bZero = true;
  vs.u64Zero = 5000;
  vs.abMarker[1] = true;
  vs.au64Marker[1] = 7000;
  vs.astrDecoders = {"uart:rx=TXD:baudrate=9600", "i2c:scl=0:sda=1,eeprom24xx"};
  vs.strSelect = "top.clk,top.cpu.data[3],*rst";
  vs.astrVariables[0] = "top.clk";
  vs.astrVariables[3] = "top.cpu.data[3]";
  const std::string strText = ViewText(vs);
  std::vector<std::string> astrNotes;
  const VIEW_STATE vsRead = ParseView(strText, astrNotes);
  EXPECT_TRUE(astrNotes.empty());
  EXPECT_EQ(ViewText(vsRead), strText);
  EXPECT_EQ(vsRead.astrNames[9], vs.astrNames[9]);
  EXPECT_EQ(vsRead.u64Max, vs.u64Max);
  EXPECT_EQ(vsRead.astrDecoders, vs.astrDecoders);
  EXPECT_EQ(vsRead.strSelect, vs.strSelect);
  EXPECT_EQ(vsRead.astrVariables[3], vs.astrVariables[3]);
}

TEST(ViewFile, ALineThatCannotBeReadIsLeftOutWithANote)
{
  std::vector<std::string> astrNotes;
  const VIEW_STATE vs = ParseView("name.3 = D3X\nzoom = 2\nmarker.5 = 100\nwindow = 9 3\nreadout = 1\n  \n# a comment\nnothing\n", astrNotes);
  EXPECT_EQ(vs.astrNames[3], "D3X");
  EXPECT_EQ(vs.nReadout, 1) << "read past the lines that could not be";
  EXPECT_FALSE(vs.bWindow);
  const std::vector<std::string> astrWanted = {"line 2: unknown key zoom", "line 3: cannot read marker.5 = 100",
                                               "line 4: cannot read window = 9 3", "line 8: no key = value"};
  EXPECT_EQ(astrNotes, astrWanted);
}

// The shown lines' bits, top first: read back as written, and refused whole
// when a bit is out of range, repeated or not a number.
TEST(ViewFile, TheLinesReadBackInTheirOrderOrNotAtAll)
{
  VIEW_STATE vs;
  vs.anLines = {5, 0, 15};
  std::vector<std::string> astrNotes;
  const std::string strText = ViewText(vs);
  EXPECT_NE(strText.find("lines = 5,0,15\n"), std::string::npos) << strText;
  EXPECT_EQ(ParseView(strText, astrNotes).anLines, vs.anLines);
  EXPECT_TRUE(astrNotes.empty());
  EXPECT_EQ(ViewText(VIEW_STATE()).find("lines"), std::string::npos) << "none given: the opening's own order";
  for (const char* pszValue : {"2,16", "2,2", "2,x", "", "3,"}) {
    SCOPED_TRACE(pszValue);
    astrNotes.clear();
    EXPECT_TRUE(ParseView(std::string("lines = ") + pszValue + "\n", astrNotes).anLines.empty());
    EXPECT_EQ(astrNotes.size(), 1u);
  }
}

TEST(ViewFile, TheViewLiesBesideItsCaptureUnderItsOwnName)
{
  EXPECT_EQ(ViewFileName("demo.dat"), "demo.view");
  EXPECT_EQ(ViewFileName("/x/v1.2/CAP.VCD"), "/x/v1.2/CAP.view");
  EXPECT_EQ(ViewFileName("/x/v1.2/CAP"), "/x/v1.2/CAP.view") << "a folder's '.' starts no extension";
  EXPECT_EQ(ViewFileName(".hidden"), ".hidden.view");
}

}  // namespace

namespace {

CDecoderRequest Parsed(const char* pszText)
{
  CDecoderRequest request;
  std::string strError;
  EXPECT_TRUE(request.Parse(pszText, strError)) << strError;
  return request;
}

}  // namespace

// A decoder's lines given by number go to the bits their lines have now, all
// at once (0 to 1 while 1 goes to 2); names and options stay as given.
TEST(ViewFile, NumberedLinesMoveToTheirLinesNewBits)
{
  int anBitOf[LINE_COUNT];
  for (int b = 0; b < LINE_COUNT; ++b) anBitOf[b] = b + 1;
  anBitOf[5] = -1;
  struct CASE {
    const char* pszGiven;
    bool bMoved;
    const char* pszText;  // after, as the view writes it
    int nGone;
  };
  const CASE aCases[] = {
      {"i2c:scl=0:sda=1", true, "i2c:scl=1:sda=2", -1},
      {"uart:rx=TXD:baudrate=9600", true, "uart:rx=TXD:baudrate=9600", -1},
      {"spi:clk=4:mosi=5", false, "spi:clk=4:mosi=5", 5},
  };
  for (const CASE& c : aCases) {
    CDecoderRequest request = Parsed(c.pszGiven);
    int nGone = -1;
    EXPECT_EQ(MoveNumberedLines(request, anBitOf, nGone), c.bMoved) << c.pszGiven;
    EXPECT_EQ(DecoderRequestText(request), c.pszText);
    EXPECT_EQ(nGone, c.nGone) << c.pszGiven;
  }
}

// A libsigrokdecode decoder's lines, which ResolveLines takes out of its
// options, are still written.
TEST(ViewFile, AForeignDecodersResolvedLinesAreWritten)
{
  CDecoderRequest request = Parsed("can:bitrate=500000");
  request.m_aLines.push_back({"can_rx", "3", 3});
  EXPECT_EQ(DecoderRequestText(request), "can:bitrate=500000:can_rx=3");
}
