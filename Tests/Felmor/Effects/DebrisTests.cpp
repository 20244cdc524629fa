// The debris piece: its set-up by body type and size, its flight, fade and end, and the damage it
// takes.

#include "ParticleTestSupport.h"

#include <Engine/Base/Timer.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/World/World.h>
#include <Felmor/Effects/BasicEffects.h>
#include <Felmor/Effects/Debris.h>
#include <Felmor/World/Common/Common.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Templates/Stock_CEntityClass.h>

#include <cstdlib>
#include <cstring>
#include <functional>

// This file's names, apart from those of the files compiled with it.
namespace debristests {

using namespace felmortest;

namespace {

// A model holder of the tests, with the four properties of a holder's custom light.
class CShadedHolder : public CProbe {
public:
  INDEX sh_iShading = 0;
  ANGLE3D sh_aLight = ANGLE3D(0, 0, 0);
  COLOR sh_colLight = 0, sh_colAmbient = 0;
};
CEntity *ShadedHolder_New(void) { return new CShadedHolder; }
CEntityProperty _aepShadedHolder[] = {
  CEntityProperty(CEntityProperty::EPT_ENUM, NULL, (31980UL << 8) + 1, offsetof(CShadedHolder, sh_iShading),
                  "Custom shading", 0, 0, 0),
  CEntityProperty(CEntityProperty::EPT_ANGLE3D, NULL, (31980UL << 8) + 2, offsetof(CShadedHolder, sh_aLight),
                  "Light direction", 0, 0, 0),
  CEntityProperty(CEntityProperty::EPT_COLOR, NULL, (31980UL << 8) + 3, offsetof(CShadedHolder, sh_colLight),
                  "Light color", 0, 0, 0),
  CEntityProperty(CEntityProperty::EPT_COLOR, NULL, (31980UL << 8) + 4, offsetof(CShadedHolder, sh_colAmbient),
                  "Ambient color", 0, 0, 0),
};
CDLLEntityClass _decShadedHolder = {_aepShadedHolder, 4, NULL, 0, NULL, 0, "TestModelHolder", "", 31980,
                                    &CEntity_DLLClass, &ShadedHolder_New, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

// A sound holder of the tests: a probe by the class name the game starts with EStart.
CEntity *SoundHolder_New(void) { return new CProbe; }
CDLLEntityClass _decSoundHolder = {NULL, 0, NULL, 0, NULL, 0, "SoundHolder", "", 31981, &CEntity_DLLClass,
                                   &SoundHolder_New, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

ULONG ID(INDEX n) { return (602UL << 8) + n; }
const ULONG TRAIL = ID(1), BODY = ID(2), FADE = ID(3), STAIN = ID(7);
const ULONG EFFECT_STRETCH = (601UL << 8) + 7;
const SLONG SPRAY_MODEL = (603 << 8) + 1, SPRAY_TEXTURE = (603 << 8) + 2;   // the blood spray's components

class DebrisTest : public DrawerTest {
protected:
  CModelData *m_pmd = nullptr;

  void SetUp(void) override
  {
    DrawerTest::SetUp();
    LayOutGameData();
    CEntity *penThrower = Probe();
    penThrower->InitAsModel();
    penThrower->SetModel(CTFileName("Models\\Editor\\Axis.mdl"));
    m_pmd = penThrower->en_pmoModelObject->GetData();
    ASSERT_NE(m_pmd, nullptr);
  }

  CEntityPointer Piece(INDEX iBodyType, FLOAT fSize = 0.01f, COLOR col = 0xFFFFFFFF, bool bModel = true)
  {
    CEntityPointer pen = Create("Debris", CPlacement3D(FLOAT3D(0, 10, 0), ANGLE3D(0, 0, 0)));
    ESpawnDebris esd;
    esd.eibtBodyType = (EntityInfoBodyType)iBodyType;
    esd.pmdModel = bModel ? m_pmd : NULL;
    esd.fSize = fSize;
    esd.vStretch = FLOAT3D(1, 1, 1);
    esd.colDebris = col;
    pen->Initialize(esd);
    return pen;
  }

  static bool Gone(CEntity *pen) { return (pen->GetFlags() & ENF_DELETED) != 0; }
};

// Physics, collision, health, bounce and density by body type; a big piece's collision; the
// colour made opaque; no model, no piece.
TEST_F(DebrisTest, SetUpByBodyType)
{
  const struct {
    INDEX iBodyType;
    FLOAT fDensity, fBounceNormal, fBounceParallel;
  } aCases[] = {{1, 5000, 0.25f, 0.75f}, {7, 500, 0.15f, 0.5f}, {10, 500, 0.15f, 0.5f}, {3, 5000, 0.15f, 0.5f}};
  for (const auto &c : aCases) {
    CEntityPointer pen = Piece(c.iBodyType, 0.01f, 0x12345600);
    CMovableEntity &men = (CMovableEntity &)*pen;
    EXPECT_EQ(pen->GetPhysicsFlags(), 0x60001206UL);
    EXPECT_EQ(pen->GetCollisionFlags(), 0x0420UL);
    EXPECT_NE(pen->GetFlags() & 0x40, 0UL);
    EXPECT_EQ(((CLiveEntity &)*pen).en_fHealth, 25.0f);
    EXPECT_EQ(men.en_fDensity, c.fDensity) << c.iBodyType;
    EXPECT_EQ(men.en_fBounceDampNormal, c.fBounceNormal) << c.iBodyType;
    EXPECT_EQ(men.en_fBounceDampParallel, c.fBounceParallel) << c.iBodyType;
    EXPECT_EQ(Property<FLOAT>(pen, 0x120), 0.0f) << c.iBodyType << ": spin damped to nothing at rest";
    EXPECT_EQ(pen->GetModelColor(), 0x123456FFu);
  }
  CEntityPointer penBig = Piece(3, 100.0f);
  FLOATaabbox3D box;
  penBig->GetBoundingBox(box);
  const FLOAT fExtent = std::max(box.Size()(1), std::max(box.Size()(2), box.Size()(3)));
  ASSERT_GT(fExtent, 0.5f);
  EXPECT_EQ(penBig->GetCollisionFlags(), 0x37C02UL);
  EXPECT_FLOAT_EQ(((CMovableEntity &)*penBig).en_fCollisionSpeedLimit, 20.0f + 10.0f * fExtent);
  EXPECT_TRUE(Gone(Piece(3, 1.0f, 0xFFFFFFFF, false)));
}

// Flying 3 to 5 s, fading 5 s with its alpha falling and no shadow, then gone.
TEST_F(DebrisTest, FliesFadesAndGoes)
{
  CEntityPointer pen = Piece(3);
  INDEX ctFlight = 0;
  while (!Property<BOOL>(pen, FADE) && ctFlight < 200) {
    Tick();
    ctFlight++;
  }
  EXPECT_GE(ctFlight, 60);
  EXPECT_LE(ctFlight, 101);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x0420UL);
  Ticks(50);
  FLOAT3D vLight(0, -1, 0);
  COLOR colLight = 0, colAmbient = 0;
  EXPECT_FALSE(pen->AdjustShadingParameters(vLight, colLight, colAmbient));
  EXPECT_NEAR(INDEX(pen->GetModelColor() & 0xFF), 127, 2);
  INDEX ctFade = 50;
  while (!Gone(pen) && ctFade < 200) {
    Tick();
    ctFade++;
  }
  EXPECT_EQ(ctFade, 100);
}

// Damage is ignored for a second, a cannon ball's explosion for five; 25 of another kind kills.
TEST_F(DebrisTest, Damage)
{
  CEntityPointer pen = Piece(3);
  Ticks(10);
  pen->ReceiveDamage(NULL, DMT_BULLET, 100.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, -1, 0));
  Tick();
  EXPECT_FALSE(Gone(pen));
  Ticks(29);
  pen->ReceiveDamage(NULL, DMT_CANNONBALL_EXPLOSION, 100.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, -1, 0));
  Tick();
  EXPECT_FALSE(Gone(pen));
  pen->ReceiveDamage(NULL, DMT_BULLET, 25.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, -1, 0));
  Tick();
  EXPECT_TRUE(Gone(pen));
}

