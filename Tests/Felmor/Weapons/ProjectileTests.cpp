// The projectile (R2): its class, the setups of its kinds, its launch, its hits and flights in a
// hall with a target dummy, its lingering, its sync dump and its precaching.

#include "../Support/GameSession.h"
#include "../Support/ParticleRecorder.h"

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Physics/CollisionInfo.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Felmor/Enemies/EnemyBase.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Weapons/Projectile.h>
#include <Felmor/World/Common/Common.h>
#include <Engine/Light/LightSource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

// the class's precaching hook, which the class record names
void CProjectile_OnPrecache(CDLLEntityClass *pdec, INDEX iUser);

using namespace felmortest;

namespace {

ULONG P(INDEX n) { return (501UL << 8) + n; }
const ULONG ENEMY_TARGET = 0x13603;
const ULONG DUMMY_COLLISION = 0x3C02;   // a model that brushes, models and projectiles stop
// The targets' body: the generator's axis model under a name of these tests' own, which no other
// test writes over and no class holds loaded as it was before.
const char *const DUMMY_MODEL = "Models\\ProjectileTest\\Axis.mdl";

// A live target: it keeps the events it takes; its body is the one GetEntityInfo answers.
class CDummy : public TProbe<CLiveEntity> {
public:
  const EntityInfo *du_pei = NULL;
  void *GetEntityInfo(void) override { return (void *)du_pei; }
};
CDLLEntityClass _decDummy = {NULL, 0, NULL, 0, NULL, 0, "Dummy", "", 32051, &CLiveEntity_DLLClass,
                             [](void) -> CEntity * { return new CDummy; }, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

// A launcher derived from "Enemy Base", whose current enemy a test sets.
class CEnemyLauncher : public TProbe<CEnemyBase> {};
CDLLEntityClass _decEnemyLauncher = {NULL, 0, NULL, 0, NULL, 0, "EnemyLauncher", "", 32052, &CEnemyBase_DLLClass,
                                     [](void) -> CEntity * { return new CEnemyLauncher; },
                                     NULL, NULL, NULL, NULL, NULL, NULL, NULL};

// A launcher derived from "Player".
class CPlayerLauncher : public TProbe<CPlayer> {};
CDLLEntityClass _decPlayerLauncher = {NULL, 0, NULL, 0, NULL, 0, "PlayerLauncher", "", 32055, &CPlayer_DLLClass,
                                      [](void) -> CEntity * { return new CPlayerLauncher; },
                                      NULL, NULL, NULL, NULL, NULL, NULL, NULL};

// A movable launcher of a given speed.
CDLLEntityClass _decMover = {NULL, 0, NULL, 0, NULL, 0, "Mover", "", 32053, &CMovableEntity_DLLClass,
                             [](void) -> CEntity * { return new CMovableEntity; }, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

class ProjectileTest : public GameTest {
protected:
  CEntity *m_penBase = nullptr;
  std::vector<CEntityPointer> m_apenHeld;   // the projectiles launched: read after they are destroyed

  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    std::error_code ec;
    std::filesystem::create_directories(InstallDir() + "Models/ProjectileTest", ec);
    std::filesystem::copy_file(ZE_GAME_DATA "/Models/Editor/Axis.mdl", InstallDir() + "Models/ProjectileTest/Axis.mdl",
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
  }
  void TearDown(void) override
  {
    m_apenHeld.clear();
    GameTest::TearDown();
  }

  // A hall (-8, 0, -8) to (8, 8, 8); its content 1 (water) when asked.
  void Hall(BOOL bWater = FALSE)
  {
    m_penBase = GameTest::Hall(FLOATaabbox3D(FLOAT3D(-8, 0, -8), FLOAT3D(8, 8, 8)));
    if (bWater) {
      m_penBase->en_pbrBrush->GetFirstMip()->bm_abscSectors[0].bsc_ulFlags |= 1UL << BSCB_CONTENTTYPE;
    }
  }

  // A 2 m cube standing at vPos, with that health.
  CDummy *Dummy(const FLOAT3D &vPos, FLOAT fHealth = 1000.0f)
  {
    CDummy *pen = (CDummy *)CreateOfRecord(_decDummy, CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
    pen->InitAsModel();
    pen->SetModel(CTString(CTFileName::convertFromWin32(DUMMY_MODEL)));
    pen->en_pmoModelObject->StretchModel(FLOAT3D(4, 4, 4));
    pen->ModelChangeNotify();
    pen->SetCollisionFlags(DUMMY_COLLISION);
    pen->en_fHealth = fHealth;
    pen->FindSectorsAroundEntity();
    return pen;
  }

  CProjectile *Launch(INDEX iKind, CEntity *penLauncher, const CPlacement3D &pl, FLOAT fSpeed = 0.0f,
                      FLOAT fStretch = 1.0f)
  {
    CEntity *pen = Create("Projectile", pl);
    ELaunchProjectile elp;
    elp.penLauncher = penLauncher;
    elp.prtType = (ProjectileType)iKind;
    elp.fSpeed = fSpeed;
    elp.fStretch = fStretch;
    m_apenHeld.push_back(pen);
    pen->Initialize(elp);
    return (CProjectile *)pen;
  }

  CProjectile *Launch(INDEX iKind, CEntity *penLauncher, const FLOAT3D &vPos, FLOAT fSpeed = 0.0f)
  {
    return Launch(iKind, penLauncher, CPlacement3D(vPos, ANGLE3D(0, 0, 0)), fSpeed);
  }

  // Ticks until the entity is deleted, at most ctMax; the ticks it took, or -1.
  INDEX TicksUntilGone(CEntity *pen, INDEX ctMax)
  {
    for (INDEX i = 0; i < ctMax; i++) {
      if (pen->GetFlags() & ENF_DELETED) {
        return i;
      }
      Tick();
    }
    return (pen->GetFlags() & ENF_DELETED) ? ctMax : -1;
  }

  // Ticks until the dummy has taken damage, at most ctMax.
  void TickUntilHit(CDummy *pen, INDEX ctMax)
  {
    for (INDEX i = 0; i < ctMax && pen->Count(EVENTCODE_EDamage) == 0; i++) {
      Tick();
    }
  }

  // The damage types the dummy took, in order.
  std::vector<INDEX> DamageTypes(CDummy *pen)
  {
    std::vector<INDEX> ai;
    for (CEntityEvent *pee : pen->pr_apeeEvents) {
      if (pee->ee_slEvent == EVENTCODE_EDamage) {
        ai.push_back(((EDamage *)pee)->dmtType);
      }
    }
    return ai;
  }

  SLONG TopState(CEntity *pen)
  {
    CRationalEntity *penR = (CRationalEntity *)pen;
    return penR->en_stslStateStack.Count() == 0 ? 0 : penR->en_stslStateStack[penR->en_stslStateStack.Count() - 1];
  }
};

TEST_F(ProjectileTest, ClassPropertiesComponentsAndKinds)
{
  CEntity *pen = Create("Projectile");
  const CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  EXPECT_EQ(dec.dec_iID, 501);
  EXPECT_EQ(dec.dec_ctComponents, 96);
  using E = CEntityProperty;
  ExpectPropertyTable(pen, {{1, E::EPT_ENTITYPTR, "", 0},  {2, E::EPT_ENUM, "", 0},      {3, E::EPT_ENUM, "", 0},
                            {4, E::EPT_ENTITYPTR, "", 0},  {5, E::EPT_ENTITYPTR, "", 0}, {6, E::EPT_ENTITYPTR, "", 0},
                            {10, E::EPT_FLOAT, "", 0},     {11, E::EPT_FLOAT, "", 0},    {12, E::EPT_FLOAT, "", 0},
                            {13, E::EPT_FLOAT, "", 0},     {14, E::EPT_FLOAT, "", 0},    {15, E::EPT_FLOAT, "", 0},
                            {16, E::EPT_FLOAT, "", 0},     {17, E::EPT_FLOAT, "", 0},    {18, E::EPT_FLOAT, "", 0},
                            {19, E::EPT_BOOL, "", 0},      {20, E::EPT_BOOL, "", 0},     {21, E::EPT_BOOL, "", 0},
                            {22, E::EPT_BOOL, "", 0},      {23, E::EPT_FLOAT, "", 0},    {24, E::EPT_FLOAT, "", 0},
                            {25, E::EPT_FLOAT, "", 0},     {26, E::EPT_FLOAT, "", 0},    {27, E::EPT_INDEX, "", 0},
                            {28, E::EPT_FLOAT, "", 0},     {30, E::EPT_SOUNDOBJECT, "", 0}, {31, E::EPT_SOUNDOBJECT, "", 0},
                            {35, E::EPT_FLOAT, "", 0},     {50, E::EPT_BOOL, "", 0},     {51, E::EPT_BOOL, "", 0},
                            {255, E::EPT_ENTITYPTR, "", 0}});
  EXPECT_FLOAT_EQ(Property<FLOAT>(pen, P(28)), 1.0f);
  EXPECT_FLOAT_EQ(Property<FLOAT>(pen, P(35)), 30.0f);
  EXPECT_TRUE(Property<BOOL>(pen, P(50)));

  // the kinds: 48, 64 listed right after 60
  CEntityPropertyEnumType &epet = *PropertyForID(pen, P(2))->ep_pepetEnumType;
  ASSERT_EQ(epet.epet_ctValues, 48);
  EXPECT_STREQ(epet.NameForValue(77), "Meteor");
  INDEX i60 = -1;
  for (INDEX i = 0; i < epet.epet_ctValues; i++) {
    if (epet.epet_aepevValues[i].epev_iValue == 60) {
      i60 = i;
    }
  }
  ASSERT_GE(i60, 0);
  EXPECT_EQ(epet.epet_aepevValues[i60 + 1].epev_iValue, 64);
  EXPECT_EQ(epet.epet_aepevValues[i60 + 2].epev_iValue, 61);

  // the flight states under their ids, Main's last continuation the linger's end
  std::vector<SLONG> aslStates;
  for (INDEX i = 0; i < dec.dec_ctHandlers; i++) {
    aslStates.push_back(dec.dec_aeheHandlers[i].ehe_slState);
  }
  for (SLONG sl : {1, 0x1F50001, 0x1F50004, 0x1F50009, 0x1F5000E, 0x1F50013, 0x1F50016, 0x1F50032}) {
    EXPECT_NE(std::find(aslStates.begin(), aslStates.end(), sl), aslStates.end()) << std::hex << sl;
  }
  EXPECT_EQ(std::find(aslStates.begin(), aslStates.end(), 0x1F50033), aslStates.end());

  // the steering clamp
  struct Clamp {
    FLOAT aWanted, aSpeed, tmStep, aResult;
  } aClamps[] = {{50, 100, 0.1f, 100}, {5, 100, 0.1f, 50}, {-50, 100, 0.1f, -100}, {-5, 100, 0.1f, -50}};
  for (const Clamp &c : aClamps) {
    EXPECT_FLOAT_EQ(((CProjectile *)pen)->GetRotationSpeed(c.aWanted, c.aSpeed, c.tmStep), c.aResult) << c.aWanted;
  }
}

// What the setups give, read right after the launch.
TEST_F(ProjectileTest, KindSetups)
{
  struct Case {
    const char *strWhat;
    INDEX iKind, iCoop, iDifficulty;
    FLOAT fSpeed, fStretch;
    FLOAT fDamage, fRange, fHot, fFall, tmFlight, tmLinger;
    INDEX iMode;
    FLOAT fDrive;       // the desired speed forward
    FLOAT fModelStretch, fHealth;
  } aCases[] = {
      {"rocket, deathmatch", 0, 0, 1, 0, 1, 75, 75, 4, 8, 30, 1.125f, 0, 30, 1, 5},
      {"rocket, cooperative", 0, 1, 1, 0, 1, 100, 50, 4, 8, 30, 1.125f, 0, 30, 1, 5},
      {"grenade", 1, 1, 1, 20, 1, 75, 100, 4, 8, 3, 0, 1, 0, 1, 20},
      {"flame, deathmatch", 2, 0, 1, 0, 1, 4, 0, 0, 0, 1, 0.3f, 1, 25, 1, 0},
      {"flame, cooperative", 2, 1, 1, 0, 1, 10, 0, 0, 0, 1, 0.3f, 1, 25, 1, 0},
      {"laser", 3, 1, 1, 0, 1, 20, 0, 0, 0, 3, 0, 0, 120, 1, 0},
      {"walker rocket, easy", 4, 1, 0, 0, 1, 40, 20, 4, 8, 30, 1.125f, 0, 30, 1, 5},
      {"walker rocket, normal", 4, 1, 1, 0, 1, 100, 50, 4, 8, 30, 1.125f, 0, 30, 1, 5},
      {"shooter fireball, tourist", 71, 1, -1, 0, 1, 7.5f, 0, 0, 0, 10, 0.125f, 0, 30, 0.25f, 5},
      {"shooter fireball, hard", 71, 1, 2, 0, 1, 15, 0, 0, 0, 10, 0.125f, 0, 30, 0.25f, 5},
      {"stone, size 0", 18, 1, 1, 0, 1, 7, 0, 0, 0, 5, 0, 1, 30, 0.4f, 10},
      {"stone, size 1", 19, 1, 1, 0, 1, 12.5f, 0, 0, 0, 5, 0, 1, 50, 0.75f, 20},
      {"ice, size 2", 29, 1, 1, 0, 1, 20, 0, 0, 0, 5, 0, 1, 80, 2.25f, 40},
      {"plasma, deathmatch", 73, 0, 1, 0, 1, 25, 25, 4, 8, 30, 0.05f, 4, 60, 2.5f, 100},
      {"meteor", 77, 1, 1, 70, 3, 100, 100, 15, 30, 30, -1, 0, 70, 3, 100},
      {"beast big projectile", 52, 1, 1, 0, 1, 20, 0, 0, 0, 10, 0, 3, 60, 2.5f, 10000},
  };
  for (const Case &c : aCases) {
    SetSessionWord(3, c.iCoop);
    SetSessionWord(7, c.iDifficulty);
    CProjectile *pen = Launch(c.iKind, NULL, CPlacement3D(FLOAT3D(0, 1, 0), ANGLE3D(0, 0, 0)), c.fSpeed, c.fStretch);
    ASSERT_FALSE(pen->GetFlags() & ENF_DELETED) << c.strWhat;
    EXPECT_FLOAT_EQ(Property<FLOAT>(pen, P(14)), c.fDamage) << c.strWhat;
    EXPECT_FLOAT_EQ(Property<FLOAT>(pen, P(15)), c.fRange) << c.strWhat;
    EXPECT_FLOAT_EQ(Property<FLOAT>(pen, P(16)), c.fHot) << c.strWhat;
    EXPECT_FLOAT_EQ(Property<FLOAT>(pen, P(17)), c.fFall) << c.strWhat;
    EXPECT_EQ(Property<BOOL>(pen, P(19)) != 0, c.fRange > 0) << c.strWhat;
    EXPECT_FLOAT_EQ(Property<FLOAT>(pen, P(12)), c.tmFlight) << c.strWhat;
    if (c.tmLinger >= 0) {
      EXPECT_FLOAT_EQ(Property<FLOAT>(pen, P(23)), c.tmLinger) << c.strWhat;
    } else {
      EXPECT_GT(Property<FLOAT>(pen, P(23)), 0.25f) << c.strWhat;
    }
    EXPECT_EQ(Property<INDEX>(pen, P(3)), c.iMode) << c.strWhat;
    EXPECT_FLOAT_EQ(-pen->en_vDesiredTranslation(3), c.fDrive) << c.strWhat;
    EXPECT_FLOAT_EQ(pen->en_pmoModelObject->mo_Stretch(1), c.fModelStretch) << c.strWhat;
    EXPECT_FLOAT_EQ(pen->en_fHealth, c.fHealth) << c.strWhat;
    pen->Destroy();
  }
  // the grenade is thrown up and forward and has no drive
  CProjectile *pen = Launch(PT_GRENADE, NULL, FLOAT3D(0, 1, 0), 20.0f);
  EXPECT_FLOAT_EQ(pen->en_vCurrentTranslation(2), 5.0f);
  EXPECT_FLOAT_EQ(pen->en_vCurrentTranslation(3), -20.0f);
  EXPECT_FLOAT_EQ(pen->en_fDeceleration, 25.0f);
  EXPECT_FLOAT_EQ(pen->en_fCollisionSpeedLimit, 45.0f);
}

// The body of every kind, read right after the launch: drawn as a model or only as an editor
// model (its particles and light show), its physics and collision flag words, and the entity flag
// 0x40. Kind 63 has no setup and goes at once.
TEST_F(ProjectileTest, FlagWordsOfEveryKind)
{
  const CEntity::RenderType M = CEntity::RT_MODEL, E = CEntity::RT_EDITORMODEL;
  struct Case {
    INDEX iKind;
    CEntity::RenderType rt;
    ULONG ulPhysics, ulCollision;
    bool b40;
  } aCases[] = {
      {0, M, 0xA0000204, 0xA3AC08, false},  {1, M, 0x60000206, 0xA3AC08, false},  {2, E, 0x20000204, 0x238C04, true},
      {3, M, 0xA0000204, 0xA3AC08, true},   {4, M, 0xA0000204, 0xA3AC08, false},  {10, M, 0xA0000204, 0x238C04, true},
      {11, M, 0x20000207, 0x238C04, true},  {12, M, 0xA0000204, 0x238C04, true},  {13, M, 0x60000206, 0xA3AC08, false},
      {14, M, 0xA0000204, 0x238C04, true},  {15, M, 0xA0000204, 0x238C04, true},  {16, M, 0x20000204, 0x238C04, true},
      {17, M, 0x20000204, 0x238C04, true},  {18, M, 0x20000204, 0xA3AC08, false}, {19, M, 0x20000204, 0xA3AC08, false},
      {20, M, 0x20000204, 0xA3AC08, false}, {21, M, 0x60000206, 0xA3AC08, false}, {22, M, 0x60000206, 0xA3AC08, false},
      {23, M, 0x20000204, 0xA3AC08, false}, {27, M, 0x20000204, 0xA3AC08, false}, {28, M, 0x20000204, 0xA3AC08, false},
      {29, M, 0x20000204, 0xA3AC08, false}, {41, M, 0xA0000204, 0x238C04, true},  {42, M, 0xA0000204, 0x238C04, true},
      {43, M, 0xA0000204, 0x238C04, true},  {44, M, 0xA0000204, 0x238C04, true},  {45, M, 0x60000206, 0xA3AC08, false},
      {50, M, 0x20000206, 0x238C04, false}, {51, M, 0x20000204, 0xA3AC08, false}, {52, M, 0x20000204, 0xA3AC08, false},
      {53, M, 0x60000206, 0xA3AC08, false}, {54, M, 0x60000206, 0xA3AC08, false}, {55, M, 0xA0000204, 0x238C04, true},
      {56, M, 0xA0000204, 0xA3AC08, false}, {57, M, 0x20000204, 0xA3AC08, false}, {60, M, 0xA0000204, 0x238C04, true},
      {64, M, 0xA0000204, 0x238C04, true},  {61, M, 0xA0000204, 0x238C04, false}, {62, M, 0x20000204, 0xA3AC08, false},
      {70, M, 0xA0000204, 0xA3AC08, false}, {71, M, 0xA0000204, 0xA3AC08, false}, {72, M, 0xA0000204, 0xA3AC08, true},
      {73, M, 0xA0000204, 0x238C04, false}, {74, M, 0x20000207, 0xA3AC08, false}, {75, E, 0x20000207, 0x238C04, true},
      {76, E, 0x20000206, 0x238C04, false}, {77, M, 0xA0000204, 0xA3AC08, false},
  };
  CEntityPropertyEnumType &epet = *PropertyForID(Create("Projectile"), P(2))->ep_pepetEnumType;
  ASSERT_EQ(epet.epet_ctValues, 48);
  for (INDEX i = 0; i < epet.epet_ctValues; i++) {
    const INDEX iKind = epet.epet_aepevValues[i].epev_iValue;
    SCOPED_TRACE(epet.epet_aepevValues[i].epev_strName);
    CProjectile *pen = Launch(iKind, NULL, FLOAT3D(0, 1, 0), 20.0f);
    const Case *pc = std::find_if(std::begin(aCases), std::end(aCases), [iKind](const Case &c) { return c.iKind == iKind; });
    if (pc == std::end(aCases)) {
      EXPECT_EQ(iKind, (INDEX)PT_DEMON_FIREBALL_DEBRIS);
      EXPECT_TRUE(pen->GetFlags() & ENF_DELETED);
      continue;
    }
    ASSERT_FALSE(pen->GetFlags() & ENF_DELETED);
    EXPECT_EQ(pen->GetRenderType(), pc->rt);
    EXPECT_EQ(pen->GetPhysicsFlags(), pc->ulPhysics);
    EXPECT_EQ(pen->GetCollisionFlags(), pc->ulCollision);
    EXPECT_EQ((pen->GetFlags() & 0x40) != 0, pc->b40);
    pen->Destroy();
  }
}

// Main waits in the flight state of the mode; a kind without setup goes at once.
TEST_F(ProjectileTest, FlightStatesAndKindsWithoutSetup)
{
  struct Case {
    INDEX iKind;
    SLONG slMain, slFlight;
  } aCases[] = {{PT_BEAST_PROJECTILE, 0x1F50019, 0x1F50005}, {PT_DEMON_FIREBALL, 0x1F5001B, 0x1F5000A},
                {PT_ROCKET, 0x1F5001D, 0x1F50002},           {PT_GRENADE, 0x1F5001F, 0x1F50014},
                {PT_EXOTECHLARVA_PLASMA, 0x1F50021, 0x1F50017}, {PT_EXOTECHLARVA_TAIL_PROJECTILE, 0x1F50023, 0x1F5000F}};
  for (const Case &c : aCases) {
    CProjectile *pen = Launch(c.iKind, NULL, FLOAT3D(0, 1, 0), 10.0f);
    const CStaticStackArray<SLONG> &asl = pen->en_stslStateStack;
    ASSERT_EQ(asl.Count(), 2) << c.iKind;
    EXPECT_EQ(asl[1], c.slFlight) << c.iKind;
    EXPECT_EQ(asl[0], c.slMain) << c.iKind;
    pen->Destroy();
  }
  for (INDEX iKind : {63, 99}) {
    CProjectile *pen = Launch(iKind, NULL, FLOAT3D(0, 1, 0));
    EXPECT_TRUE(pen->GetFlags() & ENF_DELETED) << iKind;
  }
}

// Range damage first, direct damage second, the launcher the inflictor (or the projectile
// without one); then the rocket lingers invisible and not colliding for 1.125 s.
TEST_F(ProjectileTest, RocketHitsTheDummyAndLingers)
{
  Hall();
  for (BOOL bLauncher : {TRUE, FALSE}) {
    CDummy *penDummy = Dummy(FLOAT3D(0, 0, -2.3f));
    CProbe *penLauncher = bLauncher ? Probe(CPlacement3D(FLOAT3D(0, 1, 7), ANGLE3D(0, 0, 0))) : NULL;
    CProjectile *pen = Launch(PT_ROCKET, penLauncher, FLOAT3D(0, 1, 4));
    TickUntilHit(penDummy, 40);
    ASSERT_EQ(DamageTypes(penDummy), std::vector<INDEX>({DMT_EXPLOSION, DMT_PROJECTILE})) << bLauncher;
    const EDamage *peDirect = penDummy->Last<EDamage>(EVENTCODE_EDamage);
    EXPECT_FLOAT_EQ(peDirect->fAmount, 100.0f);
    EXPECT_EQ((CEntity *)peDirect->penInflictor, bLauncher ? (CEntity *)penLauncher : (CEntity *)pen);
    EXPECT_NEAR(penDummy->en_fHealth, 1000.0f - 150.0f, 1.0f);
    EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL);
    EXPECT_EQ(pen->GetCollisionFlags(), 0UL);
    EXPECT_EQ(TopState(pen), 0x1F50030);
    const INDEX ct = TicksUntilGone(pen, 40);
    EXPECT_GE(ct, 22) << bLauncher;
    EXPECT_LE(ct, 24) << bLauncher;
    penDummy->Destroy();
  }
}

// A rocket launched inside a wall explodes at once.
TEST_F(ProjectileTest, LaunchedInsideAWall)
{
  Hall();
  CProjectile *pen = Launch(PT_ROCKET, NULL, FLOAT3D(0, 4, -7.97f));
  EXPECT_EQ(TopState(pen), 0x1F50030);
}

// The launcher is passed in its first second; with the grace time over it is hit.
TEST_F(ProjectileTest, LauncherGraceTime)
{
  Hall();
  for (BOOL bGrace : {TRUE, FALSE}) {
    CDummy *penLauncher = Dummy(FLOAT3D(0, 0, 6));
    CProjectile *pen = Launch(PT_ROCKET, penLauncher, FLOAT3D(0, 1, 7.5f));
    if (!bGrace) {
      Property<FLOAT>(pen, P(11)) = 0.0f;
    }
    Ticks(3);
    const std::vector<INDEX> ai = DamageTypes(penLauncher);
    EXPECT_EQ(std::count(ai.begin(), ai.end(), (INDEX)DMT_PROJECTILE), bGrace ? 0 : 1) << bGrace;
    penLauncher->Forget();   // its damage events name it: kept, they would keep it
    penLauncher->Destroy();
    pen->Destroy();
  }
}

// A flame flies faster by the launcher's speed forward, never slower than 25.
TEST_F(ProjectileTest, FlameTakesTheLaunchersSpeed)
{
  struct Case {
    FLOAT fLauncherZ;   // the launcher's speed along z; the flame flies along -z
    bool bLauncher;
    FLOAT fDrive;
  } aCases[] = {{-5, true, 30}, {5, true, 25}, {-5, false, 25}};
  for (const Case &c : aCases) {
    CMovableEntity *penMover = (CMovableEntity *)CreateOfRecord(_decMover);
    penMover->SetPhysicsFlags(EPF_ISMOVABLE);
    penMover->en_vCurrentTranslation = FLOAT3D(0, 0, c.fLauncherZ);
    CProjectile *pen = Launch(PT_FLAME, c.bLauncher ? penMover : NULL, FLOAT3D(0, 1, 0));
    EXPECT_FLOAT_EQ(pen->en_vDesiredTranslation(3), -c.fDrive) << c.fLauncherZ;
    pen->Destroy();
  }
}

// A flame entering water goes out at once, without damage or lingering.
TEST_F(ProjectileTest, FlameInWaterGoesOut)
{
  Hall(TRUE);
  CDummy *penDummy = Dummy(FLOAT3D(0, 0, -6));
  CProjectile *pen = Launch(PT_FLAME, NULL, FLOAT3D(0, 1, 0));
  Tick();
  Tick();
  EXPECT_TRUE(pen->GetFlags() & ENF_DELETED);
  EXPECT_EQ(penDummy->Count(EVENTCODE_EDamage), 0);
}

// A content index a saved game holds outside the world's table is no water: the flame burns on.
TEST_F(ProjectileTest, AFlamesContentOutsideTheTableIsNoWater)
{
  CProjectile *pen = Launch(PT_FLAME, NULL, FLOAT3D(0, 1, 0));
  for (INDEX iContent : {-1, 256, 100000}) {
    pen->en_iDnContent = iContent;
    pen->PostMoving();
    EXPECT_FALSE(pen->GetFlags() & ENF_DELETED) << iContent;
  }
}

// The steered modes: a launcher's enemy as target, the fast mode's turn with the target behind,
// no target without an enemy launcher, the speeds kept at the aim point.
TEST_F(ProjectileTest, SteeringTowardTheTarget)
{
  CDummy *penTarget = Dummy(FLOAT3D(0, 0, 20));
  CEntity *penEnemy = CreateOfRecord(_decEnemyLauncher);
  Property<CEntityPointer>(penEnemy, ENEMY_TARGET) = penTarget;
  CProjectile *pen = Launch(PT_DEMON_FIREBALL, penEnemy, FLOAT3D(0, 1, 0));
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(pen, P(5)), (CEntity *)penTarget);
  EXPECT_NEAR(std::fabs(pen->en_aDesiredRotation(1)), 5.0f, 1e-3f);
  EXPECT_NEAR(pen->en_aDesiredRotation(2), 400.0f, 1e-3f);
  EXPECT_NEAR(pen->en_vDesiredTranslation(3), -900.0f, 1e-2f);
  EXPECT_FALSE(Property<BOOL>(pen, P(50)));
  pen->Destroy();

  // a beast projectile of a launcher that is no enemy flies straight
  pen = Launch(PT_BEAST_PROJECTILE, penTarget, FLOAT3D(0, 1, 0));
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(pen, P(5)), (CEntity *)NULL);
  EXPECT_EQ(pen->en_aDesiredRotation, ANGLE3D(0, 0, 0));
  EXPECT_FLOAT_EQ(pen->en_vDesiredTranslation(3), -60.0f);
  pen->Destroy();

  // a target destroyed in flight is still held: the next steps aim at where it was, each with
  // its own wobble
  CDummy *penGone = Dummy(FLOAT3D(0, 1, -100));
  Property<CEntityPointer>(penEnemy, ENEMY_TARGET) = penGone;
  pen = Launch(PT_BEAST_PROJECTILE, penEnemy, FLOAT3D(0, 1, 0));
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(pen, P(5)), (CEntity *)penGone);
  const ANGLE3D aFirstStep = pen->en_aDesiredRotation;
  penGone->Destroy();
  Ticks(3);
  EXPECT_NE(pen->en_aDesiredRotation, aFirstStep);
  pen->Destroy();

