// Destroyable architecture: the damage it takes, its burst into stone, the final boss's smash
// into the obelisk's or the pylon's nine pieces with the effect of the collapse, and its gradient.

#include "../Support/GameSession.h"

#include <Engine/Light/Gradient.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Bosses/Devil.h>
#include <Felmor/Level/DestroyableArchitecture.h>
#include <Felmor/Level/ModelDestruction.h>
#include <Felmor/Level/MovingBrush.h>

#include <cmath>

using namespace felmortest;

namespace {

ULONG DA(INDEX n) { return (107UL << 8) + n; }
ULONG EFF(INDEX n) { return (608UL << 8) + n; }
const ULONG GRADIENT_NAME = 0xCA01;

const FLOAT afObeliskY[9] = {114.4989f, 106.8628f, 98.628f, 90.4996f, 82.174f, 71.0425f, 59.2f, 46.65f, 36.6f};
const FLOAT afObeliskX[9] = {0, 0.035f, 0, 0, 0, 0, 0, 0, 0};
const FLOAT afPylonX[9] = {-17.3379f, -10.525f, -17.66f, -0.815f, 14.795f, 0.02f, -10.289f, -22.9152f, 21.932f};
const FLOAT afPylonY[9] = {55.92f, 58.045f, 42.32f, 54.69f, 51.65f, 36.18f, 33.982f, 28.6205f, 47.2453f};

class DestroyableArchitectureTest : public GameTest {
protected:
  const FLOAT3D m_vPos = FLOAT3D(10, 0, -20);

  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();   // the pieces, the stone and what debris and effectors load
    _pNetwork->nl_psesState->sst_ulRandomSeed = 0x2468ACE1UL;
  }
  // Its brush a block 2 x 3 x 4; properties set before it starts.
  CEntity *Architecture(INDEX iType = 1, FLOAT fHealth = -1.0f, FLOAT fStretch = 1.0f)
  {
    CEntity *pen = Create("DestroyableArchitecture", CPlacement3D(m_vPos, ANGLE3D(0, 0, 0)));
    AddBrushBox(pen, FLOAT3D(0, 0, 0), FLOAT3D(2, 3, 4), FALSE);
    Property<INDEX>(pen, DA(3)) = iType;
    Property<FLOAT>(pen, DA(2)) = fHealth;
    Property<FLOAT>(pen, DA(5)) = fStretch;
    pen->Initialize(EVoid());
    return pen;
  }
  // Probes attached to it, which keep what they are sent.
  std::vector<CProbe *> Children(CEntity *pen, INDEX ct)
  {
    std::vector<CProbe *> apen;
    for (INDEX i = 0; i < ct; i++) {
      apen.push_back(Probe());
      apen.back()->SetParent(pen);
    }
    return apen;
  }
  static FLOAT Health(CEntity *pen) { return ((CLiveEntity *)pen)->en_fHealth; }
  static void Smash(CEntity *pen, const FLOAT3D &vDir)
  {
    EBrushDestroyedByDevil ebdd;
    ebdd.vDamageDir = vDir;
    pen->HandleEvent(ebdd);
  }
  // The five numbers piece i is thrown and spun by, drawn again from the seed the collapse
  // started with: each piece first draws one of its own as it starts (its flight time), then
  // its five.
  static std::vector<FLOAT> PieceDraws(ULONG ulSeed, INDEX iPiece)
  {
    CSessionState &ses = *_pNetwork->nl_psesState;
    const ULONG ulNow = ses.sst_ulRandomSeed;
    ses.sst_ulRandomSeed = ulSeed;
    for (INDEX i = 0; i < 6 * iPiece + 1; i++) {
      ses.Rnd();
    }
    std::vector<FLOAT> afDraws;
    for (INDEX i = 0; i < 5; i++) {
      afDraws.push_back(((ses.Rnd() >> 7) & 0xFFFFFF) / FLOAT(0xFFFFFF));
    }
    ses.sst_ulRandomSeed = ulNow;
    return afDraws;
  }
  static FLOAT3D Speed(CEntity *pen) { return ((CMovableEntity *)pen)->en_vCurrentTranslation; }
  static ANGLE3D Spin(CEntity *pen) { return ((CMovableEntity *)pen)->en_aDesiredRotation; }
  void ExpectInert(CEntity *pen)
  {
    EXPECT_TRUE(pen->GetFlags() & ENF_HIDDEN);
    EXPECT_EQ(pen->GetCollisionFlags(), 0UL);
    EXPECT_FLOAT_EQ(Property<FLOAT>(pen, DA(2)), -1.0f);
  }
};

