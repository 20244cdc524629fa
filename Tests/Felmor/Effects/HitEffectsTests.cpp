// Bullet hits and fire: the surface tables, the stains and spills a hit leaves, range sounds, the
// bullet's aim and its shot into a small level, flames on a wall, and the model-bound drawers
// (R2 and R3).

#include "ParticleTestSupport.h"
#include "../Support/GameSession.h"
#include "../Support/ParticleRecorder.h"

#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Brushes/RoomBuilder.h>
#include <Engine/Light/LightSource.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Felmor/Effects/BasicEffects.h>
#include <Felmor/Effects/Bullet.h>
#include <Felmor/Effects/Flame.h>
#include <Felmor/Level/MovingBrush.h>
#include <Felmor/World/Common/Common.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Templates/Stock_CEntityClass.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <functional>

using namespace felmortest;

namespace {

const ULONG EFFECT_TYPE = 0x25901, EFFECT_NORMAL = 0x25906, EFFECT_STRETCH = 0x25907,
            EFFECT_COLOR = 0x25917;
const ULONG BASE_ZONING = 0x6402;
const ULONG BULLET_TARGET = (502UL << 8) + 3, BULLET_BASE_TARGET = (502UL << 8) + 4, BULLET_LAST_HIT = (502UL << 8) + 6;
const ULONG FLAME_DAMAGE_TO_APPLY = (504UL << 8) + 21, FLAME_DAMAGE_STEP = (504UL << 8) + 22,
            FLAME_APPLIED = (504UL << 8) + 23;
const ULONG FLAME_LOOP = (504UL << 8) + 5, FLAME_COUNT = (504UL << 8) + 29, FLAME_POS01 = (504UL << 8) + 30,
            FLAME_BRUSH = (504UL << 8) + 51;

void ExpectNear(const FLOAT3D &v, const FLOAT3D &vExpected, const char *strWhat)
{
  EXPECT_NEAR(v(1), vExpected(1), 1e-4f) << strWhat;
  EXPECT_NEAR(v(2), vExpected(2), 1e-4f) << strWhat;
  EXPECT_NEAR(v(3), vExpected(3), 1e-4f) << strWhat;
}

// A creature of the tests: its body from a member, the hits it takes counted. The class names
// the game tells apart ("Gizmo") are records of this class too.
class CTestCreature : public CProbe {
public:
  EntityInfo tc_ei = {EIBT_FLESH, 100.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 1, 0)};
  INDEX tc_ctHits = 0;
  FLOAT tc_fDamage = 0.0f;
  FLOAT3D tc_vHit = FLOAT3D(0, 0, 0);
  void *GetEntityInfo(void) override { return &tc_ei; }
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamage, const FLOAT3D &vHitPoint,
                     const FLOAT3D &vDirection) override
  {
    tc_ctHits++;
    tc_fDamage += fDamage;
    tc_vHit = vHitPoint;
  }
};
CEntity *TestCreature_New(void) { return new CTestCreature; }
CDLLEntityClass _decCreature = {NULL, 0, NULL, 0, NULL, 0, "TestCreature", "", 31990, &CEntity_DLLClass, &TestCreature_New,
                                NULL, NULL, NULL, NULL, NULL, NULL, NULL};
CDLLEntityClass _decWall = {NULL, 0, NULL, 0, NULL, 0, "TestWall", "", 31992, &CEntity_DLLClass, &TestCreature_New,
                            NULL, NULL, NULL, NULL, NULL, NULL, NULL};
CDLLEntityClass _decGizmo = {NULL, 0, NULL, 0, NULL, 0, "Gizmo", "", 31991, &CEntity_DLLClass, &TestCreature_New,
                             NULL, NULL, NULL, NULL, NULL, NULL, NULL};
CDLLEntityClass _decBull = {NULL, 0, NULL, 0, NULL, 0, "Werebull", "", 31993, &CEntity_DLLClass, &TestCreature_New,
                            NULL, NULL, NULL, NULL, NULL, NULL, NULL};

// The sub-types a class's precache hook was called with.
std::vector<INDEX> _aiPrecached;
void RecordPrecache(CDLLEntityClass *pdec, INDEX iUser) { _aiPrecached.push_back(iUser); }

// A hall (-8, 0, -8) to (8, 8, 8) of a zoning world base, its back wall (z = -8) of surface 9 (sand).
class HitEffectsTest : public DrawerTest {
protected:
  CEntity *m_penBase = nullptr;

  void SetUp(void) override
  {
    DrawerTest::SetUp();
    LayOutGameData();
    m_penBase = Create("WorldBase");
    Property<BOOL>(m_penBase, BASE_ZONING) = TRUE;
    m_penBase->Initialize(EVoid());
    CBrushMip *pbm = m_penBase->en_pbrBrush->GetFirstMip();
    CStaticStackArray<FLOATaabbox3D> aboxNone;
    CBrushSector &bsc = *pbm->bm_abscSectors.New(1);
    bsc.bsc_pbmBrushMip = pbm;
    MakeRoomSector(bsc, FLOATaabbox3D(FLOAT3D(-8, 0, -8), FLOAT3D(8, 8, 8)), aboxNone);
    bsc.UpdateSector();
    for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
      CBrushPolygon &bpo = bsc.bsc_abpoPolygons[i];
      if (bpo.bpo_pbplPlane->bpl_plAbsolute(3) > 0.9f) {
        bpo.bpo_bppProperties.bpp_ubSurfaceType = 9;
      }
    }
    m_penBase->en_pbrBrush->CalculateBoundingBoxes();
    m_wo.wo_baBrushes->LinkPortalsAndSectors();
  }

  // A probe with an editor model, linked to the sectors around it: what a range search finds.
  CProbe *ModelledProbe(const FLOAT3D &vPos)
  {
    WriteEditorModel("Models\\Test\\HitTarget.mdl");
    CProbe *pen = Probe(CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
    pen->InitAsEditorModel();
    pen->SetModel(CTString(CTFileName::convertFromWin32("Models\\Test\\HitTarget.mdl")));
    pen->FindSectorsAroundEntity();
    return pen;
  }

  // A creature of that class and body standing at vPos, with the test model's collision box (a
  // model of the test's own: the game's editor model may be held in the stock by a class).
  CTestCreature *Creature(CDLLEntityClass &dec, INDEX iBody, const FLOAT3D &vPos)
  {
    CTestCreature *pen = (CTestCreature *)CreateOfRecord(dec, CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
    pen->tc_ei.Eeibt = iBody;
    WriteEditorModel("Models\\Test\\HitTarget.mdl");
    pen->InitAsModel();
    pen->SetModel(CTString(CTFileName::convertFromWin32("Models\\Test\\HitTarget.mdl")));
    pen->en_ulCollisionFlags = 0x400;
    pen->FindCollisionInfo();
    pen->FindSectorsAroundEntity();
    return pen;
  }

  // A flame on a victim drawn as a model, as a creature is.
  CEntityPointer BurningModel(CEntity *&penVictim)
  {
    WriteEditorModel("Models\\Test\\HitTarget.mdl");
    penVictim = Create("Marker", CPlacement3D(FLOAT3D(0, 1, 0), ANGLE3D(0, 0, 0)));
    penVictim->Initialize(EVoid());
    penVictim->en_RenderType = CEntity::RT_MODEL;
    return SpawnFlame(Probe(), penVictim, FLOAT3D(0, 0, 0));
  }

  // The polygon of the hall's sector whose normal points most along that axis, either way.
  CBrushPolygon &Face(INDEX iAxis, FLOAT fSign)
  {
    CBrushSector &bsc = m_penBase->en_pbrBrush->GetFirstMip()->bm_abscSectors[0];
    for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
      if (bsc.bsc_abpoPolygons[i].bpo_pbplPlane->bpl_plAbsolute(iAxis) * fSign > 0.9f) {
        return bsc.bsc_abpoPolygons[i];
      }
    }
    ADD_FAILURE() << "no face " << iAxis;
    return bsc.bsc_abpoPolygons[0];
  }

  CEntity *Bullet(const FLOAT3D &vPos, const ANGLE3D &ang, CEntity *penOwner = NULL)
  {
    CEntity *pen = Create("Bullet", CPlacement3D(vPos, ang));
    EBulletInit ebi;
    ebi.penOwner = penOwner;
    ebi.fDamage = 10.0f;
    pen->Initialize(ebi);
    return pen;
  }
};

