// Afterburner flames, the rocket motor, the meteor's streak, the twister and the wind blast.

#include "ParticleTestSupport.h"

#include <Engine/Base/Timer.h>
#include <Engine/Entities/LastPositions.h>
#include <Engine/Graphics/Color.h>

#include <functional>

using namespace felmortest;

namespace {

class AfterBurnerTest : public DrawerTest {
protected:
  // A mover with its afterburner ring, moved for ten ticks by its step.
  CTrailMover *Flown(const FLOAT3D &vStep)
  {
    CTrailMover *pen = Mover(FLOAT3D(0, 0, 0), vStep);
    Particles_AfterBurner_Prepare(pen);
    Ticks(10);
    return pen;
  }
};

// A ring that stood still draws no trail; a moving one two squares for each position but the
// newest two; the head's four squares for each of the four newest moves.
TEST_F(AfterBurnerTest, TrailSkipsRepeatedPositions)
{
  const struct {
    FLOAT3D vStep;
    bool bMoving;
  } aCases[] = {{FLOAT3D(0, 0, 0), false}, {FLOAT3D(0, 0, -1), true}};
  for (const auto &c : aCases) {
    CTrailMover *pen = Flown(c.vStep);
    const INDEX ct = pen->GetLastPositions(32)->lp_ctUsed;
    ParticleRecorder rec;
    ViewAtTick(rec);
    Particles_AfterBurner(pen, 0.0f, 1.0f, 0);
    ExpectShapes(rec, {{&_toAfterBurner, PBT_BLEND, c.bMoving ? 2 * (ct - 2) : 0, 0},
                       {&_toAfterBurnerHead, PBT_ADDALPHA, c.bMoving ? 16 : 0, 0}},
                 c.bMoving ? "moving" : "standing");
  }
}

// The head fades in over half a second; the run afterburner's head is white and fades out over
// the last six seconds.
TEST_F(AfterBurnerTest, HeadFadesInAndRunAfterBurnerOut)
{
  CTrailMover *pen = Flown(FLOAT3D(0, 0, -1));
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const auto Head = [&](const std::function<void(void)> &draw) {
    ParticleRecorder rec;
    ViewAtTick(rec);
    draw();
    EXPECT_EQ(rec.Batches().size(), 2u);
    return rec.Batches().size() == 2 ? Particles(rec.Batches()[1]) : std::vector<Recorded>();
  };
  const std::vector<Recorded> arFull = Head([&] { Particles_AfterBurner(pen, tmNow - 2.0f, 1.0f, 0); });
  ASSERT_EQ(arFull.size(), 16u);
  const struct {
    FLOAT e;
    UBYTE ubGrey;
  } aCases[] = {{0.0f, 0}, {0.25f, 127}, {0.5f, 255}, {3.0f, 255}};
  for (const auto &c : aCases) {
    const std::vector<Recorded> ar = Head([&] { Particles_AfterBurner(pen, tmNow - c.e, 1.0f, 0); });
    ASSERT_EQ(ar.size(), 16u);
    for (size_t i = 0; i < ar.size(); i++) {
      const COLOR colLow = MulColors(arFull[i].r_col, ParticleGrey(c.ubGrey, c.ubGrey));
      const COLOR colHigh = MulColors(arFull[i].r_col, ParticleGrey(c.ubGrey + (c.ubGrey == 127), c.ubGrey + (c.ubGrey == 127)));
      EXPECT_TRUE(ar[i].r_col == colLow || ar[i].r_col == colHigh) << c.e << " " << std::hex << ar[i].r_col;
    }
  }
  const struct {
    FLOAT fLeft;
    COLOR col;
  } aRun[] = {{10.0f, 0xFFFFFFFF}, {6.0f, 0xFFFFFFFF}, {3.0f, 0xFFFFFF7F}, {0.0f, 0xFFFFFF00}};
  for (const auto &c : aRun) {
    for (const Recorded &r : Head([&] { Particles_RunAfterBurner(pen, tmNow + c.fLeft, 0.3f, 0); })) {
      EXPECT_EQ(r.r_col, c.col) << c.fLeft;
    }
  }
}

// The gradients' size curves scale the sizes: the trail's smoke by (curve * 2.5 + 0.5), its
// flares by (curve * 2 + 0.5), the rocket core's by (curve * 2.5 + 1.5) and (curve * 2 + 1.5)
// times 0.6, the curve read at the particle's own column of rows 12 and 8.
TEST_F(AfterBurnerTest, SizesFollowTheGradientCurves)
{
  CTextureData *ptd = _toAfterBurnerGradient.GetData();
  ASSERT_NE(ptd, nullptr);
  const INDEX pixWidth = ptd->GetPixWidth();
  const auto Curve = [&](INDEX iRow, INDEX c) { return (ptd->GetRowPointer(iRow)[c * pixWidth / 256] >> 24) / 255.0f; };
  const FLOAT fSize = 2.0f;

  CTrailMover *pen = Flown(FLOAT3D(0, 0, -1));
  const INDEX ct = pen->GetLastPositions(32)->lp_ctUsed;
  ParticleRecorder rec;
  ViewAtTick(rec);
  Particles_AfterBurner(pen, 0.0f, fSize, 0);
  ASSERT_FALSE(rec.Batches().empty());
  const std::vector<Recorded> arTrail = Particles(rec.Batches()[0]);
  ASSERT_EQ(arTrail.size(), (size_t)(2 * (ct - 2)));
  for (INDEX j = ct - 1; j >= 2; j--) {
    const INDEX c = (INDEX)((j - 1 + 0.0f) * 0.05f / 1.6f * 255.0f);
    const size_t iSmoke = 2 * (ct - 1 - j);
    EXPECT_NEAR(arTrail[iSmoke].r_fSize, (Curve(12, c) * 2.5f + 0.5f) * fSize, 1e-4f) << "smoke " << j;
    EXPECT_NEAR(arTrail[iSmoke + 1].r_fSize, (Curve(8, c) * 2.0f + 0.5f) * fSize, 1e-4f) << "flare " << j;
  }

  CEntity *penMotor = Probe();
  const FLOAT n = 4.0f, tmNow = 10.0f;
  ParticleRecorder recMotor;
  ViewAt(recMotor, tmNow);
  Particles_RocketMotorBurning(penMotor, 0.0f, FLOAT3D(1, 1, 1), fSize, n);
  ASSERT_EQ(recMotor.Batches().size(), 2u);
  const std::vector<Recorded> arCore = Particles(recMotor.Batches()[1]);
  ASSERT_EQ(arCore.size(), 8u);
  for (INDEX i = 0; i < 4; i++) {
    const INDEX c = (INDEX)(255.0f * ParticleFrac(afTimeOffsets[i] * 0.1f / n + i / n + tmNow));
    EXPECT_NEAR(arCore[2 * i].r_fSize, (Curve(12, c) * 2.5f + 1.5f) * fSize * 0.6f, 1e-4f) << "core smoke " << i;
    EXPECT_NEAR(arCore[2 * i + 1].r_fSize, (Curve(8, c) * 2.0f + 1.5f) * fSize * 0.6f, 1e-4f) << "core flare " << i;
  }
}

// The trail's offsets scale their vectors in the written order: the smoke's (r.y, r.z, r.x) times
// 5 and then times the age, the flare's r times 3 and then times the age.
TEST_F(AfterBurnerTest, TrailOffsetsScaleTheirVectorsInTheWrittenOrder)
{
  CTrailMover *pen = Mover(FLOAT3D(0, 0, 0), FLOAT3D(0.01f, 0, -0.02f));
  Particles_AfterBurner_Prepare(pen);
  Ticks(40);
  const CLastPositions &lp = *pen->GetLastPositions(32);
  const INDEX ct = lp.lp_ctUsed;
  const FLOAT3D vG = pen->en_vGravityDir * (pen->en_fGravityAcceleration * 0.5f);
  ParticleRecorder rec;
  ViewAtTick(rec);
  Particles_AfterBurner(pen, 0.0f, 1.0f, 0);
  ASSERT_FALSE(rec.Batches().empty());
  const std::vector<Recorded> arTrail = Particles(rec.Batches()[0]);
  ASSERT_EQ(arTrail.size(), (size_t)(2 * (ct - 2)));
  const auto Same = [](const FLOAT3D &vRecorded, const FLOAT3D &v) {
    return vRecorded(1) == AsRecorded(v(1)) && vRecorded(2) == AsRecorded(v(2)) && vRecorded(3) == AsRecorded(v(3));
  };
  INDEX ctTold = 0;   // particles where the other grouping would have been recorded otherwise
  for (INDEX j = ct - 1; j >= 2; j--) {
    const FLOAT3D &vP = lp.GetPosition(j), &vNext = lp.GetPosition(j - 1);
    const FLOAT a = (j - 1 + 0.0f) * 0.05f;
    const INDEX iSlot = ((lp.lp_iLast - j) % lp.lp_ctPositions + lp.lp_ctPositions) % lp.lp_ctPositions;
    const FLOAT3D &r = ParticleStar(iSlot);
    const FLOAT3D vSmokeAxis(r(2), r(3), r(1));
    const FLOAT3D vFall = vG * (a * a / 32.0f);
    const size_t iSmoke = 2 * (ct - 1 - j);
    EXPECT_TRUE(Same(arTrail[iSmoke].r_vPos, vP + vSmokeAxis * 5.0f * a + vFall)) << "smoke " << j;
    EXPECT_TRUE(Same(arTrail[iSmoke + 1].r_vPos, (vP + vNext) * 0.5f + r * 3.0f * a + vFall)) << "flare " << j;
    ctTold += !Same(arTrail[iSmoke].r_vPos, vP + vSmokeAxis * (5.0f * a) + vFall);
    ctTold += !Same(arTrail[iSmoke + 1].r_vPos, (vP + vNext) * 0.5f + r * (3.0f * a) + vFall);
  }
  EXPECT_GT(ctTold, 0);
}

// Count 0 only flushes; a count past the tables' length draws 1024 of each.
TEST_F(AfterBurnerTest, RocketMotorCount)
{
  CEntity *pen = Probe();
  ParticleRecorder rec;
  ViewAt(rec, 10.0f);
  Particles_RocketMotorBurning(pen, 0.0f, FLOAT3D(1, 1, 1), 1.0f, 0.0f);
  ExpectShapes(rec, {{&_toAfterBurner, PBT_BLEND, 0, 0}, {&_toAfterBurner, PBT_ADDALPHA, 0, 0}}, "none");
  ParticleRecorder rec2;
  ViewAt(rec2, 10.0f);
  Particles_RocketMotorBurning(pen, 0.0f, FLOAT3D(1, 1, 1), 1.0f, 5000.0f);
  ExpectShapes(rec2, {{&_toAfterBurner, PBT_BLEND, 2048, 0}, {&_toAfterBurner, PBT_ADDALPHA, 2048, 0}}, "5000");
  ParticleRecorder rec3;
  ViewAt(rec3, 10.0f, 14.0f);
  Particles_RocketMotorBurning(pen, 0.0f, FLOAT3D(1, 1, 1), 1.0f, 10.0f);
  EXPECT_TRUE(rec3.Batches().empty());   // too far: nothing
}

// The particles holder's twister (1, 0, 1000000, 1) is fully grown and never fades; the wind
// blast draws 16.
TEST_F(AfterBurnerTest, TwisterAndWindblast)
{
  CEntity *pen = Probe();
  const auto Draw = [&](FLOAT tmGrow, FLOAT tmFade) {
    ParticleRecorder rec;
    ViewAt(rec, 3.0f);
    Particles_Twister(pen, 1.0f, tmGrow, tmFade, 1.0f);
    ExpectShapes(rec, {{&_toTwister, PBT_BLEND, 128, 128}}, "twister");
    return rec.Batches().empty() ? std::vector<std::string>() : rec.Batches()[0].astrParticles;
  };
  const std::vector<std::string> astr = Draw(0.0f, 1000000.0f);
  EXPECT_EQ(astr, Draw(-100.0f, 1000000.0f));
  EXPECT_EQ(astr, Draw(0.0f, 1e9f));
  EXPECT_NE(astr, Draw(0.0f, 2.0f));
  ParticleRecorder rec;
  ViewAt(rec, 3.0f);
  Particles_Windblast(pen, 0.25f, 5.0f);
  ExpectShapes(rec, {{&_toTwister, PBT_BLEND, 16, 16}}, "wind blast");
  ParticleRecorder recMeteor;
  ViewAt(recMeteor, 3.0f);
  Particles_MeteorTrail(pen, 1.0f, 1.0f, FLOAT3D(0, 0, -100));
  ExpectShapes(recMeteor, {{&_toMeteorTrail, PBT_ADD, 0, 1}}, "meteor");
}

}  // namespace
