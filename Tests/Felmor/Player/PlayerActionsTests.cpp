// The player's actions, tick by tick: the translation and turning it makes of an action, its
// movement states with their sounds, footsteps, buttons, respawning, cheats, the computer's hint,
// mana for standing still, and the connection.

#include "../Support/GameSession.h"

#include <Engine/Base/Shell.h>
#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/RoomBuilder.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/PlayerTarget.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundData.h>
#include <Engine/World/WorldTypes.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Player/PlayerGlobals.h>
#include <Felmor/Weapons/PlayerWeapons.h>
#include <Felmor/World/WorldBase.h>

#include <cmath>
#include <limits>

// This file's names, apart from those of the files compiled with it.
namespace playeractionstests {

using namespace felmortest;

namespace {

// Property ids the tests read.
const ULONG PLR_FLAGS = 0x19107, PLR_WEAPONS = 0x19110, PLR_VIEW = 0x19112, PLR_3RDVIEW = 0x19113, PLR_VIEWSTATE = 0x19114,
            PLR_GENDER = 0x19121, PLR_STATE = 0x19122, PLR_MANA = 0x19151, PLR_MANAFRACTION = 0x1915E,
            PLR_RESPAWNSTAGE = 0x19162, PLR_BOMBS = 0x191BE, PLR_LASTBOMBS = 0x191BF, PLR_BOMBFIRED = 0x191C0,
            PLR_CENTERMESSAGE = 0x19129, PLR_CENTERMESSAGEEND = 0x1912A, PLR_LASTSTEPLEFT = 0x19126,
            PLR_SPEEDEND = 0x191A3, PLR_MESSAGEHINT = 0x1912F, PLR_MESSAGEWAITING = 0x19130, PLR_ARRIVALEND = 0x19131,
            MOV_DESIREDTRANSLATION = 0x101, MOV_DESIREDROTATION = 0x102;

// The host's quick load, which a dead single-player player asks for.
INDEX gam_bQuickLoad = 0;

FLOAT3D V(FLOAT x, FLOAT y, FLOAT z)
{
  return FLOAT3D(x, y, z);
}

class PlayerActionTest : public GameTest {
protected:
  CPlayer *m_pplr = nullptr;
  CPlayerAction m_pa;   // given every tick from Step on

  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    static bool bDeclared = false;
    if (!bDeclared) {
      bDeclared = true;
      _pShell->DeclareSymbol("user INDEX gam_bQuickLoad;", &gam_bQuickLoad);
    }
    gam_bQuickLoad = 0;
    cht_bFly = cht_bGhost = cht_bInvisible = cht_bRefresh = 0;
    cht_fTranslationMultiplier = 1.0f;
    cht_iGoToMarker = -1;
    m_pa = CPlayerAction();
    m_pplr = nullptr;
    CWorldBase_DLLClass.dec_OnWorldInit(&m_wo);   // the content and surface types
  }
  void TearDown(void) override
  {
    cht_bFly = cht_bGhost = cht_bInvisible = 0;
    cht_iGoToMarker = -1;
    GameTest::TearDown();
  }
  // The world base's room around the origin, its floor of that surface type, made around the
  // player that stands there (a player started in it would telefrag itself).
  void Room(FLOAT fHeight, INDEX iFloorSurface = 0)
  {
    CEntity *penBase = Hall(FLOATaabbox3D(V(-20, 0, -20), V(20, fHeight, 20)));
    CBrushSector &bsc = penBase->en_pbrBrush->GetFirstMip()->bm_abscSectors[0];
    for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
      CBrushPolygon &bpo = bsc.bsc_abpoPolygons[i];
      if (bpo.bpo_pbplPlane->bpl_plAbsolute(2) > 0.9f) {
        bpo.bpo_bppProperties.bpp_ubSurfaceType = (UBYTE)iFloorSurface;
      }
    }
    if (m_pplr != nullptr) {
      m_pplr->Teleport(CPlacement3D(V(0, 0.1f, 0), ANGLE3D(0, 0, 0)), FALSE);
      m_pplr->en_boxNearCached = FLOATaabbox3D();   // the polygons near it found anew
      m_pplr->FindSectorsAroundEntity();
    }
  }
  // A player started in slot 0 (it stands at the origin), given empty actions until it acts.
  CPlayer *Join(void)
  {
    m_pplr = (CPlayer *)Create("Player");
    m_pplr->en_pcCharacter = CPlayerCharacter("Bo");
    PlacePlayer(0, m_pplr);
    _pNetwork->nl_psesState->sst_aptTargets[0].pt_paLastAction = CPlayerAction();
    m_pplr->Initialize(EVoid());
    Ticks(6);
    return m_pplr;
  }
  // One tick with the action m_pa.
  void Step(void)
  {
    _pNetwork->nl_psesState->sst_aptTargets[0].pt_paLastAction = m_pa;
    Tick();
  }
  void Steps(INDEX ct)
  {
    for (INDEX i = 0; i < ct; i++) {
      Step();
    }
  }
  // One tick in which the engine's content test found these contents around the player.
  void StepIn(INDEX iUp, INDEX iDown, FLOAT fImmersion)
  {
    m_pplr->en_iUpContent = iUp;
    m_pplr->en_iDnContent = iDown;
    m_pplr->en_fImmersionFactor = fImmersion;
    Step();
  }
  INDEX Flags(void) { return Property<INDEX>(m_pplr, PLR_FLAGS); }
  PlayerState State(void) { return Property<PlayerState>(m_pplr, PLR_STATE); }
  FLOAT3D Wanted(void) { return Property<FLOAT3D>(m_pplr, MOV_DESIREDTRANSLATION); }
  CPlayerWeapons &Weapons(void) { return *(CPlayerWeapons *)(CEntity *)Property<CEntityPointer>(m_pplr, PLR_WEAPONS); }
  // The name of what the sound object plays, "" when none.
  static std::string Playing(const CSoundObject &so)
  {
    return so.so_psdData == NULL || !so.IsPlaying() ? "" : std::string(so.so_psdData->GetName().str_String);
  }
  static std::string File(const char *strFile)
  {
    return CTFileName::convertFromWin32(strFile);
  }
  // A probe in place of the player's weapons, counting what the player sends them.
  CProbe *ProbeWeapons(void)
  {
    CProbe *pprWeapons = Probe();
    Property<CEntityPointer>(m_pplr, PLR_WEAPONS) = pprWeapons;
    return pprWeapons;
  }
};

