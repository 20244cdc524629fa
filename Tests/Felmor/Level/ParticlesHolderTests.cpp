// The particles holder: each type draws exactly what its effect drawer draws with the holder's
// parameters; the stretches stay within their bounds; activations time the flows, and the lava
// eruption restarts after its random wait.

#include "../Effects/ParticleTestSupport.h"

#include <Engine/Base/Timer.h>
#include <Felmor/Level/ParticlesHolder.h>

#include <cmath>
#include <cstdlib>
#include <functional>

using namespace felmortest;

namespace {

// property ids
const ULONG PH_TYPE = 0xDF01, PH_TEXTURE = 0xDF02, PH_COUNT = 0xDF03, PH_ALL = 0xDF04, PH_X = 0xDF05, PH_Y = 0xDF06,
            PH_Z = 0xDF07, PH_SIZE = 0xDF1E, PH_PARAM1 = 0xDF1F, PH_PARAM2 = 0xDF20, PH_PARAM3 = 0xDF21,
            PH_ACTIVE = 0xDF22, PH_ACTIVATED = 0xDF23, PH_DEACTIVATED = 0xDF24, PH_MIP = 0xDF25;

// what a batch drew, to compare two recordings
std::vector<std::string> Drawn(const ParticleRecorder &rec)
{
  // The result is flat: one header line for each batch, then its particles in the order they were
  // drawn. Comparing two results therefore also compares batch order, blend type and texture part.
  // The texture shows as its address, which can match only between recordings made in the same
  // run.
  std::vector<std::string> astr;
  for (const ParticleBatch &bat : rec.Batches()) {
    char ach[64];
    snprintf(ach, sizeof(ach), "batch %p %d %s", (void *)bat.pto, (int)bat.pbt, bat.strTexturePart.c_str());
    astr.push_back(ach);
    astr.insert(astr.end(), bat.astrParticles.begin(), bat.astrParticles.end());
  }
  return astr;
}

class ParticlesHolderTest : public DrawerTest {
protected:
  void SetUp(void) override
  {
    DrawerTest::SetUp();
    WriteEditorModel("Models\\Editor\\Teleport.mdl");
    WriteTexture("Models\\Editor\\BoundingBox.tex");
  }
  // The properties are written before Initialize because that is where the stretches are brought
  // within their bounds. All the values here already lie inside those bounds, so the drawers get
  // exactly these numbers, such as 1.5 and 2, 3, 4.
  CEntity *Holder(INDEX iType, BOOL bActive = TRUE, const CPlacement3D &pl = CPlacement3D(FLOAT3D(1, 2, 3), ANGLE3D(0, 0, 0)))
  {
    CEntity *pen = Create("ParticlesHolder", pl);
    Property<INDEX>(pen, PH_TYPE) = iType;
    Property<INDEX>(pen, PH_TEXTURE) = 3;
    Property<INDEX>(pen, PH_COUNT) = 24;
    Property<FLOAT>(pen, PH_ALL) = 1.5f;
    Property<FLOAT>(pen, PH_X) = 2.0f;
    Property<FLOAT>(pen, PH_Y) = 3.0f;
    Property<FLOAT>(pen, PH_Z) = 4.0f;
    Property<FLOAT>(pen, PH_SIZE) = 0.2f;
    Property<FLOAT>(pen, PH_PARAM1) = 1.5f;
    Property<FLOAT>(pen, PH_PARAM2) = 2.0f;
    Property<FLOAT>(pen, PH_PARAM3) = 0.5f;
    Property<FLOAT>(pen, PH_MIP) = 6.0f;
    Property<BOOL>(pen, PH_ACTIVE) = bActive;
    pen->Initialize(EVoid());
    return pen;
  }
  // what a drawing records at 3 s, the C library's generator seeded alike
  std::vector<std::string> Record(const std::function<void(void)> &funDraw)
  {
    ParticleRecorder rec;
    ViewAt(rec, 3.0f);
    // Seeded right before the drawing, so a drawer that calls rand() sees the same sequence in
    // both recordings. Seeding any earlier would let other calls shift it.
    srand(7);
    funDraw();
    ExpectPattern(rec, "holder");
    return Drawn(rec);
  }
};

TEST_F(ParticlesHolderTest, EachTypeDrawsItsEffect)
{
  // the drawer of each type with the parameters above: all 1.5, x 2, y 3, z 4, size 0.2,
  // param1 1.5, param2 2, param3 0.5, texture 3, count 24, mip 6, activated 1, deactivated 10001
  const FLOAT A = 1.5f, X = 2, Y = 3, Z = 4, S = 0.2f, P1 = 1.5f, P2 = 2, P3 = 0.5f, M = 6, ON = 1, OFF = 10001;
  // T and N have to agree with the texture 3 and count 24 that Holder sets, otherwise the two
  // recordings differ.
  const ParticleTexture T = PT_STAR03;
  const INDEX N = 24;
  // Each row states how one type maps the holder's parameters to its drawer. Types 1 to 4 and 6
  // pass half the overall stretch as well, 0.5 * 1.5 = 0.75. Type 17 uses fixed numbers only, and
  // type 19 ends 2 seconds after the activation, at 1 + 2 = 3.
  const struct {
    INDEX iType;
    std::function<void(CEntity *)> funDraw;
  } aRows[] = {
    {1, [=](CEntity *pen) { Particles_Spiral(pen, A, 0.5f * A, T, N); }},
    {2, [=](CEntity *pen) { Particles_Emanate(pen, A, 0.5f * A, T, N, M); }},
    {3, [=](CEntity *pen) { Particles_Stardust(pen, A, 0.5f * A, T, N); }},
    {4, [=](CEntity *pen) { Particles_Atomic(pen, A, 0.5f * A, T, N); }},
    {5, [=](CEntity *pen) { Particles_Rising(pen, ON, OFF, A, X, Y, Z, S, T, N); }},
    {6, [=](CEntity *pen) { Particles_Fountain(pen, A, 0.5f * A, T, N); }},
    {7, [=](CEntity *pen) { Particles_GrenadeTrail(pen); }},
    {8, [=](CEntity *pen) { Particles_BloodTrail(pen); }},
    {9, [=](CEntity *pen) { Particles_EmanatePlane(pen, X, Y, Z, S, P1, P2, T, N, M); }},
    {10, [=](CEntity *pen) { Particles_SandFlow(pen, A, S, P1, ON, OFF, N); }},
    {11, [=](CEntity *pen) { Particles_WaterFlow(pen, A, S, P1, ON, OFF, N); }},
    {12, [=](CEntity *pen) { Particles_LavaFlow(pen, A, S, P1, ON, OFF, N); }},
    {13, [=](CEntity *pen) { Particles_LavaErupting(pen, A, S, X, Y, Z, ON); }},
    {14, [=](CEntity *pen) { Particles_WaterfallFoam(pen, X, Y, Z, S, P1, P2, P3, N); }},
    {15, [=](CEntity *pen) { Particles_ChimneySmoke(pen, N, A, M); }},
    {16, [=](CEntity *pen) { Particles_Waterfall(pen, N, A, X, Y, Z, S, M, P1); }},
    {17, [=](CEntity *pen) { Particles_Twister(pen, 1.0f, 0.0f, 1000000.0f, 1.0f); }},
    {18, [=](CEntity *pen) { Particles_RocketMotorBurning(pen, (FLOAT)N, FLOAT3D(X, Y, Z), S, (FLOAT)N); }},
    {19, [=](CEntity *pen) { Particles_CollectEnergy(pen, ON, ON + 2.0f); }},
  };
  for (const auto &row : aRows) {
    CEntity *pen = Holder(row.iType);
    // Stamped by hand after Initialize, without any event. Seen at 3 s, the flow has then run for
    // 2 seconds and its end at 10001 is far off.
    Property<FLOAT>(pen, PH_ACTIVATED) = ON;
    Property<FLOAT>(pen, PH_DEACTIVATED) = OFF;
    const std::vector<std::string> astrHolder = Record([pen](void) { pen->RenderParticles(); });
    // The direct drawing uses the same entity, so placement and everything else a drawer reads
    // from it are equal, and only the choice of drawer and arguments is compared.
    const std::vector<std::string> astrDirect = Record([&](void) { row.funDraw(pen); });
    EXPECT_EQ(astrHolder, astrDirect) << "type " << row.iType;
    // the trails follow the holder's ring of last positions, which a standing holder never fills
    if (row.iType != 7 && row.iType != 8) {
      // Two empty recordings would also compare equal, so something must have been drawn.
      EXPECT_FALSE(astrHolder.empty()) << "type " << row.iType;
    }
    // inactive, it draws nothing
    Property<BOOL>(pen, PH_ACTIVE) = FALSE;
    EXPECT_TRUE(Record([pen](void) { pen->RenderParticles(); }).empty()) << "type " << row.iType;
  }
  // nor does a type outside the enumeration
  for (INDEX iType : {0, 20, -1, 1000}) {
    // Types 1 to 19 have a drawer, so 0 and 20 are the nearest values on either side.
    CEntity *pen = Holder(iType);
    ParticleRecorder rec;
    ViewAt(rec, 3.0f);
    pen->RenderParticles();
    EXPECT_TRUE(rec.Calls().empty()) << "type " << iType;
  }
}

TEST_F(ParticlesHolderTest, StretchesStayWithinTheirBounds)
{
  // (stretch all, x, y, z) set, and as the holder keeps them
  const struct {
    // The overall stretch is kept from 0.01 to 100, so -5 becomes 0.01. An axis may be negative,
    // with its size kept in the same range: -250 becomes -100 and -0.01 stays. An axis closer to
    // zero than 0.01 becomes plus 0.01 whatever its sign, as -0.005 does.
    FLOAT afSet[4];
    FLOAT afKept[4];
  } aCases[] = {
    {{1.0f, -0.005f, -250.0f, 2.0f}, {1.0f, 0.01f, -100.0f, 2.0f}},
    {{0.0f, 0.005f, 250.0f, -3.0f}, {0.01f, 0.01f, 100.0f, -3.0f}},
    {{1000.0f, -0.0f, -0.01f, 100.0f}, {100.0f, 0.01f, -0.01f, 100.0f}},
    {{-5.0f, 1.0f, 1.0f, -100.5f}, {0.01f, 1.0f, 1.0f, -100.0f}},
  };
  for (const auto &c : aCases) {
    CEntity *pen = Create("ParticlesHolder");
    const ULONG aulIDs[4] = {PH_ALL, PH_X, PH_Y, PH_Z};
    for (INDEX i = 0; i < 4; i++) {
      Property<FLOAT>(pen, aulIDs[i]) = c.afSet[i];
    }
    pen->Initialize(EVoid());
    for (INDEX i = 0; i < 4; i++) {
      EXPECT_EQ(Property<FLOAT>(pen, aulIDs[i]), c.afKept[i]) << i << " set " << c.afSet[i];
    }
    // The model is stretched by the bounded values, not the ones set. In the third case x is 0.01
    // * 100 = 1 and z is 100 * 100 = 10000, beyond the bound of a single stretch.
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch,
              FLOAT3D(c.afKept[1] * c.afKept[0], c.afKept[2] * c.afKept[0], c.afKept[3] * c.afKept[0]));
  }
  // mirrored and stretched by the editor
  CEntity *pen = Holder(1);
  // The factor goes into the overall stretch alone, 1.5 * 2 = 3, while mirroring flips only the
  // sign of x. The second call does not mirror, so x stays -2.
  pen->MirrorAndStretch(2.0f, TRUE);
  EXPECT_EQ(Property<FLOAT>(pen, PH_ALL), 3.0f);
  EXPECT_EQ(Property<FLOAT>(pen, PH_X), -2.0f);
  pen->MirrorAndStretch(0.5f, FALSE);
  EXPECT_EQ(Property<FLOAT>(pen, PH_ALL), 1.5f);
  EXPECT_EQ(Property<FLOAT>(pen, PH_X), -2.0f);
  // a stretch that is not a number is neither below nor above its bounds: kept, and drawn with
  for (const ULONG ulID : {PH_ALL, PH_X}) {
    CEntity *penNaN = Create("ParticlesHolder");
    Property<INDEX>(penNaN, PH_TYPE) = 1;
    Property<FLOAT>(penNaN, ulID) = std::nanf("");
    penNaN->Initialize(EVoid());
    // NaN compares unequal even to itself, so an equality check could not be used here.
    EXPECT_TRUE(std::isnan(Property<FLOAT>(penNaN, ulID))) << std::hex << ulID;
    ParticleRecorder rec;
    ViewAt(rec, 3.0f);
    penNaN->RenderParticles();
    ExpectPattern(rec, "not a number");
    EXPECT_FALSE(rec.Batches().empty());
  }
}