TEST_F(HitEffectsTest, SurfaceTablesFromMinusOneTo23)
{
  for (INDEX iSurface = -1; iSurface <= 23; iSurface++) {
    INDEX iHit = BHT_STONE, iParticles = EFPT_BULLET_STONE;
    switch (iSurface) {
    case 9: iHit = BHT_SAND; iParticles = EFPT_BULLET_SAND; break;
    case 12: iHit = BHT_WATER; iParticles = EFPT_BULLET_WATER; break;
    case 13: iHit = BHT_RED_SAND; iParticles = EFPT_BULLET_RED_SAND; break;
    case 17: case 19: case 20: iHit = BHT_GRASS; iParticles = EFPT_BULLET_GRASS; break;
    case 18: iHit = BHT_WOOD; iParticles = EFPT_BULLET_WOOD; break;
    case 21: iHit = BHT_SNOW; iParticles = EFPT_BULLET_SNOW; break;
    }
    EXPECT_EQ((INDEX)GetBulletHitTypeForSurface(iSurface), iHit) << iSurface;
    EXPECT_EQ((INDEX)GetParticleEffectTypeForSurface(iSurface), iParticles) << iSurface;
  }
}

TEST_F(HitEffectsTest, StainsByHitTypeAndSound)
{
  CEntity *penOwner = Probe(CPlacement3D(FLOAT3D(0, 4, 0), ANGLE3D(30, 10, 0)));
  struct Case { INDEX iHit; BOOL bSound; INDEX iEffect; };
  const Case acases[] = {
    {BHT_STONE, FALSE, BET_BULLET_STAIN_STONENOSOUND}, {BHT_STONE, TRUE, BET_BULLET_STAIN_STONE},
    {BHT_SNOW, TRUE, 54}, {BHT_SNOW, FALSE, 55}, {BHT_UNDER_WATER, TRUE, BET_BULLET_STAIN_UNDERWATER},
    {BHT_NONE, TRUE, -1}, {11, TRUE, -1},
  };
  const FLOAT3D vNormal(0, 0, 1), vHit(1, 4, -8);
  const FLOAT3D vDir = FLOAT3D(0.6f, 0, -0.8f);
  for (const Case &c : acases) {
    const size_t ctBefore = OfClass("BasicEffect").size();
    SpawnHitTypeEffect(penOwner, (BulletHitType)c.iHit, c.bSound, vNormal, vHit, vDir, FLOAT3D(0, 0, 0));
    std::vector<CEntity *> apen = OfClass("BasicEffect");
    if (c.iEffect < 0) {
      EXPECT_EQ(apen.size(), ctBefore) << c.iHit;
      continue;
    }
    ASSERT_EQ(apen.size(), ctBefore + 1) << c.iHit;
    CEntity *pen = apen.back();
    EXPECT_EQ(Property<INDEX>(pen, EFFECT_TYPE), c.iEffect);
    ExpectNear(pen->GetPlacement().pl_vPosition, vHit - vDir * 0.1f, "0.1 back along the bullet");
    ExpectNear(Property<FLOAT3D>(pen, EFFECT_STRETCH), FLOAT3D(0.6f, 0, 0.8f), "mirrored on the surface");
    EXPECT_EQ(Property<COLOR>(pen, EFFECT_COLOR), 0xFFFFFFFFUL);
  }
}

TEST_F(HitEffectsTest, FleshSpillsBySizeAndDraw)
{
  CEntity *penOwner = Probe(CPlacement3D(FLOAT3D(0, 4, 0), ANGLE3D(0, 0, 0)));
  const FLOAT3D vNormal(0, 0, 1);
  struct Case { FLOAT3D vSpill; BOOL bDraws; BOOL bSpawnsOnEven; FLOAT3D vStretch; };
  const Case acases[] = {
    {FLOAT3D(0.005f, 0, 0), FALSE, FALSE, FLOAT3D(0, 0, 0)},
    {FLOAT3D(0, 30, 0), TRUE, FALSE, FLOAT3D(0, 0, 0)},
    {FLOAT3D(10, 0, 0), TRUE, TRUE, FLOAT3D(1, 3, 1)},
    {FLOAT3D(0, 0, -0.5f), TRUE, TRUE, FLOAT3D(0.5f, 0.5f, 1)},
  };
  for (INDEX iSeed = 0; iSeed < 4; iSeed++) {
    for (const Case &c : acases) {
      ULONG &ulSeed = _pNetwork->nl_psesState->sst_ulRandomSeed;
      ulSeed = 12345 + iSeed * 7919;
      const ULONG ulStart = ulSeed;
      const BOOL bEven = (penOwner->IRnd() & 1) == 0;
      const ULONG ulAfterOne = ulSeed;
      ulSeed = ulStart;
      const size_t ctBefore = OfClass("BasicEffect").size();
      SpawnHitTypeEffect(penOwner, BHT_FLESH, TRUE, vNormal, FLOAT3D(0, 4, -8), FLOAT3D(0, 0, -1), c.vSpill);
      std::vector<CEntity *> apen = OfClass("BasicEffect");
      const BOOL bSpawned = c.bSpawnsOnEven && bEven;
      // a new effect draws numbers of its own
      if (!bSpawned) {
        EXPECT_EQ(ulSeed, c.bDraws ? ulAfterOne : ulStart) << c.vSpill.Length();
      }
      ASSERT_EQ(apen.size(), ctBefore + (bSpawned ? 1 : 0));
      if (bSpawned) {
        EXPECT_EQ(Property<INDEX>(apen.back(), EFFECT_TYPE), (INDEX)BET_BLOOD_SPILL);
        EXPECT_EQ(Property<COLOR>(apen.back(), EFFECT_COLOR), 0xFA1414FFUL);
        ExpectNear(Property<FLOAT3D>(apen.back(), EFFECT_STRETCH), c.vStretch, "stretch");
      }
    }
  }
  // green blood: spawned on the first even draw
  for (ULONG ulSeed = 1;; ulSeed++) {
    _pNetwork->nl_psesState->sst_ulRandomSeed = ulSeed;
    if (penOwner->IRnd() & 1) {
      continue;
    }
    _pNetwork->nl_psesState->sst_ulRandomSeed = ulSeed;
    SpawnHitTypeEffect(penOwner, BHT_GREEN_FLESH, TRUE, vNormal, FLOAT3D(0, 4, -8), FLOAT3D(0, 0, -1), FLOAT3D(3, 0, 0));
    EXPECT_EQ(Property<COLOR>(OfClass("BasicEffect").back(), EFFECT_COLOR), 0x00FA00FFUL);
    break;
  }
}

// An owner gone since it shot still leaves its stain.
TEST_F(HitEffectsTest, AnOwnerGoneStillLeavesItsStain)
{
  CEntityPointer penGone = Probe();
  penGone->Destroy();
  SpawnHitTypeEffect(penGone, BHT_STONE, TRUE, FLOAT3D(0, 0, 1), FLOAT3D(0, 4, -8), FLOAT3D(0, 0, -1),
                     FLOAT3D(0, 0, 0));
  EXPECT_EQ(OfClass("BasicEffect").size(), 1u);
}

TEST_F(HitEffectsTest, RangeSoundOnlyFromAPlayerToTheBox)
{
  CEntity *penPlayer = Create("Player", CPlacement3D(FLOAT3D(0, 1, 0), ANGLE3D(0, 0, 0)));
  CEntity *penSource = Probe(CPlacement3D(FLOAT3D(0, 1, 0), ANGLE3D(0, 0, 0)));
  CProbe *penInside = ModelledProbe(FLOAT3D(1.5f, 1, -1.5f));
  CProbe *penOutside = ModelledProbe(FLOAT3D(7.5f, 1, 0));
  SpawnRangeSound(penSource, penSource, ST_PLAYER, 2.0f);
  SpawnRangeSound(NULL, penSource, ST_PLAYER, 2.0f);
  Tick();
  EXPECT_EQ(penInside->Count(17), 0);
  SpawnRangeSound(penPlayer, penSource, ST_PLAYER, 2.0f);
  Tick();
  ASSERT_EQ(penInside->Count(17), 1);
  EXPECT_EQ(penOutside->Count(17), 0);
  const ESound *pes = penInside->Last<ESound>(17);
  EXPECT_EQ((INDEX)pes->stType, (INDEX)ST_PLAYER);
  EXPECT_EQ((CEntity *)pes->penTarget, penPlayer);
}

