// Explosions, smoke and fire: the layers of an explosion, chimney smoke and waterfall with their
// fade by distance, the blood trail, the fire breath and regeneration, and the flames.

#include "ParticleTestSupport.h"

#include <Engine/Entities/LastPositions.h>

#include <functional>

using namespace felmortest;

namespace {

class ExplosionTest : public DrawerTest {};

typedef void (*Layer)(CEntity *, FLOAT, FLOAT3D, COLOR);

// int(start * scale) taken in 64 bits: what the layers' random bases are, at any start time.
INDEX Base(FLOAT tmStart, DOUBLE dScale)
{
  return (INDEX)((long long)(tmStart * dScale) % 1024);
}

// Every layer three seconds after its start, early and late in a game: each particle from the
// tables at its wrapped index; ExplosionSmoke draws 6 or 7 puffs as its table entry says.
TEST_F(ExplosionTest, LayersDrawTheirCountsAtAnyStartTime)
{
  CEntity *pen = Probe(CPlacement3D(FLOAT3D(1, 2, 3), ANGLE3D(0, 0, 0)));
  const INDEX iID = (INDEX)pen->en_ulID;
  for (const FLOAT tmStart : {10.0f, 500.0f, 5000.0f}) {
    const INDEX ctPuffs = (INDEX)((afStarsPositions[(Base(tmStart, 5311234.12531) + 2 * iID) % 1024](1) + 0.5f) * 2) + 6;
    ASSERT_TRUE(ctPuffs == 6 || ctPuffs == 7);
    const struct {
      const char *strName;
      Layer draw;
      Shape sh;
      std::string strLastPart;   // the last piece's cell
    } aLayers[] = {
      {"debris 1", Particles_ExplosionDebris1, {&_toLavaEruptingTexture, PBT_ADDALPHA, 128, 0},
       "512 512 " + std::to_string((Base(tmStart, 123456.234) + iID + 127) % 1024 % 3) + " 0"},
      {"debris 2", Particles_ExplosionDebris2, {&_toExplosionDebris, PBT_BLEND, 32, 0},
       "256 256 " + std::to_string((Base(tmStart, 432256.3) + iID + 31) % 1024 % 8) + " 0"},
      {"debris 3", Particles_ExplosionDebris3, {&_toExplosionSpark, PBT_ADDALPHA, 0, 64}, "1024 1024 0 0"},
      {"smoke", Particles_ExplosionSmoke, {&_toBulletSmoke, PBT_BLEND, ctPuffs, 0}, ""},
    };
    for (const auto &layer : aLayers) {
      const std::string strCase = std::string(layer.strName) + " started at " + std::to_string(tmStart);
      ParticleRecorder rec;
      ViewAt(rec, tmStart + 3.0f);
      layer.draw(pen, tmStart, FLOAT3D(1, 1, 1), 0xFFFFFFFF);
      ExpectShapes(rec, {layer.sh}, strCase);
      if (!layer.strLastPart.empty()) {
        EXPECT_EQ(rec.TexturePart(), layer.strLastPart) << strCase;
      }
    }
  }
}

TEST_F(ExplosionTest, LayersMultiplyEveryColour)
{
  CEntity *pen = Probe();
  for (const Layer draw : {Particles_ExplosionDebris1, Particles_ExplosionDebris2, Particles_ExplosionDebris3,
                           Particles_ExplosionSmoke}) {
    ParticleRecorder rec;
    ViewAt(rec, 13.0f);
    draw(pen, 10.0f, FLOAT3D(1, 1, 1), 0x00000000);
    const std::vector<Recorded> ar = Particles(rec);
    ASSERT_FALSE(ar.empty());
    for (const Recorded &r : ar) {
      EXPECT_EQ(r.r_col, 0x00000000u);
    }
  }
  // white times a colour is that colour; the alpha comes from the debris gradient at 0.1 / 0.85
  ParticleRecorder rec;
  ViewAt(rec, 10.1f);
  Particles_ExplosionDebris2(pen, 10.0f, FLOAT3D(1, 1, 1), 0x80FF40FF);
  const UBYTE ubAlpha = ParticleGradient(_toExplosionDebrisGradient, (INDEX)(0.1f / 0.85f * 1024.0f)) & 0xFF;
  EXPECT_EQ(Particles(rec)[0].r_col, 0x80FF4000u | ubAlpha);
}

// No stretch: every spark's head and tail fall on the centre, and no line is drawn. Before the
// smoke's start no puff has a positive age.
TEST_F(ExplosionTest, SparksWithoutLengthAndSmokeBeforeItsStartDrawNothing)
{
  CEntity *pen = Probe();
  ParticleRecorder rec;
  ViewAt(rec, 10.5f);
  Particles_ExplosionDebris3(pen, 10.0f, FLOAT3D(0, 0, 0), 0xFFFFFFFF);
  ViewAt(rec, 9.0f);
  Particles_ExplosionSmoke(pen, 10.0f, FLOAT3D(1, 1, 1), 0xFFFFFFFF);
  ExpectShapes(rec, {{&_toExplosionSpark, PBT_ADDALPHA, 0, 0}, {&_toBulletSmoke, PBT_BLEND, 0, 0}}, "no length, no age");
  // 0.9 s after the start only the puffs started by then, 0.4 s apart, are drawn
  const INDEX iID = (INDEX)pen->en_ulID;
  const INDEX ctPuffs = (INDEX)((afStarsPositions[(Base(10.0f, 5311234.12531) + 2 * iID) % 1024](1) + 0.5f) * 2) + 6;
  INDEX ctStarted = 0;
  for (INDEX i = 0; i < ctPuffs; i++) {
    ctStarted += 10.9f - (10.0f + 0.4f * i + 0.2f * afStarsPositions[(Base(10.0f, 317309.16) + iID + i) % 1024](1)) > 0;
  }
  ASSERT_TRUE(ctStarted >= 2 && ctStarted <= 3) << ctStarted;
  ParticleRecorder recStarted;
  ViewAt(recStarted, 10.9f);
  Particles_ExplosionSmoke(pen, 10.0f, FLOAT3D(1, 1, 1), 0xFFFFFFFF);
  ExpectShapes(recStarted, {{&_toBulletSmoke, PBT_BLEND, ctStarted, 0}}, "smoke at 0.9 s");
}

// The fade by distance, shared by the chimney smoke and the waterfall.
TEST_F(ExplosionTest, MipFade)
{
  const struct {
    FLOAT fMip, fDisappear;
    BOOL bDrawn;
    FLOAT fFade;
  } aCases[] = {
    {11, 10, FALSE, 0}, {10, 10, TRUE, 0}, {9.5f, 10, TRUE, 0.5f}, {9, 10, TRUE, 1}, {5, 10, TRUE, 1},
    {0, 10, TRUE, 0}, {-1, 10, TRUE, 0}, {0.5f, 0, FALSE, 0},
  };
  for (const auto &c : aCases) {
    ParticleRecorder rec;
    ViewAt(rec, 0.0f, c.fMip);
    FLOAT fFade = -1.0f;
    EXPECT_EQ(ParticleMipFade(c.fDisappear, fFade), c.bDrawn) << c.fMip << " of " << c.fDisappear;
    if (c.bDrawn) {
      EXPECT_NEAR(fFade, c.fFade, 1e-5f) << c.fMip << " of " << c.fDisappear;
    }
  }
}

// 22 to 29 puffs, the same wherever the same chimney stands; its alpha faded by distance.
TEST_F(ExplosionTest, ChimneySmoke)
{
  CEntity *pen = Probe(CPlacement3D(FLOAT3D(-40, 7, 12), ANGLE3D(0, 0, 0)));
  const INDEX iPlace = (INDEX)std::trunc(12 * 2761.6323 + 7 * 3251.16732 + -40 * 2343.1123) + (INDEX)pen->en_ulID;
  const INDEX ctPuffs = (INDEX)((afStarsPositions[std::abs(iPlace) % 1024](1) + 0.5f) * 8) + 22;
  for (const FLOAT tmNow : {1.0f, 33.3f}) {
    ParticleRecorder rec;
    ViewAt(rec, tmNow, 2.0f);
    Particles_ChimneySmoke(pen, 1000, 1.0f, 4.0f);
    ExpectShapes(rec, {{&_toChimneySmoke, PBT_BLEND, ctPuffs, 0}}, "chimney at " + std::to_string(tmNow));
    EXPECT_EQ(rec.TexturePart(), "1024 1024 0 0");
  }
  // at 0.95 of the disappear mip factor the fade is half
  ParticleRecorder rec;
  ViewAt(rec, 1.0f, 3.8f);
  Particles_ChimneySmoke(pen, 0, 1.0f, 4.0f);
  const FLOAT t = ParticleFrac((afTimeOffsets[0] + 1.0f) * 0.1f);
  const UBYTE ubAge = ParticleGradient(_toChimneySmokeGradient, (INDEX)(t * 1024.0f)) & 0xFF;
  EXPECT_NEAR(Particles(rec)[0].r_col & 0xFF, ubAge * 0.75f * 0.5f, 1.0f);
  ParticleRecorder recFar;
  ViewAt(recFar, 1.0f, 4.1f);
  Particles_ChimneySmoke(pen, 0, 1.0f, 4.0f);
  EXPECT_TRUE(recFar.Batches().empty());
}

TEST_F(ExplosionTest, Waterfall)
{
  CEntity *pen = Probe();
  const struct {
    INDEX ct;
    FLOAT fPeriod, fMip;
    INDEX ctDrawn;        // -1: nothing prepared
  } aCases[] = {
    {40, 2.0f, 1.0f, 40}, {5000, 2.0f, 1.0f, 1024}, {0, 2.0f, 1.0f, 0}, {-3, 2.0f, 1.0f, 0},
    {40, 0.0f, 1.0f, -1}, {40, -1.0f, 1.0f, 40}, {40, 2.0f, 9.0f, -1},
  };
  for (const auto &c : aCases) {
    const std::string strCase = std::to_string(c.ct) + " drops every " + std::to_string(c.fPeriod) + " s";
    ParticleRecorder rec;
    ViewAt(rec, 5.0f, c.fMip);
    Particles_Waterfall(pen, c.ct, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 8.0f, c.fPeriod);
    if (c.ctDrawn < 0) {
      EXPECT_TRUE(rec.Batches().empty()) << strCase;
    } else {
      ExpectShapes(rec, {{&_toWaterfallFoam2, PBT_ADDALPHA, c.ctDrawn, 0}}, strCase);
    }
  }
}

// Gore 0 or less: none; 3 flowers in white; 2 red; any other green.
TEST_F(ExplosionTest, BloodTrailFollowsTheGoreWord)
{
  const struct {
    INDEX iGore;
    CTextureObject *pto;     // NULL: nothing drawn
    COLOR colFirst, colLast;
  } aCases[] = {
    {0, NULL, 0, 0},
    {-1, NULL, 0, 0},
    {3, &_toFlowerSprayTexture, 0xFFFFFFFF, 0xFFFFFF11},
    {2, &_toBloodSprayTexture, 0xFF1414FF, 0x11141411},
    {1, &_toBloodSprayTexture, 0x00FF00FF, 0x00110011},
    {5, &_toBloodSprayTexture, 0x00FF00FF, 0x00110011},
  };
  CTrailMover *pen = Mover(FLOAT3D(0, 0, 0), FLOAT3D(0, 1, 0));
  pen->en_vGravityDir = FLOAT3D(0, -1, 0);
  pen->en_fGravityAcceleration = 10.0f;
  pen->GetLastPositions(15);
  Ticks(20);
  // a movable entity that physics does not move, as the particles holder, keeps its gravity
  pen->SetPhysicsFlags(0);
  for (const auto &c : aCases) {
    SetSessionWord(34, c.iGore);
    ParticleRecorder rec;
    ViewAtTick(rec);
    Particles_BloodTrail(pen);
    if (c.pto == NULL) {
      EXPECT_TRUE(rec.Batches().empty()) << c.iGore;
      continue;
    }
    ExpectShapes(rec, {{c.pto, PBT_BLEND, 15, 0}}, "gore " + std::to_string(c.iGore));
    const std::vector<Recorded> ar = Particles(rec);
    EXPECT_EQ(ar[0].r_col, c.colFirst) << c.iGore;
    EXPECT_EQ(ar[14].r_col, c.colLast) << c.iGore;   // 255 - 17 * 14 = 0x11
    // 14 ticks back, fallen by g t^2 / 8 with t = 0.7 s
    EXPECT_NEAR(ar[14].r_vPos(2), 6.0f - 10.0f * 0.7f * 0.7f * 0.125f, 1e-4f) << c.iGore;
    EXPECT_EQ(rec.TexturePart(), "256 256 6 0") << c.iGore;
  }
}

// The breath returns what it drew: flames born from the start on, a quarter second apart, and
// none born after the stop time; each lives 2 s.
TEST_F(ExplosionTest, FireBreathAndRegenerationCountWhatTheyDraw)
{
  CEntity *pen = Probe();
  const struct {
    FLOAT tmStop, tmNow;
  } aCases[] = {{100, 1.5f}, {1, 1.5f}, {100, 5.0f}, {100, -1.0f}, {100, 20.0f}};
  for (const auto &c : aCases) {
    INDEX ctBorn = 0;
    for (INDEX i = 0; i < 32; i++) {
      const FLOAT tmBorn = afStarsPositions[2 * i](1) * 0.25f + i * 0.25f;
      ctBorn += tmBorn <= c.tmStop && c.tmNow - tmBorn >= 0 && c.tmNow - tmBorn <= 2;
    }
    ParticleRecorder rec;
    ViewAt(rec, c.tmNow);
    const INDEX ct = Particles_FireBreath(pen, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, -40), 0.0f, c.tmStop);
    EXPECT_EQ(ct, ctBorn) << c.tmStop << " " << c.tmNow;
    ExpectShapes(rec, {{&_toFlamethrowerTrail01, PBT_ADD, ctBorn, 0}}, "breath");
  }
  // the first flame 0.05 s old: f = 0.025, fade 0.25, brightness int(0.25 * 255) = 63, size 5.125
  const FLOAT tmFirst = afStarsPositions[0](1) * 0.25f;
  ParticleRecorder recFirst;
  ViewAt(recFirst, tmFirst + 0.05f);
  Particles_FireBreath(pen, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, -40), 0.0f, 100.0f);
  const Recorded r = Particles(recFirst)[0];
  EXPECT_NEAR(r.r_fSize, 5.125f, 1e-3f);
  EXPECT_NEAR(INDEX(r.r_col >> 24), 63, 1);
  EXPECT_EQ(r.r_col & 0x00FFFFFF, (r.r_col >> 24) * 0x010100u + 0xFF);
  // lines born a millisecond apart from 0 to the stop at 0.5 s, each living 1.5 s
  ParticleRecorder rec;
  ViewAt(rec, 1.2f);
  const INDEX ct = Particles_Regeneration(pen, 0.0f, 0.5f, 1.0f, FALSE);
  EXPECT_NEAR(ct, 501, 1);
  ExpectShapes(rec, {{&_toElectricitySparks, PBT_BLEND, 0, ct}}, "regeneration");
}

