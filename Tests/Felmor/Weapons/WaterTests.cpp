// The water drop: its record, its sizes, what it hits and what it flies through, its end and its
// light after loading.

#include "BossProjectileRig.h"

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Light/LightSource.h>
#include <Engine/Models/ModelObject.h>
#include <Felmor/Weapons/Water.h>

#include <algorithm>

using namespace felmortest;

namespace {

ULONG WA(INDEX n) { return (508UL << 8) + n; }
const SLONG WATER_FLYING = 0x1fc0002;
const INDEX DMT_PROJECTILE_TYPE = 2;

class WaterTest : public BossProjectileTest {
protected:
  std::vector<CEntityPointer> m_apenHeld;
  void TearDown(void) override
  {
    m_apenHeld.clear();
    BossProjectileTest::TearDown();
  }
  CWater *Drop(CEntity *penLauncher, INDEX iSize, const FLOAT3D &vPos = FLOAT3D(0, 0, 0))
  {
    CWater *pen = (CWater *)Create("Water", CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
    m_apenHeld.push_back(pen);
    EWater ew;
    ew.penLauncher = penLauncher;
    ew.wsSize = (WaterSize)iSize;
    pen->Initialize(ew);
    return pen;
  }
  static void ExpectLight(CWater *pen)
  {
    const CLightSource *pls = pen->GetLightSource();
    ASSERT_NE(pls, nullptr);
    EXPECT_EQ(pls->ls_ulFlags, 0xA0UL);
    EXPECT_EQ(pls->ls_rHotSpot, 0.2f);
    EXPECT_EQ(pls->ls_rFallOff, 1.0f);
    EXPECT_EQ(pls->ls_colColor, 0x7F7FFF00UL);
    EXPECT_EQ(pls->ls_plftLensFlare, nullptr);
    EXPECT_EQ(pls->ls_penEntity, (CEntity *)pen);
    // what the drop does not name stays as a fresh light has it
    const CLightSource lsFresh;
    EXPECT_EQ(pls->ls_ubPolygonIllumination, lsFresh.ls_ubPolygonIllumination);
    EXPECT_EQ(pls->ls_paoAnimation, nullptr);
  }
};

TEST_F(WaterTest, Record)
{
  EXPECT_EQ(CWater_DLLClass.dec_iID, 508);
  EXPECT_STREQ(CWater_DLLClass.dec_strName, "Water");
  EXPECT_EQ(EVENTCODE_EWater, 0x1fc0000);
  EXPECT_EQ(STATE_CWater_WaterFly, 0x1fc0001);
  std::vector<SLONG> aslStates = StateIDs(CWater_DLLClass);
  std::sort(aslStates.begin(), aslStates.end());
  EXPECT_EQ(aslStates, (std::vector<SLONG>{1, 0x1fc0001, 0x1fc0002, 0x1fc0003, 0x1fc0004, 0x1fc0005}));
  using P = CEntityProperty;
  ExpectPropertyTable(Create("Water"), {{1, P::EPT_ENTITYPTR, "", 0}, {2, P::EPT_ENUM, "", 0}, {10, P::EPT_FLOAT, "", 0},
                                        {11, P::EPT_FLOAT, "", 0}, {12, P::EPT_FLOAT, "", 0}});
  std::vector<SLONG> aslComponents;
  for (INDEX i = 0; i < CWater_DLLClass.dec_ctComponents; i++) {
    aslComponents.push_back(CWater_DLLClass.dec_aecComponents[i].ec_slID);
  }
  EXPECT_EQ(aslComponents, (std::vector<SLONG>{0x1fc01, 0x1fc0a, 0x1fc0b, 0x1fcd2, 0x1fcd3, 0x1fcd4}));
}

// Damage, kick, stretch and drive of each size; an unknown size is not launched, yet lights and
// flies its five seconds.
TEST_F(WaterTest, Sizes)
{
  const struct {
    INDEX iSize;
    FLOAT fDamage, fKick, fStretch, fDrive;
  } aCases[] = {{2, 40, 40, 16, 80}, {1, 20, 20, 4, 50}, {0, 10, 10, 1, 30}, {3, 0, 0, 1, 0}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.iSize);
    CWater *pen = Drop(NULL, c.iSize);
    EXPECT_EQ(pen->GetPhysicsFlags(), 0x20000204UL);
    EXPECT_EQ(pen->GetCollisionFlags(), 0x238C04UL);
    EXPECT_EQ(Property<FLOAT>(pen, WA(0x0a)), c.fDamage);
    EXPECT_EQ(Property<FLOAT>(pen, WA(0x0c)), c.fKick);
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(c.fStretch, c.fStretch, c.fStretch));
    EXPECT_EQ(pen->en_vDesiredTranslation, FLOAT3D(0, 0, -c.fDrive));
    EXPECT_FLOAT_EQ(Property<FLOAT>(pen, WA(0x0b)), _pTimer->CurrentTick() + 1.0f);
    ExpectLight(pen);
    EXPECT_EQ(State(pen), WATER_FLYING);
    CHitBody *penBody = Body(HB_TARGET, FLOAT3D(0, 0, 0), true, true);
    if (c.fDamage > 0.0f) {
      Pass(pen, penBody);
      Tick();
      EXPECT_TRUE(Gone(pen));
      ASSERT_EQ(penBody->hb_aHits.size(), 1u);
      EXPECT_EQ(penBody->hb_aHits[0].bh_iType, DMT_PROJECTILE_TYPE);
      EXPECT_EQ(penBody->hb_aHits[0].bh_fAmount, c.fDamage);
      EXPECT_EQ(penBody->en_vCurrentTranslation, FLOAT3D(0, 0, -c.fKick));
    } else {
      const FLOAT tmStart = _pTimer->CurrentTick();
      for (INDEX i = 0; i < 120 && !Gone(pen); i++) {
        Tick();
      }
      EXPECT_NEAR(_pTimer->CurrentTick() - tmStart, 5.0f, 0.051f);
    }
    EXPECT_TRUE(Gone(pen));
  }
}