TEST_F(HitEffectsTest, BulletAimsAndJittersFromItsBase)
{
  EXPECT_EQ(EVENTCODE_EBulletInit, 0x1F60000);
  CEntity *pen = Bullet(FLOAT3D(0, 4, 0), ANGLE3D(90, 0, 0));
  CBullet *pb = (CBullet *)pen;
  pb->CalcTarget(100.0f);
  FLOAT3D vDir;
  AnglesToDirectionVector(ANGLE3D(90, 0, 0), vDir);
  ExpectNear(Property<FLOAT3D>(pen, BULLET_TARGET), FLOAT3D(0, 4, 0) + vDir * 100.0f, "100 along");
  const FLOAT3D vBase = Property<FLOAT3D>(pen, BULLET_BASE_TARGET);
  pb->CalcJitterTargetFixed(0, 0, 0);
  ExpectNear(Property<FLOAT3D>(pen, BULLET_TARGET), vBase, "back on the base");
  // each jitter as its three draws give it, the heading an angle in degrees, to the last bit
  for (INDEX i = 0; i < 64; i++) {
    const ULONG ulSeed = _pNetwork->nl_psesState->sst_ulRandomSeed;
    pb->CalcJitterTarget(5.0f);
    _pNetwork->nl_psesState->sst_ulRandomSeed = ulSeed;
    const FLOAT z = 2.0f * pen->FRnd() - 1.0f;
    const ANGLE a = pen->FRnd() * 360.0f;
    const FLOAT s = pen->FRnd();
    const FLOAT f = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const FLOAT3D vJittered = vBase + FLOAT3D(Cos(a) * f, Sin(a) * f, z) * 5.0f * s;
    const FLOAT3D vTarget = Property<FLOAT3D>(pen, BULLET_TARGET);
    EXPECT_EQ(vTarget, vJittered) << i;
    EXPECT_LE((vTarget - vBase).Length(), 5.0f + 1e-3f) << i;
  }
  ExpectNear(Property<FLOAT3D>(pen, BULLET_BASE_TARGET), vBase, "no drift");
  // no target: along its own direction
  pb->CalcTarget(NULL, 10.0f);
  ExpectNear(Property<FLOAT3D>(pen, BULLET_TARGET), FLOAT3D(0, 4, 0) + vDir * 10.0f, "NULL target");
  // towards a creature's aiming point, 1 above its feet, also once it has gone
  CEntityPointer penCreature = Creature(_decCreature, EIBT_FLESH, FLOAT3D(0, 4, -20));
  const FLOAT3D vToCentre = FLOAT3D(0, 1, -20) / FLOAT3D(0, 1, -20).Length();
  for (bool bGone : {false, true}) {
    if (bGone) {
      penCreature->Destroy();
    }
    pb->CalcTarget(penCreature, 10.0f);
    ExpectNear(Property<FLOAT3D>(pen, BULLET_TARGET), FLOAT3D(0, 4, 0) + vToCentre * 10.0f,
               bGone ? "a target gone since" : "a target");
  }
  pb->DestroyBullet();
}

TEST_F(HitEffectsTest, BulletOnAWallLeavesItsStainAndATrail)
{
  // 15 units to the sand wall
  CEntity *pen = Bullet(FLOAT3D(0, 4, 7), ANGLE3D(0, 0, 0));
  CBullet *pb = (CBullet *)pen;
  pb->CalcTarget(100.0f);
  pb->LaunchBullet(TRUE, TRUE, FALSE);
  ExpectNear(Property<FLOAT3D>(pen, BULLET_LAST_HIT), FLOAT3D(0, 4, -8), "the back wall");
  std::vector<CEntity *> apen = OfClass("BasicEffect");
  ASSERT_EQ(apen.size(), 2u);
  EXPECT_EQ(Property<INDEX>(apen[0], EFFECT_TYPE), (INDEX)BET_BULLET_STAIN_SAND);
  EXPECT_EQ(Property<INDEX>(apen[1], EFFECT_TYPE), (INDEX)BET_BULLET_TRAIL);
  ExpectNear(Property<FLOAT3D>(apen[1], EFFECT_STRETCH), FLOAT3D(0.1f, 15, 1), "whole shot");
  pb->DestroyBullet();

  // a fresh bullet into the open: nothing at all
  CEntity *penOpen = Bullet(FLOAT3D(0, 4, 0), ANGLE3D(0, 90, 0));
  ((CBullet *)penOpen)->CalcTarget(0.5f);
  ((CBullet *)penOpen)->LaunchBullet(TRUE, TRUE, FALSE);
  EXPECT_EQ(OfClass("BasicEffect").size(), 2u);
  ((CBullet *)penOpen)->DestroyBullet();
}

TEST_F(HitEffectsTest, ShootThroughWallTakesNoStainAndTheRayGoesOn)
{
  CBrushSector &bsc = m_penBase->en_pbrBrush->GetFirstMip()->bm_abscSectors[0];
  for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[i];
    if (bpo.bpo_pbplPlane->bpl_plAbsolute(3) > 0.9f) {
      bpo.bpo_ulFlags |= 0x10;
    }
  }
  CEntity *pen = Bullet(FLOAT3D(0, 4, 7), ANGLE3D(0, 0, 0));
  ((CBullet *)pen)->CalcTarget(100.0f);
  ((CBullet *)pen)->LaunchBullet(TRUE, FALSE, FALSE);
  ExpectNear(Property<FLOAT3D>(pen, BULLET_LAST_HIT), FLOAT3D(0, 4, -8), "the wall it passed");
  EXPECT_TRUE(OfClass("BasicEffect").empty());
  ((CBullet *)pen)->DestroyBullet();
}

TEST_F(HitEffectsTest, UnderWaterHitsAndTheWaterSurfaceFromBelow)
{
  CBrushSector &bsc = m_penBase->en_pbrBrush->GetFirstMip()->bm_abscSectors[0];
  ASSERT_GT(m_wo.wo_actContentTypes.Count(), 1);
  ASSERT_TRUE(m_wo.wo_actContentTypes[1].ct_ulFlags & 2) << "content 1 is water";
  bsc.bsc_ulFlags |= 1UL << BSCB_CONTENTTYPE;
  CBrushPolygon *pbpoCeiling = NULL;
  for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
    if (bsc.bsc_abpoPolygons[i].bpo_pbplPlane->bpl_plAbsolute(2) < -0.9f) {
      pbpoCeiling = &bsc.bsc_abpoPolygons[i];
    }
  }
  ASSERT_NE(pbpoCeiling, nullptr);
  pbpoCeiling->bpo_bppProperties.bpp_ubSurfaceType = 12;
  // the sand wall under water
  CEntity *pen = Bullet(FLOAT3D(0, 4, 7), ANGLE3D(0, 0, 0));
  ((CBullet *)pen)->CalcTarget(100.0f);
  ((CBullet *)pen)->LaunchBullet(TRUE, FALSE, FALSE);
  // the water's surface from below: its normal turned
  pen->SetPlacement(CPlacement3D(FLOAT3D(0, 4, 0), ANGLE3D(0, 90, 0)));
  ((CBullet *)pen)->CalcTarget(100.0f);
  ((CBullet *)pen)->LaunchBullet(FALSE, FALSE, FALSE);
  std::vector<CEntity *> apen = OfClass("BasicEffect");
  ASSERT_EQ(apen.size(), 2u);
  EXPECT_EQ(Property<INDEX>(apen[0], EFFECT_TYPE), (INDEX)BET_BULLET_STAIN_UNDERWATER);
  EXPECT_EQ(Property<INDEX>(apen[1], EFFECT_TYPE), (INDEX)BET_BULLET_STAIN_WATERNOSOUND);
  ExpectNear(Property<FLOAT3D>(apen[1], EFFECT_NORMAL), FLOAT3D(0, 1, 0), "turned to face the water");
  ((CBullet *)pen)->DestroyBullet();
}