// The flame's records go to the queue; the start direction is not read.
TEST_F(ExplosionTest, FlameThrowerQueuesRecordsUpToTheQueuesEnd)
{
  const CPlacement3D plEnd(FLOAT3D(0, 0, -10), ANGLE3D(0, 0, 0)), plStart(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
  const FLOAT3D vDir(0, 0, -1);
  ParticleRecorder rec;
  Particles_FlameThrower(plEnd, plStart, vDir, vDir, 0.2f, 0.3f, 7, 0);
  EXPECT_EQ(_ctFlameThrowerParticles, 0);
  // equal ages: one record at the end, the curve's u being 1
  Particles_FlameThrower(plEnd, plStart, vDir, vDir, 0.3f, 0.3f, 7, 0);
  ASSERT_EQ(_ctFlameThrowerParticles, 1);
  const FlameThrowerParticleRenderingData &ftprd = _aftprdFlame[0];
  const FLOAT3D vExpected = plEnd.pl_vPosition + afStarsPositions[7] * 0.3f + FLOAT3D(0, 2 * 0.3f * 0.3f * 0.3f, 0);
  for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
    EXPECT_NEAR(ftprd.ftprd_vPos(iAxis), vExpected(iAxis), 1e-5f);
  }
  EXPECT_EQ(ftprd.ftprd_iFrameX, 0);   // frame int(0.3 * 16) = 4: column 0, row 1
  EXPECT_EQ(ftprd.ftprd_iFrameY, 1);
  EXPECT_FLOAT_EQ(ftprd.ftprd_fSize, (0.4f * 0.3f + 3.555f) * 0.3f + 0.075f);
  EXPECT_EQ(ftprd.ftprd_colColor, ParticleGradient(_toFlameThrowerGradient, (INDEX)(0.3f * 1024)));
  // ages 5 down to 0.05: 495 records each; the third flame fills the queue and stops there
  for (INDEX i = 0; i < 3; i++) {
    Particles_FlameThrower(plEnd, plStart, vDir, vDir, 5.0f, 0.05f, i, 0);
  }
  EXPECT_EQ(_ctFlameThrowerParticles, 1024);
  Particles_FlameThrower(plEnd, plStart, vDir, vDir, 5.0f, 0.05f, 0, 0);
  EXPECT_EQ(_ctFlameThrowerParticles, 1024);
  EXPECT_TRUE(rec.Calls().empty());
  // ages 0.5 down to 0.25, 26 records: the youngest lies at the start
  _ctFlameThrowerParticles = 0;
  Particles_FlameThrower(plEnd, plStart, vDir, vDir, 0.5f, 0.25f, 0, 0);
  ASSERT_EQ(_ctFlameThrowerParticles, 26);
  EXPECT_NEAR(_aftprdFlame[25].ftprd_vPos(3), plStart.pl_vPosition(3) + afStarsPositions[25](3) * 0.25f, 1e-5f);
}