TEST_F(DestroyableArchitectureTest, StatesAndProperties)
{
  EXPECT_EQ(STATE_CDestroyableArchitecture_Main, 1);
  EXPECT_EQ(EVENTCODE_EBrushDestroyedByDevil, 0x14C0000);
  CEntity *pen = Create("DestroyableArchitecture");
  ExpectPropertyTable(pen, {{1, CEntityProperty::EPT_STRING, "Name", 'N'},
                            {2, CEntityProperty::EPT_FLOAT, "Health", 'H'},
                            {3, CEntityProperty::EPT_ENUM, "Type", 'Y'},
                            {4, CEntityProperty::EPT_FLOAT3D, "", 0},
                            {5, CEntityProperty::EPT_FLOAT, "Stretch", 'S'},
                            {6, CEntityProperty::EPT_ENTITYPTR, "Gradient", 'R'},
                            {10, CEntityProperty::EPT_COLOR, "Color of debrises", 0},
                            {11, CEntityProperty::EPT_INDEX, "Debris count", 0},
                            {12, CEntityProperty::EPT_FLOAT, "Debris blow power", 0},
                            {13, CEntityProperty::EPT_FLOAT, "Cube factor", 0},
                            {14, CEntityProperty::EPT_BOOL, "Blowup by Damager", 0},
                            {15, CEntityProperty::EPT_FLOAT, "Dust stretch", 0}});
  EXPECT_EQ(Property<INDEX>(pen, DA(11)), 12);
  EXPECT_EQ(Property<COLOR>(pen, DA(10)), 0xFFFFFF00UL);
  pen->InitAsBrush();
  pen->Initialize(EVoid());
  EXPECT_EQ(pen->GetPhysicsFlags(), 0x80000270UL);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x0002F801UL);
  EXPECT_FALSE(pen->GetFlags() & ENF_ZONING);
}

// Which damage it takes, by "Health" and "Blowup by Damager".
TEST_F(DestroyableArchitectureTest, TakesOnlyItsKindsOfDamage)
{
  struct Case {
    FLOAT fHealth;
    BOOL bByDamager;
    DamageType dmt;
    bool bApplied;
  } aCases[] = {
      {-1, FALSE, DMT_EXPLOSION, false}, {100, FALSE, DMT_EXPLOSION, true},  {100, FALSE, DMT_PROJECTILE, true},
      {100, FALSE, DMT_CANNONBALL, true}, {100, FALSE, DMT_BULLET, false},   {100, FALSE, DMT_DAMAGER, false},
      {100, TRUE, DMT_DAMAGER, true},     {100, TRUE, DMT_EXPLOSION, false}, {-1, TRUE, DMT_DAMAGER, false},
  };
  for (const Case &c : aCases) {
    CEntity *pen = Create("DestroyableArchitecture");
    Property<FLOAT>(pen, DA(2)) = c.fHealth;
    Property<BOOL>(pen, DA(14)) = c.bByDamager;
    pen->InitAsBrush();
    pen->Initialize(EVoid());
    const FLOAT fBefore = Health(pen);
    pen->ReceiveDamage(NULL, c.dmt, 30.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 1));
    EXPECT_FLOAT_EQ(Health(pen), c.bApplied ? fBefore - 30.0f : fBefore) << c.fHealth << " " << c.dmt;
    pen->Destroy();
  }
}