TEST_F(HitEffectsTest, SpawnFlameGuardsAndBrushes)
{
  CEntity *penOwner = Probe();
  EXPECT_TRUE(SpawnFlame(m_penBase, m_penBase, FLOAT3D(0, 0, 0)) == NULL);
  EXPECT_TRUE(OfClass("Flame").empty());
  EXPECT_EQ(EVENTCODE_EFlame, 0x1F80000);
  EXPECT_EQ(EVENTCODE_EStopFlaming, 0x1F80001);

  // a floor burns at up to six spots inside its polygon
  CEntityPointer penFloor = SpawnFlame(penOwner, m_penBase, FLOAT3D(0, 0.1f, 0));
  ASSERT_TRUE(penFloor != NULL);
  EXPECT_TRUE(Property<BOOL>(penFloor, FLAME_BRUSH));
  EXPECT_TRUE(Property<BOOL>(penFloor, FLAME_LOOP));
  const INDEX ctSpots = Property<INDEX>(penFloor, FLAME_COUNT);
  EXPECT_GE(ctSpots, 1);
  EXPECT_LE(ctSpots, 6);
  for (INDEX i = 0; i < ctSpots; i++) {
    const FLOAT3D &v = Property<FLOAT3D>(penFloor, FLAME_POS01 + i);
    EXPECT_NEAR(v(2), 0.0f, 1e-3f);
    EXPECT_LE(std::fabs(v(1)), 2.0f + 1e-3f);
    EXPECT_LE(std::fabs(v(3)), 2.0f + 1e-3f);
  }
  // a count stored past the six spots draws the six
  const FLOAT tmView = _pTimer->CurrentTick() + 1.0f;
  std::vector<std::vector<std::string>> aastrByCount[2];
  for (INDEX iCount : {0, 1}) {
    Property<INDEX>(penFloor, FLAME_COUNT) = iCount == 0 ? 6 : 50;
    ParticleRecorder rec;
    rec.SetView(0.0f, NULL, 0, tmView, 0.0f);
    penFloor->RenderParticles();
    for (const ParticleBatch &bat : rec.Batches()) {
      aastrByCount[iCount].push_back(bat.astrParticles);
    }
  }
  EXPECT_FALSE(aastrByCount[0].empty());
  EXPECT_EQ(aastrByCount[1], aastrByCount[0]);
  _pTimer->SetCurrentTick(tmView - 1.0f);
  Property<INDEX>(penFloor, FLAME_COUNT) = ctSpots;
  CEntityPointer penSecond = SpawnFlame(penOwner, m_penBase, FLOAT3D(1, 0.1f, 1));
  EXPECT_NE((CEntity *)penSecond, (CEntity *)penFloor);
  EXPECT_EQ(OfClass("Flame").size(), 2u);

  // a ceiling ends at once
  CEntityPointer penCeiling = SpawnFlame(penOwner, m_penBase, FLOAT3D(0, 7.9f, 0));
  Tick();
  EXPECT_TRUE(penCeiling->GetFlags() & ENF_DELETED);
  EXPECT_FALSE(penFloor->GetFlags() & ENF_DELETED);
  // 7.5 s after the ignition the floor goes out
  Ticks(145);
  EXPECT_FALSE(penFloor->GetFlags() & ENF_DELETED);
  Ticks(10);
  EXPECT_TRUE(penFloor->GetFlags() & ENF_DELETED);
}

TEST_F(HitEffectsTest, FlameOnAModelBurnsRefreshesAndStops)
{
  WriteEditorModel("Models\\Test\\HitTarget.mdl");
  CEntity *penVictim = Create("Marker", CPlacement3D(FLOAT3D(0, 1, 0), ANGLE3D(0, 0, 0)));
  penVictim->Initialize(EVoid());
  // drawn as a model in play, as a creature is
  penVictim->en_RenderType = CEntity::RT_MODEL;
  CEntity *penOwner = Probe();
  CEntityPointer penFlame = SpawnFlame(penOwner, penVictim, FLOAT3D(5, 5, 5));
  ASSERT_TRUE(penFlame != NULL);
  ExpectNear(penFlame->GetPlacement().pl_vPosition, FLOAT3D(0, 1, 0), "at the victim");
  EXPECT_EQ(penFlame->GetParent(), penVictim);
  EXPECT_FALSE(Property<BOOL>(penFlame, FLAME_BRUSH));
  CLightSource *pls = penFlame->GetLightSource();
  ASSERT_NE(pls, nullptr);
  EXPECT_EQ(pls->ls_ulFlags, 0xA0UL);
  EXPECT_EQ(pls->ls_colColor, 0x8F8F5000UL);
  EXPECT_FLOAT_EQ(pls->ls_rHotSpot, 0.5f);
  EXPECT_FLOAT_EQ(pls->ls_rFallOff, 6.0f);

  // re-ignited 2.5 s later through the flame it already has
  Ticks(49);
  CEntityPointer penAgain = SpawnFlame(penOwner, penVictim, FLOAT3D(5, 5, 5));
  EXPECT_EQ((CEntity *)penAgain, (CEntity *)penFlame);
  EXPECT_EQ(OfClass("Flame").size(), 1u);
  Tick();
  EXPECT_FLOAT_EQ(Property<FLOAT>(penFlame, FLAME_DAMAGE_TO_APPLY), 50.0f);
  EXPECT_FLOAT_EQ(Property<FLOAT>(penFlame, FLAME_DAMAGE_STEP), 50.0f / 30.0f);
  // the burn restarts: 7.5 s from the re-ignition it goes out, not before
  Ticks(148);
  EXPECT_FALSE(penFlame->GetFlags() & ENF_DELETED);
  Ticks(10);
  EXPECT_TRUE(penFlame->GetFlags() & ENF_DELETED);

  // put out at once
  CEntityPointer penThird = SpawnFlame(penOwner, penVictim, FLOAT3D(0, 0, 0));
  EStopFlaming esf;
  esf.bNow = TRUE;
  Send(penThird, esf);
  Tick();
  EXPECT_TRUE(penThird->GetFlags() & ENF_DELETED);

  // a victim gone since is no model any more: a flame starts where it was asked to and, with no
  // polygon of the victim's to burn, goes out at once
  CEntityPointer penGone = penVictim;
  penVictim->Destroy();
  CEntityPointer penLate = SpawnFlame(penOwner, penGone, FLOAT3D(5, 5, 5));
  ASSERT_TRUE(penLate != NULL);
  ExpectNear(penLate->GetPlacement().pl_vPosition, FLOAT3D(5, 5, 5), "where asked");
  Tick();
  EXPECT_TRUE(penLate->GetFlags() & ENF_DELETED);
}

// A first burn is 30 steps of 1 over 7.5 s whatever tick it starts on: the tick 7.5 s after the
// start burns no more, and the flame is gone in it. A flame starts on each of 320 ticks, the
// game's time summed tick by tick (a sum of floats that drifts, as a recording of a clock that
// added up its quanta carries it), then counted from the tick's number.
TEST_F(HitEffectsTest, AFirstBurnIsThirtyStepsFromAnyTick)
{
  CEntity *penOwner = Probe();
  const INDEX ctStarts = 320, ctBurnTicks = 150;
  for (bool bSummed : {true, false}) {
    SCOPED_TRACE(bSummed ? "summed time" : "counted time");
    struct Burn {
      CTestCreature *penVictim;
      CEntityPointer penFlame;
      INDEX iStart, ctLived;
    };
    std::vector<Burn> aburns;
    FLOAT tmSum = _pTimer->CurrentTick();
    for (INDEX iTick = 0; iTick < ctStarts + ctBurnTicks + 2; iTick++) {
      if (iTick < ctStarts) {
        CTestCreature *penVictim = (CTestCreature *)CreateOfRecord(_decCreature);
        penVictim->en_RenderType = CEntity::RT_MODEL;
        aburns.push_back({penVictim, SpawnFlame(penOwner, penVictim, FLOAT3D(0, 0, 0)), iTick, -1});
      }
      tmSum += CTimer::TickQuantum;
      bSummed ? TickAt(tmSum) : Tick();
      for (Burn &b : aburns) {
        if (b.ctLived < 0 && (b.penFlame->GetFlags() & ENF_DELETED)) {
          b.ctLived = iTick + 1 - b.iStart;
        }
      }
    }
    for (Burn &b : aburns) {
      EXPECT_EQ(b.penVictim->tc_ctHits, 30) << "started " << b.iStart;
      EXPECT_FLOAT_EQ(b.penVictim->tc_fDamage, 30.0f) << "started " << b.iStart;
      EXPECT_EQ(b.ctLived, ctBurnTicks) << "started " << b.iStart;
      b.penVictim->Destroy();
    }
  }
}