/*-------------------------------------------------------------------------- turning and moving */

// The translation of an action, as the player wants it: clamped, its walk tested for falls.
TEST_F(PlayerActionTest, TranslationIsClampedAndScaled)
{
  Join();
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const struct {
    FLOAT3D vAction, vWanted;
    FLOAT fStepDown;
  } aCases[] = {
      {V(20, 0, 20), V(7.0710678f, 0, 7.0710678f), -1.0f},
      {V(5, 0, 5), V(5, 0, 5), 1.5f},
      {V(5.03f, 0, 0), V(5.03f, 0, 0), -1.0f},
      {V(-30, 0, 0), V(-10, 0, 0), -1.0f},
      {V(0, 0, -12), V(0, 0, -10), -1.0f},
      {V(fNaN, 0, 3), V(0, 0, 3), 1.5f},
      {V(2, 0, std::numeric_limits<FLOAT>::infinity()), V(2, 0, 0), 1.5f},
  };
  for (const auto &c : aCases) {
    m_pa.pa_vTranslation = c.vAction;
    Step();
    const FLOAT3D vWanted = Wanted();
    for (INDEX i = 1; i <= 3; i++) {
      EXPECT_NEAR(vWanted(i), c.vWanted(i), 1e-5f) << c.vAction(1) << " " << c.vAction(3) << " axis " << i;
    }
    EXPECT_EQ(m_pplr->en_fStepDnHeight, c.fStepDown) << c.vAction(1) << " " << c.vAction(3);
  }
  // up and down limited to 11 either way, as the flying cheat takes them
  SetSessionWord(0, 1);
  cht_bFly = 1;
  m_pa.pa_vTranslation = V(0, 30, 0);
  Steps(2);
  EXPECT_FLOAT_EQ(Wanted()(2), 11.0f);
  m_pa.pa_vTranslation = V(0, -30, 0);
  Step();
  EXPECT_FLOAT_EQ(Wanted()(2), -11.0f);
}

// The walk an action asks for, as the rules and the power-up change it: the cheats' multiplier
// only where cheats are allowed and when it is not 0; 1.3 with the knife outside cooperative
// rules; the speed power-up twice across the ground; 1.35 across the ground outside cooperative
// rules.
TEST_F(PlayerActionTest, TranslationMultipliers)
{
  Join();
  Room(4.0f);
  Steps(4);
  const struct {
    const char *strWhat;
    INDEX bCooperative, bCheats;
    FLOAT fCheatMultiplier;
    INDEX iWeapon;
    bool bSpeedPowerUp;
    FLOAT fFactor;
  } aCases[] = {
      {"cooperative", 1, 0, 2.0f, WEAPON_COLT, false, 1.0f},
      {"cheats allowed", 1, 1, 2.0f, WEAPON_COLT, false, 2.0f},
      {"cheats allowed, multiplier 0", 1, 1, 0.0f, WEAPON_COLT, false, 1.0f},
      {"cooperative, knife", 1, 0, 1.0f, WEAPON_KNIFE, false, 1.0f},
      {"deathmatch", 0, 0, 1.0f, WEAPON_COLT, false, 1.35f},
      {"deathmatch, knife", 0, 0, 1.0f, WEAPON_KNIFE, false, 1.3f * 1.35f},
      {"speed power-up", 1, 0, 1.0f, WEAPON_COLT, true, 2.0f},
      {"all of them", 0, 1, 0.5f, WEAPON_KNIFE, true, 0.5f * 1.3f * 2.0f * 1.35f},
  };
  m_pa.pa_vTranslation = V(1, 0, -2);
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    SetSessionWord(3, c.bCooperative);
    SetSessionWord(0, c.bCheats);
    cht_fTranslationMultiplier = c.fCheatMultiplier;
    Weapons().m_iCurrentWeapon = (WeaponType)c.iWeapon;
    Property<FLOAT>(m_pplr, PLR_SPEEDEND) = c.bSpeedPowerUp ? _pTimer->CurrentTick() + 10.0f : 0.0f;
    Step();
    EXPECT_NEAR(Wanted()(1), 1.0f * c.fFactor, 1e-4f);
    EXPECT_NEAR(Wanted()(3), -2.0f * c.fFactor, 1e-4f);
  }
}