// Pieces of a burst share its parameters; a size of 0 makes a piece of size 1, and a size
// scales by the entity's.
TEST_F(DebrisTest, SpawnedPiecesShareTheBurst)
{
  CEntity *penSpawner = Probe();
  CEntity *penComponents = Create("BloodSpray");
  Debris_Begin(EIBT_FLESH, DPT_BLOOD_TRAIL, BET_BLOOD_STAIN, 2.0f, FLOAT3D(0, 5, 0), FLOAT3D(0, 0, 0), 1.0f, 0.0f,
               0xFFFFFF00);
  const struct {
    FLOAT fSize, fStretch;
  } aCases[] = {{0.0f, 1.0f}, {0.5f, 1.0f}, {2.0f, 4.0f}};
  for (const auto &c : aCases) {
    CEntityPointer pen = Debris_Spawn(penSpawner, penComponents, SPRAY_MODEL, SPRAY_TEXTURE, 0, 0, 0, 0, c.fSize,
                                      FLOAT3D(0.5f, 0.5f, 0.5f));
    ASSERT_NE(pen, nullptr);
    ASSERT_FALSE(Gone(pen));
    EXPECT_EQ(Property<INDEX>(pen, BODY), (INDEX)EIBT_FLESH);
    EXPECT_EQ(Property<INDEX>(pen, TRAIL), (INDEX)DPT_BLOOD_TRAIL);
    EXPECT_EQ(Property<INDEX>(pen, STAIN), (INDEX)BET_BLOOD_STAIN);
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(c.fStretch, c.fStretch, c.fStretch)) << c.fSize;
    EXPECT_EQ(pen->GetModelColor(), 0xFFFFFFFFu);
  }
}