TEST_F(HitEffectsTest, ModelBoundDrawersLeaveNoVertices)
{
  WriteEditorModel("Models\\Test\\HitTarget.mdl");
  CEntity *pen = Create("Marker", CPlacement3D(FLOAT3D(0, 1, 0), ANGLE3D(0, 0, 0)));
  pen->Initialize(EVoid());
  // a flame's stand-in on the floor of the hall, not movable: gravity straight down
  CEntity *penFlame = Probe();
  penFlame->SetParent(m_penBase);
  FLOAT3D avSpots[2] = {FLOAT3D(1, 0, 1), FLOAT3D(-1, 0, 2)};
  struct Case { const char *strName; FLOAT tmNow; BOOL bDraws; std::function<void(void)> fDraw; };
  const std::vector<Case> acases = {
    {"death before its start", 9.0f, FALSE, [pen] { Particles_Death(pen, 10.0f); }},
    {"death after 3.25 s", 13.3f, FALSE, [pen] { Particles_Death(pen, 10.0f); }},
    {"death", 10.5f, TRUE, [pen] { Particles_Death(pen, 10.0f); }},
    // the summoner's cloud outside its 4 s has squares of size 0, which the interface drops
    {"summoner before", 9.0f, TRUE, [pen] { Particles_SummonerDisappear(pen, 10.0f); }},
    {"summoner at 4 s", 14.0f, TRUE, [pen] { Particles_SummonerDisappear(pen, 10.0f); }},
    {"summoner after 4 s", 14.05f, FALSE, [pen] { Particles_SummonerDisappear(pen, 10.0f); }},
    {"glow of an unknown texture", 10.0f, FALSE, [pen] { Particles_ModelGlow(pen, 100.0f, (ParticleTexture)16, 0.15f, 2, 0.03f, 0xFF000000); }},
    {"glow step 0.5", 10.0f, TRUE, [pen] { Particles_ModelGlow(pen, 100.0f, PT_STAR05, 0.15f, 0.5f, 0.03f, 0xFF000000); }},
    {"burning", 10.0f, TRUE, [pen] { Particles_Burning(pen, 0.5f, 1.0f); }},
    {"appearing", 11.0f, TRUE, [pen] { Particles_Appearing(pen, 10.0f); }},
    {"air elemental", 11.0f, TRUE, [pen] { Particles_AirElemental(pen, 1.0f, 0.0f, 10.0f, 0xFFFFFFFF); }},
    {"brush burning on a ceiling", 10.0f, FALSE,
     [penFlame, &avSpots] { Particles_BrushBurning(penFlame, avSpots, 2, FLOAT3D(0, -1, 0), 0.0f, 1.0f); }},
    {"brush burning on a floor", 10.0f, TRUE,
     [penFlame, &avSpots] { Particles_BrushBurning(penFlame, avSpots, 2, FLOAT3D(0, 1, 0), 0.0f, 1.0f); }},
  };
  for (const Case &c : acases) {
    ParticleRecorder rec;
    ViewAt(rec, c.tmNow);
    c.fDraw();
    EXPECT_EQ(avVertices.Count(), 0) << c.strName;
    ExpectPattern(rec, c.strName);
    size_t ctParticles = 0;
    for (const ParticleBatch &bat : rec.Batches()) {
      ctParticles += bat.astrParticles.size();
    }
    EXPECT_EQ(ctParticles > 0, (bool)c.bDraws) << c.strName;
  }
  // on a floor the flames rise straight up from their spots
  ParticleRecorder rec;
  ViewAt(rec, 10.0f);
  Particles_BrushBurning(penFlame, avSpots, 2, FLOAT3D(0, 1, 0), 0.0f, 1.0f);
  ASSERT_EQ(rec.Batches().size(), 1u);
  ASSERT_EQ(rec.Batches()[0].astrParticles.size(), 2u);
  for (size_t i = 0; i < 2; i++) {
    FLOAT3D v;
    ASSERT_EQ(sscanf(rec.Batches()[0].astrParticles[i].c_str(), "square (%g,%g,%g)", &v(1), &v(2), &v(3)), 3);
    EXPECT_NEAR(v(1), avSpots[i](1), 1e-4f);
    EXPECT_GT(v(2), 0.0f);
    EXPECT_NEAR(v(3), avSpots[i](3), 1e-4f);
  }
}

// The model's vertices as the drawers take them, pushed out along their normals by fOffset.
std::vector<FLOAT3D> ModelVertices(CEntity *pen, FLOAT fOffset)
{
  pen->GetModelVerticesAbsolute(avVertices, fOffset, 0.0f);
  std::vector<FLOAT3D> av(&avVertices[0], &avVertices[0] + avVertices.Count());
  avVertices.PopAll();
  return av;
}

// A dying body's sparks sit on its vertices, 0.05 out, through the first second, fading in; then
// they turn about its up axis and rise; they fade out from 1.75 s and are gone after 3.25 s.
TEST_F(HitEffectsTest, DeathCloudSitsRisesAndEnds)
{
  WriteEditorModel("Models\\Test\\HitTarget.mdl");
  CEntity *pen = Create("Marker", CPlacement3D(FLOAT3D(0, 1, 0), ANGLE3D(0, 0, 0)));
  pen->Initialize(EVoid());
  const std::vector<FLOAT3D> avOut = ModelVertices(pen, 0.05f);
  ASSERT_GT(avOut.size(), 1u);
  const struct {
    FLOAT tmSince;
    bool bOnVertices;
    FLOAT fSize;   // 0.1 times the fade
    COLOR col;     // grey of 255 times the fade
  } aCases[] = {
    {0.5f, true, 0.05f, 0x7F7F7FFF},   {1.0f, true, 0.1f, 0xFFFFFFFF}, {1.5f, false, 0.1f, 0xFFFFFFFF},
    {2.5f, false, 0.05f, 0x7F7F7FFF}, {3.25f, false, 0.0f, 0x000000FF},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.tmSince);
    ParticleRecorder rec;
    ViewAt(rec, 10.0f + c.tmSince);
    Particles_Death(pen, 10.0f);
    ExpectPattern(rec, "death");
    const std::vector<Recorded> asq = Particles(rec);
    ASSERT_EQ(asq.size(), avOut.size());
    for (size_t i = 0; i < asq.size(); i++) {
      EXPECT_NEAR(asq[i].r_fSize, c.fSize, 1e-4f);
      EXPECT_EQ(asq[i].r_col, c.col);
      const FLOAT fOff = (asq[i].r_vPos - avOut[i]).Length();
      if (c.bOnVertices) {
        EXPECT_LT(fOff, 1e-4f) << i;
      } else {
        EXPECT_GT(fOff, 1e-3f) << i;
        EXPECT_GT(asq[i].r_vPos(2), avOut[i](2)) << i;   // risen
      }
    }
  }
  ParticleRecorder rec;
  ViewAt(rec, 13.3f);
  Particles_Death(pen, 10.0f);
  EXPECT_TRUE(Particles(rec).empty());
}

// Fire over a body takes one vertex in 7 of this small model (a box 1 by 2 by 1, a diagonal of
// 2.45, fewer than 500 vertices: (2 - 0.045 - 1) x 6 + 2), one in 2 of a werebull's whatever
// its size; each flame stands over its vertex, and those higher up are bigger.
TEST_F(HitEffectsTest, FlamesOnEveryKthVertexAndEverySecondOfAWerebull)
{
  const struct {
    CDLLEntityClass *pdec;
    INDEX iStep;
  } aCases[] = {{&_decCreature, 7}, {&_decBull, 2}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.pdec->dec_strName);
    CTestCreature *pen = Creature(*c.pdec, EIBT_FLESH, FLOAT3D(0, 1, 0));
    const std::vector<FLOAT3D> av = ModelVertices(pen, 0.0f);
    ParticleRecorder rec;
    ViewAt(rec, 10.0f);
    Particles_Burning(pen, 0.5f, 1.0f);
    ExpectPattern(rec, "burning");
    const std::vector<Recorded> asq = Particles(rec, 2.0f);
    ASSERT_EQ(asq.size(), (av.size() + c.iStep - 1) / c.iStep);
    for (size_t i = 0; i < asq.size(); i++) {
      const FLOAT3D &vVertex = av[i * c.iStep];
      EXPECT_NEAR(asq[i].r_vPos(1), vVertex(1), 1e-4f) << i;
      EXPECT_NEAR(asq[i].r_vPos(3), vVertex(3), 1e-4f) << i;
      EXPECT_NEAR(asq[i].r_vPos(2), vVertex(2) + 2.0f * asq[i].r_fSize, 1e-4f) << i;
      for (size_t j = 0; j < asq.size(); j++) {
        if (av[j * c.iStep](2) > vVertex(2) + 0.5f) {
          EXPECT_GT(asq[j].r_fSize, asq[i].r_fSize) << i << " below " << j;
        }
      }
    }
    pen->Destroy();
  }
}