// An absolute heading is this tick's turn; the raised scope slows it by its share of the view.
TEST_F(PlayerActionTest, AbsoluteAnglesBecomeTurningSpeeds)
{
  Join();
  const struct {
    bool bScope;
    FLOAT fFOV, fMaxFOV;
    FLOAT fTurn;   // of the view in one tick, for 10 degrees
  } aCases[] = {
      {false, 90.0f, 90.0f, 10.0f},
      {true, 14.2f, 90.0f, 1.5777778f},
      {true, 14.2f, 0.0f, 10.0f},
  };
  FLOAT fHeading = 0.0f;
  for (const auto &c : aCases) {
    Property<INDEX>(m_pplr, PLR_FLAGS) = c.bScope ? (Flags() | 0x400) : (Flags() & ~0x400);
    Weapons().m_fSniperFOV = c.fFOV;
    Weapons().m_fSniperMaxFOV = c.fMaxFOV;
    m_pplr->en_plViewpoint.pl_aOrientation = ANGLE3D(0, 0, 0);
    fHeading += 10.0f;
    m_pa.pa_aRotation = ANGLE3D(fHeading, 0, 0);
    Step();
    EXPECT_NEAR(m_pplr->en_plViewpoint.pl_aOrientation(1), c.fTurn, 1e-4f) << c.fFOV << " of " << c.fMaxFOV;
  }
  // moving, the body takes the view's turn in the tick: 10 degrees are 200 a second
  Property<INDEX>(m_pplr, PLR_FLAGS) = Flags() & ~0x400;
  m_pplr->en_plViewpoint.pl_aOrientation = ANGLE3D(0, 0, 0);
  m_pa.pa_vTranslation = V(0, 0, -3);
  m_pa.pa_aRotation = ANGLE3D(fHeading + 10.0f, 0, 0);
  Step();
  EXPECT_NEAR(Property<ANGLE3D>(m_pplr, MOV_DESIREDROTATION)(1), 200.0f, 1e-3f);
}

// A still body turns only by what the view passes 45 degrees; a moving one takes it all.
TEST_F(PlayerActionTest, BodyFollowsTheView)
{
  Join();
  Room(4.0f);
  Steps(4);
  m_pa.pa_aRotation = ANGLE3D(60, 0, 0);
  Step();
  EXPECT_NEAR(m_pplr->en_plViewpoint.pl_aOrientation(1), 45.0f, 1e-4f);
  EXPECT_NEAR(m_pplr->GetPlacement().pl_aOrientation(1), 15.0f, 1e-3f);
  m_pa.pa_aRotation = ANGLE3D(80, 0, 0);
  m_pa.pa_vTranslation = V(0, 0, -3);
  Step();
  EXPECT_NEAR(m_pplr->en_plViewpoint.pl_aOrientation(1), 0.0f, 1e-4f);
  EXPECT_NEAR(m_pplr->GetPlacement().pl_aOrientation(1), 80.0f, 1e-3f);
}

// 20 mana a second at rest, none at 20 m/s, half at 10 m/s through the fraction.
TEST_F(PlayerActionTest, ManaForStandingStill)
{
  Join();
  Room(4.0f);
  Steps(4);
  INDEX iMana = Property<INDEX>(m_pplr, PLR_MANA);
  for (INDEX i = 0; i < 5; i++) {
    Step();
    EXPECT_EQ(Property<INDEX>(m_pplr, PLR_MANA), ++iMana);
  }
  // flying through the room at a speed that the translation multiplier sets
  SetSessionWord(0, 1);
  cht_bFly = 1;
  const struct {
    FLOAT fMultiplier;
    INDEX ctManaIn4Ticks;
  } aCases[] = {{2.0f, 0}, {1.0f, 2}};
  for (const auto &c : aCases) {
    cht_fTranslationMultiplier = c.fMultiplier;
    m_pa.pa_vTranslation = V(0, 0, -10);
    Steps(4);   // up to speed
    ASSERT_NEAR(m_pplr->en_vCurrentTranslation.Length(), 10.0f * c.fMultiplier, 1e-3f);
    Property<FLOAT>(m_pplr, PLR_MANAFRACTION) = 0.0f;
    iMana = Property<INDEX>(m_pplr, PLR_MANA);
    for (INDEX i = 0; i < 4; i++) {
      Step();
      EXPECT_EQ(Property<INDEX>(m_pplr, PLR_MANA), iMana + (c.ctManaIn4Ticks * (i + 1)) / 4) << c.fMultiplier << " " << i;
    }
    m_pplr->Teleport(CPlacement3D(V(0, 1, 0), ANGLE3D(0, 0, 0)), FALSE);
  }
}

/*-------------------------------------------------------------------------- states */

