// What the player offers the world and the effects so far: its shell settings, its appearance's
// file, and its ring of shells.

#include "../Support/GameSession.h"

#include <Engine/Base/Shell.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Player/Player.h>

#include <cstring>

using namespace felmortest;

namespace {

class PlayerTest : public GameTest {};

// Declared by the class when it loads, with their defaults.
TEST_F(PlayerTest, ClassDeclaresItsSettings)
{
  Create("Player");
  EXPECT_EQ(_pShell->GetINDEX("plr_bOnlyVrem"), 0);
  EXPECT_EQ(_pShell->GetFLOAT("gfx_fEnvParticlesDensity"), 1.0f);
  EXPECT_EQ(_pShell->GetFLOAT("gfx_fEnvParticlesRange"), 1.0f);
}

// The appearance's file lies under ModelsMP when there is one there, else under Models; the name
// may fill all 16 bytes without an end.
TEST_F(PlayerTest, AppearanceFileIsTheFirstThatExists)
{
  WriteData("ModelsMP\\Player\\Both.amc", "");
  WriteData("Models\\Player\\Both.amc", "");
  WriteData("Models\\Player\\Old.amc", "");
  const struct {
    const char *strName;
    const char *strFile;
  } aCases[] = {
    {"Both", "ModelsMP\\Player\\Both.amc"},
    {"Old", "Models\\Player\\Old.amc"},
    {"Missing", "Models\\Player\\Missing.amc"},
    {"SixteenCharsLong", "Models\\Player\\SixteenCharsLong.amc"},
  };
  for (const auto &c : aCases) {
    CPlayerSettings ps;
    memset(&ps, 0, sizeof(ps));
    memcpy(ps.ps_achModelFile, c.strName, strlen(c.strName));
    EXPECT_STREQ(ps.GetModelFilename().str_String, CTFileName::convertFromWin32(c.strFile)) << c.strName;
  }
}

// Empty when the player starts and when it is loaded; a predictor takes the ring with the player.
TEST_F(PlayerTest, ShellRingStartsEmptyAndGoesToThePredictor)
{
  CPlayer *pplr = (CPlayer *)Create("Player");
  pplr->m_iNextShell = 5;
  pplr->m_asldShells[3].sld_tmStart = 1.0f;
  pplr->Initialize(EVoid());
  EXPECT_EQ(pplr->m_iNextShell, 0);
  for (const ShellLaunchData &sld : pplr->m_asldShells) {
    EXPECT_EQ(sld.sld_tmStart, SHELL_EMPTY_TIME);
  }
  pplr->m_asldShells[7].sld_tmStart = 2.0f;
  pplr->m_iNextShell = 8;
  CPlayer *pplrPredictor = (CPlayer *)Create("Player");
  pplrPredictor->Copy(*pplr, COPY_PREDICTOR);
  EXPECT_EQ(pplrPredictor->m_iNextShell, 8);
  EXPECT_EQ(pplrPredictor->m_asldShells[7].sld_tmStart, 2.0f);
  EXPECT_EQ(Property<FLOAT>(pplr, 0x19103), 0.0f);   // m_fArmor
  EXPECT_EQ(Property<FLOAT>(pplr, 0x191A2), 0.0f);   // the damage power-up's end
}

}  // namespace