// A power-up's glow is steady until its last five seconds, then blinks (the alpha of
// 0.5 - 0.5 cos(left x 5.6548667) x 255: 4 s left 231, 0.5 s 249, 0.25 s 108).
TEST_F(HitEffectsTest, GlowBlinksThroughItsLastFiveSeconds)
{
  WriteEditorModel("Models\\Test\\HitTarget.mdl");
  CEntity *pen = Create("Marker", CPlacement3D(FLOAT3D(0, 1, 0), ANGLE3D(0, 0, 0)));
  pen->Initialize(EVoid());
  const INDEX ctVertices = (INDEX)ModelVertices(pen, 0.0f).size();
  const struct {
    FLOAT tmLeft;
    ULONG ulAlpha;
  } aCases[] = {{60.0f, 255}, {5.5f, 255}, {5.0f, 255}, {4.0f, 231}, {0.5f, 249}, {0.25f, 108}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.tmLeft);
    ParticleRecorder rec;
    ViewAt(rec, 10.0f);
    Particles_ModelGlow(pen, 10.0f + c.tmLeft, PT_STAR05, 0.15f, 2, 0.03f, 0x3333FF00);
    ExpectPattern(rec, "glow");
    const std::vector<Recorded> asq = Particles(rec);
    // every second vertex but the last
    ASSERT_EQ((INDEX)asq.size(), ctVertices / 2);
    for (const Recorded &r : asq) {
      EXPECT_EQ(r.r_col, 0x3333FF00UL | c.ulAlpha);
    }
  }
}

// A flame on a body is drawn in every view but that of the body itself: a player does not see
// the fire on himself.
TEST_F(HitEffectsTest, AFlameIsNotDrawnInItsOwnBodysView)
{
  CEntity *penVictim = NULL;
  CEntityPointer penFlame = BurningModel(penVictim);
  Ticks(2);
  const FLOAT tmNow = _pTimer->CurrentTick();
  const struct {
    const char *strViewer;
    CEntity *penViewer;
    bool bDrawn;
  } aCases[] = {{"another", Probe(), true}, {"none", NULL, true}, {"the body", penVictim, false}};
  for (const auto &c : aCases) {
    ParticleRecorder rec;
    rec.SetView(0.0f, c.penViewer, 0, tmNow, 0.0f);
    penFlame->RenderParticles();
    ExpectPattern(rec, c.strViewer);
    EXPECT_EQ(!Particles(rec, 2.0f).empty(), c.bDrawn) << c.strViewer;
  }
}

TEST_F(HitEffectsTest, BulletPrecachesItsTenEffectsInOrder)
{
  CDLLEntityClass &decBullet = *Create("Bullet")->en_pecClass->ecl_pdecDLLClass;
  CDLLEntityClass &decEffect = *Create("BasicEffect")->en_pecClass->ecl_pdecDLLClass;
  void (*pOnPrecache)(CDLLEntityClass *, INDEX) = decEffect.dec_OnPrecache;
  decEffect.dec_OnPrecache = &RecordPrecache;
  _aiPrecached.clear();
  decBullet.dec_OnPrecache(&decBullet, 12345);
  decEffect.dec_OnPrecache = pOnPrecache;
  const std::vector<INDEX> aiExpected = {
    BET_BULLET_STAIN_STONE, BET_BULLET_STAIN_SAND, BET_BULLET_STAIN_RED_SAND, BET_BULLET_STAIN_WATER,
    BET_BULLET_STAIN_STONENOSOUND, BET_BULLET_STAIN_SANDNOSOUND, BET_BULLET_STAIN_RED_SAND_NO_SOUND,
    BET_BULLET_STAIN_WATERNOSOUND, BET_BLOOD_SPILL, BET_BULLET_TRAIL,
  };
  EXPECT_EQ(_aiPrecached, aiExpected);
}

// A trail is at most 20 units long, anywhere along a longer shot; a shot shorter than a unit has
// none; and a launch that hits nothing trails to where an earlier one hit.
TEST_F(HitEffectsTest, TrailsByLengthAndFromEarlierHits)
{
  const FLOAT3D vPos(0, 4, 7), vDir(0, 0, -1);
  const struct {
    FLOAT fLength, fTrail;
  } aCases[] = {{45.0f, 20.0f}, {15.0f, 15.0f}, {0.5f, 0.0f}};
  for (const auto &c : aCases) {
    for (INDEX iSeed = 0; iSeed < 8; iSeed++) {
      _pNetwork->nl_psesState->sst_ulRandomSeed = 777 + iSeed * 104729;
      CEntity *pen = Bullet(vPos, ANGLE3D(0, 0, 0));
      ((CBullet *)pen)->CalcTarget(100.0f);
      Property<FLOAT3D>(pen, BULLET_LAST_HIT) = vPos + vDir * c.fLength;
      ((CBullet *)pen)->SpawnTrail();
      std::vector<CEntity *> apen = OfClass("BasicEffect");
      if (c.fTrail == 0.0f) {
        EXPECT_TRUE(apen.empty()) << c.fLength;
      } else {
        ASSERT_EQ(apen.size(), 1u) << c.fLength;
        EXPECT_EQ(Property<INDEX>(apen[0], EFFECT_TYPE), (INDEX)BET_BULLET_TRAIL);
        ExpectNear(Property<FLOAT3D>(apen[0], EFFECT_STRETCH), FLOAT3D(0.1f, c.fTrail, 1), "stretch");
        ExpectNear(Property<FLOAT3D>(apen[0], EFFECT_NORMAL), vDir, "along the shot");
        // 0.1 behind its start, and its end no further than the hit
        const FLOAT fStart = (apen[0]->GetPlacement().pl_vPosition - vPos) % vDir + 0.1f;
        EXPECT_GE(fStart, -1e-3f) << c.fLength;
        EXPECT_LE(fStart + c.fTrail, c.fLength + 1e-3f) << c.fLength;
        apen[0]->Destroy();
      }
      ((CBullet *)pen)->DestroyBullet();
    }
  }

  // the colour of the four draws in turn: hue, saturation and value, then alpha, each byte by
  // truncation; a third draw of exactly 1 makes the value 256, whose byte is 0: black
  ULONG ulInverse = 0x40003UL;   // of the generator's multiplier, modulo 2^32
  for (INDEX i = 0; i < 5; i++) {
    ulInverse *= 2UL - 0x40003UL * ulInverse;
  }
  for (ULONG ulThird : {0x12345679UL, 0x7FFFFFFFUL}) {
    // the seed that the third draw turns into ulThird
    const ULONG ulSeed = ulThird * ulInverse * ulInverse * ulInverse;
    _pNetwork->nl_psesState->sst_ulRandomSeed = ulSeed;
    CEntity *penDraw = Probe();
    const FLOAT r1 = penDraw->FRnd(), r2 = penDraw->FRnd(), r3 = penDraw->FRnd(), r4 = penDraw->FRnd();
    ASSERT_EQ(r3 == 1.0f, ulThird == 0x7FFFFFFFUL);
    _pNetwork->nl_psesState->sst_ulRandomSeed = ulSeed;
    CEntity *pen = Bullet(vPos, ANGLE3D(0, 0, 0));
    ((CBullet *)pen)->CalcTarget(100.0f);
    Property<FLOAT3D>(pen, BULLET_LAST_HIT) = vPos + vDir * 15.0f;
    ((CBullet *)pen)->SpawnTrail();
    std::vector<CEntity *> apen = OfClass("BasicEffect");
    ASSERT_EQ(apen.size(), 1u);
    const COLOR col = Property<COLOR>(apen[0], EFFECT_COLOR);
    const UBYTE ubValue = r3 == 1.0f ? 0 : (UBYTE)(INDEX)(r3 * 32.0f + 224.0f);
    EXPECT_EQ(col, HSVToColor((UBYTE)(INDEX)(r1 * 32.0f + 8.0f), (UBYTE)(INDEX)(r2 * 32.0f + 8.0f), ubValue) |
                       (UBYTE)(INDEX)(r4 * 128.0f + 32.0f)) << std::hex << ulThird;
    if (r3 == 1.0f) {
      EXPECT_EQ(col & 0xFFFFFF00UL, 0UL);
    }
    apen[0]->Destroy();
    ((CBullet *)pen)->DestroyBullet();
  }

  // the wall 15 units away, then a shot of half a unit that reaches nothing
  CEntity *pen = Bullet(vPos, ANGLE3D(0, 0, 0));
  ((CBullet *)pen)->CalcTarget(100.0f);
  ((CBullet *)pen)->LaunchBullet(FALSE, TRUE, FALSE);
  pen->SetPlacement(CPlacement3D(vPos, ANGLE3D(0, 90, 0)));
  ((CBullet *)pen)->CalcTarget(0.5f);
  ((CBullet *)pen)->LaunchBullet(FALSE, TRUE, FALSE);
  std::vector<CEntity *> apenTrails;
  for (CEntity *penEffect : OfClass("BasicEffect")) {
    if (Property<INDEX>(penEffect, EFFECT_TYPE) == BET_BULLET_TRAIL) {
      apenTrails.push_back(penEffect);
    }
  }
  ASSERT_EQ(apenTrails.size(), 2u);
  ExpectNear(Property<FLOAT3D>(apenTrails[1], EFFECT_STRETCH), FLOAT3D(0.1f, 15, 1), "to the earlier hit");
  ExpectNear(Property<FLOAT3D>(apenTrails[1], EFFECT_NORMAL), vDir, "towards the wall");
  ((CBullet *)pen)->DestroyBullet();
}

