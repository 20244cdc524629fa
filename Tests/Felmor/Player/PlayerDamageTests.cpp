// The player's wounds: which damage it ignores, how armour and the session's strength share it
// out, how bursts of hits push, when blood sprays and stains appear, what it says and how a body
// bursts.

#include "../Support/GameSession.h"

#include <Engine/Base/Timer.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundData.h>
#include <Felmor/Player/Player.h>

#include <cmath>

// This file's names, apart from those of the files compiled with it.
namespace playerdamagetests {

using namespace felmortest;

namespace {

const ULONG PLR_ARMOR = 0x19103, PLR_STATE = 0x19122, PLR_DAMAGEAMOUNT = 0x1911B, PLR_LASTWOUNDSOUND = 0x1911D, PLR_VDAMAGE = 0x19135,
            PLR_LASTSTAIN = 0x19196;
const ULONG SPRAY_DIRECTION = 0x25B03, SPRAY_POWER = 0x25B06, EFFECT_TYPE = 0x25901, EFFECT_STRETCH = 0x25907;

class PlayerDamageTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    cht_bGod = 0;
  }
  // A player joined in that slot and started, as far from the world's origin as asked.
  CPlayer *Join(INDEX iSlot, const char *strName = "Bo")
  {
    return (CPlayer *)JoinPlayer(iSlot, strName);
  }
  static void Hit(CPlayer *pplr, CEntity *penInflictor, DamageType dmt, FLOAT fDamage,
                  const FLOAT3D &vDirection = FLOAT3D(1, 0, 0), const FLOAT3D &vHitOffset = FLOAT3D(0.3f, 1, 0))
  {
    pplr->ReceiveDamage(penInflictor, dmt, fDamage, pplr->GetPlacement().pl_vPosition + vHitOffset, vDirection);
  }
};

