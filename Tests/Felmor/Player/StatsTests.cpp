// The player's statistics texts: the row layout, the short line, the pages of single-player,
// cooperative and deathmatch games against their goldens, and the lines of the server lists.

#include "../Support/GameSession.h"

#include <Engine/Base/CTString.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Player/PlayerGlobals.h>
#include <Felmor/Player/StatsLayout.h>

#include <clocale>
#include <fstream>
#include <sstream>

using namespace felmortest;

namespace {

const INDEX START_TIME = 1700000000;   // a calendar time; the page's date of it is replaced

class StatsTest : public GameTest {
protected:
  CTString m_strWorldName;
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    m_strWorldName = m_wo.GetName();
    m_wo.SetName("Test Hall");
  }
  void TearDown(void) override
  {
    m_wo.SetName(m_strWorldName);
    SetStatsAlignWidth(20);
    plr_iHiScore = 0;
    GameTest::TearDown();
  }
  // A player at the end of its level: every time of its pages fixed.
  CPlayer *Join(INDEX iSlot, const char *strName, INDEX iLevelScore, INDEX iLevelKills)
  {
    CPlayer *ppl = (CPlayer *)JoinPlayer(iSlot, strName);
    ppl->m_bEndOfLevel = TRUE;
    ppl->m_iRealStartTime = START_TIME;
    ppl->m_iRealEndTime = START_TIME + 3725;
    ppl->m_tmLevelParTime = 600.0f;
    ppl->m_iTimeBonus = 250;
    ppl->m_stLevel = {iLevelScore, iLevelKills, 2, 1, 65.0f};
    ppl->m_stLevelTotal = {0, 10, 0, 3, 0.0f};
    ppl->m_stGame = {iLevelScore + 3800, iLevelKills + 27, 4, 2, 3725.0f};
    ppl->m_stGameTotal = {0, 100, 0, 5, 0.0f};
    return ppl;
  }
  void Game(INDEX iCooperative, INDEX iSingle)
  {
    SetSessionWord(3, iCooperative);
    SetSessionWord(4, iSingle);
  }
  // The pages, the start date replaced by "<started>".
  std::string Pages(CPlayer *ppl, INDEX ctCharsPerRow = 40)
  {
    CTString strStats = "left over";
    ppl->GetStats(strStats, CST_DETAIL, ctCharsPerRow);
    std::string str = strStats.str_String;
    const std::string strStarted = ppl->GetStatsRealWorldStarted().str_String;
    EXPECT_FALSE(strStarted.empty());
    const size_t iStarted = str.find(strStarted);
    if (iStarted != std::string::npos) {
      str.replace(iStarted, strStarted.size(), "<started>");
    }
    return str;
  }
  static std::string Golden(const char *strName)
  {
    const std::string strFile = std::string(ZE_TEST_DATA) + "/../Felmor/Player/" + strName + ".txt";
    std::ifstream strm(strFile, std::ios::binary);
    EXPECT_TRUE(strm.good()) << strFile;
    std::stringstream ss;
    ss << strm.rdbuf();
    return ss.str();
  }
};

TEST(StatsLayout, Rows)
{
  SetStatsAlignWidth(20);
  const struct {
    const char *strIn, *strRow;
  } aRows[] = {
    {"  SCORE:\n1200", "  SCORE:        1200"},
    {"^cFFFFFF  SCORE:^r\n1200", "^cFFFFFF  SCORE:^r        1200"},    // codes take no room
    {"  A VERY LONG LABEL:\n12345", "  A VERY LONG LABEL: 12345"},   // one blank at least
    {"TIME", "TIME                "},
  };
  for (const auto &r : aRows) {
    EXPECT_STREQ(AlignString(r.strIn).str_String, r.strRow) << r.strIn;
  }
  EXPECT_STREQ(PadStringRight("^cFFFFFFab^r", 4).str_String, "^cFFFFFFab^r  ");
  EXPECT_STREQ(PadStringLeft("250", 5).str_String, "  250");
  EXPECT_STREQ(PadStringLeft("longer", 3).str_String, "longer");
  EXPECT_STREQ(CenterString("YOUR STATS").str_String, "     YOUR STATS");
  EXPECT_STREQ(CenterString("A TITLE LONGER THAN THE ROW").str_String, "A TITLE LONGER THAN THE ROW");
  EXPECT_STREQ(MakeEmptyString(3, '-').str_String, "---");
  EXPECT_STREQ(MakeEmptyString(-1, ' ').str_String, "");
}

TEST_F(StatsTest, ShortLineAndRowWidth)
{
  Game(1, 1);
  SetSessionWord(7, 1);
  CPlayer *ppl = Join(0, "Anna", 1200, 3);
  CTString strStats = "left over";
  ppl->GetStats(strStats, CST_SHORT, 40);
  EXPECT_STREQ(strStats.str_String, "Normal 00:01:05 Score: 1200 Kills: 3/10");
  ppl->GetStats(strStats, CST_DETAIL, 80);
  EXPECT_EQ(GetStatsAlignWidth(), 60);
  EXPECT_EQ(strStats.str_String[0], '\n');
}