// A creature's blood goes on the wall behind it, green for a "Gizmo"; with no wall in range there
// is none and no number is drawn; a robot takes the damage and stops the bullet; a player's
// power-up quadruples the damage.
TEST_F(HitEffectsTest, BulletIntoCreatures)
{
  ULONG &ulSeed = _pNetwork->nl_psesState->sst_ulRandomSeed;
  // a seed whose first draw is even: the spill is spawned
  ULONG ulEven = 1;
  CEntity *penDraw = Probe();
  for (;; ulEven++) {
    ulSeed = ulEven;
    if ((penDraw->IRnd() & 1) == 0) {
      break;
    }
  }
  // the shooter stands in the hall: its ray starts from the sectors around it
  WriteEditorModel("Models\\Test\\HitTarget.mdl");
  CEntity *penPlayer = Create("Player", CPlacement3D(FLOAT3D(0, 1, 7), ANGLE3D(0, 0, 0)));
  penPlayer->InitAsEditorModel();
  penPlayer->SetModel(CTString(CTFileName::convertFromWin32("Models\\Test\\HitTarget.mdl")));
  penPlayer->FindSectorsAroundEntity();
  const struct {
    const char *strCase;
    CDLLEntityClass *pdec;
    INDEX iBody;
    FLOAT fRange;
    FLOAT tmPowerUpEnd;
    COLOR colSpill;     // 0: no spill
    FLOAT fDamage;
  } aCases[] = {
    {"flesh", &_decCreature, EIBT_FLESH, 100.0f, -1.0f, 0xFA1414FF, 10.0f},
    {"gizmo", &_decGizmo, EIBT_FLESH, 100.0f, -1.0f, 0x00FA00FF, 10.0f},
    {"no wall in range", &_decCreature, EIBT_FLESH, 8.0f, -1.0f, 0, 10.0f},
    {"robot", &_decCreature, EIBT_ROBOT, 100.0f, -1.0f, 0, 10.0f},
    {"powered-up player", &_decCreature, EIBT_ROBOT, 100.0f, 100.0f, 0, 40.0f},
    {"power-up over", &_decCreature, EIBT_ROBOT, 100.0f, 0.0f, 0, 10.0f},
  };
  for (const auto &c : aCases) {
    CTestCreature *penCreature = Creature(*c.pdec, c.iBody, FLOAT3D(0, 0, 2));
    Property<FLOAT>(penPlayer, 0x191A2) = c.tmPowerUpEnd;
    CEntity *pen = Bullet(FLOAT3D(0, 1, 7), ANGLE3D(0, 0, 0), penPlayer);
    ((CBullet *)pen)->CalcTarget(c.fRange);
    ulSeed = ulEven;
    ((CBullet *)pen)->LaunchBullet(FALSE, FALSE, FALSE);
    EXPECT_EQ(penCreature->tc_ctHits, 1) << c.strCase;
    EXPECT_FLOAT_EQ(penCreature->tc_fDamage, c.fDamage) << c.strCase;
    ExpectNear(Property<FLOAT3D>(pen, BULLET_LAST_HIT), penCreature->tc_vHit, c.strCase);
    std::vector<CEntity *> apen = OfClass("BasicEffect");
    if (c.colSpill == 0) {
      EXPECT_TRUE(apen.empty()) << c.strCase;
      EXPECT_EQ(ulSeed, ulEven) << c.strCase;
    } else {
      ASSERT_EQ(apen.size(), 1u) << c.strCase;
      EXPECT_EQ(Property<INDEX>(apen[0], EFFECT_TYPE), (INDEX)BET_BLOOD_SPILL);
      EXPECT_EQ(Property<COLOR>(apen[0], EFFECT_COLOR), c.colSpill) << c.strCase;
      // on the back wall, the spill as long as from the creature to it
      const FLOAT fSpill = -8.0f - penCreature->tc_vHit(3);
      ExpectNear(apen[0]->GetPlacement().pl_vPosition, FLOAT3D(0, 1, -7.9f), c.strCase);
      const FLOAT fWidth = std::clamp(std::log10(std::fabs(fSpill)), 0.5f, 2.0f);
      ExpectNear(Property<FLOAT3D>(apen[0], EFFECT_STRETCH), FLOAT3D(fWidth, fWidth, 1), c.strCase);
      apen[0]->Destroy();
    }
    ((CBullet *)pen)->DestroyBullet();
    penCreature->Destroy();
  }
}

// A ray goes through at most ten polygons that let bullets pass: ten thin walls in a row take
// one hit each, an eleventh behind them none.
TEST_F(HitEffectsTest, BulletPassesTenWallsAtMost)
{
  std::vector<CTestCreature *> apenWalls;
  for (INDEX i = 0; i < 11; i++) {
    CTestCreature *pen = (CTestCreature *)CreateOfRecord(_decWall);
    pen->InitAsBrush();
    CBrushMip *pbm = pen->en_pbrBrush->GetFirstMip();
    CBrushSector &bsc = *pbm->bm_abscSectors.New(1);
    bsc.bsc_pbmBrushMip = pbm;
    const FLOAT fZ = 6.0f - i * 1.2f;
    MakeBoxSector(bsc, FLOAT3D(-2, 2, fZ - 0.05f), FLOAT3D(2, 6, fZ + 0.05f), FALSE);
    bsc.MakePlanesFromVertices();
    bsc.UpdateSector();
    for (INDEX iPolygon = 0; iPolygon < bsc.bsc_abpoPolygons.Count(); iPolygon++) {
      bsc.bsc_abpoPolygons[iPolygon].bpo_ulFlags |= 0x10;
    }
    pen->en_pbrBrush->CalculateBoundingBoxes();
    apenWalls.push_back(pen);
  }
  CEntity *pen = Bullet(FLOAT3D(0, 4, 7.5f), ANGLE3D(0, 0, 0));
  ((CBullet *)pen)->CalcTarget(100.0f);
  ((CBullet *)pen)->LaunchBullet(TRUE, FALSE, FALSE);
  for (INDEX i = 0; i < 11; i++) {
    EXPECT_EQ(apenWalls[i]->tc_ctHits, i < 10 ? 1 : 0) << i;
  }
  EXPECT_NEAR(Property<FLOAT3D>(pen, BULLET_LAST_HIT)(3), 6.0f - 9 * 1.2f + 0.05f, 1e-3f);
  EXPECT_TRUE(OfClass("BasicEffect").empty());
  ((CBullet *)pen)->DestroyBullet();
}