TEST_F(ParticlesHolderTest, SetUpFallsAlongItsOwnDown)
{
  CParticlesHolder *pen = (CParticlesHolder *)Holder(8, TRUE, CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 90, 0)));
  EXPECT_EQ(pen->en_fGravityAcceleration, 30.0f);
  FLOAT3D vDown;
  pen->GetPitchDirection(-90.0f, vDown);
  // The gravity direction is compared with a small tolerance, as both vectors come from rounded
  // trigonometry.
  EXPECT_LT((pen->en_vGravityDir - vDown).Length(), 1e-5f);
  EXPECT_GT(std::fabs(pen->en_vGravityDir(3)), 0.99f);   // pitched up by 90 degrees, its down lies along z
  EXPECT_FALSE(pen->IsTargetable());
  EXPECT_FALSE(pen->GetFlags() & ENF_BACKGROUND);
}

TEST_F(ParticlesHolderTest, FlowActiveFromTheStartShowsOnlyAfterAnActivation)
{
  // Type 10 is a flow. Its active flag is set, but the stamps say it ended at -10000, so nothing
  // is left to show at 3 s.
  CEntity *pen = Holder(10);
  EXPECT_EQ(Property<FLOAT>(pen, PH_ACTIVATED), 0.0f);
  EXPECT_EQ(Property<FLOAT>(pen, PH_DEACTIVATED), -10000.0f);
  auto Particles = [&](FLOAT tmNow) {
    ParticleRecorder rec;
    ViewAt(rec, tmNow);
    pen->RenderParticles();
    // The qualified name is needed because the lambda has the same name as the helper and hides
    // it.
    return felmortest::Particles(rec).size();
  };
  EXPECT_EQ(Particles(3.0f), 0u);
  Send(pen, EDeactivate());
  Ticks(2);
  EXPECT_EQ(Property<BOOL>(pen, PH_ACTIVE), FALSE);
  EXPECT_EQ(Particles(3.0f), 0u);
  Send(pen, EActivate());
  Ticks(2);
  const FLOAT tmActivated = Property<FLOAT>(pen, PH_ACTIVATED);
  EXPECT_GT(tmActivated, 0.0f);
  // An activation puts the end 10000 seconds ahead, so the flow keeps running until then unless
  // the stamp is changed.
  EXPECT_EQ(Property<FLOAT>(pen, PH_DEACTIVATED), tmActivated + 10000.0f);
  EXPECT_EQ(Property<BOOL>(pen, PH_ACTIVE), TRUE);
  EXPECT_GT(Particles(tmActivated + 3.0f), 0u);
}