// The states the contents around the player and the up control ask for, tick by tick.
TEST_F(PlayerActionTest, MovementStates)
{
  Join();
  Room(4.0f);
  Steps(4);
  ASSERT_EQ(State(), PS_STAND);
  // crouching: the small box, low eyes, slow and no up
  m_pa.pa_vTranslation = V(5, -1, 5);
  Step();
  EXPECT_EQ(State(), PS_CROUCH);
  EXPECT_EQ(m_pplr->GetCollisionBoxIndex(), 1);
  EXPECT_FLOAT_EQ(m_pplr->en_plViewpoint.pl_vPosition(2), 0.7f);
  EXPECT_NEAR(Wanted()(1), 2.0f, 1e-5f);
  EXPECT_EQ(Wanted()(2), 0.0f);
  m_pa.pa_vTranslation = V(0, 0, 0);
  Step();
  EXPECT_EQ(State(), PS_STAND);
  EXPECT_EQ(m_pplr->GetCollisionBoxIndex(), 0);
  EXPECT_FLOAT_EQ(m_pplr->en_plViewpoint.pl_vPosition(2), 1.9f);

  // water to the waist: swimming at once with the box that fits, light, no up for half a second
  Property<INDEX>(m_pplr, PLR_GENDER) = 1;
  m_pa.pa_vTranslation = V(0, 5, 0);
  StepIn(0, 1, 0.6f);
  EXPECT_EQ(State(), PS_SWIM);
  EXPECT_EQ(m_pplr->GetCollisionBoxIndex(), 2);   // 3 at once, 2 at the tick's move
  EXPECT_FLOAT_EQ(m_pplr->en_plViewpoint.pl_vPosition(2), 0.4f);
  EXPECT_EQ(m_pplr->en_fDensity, 500.0f);
  EXPECT_EQ(Playing(m_pplr->m_soWater), File("SoundsMP\\Player\\Female\\WaterEnter.wav"));
  for (INDEX i = 0; i < 9; i++) {
    EXPECT_EQ(Wanted()(2), 0.0f) << i;
    StepIn(0, 1, 0.6f);
  }
  // half a second after the swim began (the ticks' times are exact multiples of the quantum)
  StepIn(0, 1, 0.6f);
  EXPECT_NEAR(Wanted()(2), 2.5f, 1e-5f);   // up at half the speed
  StepIn(0, 1, 0.6f);
  // under water: diving with the underwater loop and bubbles
  const FLOAT tmBubbles = Property<FLOAT>(m_pplr, 0x19127);
  StepIn(1, 1, 1.0f);
  EXPECT_EQ(State(), PS_DIVE);
  EXPECT_EQ(m_pplr->en_plViewpoint.pl_vPosition(2), 0.0f);
  EXPECT_EQ(Playing(m_pplr->m_soUnderwater), File("Sounds\\Player\\Underwater.wav"));
  EXPECT_EQ(m_pplr->m_soUnderwater.so_slFlags & 0xFF, 23u);
  EXPECT_EQ(Playing(m_pplr->m_soFootLeft), File("SoundsMP\\Player\\Female\\DiveIn.wav"));
  EXPECT_EQ(m_pplr->en_fDensity, 500.0f);
  StepIn(1, 1, 1.0f);
  EXPECT_EQ(m_pplr->en_fDensity, 1000.0f);
  m_pa.pa_vTranslation = V(0, 0, 0);
  while (_pTimer->CurrentTick() < tmBubbles + 0.01f) {
    StepIn(1, 1, 1.0f);
  }
  EXPECT_EQ(Playing(m_pplr->m_soBubbles), File("Sounds\\Player\\Bubbles.wav"));
  // out of the water: the loop ends
  StepIn(0, 0, 1.0f);
  EXPECT_EQ(State(), PS_STAND);
  EXPECT_EQ(Playing(m_pplr->m_soUnderwater), "");
  EXPECT_EQ(Playing(m_pplr->m_soWater), File("SoundsMP\\Player\\Female\\WaterLeave.wav"));
}

// A box that does not fit keeps the state: crouched under a low ceiling, the player stays so.
TEST_F(PlayerActionTest, BlockedBoxKeepsTheState)
{
  Join();
  Room(1.3f);
  m_pa.pa_vTranslation = V(0, -1, 0);
  Steps(2);
  ASSERT_EQ(State(), PS_CROUCH);
  m_pa.pa_vTranslation = V(0, 0, 0);
  Steps(3);
  EXPECT_EQ(State(), PS_CROUCH);
  EXPECT_EQ(m_pplr->GetCollisionBoxIndex(), 1);
}

// Half a second without ground is a fall; landing sounds; a jump waits for the up control's release.
TEST_F(PlayerActionTest, FallingLandingAndJumping)
{
  Join();
  Room(10.0f);
  Steps(4);
  m_pplr->Teleport(CPlacement3D(V(0, 6, 0), ANGLE3D(0, 0, 0)), FALSE);
  INDEX ctTicks = 0;
  while (State() != PS_FALL && ctTicks < 20) {
    Step();
    ctTicks++;
  }
  EXPECT_GE(ctTicks, 10);   // the first tick still stood where the player was
  EXPECT_LE(ctTicks, 11);
  while (State() == PS_FALL && ctTicks < 60) {
    Step();
    ctTicks++;
  }
  EXPECT_EQ(State(), PS_STAND);
  EXPECT_EQ(Playing(m_pplr->m_soFootLeft), File("Sounds\\Player\\Land.wav"));

  // up held: one jump, then none until it is released
  Steps(4);
  m_pa.pa_vTranslation = V(0, 10, 0);
  INDEX ctJumps = 0;
  for (INDEX i = 0; i < 60; i++) {
    const FLOAT tmJumped = m_pplr->en_tmJumped;
    Step();
    ctJumps += m_pplr->en_tmJumped != tmJumped;
  }
  EXPECT_EQ(ctJumps, 1);
  EXPECT_EQ(Playing(m_pplr->m_soVoice), File("Sounds\\Player\\Jump.wav"));
  m_pa.pa_vTranslation = V(0, 0, 0);
  Step();
  m_pa.pa_vTranslation = V(0, 10, 0);
  const FLOAT tmJumped = m_pplr->en_tmJumped;
  Steps(2);
  EXPECT_NE(m_pplr->en_tmJumped, tmJumped);
}

