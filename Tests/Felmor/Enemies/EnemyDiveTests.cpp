// The diving mover, on a test swimmer that counts what the mover does to it: its record, the
// liquid check after each move (when it starts and stops swimming, for each type), the swimming
// twins of the movement numbers, the swimming translation, path finding that never follows
// markers, the speed factor, and a fish that falls into a pool and swims.

#include "../Monsters/CreatureRig.h"

#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/World/WorldTypes.h>
#include <Felmor/Enemies/EnemyDive.h>
#include <Felmor/Monsters/Fish.h>

#include <cmath>
#include <limits>

using namespace felmortest;

namespace {

const ULONG DIVER_RESTARTS = 0x75B601, DIVER_TO_LIQUID = 0x75B602, DIVER_TO_GROUND = 0x75B603;
const INDEX WATER = 1;   // the world base's "Water"
const INDEX AIR = 0;

class EnemyDiveTest : public CreatureTest {
protected:
  void TearDown(void) override
  {
    SetSessionFloat(23, 1.0f);
    CreatureTest::TearDown();
  }
  CEnemyDive *Diver(INDEX iType, BOOL bInLiquid)
  {
    CEnemyDive *pen = (CEnemyDive *)Create("Test\\TestDiver", At(FLOAT3D(0, 1, 0)));
    pen->m_edtType = (EnemyDiveType)iType;
    pen->m_bInLiquid = bInLiquid;
    pen->Initialize(EVoid());
    return pen;
  }
};

TEST_F(EnemyDiveTest, Record)
{
  const CDLLEntityClass &dec = CEnemyDive_DLLClass;
  ExpectClassRecord({&dec, 313, 15, 1, 8, {}, "Enemy Base"});
  EXPECT_STREQ(dec.dec_strName, "Enemy Dive");
  EXPECT_STREQ(dec.dec_strThumbnail, "");
  EXPECT_STREQ(EnemyDiveType_enum.NameForValue(0), "Ground only");
  EXPECT_STREQ(EnemyDiveType_enum.NameForValue(1), "Dive only");
  EXPECT_STREQ(EnemyDiveType_enum.NameForValue(2), "Ground and dive");
  const INDEX aiIDs[15] = {0x01, 0x02, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A};
  for (INDEX i = 0; i < 15; i++) {
    EXPECT_EQ(dec.dec_aepProperties[i].ep_ulID, (313UL << 8) + aiIDs[i]) << i;
  }
  EXPECT_STREQ(dec.dec_aepProperties[0].ep_strName, "Type");
  EXPECT_EQ(dec.dec_aepProperties[0].ep_chShortcut, 'T');
  EXPECT_STREQ(dec.dec_aepProperties[1].ep_strName, "In liquid");
  EXPECT_EQ(dec.dec_aepProperties[1].ep_chShortcut, 'Q');
  CEntity *pen = Create("Test\\TestDiver");
  EXPECT_EQ(Property<INDEX>(pen, 0x13901), 1);
  EXPECT_EQ(Property<BOOL>(pen, 0x13902), TRUE);
  EXPECT_EQ(Property<FLOAT>(pen, 0x13914), 50.0f);
  EXPECT_EQ(Property<FLOAT>(pen, 0x13919), 200.0f);
}

// After each move: a walker becomes a swimmer with more than 90 % of it in a swimmable content,
// once, restarting its attack; a swimmer walks again only standing on something, with a dry
// upper point, less than half in or wholly out. "Dive only" never stops swimming, "Ground only"
// never starts.
TEST_F(EnemyDiveTest, LiquidCheckAfterEachMove)
{
  ASSERT_GT(m_wo.wo_actContentTypes.Count(), WATER);
  ASSERT_TRUE(m_wo.wo_actContentTypes[WATER].ct_ulFlags & 0x8) << "water is swimmable";
  ASSERT_FALSE(m_wo.wo_actContentTypes[AIR].ct_ulFlags & 0x8);
  const struct {
    const char *strCase;
    INDEX iType;
    BOOL bBefore;
    FLOAT fImmersion;
    INDEX iDn, iUp;
    bool bStands;
    BOOL bAfter;
  } aRows[] = {
      {"walks into water", 2, FALSE, 0.95f, WATER, AIR, true, TRUE},
      {"90 % is not above", 2, FALSE, 0.9f, WATER, AIR, true, FALSE},
      {"lower point dry", 2, FALSE, 0.95f, AIR, AIR, true, FALSE},
      {"climbs out", 2, TRUE, 0.4f, WATER, AIR, true, FALSE},
      {"wholly out", 2, TRUE, 1.0f, AIR, AIR, true, FALSE},
      {"half in", 2, TRUE, 0.7f, WATER, AIR, true, TRUE},
      {"leaps out", 2, TRUE, 0.4f, WATER, AIR, false, TRUE},
      {"wholly under", 2, TRUE, 1.0f, WATER, WATER, true, TRUE},
      {"dive only, stranded", 1, TRUE, 1.0f, AIR, AIR, true, TRUE},
      {"dive only, back in", 1, FALSE, 0.95f, WATER, AIR, false, TRUE},
      {"ground only", 0, FALSE, 1.0f, WATER, WATER, false, FALSE},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CEnemyDive *pen = Diver(r.iType, r.bBefore);
    Tick();
    pen->en_fImmersionFactor = r.fImmersion;
    pen->en_iDnContent = r.iDn;
    pen->en_iUpContent = r.iUp;
    pen->en_penReference = r.bStands ? m_penHall : nullptr;
    pen->PostMoving();
    Tick();
    EXPECT_EQ(pen->m_bInLiquid, r.bAfter);
    const bool bChanged = r.bAfter != r.bBefore;
    EXPECT_EQ(Property<INDEX>(pen, DIVER_RESTARTS), bChanged ? 1 : 0);
    EXPECT_EQ(Property<INDEX>(pen, DIVER_TO_LIQUID), bChanged && r.bAfter ? 1 : 0);
    EXPECT_EQ(Property<INDEX>(pen, DIVER_TO_GROUND), bChanged && !r.bAfter ? 1 : 0);
    // the next move in the same place changes nothing
    pen->PostMoving();
    Tick();
    EXPECT_EQ(Property<INDEX>(pen, DIVER_RESTARTS), bChanged ? 1 : 0);
    pen->Destroy();
    Tick();
  }
}

// The start-up choice: "Dive only" swims, "Ground only" walks, "Ground and dive" keeps what the
// editor chose; each takes the matching collision.
TEST_F(EnemyDiveTest, StartsAsItsTypeSays)
{
  const struct {
    INDEX iType;
    BOOL bEditor, bInLiquid;
  } aRows[] = {{1, FALSE, TRUE}, {0, TRUE, FALSE}, {2, TRUE, TRUE}, {2, FALSE, FALSE}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.iType);
    CEnemyDive *pen = Diver(r.iType, r.bEditor);
    pen->SetEntityPosition();
    EXPECT_EQ(pen->m_bInLiquid, r.bInLiquid);
    EXPECT_EQ(Property<INDEX>(pen, DIVER_TO_LIQUID), r.bInLiquid ? 1 : 0);
    EXPECT_EQ(Property<INDEX>(pen, DIVER_TO_GROUND), r.bInLiquid ? 0 : 1);
    pen->Destroy();
  }
}

