// The scores: the sorted player list and its rows, the kill counter, the score, second-row,
// high-score and message boxes, and the latency.

#include "HUDTestSupport.h"

#include <Engine/Graphics/Color.h>
#include <Felmor/Player/PlayerGlobals.h>

#include <algorithm>
#include <map>

// This file's names, apart from those of the files compiled with it.
namespace hudscorestests {

using namespace felmortest;
using namespace hud;

namespace {

const COLOR ALPHA = 229;

class HUDScoresTest : public HUDTest {
protected:
  CPlayer *pplrOther = nullptr;

  void SetUp(void) override
  {
    HUDTest::SetUp();
    pplrOther = Join(1, "al");
    At(20.0f);
  }
  void Game(INDEX iCooperative, INDEX iSingle, INDEX iFrags)
  {
    SetSessionWord(3, iCooperative);
    SetSessionWord(4, iSingle);
    SetSessionWord(5, iFrags);
  }
  // The texts drawn with that text, in order.
  std::vector<DrawCall> TextsOf(const std::string &strText)
  {
    std::vector<DrawCall> adc;
    for (const DrawCall &dc : m_prec->Texts()) {
      if (dc.strText == strText) {
        adc.push_back(dc);
      }
    }
    return adc;
  }
  // The digit width of the upper boxes.
  FLOAT UpperDigit(void)
  {
    return (_fdNumbersFont.fd_pixCharWidth + _fdNumbersFont.fd_pixCharSpacing + 1) * 0.5f;
  }
};

}  // namespace

TEST_F(HUDScoresTest, TheSortKeyIsClampedAndFitsTheGame)
{
  Game(1, 0, 0);
  pplr->m_stGame.ps_iScore = 5;
  pplrOther->m_stGame.ps_iScore = 10;
  pplr->en_fHealth = 100;
  pplrOther->en_fHealth = 50;
  const struct {
    INDEX iSetting, iReadBack;
    CPlayer *pplrFirst;
  } aCases[] = {{9, 6, pplrOther}, {-3, -1, pplr}, {4, 4, pplrOther}, {1, 1, pplrOther}};
  for (const auto &c : aCases) {
    hud_iSortPlayers = c.iSetting;
    Draw();
    EXPECT_EQ(hud_iSortPlayers, c.iReadBack);
    EXPECT_EQ(_apenPlayers[0], c.pplrFirst) << c.iSetting;   // automatic in cooperative: by health
  }
}

TEST_F(HUDScoresTest, PlayersSortByTheirKeys)
{
  pplr->m_stGame.ps_iKills = pplrOther->m_stGame.ps_iKills = 10;
  pplr->m_stGame.ps_iDeaths = 3;
  pplrOther->m_stGame.ps_iDeaths = 1;
  pplr->m_iMana = 7;
  pplrOther->m_iMana = 2;
  const struct {
    INDEX iKey;
    CPlayer *pplrFirst;
  } aCases[] = {{5, pplrOther}, {6, pplr}, {4, pplr}, {1, pplrOther}, {0, pplr}, {7, pplr}};
  for (const auto &c : aCases) {
    EXPECT_EQ(SetAllPlayersStats(c.iKey), 2);
    EXPECT_EQ(_apenPlayers[0], c.pplrFirst) << c.iKey;
  }
}

// A cooperative row: health shown up to 500 and as 999 above, red at 25 and below.
TEST_F(HUDScoresTest, CooperativeRowsShowHealthAndArmour)
{
  Game(1, 0, 0);
  hud_iSortPlayers = 0;   // the slots' order
  const INDEX c = 14, W = 640;   // (16 - 2) × 1
  const struct {
    FLOAT fHealth;
    const char *strText;
    COLOR col;
  } aCases[] = {{600, "999", 0x4C80BB00}, {25, "25", 0xFF3F3F00}, {26, "26", 0x4C80BB00}, {-4, "0", 0xFF3F3F00}};
  for (const auto &cs : aCases) {
    pplrOther->en_fHealth = cs.fHealth;
    Draw();
    std::vector<DrawCall> adc;
    for (const DrawCall &dc : m_prec->Calls("PutTextC")) {
      if (dc.pixX == W - 5 * c) {
        adc.push_back(dc);
      }
    }
    ASSERT_EQ(adc.size(), 2u);
    EXPECT_EQ(adc[1].strText, cs.strText);
    EXPECT_EQ(adc[1].col, cs.col | ALPHA) << cs.fHealth;
    EXPECT_GT(adc[1].pixY, adc[0].pixY);
  }
  // hidden rows are not drawn
  hud_iShowPlayers = 0;
  Draw();
  EXPECT_TRUE(TextsOf(pplrOther->GetPlayerName().str_String).empty());
  hud_iShowPlayers = 1;
  Draw();
  ASSERT_EQ(TextsOf(pplrOther->GetPlayerName().str_String).size(), 1u);
  EXPECT_EQ(TextsOf(pplrOther->GetPlayerName().str_String)[0].pixX, W - 7 * c);
  // the ping in milliseconds, rounded up, and the columns moved left for it
  hud_bShowPing = 1;
  pplrOther->en_tmPing = 0.0421f;
  Draw();
  ASSERT_EQ(TextsOf("43").size(), 1u);
  EXPECT_EQ(TextsOf("43")[0].pixX, W - 3 * c);
  EXPECT_EQ(TextsOf("43")[0].col, 0xFFFF0000 | ALPHA);
  EXPECT_EQ(TextsOf("ms")[0].pixX, W - c);
  EXPECT_EQ(TextsOf(pplrOther->GetPlayerName().str_String)[0].pixX, W - 13 * c);
}

// The game's own display font, as the data generator makes it, at 800 x 600: a score match's rows,
// with four-digit scores and manas and with or without the ping, lie inside the port, each text
// clear of the next one in its row.
TEST_F(HUDScoresTest, ScoreMatchRowsFitThePortInTheGamesDisplayFont)
{
  CFontData fdGame;
  try {
    fdGame.Load_t(CTFileName(CTString("Fonts\\Display3-narrow.fnt")));
  } catch (char *strError) {
    FAIL() << strError;
  }
  // as the engine sets up its display font
  fdGame.fd_pixCharSpacing = 0;
  fdGame.fd_pixLineSpacing = 1;
  _pfdDisplayFont = &fdGame;
  Game(0, 0, 0);
  pplr->m_iMana = pplrOther->m_iMana = 5555;
  pplr->m_stGame.ps_iScore = pplrOther->m_stGame.ps_iScore = 8888;
  pplrOther->en_tmPing = 0.9999f;
  const INDEX W = 800;
  for (INDEX bPing : {0, 1}) {
    hud_bShowPing = bPing;
    Draw(W, 600);
    CDrawPort &dp = *m_prec->Port();
    std::map<INDEX, std::vector<std::pair<INDEX, INDEX>>> mapRows;   // each row's texts, left and right
    for (const DrawCall &dc : m_prec->Texts()) {
      if (dc.pfd != &fdGame) {
        continue;
      }
      dp.SetFont(&fdGame);
      dp.dp_fTextScale = dc.fTextScale;
      const INDEX pixWidth = dp.GetTextWidth(CTString(dc.strText.c_str()));
      const INDEX pixLeft = dc.strCall == "PutTextC" ? dc.pixX - pixWidth / 2 : dc.strCall == "PutTextR" ? dc.pixX - pixWidth : dc.pixX;
      EXPECT_GE(pixLeft, 0) << dc.strText << " ping " << bPing;
      EXPECT_LE(pixLeft + pixWidth, W) << dc.strText << " ping " << bPing;
      mapRows[dc.pixY].push_back({pixLeft, pixLeft + pixWidth});
    }
    ASSERT_EQ(mapRows.size(), 2u) << bPing;
    for (auto &itRow : mapRows) {
      std::vector<std::pair<INDEX, INDEX>> &aExtents = itRow.second;
      ASSERT_EQ(aExtents.size(), bPing ? 6u : 4u);   // name, score, "/", mana, and the ping and "ms"
      std::sort(aExtents.begin(), aExtents.end());
      for (size_t i = 1; i < aExtents.size(); i++) {
        EXPECT_LE(aExtents[i - 1].second, aExtents[i].first) << "text " << i << " of the row at " << itRow.first;
      }
    }
  }
  _pfdDisplayFont = &m_fdDisplay;
}

TEST_F(HUDScoresTest, TheKillCounterShowsAtMost9999)
{
  hud_bShowKills = 1;
  pplr->m_stLevelTotal.ps_iKills = 12000;
  pplr->m_stLevel.ps_iKills = 17;
  Draw();
  ASSERT_EQ(TextsOf("9999").size(), 1u);
  EXPECT_EQ(TextsOf("9999")[0].pixX, 640 - 3 * 14);
  EXPECT_EQ(TextsOf("17")[0].pixX, 640 - 7 * 14);
  EXPECT_EQ(TextsOf("Enemies:")[0].strCall, "PutTextR");
  hud_bShowKills = 0;
  Draw();
  EXPECT_TRUE(TextsOf("9999").empty());
}

// Cooperative: the score box sums the listed players; the high-score box compares the player's
// own score with the score to beat, the player's own, whatever high score this machine keeps (a
// demo played back shows the one it recorded).
TEST_F(HUDScoresTest, CooperativeScoreIsTheSumAndTheHighScoreTheOwn)
{
  Game(1, 0, 0);
  pplr->m_stGame.ps_iScore = 500;
  pplrOther->m_stGame.ps_iScore = 700;
  pplr->m_iHighScore = 600;
  Draw();
  ASSERT_EQ(TextsOf("1200").size(), 1u);
  EXPECT_EQ(TextsOf("1200")[0].col, 0xBFBFBF00 | ALPHA);   // another player has more
  ASSERT_EQ(TextsOf("600").size(), 1u);
  EXPECT_EQ(TextsOf("600")[0].col, 0xFFD70000 | ALPHA);
  pplr->m_stGame.ps_iScore = 650;
  Draw();
  ASSERT_EQ(TextsOf("650").size(), 1u);   // the high score passed
  EXPECT_EQ(TextsOf("650")[0].col, 0xFF000000 | ALPHA);
  // this machine's higher high score stays out of the box
  plr_iHiScore = 800;
  pplr->m_stGame.ps_iScore = 500;
  Draw();
  EXPECT_TRUE(TextsOf("800").empty());
  ASSERT_EQ(TextsOf("600").size(), 1u);
  EXPECT_EQ(TextsOf("600")[0].col, 0xFFD70000 | ALPHA);
  pplr->m_iHighScore = 0;
  Draw();
  plr_iHiScore = 0;
  EXPECT_TRUE(TextsOf("800").empty());
  ASSERT_EQ(TextsOf("500").size(), 1u);
  EXPECT_EQ(TextsOf("500")[0].col, 0xFF000000 | ALPHA);
}

// Deathmatch: the frag box is 4 digits wide without the match's information; the second row
// (mana in a score match) is drawn whatever the score setting says.
TEST_F(HUDScoresTest, DeathmatchBoxes)
{
  pplr->m_stGame.ps_iKills = 12;
  pplr->m_iMana = 4242;
  const FLOAT d = UpperDigit();
  const struct {
    INDEX iFrags, bShowMatchInfo, bShowScore;
    const char *strValue;
    INDEX ctDigits;
    const char *strSecond;
  } aCases[] = {{1, 1, 1, "12", 8, "0"}, {1, 0, 1, "12", 4, "0"}, {0, 1, 0, NULL, 8, "4242"}};
  for (const auto &c : aCases) {
    Game(0, 0, c.iFrags);
    hud_bShowMatchInfo = c.bShowMatchInfo;
    hud_bShowScore = c.bShowScore;
    Draw();
    const INDEX pixX = (INDEX)(6 + 8 + c.ctDigits * d / 2 + 18 - 8);
    std::vector<DrawCall> adc;
    for (const DrawCall &dc : m_prec->Calls("PutTextCXY")) {
      if (dc.pixX == pixX) {
        adc.push_back(dc);
      }
    }
    ASSERT_EQ(adc.size(), c.strValue != NULL ? 2u : 1u) << c.iFrags << c.bShowMatchInfo;
    if (c.strValue != NULL) {
      EXPECT_EQ(adc[0].strText, c.strValue);
    }
    EXPECT_EQ(adc.back().strText, c.strSecond);
  }
}

TEST_F(HUDScoresTest, TheLatencyIsAlwaysOpaque)
{
  hud_bShowLatency = 1;
  hud_fOpacity = 0.3f;
  pplr->m_tmLatencyAvg = 0.042f;
  Draw();
  ASSERT_EQ(TextsOf("  42ms").size(), 1u);
  const DrawCall dc = TextsOf("  42ms")[0];
  EXPECT_EQ(dc.col, 0xFFFFFFFFu);
  EXPECT_EQ(dc.strCall, "PutTextR");
  EXPECT_EQ(dc.pixX, 640);
  EXPECT_EQ(dc.pixY, 480 - (20 + 1 + 1));
}

TEST_F(HUDScoresTest, UnreadMessagesBlinkTheirIcon)
{
  pplr->m_ctUnreadMessages = 3;
  pplr->m_tmMessageAnnounced = -100.0f;
  At(20.25f);
  Draw();
  ASSERT_EQ(TextsOf("3").size(), 1u);
  ASSERT_EQ(Batches(_toMessage).size(), 1u);
  EXPECT_EQ(Batches(_toMessage)[0].aQuads[0].dq_av[0].col, 0x1F1F1F00 | ALPHA);
  hud_bShowMessages = 0;
  Draw();
  EXPECT_TRUE(Batches(_toMessage).empty());
}

// A message announced in single player makes the box jump towards the screen's centre and back
// over 3 s, brightening as it goes; in cooperative it stays where it is.
TEST_F(HUDScoresTest, AnAnnouncedMessageJumpsTowardsTheCentreAndBack)
{
  pplr->m_ctUnreadMessages = 3;
  pplr->m_tmMessageAnnounced = 20.0f;
  const FLOAT d = UpperDigit();
  const struct {
    INDEX iSingle;
    FLOAT t;   // since the announcement
    FLOAT f;   // how far it has jumped
  } aCases[] = {{1, 0.0f, 0.0f}, {1, 0.25f, 0.5f}, {1, 1.0f, 1.0f}, {1, 2.75f, 0.5f}, {1, 3.5f, 0.0f}, {0, 1.0f, 0.0f}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(testing::Message() << c.iSingle << " " << c.t);
    Game(1, c.iSingle, 0);
    At(20.0f + c.t);
    Draw();
    // at rest the box is at x 634 - 8 - 18 - 4 d'' and y 474 - (20 + 8) * 1.5 - 21 = 411; its value
    // box 2 d'' + 18 - 8 to the right; a jump takes it 15 a'' f left and 5 a'' f up (a'' 18)
    const FLOAT fX = 634.0f - 8.0f - 18.0f - 4.0f * d - 15.0f * 18.0f * c.f;
    const FLOAT fY = 411.0f - 5.0f * 18.0f * c.f;
    ASSERT_EQ(TextsOf("3").size(), 1u);
    const DrawCall dc = TextsOf("3")[0];
    EXPECT_EQ(dc.pixX, (INDEX)(fX + 2.0f * d + 18.0f - 8.0f));
    EXPECT_EQ(dc.pixY, (INDEX)fY);
    EXPECT_EQ(dc.col, LerpColor(0x4C80BB00, 0xFFFFFFFF, c.f) | ALPHA);
    ASSERT_EQ(Batches(_toMessage).size(), 1u);
    EXPECT_FLOAT_EQ(QuadX(Batches(_toMessage)[0].aQuads[0]), (FLOAT)(INDEX)fX);
    EXPECT_FLOAT_EQ(QuadY(Batches(_toMessage)[0].aQuads[0]), (FLOAT)(INDEX)fY);
  }
}

}  // namespace hudscorestests