// Steps by the ground's surface, left and right in turn, one every walking delay.
TEST_F(PlayerActionTest, FootstepsBySurface)
{
  const struct {
    INDEX iSurface;   // of the floor; -1 shallow water
    INDEX iGender;
    const char *strLeft, *strRight;
  } aCases[] = {
      {9, 0, "Sounds\\Player\\WalkSandL.wav", "Sounds\\Player\\WalkSandR.wav"},
      {18, 0, "SoundsMP\\Player\\WalkWoodL.wav", "SoundsMP\\Player\\WalkWoodR.wav"},
      {0, 0, "Sounds\\Player\\WalkL.wav", "Sounds\\Player\\WalkR.wav"},
      {-1, 0, "Sounds\\Player\\WalkWaterL.wav", "Sounds\\Player\\WalkWaterR.wav"},
      {9, 1, "SoundsMP\\Player\\Female\\WalkSandL.wav", "SoundsMP\\Player\\Female\\WalkSandR.wav"},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.iSurface);
    SetUp();
    Join();
    Room(4.0f, c.iSurface < 0 ? 0 : c.iSurface);
    Property<INDEX>(m_pplr, PLR_GENDER) = c.iGender;
    Steps(4);
    m_pa.pa_vTranslation = V(0, 0, -3);
    struct StepSound {
      INDEX iTick;
      bool bLeft;
      std::string strSound;
    };
    std::vector<StepSound> aSteps;
    for (INDEX i = 0; i < 40; i++) {
      const FLOAT tmLast = Property<FLOAT>(m_pplr, 0x19125);
      if (c.iSurface < 0) {
        StepIn(0, 1, 0.2f);
      } else {
        Step();
      }
      if (Property<FLOAT>(m_pplr, 0x19125) != tmLast) {
        const bool bLeft = Property<BOOL>(m_pplr, PLR_LASTSTEPLEFT);   // set by a left step
        aSteps.push_back({i, bLeft, Playing(bLeft ? m_pplr->m_soFootLeft : m_pplr->m_soFootRight)});
      }
    }
    ASSERT_GE(aSteps.size(), 3u);
    for (size_t i = 0; i < aSteps.size(); i++) {
      EXPECT_EQ(aSteps[i].strSound, File(aSteps[i].bLeft ? c.strLeft : c.strRight)) << i;
      if (i > 0) {
        EXPECT_EQ(aSteps[i].iTick - aSteps[i - 1].iTick, 10) << i;
        EXPECT_NE(aSteps[i].bLeft, aSteps[i - 1].bLeft) << i;
      }
    }
    TearDown();
  }
}

// The rhythm of the steps in the player's properties, which every machine keeps alike, goes at
// the walking delay's default whatever this machine sets; the sounds this machine plays go at its
// own delay, left and right in turn.
TEST_F(PlayerActionTest, StepsEveryMachineKeepsFollowNoMachinesDelay)
{
  std::vector<std::pair<FLOAT, BOOL>> aaRhythms[2];
  std::vector<INDEX> aiOwnSteps;
  for (INDEX iRun = 0; iRun < 2; iRun++) {
    SetUp();
    plr_fWalkSoundDelay = iRun == 0 ? 0.5f : 0.2f;
    Join();
    Room(4.0f, 0);
    Steps(4);
    m_pa.pa_vTranslation = V(0, 0, -3);
    const INDEX iStart = TickOf(_pTimer->CurrentTick());
    for (INDEX i = 0; i < 40; i++) {
      const FLOAT tmOwn = m_pplr->m_tmLocalStep;
      Step();
      // the tick of the last step, from the first of the walk, and its foot
      const INDEX iLast = INDEX(TickOf(Property<FLOAT>(m_pplr, 0x19125))) - iStart;
      aaRhythms[iRun].push_back({FLOAT(iLast < 0 ? -1 : iLast), Property<BOOL>(m_pplr, PLR_LASTSTEPLEFT)});
      if (iRun == 1 && m_pplr->m_tmLocalStep != tmOwn) {
        aiOwnSteps.push_back(i);
        const CSoundObject &so = m_pplr->m_bLocalStepLeft ? m_pplr->m_soFootLeft : m_pplr->m_soFootRight;
        EXPECT_EQ(Playing(so), File(m_pplr->m_bLocalStepLeft ? "Sounds\\Player\\WalkL.wav" : "Sounds\\Player\\WalkR.wav"));
      }
    }
    TearDown();
  }
  plr_fWalkSoundDelay = 0.5f;
  EXPECT_EQ(aaRhythms[1], aaRhythms[0]);
  ASSERT_GE(aiOwnSteps.size(), 5u);
  for (size_t i = 1; i < aiOwnSteps.size(); i++) {
    EXPECT_EQ(aiOwnSteps[i] - aiOwnSteps[i - 1], 4) << i;
  }
}

/*-------------------------------------------------------------------------- buttons */