// Each case in a session of its own: what 30 points (or the case's) leave of 100 health and the
// armour, from a test inflictor, the player itself or another player.
TEST_F(PlayerDamageTest, ArmourStrengthAndTheDamageThatIsIgnored)
{
  enum Inflictor { BY_PROBE, BY_SELF, BY_OTHER };
  const struct {
    const char *strCase;
    Inflictor eBy;
    DamageType dmt;
    FLOAT fArmor;
    INDEX iDifficulty;
    FLOAT fStrength;        // word 25
    FLOAT fProtection;      // word 33
    void (*pSetUp)(CPlayer *pplr, GameTest *pgt);
    FLOAT fHealthAfter, fArmorAfter;
  } aCases[] = {
      {"armour takes two thirds", BY_PROBE, DMT_BULLET, 10, 1, 1, 0, nullptr, 80, 0},
      {"drowning spares the armour", BY_PROBE, DMT_DROWNING, 10, 1, 1, 0, nullptr, 70, 10},
      {"own rocket, easy", BY_SELF, DMT_EXPLOSION, 0, 0, 1, 0, nullptr, 200, 0},
      {"own rocket, normal, strength 2", BY_SELF, DMT_EXPLOSION, 0, 1, 2, 0, nullptr, 70, 0},
      {"own rocket, normal, strength 0.5", BY_SELF, DMT_EXPLOSION, 0, 1, 0.5f, 0, nullptr, 85, 0},
      {"another's rocket, strength 2", BY_PROBE, DMT_EXPLOSION, 0, 1, 2, 0, nullptr, 40, 0},
      {"own chainsaw", BY_SELF, DMT_CHAINSAW, 0, 3, 1, 0, nullptr, 100, 0},
      {"own close range", BY_SELF, DMT_CLOSERANGE, 0, 3, 1, 0, nullptr, 100, 0},
      {"unconnected", BY_PROBE, DMT_BULLET, 10, 1, 1, 0,
       [](CPlayer *pplr, GameTest *) { pplr->m_ulFlags |= 0x100; }, 100, 10},
      {"god mode, cheats enabled", BY_PROBE, DMT_BULLET, 10, 1, 1, 0,
       [](CPlayer *, GameTest *) {
         cht_bGod = 1;
         ((INDEX *)_pNetwork->nl_aubSessionProperties)[0] = 1;
       },
       100, 10},
      {"god mode, cheats not enabled", BY_PROBE, DMT_BULLET, 0, 1, 1, 0,
       [](CPlayer *, GameTest *) { cht_bGod = 1; }, 70, 0},
      {"invulnerable to bullets", BY_PROBE, DMT_BULLET, 0, 1, 1, 0,
       [](CPlayer *pplr, GameTest *) { pplr->m_tmInvulnerability = 100.0f; }, 100, 0},
      {"invulnerable, abyss", BY_PROBE, DMT_ABYSS, 0, 1, 1, 0,
       [](CPlayer *pplr, GameTest *) { pplr->m_tmInvulnerability = 100.0f; }, 70, 0},
      {"invulnerable, telefrag", BY_PROBE, DMT_TELEPORT, 0, 1, 1, 0,
       [](CPlayer *pplr, GameTest *) { pplr->m_tmInvulnerability = 100.0f; }, 70, 0},
      {"spawn protection", BY_PROBE, DMT_BULLET, 0, 1, 1, 5, nullptr, 100, 0},
      {"spawn protection over", BY_PROBE, DMT_BULLET, 0, 1, 1, 5,
       [](CPlayer *pplr, GameTest *) { pplr->m_tmSpawned = -5.0f; }, 70, 0},
      {"coop, another player", BY_OTHER, DMT_BULLET, 0, 1, 1, 0, nullptr, 100, 0},
      {"coop, oneself", BY_SELF, DMT_BULLET, 0, 1, 1, 0, nullptr, 70, 0},
      {"coop, another player, friendly fire", BY_OTHER, DMT_BULLET, 0, 1, 1, 0,
       [](CPlayer *, GameTest *) { ((INDEX *)_pNetwork->nl_aubSessionProperties)[14] = 1; }, 70, 0},
      {"heat on a dead body", BY_PROBE, DMT_HEAT, 0, 1, 1, 0,
       [](CPlayer *pplr, GameTest *) { pplr->SetFlags(pplr->GetFlags() & ~ENF_ALIVE); }, 100, 0},
      {"during an auto action", BY_PROBE, DMT_BULLET, 30, 1, 1, 0,
       [](CPlayer *pplr, GameTest *) { pplr->m_penActionMarker = pplr; }, 100, 10},
      {"protection not a number: none", BY_PROBE, DMT_BULLET, 0, 1, 1, NAN, nullptr, 70, 0},
      {"endless protection", BY_PROBE, DMT_BULLET, 0, 1, 1, INFINITY, nullptr, 100, 0},
      {"strength not a number", BY_PROBE, DMT_BULLET, 10, 1, NAN, 0, nullptr, 100, 10},
      {"infinite strength", BY_PROBE, DMT_BULLET, 10, 1, INFINITY, 0, nullptr, 100, 10},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    SetUp();
    SetSessionWord(7, c.iDifficulty);
    SetSessionFloat(25, c.fStrength);
    SetSessionFloat(33, c.fProtection);
    CPlayer *pplr = Join(0, "Victim");
    CPlayer *pplrOther = c.eBy == BY_OTHER ? Join(1, "Other") : nullptr;
    CEntity *penBy = c.eBy == BY_SELF ? (CEntity *)pplr : c.eBy == BY_OTHER ? (CEntity *)pplrOther : Probe();
    pplr->m_tmSpawned = _pTimer->CurrentTick();
    Property<FLOAT>(pplr, PLR_ARMOR) = c.fArmor;
    if (c.pSetUp != nullptr) {
      c.pSetUp(pplr, this);
    }
    const FLOAT fHealthBefore = pplr->en_fHealth;
    Hit(pplr, penBy, c.dmt, 30.0f);
    EXPECT_FLOAT_EQ(pplr->en_fHealth, c.fHealthAfter);
    EXPECT_FLOAT_EQ(Property<FLOAT>(pplr, PLR_ARMOR), c.fArmorAfter);
    if (pplr->en_fHealth == fHealthBefore) {
      // an ignored damage leaves no trace
      EXPECT_EQ(Property<FLOAT>(pplr, PLR_DAMAGEAMOUNT), 0.0f);
      EXPECT_EQ(Property<FLOAT3D>(pplr, PLR_VDAMAGE).Length(), 0.0f);
      EXPECT_TRUE(Alive("Blood Spray").empty());
    }
    cht_bGod = 0;
    pplr->m_penActionMarker = NULL;
    TearDown();
  }
  // damage that is not a finite number is ignored
  SetUp();
  CPlayer *pplr = Join(0);
  Property<FLOAT>(pplr, PLR_ARMOR) = 10.0f;
  Hit(pplr, Probe(), DMT_BULLET, NAN);
  Hit(pplr, Probe(), DMT_BULLET, INFINITY);
  EXPECT_EQ(pplr->en_fHealth, 100.0f);
  EXPECT_EQ(Property<FLOAT>(pplr, PLR_ARMOR), 10.0f);
}