// Its launcher is passed through in the first second; a touch ends that grace, and a touch of
// the launcher hits it.
TEST_F(WaterTest, LauncherGrace)
{
  for (bool bTouchFirst : {false, true}) {
    SCOPED_TRACE(bTouchFirst);
    CHitBody *penLauncher = Body(HB_TARGET, FLOAT3D(0, 0, 0), true, true);
    CWater *pen = Drop(penLauncher, 1);
    Pass(pen, penLauncher);
    Tick();
    EXPECT_FALSE(Gone(pen));
    EXPECT_TRUE(penLauncher->hb_aHits.empty());
    if (bTouchFirst) {
      Touch(pen, Drop(NULL, 0, FLOAT3D(0, 20, 0)));   // another drop: it flies on
      Tick();
      EXPECT_EQ(Property<FLOAT>(pen, WA(0x0b)), 0.0f);
      Pass(pen, penLauncher);
    } else {
      Touch(pen, penLauncher);
    }
    Tick();
    EXPECT_TRUE(Gone(pen));
    ASSERT_EQ(penLauncher->hb_aHits.size(), 1u);
    EXPECT_EQ(penLauncher->hb_aHits[0].bh_penInflictor, (CEntity *)penLauncher);
  }
}

// Drops pass through each other unhurt; touching one, or a wall, a drop flies on while it keeps
// a quarter of its drive speed.
TEST_F(WaterTest, DropsAndWalls)
{
  CWater *penA = Drop(NULL, 2, FLOAT3D(0, 0, 0));
  CWater *penB = Drop(NULL, 2, FLOAT3D(50, 0, 0));
  Pass(penA, penB);
  Pass(penB, penA);
  Tick();
  EXPECT_FALSE(Gone(penA));
  EXPECT_FALSE(Gone(penB));
  CEntity *penWall = Hall(FLOATaabbox3D(FLOAT3D(-200, -200, -200), FLOAT3D(200, 200, 200)));
  const struct {
    const char *strCase;
    bool bWall;
    FLOAT fSpeed;
    bool bEnds;
  } aCases[] = {{"wall, full speed", true, 80.0f, false}, {"wall, a quarter", true, 20.0f, false},
                {"wall, less", true, 19.0f, true},        {"drop, less", false, 19.0f, true}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    CWater *pen = Drop(NULL, 2, FLOAT3D(-100, 0, 0));
    pen->en_fAcceleration = 0.0f;
    pen->en_vCurrentTranslation = FLOAT3D(0, 0, -c.fSpeed);
    Touch(pen, c.bWall ? penWall : (CEntity *)penB);
    Tick();
    EXPECT_EQ(Gone(pen), c.bEnds);
  }
  EXPECT_FALSE(Gone(penB));
}

// Any damage ends a drop.
TEST_F(WaterTest, AnyDamageEndsIt)
{
  CWater *pen = Drop(NULL, 0);
  pen->InflictDirectDamage(pen, NULL, DMT_BULLET, 0.5f, FLOAT3D(0, 0, 0), FLOAT3D(0, 1, 0));
  Tick();
  EXPECT_TRUE(Gone(pen));
}

// A flying drop saved and loaded keeps its drive and builds its light again; a predictor has none.
TEST_F(WaterTest, SavedAndLoaded)
{
  CWater *pen = Drop(NULL, 2);
  Tick();
  CTMemoryStream strm;
  pen->Write_t(&strm);
  strm.SetPos_t(0);
  CWater *penLoaded = (CWater *)Create("Water");
  m_apenHeld.push_back(penLoaded);
  penLoaded->Read_t(&strm);
  ExpectLight(penLoaded);
  EXPECT_EQ(penLoaded->en_vDesiredTranslation, FLOAT3D(0, 0, -80));
  EXPECT_EQ(penLoaded->en_vCurrentTranslation, pen->en_vCurrentTranslation);
  EXPECT_EQ(Property<FLOAT>(penLoaded, WA(0x0a)), 40.0f);
  penLoaded->SetFlags(penLoaded->GetFlags() | ENF_PREDICTOR);
  EXPECT_EQ(penLoaded->GetLightSource(), nullptr);
  penLoaded->SetFlags(penLoaded->GetFlags() & ~ENF_PREDICTOR);
  penLoaded->Destroy();
}

}  // namespace
