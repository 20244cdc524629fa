// The grunt: its class record and texts, the numbers of its two variants, the soldier's two
// shots and the commander's fan of five with the channels of their sounds, its death falling
// forward or backward with the dust of its fall, and a grunt of a type that is neither.

#include "../Support/GameSession.h"

#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Enemies/EnemyBase.h>
#include <Felmor/Level/MusicHolder.h>
#include <Felmor/Monsters/Grunt.h>
#include <Felmor/Weapons/Projectile.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace felmortest;

namespace {

const ULONG GRUNT_TYPE = 0x15701;
const ULONG PROJECTILE_TYPE = 0x1F502;
const ULONG EFFECT_TYPE = 0x25901, EFFECT_STRETCH = 0x25907;
const char *const BODY_MODEL = "Models\\Editor\\Axis.mdl";
const FLOAT TICK = 0.05f;

CPlacement3D At(const FLOAT3D &v, FLOAT fHeading = 0.0f) { return CPlacement3D(v, ANGLE3D(fHeading, 0, 0)); }

// An angle in degrees brought into (-180, 180].
FLOAT Normalized(FLOAT a)
{
  while (a > 180.0f) a -= 360.0f;
  while (a <= -180.0f) a += 360.0f;
  return a;
}

// A laser as it was first seen: the tick it came in, its kind, where it was and which way it flew.
struct Shot {
  FLOAT tm;
  INDEX iKind;
  FLOAT3D vPosition;
  FLOAT3D vDirection;
  FLOAT aHeading;
  INDEX iChannel;   // 1 m_soFire1, 2 m_soFire2, 0 neither began to play in that tick
};

class GruntTest : public GameTest {
protected:
  CMusicHolder *m_pmh = nullptr;

  // A floor at y 0 to stand on, a hall for the sight rays, the level's music holder, and the
  // words of a game with enemies at their own speed.
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    WriteEditorModel(BODY_MODEL);
    SetSessionWord(6, 0);
    SetSessionFloat(23, 1.0f);
    Hall(FLOATaabbox3D(FLOAT3D(-100, 0, -100), FLOAT3D(100, 20, 100)));
    m_pmh = (CMusicHolder *)Create("MusicHolder");
    m_pmh->Initialize(EVoid());
    Console();
  }
  FLOAT Now(void) { return _pTimer->CurrentTick(); }
  // A grunt of that type, started where it stands; it keeps to its place while it fights.
  CGrunt *Grunt(INDEX iType, const FLOAT3D &v = FLOAT3D(0, 0.05f, 0), FLOAT fHeading = 0.0f)
  {
    CGrunt *pen = (CGrunt *)Create("Grunt", At(v, fHeading));
    Property<INDEX>(pen, GRUNT_TYPE) = iType;
    pen->en_vGravityDir = FLOAT3D(0, -1, 0);
    pen->en_fGravityAcceleration = 30.0f;
    pen->Initialize(EVoid());
    pen->m_fAttackRadius = 0.0f;
    return pen;
  }
  // A living player that stands still in slot 0, a body the rays and the lasers meet.
  CEntity *Target(const FLOAT3D &v)
  {
    return StandingPlayer(v, BODY_MODEL);
  }
  // The grunt's shots as they come, for ct ticks: each new projectile, and the channel whose
  // sound began in the same tick (both channels are stopped after each look).
  std::vector<Shot> Shots(CGrunt *pen, INDEX ct)
  {
    std::vector<Shot> ashot;
    std::vector<CEntity *> apenSeen;
    for (INDEX i = 0; i < ct; i++) {
      Tick();
      const INDEX iChannel = pen->m_soFire1.IsPlaying() ? 1 : pen->m_soFire2.IsPlaying() ? 2 : 0;
      EXPECT_FALSE(pen->m_soFire1.IsPlaying() && pen->m_soFire2.IsPlaying()) << "one sound a shot";
      pen->m_soFire1.Stop();
      pen->m_soFire2.Stop();
      for (CEntity *penShot : OfClass("Projectile")) {
        if (std::find(apenSeen.begin(), apenSeen.end(), penShot) != apenSeen.end()) {
          continue;
        }
        apenSeen.push_back(penShot);
        const FLOATmatrix3D &m = penShot->GetRotationMatrix();
        ashot.push_back({Now(), Property<INDEX>(penShot, PROJECTILE_TYPE), penShot->GetPlacement().pl_vPosition,
                         -FLOAT3D(m(1, 3), m(2, 3), m(3, 3)), penShot->GetPlacement().pl_aOrientation(1),
                         iChannel});
      }
    }
    return ashot;
  }
  // The shot left from the muzzle (an offset in the grunt's frame): the muzzle lies on its line
  // of flight, at most a tick of flight behind it.
  void ExpectFromMuzzle(CGrunt *pen, const Shot &shot, const FLOAT3D &vMuzzle)
  {
    const FLOAT3D vFrom = pen->GetPlacement().pl_vPosition + pen->GetRotationMatrix() * vMuzzle;
    const FLOAT3D vDelta = shot.vPosition - vFrom;
    const FLOAT fAlong = vDelta % shot.vDirection;
    EXPECT_LT((vDelta - shot.vDirection * fAlong).Length(), 1e-3f) << "off the line from the muzzle";
    EXPECT_GE(fAlong, -1e-3f);
    EXPECT_LE(fAlong, 100.0f * TICK);
  }
  // The grunt killed by a blow going that way, one that hardly pushes it.
  void Kill(CLiveEntity *pen, const FLOAT3D &vDirection)
  {
    CEntity *penProbe = Probe();
    pen->en_fHealth = 1.0f;
    penProbe->InflictDirectDamage(pen, penProbe, DMT_BULLET, 2.0f, pen->GetPlacement().pl_vPosition, vDirection);
  }
};