// Destroyed by damage: stone pieces sized from its volume, its children told twice, and the
// brush hidden and immaterial with every property back to its default; a count of 0 gives one
// piece.
TEST_F(DestroyableArchitectureTest, BurstsIntoStone)
{
  struct Case {
    INDEX ctDebris;
    INDEX ctPieces;
    FLOAT fSize;   // (2 x 3 x 4 / pieces) ^ 1/3, times the cube factor 1.5
  } aCases[] = {{3, 3, 3.0f}, {0, 1, 1.5f * std::cbrt(24.0f)}};
  for (const Case &c : aCases) {
    const size_t ctBefore = OfClass("Debris").size();
    CEntity *pen = Architecture(1, 100.0f);
    Property<INDEX>(pen, DA(11)) = c.ctDebris;
    Property<FLOAT>(pen, DA(13)) = 1.5f;
    Property<FLOAT>(pen, DA(12)) = 2.0f;
    Property<COLOR>(pen, DA(10)) = 0x80604000UL;
    std::vector<CProbe *> apenChildren = Children(pen, 2);
    pen->ReceiveDamage(NULL, DMT_EXPLOSION, 150.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 1));
    Tick();
    EXPECT_EQ(OfClass("Debris").size(), ctBefore + c.ctPieces) << c.ctDebris;
    EXPECT_FLOAT_EQ(_fEntitySize, c.fSize) << c.ctDebris;
    EXPECT_FLOAT_EQ(_fConeSize, 2.0f);
    EXPECT_FLOAT_EQ(_fSpeedUp, 2.0f);
    EXPECT_EQ(_colDebris, 0x80604000UL);
    EXPECT_EQ(_Eeibt, EIBT_ROCK);
    ExpectInert(pen);
    EXPECT_EQ(Property<INDEX>(pen, DA(11)), 12);   // every property at its default again
    EXPECT_FLOAT_EQ(Property<FLOAT>(pen, DA(2)), -1.0f);
    Tick();
    for (CProbe *penChild : apenChildren) {
      ASSERT_EQ(penChild->pr_apeeEvents.size(), 2u);
      EXPECT_EQ(penChild->pr_apeeEvents[0]->ee_slEvent, EVENTCODE_EBrushDestroyed);
      EXPECT_EQ(penChild->pr_apeeEvents[1]->ee_slEvent, EVENTCODE_ERangeModelDestruction);
    }
    // it reacts to nothing any more
    const size_t ctAfter = OfClass("Debris").size();
    Smash(pen, FLOAT3D(0, 0, -1));
    pen->ReceiveDamage(NULL, DMT_EXPLOSION, 150.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 1));
    Tick();
    EXPECT_EQ(OfClass("Debris").size(), ctAfter);
    EXPECT_TRUE(OfClass("Effector").empty());
  }
}