// Drowning never pushes; a burst of hits in consecutive ticks pushes with the root of its summed
// damage; hits that cancel push not at all.
TEST_F(PlayerDamageTest, BurstsPushWithTheRootOfTheirSum)
{
  CPlayer *pplr = Join(0);
  pplr->en_fHealth = 100000.0f;
  CEntity *penProbe = Probe();
  // the speed a hit gives, at once
  auto Push = [&](DamageType dmt, FLOAT fDamage, const FLOAT3D &vDirection) {
    const FLOAT3D vBefore = pplr->en_vCurrentTranslation;
    Hit(pplr, penProbe, dmt, fDamage, vDirection);
    return pplr->en_vCurrentTranslation - vBefore;
  };
  EXPECT_EQ(Push(DMT_DROWNING, 40.0f, FLOAT3D(1, 0, 0)).Length(), 0.0f);
  Ticks(4);
  // 200 / 80 kg: the first hit pushes with sqrt(20), both with sqrt(40)
  FLOAT3D vTotal = Push(DMT_BULLET, 20.0f, FLOAT3D(1, 0, 0));
  EXPECT_NEAR(vTotal(1), sqrtf(20.0f) * 2.5f, 1e-3f);
  Tick();
  vTotal += Push(DMT_BULLET, 20.0f, FLOAT3D(1, 0, 0));
  EXPECT_NEAR(vTotal(1), sqrtf(40.0f) * 2.5f, 1e-3f);
  EXPECT_NEAR(vTotal(2), 0.0f, 1e-4f);
  // three ticks later a new burst begins
  Ticks(3);
  EXPECT_NEAR(Push(DMT_BULLET, 20.0f, FLOAT3D(1, 0, 0))(1), sqrtf(20.0f) * 2.5f, 1e-3f);

  Ticks(4);
  vTotal = Push(DMT_BULLET, 10.0f, FLOAT3D(0, 0, 1));
  vTotal += Push(DMT_BULLET, 10.0f, FLOAT3D(0, 0, -1));
  EXPECT_NEAR(vTotal.Length(), 0.0f, 1e-4f);
  const FLOAT3D &vDamage = Property<FLOAT3D>(pplr, PLR_VDAMAGE);
  EXPECT_TRUE(std::isfinite(vDamage(1)) && std::isfinite(vDamage(3)));
  EXPECT_TRUE(std::isfinite(pplr->en_vCurrentTranslation.Length()));
}

// A spray every 8 ticks at most, unless more than 50 points arrive: power 3 after a hit of more
// than 10, 2 when more than 50 summed, else 1; a hit from straight above sprays a finite way.
TEST_F(PlayerDamageTest, BloodSpraysByTimeAndAmount)
{
  CPlayer *pplr = Join(0);
  pplr->en_fHealth = 100000.0f;
  CEntity *penProbe = Probe();
  // the powers of the sprays the hit spawned, in order
  auto Sprays = [&](FLOAT fDamage) {
    const size_t ctBefore = OfClass("Blood Spray").size();
    Hit(pplr, penProbe, DMT_BULLET, fDamage);
    std::vector<FLOAT> afPowers;
    const std::vector<CEntity *> apen = OfClass("Blood Spray");
    for (size_t i = ctBefore; i < apen.size(); i++) {
      afPowers.push_back(Property<FLOAT>(apen[i], SPRAY_POWER));
    }
    return afPowers;
  };
  EXPECT_EQ(Sprays(5.0f), std::vector<FLOAT>{1.0f});
  for (INDEX i = 0; i < 7; i++) {
    Tick();
    EXPECT_TRUE(Sprays(5.0f).empty()) << i;
  }
  Tick();
  EXPECT_EQ(Sprays(20.0f), std::vector<FLOAT>{3.0f});
  // 10 points a tick: with the 20 since the last spray, the fourth makes 60
  for (INDEX i = 0; i < 3; i++) {
    Tick();
    EXPECT_TRUE(Sprays(10.0f).empty()) << i;
  }
  Tick();
  EXPECT_EQ(Sprays(10.0f), std::vector<FLOAT>{2.0f});

  Ticks(8);
  pplr->ReceiveDamage(penProbe, DMT_BULLET, 5.0f, pplr->GetPlacement().pl_vPosition + FLOAT3D(0, 2, 0),
                      FLOAT3D(0, -1, 0));
  const std::vector<CEntity *> apen = OfClass("Blood Spray");
  ASSERT_FALSE(apen.empty());
  const FLOAT3D vDirection = Property<FLOAT3D>(apen.back(), SPRAY_DIRECTION);
  EXPECT_TRUE(std::isfinite(vDirection(1)) && std::isfinite(vDirection(2)) && std::isfinite(vDirection(3)));
  EXPECT_EQ(apen.back()->GetParent(), pplr);
}