TEST_F(StatsTest, SinglePlayerPage)
{
  Game(1, 1);
  SetSessionWord(7, 2);
  CPlayer *ppl = Join(0, "Anna", 1200, 3);
  ppl->m_strFinishedLevels = "Level One 00:10:00\n";
  plr_iHiScore = 4000;
  const std::string strPage = Pages(ppl);
  EXPECT_EQ(strPage, Golden("StatsSinglePlayer"));
  EXPECT_EQ(strPage.find("DEATHS"), std::string::npos);
  // the high score is beaten only above it
  plr_iHiScore = ppl->m_stGame.ps_iScore;
  const std::string strEqual = Pages(ppl);
  EXPECT_EQ(strEqual.find("YOU BEAT THE HI-SCORE!"), std::string::npos);
  EXPECT_NE(strEqual.find("HI-SCORE:^r"), std::string::npos);
}

// The high score this machine keeps reaches the player (a property every machine keeps) only in
// a game of this machine alone; in a networked game each machine's own stays out of it.
TEST_F(StatsTest, TheMachinesHighScoreReachesThePlayerOnlyInAGameOfItsOwn)
{
  CPlayer *ppl = Join(0, "Anna", 1200, 3);
  plr_iHiScore = 4000;
  for (const BOOL bNetwork : {FALSE, TRUE}) {
    SCOPED_TRACE(bNetwork);
    ppl->m_iHighScore = 0;
    cm_bNetworkInitialized = bNetwork;
    ppl->CheckHighScore();
    cm_bNetworkInitialized = FALSE;
    EXPECT_EQ(ppl->m_iHighScore, bNetwork ? 0 : 4000);
  }
}

TEST_F(StatsTest, CooperativePages)
{
  Game(1, 0);
  CPlayer *ppl = Join(0, "Anna", 1200, 3);
  Join(1, "Boris", 900, 4);
  const std::string strPages = Pages(ppl);
  EXPECT_EQ(strPages, Golden("StatsCooperative"));
  EXPECT_NE(strPages.find("  DEATHS:"), std::string::npos);
}

// Frags, a 10-minute limit 11 minutes in, and a ping of a quarter second.
TEST_F(StatsTest, DeathmatchPage)
{
  Game(0, 0);
  SetSessionWord(5, 1);
  SetSessionWord(10, 0);
  SetSessionWord(11, 20);
  SetSessionWord(12, 10);
  CPlayer *ppl = Join(0, "Anna", 1200, 12);
  CPlayer *pplOther = Join(1, "Boris", 900, 4);
  ppl->en_tmPing = 0.25f;
  pplOther->en_tmPing = 0.0401f;
  _pNetwork->nl_psesState->sst_tmLastProcessedTick = 660.0f;
  const std::string strPage = Pages(ppl);
  EXPECT_EQ(strPage, Golden("StatsDeathmatch"));
  EXPECT_NE(strPage.find("TIME LEFT:^r" + std::string(22, ' ') + "00:00:00\n"), std::string::npos);
}

// Each server list's line of a player in slot 3 with 12 frags and a ping of 0.25 s: the name is
// the printable one, which has lost its first line feed and carriage return.
TEST_F(StatsTest, ServerListLines)
{
  Game(0, 0);
  SetSessionWord(5, 1);
  CPlayer *ppl = Join(3, "Anna", 500, 12);
  ppl->en_tmPing = 0.25f;
  const struct {
    const char *strName;
    std::string strAgentName, strLegacyName;
  } aCases[] = {
    {"Anna", "^oAnna^r", "^oAnna^r"},
    {"An\nna", "^oAnna^r", "^oAnna^r"},
    {"A\n\nB", "\x11", "^oA\nB^r"},
    {"R\xE9mi\n", "\x12", "^oR\xE9mi^r"},
    {"\x01" "A\nB", "\x12", "^o\x01" "AB^r"},
    {"A\\B", "^oA\\B^r", "^oA/B^r"},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strName);
    ppl->en_pcCharacter.SetName(c.strName);
    CTString strAgent = "before;";
    ppl->GetGameAgentPlayerInfo(3, strAgent);
    EXPECT_EQ(std::string(strAgent.str_String),
              "before;player_3\x02" + c.strAgentName + "\x03" "frags_3\x02" "12\x03" "ping_3\x02" "250\x03");
    CTString strLegacy = "\\hostname\\x";
    ppl->GetMSLegacyPlayerInf(3, strLegacy);
    EXPECT_EQ(std::string(strLegacy.str_String),
              "\\hostname\\x\\player_3\\" + c.strLegacyName + "\\frags_3\\12\\ping_3\\250");
  }
  // score instead of frags
  SetSessionWord(5, 0);
  ppl->en_pcCharacter.SetName("Anna");
  CTString strLegacy;
  ppl->GetMSLegacyPlayerInf(3, strLegacy);
  EXPECT_STREQ(strLegacy.str_String, "\\player_3\\^oAnna^r\\frags_3\\500\\ping_3\\250");
}

// The start date is written in the user's locale, and the locale is "C" again after.
TEST_F(StatsTest, StartDateLeavesTheCLocale)
{
  CPlayer *ppl = Join(0, "Anna", 0, 0);
  ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_NE(ppl->GetStatsRealWorldStarted().str_String[0], 0);
  EXPECT_STREQ(setlocale(LC_ALL, NULL), "C");
}

}  // namespace