TEST_F(ParticlesHolderTest, LavaEruptionRestartsAfterItsWait)
{
  // (param2, param3, shortest and longest period)
  const struct {
    // The wait is param2 plus a random part of up to param3, then up to one tick more: 1 and 1
    // give 1 to 2 seconds and a tick. With a wait of zero or less, the eruptions still come one
    // tick apart.
    FLOAT fParam2, fParam3, tmMin, tmMax;
  } aCases[] = {{1.0f, 1.0f, 1.0f, 2.0f + CTimer::TickQuantum}, {0.0f, 0.0f, CTimer::TickQuantum, CTimer::TickQuantum},
                {-3.0f, 0.0f, CTimer::TickQuantum, CTimer::TickQuantum}};
  for (const auto &c : aCases) {
    CEntity *pen = Create("ParticlesHolder");
    Property<INDEX>(pen, PH_TYPE) = 13;
    Property<FLOAT>(pen, PH_PARAM2) = c.fParam2;
    Property<FLOAT>(pen, PH_PARAM3) = c.fParam3;
    pen->Initialize(EVoid());
    std::vector<FLOAT> atmEruptions;
    for (INDEX iTick = 0; iTick < 400; iTick++) {
      Tick();
      const FLOAT tm = Property<FLOAT>(pen, PH_ACTIVATED);
      // The stamp is 0 until the first eruption, and after that every change marks a new one.
      // Reading it each tick catches even eruptions that are a single tick apart.
      if (atmEruptions.empty() ? tm != 0.0f : tm != atmEruptions.back()) {
        atmEruptions.push_back(tm);
      }
    }
    // With too few eruptions the loop below would check little or nothing. At 0.05 s a tick, 400
    // ticks are 20 seconds, room for nine periods of the longest length, 2.05 s.
    ASSERT_GE(atmEruptions.size(), 8u) << c.fParam2;
    for (size_t i = 1; i < atmEruptions.size(); i++) {
      const FLOAT tmPeriod = atmEruptions[i] - atmEruptions[i - 1];
      // The margin of 0.001 absorbs the rounding in the difference of two float times.
      EXPECT_GE(tmPeriod, c.tmMin - 0.001f) << c.fParam2 << " " << i;
      EXPECT_LE(tmPeriod, c.tmMax + 0.001f) << c.fParam2 << " " << i;
    }
  }
}

}  // namespace