// power = clamp((now - start) / 2) * clamp((stop - now) / 2 + 1); int(power * 64) flames
TEST_F(ExplosionTest, MuzzleFireGrowsAndShrinks)
{
  const CPlacement3D plMuzzle(FLOAT3D(0, 1, 0), ANGLE3D(30, 0, 0));
  const struct {
    FLOAT tmNow;
    INDEX ct;
  } aCases[] = {{9.0f, 0}, {10.0f, 0}, {11.0f, 32}, {13.0f, 64}, {21.0f, 32}, {22.0f, 0}, {30.0f, 0}};
  for (const auto &c : aCases) {
    ParticleRecorder rec;
    ViewAt(rec, c.tmNow);
    Particles_FlameThrowerStart(plMuzzle, 10.0f, 20.0f);
    INDEX ctBorn = 0;
    for (INDEX i = 0; i < c.ct; i++) {
      const FLOAT tmBorn = c.tmNow - 0.2f * ParticleFrac((afTimeOffsets[i] / 10 + c.tmNow) * 5);
      ctBorn += tmBorn >= 10.0f && tmBorn <= 22.0f;
    }
    EXPECT_EQ(ctBorn, c.ct) << c.tmNow;
    ExpectShapes(rec, {{&_toLavaTrailSmoke, PBT_ADDALPHA, ctBorn, 0}}, "muzzle fire at " + std::to_string(c.tmNow));
  }
}