  // at the aim point
  Property<CEntityPointer>(penEnemy, ENEMY_TARGET) = penEnemy;
  pen = Launch(PT_DEMON_FIREBALL, penEnemy, FLOAT3D(0, 0, 0));
  EXPECT_FLOAT_EQ(pen->en_vDesiredTranslation(3), -100.0f);
  EXPECT_FLOAT_EQ(Property<FLOAT>(pen, P(24)), 200.0f);
  pen->Destroy();
  // there the guided step makes its draws all the same: the session's numbers go on as anywhere
  ULONG aulSeeds[2];
  const FLOAT3D avLaunch[2] = {FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 10)};
  for (INDEX i = 0; i < 2; i++) {
    _pNetwork->nl_psesState->sst_ulRandomSeed = 1234;
    pen = Launch(PT_BEAST_PROJECTILE, penEnemy, avLaunch[i]);
    aulSeeds[i] = _pNetwork->nl_psesState->sst_ulRandomSeed;
    pen->Destroy();
  }
  EXPECT_EQ(aulSeeds[0], aulSeeds[1]);
}

// A steered flight whose time runs out ends without damage; a demon fireball hit by a cannon
// ball takes 10001 times the damage.
TEST_F(ProjectileTest, SteeredTimeOutAndCannonBall)
{
  CProjectile *pen = Launch(PT_BEAST_PROJECTILE, NULL, FLOAT3D(0, 1, 0));
  Property<FLOAT>(pen, P(12)) = 0.2f;
  Ticks(6);
  EXPECT_TRUE(pen->GetFlags() & ENF_DELETED);

  pen = Launch(PT_DEMON_FIREBALL, NULL, FLOAT3D(0, 1, 0));
  pen->ReceiveDamage(NULL, DMT_CANNONBALL, 1.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
  EXPECT_FLOAT_EQ(pen->en_fHealth, 10000.0f - 10001.0f);
  pen->Destroy();
}

TEST_F(ProjectileTest, SyncDumpAndLight)
{
  CProjectile *pen = Launch(PT_ROCKET, NULL, FLOAT3D(0, 1, 0));
  CTMemoryStream strm;
  pen->DumpSync_t(strm, 0);
  strm.SetPos_t(0);
  const SLONG slSize = strm.GetStreamSize();
  std::string str(slSize, '\0');
  strm.Read_t(&str[0], slSize);
  str.erase(std::remove(str.begin(), str.end(), '\r'), str.end());
  const std::string strEnd = "projectile type: 0\nlauncher:<none>\n";
  ASSERT_GE(str.size(), strEnd.size());
  EXPECT_EQ(str.substr(str.size() - strEnd.size()), strEnd);
  EXPECT_NE(pen->GetLightSource(), nullptr);
  pen->SetFlags(pen->GetFlags() | ENF_PREDICTOR);
  EXPECT_EQ(pen->GetLightSource(), nullptr);
  pen->SetFlags(pen->GetFlags() & ~ENF_PREDICTOR);
  pen->Destroy();
  pen = Launch(PT_BONEMAN, NULL, FLOAT3D(0, 1, 0));
  EXPECT_EQ(pen->GetLightSource(), nullptr);
}

// What a kind's precaching obtains, on a copy of the class's components that holds none.
TEST_F(ProjectileTest, Precache)
{
  CEntity *pen = Create("Projectile");
  const CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  std::vector<CEntityComponent> aec(dec.dec_aecComponents, dec.dec_aecComponents + dec.dec_ctComponents);
  for (CEntityComponent &ec : aec) {
    ec.ec_pvData = NULL;
  }
  CDLLEntityClass decCopy = {NULL, 0, NULL, 0, aec.data(), (INDEX)aec.size(), "ProjectileCopy", "", 32054, NULL,
                             NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
  struct Case {
    INDEX iKind;
    std::vector<INDEX> aiObtained;
  } aCases[] = {{0, {1, 5, 6, 8, 200, 201, 202, 203, 204, 205, 210, 211, 212}},
                {99, {200, 201, 202, 203, 204, 205, 210, 211, 212}}};
  for (const Case &c : aCases) {
    CProjectile_OnPrecache(&decCopy, c.iKind);
    std::vector<INDEX> ai;
    for (CEntityComponent &ec : aec) {
      if (ec.ec_pvData != NULL) {
        ai.push_back(ec.ec_slID - (501 << 8));
        ec.Release();
      }
    }
    std::sort(ai.begin(), ai.end());
    EXPECT_EQ(ai, c.aiObtained) << c.iKind;
  }
}

}  // namespace

namespace {

// A rebounding plasma bounces four times off the walls and hits on the fifth touch; a model it
// touches is hit at once.
TEST_F(ProjectileTest, PlasmaReboundsFourTimes)
{
  Hall();
  CProjectile *pen = Launch(PT_EXOTECHLARVA_PLASMA, NULL, FLOAT3D(0, 1, 0));
  std::vector<INDEX> aiRebounds;
  for (INDEX i = 0; i < 60 && TopState(pen) != 0x1F50030; i++) {
    Tick();
    const INDEX ct = Property<INDEX>(pen, P(27));
    if (aiRebounds.empty() || aiRebounds.back() != ct) {
      aiRebounds.push_back(ct);
    }
  }
  EXPECT_EQ(aiRebounds, std::vector<INDEX>({4, 3, 2, 1, 0}));
  EXPECT_EQ(TopState(pen), 0x1F50030);

  CDummy *penDummy = Dummy(FLOAT3D(0, 0, -4));
  pen = Launch(PT_EXOTECHLARVA_PLASMA, NULL, FLOAT3D(0, 1, 0));
  TickUntilHit(penDummy, 20);
  EXPECT_EQ(Property<INDEX>(pen, P(27)), 4);
  EXPECT_EQ(DamageTypes(penDummy), std::vector<INDEX>({DMT_EXPLOSION, DMT_PROJECTILE}));
}

// Two Catman projectiles pass each other, two rockets hit each other.
TEST_F(ProjectileTest, OwnKindIsPassedUnlessTheKindHitsIt)
{
  Hall();
  for (INDEX iKind : {PT_CATMAN, PT_ROCKET}) {
    CProjectile *pen1 = Launch(iKind, NULL, CPlacement3D(FLOAT3D(0, 1, -2), ANGLE3D(180, 0, 0)));
    CProjectile *pen2 = Launch(iKind, NULL, CPlacement3D(FLOAT3D(0, 1, 2), ANGLE3D(0, 0, 0)));
    Ticks(4);
    const SLONG slState = iKind == PT_CATMAN ? 0x1F50002 : 0x1F50030;
    EXPECT_EQ(TopState(pen1), slState) << iKind;
    EXPECT_EQ(TopState(pen2), slState) << iKind;
    pen1->Destroy();
    pen2->Destroy();
  }
}

// A grenade has no drive, so it never ends by slowing down: it bounces until its 3 s are over.
TEST_F(ProjectileTest, GrenadeBouncesUntilItsTimeIsOver)
{
  Hall();
  CProjectile *pen = Launch(PT_GRENADE, NULL, FLOAT3D(0, 1, 0), 40.0f);
  Ticks(58);
  EXPECT_EQ(TopState(pen), 0x1F50014);
  Ticks(3);
  EXPECT_TRUE(pen->GetFlags() & ENF_DELETED);
}

// A flame burns its way through an enemy, damaging it once, and ends on the next entity; an
// Ice entity is neither burnt nor damaged; the first wall it touches is set on fire, once.
TEST_F(ProjectileTest, FlamesThroughEnemiesAndIce)
{
  Hall();
  CEnemyLauncher *penEnemy = (CEnemyLauncher *)CreateOfRecord(_decEnemyLauncher, CPlacement3D(FLOAT3D(0, 0, -2), ANGLE3D(0, 0, 0)));
  penEnemy->InitAsModel();
  penEnemy->SetModel(CTString(CTFileName::convertFromWin32(DUMMY_MODEL)));
  penEnemy->SetCollisionFlags(DUMMY_COLLISION);
  penEnemy->en_fHealth = 1000.0f;
  penEnemy->FindSectorsAroundEntity();
  CDummy *penDummy = Dummy(FLOAT3D(0, 0, -5));
  CProjectile *pen = Launch(PT_FLAME, NULL, FLOAT3D(0, 0.25f, 0));
  Ticks(10);
  // the flame's own hits: 10 each, of the burning the flames it started do apart
  for (TProbe<CLiveEntity> *penHit : {(TProbe<CLiveEntity> *)NULL, (TProbe<CLiveEntity> *)penDummy}) {
    const std::vector<CEntityEvent *> &apee = penHit == NULL ? penEnemy->pr_apeeEvents : penHit->pr_apeeEvents;
    INDEX ctHits = 0;
    for (CEntityEvent *pee : apee) {
      ctHits += pee->ee_slEvent == EVENTCODE_EDamage && ((EDamage *)pee)->fAmount == 10.0f &&
                ((EDamage *)pee)->dmtType == DMT_BURNING;
    }
    EXPECT_EQ(ctHits, 1) << (penHit == NULL ? "enemy" : "dummy");
  }
  EXPECT_TRUE(pen->GetFlags() & ENF_DELETED);

  CDummy *penIce = Dummy(FLOAT3D(5, 0, -5));
  penIce->du_pei = &eiIce;
  pen = Launch(PT_FLAME, NULL, FLOAT3D(5, 1, -2.5f));
  Ticks(10);
  EXPECT_EQ(penIce->Count(EVENTCODE_EDamage), 0);
  EXPECT_EQ(penIce->GetChildOfClass("Flame"), nullptr);

  pen = Launch(PT_FLAME, NULL, CPlacement3D(FLOAT3D(-5, 1, 0), ANGLE3D(90, 0, 0)));
  Ticks(12);
  INDEX ctFlames = 0;
  for (INDEX i = 0; i < m_wo.wo_cenEntities.Count(); i++) {
    CEntity *penFlame = m_wo.wo_cenEntities.Pointer(i);
    ctFlames += IsOfClass(penFlame, "Flame") && (CEntity *)Property<CEntityPointer>(penFlame, (504UL << 8) + 2) == m_penBase;
  }
  EXPECT_EQ(ctFlames, 1);
}

// The model is drawn with colour 0 until m_tmInvisible has passed.
TEST_F(ProjectileTest, InvisibleInItsFirstMoments)
{
  CProjectile *pen = Launch(PT_ROCKET, NULL, FLOAT3D(0, 1, 0));
  FLOAT3D vLight(0, -1, 0);
  COLOR colLight = 0, colAmbient = 0;
  pen->AdjustShadingParameters(vLight, colLight, colAmbient);
  EXPECT_EQ(pen->GetModelColor(), 0x00000000UL);
  Ticks(2);
  pen->AdjustShadingParameters(vLight, colLight, colAmbient);
  EXPECT_EQ(pen->GetModelColor(), 0xFFFFFFFFUL);
}

// An unsteered flight that times out inflicts only its range damage.
TEST_F(ProjectileTest, UnsteeredTimeOutInflictsRangeDamage)
{
  Hall();
  CDummy *penDummy = Dummy(FLOAT3D(0, 0, -2));
  CProjectile *pen = Launch(PT_CYBORG_BOMB, NULL, FLOAT3D(0, 1, 0), 0.0f);
  pen->SetPhysicsFlags(pen->GetPhysicsFlags() & ~3UL);   // held in the air
  Ticks(48);
  EXPECT_EQ(TopState(pen), 0x1F50002);
  Ticks(4);
  EXPECT_TRUE(pen->GetFlags() & ENF_DELETED);
  EXPECT_EQ(DamageTypes(penDummy), std::vector<INDEX>({DMT_EXPLOSION}));
}

// A kind that does not linger is gone in the tick of its hit; a guided flight ignores the
// walls it touches (though their impact may shoot it down); a flame that a moving brush damages is gone at once.
TEST_F(ProjectileTest, EndsWithoutLingeringAndIgnoredTouches)
{
  Hall();
  CDummy *penDummy = Dummy(FLOAT3D(0, 0, -4));
  CProjectile *pen = Launch(PT_LASER, NULL, FLOAT3D(0, 1, 0));
  TickUntilHit(penDummy, 20);
  EXPECT_EQ(penDummy->Count(EVENTCODE_EDamage), 1);
  EXPECT_TRUE(pen->GetFlags() & ENF_DELETED);
  penDummy->Destroy();

  // made sturdy, so that the impact on the wall does not shoot it down
  pen = Launch(PT_BEAST_PROJECTILE, NULL, FLOAT3D(0, 1, 0));
  pen->en_fHealth = 1e6f;
  Ticks(20);
  EXPECT_EQ(TopState(pen), 0x1F50005);
  EXPECT_LT(pen->GetPlacement().pl_vPosition(3), -7.5f);

  pen = Launch(PT_FLAME, NULL, FLOAT3D(0, 1, 0));
  CEntity *penBrush = Create("MovingBrush");
  pen->ReceiveDamage(penBrush, DMT_BRUSH, 1.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
  EXPECT_TRUE(pen->GetFlags() & ENF_DELETED);
}

// The dump names the launcher; a copy for a predictor carries no light.
TEST_F(ProjectileTest, DumpOfTheLauncherAndPredictorCopies)
{
  CProbe *penLauncher = Probe(CPlacement3D(FLOAT3D(1, 2, 3), ANGLE3D(0, 0, 0)));
  CProjectile *pen = Launch(PT_ROCKET, penLauncher, FLOAT3D(0, 1, 0));
  CTMemoryStream strm;
  pen->DumpSync_t(strm, 0);
  strm.SetPos_t(0);
  std::string str(strm.GetStreamSize(), '\0');
  strm.Read_t(&str[0], (SLONG)str.size());
  str.erase(std::remove(str.begin(), str.end(), '\r'), str.end());
  char strLine[100];
  snprintf(strLine, sizeof(strLine), "launcher:id:%05d '%s'(Probe) (1, 2, 3)\n", (INDEX)penLauncher->en_ulID,
           (const char *)penLauncher->GetName());
  ASSERT_GE(str.size(), strlen(strLine));
  EXPECT_EQ(str.substr(str.size() - strlen(strLine)), strLine);

  CProjectile *penCopy = (CProjectile *)Create("Projectile");
  penCopy->Copy(*pen, 4);
  EXPECT_FALSE(Property<BOOL>(penCopy, P(20)));
  EXPECT_EQ(penCopy->GetLightSource(), nullptr);
  penCopy->Copy(*pen, 0);
  EXPECT_TRUE(Property<BOOL>(penCopy, P(20)));
}

// A player's hit is heard by what is in the hear range around it, and so is its explosion, also
// when the player has left since the shot, whose damage it still inflicts; another launcher's
// are not heard.
TEST_F(ProjectileTest, PlayersHitsAreHeard)
{
  Hall();
  enum { PLAYER, PLAYER_GONE, OTHER };
  for (INDEX iCase : {PLAYER, PLAYER_GONE, OTHER}) {
    CDummy *penDummy = Dummy(FLOAT3D(0, 0, -2.3f));
    CEntityPointer penLauncher =
        iCase != OTHER ? CreateOfRecord(_decPlayerLauncher, CPlacement3D(FLOAT3D(0, 1, 7), ANGLE3D(0, 0, 0)))
                       : (CEntity *)Probe(CPlacement3D(FLOAT3D(0, 1, 7), ANGLE3D(0, 0, 0)));
    Launch(PT_ROCKET, penLauncher, FLOAT3D(0, 1, 4));
    if (iCase == PLAYER_GONE) {
      penLauncher->Destroy();
    }
    TickUntilHit(penDummy, 40);
    Tick();
    std::vector<INDEX> aiTypes;
    for (CEntityEvent *pee : penDummy->pr_apeeEvents) {
      if (pee->ee_slEvent == EVENTCODE_ESound) {
        aiTypes.push_back(((ESound *)pee)->stType);
        EXPECT_EQ((CEntity *)((ESound *)pee)->penTarget, (CEntity *)penLauncher);
      }
      if (pee->ee_slEvent == EVENTCODE_EDamage) {
        EXPECT_EQ((CEntity *)((EDamage *)pee)->penInflictor, (CEntity *)penLauncher) << iCase;
      }
    }
    const std::vector<INDEX> aiHeard = {ST_PROJECTILE_HIT, ST_PLAYER};
    EXPECT_EQ(aiTypes, iCase != OTHER ? aiHeard : std::vector<INDEX>()) << iCase;
    penDummy->Forget();
    penDummy->Destroy();
  }
}

}  // namespace

namespace {

const ULONG EFFECT_TYPE = 0x25901;
const ULONG EFFECT_NORMAL = 0x25906;
const ULONG EFFECT_STRETCH = 0x25907;
const ULONG EFFECT_COLOUR = 0x25917;
const ULONG SPRAY_TYPE = 0x25B01;
const ULONG SPRAY_OWNER = 0x25B05;
const ULONG SPRAY_POWER = 0x25B06;

// A projectile's explosion in a hall 40 high: at (0, 1, 0) the floor is within 3.5, at
// (0, 10, 0) nothing is. What it spawned is read right after, before any tick.
class ExplosionTest : public ProjectileTest {
protected:
  std::vector<CEntity *> m_apenBefore;

  void SetUp(void) override
  {
    ProjectileTest::SetUp();
    m_penBase = GameTest::Hall(FLOATaabbox3D(FLOAT3D(-20, 0, -20), FLOAT3D(20, 40, 20)));
  }
  CProjectile *Explode(INDEX iKind, CEntity *penLauncher, const CPlacement3D &pl)
  {
    CProjectile *pen = Launch(iKind, penLauncher, pl);
    m_apenBefore.clear();
    for (INDEX i = 0; i < m_wo.wo_cenEntities.Count(); i++) {
      m_apenBefore.push_back(m_wo.wo_cenEntities.Pointer(i));
    }
    pen->SpawnExplosion();
    return pen;
  }
  CProjectile *Explode(INDEX iKind, FLOAT fHeight) { return Explode(iKind, NULL, CPlacement3D(FLOAT3D(0, fHeight, 0), ANGLE3D(0, 0, 0))); }
  // The entities of that class the explosion made, in the order made.
  std::vector<CEntity *> Made(const char *strClass)
  {
    std::vector<CEntity *> apen;
    for (INDEX i = 0; i < m_wo.wo_cenEntities.Count(); i++) {
      CEntity *pen = m_wo.wo_cenEntities.Pointer(i);
      if (!(pen->GetFlags() & ENF_DELETED) && IsOfClass(pen, strClass) &&
          std::find(m_apenBefore.begin(), m_apenBefore.end(), pen) == m_apenBefore.end()) {
        apen.push_back(pen);
      }
    }
    return apen;
  }
  std::vector<INDEX> EffectTypes(void)
  {
    std::vector<INDEX> ai;
    for (CEntity *pen : Made("BasicEffect")) {
      ai.push_back(Property<INDEX>(pen, EFFECT_TYPE));
    }
    return ai;
  }
  // The stretch an effect of that one's type and normal keeps when spawned with vStretch.
  FLOAT3D StretchOf(CEntity *penEffect, const FLOAT3D &vStretch)
  {
    CEntity *pen = Create("BasicEffect", penEffect->GetPlacement());
    ESpawnEffect ese;
    ese.betType = (BasicEffectType)Property<INDEX>(penEffect, EFFECT_TYPE);
    ese.vNormal = Property<FLOAT3D>(penEffect, EFFECT_NORMAL);
    ese.vStretch = vStretch;
    pen->Initialize(ese);
    const FLOAT3D v = Property<FLOAT3D>(pen, EFFECT_STRETCH);
    pen->Destroy();
    return v;
  }
  // Every effect made: gone, so that the next explosion counts only its own.
  void Clear(void)
  {
    for (const char *strClass : {"BasicEffect", "Blood Spray", "Projectile"}) {
      for (CEntity *pen : OfClass(strClass)) {
        pen->Destroy();
      }
    }
  }
};

// The effects of an explosion by kind, near a floor and in mid-air, with their stretch and colour.
TEST_F(ExplosionTest, EffectsByKind)
{
  const struct {
    INDEX iKind;
    FLOAT fHeight;
    std::vector<INDEX> aiTypes;
    FLOAT3D vStretch;
    COLOR col;
  } aCases[] = {
      {PT_ROCKET, 10.0f, {1, 46, 47}, FLOAT3D(1, 1, 1), 0xFFFFFFFF},
      {PT_ROCKET, 1.0f, {1, 46, 47, 5, 6, 2}, FLOAT3D(1, 1, 1), 0xFFFFFFFF},
      {PT_GRENADE, 10.0f, {3}, FLOAT3D(1, 1, 1), 0xFFFFFFFF},
      {PT_GRENADE, 1.0f, {3, 5, 6, 4}, FLOAT3D(1, 1, 1), 0xFFFFFFFF},
      {PT_LASER, 10.0f, {}, FLOAT3D(0, 1, 0), 0x7F0000FF},
      {PT_LASER, 1.0f, {7}, FLOAT3D(0, 1, 0), 0x7F0000FF},   // the stretch as constructed
      {PT_BOMBERMAN, 1.0f, {18, 5, 4}, FLOAT3D(1, 1, 1), 0xFFFFFFFF},
      {PT_DEVIL_ROCKET, 1.0f, {3, 5, 6, 4}, FLOAT3D(2, 2, 2), 0xFFFFFFFF},
      {PT_METEOR, 1.0f, {13, 46, 47, 5, 6, 2}, FLOAT3D(5, 5, 5), 0xFFFFFFFF},
      {PT_BEAST_DEBRIS, 1.0f, {40}, FLOAT3D(0.75f, 0.75f, 0.75f), 0x00FF00FF},
      {PT_LAVAMAN_BOMB, 10.0f, {40}, FLOAT3D(2, 2, 2), 0xFFFFFFFF},
      {PT_CATMAN, 1.0f, {}, FLOAT3D(1, 1, 1), 0xFFFFFFFF},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(std::to_string(c.iKind) + " at " + std::to_string(c.fHeight));
    Explode(c.iKind, c.fHeight);
    EXPECT_EQ(EffectTypes(), c.aiTypes);
    for (CEntity *pen : Made("BasicEffect")) {
      const INDEX iType = Property<INDEX>(pen, EFFECT_TYPE);
      EXPECT_EQ(Property<FLOAT3D>(pen, EFFECT_STRETCH), StretchOf(pen, c.vStretch)) << iType;
      EXPECT_EQ(Property<COLOR>(pen, EFFECT_COLOUR), c.col) << iType;
      // on the floor: its normal, the plane effects lifted off it
      if (iType == 5 || iType == 6 || iType == 7) {
        EXPECT_EQ(Property<FLOAT3D>(pen, EFFECT_NORMAL), FLOAT3D(0, 1, 0)) << iType;
        EXPECT_NEAR(pen->GetPlacement().pl_vPosition(2), 0.0f, 0.0001f) << iType;
      } else if (iType == 2 || iType == 4) {
        EXPECT_NEAR(pen->GetPlacement().pl_vPosition(2), 0.02f, 0.0001f) << iType;
      } else {
        EXPECT_NEAR(pen->GetPlacement().pl_vPosition(2), c.fHeight, 0.0001f) << iType;
      }
    }
    Clear();
  }
  // the meteor's own blast
  CProjectile *pen = Explode(PT_METEOR, 1.0f);
  EXPECT_NE(pen->m_soBlast.so_psdData, nullptr);
  EXPECT_EQ(pen->m_soBlast.so_fFalloff, 150.0f);
  EXPECT_EQ(pen->m_soBlast.so_fMaxVolume, 1.5f);
  Clear();
}

// Enemies hear the explosion of a player's rocket, grenade or meteor within its hear range; a
// creature's, or one with no launcher, makes no sound.
TEST_F(ExplosionTest, OnlyAPlayersExplosionIsHeard)
{
  CEntity *penPlayer = CreateOfRecord(_decPlayerLauncher, CPlacement3D(FLOAT3D(0, 1, 15), ANGLE3D(0, 0, 0)));
  CEntity *penCreature = Probe(CPlacement3D(FLOAT3D(0, 1, 15), ANGLE3D(0, 0, 0)));
  for (INDEX iKind : {PT_ROCKET, PT_GRENADE, PT_METEOR}) {
    for (CEntity *penLauncher : {penPlayer, penCreature, (CEntity *)NULL}) {
      SCOPED_TRACE(std::to_string(iKind) + (penLauncher == penPlayer ? " player" : penLauncher != NULL ? " creature" : " none"));
      CDummy *penDummy = Dummy(FLOAT3D(0, 0, -2.0f));
      CProjectile *pen = Explode(iKind, penLauncher, CPlacement3D(FLOAT3D(0, 10, 0), ANGLE3D(0, 0, 0)));
      ASSERT_GT(pen->m_fHearRange, 10.0f);
      Tick();   // the sound is delivered
      ASSERT_EQ(penDummy->Count(EVENTCODE_ESound), penLauncher == penPlayer ? 1 : 0);
      if (penLauncher == penPlayer) {
        EXPECT_EQ(penDummy->Last<ESound>(EVENTCODE_ESound)->stType, ST_PLAYER);
      }
      penDummy->Destroy();
      Clear();
    }
  }
}

// The pieces some explosions throw: further projectiles launched by the exploding one, each
// with its own spray, the exploding one with one of its own too.
TEST_F(ExplosionTest, PiecesOfLavaAndBeastProjectiles)
{
  CEntity *penLauncher = Probe(CPlacement3D(FLOAT3D(0, 1, 15), ANGLE3D(30, 0, 0)));
  const struct {
    INDEX iKind;
    INDEX iPieceKind;
    INDEX ctMin, ctMax;
    FLOAT fMinSpeed, fMaxSpeed;
    INDEX iSpray;          // of the pieces and of the exploding one
    FLOAT fPieceSprayPower;
  } aCases[] = {
      {PT_LAVAMAN_BIG_BOMB, PT_LAVAMAN_BOMB, 3, 5, 10.0f, 60.0f, 7, 1.0f},
      {PT_BEAST_PROJECTILE, PT_BEAST_DEBRIS, 2, 2, 5.0f, 25.0f, 9, 0.5f},
      {PT_BEAST_BIG_PROJECTILE, PT_BEAST_BIG_DEBRIS, 3, 4, 10.0f, 60.0f, 7, 1.0f},
      {PT_DEVIL_GUIDED_PROJECTILE, PT_BEAST_BIG_DEBRIS, 3, 4, 10.0f, 60.0f, 7, 2.0f},
  };
  for (const auto &c : aCases) {
    std::vector<INDEX> actSeen;
    for (INDEX iRound = 0; iRound < 8; iRound++) {
      SCOPED_TRACE(std::to_string(c.iKind) + " round " + std::to_string(iRound));
      const ANGLE3D aOwn(-40.0f, 0.0f, 0.0f);
      CProjectile *pen = Explode(c.iKind, iRound == 0 ? NULL : penLauncher, CPlacement3D(FLOAT3D(0, 10, 0), aOwn));
      std::vector<CEntity *> apenPieces = Made("Projectile");
      ASSERT_GE((INDEX)apenPieces.size(), c.ctMin);
      ASSERT_LE((INDEX)apenPieces.size(), c.ctMax);
      actSeen.push_back((INDEX)apenPieces.size());
      std::vector<FLOAT> afHeadings;
      for (CEntity *penPiece : apenPieces) {
        EXPECT_EQ(Property<INDEX>(penPiece, P(2)), c.iPieceKind);
        EXPECT_EQ((CEntity *)Property<CEntityPointer>(penPiece, P(1)), (CEntity *)pen);
        const FLOAT fSpeed = Property<FLOAT>(penPiece, P(10));
        EXPECT_GE(fSpeed, c.fMinSpeed);
        EXPECT_LE(fSpeed, c.fMaxSpeed);
        afHeadings.push_back(penPiece->GetPlacement().pl_aOrientation(1));
        if (c.iKind == PT_LAVAMAN_BIG_BOMB) {
          // thrown from 2 above, turned from the launcher's heading (its own without a launcher)
          EXPECT_NEAR(penPiece->GetPlacement().pl_vPosition(2), 12.0f, 0.5f);
          const FLOAT aBase = iRound == 0 ? aOwn(1) : 30.0f;
          EXPECT_LE(std::fabs(afHeadings.back() - aBase), 90.001f);
        }
      }
      if (c.iKind == PT_BEAST_PROJECTILE) {
        EXPECT_NEAR(afHeadings[0] - aOwn(1), -(afHeadings[1] - aOwn(1)), 0.001f);
      }
      // a spray for each piece, parented to it, and one for the exploding projectile
      std::vector<CEntity *> apenSprays = Made("Blood Spray");
      ASSERT_EQ(apenSprays.size(), apenPieces.size() + 1);
      EXPECT_EQ((CEntity *)Property<CEntityPointer>(apenSprays[0], SPRAY_OWNER), (CEntity *)pen);
      EXPECT_EQ(apenSprays[0]->GetParent(), (CEntity *)pen);
      for (size_t i = 0; i < apenPieces.size(); i++) {
        CEntity *penSpray = apenSprays[i + 1];
        EXPECT_EQ((CEntity *)Property<CEntityPointer>(penSpray, SPRAY_OWNER), apenPieces[i]);
        EXPECT_EQ(penSpray->GetParent(), apenPieces[i]);
        EXPECT_EQ(Property<INDEX>(penSpray, SPRAY_TYPE), c.iSpray);
        EXPECT_FLOAT_EQ(Property<FLOAT>(penSpray, SPRAY_POWER), c.fPieceSprayPower);
      }
      Clear();
    }
    // the count is drawn: over eight rounds more than one count comes up where it may
    if (c.ctMax > c.ctMin) {
      EXPECT_NE(*std::min_element(actSeen.begin(), actSeen.end()), *std::max_element(actSeen.begin(), actSeen.end()))
          << c.iKind;
    }
  }
}

// Every effect type any kind's explosion spawns was precached with the kind: the basic effect's
// precaching is watched while the projectile's runs.
std::vector<INDEX> _aiPrecachedEffects;
void RecordEffectPrecache(CDLLEntityClass *, INDEX iUser)
{
  _aiPrecachedEffects.push_back(iUser);
}

TEST_F(ExplosionTest, PrecacheHoldsEveryEffectAnExplosionSpawns)
{
  CEntity *penEffect = Create("BasicEffect");
  CDLLEntityClass &decEffect = *penEffect->en_pecClass->ecl_pdecDLLClass;
  CDLLEntityClass &decProjectile = *Create("Projectile")->en_pecClass->ecl_pdecDLLClass;
  CEntityPropertyEnumType &epet = *PropertyForID(Create("Projectile"), P(2))->ep_pepetEnumType;
  auto pOnPrecache = decEffect.dec_OnPrecache;
  for (INDEX i = 0; i < epet.epet_ctValues; i++) {
    const INDEX iKind = epet.epet_aepevValues[i].epev_iValue;
    SCOPED_TRACE(iKind);
    _aiPrecachedEffects.clear();
    decEffect.dec_OnPrecache = RecordEffectPrecache;
    CProjectile_OnPrecache(&decProjectile, iKind);
    decEffect.dec_OnPrecache = pOnPrecache;
    if (Launch(iKind, NULL, FLOAT3D(0, 1, 0))->GetFlags() & ENF_DELETED) {
      continue;   // a kind without a setup never flies, nor explodes
    }
    Clear();
    Explode(iKind, 1.0f);
    for (INDEX iType : EffectTypes()) {
      EXPECT_NE(std::find(_aiPrecachedEffects.begin(), _aiPrecachedEffects.end(), iType), _aiPrecachedEffects.end())
          << iType;
    }
    Clear();
  }
}

}  // namespace

namespace {

// The light by kind: flags 0xA0, the projectile its entity; a rocket's goes dark while it
// lingers and comes back with a load.
TEST_F(ProjectileTest, LightsByKind)
{
  Hall();
  const struct {
    INDEX iKind;
    COLOR col;
    FLOAT fFallOff;
    FLOAT fHotSpot;
    CLensFlareType *plft;
  } aCases[] = {
      {PT_ROCKET, 0xA0A080FF, 5.0f, 0.0f, &_lftYellowStarRedRingFar},
      {PT_DEVIL_ROCKET, 0xA0A080FF, 5.0f, 0.0f, &_lftYellowStarRedRingFar},
      {PT_GRENADE, 0x2F1F0F00, 2.0f, 0.2f, &_lftYellowStarRedRingFar},
      {PT_FLAME, 0x7F3F0000, 1.0f, 0.0f, NULL},
      {PT_LASER, 0x003F0000, 1.5f, 0.0f, NULL},
      {PT_CATMAN, 0x0000FF00, 3.5f, 0.0f, &_lftCatmanFireGlow},
      {PT_DRAGONMAN_STRONG, 0xFF000000, 3.5f, 0.0f, &_lftProjectileStarGlow},
      {PT_EXOTECHLARVA_PLASMA, 0x00007F00, 5.0f, 0.0f, &_lftCatmanFireGlow},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.iKind);
    CProjectile *pen = Launch(c.iKind, NULL, FLOAT3D(0, 4, 0));
    const CLightSource &ls = pen->m_lsLight;
    EXPECT_EQ(ls.ls_ulFlags, 0xA0UL);
    EXPECT_EQ(ls.ls_penEntity, (CEntity *)pen);
    EXPECT_EQ(ls.ls_colColor, c.col & ~0xFFUL);   // the light keeps no alpha
    EXPECT_EQ(ls.ls_rFallOff, c.fFallOff);
    EXPECT_EQ(ls.ls_rHotSpot, c.fHotSpot);
    EXPECT_EQ(ls.ls_plftLensFlare, c.plft);
    EXPECT_EQ(ls.ls_paoAnimation, nullptr);
    // lingering: only the rockets go dark
    pen->SetupLightSource(FALSE);
    const BOOL bRocket = c.iKind == PT_ROCKET || c.iKind == PT_DEVIL_ROCKET;
    EXPECT_EQ(ls.ls_colColor, bRocket ? 0x00000000UL : c.col & ~0xFFUL);
    EXPECT_EQ(ls.ls_rFallOff, c.fFallOff);
    // a load builds it live again
    CTMemoryStream strm;
    pen->Write_t(&strm);
    strm.SetPos_t(0);
    CProjectile *penLoaded = (CProjectile *)Create("Projectile");
    penLoaded->Read_t(&strm);
    EXPECT_EQ(penLoaded->m_lsLight.ls_colColor, c.col & ~0xFFUL);
    EXPECT_EQ(penLoaded->m_lsLight.ls_penEntity, (CEntity *)penLoaded);
    penLoaded->Destroy();
    pen->Destroy();
  }
}

// What a projectile's trail draws, as the recorder saw it.
std::string Drawn(const std::function<void(void)> &fnDraw)
{
  ParticleRecorder rec;
  rec.SetView(0.0f, NULL, 0, _pTimer->CurrentTick(), 0.0f);
  srand(1);   // some trails turn their particles by rand()
  fnDraw();
  std::string str;
  for (const std::string &strCall : rec.Calls()) {
    str += strCall + "\n";
  }
  for (const ParticleBatch &pb : rec.Batches()) {
    for (const std::string &strParticle : pb.astrParticles) {
      str += strParticle + "\n";
    }
  }
  return str;
}

// Each kind's trail is its drawer called with the kind's arguments, a few ticks into the flight;
// the kinds without one draw nothing.
TEST_F(ProjectileTest, TrailsByKind)
{
  m_penBase = GameTest::Hall(FLOATaabbox3D(FLOAT3D(-100, 0, -300), FLOAT3D(100, 60, 20)));
  using Draw = std::function<void(CProjectile *)>;
  auto Speed = [](CProjectile *pen) { return pen->en_vCurrentTranslation.Length(); };
  auto Start = [](CProjectile *pen) { return pen->m_tmStart; };
  const struct {
    INDEX iKind;
    FLOAT fSpeed;
    Draw draw;   // NULL: nothing
  } aCases[] = {
      {PT_ROCKET, 0, [](CProjectile *pen) { Particles_RocketTrail(pen, 1.0f); }},
      {PT_WALKERROCKET, 0, [](CProjectile *pen) { Particles_RocketTrail(pen, 1.0f); }},
      {PT_CATMAN, 0, [](CProjectile *pen) { Particles_RocketTrail(pen, 1.0f); }},
      {PT_GRENADE, 20, [&](CProjectile *pen) { Particles_CannonBall(pen, Speed(pen) / 140.0f); }},
      {PT_FIRECRACKER, 0, [](CProjectile *pen) { Particles_FirecrackerTrail(pen); }},
      {PT_ROCKETMAN, 0, [](CProjectile *pen) { Particles_Fireball01Trail(pen); }},
      {PT_SHOOTER_FIREBALL, 0, [](CProjectile *pen) { Particles_Fireball01Trail(pen); }},
      {PT_BOMBERMAN, 0, [](CProjectile *pen) { Particles_BombTrail(pen); }},
      {PT_LAVAMAN_BIG_BOMB, 0, [](CProjectile *pen) { Particles_LavaBombTrail(pen, 4.0f); }},
      {PT_LAVAMAN_BOMB, 0, [](CProjectile *pen) { Particles_LavaBombTrail(pen, 1.0f); }},
      {PT_LAVA_COMET, 0, [](CProjectile *pen) { Particles_LavaTrail(pen); }},
      {PT_BEAST_PROJECTILE, 0, [](CProjectile *pen) { Particles_BeastProjectileTrail(pen, 2.0f, 0.25f, 48); }},
      {PT_BEAST_BIG_PROJECTILE, 0,
       [&](CProjectile *pen) {
         Particles_BeastBigProjectileTrail(pen, 4.0f, 0.25f, 0.0f, 64);
         Particles_AfterBurner(pen, Start(pen), 1.0f, 0);
       }},
      {PT_DEMON_FIREBALL, 0,
       [&](CProjectile *pen) {
         Particles_BeastBigProjectileTrail(pen, 4.0f, 0.25f, 0.0f, 64);
         Particles_AfterBurner(pen, Start(pen), 1.0f, 0);
       }},
      {PT_BEAST_DEBRIS, 10, [](CProjectile *pen) { Particles_BeastProjectileDebrisTrail(pen, 0.2f); }},
      {PT_BEAST_BIG_DEBRIS, 10, [](CProjectile *pen) { Particles_BeastProjectileDebrisTrail(pen, 0.25f); }},
      {PT_DEVIL_ROCKET, 0, [](CProjectile *pen) { Particles_RocketTrail(pen, 8.0f); }},
      {PT_DEVIL_GUIDED_PROJECTILE, 0,
       [](CProjectile *pen) { Particles_BeastBigProjectileTrail(pen, 6.0f, 0.375f, 0.0f, 64); }},
      {PT_SHOOTER_WOODEN_DART, 0, [](CProjectile *pen) { Particles_RocketTrail(pen, 0.25f); }},
      {PT_AIR_ELEMENTAL_WIND_BLAST, 0,
       [&](CProjectile *pen) { Particles_Windblast(pen, pen->m_fStretch * 0.25f, Start(pen) + 3.0f); }},
      {PT_AFTERBURNER_DEBRIS, 0, [&](CProjectile *pen) { Particles_AfterBurner(pen, Start(pen), pen->m_fStretch, 0); }},
      {PT_METEOR, 70,
       [&](CProjectile *pen) {
         Particles_MeteorTrail(pen, pen->m_fStretch, 1.0f, pen->en_vCurrentTranslation);
         Particles_AfterBurner(pen, Start(pen), pen->m_fStretch * 4.0f, 2);
       }},
      {PT_LASER, 0, NULL},
      {PT_BONEMAN, 0, NULL},
      {PT_STONEMAN, 0, NULL},
      {PT_CYBORG_LASER, 0, NULL},
      {PT_GRUNT_SOLDIER_LASER, 0, NULL},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.iKind);
    CProjectile *pen = Launch(c.iKind, NULL, CPlacement3D(FLOAT3D(0, 30, 0), ANGLE3D(0, 0, 0)), c.fSpeed);
    Ticks(3);
    ASSERT_FALSE(pen->GetFlags() & ENF_DELETED);
    const std::string strDrawn = Drawn([&]() { pen->RenderParticles(); });
    if (c.draw == NULL) {
      EXPECT_EQ(strDrawn, "");
    } else {
      // the debris pieces keep no ring of last positions, so their trail has nothing to draw
      if (c.iKind != PT_BEAST_DEBRIS && c.iKind != PT_BEAST_BIG_DEBRIS) {
        EXPECT_NE(strDrawn, "");
      }
      EXPECT_EQ(strDrawn, Drawn([&]() { c.draw(pen); }));
    }
    pen->Destroy();
  }
}

}  // namespace