// Without a base speed there is no spread, but its three random numbers are still drawn before
// the spin's; an independent piece draws none (only the piece its flight's).
TEST_F(DebrisTest, RandomNumbersOfTheSpreadAndSpin)
{
  CEntity *penSpawner = Probe();
  CEntity *penComponents = Create("BloodSpray");
  ULONG &ulSeed = _pNetwork->nl_psesState->sst_ulRandomSeed;
  const auto Spin = [&](const FLOAT3D &vSpeed) {
    Debris_Begin(EIBT_ROCK, 0, 0, 1.0f, vSpeed, FLOAT3D(0, 0, 0), 1.0f, 0.0f, 0xFFFFFFFF);
    ulSeed = 12345;
    CEntityPointer pen = Debris_Spawn(penSpawner, penComponents, SPRAY_MODEL, SPRAY_TEXTURE, 0, 0, 0, 0, 1.0f,
                                      FLOAT3D(0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(Gone(pen));
    return ((CMovableEntity &)*pen).GetDesiredRotation();
  };
  const ANGLE3D aStill = Spin(FLOAT3D(0, 0, 0));
  EXPECT_EQ(aStill, Spin(FLOAT3D(0, 10, 0)));
  EXPECT_NE(aStill, ANGLE3D(0, 0, 0));
  ulSeed = 12345;
  penSpawner->FRnd();   // the piece's own, for the length of its flight
  const ULONG ulAfterFlight = ulSeed;
  ulSeed = 12345;
  CEntityPointer pen = Debris_Spawn_Independent(penSpawner, penComponents, SPRAY_MODEL, SPRAY_TEXTURE, 0, 0, 0, 0, 1.0f,
                                                CPlacement3D(FLOAT3D(0, 5, 0), ANGLE3D(0, 0, 0)), FLOAT3D(0, 0, -5),
                                                ANGLE3D(10, 20, 30));
  EXPECT_EQ(((CMovableEntity &)*pen).GetDesiredRotation(), ANGLE3D(10, 20, 30));
  EXPECT_EQ(ulSeed, ulAfterFlight);
}

// A template without a live model holder makes no piece.
TEST_F(DebrisTest, TemplateNeedsAModel)
{
  CEntity *penHolder = Probe();
  penHolder->InitAsModel();
  penHolder->SetModel(CTFileName("Models\\Editor\\Axis.mdl"));
  CEntity *penBare = Probe();
  const CPlacement3D pl(FLOAT3D(0, 5, 0), ANGLE3D(0, 0, 0));
  CEntityPointer penGone = Probe();
  penGone->InitAsModel();
  penGone->SetModel(CTFileName("Models\\Editor\\Axis.mdl"));
  penGone->Destroy();
  const struct {
    CEntity *penDestroyed, *penTemplate;
  } aCases[] = {{penHolder, NULL}, {penHolder, penBare}, {penHolder, penGone}};
  for (const auto &c : aCases) {
    const INDEX ctBefore = m_wo.wo_cenEntities.Count();
    CEntityPointer pen = Debris_Spawn_Template(EIBT_ROCK, 0, 0, c.penDestroyed, NULL, c.penTemplate, FLOAT3D(1, 1, 1),
                                               1.0f, pl, FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0), FALSE, 0.0f, 0xFFFFFFFF);
    EXPECT_EQ(pen, nullptr);
    EXPECT_EQ(m_wo.wo_cenEntities.Count(), ctBefore);
  }
  // a destroyed holder that has gone meanwhile still throws the template's piece
  for (CEntity *penDestroyed : {penHolder, (CEntity *)penGone}) {
    CEntityPointer pen = Debris_Spawn_Template(EIBT_ROCK, 0, 0, penDestroyed, NULL, penHolder, FLOAT3D(1, 1, 1), 1.0f,
                                               pl, FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0), FALSE, 0.0f, 0xFFFFFFFF);
    ASSERT_NE(pen, nullptr);
    EXPECT_FALSE(Gone(pen));
  }
}