// Ten flames; ages up to 20 s read the tables at wrapped indices; the oldest is dark red and
// transparent.
TEST_F(ExplosionTest, ShooterFlame)
{
  const CPlacement3D plEnd(FLOAT3D(0, 0, -10), ANGLE3D(0, 0, 0)), plStart(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
  ParticleRecorder rec;
  Particles_ShooterFlame(plEnd, plStart, 20.0f, 0.0f);
  ExpectShapes(rec, {{&_toFlamethrowerTrail02, PBT_ADDALPHA, 10, 0}}, "shooter flame");
  const std::vector<Recorded> ar = Particles(rec);
  EXPECT_EQ(ar[0].r_col, 0xC0C0C0FFu);   // age 0
  EXPECT_EQ(ar[9].r_col, 0xC0000000u);   // age 18
  // age 18: k = round(144) * 2 * 9 + 2 = 2594, 546 in the tables
  EXPECT_NEAR(ar[9].r_vPos(3), -9.0f + afStarsPositions[546](3) * 18.0f, 1e-3f);
  ParticleRecorder recYoung;
  Particles_ShooterFlame(plEnd, plStart, 0.9f, 0.0f);
  // age 0.45: red 0xC0, green int(0.55 * 1.6666666 * 100 + 92) = 183, blue int(0.55 * 1.6666666 * 112 + 80) = 182
  EXPECT_EQ(Particles(recYoung)[5].r_col, 0xC0B7B6FFu);
}

}  // namespace
