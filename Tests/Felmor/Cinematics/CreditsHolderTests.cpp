// The credits holder: its file's format, the pages that fade in and out on the holder's clock,
// the fonts and alignments of the entries, and the controller's slot it takes and gives back.

#include "../Support/DrawPortRecorder.h"

#include <Engine/Base/Timer.h>
#include <Felmor/Cinematics/CreditsHolder.h>

using namespace felmortest;

namespace {

const ULONG CH_FILE = 0xF003, CH_TIMER = 0xF004, CH_TIMER_LAST = 0xF006, CH_TRIGGER = 0xF00F, CH_ERROR = 0xF014;
const ULONG WSC_CREDITS = 0x25D48;

// One record of a credits file: the skipped line, the keyword and the entry's lines.
std::string Entry(const std::string &strXY, const std::string &strSize, const std::string &strAlign,
                  const std::string &strTime, const std::string &strLines = "Title\nName\nQuote\n")
{
  return "\nENTRY\n" + strXY + "\n" + strSize + "\n" + strAlign + "\n" + strLines + strTime + "\n";
}

class CreditsTest : public ScreenTest {
protected:
  void SetUp(void) override
  {
    ScreenTest::SetUp();
    LayOutGameData();
    Console();
  }
  CCreditsHolder *Credits(const std::string &strFile)
  {
    return (CCreditsHolder *)Holder("CreditsHolder", CH_FILE, WriteText("Data/Credits/Credits.txt", strFile));
  }
  // the texts drawn with the credits clock at that time
  std::vector<DrawCall> Draw(CCreditsHolder *pen, FLOAT tmNow, INDEX pixHeight = 480)
  {
    Property<FLOAT>(pen, CH_TIMER) = tmNow;
    Property<FLOAT>(pen, CH_TIMER_LAST) = tmNow;
    DrawPortRecorder rec(640, pixHeight);
    RenderAt(0.0f, 1.0f);
    rec.Port()->Lock();
    EXPECT_EQ(CCreditsHolder::Credits_Render(pen, rec.Port()), 0.0f);
    rec.Port()->Unlock();
    return rec.Texts();
  }
  CEntity *Slot(CEntity *penController) { return Property<CEntityPointer>(penController, WSC_CREDITS); }
  // the first drawing loads the entries and the font, and draws nothing
  void Load(CCreditsHolder *pen)
  {
    DrawPortRecorder rec(640, 480);
    EXPECT_EQ(CCreditsHolder::Credits_Render(pen, rec.Port()), 1.0f);
    EXPECT_TRUE(rec.Texts().empty());
  }
};

TEST_F(CreditsTest, FileFormat)
{
  const std::string strRecord = Entry("10,20", "1.0", "LEFT", "5");
  // (file, loads)
  const struct {
    std::string strFile;
    bool bLoads;
  } aCases[] = {
    {"credits  \n" + strRecord + "\nEND\n", true},              // the first line's case and blanks
    {"CREDITS\n" + strRecord + "\nEND  \nnot read\n", true},
    {"CREDITS\n" + strRecord, true},                           // no end after a whole record
    {"CREDITS\n", true},
    {"CREDITS\n" + strRecord + "\nSCROLL\n", false},           // an unknown keyword
    {"\n" + strRecord + "\nEND\n", false},                     // no first line
    {"", false},
    {"CREDITS\n\nENTRY\n10,20\n1.0\n", false},                 // ended inside a record
    {"CREDITS\n\n", false},                                    // ended before a keyword
  };
  for (const auto &c : aCases) {
    CCreditsHolder *pen = Credits(c.strFile);
    const std::string strConsole = Console();
    const bool bError = strConsole.find("Error loading credits file 'Data/Credits/Credits.txt'!\n") != std::string::npos;
    EXPECT_EQ(bError, !c.bLoads) << c.strFile << strConsole;
    // a holder whose file failed stays idle: a start reaches nobody
    CEntity *penController = StartController();
    Send(pen, EStart());
    Ticks(2);
    EXPECT_EQ(Slot(penController) == pen, c.bLoads) << c.strFile;
    Send(pen, EStop());
    Ticks(2);
  }
}

TEST_F(CreditsTest, EntryLinesAndMissingNumbers)
{
  // (x,y line, size line, x, y, scaling of the first line)
  const struct {
    std::string strXY, strSize;
    INDEX pixX, pixY;
    FLOAT fScale1;
  } aCases[] = {
    {"100,50", "1.0", 100, 50, 1.2f}, {"12", "2", 12, 0, 2.4f}, {"", "", 0, 0, 0.0f}, {"a,b", "x", 0, 0, 0.0f},
  };
  for (const auto &c : aCases) {
    CCreditsHolder *pen = Credits("CREDITS\n" + Entry(c.strXY, c.strSize, "LEFT", "10") + "\nEND\n");
    Load(pen);
    const std::vector<DrawCall> adc = Draw(pen, 5.0f);
    ASSERT_EQ(adc.size(), 3u) << c.strXY;
    EXPECT_EQ(adc[0].pixX, c.pixX) << c.strXY;
    EXPECT_EQ(adc[0].pixY, c.pixY) << c.strXY;
    EXPECT_NEAR(adc[0].fTextScale, c.fScale1, 1e-5f) << c.strXY;
    EXPECT_EQ(adc[0].strText, "Title");
    EXPECT_EQ(adc[1].strText, "Name");
    EXPECT_EQ(adc[2].strText, "Quote");
  }
}

TEST_F(CreditsTest, PagesFadeInStayAndFadeOut)
{
  // a page of two entries shown 6 s, then one of one entry shown 1 s, then one shown 6 s
  CCreditsHolder *pen = Credits("CREDITS\n" + Entry("0,0", "1", "LEFT", "0", "A\nB\nC\n") +
                                Entry("0,100", "1", "LEFT", "6", "D\nE\nF\n") + Entry("0,0", "1", "LEFT", "1", "G\nH\nI\n") +
                                Entry("0,0", "1", "LEFT", "6", "J\nK\nL\n") + "\nEND\n");
  Load(pen);
  // (clock, first text of the page, alpha)
  const struct {
    FLOAT tm;
    const char *strFirst;
    INDEX iAlpha;
  } aCases[] = {
    {0.0f, "A", 0},    {0.5f, "A", 127},  {1.0f, "A", 255},  {2.5f, "A", 255},  {4.0f, "A", 255},  {4.5f, "A", 127},
    {5.0f, "A", 0},    {5.5f, "A", 0},    {6.0f, "G", 0},    {6.5f, "G", 0},    {7.5f, "J", 127},  {10.0f, "J", 255},
    {12.9f, "J", 0},
  };
  for (const auto &c : aCases) {
    const std::vector<DrawCall> adc = Draw(pen, c.tm);
    ASSERT_FALSE(adc.empty()) << c.tm;
    EXPECT_EQ(adc[0].strText, c.strFirst) << c.tm;
    EXPECT_EQ(adc[0].col, 0xFFFFFF00u | c.iAlpha) << c.tm;
    EXPECT_EQ(adc.size(), c.strFirst[0] == 'A' ? 6u : 3u) << c.tm;
  }
  // after the last timed page nothing is drawn
  EXPECT_TRUE(Draw(pen, 13.0f).empty());
}

TEST_F(CreditsTest, UntimedEntriesFormATransparentPage)
{
  CCreditsHolder *pen = Credits("CREDITS\n" + Entry("0,0", "1", "LEFT", "0") + Entry("0,0", "1", "LEFT", "0") + "\nEND\n");
  Load(pen);
  for (FLOAT tm : {0.0f, 1.0f, 100.0f}) {
    const std::vector<DrawCall> adc = Draw(pen, tm);
    ASSERT_EQ(adc.size(), 6u) << tm;
    for (const DrawCall &dc : adc) {
      EXPECT_EQ(dc.col, 0xFFFFFF00u) << tm;
    }
  }
  // after a timed page, the trailing untimed entries: drawn, never seen
  pen = Credits("CREDITS\n" + Entry("0,0", "1", "LEFT", "3", "A\nB\nC\n") + Entry("0,0", "1", "LEFT", "0", "D\nE\nF\n") +
                "\nEND\n");
  Load(pen);
  const std::vector<DrawCall> adc = Draw(pen, 4.0f);
  ASSERT_EQ(adc.size(), 3u);
  EXPECT_EQ(adc[0].strText, "D");
  EXPECT_EQ(adc[0].col, 0xFFFFFF00u);
}

TEST_F(CreditsTest, AlignmentsAndFonts)
{
  CCreditsHolder *pen = Credits("CREDITS\n" + Entry("240,120", "1", "CENTER  ", "0") + Entry("240,120", "1", "RIGHT", "0") +
                                Entry("240,120", "1", "MIDDLE", "10") + "\nEND\n");
  Load(pen);
  const std::vector<DrawCall> adc = Draw(pen, 2.0f, 960);
  ASSERT_EQ(adc.size(), 9u);
  // (call, font is the display font) of each line
  const struct {
    const char *strCall;
    bool bDisplayFont;
  } aLines[] = {{"PutTextC", true},  {"PutTextC", false}, {"PutTextC", false}, {"PutTextR", true}, {"PutTextR", true},
                {"PutTextR", true}, {"PutText", true},   {"PutText", true},   {"PutText", true}};
  for (INDEX i = 0; i < 9; i++) {
    EXPECT_EQ(adc[i].strCall, aLines[i].strCall) << i;
    EXPECT_EQ(adc[i].pfd == &m_fdDisplay, aLines[i].bDisplayFont) << i;
    EXPECT_EQ(adc[i].fTextAspect, 1.0f) << i;
  }
  EXPECT_NE(adc[1].pfd, nullptr);
  // on a port 960 high: positions and scalings twice those of 480
  EXPECT_EQ(adc[0].pixX, 480);
  EXPECT_EQ(adc[0].pixY, 240);
  EXPECT_EQ(adc[1].pixY, (INDEX)(240 + 2.4f * 15 * 1.2f));
  EXPECT_EQ(adc[2].pixY, (INDEX)(240 + 2.4f * 15 * 1.2f + 4.0f * 15 * 1.1f));
  EXPECT_NEAR(adc[0].fTextScale, 2.4f, 1e-5f);
  EXPECT_NEAR(adc[1].fTextScale, 4.0f, 1e-5f);
  EXPECT_NEAR(adc[2].fTextScale, 1.5f, 1e-5f);
}

TEST_F(CreditsTest, StartAndStopWithTheController)
{
  CEntity *penController = StartController();
  const std::string strFile = "CREDITS\n" + Entry("0,0", "1", "LEFT", "6") + "\nEND\n";
  CCreditsHolder *penA = Credits(strFile);
  CCreditsHolder *penB = Credits(strFile);
  CProbe *penTarget = Probe();
  Property<CEntityPointer>(penA, CH_TRIGGER) = penTarget;

  Send(penA, EStart());
  Ticks(2);
  EXPECT_EQ(Slot(penController), penA);
  // the clock: a tick of real time each tick, the factor of the session divided out
  const FLOAT tmBefore = Property<FLOAT>(penA, CH_TIMER);
  Ticks(10);
  EXPECT_NEAR(Property<FLOAT>(penA, CH_TIMER) - tmBefore, 0.5f, 1e-4f);

  Send(penB, EStart());
  Ticks(2);
  EXPECT_EQ(Slot(penController), penB);
  // a holder that is not in the slot leaves it as it is, and still triggers
  Send(penA, EStop());
  Ticks(2);
  EXPECT_EQ(Slot(penController), penB);
  EXPECT_EQ(penTarget->Count(EVENTCODE_ETrigger), 1);
  Send(penB, EStop());
  Ticks(2);
  EXPECT_EQ(Slot(penController), nullptr);

  // a render after the stop loads again
  EXPECT_EQ(Property<BOOL>(penB, CH_ERROR), FALSE);
}

}  // namespace