// A closed room (-8, 0, -8) to (8, 8, 8) of a world base, and the pieces touching its walls.
class DebrisRoomTest : public DebrisTest {
protected:
  CEntity *m_penBase = nullptr;

  void SetUp(void) override
  {
    DebrisTest::SetUp();
    SetSessionWord(34, 2);   // blood shown
    m_penBase = MakeRoom();
  }

  CEntityPointer PieceAt(const FLOAT3D &vPos, INDEX iBodyType, INDEX iStain, FLOAT fDust = 0.0f,
                         const std::function<void(ESpawnDebris &)> &fSet = nullptr)
  {
    CEntityPointer pen = Create("Debris", CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
    ESpawnDebris esd;
    esd.eibtBodyType = (EntityInfoBodyType)iBodyType;
    esd.pmdModel = m_pmd;
    esd.fSize = 0.01f;
    esd.vStretch = FLOAT3D(1, 1, 1);
    esd.betStain = (BasicEffectType)iStain;
    esd.fDustStretch = fDust;
    if (fSet) {
      fSet(esd);
    }
    pen->Initialize(esd);
    return pen;
  }

  // A touch of penOther taken at once, as the piece's flight takes it.
  void TouchNow(CEntity *pen, CEntity *penOther)
  {
    ETouch eTouch;
    eTouch.penOther = penOther;
    ((CDebris *)pen)->Touched(eTouch);
  }

  // The live entities of that class.
  std::vector<CEntity *> LiveOf(const char *strClass)
  {
    std::vector<CEntity *> apen;
    for (INDEX i = 0; i < m_wo.wo_cenEntities.Count(); i++) {
      CEntity *pen = &m_wo.wo_cenEntities[i];
      if (IsOfClass(pen, strClass) && !(pen->GetFlags() & ENF_DELETED)) {
        apen.push_back(pen);
      }
    }
    return apen;
  }

  void Touch(CEntity *pen, CEntity *penOther)
  {
    ETouch eTouch;
    eTouch.penOther = penOther;
    Send(pen, eTouch);
    Tick();
  }

  // The basic effects of that type in the world.
  std::vector<CEntity *> EffectsOf(INDEX iType)
  {
    std::vector<CEntity *> apen;
    for (CEntity *pen : LiveOf("BasicEffect")) {
      if (PropertyValue<INDEX>(pen, CEntityProperty::EPT_ENUM, (601UL << 8) + 1, -1) == iType) {
        apen.push_back(pen);
      }
    }
    return apen;
  }
  INDEX Effects(INDEX iType) { return (INDEX)EffectsOf(iType).size(); }
};

// A stain near the wall, none again near the last, none far from any wall; a model's touch
// leaves nothing; dust only on the first brush hit; a robot piece explodes and goes.
TEST_F(DebrisRoomTest, StainsDustAndRobots)
{
  CEntityPointer pen = PieceAt(FLOAT3D(0, 4, -7), 3, BET_BLOOD_STAIN, 2.0f);
  Touch(pen, Probe());
  EXPECT_EQ(Effects(BET_BLOOD_STAIN), 0);
  EXPECT_EQ(Effects(BET_DUST_FALL), 0);
  Touch(pen, m_penBase);
  EXPECT_EQ(Effects(BET_BLOOD_STAIN), 1);
  EXPECT_EQ(Effects(BET_DUST_FALL), 1);
  Touch(pen, m_penBase);
  EXPECT_EQ(Effects(BET_BLOOD_STAIN), 1);
  EXPECT_EQ(Effects(BET_DUST_FALL), 1);

  CEntityPointer penFar = PieceAt(FLOAT3D(0, 4, 0), 3, BET_BLOOD_STAIN);
  Touch(penFar, m_penBase);
  EXPECT_EQ(Effects(BET_BLOOD_STAIN), 1);

  CEntityPointer penRobot = PieceAt(FLOAT3D(4, 4, -7), EIBT_ROBOT, BET_EXPLOSIONSTAIN);
  Touch(penRobot, m_penBase);
  EXPECT_EQ(Effects(BET_EXPLOSIONSTAIN), 1);
  ASSERT_EQ(Effects(BET_BOMB), 1);
  EXPECT_EQ(Property<FLOAT3D>(EffectsOf(BET_BOMB)[0], EFFECT_STRETCH), FLOAT3D(0.3f, 0.3f, 0.3f));
  Tick();
  EXPECT_TRUE(Gone(penRobot));
}

// Never more than six stains, however often a piece is far enough from its last.
TEST_F(DebrisRoomTest, AtMostSixStains)
{
  CEntityPointer pen = PieceAt(FLOAT3D(0, 4, -7), 3, BET_BLOOD_STAIN);
  for (INDEX i = 0; i < 8; i++) {
    Property<FLOAT3D>(pen, ID(6)) = FLOAT3D(32000, 32000, 32000);   // the last stain far away
    Touch(pen, m_penBase);
    EXPECT_EQ(Effects(BET_BLOOD_STAIN), std::min(i + 1, (INDEX)6)) << i;
  }
}

// A piece copied from a template is lit by the destroyed holder's custom light when its "Custom
// shading" is 1, by the world's otherwise or when the holder has no such properties.
TEST_F(DebrisTest, TemplateTakesTheHoldersCustomLight)
{
  CEntity *penTemplate = Probe();
  penTemplate->InitAsModel();
  penTemplate->SetModel(CTFileName("Models\\Editor\\Axis.mdl"));
  const CPlacement3D pl(FLOAT3D(0, 5, 0), ANGLE3D(0, 0, 0));
  for (INDEX iShading : {1, 0, 2, -1}) {
    CEntity *penHolder = iShading < 0 ? (CEntity *)Probe() : CreateOfRecord(_decShadedHolder);
    if (iShading >= 0) {
      CShadedHolder &sh = (CShadedHolder &)*penHolder;
      sh.sh_iShading = iShading;
      sh.sh_aLight = ANGLE3D(30, -45, 0);
      sh.sh_colLight = 0x80604020;
      sh.sh_colAmbient = 0x10203040;
    }
    CEntityPointer pen = Debris_Spawn_Template(EIBT_ROCK, 0, 0, penHolder, NULL, penTemplate, FLOAT3D(1, 1, 1), 1.0f, pl,
                                               FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0), FALSE, 0.0f, 0xFFFFFFFF);
    ASSERT_NE(pen, nullptr);
    const BOOL bCustom = iShading == 1;
    EXPECT_EQ(Property<BOOL>(pen, ID(12)), bCustom) << iShading;
    EXPECT_EQ((pen->GetFlags() & 0x400000UL) != 0, (bool)bCustom) << iShading;
    if (bCustom) {
      EXPECT_EQ(Property<ANGLE3D>(pen, ID(11)), ANGLE3D(30, -45, 0));
      EXPECT_EQ(Property<COLOR>(pen, ID(13)), 0x10203040UL);
      EXPECT_EQ(Property<COLOR>(pen, ID(14)), 0x80604020UL);
      FLOAT3D vLight(0, 0, 0);
      COLOR colLight = 0, colAmbient = 0;
      pen->AdjustShadingParameters(vLight, colLight, colAmbient);
      EXPECT_EQ(colLight, 0x80604020UL);
      EXPECT_EQ(colAmbient, 0x10203040UL);
    }
  }
}