// The record, its property table and state ids; the kill text and the computer messages by type,
// each name made once.
TEST_F(GruntTest, ClassRecordAndTexts)
{
  const CDLLEntityClass &dec = CGrunt_DLLClass;
  EXPECT_EQ(dec.dec_iID, 343);
  EXPECT_STREQ(dec.dec_strName, "Grunt");
  EXPECT_STREQ(dec.dec_strThumbnail, "Thumbnails\\Grunt.tbn");
  EXPECT_STREQ(dec.dec_pdecBase->dec_strName, "Enemy Base");
  EXPECT_EQ(dec.dec_ctProperties, 3);
  EXPECT_EQ(dec.dec_ctComponents, 14);
  EXPECT_EQ(dec.dec_ctHandlers, 30);
  EXPECT_EQ(STATE_CGrunt_Fire, 0x1570000);
  EXPECT_EQ(STATE_CGrunt_SoldierAttack, 0x1570009);
  EXPECT_EQ(STATE_CGrunt_CommanderAttack, 0x1570010);
  EXPECT_EQ(STATE_CGrunt_Main, 1);
  // Fire takes the enemy base's place
  for (INDEX i = 0; i < dec.dec_ctHandlers; i++) {
    if (dec.dec_aeheHandlers[i].ehe_slState == STATE_CGrunt_Fire) {
      EXPECT_EQ(dec.dec_aeheHandlers[i].ehe_slBaseState, STATE_CEnemyBase_Fire);
    }
  }
  EXPECT_STREQ(GruntType_enum.NameForValue(0), "Grunt soldier");
  EXPECT_STREQ(GruntType_enum.NameForValue(1), "Grunt commander");

  CGrunt *pen = (CGrunt *)Create("Grunt");
  using P = CEntityProperty;
  ExpectPropertyTable(pen, {{0x01, P::EPT_ENUM, "Type", 'Y'}, {0x0A, P::EPT_SOUNDOBJECT, "", 0},
                            {0x0B, P::EPT_SOUNDOBJECT, "", 0}});
  EXPECT_EQ(Property<INDEX>(pen, GRUNT_TYPE), 0);
  EXPECT_EQ(pen->m_soFire1.so_penEntity, pen);
  EXPECT_FALSE(pen->m_soFire1.IsPlaying());
  EXPECT_EQ(pen->GetPlayerKillDescription("Sam", EDeath()), "A Grunt sent Sam into the halls of Valhalla");

  const struct {
    INDEX iType;
    const char *strMessage;
  } aRows[] = {
      {0, "DataMP\\Messages\\Enemies\\GruntSoldier.txt"},
      {1, "DataMP\\Messages\\Enemies\\GruntCommander.txt"},
      {2, "DataMP\\Messages\\Enemies\\GruntSoldier.txt"},
  };
  for (const auto &r : aRows) {
    pen->m_gtType = (GruntType)r.iType;
    const CTFileName &fnm = pen->GetComputerMessageName();
    EXPECT_EQ(fnm, CTString(CTFileName::convertFromWin32(r.strMessage))) << r.iType;
    EXPECT_EQ(&pen->GetComputerMessageName(), &fnm) << "made once";
  }
}