TEST_F(PlayerActionTest, ButtonsGoToTheWeapons)
{
  Join();
  CPlayerWeapons &wpn = Weapons();
  CProbe *pprWeapons = ProbeWeapons();
  const struct {
    ULONG ulButtons;   // pressed for a tick, then released
    SLONG slEvent;
    INDEX ctEvents;
    INDEX iWeapon;     // of ESelectWeapon
  } aCases[] = {
      {3 << 14, EVENTCODE_ESelectWeapon, 1, 3},
      {0x4, EVENTCODE_ESelectWeapon, 1, -1},
      {0x8, EVENTCODE_ESelectWeapon, 1, -2},
      {0x10, EVENTCODE_ESelectWeapon, 1, -3},
      {0x1, EVENTCODE_EFireWeapon, 1, 0},
      {0x1, EVENTCODE_EReleaseWeapon, 1, 0},
      {0x2, EVENTCODE_EReloadWeapon, 1, 0},
  };
  for (const auto &c : aCases) {
    pprWeapons->Forget();
    m_pa.pa_ulButtons = c.ulButtons;
    Step();
    if (c.slEvent == EVENTCODE_EReloadWeapon) {
      EXPECT_EQ(pprWeapons->Count(c.slEvent), 0) << "reload acts on release";
    }
    Steps(2);
    m_pa.pa_ulButtons = 0;
    Steps(2);
    EXPECT_EQ(pprWeapons->Count(c.slEvent), c.ctEvents) << std::hex << c.ulButtons;
    if (c.slEvent == EVENTCODE_ESelectWeapon) {
      ASSERT_NE(pprWeapons->Last<ESelectWeapon>(c.slEvent), nullptr);
      EXPECT_EQ(pprWeapons->Last<ESelectWeapon>(c.slEvent)->iWeapon, c.iWeapon);
    }
  }
  // the raised scope takes next for a step of its zoom, which keeps it raised
  Property<CEntityPointer>(m_pplr, PLR_WEAPONS) = &wpn;
  wpn.m_bSniping = TRUE;
  wpn.m_fSniperFOV = 28.0f;
  wpn.m_iCurrentWeapon = WEAPON_SNIPER;
  wpn.m_iWantedWeapon = WEAPON_SNIPER;
  m_pa.pa_ulButtons = 0x4;
  Step();
  EXPECT_EQ(Flags() & 0x400, 0x400);
  EXPECT_EQ(wpn.m_iWantedWeapon, WEAPON_SNIPER);
  EXPECT_FLOAT_EQ(wpn.m_fSniperFOV, 53.1f);
  // each button asks whether the scope is raised: next lowers a scope raised at the widest view,
  // and previous, pressed with it, then takes the previous weapon
  m_pa.pa_ulButtons = 0;
  Step();
  wpn.m_fSniperFOV = 90.0f;
  m_pa.pa_ulButtons = 0x4 | 0x8;
  Step();
  EXPECT_FALSE(wpn.m_bSniping);
  EXPECT_FLOAT_EQ(wpn.m_fSniperFOV, 90.0f);
  EXPECT_NE(wpn.m_iWantedWeapon, WEAPON_SNIPER);
}

// Use reads an active message holder aimed at from closer than its distance, once, whatever its
// message, even none; from farther, or while it is not active, nothing.
TEST_F(PlayerActionTest, UseReadsAMessageHolder)
{
  Join();
  const INDEX ctBefore = m_pplr->m_acmiMessages.Count();
  const struct {
    const char *strCase;
    const char *strMessage;
    FLOAT fDistance;
    BOOL bActive;
    INDEX ctAfter;   // messages the player was given, after two presses
  } aCases[] = {
    {"close", "Data/Messages/Information/Door.txt", 1.5f, TRUE, 1},
    {"no message", "", 1.5f, TRUE, 2},
    {"too far", "Data/Messages/Information/Gate.txt", 2.5f, TRUE, 2},
    {"inactive", "Data/Messages/Information/Gate.txt", 1.5f, FALSE, 2},
  };
  for (const auto &c : aCases) {
    CEntity *penHolder = Create("MessageHolder");
    Property<CTFileName>(penHolder, 0xE202) = CTString(c.strMessage);
    Property<BOOL>(penHolder, 0xE205) = c.bActive;
    penHolder->Initialize(EVoid());
    for (INDEX iPress = 0; iPress < 2; iPress++) {
      Weapons().m_penRayHit = penHolder;
      Weapons().m_fRayHitDistance = c.fDistance;
      m_pa.pa_ulButtons = 0x20;
      Step();
      m_pa.pa_ulButtons = 0;
      Step();
    }
    EXPECT_EQ(m_pplr->m_acmiMessages.Count() - ctBefore, c.ctAfter) << c.strCase;
  }
  EXPECT_FALSE(m_pplr->m_bComputerOpened);
}

// Centre view turns the pitch back, at most 900 degrees a second; the view button toggles the
// third-person view.
TEST_F(PlayerActionTest, CentreViewAndThirdPerson)
{
  Join();
  Room(4.0f);
  m_pplr->en_plViewpoint.pl_aOrientation = ANGLE3D(0, 80, 0);
  m_pa.pa_ulButtons = 0x100;
  Step();
  EXPECT_NEAR(m_pplr->en_plViewpoint.pl_aOrientation(2), 35.0f, 1e-3f);
  Step();
  EXPECT_NEAR(m_pplr->en_plViewpoint.pl_aOrientation(2), 0.0f, 1e-3f);

  m_pa.pa_ulButtons = 0x80;
  Step();
  CEntityPointer penView = Property<CEntityPointer>(m_pplr, PLR_3RDVIEW);
  ASSERT_NE((CEntity *)penView, nullptr);
  EXPECT_TRUE(IsOfClass(penView, "Player View"));
  EXPECT_EQ(Property<INDEX>(penView, 0x19302), 3);
  EXPECT_EQ(Property<INDEX>(m_pplr, PLR_VIEWSTATE), 3);
  Step();   // held: nothing more
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(m_pplr, PLR_3RDVIEW), (CEntity *)penView);
  m_pa.pa_ulButtons = 0;
  Step();
  m_pa.pa_ulButtons = 0x80;
  Steps(2);
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(m_pplr, PLR_3RDVIEW), nullptr);
  EXPECT_EQ(Property<INDEX>(m_pplr, PLR_VIEWSTATE), 0);
  EXPECT_TRUE(penView->GetFlags() & ENF_DELETED);
}

TEST_F(PlayerActionTest, BombsFireOnceInFourSeconds)
{
  Join();
  m_pa.pa_ulButtons = 0x2000;
  Step();
  EXPECT_EQ(Property<FLOAT>(m_pplr, PLR_BOMBFIRED), -10.0f);
  m_pa.pa_ulButtons = 0;
  Step();
  Property<INDEX>(m_pplr, PLR_BOMBS) = 2;
  m_pa.pa_ulButtons = 0x2000;
  Step();
  EXPECT_EQ(Property<INDEX>(m_pplr, PLR_BOMBS), 1);
  EXPECT_EQ(Property<INDEX>(m_pplr, PLR_LASTBOMBS), 2);
  EXPECT_FLOAT_EQ(Property<FLOAT>(m_pplr, PLR_BOMBFIRED), _pTimer->CurrentTick());
  m_pa.pa_ulButtons = 0;
  Step();
  m_pa.pa_ulButtons = 0x2000;
  Step();
  EXPECT_EQ(Property<INDEX>(m_pplr, PLR_BOMBS), 1);   // within 4 s
}