// In a program that never began a burst, the burst's values are zero and its pieces have no
// body, trail or stain.
TEST_F(DebrisTest, NoBeginGivesBarePieces)
{
  CEntity *penSpawner = Probe();
  CEntity *penComponents = Create("BloodSpray");
  const std::string strStyle = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");   // a fresh program: no test before has begun a burst
  EXPECT_EXIT(
    {
      const bool bZero = _Eeibt == 0 && _dptParticles == 0 && _betStain == 0 && _vSpeed == FLOAT3D(0, 0, 0) &&
                         _vSpawnerSpeed == FLOAT3D(0, 0, 0) && _fEntitySize == 0.0f && _fConeSize == 0.0f &&
                         _fSpeedUp == 0.0f && _colDebris == 0;
      CEntityPointer pen = Debris_Spawn(penSpawner, penComponents, SPRAY_MODEL, SPRAY_TEXTURE, 0, 0, 0, 0, 0.0f,
                                        FLOAT3D(0.5f, 0.5f, 0.5f));
      const bool bBare = pen != NULL && !Gone(pen) &&
                         PropertyValue<INDEX>(pen, CEntityProperty::EPT_INDEX, BODY, -1) == 0 &&
                         PropertyValue<INDEX>(pen, CEntityProperty::EPT_ENUM, TRAIL, -1) == 0 &&
                         PropertyValue<INDEX>(pen, CEntityProperty::EPT_INDEX, STAIN, -1) == 0;
      fprintf(stderr, "zero %d bare %d\n", (int)bZero, (int)bBare);
      exit(bZero && bBare ? 0 : 1);
    },
    ::testing::ExitedWithCode(0), "zero 1 bare 1");
  GTEST_FLAG_SET(death_test_style, strStyle);
}