// The obelisk: nine pieces at P + S x offset, the size S, thrown out more slowly the higher they
// are, and the effect of type 1 living 6 s; "Stretch" 2 puts the top piece above the height at
// which its throw turns round. The children hear only that the brush is destroyed.
TEST_F(DestroyableArchitectureTest, ObeliskCollapsesIntoNinePieces)
{
  for (FLOAT fStretch : {1.0f, 2.0f}) {
    for (CEntity *penOld : OfClass("Debris")) {
      penOld->Destroy();
    }
    for (CEntity *penOld : OfClass("Effector")) {
      penOld->Destroy();
    }
    CEntity *pen = Architecture(1, -1.0f, fStretch);
    Property<FLOAT>(pen, DA(15)) = 3.0f;
    std::vector<CProbe *> apenChildren = Children(pen, 1);
    const ULONG ulSeed = _pNetwork->nl_psesState->sst_ulRandomSeed;
    Smash(pen, FLOAT3D(-0.125f, 0, -0.5f));
    std::vector<CEntity *> apenPieces = OfClass("Debris");
    ASSERT_EQ(apenPieces.size(), 9u) << fStretch;
    for (INDEX i = 0; i < 9; i++) {
      CEntity *penPiece = apenPieces[i];
      const FLOAT3D vExpected = m_vPos + FLOAT3D(afObeliskX[i], afObeliskY[i], 0) * fStretch;
      EXPECT_NEAR((penPiece->GetPlacement().pl_vPosition - vExpected).Length(), 0.0f, 1e-3f) << i;
      EXPECT_FLOAT_EQ(Property<FLOAT>(penPiece, 0x25A10), 3.0f) << i;   // its dust stretch
      EXPECT_EQ(Speed(penPiece)(2), 0.0f) << i;
      const FLOAT k = 1.0f - afObeliskY[i] * fStretch / 120.0f;
      EXPECT_LE(std::fabs(Speed(penPiece)(1)), std::fabs(k) * 80.0f + 1e-3f) << i;
    }
    EXPECT_EQ(1.0f - 114.4989f * fStretch / 120.0f < 0, fStretch == 2.0f);
    for (INDEX i : {0, 8}) {
      const std::vector<FLOAT> r = PieceDraws(ulSeed, i);
      const FLOAT k = 1.0f - afObeliskY[i] * fStretch / 120.0f;
      EXPECT_NEAR(Speed(apenPieces[i])(1), (r[0] - 0.5f) * k * 160.0f, 1e-3f) << i;
      EXPECT_NEAR(Speed(apenPieces[i])(3), (r[1] - 0.5f) * k * 160.0f, 1e-3f) << i;
      EXPECT_NEAR(Spin(apenPieces[i])(1), (r[2] - 0.5f) * 200.0f, 1e-3f) << i;
      EXPECT_NEAR(Spin(apenPieces[i])(2), k * (r[3] - 0.5f) * 200.0f, 1e-3f) << i;
      EXPECT_NEAR(Spin(apenPieces[i])(3), (r[4] - 0.5f) * 200.0f, 1e-3f) << i;
    }

    std::vector<CEntity *> apenEffectors = OfClass("Effector");
    ASSERT_EQ(apenEffectors.size(), 1u);
    EXPECT_EQ(Property<INDEX>(apenEffectors[0], EFF(1)), 1);
    EXPECT_FLOAT_EQ(Property<FLOAT>(apenEffectors[0], EFF(5)), 6.0f);
    EXPECT_EQ(apenEffectors[0]->GetPlacement().pl_vPosition, m_vPos);
    ExpectInert(pen);
    Tick();
    ASSERT_EQ(apenChildren[0]->pr_apeeEvents.size(), 1u);
    EXPECT_EQ(apenChildren[0]->pr_apeeEvents[0]->ee_slEvent, EVENTCODE_EBrushDestroyed);
  }
}

// The pylon: the pieces fly along the blow, the higher the faster, and the effect of type 2
// carries the blow's direction.
TEST_F(DestroyableArchitectureTest, PylonCollapsesAlongTheBlow)
{
  const FLOAT3D d(-0.125f, 0, -0.5f);
  CEntity *pen = Architecture(2, 100.0f);
  const ULONG ulSeed = _pNetwork->nl_psesState->sst_ulRandomSeed;
  Smash(pen, d);
  std::vector<CEntity *> apenPieces = OfClass("Debris");
  ASSERT_EQ(apenPieces.size(), 9u);
  for (INDEX i = 0; i < 9; i++) {
    const FLOAT3D vExpected = m_vPos + FLOAT3D(afPylonX[i], afPylonY[i], 0);
    EXPECT_NEAR((apenPieces[i]->GetPlacement().pl_vPosition - vExpected).Length(), 0.0f, 1e-3f) << i;
    const FLOAT k = afPylonY[i] / 120.0f;
    EXPECT_FLOAT_EQ(Speed(apenPieces[i])(2), 0.0f) << i;   // the blow has no height
    // z: (2 d.z + r2) k 160 with r2 in 0..1
    EXPECT_GE(Speed(apenPieces[i])(3), 2.0f * d(3) * k * 160.0f - 1e-3f) << i;
    EXPECT_LE(Speed(apenPieces[i])(3), (2.0f * d(3) + 1.0f) * k * 160.0f + 1e-3f) << i;
  }
  for (INDEX i : {0, 8}) {
    const std::vector<FLOAT> r = PieceDraws(ulSeed, i);
    const FLOAT k = afPylonY[i] / 120.0f;
    EXPECT_NEAR(Speed(apenPieces[i])(1), (r[0] - 0.5f + 2.0f * d(1)) * k * 160.0f, 1e-3f) << i;
    EXPECT_NEAR(Speed(apenPieces[i])(3), (2.0f * d(3) + r[1]) * k * 160.0f, 1e-3f) << i;
    EXPECT_NEAR(Spin(apenPieces[i])(1), (r[2] - 0.5f) * 300.0f, 1e-3f) << i;
    EXPECT_NEAR(Spin(apenPieces[i])(2), k * (r[3] - 0.5f) * 300.0f, 1e-3f) << i;
    EXPECT_NEAR(Spin(apenPieces[i])(3), (r[4] - 0.5f) * 300.0f, 1e-3f) << i;
  }
  std::vector<CEntity *> apenEffectors = OfClass("Effector");
  ASSERT_EQ(apenEffectors.size(), 1u);
  EXPECT_EQ(Property<INDEX>(apenEffectors[0], EFF(1)), 2);
  EXPECT_FLOAT_EQ(Property<FLOAT>(apenEffectors[0], EFF(5)), 6.0f);
  EXPECT_EQ(Property<FLOAT3D>(apenEffectors[0], EFF(3)), d);
  ExpectInert(pen);
  EXPECT_EQ(Property<FLOAT3D>(pen, DA(4)), FLOAT3D(0, 0, 0));   // back to its default
}