// Both variants' numbers at the enemies' own speed, the random ones within their ranges, with
// their looks; a type that is neither keeps the base's.
TEST_F(GruntTest, Variants)
{
  const struct {
    INDEX iType;
    FLOAT fHealth, fAttackDistance, fStopDistance, fAttackFireTime, fCloseFireTime, fScore, fBlowUp;
    INDEX ctBodyParts;
    FLOAT fStretch, fRunSpeed;
    const char *strTexture;
    INDEX iGun;
    const char *strGun;
  } aRows[] = {
      {0, 40, 80, 8, 2, 1, 500, 80, 4, 1.2f, 6.5f, "Soldier.tex", 1, "Gun.mdl"},
      {1, 60, 90, 15, 4, 2, 800, 0, 5, 1.4f, 8.0f, "Commander.tex", 0, "Gun_Commander.mdl"},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iType);
    CGrunt *pen = Grunt(r.iType);
    Ticks(2);
    EXPECT_EQ(pen->en_fHealth, r.fHealth);
    EXPECT_EQ(pen->m_fMaxHealth, r.fHealth);
    EXPECT_EQ(pen->m_fAttackDistance, r.fAttackDistance);
    EXPECT_EQ(pen->m_fCloseDistance, 0.0f);
    EXPECT_EQ(pen->m_fStopDistance, r.fStopDistance);
    EXPECT_EQ(pen->m_fAttackFireTime, r.fAttackFireTime);
    EXPECT_EQ(pen->m_fCloseFireTime, r.fCloseFireTime);
    EXPECT_EQ(pen->m_fIgnoreRange, 200.0f);
    EXPECT_EQ(pen->m_iScore, r.fScore);
    EXPECT_EQ(pen->m_fBlowUpAmount, r.fBlowUp);
    EXPECT_EQ(pen->m_iBodyParts, r.ctBodyParts);
    EXPECT_EQ(pen->m_fDamageWounded, 0.0f);
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(r.fStretch, r.fStretch, r.fStretch));
    EXPECT_EQ(pen->en_fDensity, 2000.0f);
    EXPECT_EQ(pen->en_tmMaxHoldBreath, 5.0f);
    EXPECT_EQ(pen->GetPhysicsFlags(), 0x40000287UL);
    EXPECT_TRUE(pen->GetFlags() & ENF_ALIVE);
    const struct {
      const char *strName;
      FLOAT fValue, fMin, fMax;
    } aRanges[] = {
        {"walk speed", pen->m_fWalkSpeed, 2.5f, 3.5f},
        {"walk rotation", pen->m_aWalkRotateSpeed, 500.0f, 510.0f},
        {"attack run speed", pen->m_fAttackRunSpeed, r.fRunSpeed, r.fRunSpeed + 1.0f},
        {"attack rotation", pen->m_aAttackRotateSpeed, 245.0f, 295.0f},
        {"close run speed", pen->m_fCloseRunSpeed, r.fRunSpeed, r.fRunSpeed + 1.0f},
        {"close rotation", pen->m_aCloseRotateSpeed, 245.0f, 295.0f},
    };
    for (const auto &rng : aRanges) {
      EXPECT_GE(rng.fValue, rng.fMin) << rng.strName;
      EXPECT_LE(rng.fValue, rng.fMax) << rng.strName;
    }
    const std::string strTexture = pen->GetModelMainTexture().str_String;
    EXPECT_NE(strTexture.find(r.strTexture), std::string::npos) << strTexture;
    CAttachmentModelObject *pamo = pen->en_pmoModelObject->GetAttachmentModel(r.iGun);
    ASSERT_NE(pamo, nullptr);
    EXPECT_NE(std::string(pamo->amo_moModelObject.GetData()->GetName().str_String).find(r.strGun), std::string::npos);
    EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentModel(1 - r.iGun), nullptr);
    const EntityInfo *pei = (const EntityInfo *)pen->GetEntityInfo();
    ASSERT_NE(pei, nullptr);
    EXPECT_EQ(pei->Eeibt, EIBT_FLESH);
    EXPECT_EQ(pei->fMass, 200.0f);
    EXPECT_EQ(pei->vSourceCenter, FLOAT3D(0.0f, 2.28f, 0.0f));
    EXPECT_EQ(pei->vTargetCenter, FLOAT3D(0.0f, 1.56f, 0.0f));
    // the fire channels' 3D parameters, set once the watcher is there
    EXPECT_EQ(pen->m_soFire1.so_fFalloff, 160.0f);
    EXPECT_EQ(pen->m_soFire2.so_fHotSpot, 50.0f);
    EXPECT_EQ(pen->m_soFire2.so_fMaxVolume, 1.0f);
    EXPECT_EQ(pen->m_soFire1.so_fPitch, 1.0f);
    pen->m_penWatcher->Destroy();
    pen->Destroy();
  }

  CGrunt *pen = Grunt(2);
  Ticks(2);
  EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(1, 1, 1));
  EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentModel(0), nullptr);
  EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentModel(1), nullptr);
  EXPECT_EQ(pen->GetModelMainTexture().str_String, std::string(""));
  EXPECT_EQ(pen->GetEntityInfo(), nullptr);
  EXPECT_EQ(pen->m_fCloseDistance, 10.0f);   // the base's
  EXPECT_EQ(pen->m_iScore, -100000.0f);
}