// Without the debris class each spawning function throws the loader's error on to its caller,
// having made no entity and printed nothing.
TEST_F(DebrisTest, MissingClassThrowsToTheCaller)
{
  CEntity *penSpawner = Probe();
  CEntity *penComponents = Create("BloodSpray");
  CEntity *penTemplate = Probe();
  penTemplate->InitAsModel();
  penTemplate->SetModel(CTFileName("Models\\Editor\\Axis.mdl"));
  const std::string strEmpty = InstallDir() + "Empty/";
  ASSERT_EQ(system(("mkdir -p '" + strEmpty + "'").c_str()), 0);
  const CPlacement3D pl(FLOAT3D(0, 5, 0), ANGLE3D(0, 0, 0));
  const std::function<void()> afSpawns[] = {
    [&] {
      Debris_Spawn(penSpawner, penComponents, SPRAY_MODEL, SPRAY_TEXTURE, 0, 0, 0, 0, 1.0f, FLOAT3D(0.5f, 0.5f, 0.5f));
    },
    [&] {
      Debris_Spawn_Independent(penSpawner, penComponents, SPRAY_MODEL, SPRAY_TEXTURE, 0, 0, 0, 0, 1.0f, pl,
                               FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
    },
    [&] {
      Debris_Spawn_Template(EIBT_ROCK, 0, 0, penTemplate, NULL, penTemplate, FLOAT3D(1, 1, 1), 1.0f, pl,
                            FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0), FALSE, 0.0f, 0xFFFFFFFF);
    },
  };
  EXPECT_EXIT(
    {
      _fnmApplicationPath = CTString(strEmpty.c_str());
      _pEntityClassStock->FreeUnused();
      Console();
      const INDEX ctBefore = m_wo.wo_cenEntities.Count();
      INDEX ctThrown = 0;
      std::string strErrors;
      for (const auto &fSpawn : afSpawns) {
        try {
          fSpawn();
        } catch (char *strError) {
          ctThrown += strstr(strError, "Debris.ecl") != NULL;
          strErrors += std::string(strError) + "\n";
        }
      }
      const bool bNone = m_wo.wo_cenEntities.Count() == ctBefore && Console().empty();
      fprintf(stderr, "thrown %d none %d\n%s", (int)ctThrown, (int)bNone, strErrors.c_str());
      exit(0);
    },
    ::testing::ExitedWithCode(0), "thrown 3 none 1\n");
}