/*-------------------------------------------------------------------------- death */

class PlayerRespawnTest : public PlayerActionTest {
protected:
  // The player killed, and past the 1.2 s its death waits, fire held all along.
  void DieHoldingFire(void)
  {
    m_pplr->ReceiveDamage(m_pplr, DMT_EXPLOSION, 10000.0f, V(0, 0, 0), V(0, 1, 0));
    m_pa.pa_ulButtons = 0x1;
    Steps(30);
    ASSERT_FALSE(m_pplr->GetFlags() & ENF_ALIVE);
    ASSERT_EQ(Property<INDEX>(m_pplr, PLR_RESPAWNSTAGE), 1);
  }
  void ClickFire(void)
  {
    m_pa.pa_ulButtons = 0x1;
    Step();
    m_pa.pa_ulButtons = 0;
    Steps(2);
  }
};

TEST_F(PlayerRespawnTest, DeathmatchNeedsAFreshClick)
{
  SetSessionWord(3, 0);
  SetSessionWord(4, 0);
  Join();
  DieHoldingFire();
  m_pa.pa_ulButtons = 0;
  Steps(3);
  EXPECT_FALSE(m_pplr->GetFlags() & ENF_ALIVE);
  EXPECT_EQ(Property<INDEX>(m_pplr, PLR_RESPAWNSTAGE), 2);
  ClickFire();
  EXPECT_TRUE(m_pplr->GetFlags() & ENF_ALIVE);
}

TEST_F(PlayerRespawnTest, SinglePlayerLoadsTheQuickSave)
{
  Join();
  DieHoldingFire();
  m_pa.pa_ulButtons = 0;
  Step();
  EXPECT_EQ(gam_bQuickLoad, 0);
  ClickFire();
  EXPECT_EQ(gam_bQuickLoad, 1);
  EXPECT_FALSE(m_pplr->GetFlags() & ENF_ALIVE);
}

// Credits of a cooperative game: taken one a respawn, then none and no respawn.
TEST_F(PlayerRespawnTest, CooperativeCredits)
{
  SetSessionWord(4, 0);
  SetSessionWord(3, 1);
  SetSessionWord(31, 2);
  SetSessionWord(32, 2);
  Join();
  const char *astrAfter[] = {"  1 credits left\n", "  no more credits left!\n"};
  for (const char *strAfter : astrAfter) {
    DieHoldingFire();
    Console();
    m_pa.pa_ulButtons = 0;
    Step();
    ClickFire();
    EXPECT_TRUE(m_pplr->GetFlags() & ENF_ALIVE) << strAfter;
    EXPECT_EQ(Console(), std::string("^oBo^r is riding the gun again\n") + strAfter);
  }
  DieHoldingFire();
  Console();
  m_pa.pa_ulButtons = 0;
  Step();
  ClickFire();
  EXPECT_FALSE(m_pplr->GetFlags() & ENF_ALIVE);
  EXPECT_EQ(Console(), "^oBo^r rests in peace - out of credits\n");
  EXPECT_EQ(((INDEX *)_pNetwork->nl_aubSessionProperties)[32], 0);
}

// Without credits a cooperative player stays dead; holding reload drops the respawn in place.
TEST_F(PlayerRespawnTest, NoCreditsNoRespawn)
{
  SetSessionWord(4, 0);
  SetSessionWord(3, 1);
  SetSessionWord(31, 0);
  Join();
  DieHoldingFire();
  Property<INDEX>(m_pplr, PLR_FLAGS) = Flags() | 0x800;
  m_pa.pa_ulButtons = 0x2;
  Step();
  m_pa.pa_ulButtons = 0x3;
  Step();
  m_pa.pa_ulButtons = 0x2;
  Steps(3);
  EXPECT_FALSE(m_pplr->GetFlags() & ENF_ALIVE);
  EXPECT_EQ(Flags() & 0x800, 0);
}

/*-------------------------------------------------------------------------- hint, cheats, connection */

// A message counts as arrived at an action within two ticks of the arrival's end, 0 while none
// is due: so a player acting within the game's first two ticks finds one, and the hint follows
// about a second later, once the player never opened the computer. A player whose first action
// comes after those ticks (its start takes 0.2 s) finds none. The level's end takes back a message
// on its way.
TEST_F(PlayerActionTest, MessageHintAfterASecond)
{
  for (INDEX bComputer = 0; bComputer < 2; bComputer++) {
    SCOPED_TRACE(bComputer);
    SetUp();
    Join();
    Steps(30);
    EXPECT_EQ(std::string(Property<CTString>(m_pplr, PLR_CENTERMESSAGE).str_String), "");
    // the same player acting from the game's first tick on: the clock set back to 0
    for (INDEX iTick = 1; iTick <= 30; iTick++) {
      m_pa.pa_ulButtons = bComputer && iTick == 1 ? 0x40 : 0;
      _pNetwork->nl_psesState->sst_aptTargets[0].pt_paLastAction = m_pa;
      TickAt(TickTime(iTick));
    }
    const std::string strMessage = Property<CTString>(m_pplr, PLR_CENTERMESSAGE).str_String;
    if (bComputer) {
      EXPECT_EQ(strMessage, "");
    } else {
      EXPECT_EQ(strMessage, "Press USE to read the message!");
      // the arrival is due at the first two ticks, the hint a second after the second of them, and
      // given on every tick within two ticks of that, the last two ticks after it; it stays 5 s
      EXPECT_NEAR(Property<FLOAT>(m_pplr, PLR_CENTERMESSAGEEND), 1.0f + 2.0f * CTimer::TickQuantum + 5.0f, 0.06f);
    }
    // a message on its way at the level's end is taken back
    Property<FLOAT>(m_pplr, PLR_ARRIVALEND) = _pTimer->CurrentTick() + 2.0f;
    Property<BOOL>(m_pplr, PLR_MESSAGEWAITING) = TRUE;
    m_pplr->RecordEndOfLevelData();
    EXPECT_EQ(Property<FLOAT>(m_pplr, PLR_ARRIVALEND), 0.0f);
    EXPECT_EQ(Property<FLOAT>(m_pplr, PLR_MESSAGEHINT), 0.0f);
    EXPECT_FALSE(Property<BOOL>(m_pplr, PLR_MESSAGEWAITING));
    cmp_ppenPlayer = NULL;
    TearDown();
  }
}