// Drowning breathes out 10 to 20 bubbles; wounds say how strong they were, at most once a second.
TEST_F(PlayerDamageTest, BubblesAndWoundSounds)
{
  CPlayer *pplr = Join(0);
  CEntity *penProbe = Probe();
  pplr->en_fHealth = 100000.0f;
  const INDEX iShellBefore = pplr->m_iNextShell;
  Hit(pplr, penProbe, DMT_DROWNING, 2.0f);
  const INDEX ctBubbles = (pplr->m_iNextShell - iShellBefore + 32) % 32;
  EXPECT_GE(ctBubbles, 10);
  EXPECT_LE(ctBubbles, 20);
  EXPECT_EQ(pplr->m_asldShells[iShellBefore].sld_iKind, 2);
  ASSERT_NE(pplr->m_soVoice.so_psdData, nullptr);
  EXPECT_STREQ(pplr->m_soVoice.so_psdData->GetName().str_String, CTFileName::convertFromWin32("Sounds\\Player\\Drown.wav"));

  const struct {
    FLOAT fDamage;
    PlayerState ps;
    const char *strSound;
  } aCases[] = {
      {4.0f, PS_STAND, "Sounds\\Player\\WoundWeak.wav"},
      {24.0f, PS_STAND, "Sounds\\Player\\WoundMedium.wav"},
      {25.0f, PS_STAND, "Sounds\\Player\\WoundStrong.wav"},
      {4.0f, PS_DIVE, "Sounds\\Player\\WoundWater.wav"},
  };
  for (const auto &c : aCases) {
    Ticks(21);
    Property<FLOAT>(pplr, PLR_DAMAGEAMOUNT) = 0.0f;
    Property<PlayerState>(pplr, PLR_STATE) = c.ps;
    Hit(pplr, penProbe, DMT_BULLET, c.fDamage);
    ASSERT_NE(pplr->m_soVoice.so_psdData, nullptr);
    EXPECT_STREQ(pplr->m_soVoice.so_psdData->GetName().str_String, CTFileName::convertFromWin32(c.strSound));
    // a second wound within the second says nothing
    const FLOAT tmSound = Property<FLOAT>(pplr, PLR_LASTWOUNDSOUND);
    EXPECT_EQ(tmSound, _pTimer->CurrentTick());
    Ticks(19);
    Property<PlayerState>(pplr, PLR_STATE) = PS_STAND;
    Hit(pplr, penProbe, DMT_BULLET, 25.0f);
    EXPECT_EQ(Property<FLOAT>(pplr, PLR_LASTWOUNDSOUND), tmSound);
  }
}

// A body bursts only with the session's gibs, no health left and more than 70 of burst; its
// pieces are flesh of the session's colour or fruit; the body is slowed to 30 at most.
TEST_F(PlayerDamageTest, BodiesBurstIntoFleshOrFruit)
{
  CPlayer *pplr = Join(0);
  const struct {
    INDEX bGibs;
    FLOAT fHealth, fBurst;
    bool bBlowsUp;
  } aCases[] = {{1, 0, 70.1f, true}, {1, 0, 70, false}, {0, 0, 100, false}, {1, 1, 100, false}, {1, -5, 100, true}};
  for (const auto &c : aCases) {
    SetSessionWord(35, c.bGibs);
    pplr->en_fHealth = c.fHealth;
    Property<FLOAT3D>(pplr, PLR_VDAMAGE) = FLOAT3D(0, 0, c.fBurst);
    EXPECT_EQ(pplr->ShouldBlowUp() != FALSE, c.bBlowsUp) << c.bGibs << " " << c.fHealth << " " << c.fBurst;
  }
  const struct {
    INDEX iBlood;
    const char *strTexture;   // "" fruit
  } aBlood[] = {{3, ""}, {2, "Models\\Effects\\Debris\\Flesh\\FleshRed.tex"}, {1, "Models\\Effects\\Debris\\Flesh\\FleshGreen.tex"}};
  for (const auto &b : aBlood) {
    SCOPED_TRACE(b.iBlood);
    SetSessionWord(34, b.iBlood);
    const size_t ctBefore = OfClass("Debris").size();
    pplr->SwitchToModel();
    Property<FLOAT3D>(pplr, PLR_VDAMAGE) = FLOAT3D(0, 0, 100);
    pplr->en_vCurrentTranslation = FLOAT3D(0, 80, 60);
    pplr->BlowUp();
    EXPECT_LE(pplr->en_vCurrentTranslation.Length(), 30.0f + 1e-3f);
    EXPECT_EQ(pplr->GetRenderType(), CEntity::RT_EDITORMODEL);
    const std::vector<CEntity *> apen = OfClass("Debris");
    ASSERT_EQ(apen.size(), ctBefore + 4);
    for (size_t i = ctBefore; i < apen.size(); i++) {
      CModelObject *pmo = apen[i]->en_pmoModelObject;
      ASSERT_TRUE(pmo != NULL && pmo->GetData() != NULL && pmo->mo_toTexture.GetData() != NULL);
      const std::string strModel = pmo->GetData()->GetName().str_String;
      const std::string strTexture = pmo->mo_toTexture.GetData()->GetName().str_String;
      if (b.strTexture[0] == 0) {
        EXPECT_NE(strModel.find("Fruits"), std::string::npos) << strModel;
      } else {
        EXPECT_EQ(strModel, std::string(CTFileName::convertFromWin32("Models\\Effects\\Debris\\Flesh\\Flesh.mdl")));
        EXPECT_EQ(strTexture, std::string(CTFileName::convertFromWin32(b.strTexture)));
      }
    }
  }
}