// A smash of any other type spawns nothing and leaves the brush standing, but ends its main
// state: it reacts to nothing afterwards.
TEST_F(DestroyableArchitectureTest, OtherTypesStandInert)
{
  CEntity *pen = Architecture(0, 100.0f);
  std::vector<CProbe *> apenChildren = Children(pen, 1);
  Smash(pen, FLOAT3D(0, 0, -1));
  EXPECT_EQ(Property<FLOAT3D>(pen, DA(4)), FLOAT3D(0, 0, -1));
  Tick();
  EXPECT_TRUE(OfClass("Debris").empty());
  EXPECT_TRUE(OfClass("Effector").empty());
  EXPECT_FALSE(pen->GetFlags() & ENF_HIDDEN);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x0002F801UL);
  Property<INDEX>(pen, DA(3)) = 1;
  Smash(pen, FLOAT3D(0, 0, -1));
  pen->ReceiveDamage(NULL, DMT_EXPLOSION, 500.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 1));
  Ticks(2);
  EXPECT_TRUE(OfClass("Debris").empty());
  EXPECT_TRUE(apenChildren[0]->pr_apeeEvents.empty());
}

// "Gradient" takes only a gradient marker, whose name and gradient become the brush's gradient 1.
TEST_F(DestroyableArchitectureTest, ShadedByAGradientMarker)
{
  CEntity *pen = Architecture();
  const SLONG slGradient = PropertyForID(pen, DA(6))->ep_slOffset;
  EXPECT_EQ(TargetAnswers(pen, slGradient, Probe(), "Gradient Marker"), (std::vector<BOOL>{TRUE, TRUE, FALSE, FALSE}));
  EXPECT_EQ(pen->GetGradientName(1), CTString("Marker not set"));
  EXPECT_EQ(pen->GetGradientName(0), CTString(""));
  CGradientParameters gp;
  EXPECT_FALSE(pen->GetGradient(1, gp));

  WriteEditorModel("Models\\Editor\\GradientMarker.mdl");
  WriteTexture("Models\\Editor\\GradientMarker.tex");
  CEntity *penMarker = Create("GradientMarker", CPlacement3D(FLOAT3D(0, 5, 0), ANGLE3D(0, 0, 0)));
  Property<CTString>(penMarker, GRADIENT_NAME) = "Dusk";
  penMarker->Initialize(EVoid());
  Property<CEntityPointer>(pen, DA(6)) = penMarker;
  EXPECT_EQ(pen->GetGradientName(1), CTString("Dusk"));
  EXPECT_EQ(pen->GetGradientName(2), CTString(""));
  CGradientParameters gpMarker;
  ASSERT_TRUE(penMarker->GetGradient(0, gpMarker));
  ASSERT_TRUE(pen->GetGradient(1, gp));
  EXPECT_EQ(gp.gp_vGradientDir, gpMarker.gp_vGradientDir);
  EXPECT_FLOAT_EQ(gp.gp_fH0, gpMarker.gp_fH0);
  EXPECT_EQ(gp.gp_col1, gpMarker.gp_col1);
  EXPECT_FALSE(pen->GetGradient(2, gp));
}

}  // namespace
