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

using namespace felmortest;

namespace {

ULONG ID(INDEX n) { return (602UL << 8) + n; }
const ULONG TRAIL = ID(1), BODY = ID(2), FADE = ID(3), STAIN = ID(7);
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
  for (CEntity *penTemplate : {(CEntity *)NULL, (CEntity *)penBare}) {
    const INDEX ctBefore = m_wo.wo_cenEntities.Count();
    CEntityPointer pen = Debris_Spawn_Template(EIBT_ROCK, 0, 0, penHolder, NULL, penTemplate, FLOAT3D(1, 1, 1), 1.0f, pl,
                                               FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0), FALSE, 0.0f, 0xFFFFFFFF);
    EXPECT_EQ(pen, nullptr);
    EXPECT_EQ(m_wo.wo_cenEntities.Count(), ctBefore);
  }
  CEntityPointer pen = Debris_Spawn_Template(EIBT_ROCK, 0, 0, penHolder, NULL, penHolder, FLOAT3D(1, 1, 1), 1.0f, pl,
                                             FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0), FALSE, 0.0f, 0xFFFFFFFF);
  ASSERT_NE(pen, nullptr);
  EXPECT_FALSE(Gone(pen));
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

  CEntityPointer PieceAt(const FLOAT3D &vPos, INDEX iBodyType, INDEX iStain, FLOAT fDust = 0.0f)
  {
    CEntityPointer pen = Create("Debris", CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
    ESpawnDebris esd;
    esd.eibtBodyType = (EntityInfoBodyType)iBodyType;
    esd.pmdModel = m_pmd;
    esd.fSize = 0.01f;
    esd.vStretch = FLOAT3D(1, 1, 1);
    esd.betStain = (BasicEffectType)iStain;
    esd.fDustStretch = fDust;
    pen->Initialize(esd);
    return pen;
  }

  void Touch(CEntity *pen, CEntity *penOther)
  {
    ETouch eTouch;
    eTouch.penOther = penOther;
    Send(pen, eTouch);
    Tick();
  }

  // The basic effects of that type in the world.
  INDEX Effects(INDEX iType)
  {
    INDEX ct = 0;
    for (INDEX i = 0; i < m_wo.wo_cenEntities.Count(); i++) {
      CEntity *pen = &m_wo.wo_cenEntities[i];
      if (IsOfClass(pen, "BasicEffect") && !(pen->GetFlags() & ENF_DELETED) &&
          PropertyValue<INDEX>(pen, CEntityProperty::EPT_ENUM, (601UL << 8) + 1, -1) == iType) {
        ct++;
      }
    }
    return ct;
  }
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
  EXPECT_EQ(Effects(BET_BOMB), 1);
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

}  // namespace