// In liquid every movement, distance and timing member reads as its swimming twin; out of it as
// itself; other members as themselves always.
TEST_F(EnemyDiveTest, SwimmingTwins)
{
  CEnemyDive *pen = Diver(2, TRUE);
  const struct {
    FLOAT *pfGround, *pfDive;
  } aRows[] = {
      {&pen->m_fWalkSpeed, &pen->m_fDiveWalkSpeed},
      {&pen->m_aWalkRotateSpeed, &pen->m_aDiveWalkRotateSpeed},
      {&pen->m_fAttackRunSpeed, &pen->m_fDiveAttackRunSpeed},
      {&pen->m_aAttackRotateSpeed, &pen->m_aDiveAttackRotateSpeed},
      {&pen->m_fCloseRunSpeed, &pen->m_fDiveCloseRunSpeed},
      {&pen->m_aCloseRotateSpeed, &pen->m_aDiveCloseRotateSpeed},
      {&pen->m_fAttackDistance, &pen->m_fDiveAttackDistance},
      {&pen->m_fCloseDistance, &pen->m_fDiveCloseDistance},
      {&pen->m_fAttackFireTime, &pen->m_fDiveAttackFireTime},
      {&pen->m_fCloseFireTime, &pen->m_fDiveCloseFireTime},
      {&pen->m_fStopDistance, &pen->m_fDiveStopDistance},
      {&pen->m_fIgnoreRange, &pen->m_fDiveIgnoreRange},
      {&pen->m_fLockOnEnemyTime, &pen->m_fDiveLockOnEnemyTime},
  };
  for (const auto &r : aRows) {
    pen->m_bInLiquid = TRUE;
    EXPECT_EQ(&pen->GetProp(*r.pfGround), r.pfDive);
    pen->m_bInLiquid = FALSE;
    EXPECT_EQ(&pen->GetProp(*r.pfGround), r.pfGround);
  }
  pen->m_bInLiquid = TRUE;
  EXPECT_EQ(&pen->GetProp(pen->m_fAttackRadius), &pen->m_fAttackRadius);
}