// A player 20 m ahead: the first decision comes within a second of the sight, the close attack
// never; the soldier fires exactly two kind-60 lasers from its gun, the second 0.15 to 0.25 s
// after the first in whole ticks, the first sounding on m_soFire1 and the second on m_soFire2.
TEST_F(GruntTest, SoldierFiresTwoLasers)
{
  CEntity *penPlayer = Target(FLOAT3D(0, 0.05f, -20));
  CGrunt *pen = Grunt(0);
  ASSERT_TRUE(TickUntil([&] { return pen->m_penEnemy == penPlayer; }, 40));
  const FLOAT tmSeen = Now();
  const std::vector<Shot> ashot = Shots(pen, 40);
  ASSERT_EQ(ashot.size(), 2u);
  // the first decision at most a second in, then 0.2 to 0.45 s of standing
  EXPECT_LE(ashot[0].tm - tmSeen, 1.0f + 0.45f + TICK + 1e-3f);
  const FLOAT tmBetween = ashot[1].tm - ashot[0].tm;
  EXPECT_GE(tmBetween, 0.15f - 1e-3f);
  EXPECT_LE(tmBetween, 0.25f + 1e-3f);
  EXPECT_NEAR(std::fmod(tmBetween + 1e-3f, TICK), 1e-3f, 2e-3f) << "whole ticks";
  const INDEX aiChannels[2] = {1, 2};
  for (size_t i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ashot[i].iKind, 60);
    EXPECT_EQ(ashot[i].iChannel, aiChannels[i]);
    ExpectFromMuzzle(pen, ashot[i], FLOAT3D(0.084f, 1.632f, -0.936f));
  }
  EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 3);
}