TEST_F(PlayerActionTest, CheatsActOnlyWhereAllowed)
{
  Join();
  Step();
  const ULONG ulPhysics = m_pplr->GetPhysicsFlags(), ulCollision = m_pplr->GetCollisionFlags();
  ASSERT_EQ(ulPhysics & 0x3, 0x3u);
  ASSERT_EQ(ulCollision & 0xC00, 0xC00u);
  // not allowed: nothing
  cht_bGhost = 1;
  cht_bRefresh = 1;
  m_pplr->en_fHealth = 50.0f;
  Step();
  EXPECT_EQ(m_pplr->GetPhysicsFlags() & 0x3, 0x3u);
  EXPECT_EQ(m_pplr->en_fHealth, 50.0f);
  EXPECT_EQ(cht_bRefresh, 1);
  // allowed
  SetSessionWord(0, 1);
  cht_bInvisible = 1;
  Step();
  EXPECT_EQ(m_pplr->GetPhysicsFlags() & 0x3, 0u);
  EXPECT_EQ(m_pplr->GetCollisionFlags(), ulCollision & ~0xC00);
  EXPECT_EQ(m_pplr->en_fHealth, 100.0f);
  EXPECT_EQ(cht_bRefresh, 0);
  EXPECT_TRUE(m_pplr->GetFlags() & 0x1000);
  cht_bGhost = 0;
  cht_bInvisible = 0;
  Step();
  EXPECT_EQ(m_pplr->GetPhysicsFlags() & 0x3, 0x3u);
  EXPECT_EQ(m_pplr->GetCollisionFlags(), ulCollision);
  EXPECT_FALSE(m_pplr->GetFlags() & 0x1000);
}

// The go-to-marker cheat, whatever the cheat words: a rebirth at the marker of the group; none
// there ends it.
TEST_F(PlayerActionTest, GoToMarkerCheat)
{
  const struct {
    INDEX iCoop, iCheats;
    const char *strGroup;
    bool bRebirth;
    INDEX iAfter;
  } aCases[] = {
      {1, 1, "3", true, -1},   // the rebirth at the marker ends it
      {1, 1, "4", false, -1},
      {0, 1, "3", true, -1},
      {1, 0, "3", true, -1},   // cheats not allowed
      {0, 0, "3", true, -1},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(std::string(c.strGroup) + (c.iCheats ? ", cheats" : ", no cheats"));
    SetUp();
    SetSessionWord(4, 0);
    SetSessionWord(3, c.iCoop);
    SetSessionWord(0, c.iCheats);
    CEntity *penMarker = Create("PlayerMarker");
    Property<CTString>(penMarker, 0x19405) = c.strGroup;
    penMarker->Initialize(EVoid());
    Join();
    m_pplr->en_fHealth = 50.0f;
    cht_iGoToMarker = 3;
    Steps(2);
    EXPECT_EQ(m_pplr->en_fHealth == 100.0f, c.bRebirth);   // reborn with full health
    EXPECT_EQ(cht_iGoToMarker, c.iAfter);
    EXPECT_STREQ(Property<CTString>(penMarker, 0xCA01).str_String, (std::string("Player Start - ") + c.strGroup).c_str());
    cht_iGoToMarker = -1;
    TearDown();
  }
}

// A tick without an action leaves the player unconnected, stopped; the next action connects it.
TEST_F(PlayerActionTest, TickWithoutActionDisconnects)
{
  Join();
  Room(4.0f);
  m_pa.pa_vTranslation = V(0, 0, -5);
  Steps(3);
  CPlayerTarget &pt = _pNetwork->nl_psesState->sst_aptTargets[0];
  pt.pt_bActive = FALSE;
  Tick();
  pt.pt_bActive = TRUE;
  EXPECT_EQ(Flags() & 0x180, 0x100);
  EXPECT_EQ(m_pplr->GetPhysicsFlags() & 0x3, 0u);
  EXPECT_EQ(m_pplr->GetCollisionFlags() & 0xC00, 0u);
  EXPECT_EQ(m_pplr->en_vCurrentTranslation.Length(), 0.0f);
  Step();
  EXPECT_EQ(Flags() & 0x100, 0);
  EXPECT_EQ(m_pplr->GetPhysicsFlags() & 0x3, 0x3u);
  EXPECT_EQ(m_pplr->GetCollisionFlags() & 0xC00, 0xC00u);
}

}  // namespace

}  // namespace playeractionstests