// A stain needs a floor within 0.5 below and lies 1 or more from the last; a growing stain is
// stretched by the box's diagonal times 1.5.
TEST_F(PlayerDamageTest, StainsOnTheFloorBelow)
{
  Hall(FLOATaabbox3D(FLOAT3D(-20, 0, -20), FLOAT3D(20, 10, 20)));
  CPlayer *pplr = Join(0);
  auto Stains = [&]() { return OfClass("BasicEffect"); };
  const size_t ctBefore = Stains().size();
  pplr->Teleport(CPlacement3D(FLOAT3D(5, 3, 5), ANGLE3D(0, 0, 0)), FALSE);
  pplr->LeaveStain(TRUE);
  EXPECT_EQ(Stains().size(), ctBefore);   // in the air
  pplr->Teleport(CPlacement3D(FLOAT3D(5, 0.01f, 5), ANGLE3D(0, 0, 0)), FALSE);
  pplr->LeaveStain(TRUE);
  ASSERT_EQ(Stains().size(), ctBefore + 1);
  CEntity *penStain = Stains().back();
  EXPECT_EQ(Property<INDEX>(penStain, EFFECT_TYPE), 19);
  FLOATaabbox3D box;
  pplr->GetBoundingBox(box);
  const FLOAT fSize = box.Size().Length() * 1.5f;
  const FLOAT3D vStretch = Property<FLOAT3D>(penStain, EFFECT_STRETCH);
  EXPECT_NEAR(vStretch(1), fSize, 1e-3f);
  EXPECT_NEAR(vStretch(2), fSize, 1e-3f);
  EXPECT_NEAR(vStretch(3), 1.0f, 1e-3f);
  EXPECT_NEAR(Property<FLOAT3D>(pplr, PLR_LASTSTAIN)(1), 5.0f, 1e-3f);
  // within 1 of the last: none; farther: a plain one
  pplr->Teleport(CPlacement3D(FLOAT3D(5.9f, 0.01f, 5), ANGLE3D(0, 0, 0)), FALSE);
  pplr->LeaveStain(FALSE);
  EXPECT_EQ(Stains().size(), ctBefore + 1);
  pplr->Teleport(CPlacement3D(FLOAT3D(7, 0.01f, 5), ANGLE3D(0, 0, 0)), FALSE);
  pplr->LeaveStain(FALSE);
  ASSERT_EQ(Stains().size(), ctBefore + 2);
  EXPECT_EQ(Property<INDEX>(Stains().back(), EFFECT_TYPE), 11);
}

// The body record by the player's state.
TEST_F(PlayerDamageTest, BodyRecordByState)
{
  CPlayer *pplr = (CPlayer *)Create("Player");
  const struct {
    PlayerState ps;
    FLOAT fMass, fEyeY;
  } aCases[] = {{PS_STAND, 80, 1.7f}, {PS_FALL, 80, 1.7f}, {PS_CROUCH, 80, 1.2f}, {PS_SWIM, 40, 0}, {PS_DIVE, 40, 0}};
  for (const auto &c : aCases) {
    Property<PlayerState>(pplr, PLR_STATE) = c.ps;
    const EntityInfo *pei = (const EntityInfo *)pplr->GetEntityInfo();
    ASSERT_NE(pei, nullptr);
    EXPECT_EQ(pei->Eeibt, EIBT_FLESH);
    EXPECT_EQ(pei->fMass, c.fMass) << c.ps;
    EXPECT_FLOAT_EQ(pei->vSourceCenter(2), c.fEyeY) << c.ps;
  }
}

}  // namespace

}  // namespace playerdamagetests