// A touch, taken as the flight takes it: the stain stretched along the wall by the speed there,
// dust a quarter of its size above the piece, and a small collision from then on when asked for.
TEST_F(DebrisRoomTest, StainStretchDustAndCollisionOnTouch)
{
  const struct {
    FLOAT3D vSpeed;
    FLOAT fStretch;
  } aCases[] = {
    {FLOAT3D(0, 0, -10), 1.0f}, {FLOAT3D(15, 0, -3), 2.0f}, {FLOAT3D(0, -30, -1), 4.0f}, {FLOAT3D(0, 200, -5), 15.0f},
  };
  for (const auto &c : aCases) {
    CEntityPointer pen = PieceAt(FLOAT3D(0, 4, -7), 3, BET_BLOOD_STAIN);
    ((CMovableEntity &)*pen).en_vCurrentTranslation = c.vSpeed;
    ((CDebris &)*pen).LeaveStain();
    std::vector<CEntity *> apen = EffectsOf(BET_BLOOD_STAIN);
    ASSERT_EQ(apen.size(), 1u) << c.fStretch;
    EXPECT_EQ(Property<FLOAT3D>(apen[0], EFFECT_STRETCH), FLOAT3D(1, c.fStretch, 1)) << c.fStretch;
    apen[0]->Destroy();
  }

  CEntityPointer penDusty = PieceAt(FLOAT3D(0, 4, -7), 3, 0, 2.0f);
  TouchNow(penDusty, m_penBase);
  std::vector<CEntity *> apenDust = EffectsOf(BET_DUST_FALL);
  ASSERT_EQ(apenDust.size(), 1u);
  EXPECT_EQ(apenDust[0]->GetPlacement().pl_vPosition, FLOAT3D(0, 4.5f, -7));
  EXPECT_EQ(Property<FLOAT3D>(apenDust[0], EFFECT_STRETCH), FLOAT3D(2, 2, 2));

  for (BOOL bSmall : {TRUE, FALSE}) {
    CEntityPointer penBig = PieceAt(FLOAT3D(0, 4, 0), 3, 0, 0.0f, [bSmall](ESpawnDebris &esd) {
      esd.fSize = 100.0f;
      esd.bSmallCollisionOnTouch = bSmall;
    });
    ASSERT_EQ(penBig->GetCollisionFlags(), 0x37C02UL);
    TouchNow(penBig, Probe());
    EXPECT_EQ(penBig->GetCollisionFlags(), bSmall ? 0x0420UL : 0x37C02UL);
  }
}

// The template's children are copied at the first brush touch only, detached, each started once:
// a "SoundHolder" with EStart, any other with ETrigger; the template keeps its own.
TEST_F(DebrisRoomTest, TouchEffectsCopyTheTemplatesChildren)
{
  CProbe *penHolder = Probe();
  CProbe *penSound = (CProbe *)CreateOfRecord(_decSoundHolder);
  CProbe *penOther = Probe();
  penSound->SetParent(penHolder);
  penOther->SetParent(penHolder);
  CEntityPointer pen = PieceAt(FLOAT3D(0, 4, -7), 3, 0, 0.0f, [penHolder](ESpawnDebris &esd) {
    esd.penTouchEffects = penHolder;
  });
  Touch(pen, Probe());
  EXPECT_EQ(LiveOf("SoundHolder").size(), 1u);
  Touch(pen, m_penBase);
  Touch(pen, m_penBase);
  Tick();
  std::vector<CEntity *> apenSounds = LiveOf("SoundHolder");
  ASSERT_EQ(apenSounds.size(), 2u);
  CProbe *penSoundCopy = (CProbe *)(apenSounds[0] == penSound ? apenSounds[1] : apenSounds[0]);
  CProbe *penOtherCopy = NULL;
  for (CEntity *penProbe : LiveOf("Probe")) {
    if (((CProbe *)penProbe)->Count(EVENTCODE_ETrigger) > 0) {
      EXPECT_EQ(penOtherCopy, nullptr) << "one copy";
      penOtherCopy = (CProbe *)penProbe;
    }
  }
  ASSERT_NE(penOtherCopy, nullptr);
  EXPECT_NE(penOtherCopy, penOther);
  EXPECT_EQ(penSoundCopy->Count(EVENTCODE_EStart), 1);
  EXPECT_EQ(penSoundCopy->Count(EVENTCODE_ETrigger), 0);
  EXPECT_EQ(penOtherCopy->Count(EVENTCODE_ETrigger), 1);
  EXPECT_EQ(penOtherCopy->Count(EVENTCODE_EStart), 0);
  EXPECT_EQ(penSoundCopy->GetParent(), nullptr);
  EXPECT_EQ(penOtherCopy->GetParent(), nullptr);
  EXPECT_EQ(penSound->Count(EVENTCODE_EStart) + penOther->Count(EVENTCODE_ETrigger), 0);
  EXPECT_EQ(penSound->GetParent(), penHolder);
  EXPECT_EQ(penOther->GetParent(), penHolder);
}

}  // namespace

}  // namespace debristests