// A swimmer goes along its up and forward axes straight to the desired position at its speed,
// never backwards; with neither part it does not translate. Out of liquid it runs straight ahead.
TEST_F(EnemyDiveTest, SwimmingTranslation)
{
  const struct {
    const char *strCase;
    BOOL bInLiquid;
    FLOAT3D vDesired, vTranslation;
  } aRows[] = {
      {"up and ahead", TRUE, FLOAT3D(0, 3, -4), FLOAT3D(0, 3, -4)},
      {"aside and ahead", TRUE, FLOAT3D(3, 0, -4), FLOAT3D(0, 0, -5)},
      {"down and behind", TRUE, FLOAT3D(0, -2, 4), FLOAT3D(0, -5, 0)},
      {"behind", TRUE, FLOAT3D(0, 0, 4), FLOAT3D(0, 0, 0)},
      {"walking", FALSE, FLOAT3D(0, 3, -4), FLOAT3D(0, 0, -5)},
  };
  CEnemyDive *pen = Diver(2, TRUE);
  pen->m_dtDestination = DT_ENEMYSPOTTED;
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    pen->m_bInLiquid = r.bInLiquid;
    pen->m_fMoveSpeed = 5.0f;
    pen->m_aRotateSpeed = 0.0f;
    pen->m_vDesiredPosition = pen->GetPlacement().pl_vPosition + r.vDesired;
    EXPECT_EQ(pen->SetDesiredMovement() & 1, 1UL);
    const FLOAT3D &v = pen->en_vDesiredTranslation;
    EXPECT_NEAR(v(1), r.vTranslation(1), 1e-4f);
    EXPECT_NEAR(v(2), r.vTranslation(2), 1e-4f);
    EXPECT_NEAR(v(3), r.vTranslation(3), 1e-4f);
  }
}

// Unreachable or not, a diver heads for where its target is, never for a navigation marker.
TEST_F(EnemyDiveTest, NeverFollowsMarkers)
{
  CEnemyDive *pen = Diver(2, FALSE);
  CEntity *penTarget = Target(FLOAT3D(20, 0, -30));
  pen->m_penEnemy = penTarget;
  pen->m_dtDestination = DT_ENEMYCURRENT;
  for (BOOL bInLiquid : {FALSE, TRUE}) {
    pen->m_bInLiquid = bInLiquid;
    pen->StartPathFinding();
    EXPECT_EQ(pen->m_dtDestination, DT_ENEMYSPOTTED);
    EXPECT_EQ(pen->m_vPlayerSpotted, FLOAT3D(20, 0, -30));
    EXPECT_EQ(pen->m_penPathMarker, nullptr);
  }
}

