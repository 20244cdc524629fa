// One frame of each game kind, compared call by call with the frame kept in the test data: what
// is drawn, where (to the pixel), in which colour and with which text. ZE_UPDATE_GOLDEN=1 writes
// the frames anew.

#include "HUDTestSupport.h"

#include <Engine/Engine.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace felmortest;
using namespace hud;

namespace {

// The name of a texture of the HUD's, else "?".
std::string TextureName(const CTextureObject *pto)
{
  // The search compares addresses, so a texture object outside the table gives "?" even if it
  // shows the same file.
  for (const HUDTexture &ht : _ahtTextures) {
    if (ht.ht_pto == pto) {
      return ht.ht_strFile;
    }
  }
  return "?";
}

// The font is told by its address too; if two of these pointers are the same font, the earlier
// name wins.
std::string FontName(const CFontData *pfd)
{
  return pfd == &_fdNumbersFont ? "numbers" : pfd == _pfdDisplayFont ? "display" : pfd == _pfdConsoleFont ? "console" : "?";
}

// The frame as lines of text, rounded to the pixel.
std::string FrameText(const DrawPortRecorder &rec)
{
  std::ostringstream strm;
  char ach[256];
  for (const DrawCall &dc : rec.dr_acalls) {
    if (dc.strCall == "Lock" || dc.strCall == "Unlock") {
      continue;
    }
    if (dc.strCall == "Batch") {
      strm << "Batch " << TextureName(dc.pto) << (dc.bClamp ? " clamped" : "") << "\n";
      for (const DrawQuad &dq : dc.aQuads) {
        // Corners 0 and 2 lie diagonally opposite, which is enough to fix an upright rectangle.
        // The colour is that of corner 0.
        snprintf(ach, sizeof(ach), "  %ld %ld %ld %ld %08X\n", lroundf(dq.dq_av[0].fX), lroundf(dq.dq_av[0].fY),
                 lroundf(dq.dq_av[2].fX), lroundf(dq.dq_av[2].fY), dq.dq_av[0].col);
        strm << ach;
      }
    } else if (dc.strCall == "Fill") {
      snprintf(ach, sizeof(ach), "Fill %d %d %d %d %08X\n", dc.pixX, dc.pixY, dc.pixX1, dc.pixY1, dc.col);
      strm << ach;
    } else {
      // The buffer ends with the opening quote, and the text itself goes straight to the stream,
      // so its length is not bound by the buffer.
      snprintf(ach, sizeof(ach), "%s %d %d %08X %s %.2f '", dc.strCall.c_str(), dc.pixX, dc.pixY, dc.col,
               FontName(dc.pfd).c_str(), dc.fTextScale);
      strm << ach << dc.strText << "'\n";
    }
  }
  return strm.str();
}

}  // namespace

TEST_F(HUDTest, EachGameKindDrawsItsGoldenFrame)
{
  CPlayer *pplrOther = Join(1, "Al");
  At(20.0f);
  pplr->en_fHealth = 87;
  pplr->m_fArmor = 40;
  pplr->m_iMana = 321;
  // The player leads in the first number, 1500 to 900, but trails in the second, 12 to 14, so
  // ranking by one or the other puts the two in opposite order.
  pplr->m_stGame = {1500, 12, 3, 0, 0.0f};
  pplrOther->m_stGame = {900, 14, 5, 0, 0.0f};
  pplr->m_iHighScore = 2000;
  pplr->m_ctUnreadMessages = 2;
  pwpn->m_iAvailableWeapons = 0x7F;
  pwpn->m_iShells = 20;
  pwpn->m_iBullets = 150;
  pwpn->m_iCurrentWeapon = pwpn->m_iWantedWeapon = WEAPON_TOMMYGUN;
  // Both times are relative to the frame's 20 seconds: this one is a second past, the next ten
  // seconds ahead. Moving the clock means moving them too.
  pwpn->m_tmWeaponChangeRequired = 19.0f;
  pplr->m_tmInvisibility = 30.0f;
  const struct {
    const char *strName;
    INDEX iCooperative, iSingle, iFrags;
  } aKinds[] = {{"Single", 1, 1, 0}, {"Cooperative", 1, 0, 0}, {"ScoreMatch", 0, 0, 0}, {"FragMatch", 0, 0, 1}};
  for (const auto &k : aKinds) {
    SetSessionWord(3, k.iCooperative);
    SetSessionWord(4, k.iSingle);
    SetSessionWord(5, k.iFrags);
    Settle();
    const std::string strFrame = FrameText(Draw());
    const std::string strFile = std::string(ZE_TEST_DATA) + "/Felmor/HUD/" + k.strName + ".txt";
    // The variable only has to exist; its value is not read. The temporary stream closes the file
    // at the end of its statement, so the comparison below reads back the complete new frame.
    if (getenv("ZE_UPDATE_GOLDEN") != NULL) {
      std::ofstream(strFile) << strFrame;
    }
    std::ifstream strmGolden(strFile);
    ASSERT_TRUE(strmGolden.good()) << strFile;
    std::stringstream strmWanted;
    strmWanted << strmGolden.rdbuf();
    // the first line that differs
    std::istringstream strmA(strmWanted.str()), strmB(strFrame);
    std::string strA, strB;
    INDEX iLine = 1;
    for (;; iLine++) {
      // Both sides are read before either is tested, so they stay on the same line number. Each
      // line of a frame ends in a newline, so the side that runs out first gives an empty string,
      // and an extra line on the other side shows up as a difference.
      const bool bA = (bool)std::getline(strmA, strA), bB = (bool)std::getline(strmB, strB);
      if (!bA && !bB) {
        break;
      }
      ASSERT_EQ(strB, strA) << k.strName << " line " << iLine;
    }
  }
}