// Stopped without bNow the flame burns on while its particles fade out within 4 s; with bNow,
// by water, by its brush's destruction or its victim's removal it ends at the next quarter second.
TEST_F(HitEffectsTest, FlameStopsAndEnds)
{
  CEntity *penVictim = NULL;
  CEntityPointer penFlame = BurningModel(penVictim);
  Ticks(20);
  EStopFlaming esf;
  esf.bNow = FALSE;
  Send(penFlame, esf);
  Tick();
  const FLOAT tmStop = _pTimer->CurrentTick();
  const FLOAT fApplied = Property<FLOAT>(penFlame, FLAME_APPLIED);
  CFlame *pfl = (CFlame *)&*penFlame;
  EXPECT_GT(pfl->TimeFactor(tmStop + 0.05f), 0.9f);
  EXPECT_GT(pfl->TimeFactor(tmStop + 2.0f), 0.0f);
  EXPECT_LT(pfl->TimeFactor(tmStop + 2.0f), 1.0f);
  EXPECT_EQ(pfl->TimeFactor(tmStop + 4.0f), 0.0f);
  Ticks(40);
  EXPECT_FALSE(penFlame->GetFlags() & ENF_DELETED);
  EXPECT_NEAR(Property<FLOAT>(penFlame, FLAME_APPLIED), fApplied + 8.0f, 1.01f);

  const struct {
    const char *strCase;
    std::function<void(CEntity *penVictim, CEntity *penFlame)> fEnd;
  } aCases[] = {
    {"now", [this](CEntity *, CEntity *penFlame) {
       EStopFlaming esfNow;
       esfNow.bNow = TRUE;
       Send(penFlame, esfNow);
     }},
    {"water", [this](CEntity *, CEntity *) {
       m_penBase->en_pbrBrush->GetFirstMip()->bm_abscSectors[0].bsc_ulFlags |= 1UL << BSCB_CONTENTTYPE;
     }},
    {"brush destroyed", [this](CEntity *, CEntity *penFlame) { Send(penFlame, EBrushDestroyed()); }},
    {"victim removed", [](CEntity *penVictim, CEntity *) { penVictim->Destroy(); }},
  };
  for (const auto &c : aCases) {
    m_penBase->en_pbrBrush->GetFirstMip()->bm_abscSectors[0].bsc_ulFlags &= ~(0xFFUL << BSCB_CONTENTTYPE);
    CEntity *penBurning = NULL;
    CEntityPointer pen = BurningModel(penBurning);
    Ticks(3);
    c.fEnd(penBurning, pen);
    const FLOAT fBefore = Property<FLOAT>(pen, FLAME_APPLIED);
    Ticks(6);
    EXPECT_TRUE(pen->GetFlags() & ENF_DELETED) << c.strCase;
    EXPECT_LE(Property<FLOAT>(pen, FLAME_APPLIED), fBefore + 1.0f) << c.strCase;
  }
}

// A brush's flame is lit dimmer and shorter than a creature's.
TEST_F(HitEffectsTest, BrushFlameLight)
{
  CEntityPointer pen = SpawnFlame(Probe(), m_penBase, FLOAT3D(0, 0.1f, 0));
  CLightSource *pls = pen->GetLightSource();
  ASSERT_NE(pls, nullptr);
  EXPECT_EQ(pls->ls_ulFlags, 0xA0UL);
  EXPECT_FLOAT_EQ(pls->ls_rHotSpot, 0.2f);
  EXPECT_FLOAT_EQ(pls->ls_rFallOff, 4.0f);
}

// A flame that a saved game brings back without its owner is predicted alone; with an owner, the
// owner comes along.
TEST_F(HitEffectsTest, AFlameIsPredictedWithItsOwnerIfItHasOne)
{
  CEntity *penOwner = Probe();
  CEntityPointer pen = SpawnFlame(penOwner, m_penBase, FLOAT3D(0, 0.1f, 0));
  CFlame *pfl = (CFlame *)&*pen;
  CDynamicContainer<CEntity> &cenWill = pen->GetWorld()->wo_cenWillBePredicted;
  const auto Unmark = [&]() {
    for (CEntity *penMarked : {(CEntity *)pfl, penOwner}) {
      if (cenWill.IsMember(penMarked)) {
        cenWill.Remove(penMarked);
      }
      penMarked->en_ulFlags &= ~ENF_MARKEDFORPREDICTION;
    }
  };
  pfl->AddToPrediction();
  EXPECT_TRUE(cenWill.IsMember(pfl));
  EXPECT_TRUE(cenWill.IsMember(penOwner));
  Unmark();

  pfl->m_penOwner = NULL;
  pfl->AddToPrediction();
  EXPECT_TRUE(cenWill.IsMember(pfl));
  EXPECT_FALSE(cenWill.IsMember(penOwner));
  Unmark();
}

// Points in the plane of a square facing each axis: inside, just inside and outside its sides and
// corners; of two opposite sides one holds its points, so squares side by side share none.
TEST_F(HitEffectsTest, PointsInsidePolygonsOfEachAxis)
{
  CEntityPointer pen = SpawnFlame(Probe(), m_penBase, FLOAT3D(0, 0.1f, 0));
  CFlame *pfl = (CFlame *)&*pen;
  for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
    CBrushPolygon &bpo = Face(iAxis, 1.0f);
    FLOATaabbox3D box;
    for (INDEX i = 0; i < bpo.bpo_abpePolygonEdges.Count(); i++) {
      CBrushVertex *pbvx0, *pbvx1;
      bpo.bpo_abpePolygonEdges[i].GetVertices(pbvx0, pbvx1);
      box |= FLOATaabbox3D(pbvx0->bvx_vAbsolute);
    }
    const FLOAT3D vC = box.Center(), vHalf = box.Size() * 0.5f;
    const INDEX iA = iAxis % 3 + 1, iB = (iAxis + 1) % 3 + 1;
    // a point at (a, b) halves of the square from its centre
    const auto At = [&](FLOAT a, FLOAT b) {
      FLOAT3D v = vC;
      v(iA) += a * vHalf(iA);
      v(iB) += b * vHalf(iB);
      return v;
    };
    const struct {
      FLOAT a, b;
      BOOL bInside;
    } aCases[] = {
      {0, 0, TRUE}, {0.99f, 0.99f, TRUE}, {-0.99f, 0.99f, TRUE}, {0.99f, -0.99f, TRUE}, {-0.99f, -0.99f, TRUE},
      {1.01f, 0, FALSE}, {-1.01f, 0, FALSE}, {0, 1.01f, FALSE}, {0, -1.01f, FALSE}, {1.01f, 1.01f, FALSE},
      {3, 0, FALSE}, {0, -3, FALSE},
    };
    for (const auto &c : aCases) {
      EXPECT_EQ(pfl->IsPointInsidePolygon(At(c.a, c.b), &bpo), c.bInside) << iAxis << " " << c.a << " " << c.b;
    }
    EXPECT_NE(pfl->IsPointInsidePolygon(At(1, 0.3f), &bpo), pfl->IsPointInsidePolygon(At(-1, 0.3f), &bpo)) << iAxis;
    EXPECT_NE(pfl->IsPointInsidePolygon(At(0.3f, 1), &bpo), pfl->IsPointInsidePolygon(At(0.3f, -1), &bpo)) << iAxis;
  }
}

// Without their classes the helpers end the game with the loader's error.
TEST_F(HitEffectsTest, MissingClassesAreFatal)
{
  CProbe *penOwner = Probe(CPlacement3D(FLOAT3D(0, 4, 0), ANGLE3D(0, 0, 0)));
  const std::string strEmpty = InstallDir() + "Empty/";
  ASSERT_EQ(system(("mkdir -p '" + strEmpty + "'").c_str()), 0);
  const std::string strStyle = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");   // a fresh program, whose stock holds no class yet
  EXPECT_EXIT(
    {
      _fnmApplicationPath = CTString(strEmpty.c_str());
      _pEntityClassStock->FreeUnused();
      SpawnHitTypeEffect(penOwner, BHT_STONE, TRUE, FLOAT3D(0, 0, 1), FLOAT3D(0, 4, -8), FLOAT3D(0, 0, -1),
                         FLOAT3D(0, 0, 0));
    },
    ::testing::ExitedWithCode(1), "Cannot create basic effect class: .*BasicEffect.ecl");
  EXPECT_EXIT(
    {
      _fnmApplicationPath = CTString(strEmpty.c_str());
      _pEntityClassStock->FreeUnused();
      SpawnFlame(penOwner, m_penBase, FLOAT3D(0, 0.1f, 0));
    },
    ::testing::ExitedWithCode(1), "Cannot create flame entity class: .*Flame.ecl");
  GTEST_FLAG_SET(death_test_style, strStyle);
}

}  // namespace