// The swimming attack speeds times the session's enemy speed factor and the swimming fire and
// lock-on times divided by it; a factor that is not a positive number counts as 1.
TEST_F(EnemyDiveTest, SpeedFactor)
{
  const struct {
    FLOAT f, fScale;
  } aRows[] = {
      {0.5f, 0.5f},
      {2.0f, 2.0f},
      {0.0f, 1.0f},
      {-2.0f, 1.0f},
      {std::numeric_limits<FLOAT>::quiet_NaN(), 1.0f},
  };
  CEnemyDive *pen = Diver(2, TRUE);
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.f);
    SetSessionFloat(23, r.f);
    pen->m_fDiveWalkSpeed = 3.0f;
    pen->m_fDiveAttackRunSpeed = 20.0f;
    pen->m_aDiveAttackRotateSpeed = 100.0f;
    pen->m_fDiveCloseRunSpeed = 10.0f;
    pen->m_aDiveCloseRotateSpeed = 200.0f;
    pen->m_fDiveAttackFireTime = 2.0f;
    pen->m_fDiveCloseFireTime = 1.0f;
    pen->m_fDiveLockOnEnemyTime = 0.5f;
    pen->CEnemyDive::AdjustDifficulty();
    EXPECT_EQ(pen->m_fDiveWalkSpeed, 3.0f);
    EXPECT_FLOAT_EQ(pen->m_fDiveAttackRunSpeed, 20.0f * r.fScale);
    EXPECT_FLOAT_EQ(pen->m_aDiveAttackRotateSpeed, 100.0f * r.fScale);
    EXPECT_FLOAT_EQ(pen->m_fDiveCloseRunSpeed, 10.0f * r.fScale);
    EXPECT_FLOAT_EQ(pen->m_aDiveCloseRotateSpeed, 200.0f * r.fScale);
    EXPECT_FLOAT_EQ(pen->m_fDiveAttackFireTime, 2.0f / r.fScale);
    EXPECT_FLOAT_EQ(pen->m_fDiveCloseFireTime, 1.0f / r.fScale);
    EXPECT_FLOAT_EQ(pen->m_fDiveLockOnEnemyTime, 0.5f / r.fScale);
  }
  Console();
}

// A fish dropped above a pool falls in and swims from the first move with more than 90 % of it
// under water.
TEST_F(EnemyDiveTest, AFishFallsIntoAPoolAndSwims)
{
  // a pool in the hall: a room of water whose faces let movers through
  CEntity *penPool = Hall(FLOATaabbox3D(FLOAT3D(-10, 0, -10), FLOAT3D(10, 6, 10)));
  CBrushMip *pbm = penPool->en_pbrBrush->GetFirstMip();
  CBrushSector &bscPool = pbm->bm_abscSectors[0];
  bscPool.bsc_ulFlags |= (ULONG)WATER << BSCB_CONTENTTYPE;
  for (INDEX i = 0; i < bscPool.bsc_abpoPolygons.Count(); i++) {
    bscPool.bsc_abpoPolygons[i].bpo_ulFlags |= BPOF_PORTAL | BPOF_PASSABLE | BPOF_PORTALFORMOVEMENT;
  }
  m_wo.wo_baBrushes->LinkPortalsAndSectors();
  CFish *pen = (CFish *)Creature("Fish", FLOAT3D(0, 9, 0), [&](CEnemyBase *pen) {
    ((CFish *)pen)->m_bInLiquid = FALSE;
    pen->en_vGravityDir = FLOAT3D(0, -1, 0);
    pen->en_fGravityAcceleration = 30.0f;
  });
  FLOAT fLastImmersion = 0.0f;
  bool bSwims = false;
  for (INDEX i = 0; i < 60 && !bSwims; i++) {
    fLastImmersion = pen->en_iDnContent == WATER ? pen->en_fImmersionFactor : 0.0f;
    // the pool's faces are no polygons near the fish: its sectors are looked for in the world
    pen->FindSectorsAroundEntity();
    Tick();
    bSwims = pen->m_bInLiquid != FALSE;
  }
  ASSERT_TRUE(bSwims);
  EXPECT_EQ(pen->en_iDnContent, WATER);
  EXPECT_GT(pen->en_fImmersionFactor, 0.9f);
  EXPECT_LE(fLastImmersion, 0.9f) << "not a move later";
  // it swims, and reconsiders what to do as a swimmer once
  Ticks(10);
  EXPECT_TRUE(pen->m_bInLiquid);
  pen->Destroy();
}

}  // namespace