// The commander: five kind-64 lasers, one a tick, fanned at -20, -10, 0, 10 and 20 degrees of
// heading about the aim, on m_soFire1, m_soFire2, m_soFire1, m_soFire2 and m_soFire2.
TEST_F(GruntTest, CommanderFiresAFanOfFive)
{
  CEntity *penPlayer = Target(FLOAT3D(0, 0.05f, -20));
  CGrunt *pen = Grunt(1);
  ASSERT_TRUE(TickUntil([&] { return pen->m_penEnemy == penPlayer; }, 40));
  const std::vector<Shot> ashot = Shots(pen, 40);
  ASSERT_EQ(ashot.size(), 5u);
  const FLOAT aHeadings[5] = {-20, -10, 0, 10, 20};
  const INDEX aiChannels[5] = {1, 2, 1, 2, 2};
  for (size_t i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ashot[i].iKind, 64);
    EXPECT_NEAR(ashot[i].tm - ashot[0].tm, i * TICK, 1e-3f);
    // turned in the frame of the aim, which looks slightly down at the player
    EXPECT_NEAR(Normalized(ashot[i].aHeading - ashot[2].aHeading), aHeadings[i], 0.05f);
    EXPECT_EQ(ashot[i].iChannel, aiChannels[i]);
    ExpectFromMuzzle(pen, ashot[i], FLOAT3D(0.14f, 1.82f, -0.84f));
  }
  // the middle one flies straight at the player
  FLOAT3D vToPlayer = penPlayer->GetPlacement().pl_vPosition - ashot[2].vPosition;
  vToPlayer(2) = 0.0f;
  FLOAT3D vFlight = ashot[2].vDirection;
  vFlight(2) = 0.0f;
  EXPECT_GT(vToPlayer.SafeNormalize() % vFlight.SafeNormalize(), 0.999f);
}

// Struck from the front it falls backward (7) with its dust 0.5 s in, from behind forward (6)
// with its dust 1 s in: dust of kind 53 stretched (1, 1, 2); the dead body's box and density;
// gone once its fall and 9 s have passed.
TEST_F(GruntTest, DeathFallsAwayFromTheBlow)
{
  const struct {
    const char *strCase;
    FLOAT3D vBlow;   // the grunt faces -z
    INDEX iAnim;
    FLOAT tmDust;
  } aRows[] = {
      {"from the front", FLOAT3D(0, 0, 1), 7, 0.5f},
      {"from behind", FLOAT3D(0, 0, -1), 6, 1.0f},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CGrunt *pen = Grunt(0);
    const CEntityPointer penKept = pen;
    ASSERT_TRUE(TickUntil([&] { return pen->en_penReference != NULL; }, 20)) << "stands on the floor";
    Kill(pen, r.vBlow);
    ASSERT_TRUE(TickUntil([&] { return !(pen->GetFlags() & ENF_ALIVE); }, 4));
    const FLOAT tmDeath = Now();
    EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), r.iAnim);
    const FLOAT tmFall = pen->GetCurrentAnimLength();
    EXPECT_GT(tmFall, r.tmDust);
    EXPECT_EQ(pen->GetCollisionBoxIndex(), 1);
    EXPECT_EQ(pen->en_fDensity, 500.0f);
    std::vector<CEntity *> apenDust;
    ASSERT_TRUE(TickUntil(
        [&] {
          apenDust.clear();
          for (CEntity *penEffect : OfClass("BasicEffect")) {
            if (Property<INDEX>(penEffect, EFFECT_TYPE) == 53) {
              apenDust.push_back(penEffect);
            }
          }
          return !apenDust.empty();
        },
        40));
    EXPECT_NEAR(Now() - tmDeath, r.tmDust, TICK + 1e-3f);
    ASSERT_EQ(apenDust.size(), 1u);
    EXPECT_EQ(Property<FLOAT3D>(apenDust[0], EFFECT_STRETCH), FLOAT3D(1, 1, 2));
    ASSERT_TRUE(TickUntil([&] { return (pen->GetFlags() & ENF_DELETED) != 0; }, 400));
    EXPECT_NEAR(Now() - tmDeath, tmFall + 9.0f, TICK + 1e-3f);
    for (CEntity *penEffect : OfClass("BasicEffect")) {
      penEffect->Destroy();
    }
  }
}

// A grunt of type 2 has no attack while a player stands before it, and is hit and dies.
TEST_F(GruntTest, ATypeOfNeitherVariantFightsWithoutShotsAndDies)
{
  CEntity *penPlayer = Target(FLOAT3D(0, 0.05f, -20));
  CGrunt *pen = Grunt(2);
  pen->en_fHealth = 40.0f;
  ASSERT_TRUE(TickUntil([&] { return pen->m_penEnemy == penPlayer; }, 40));
  Ticks(100);
  EXPECT_TRUE(OfClass("Projectile").empty());
  const CEntityPointer penKept = pen;
  Kill(pen, FLOAT3D(0, 0, 1));
  ASSERT_TRUE(TickUntil([&] { return (pen->GetFlags() & ENF_DELETED) != 0; }, 400));
}

}  // namespace
