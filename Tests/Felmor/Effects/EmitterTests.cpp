// The emitter: its particles' life and motion, one tick at a time; its chunk "EMT0" in a memory
// stream; and its three drawers (R3).

#include "ParticleTestSupport.h"

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Graphics/Color.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace felmortest;

namespace {

class EmitterTest : public DrawerTest {
protected:
  // the current tick as the engine sets it for a tick's work, no lerp
  static void At(FLOAT tmNow)
  {
    _pTimer->SetCurrentTick(tmNow);
    _pTimer->SetLerp(0.0f);
  }
  static std::string Bytes(CEmiter &em)
  {
    CTMemoryStream strm;
    em.Write_t(strm);
    std::string str(strm.GetStreamSize(), '\0');
    strm.SetPos_t(0);
    if (!str.empty()) {
      strm.Read_t(&str[0], (SLONG)str.size());
    }
    return str;
  }
  template<class Type>
  static Type At(const std::string &str, size_t iOffset)
  {
    Type t;
    memcpy(&t, str.data() + iOffset, sizeof(t));
    return t;
  }
  // three particles of different births and lives, in an initialised emitter
  static void Fill(CEmiter &em)
  {
    em.AddParticle(FLOAT3D(1, 2, 3), FLOAT3D(0, 10, 0), 45.0f, 90.0f, 1.0f, 1.0f, 2.0f, 0xFF8040C0);
    em.AddParticle(FLOAT3D(4, 5, 6), FLOAT3D(1, 0, 0), 0.0f, 0.0f, 1.0f, 5.0f, 1.0f, 0xFFFFFFFF);
    em.AddParticle(FLOAT3D(7, 8, 9), FLOAT3D(0, 0, 1), 10.0f, -20.0f, 1.5f, 5.0f, 3.0f, 0x102030FF);
  }
};

// A particle lives until the first tick past birth + life; the last one then takes its slot.
TEST_F(EmitterTest, ParticlesExpireAfterTheirLife)
{
  CEmiter em;
  Fill(em);
  em.em_vG = FLOAT3D(0, 0, 0);
  At(2.0f);
  em.AnimateParticles();
  ASSERT_EQ(em.em_aepParticles.Count(), 3);
  At(2.05f);
  em.AnimateParticles();
  ASSERT_EQ(em.em_aepParticles.Count(), 2);
  EXPECT_EQ(em.em_aepParticles[0].ep_tmBirth, 1.5f);   // the last moved down
  EXPECT_EQ(em.em_aepParticles[1].ep_tmLife, 5.0f);
  At(7.0f);
  em.AnimateParticles();
  EXPECT_EQ(em.em_aepParticles.Count(), 0);
  // a free slot (negative birth) is neither moved nor removed
  em.AddParticle(FLOAT3D(1, 1, 1), FLOAT3D(1, 1, 1), 0.0f, 1.0f, -1.0f, 0.0f, 1.0f, 0);
  em.AnimateParticles();
  ASSERT_EQ(em.em_aepParticles.Count(), 1);
  EXPECT_EQ(em.em_aepParticles[0].ep_vPos, FLOAT3D(1, 1, 1));
}

// One tick: the gravity into the speed, then the new speed into the position; the last values
// kept for drawing between the ticks.
TEST_F(EmitterTest, AnimationMovesOneTick)
{
  CEmiter em;
  em.em_vG = FLOAT3D(0, -10, 0);
  em.AddParticle(FLOAT3D(1, 2, 3), FLOAT3D(0, 10, 0), 45.0f, 90.0f, 1.0f, 1.0f, 2.0f, 0xFF8040C0);
  em.em_aepParticles[0].ep_colColor = 0x11223344;
  At(1.0f);
  em.AnimateParticles();
  const CEmittedParticle &ep = em.em_aepParticles[0];
  EXPECT_EQ(ep.ep_vLastPos, FLOAT3D(1, 2, 3));
  EXPECT_EQ(ep.ep_vSpeed, FLOAT3D(0, 10.0f - 10.0f * 0.05f, 0));
  EXPECT_EQ(ep.ep_vPos, FLOAT3D(1, 2.0f + (10.0f - 10.0f * 0.05f) * 0.05f, 3));
  EXPECT_EQ(ep.ep_fLastRot, 45.0f);
  EXPECT_EQ(ep.ep_fRot, 45.0f + 90.0f * 0.05f);
  EXPECT_EQ(ep.ep_colLastColor, 0x11223344u);
}

// Initialize keeps the particles, restarts the colour row and takes the owner's gravity.
TEST_F(EmitterTest, InitializeKeepsTheParticles)
{
  CEmiter em;
  EXPECT_EQ(em.em_iType, 1);
  EXPECT_FALSE(em.em_bInitialized);
  EXPECT_EQ(em.em_tmStart, -1.0f);
  EXPECT_EQ(em.em_vG, FLOAT3D(0, 1, 0));
  Fill(em);
  em.em_iGradientRow = 7;
  At(3.0f);
  em.Initialize(Probe());
  EXPECT_TRUE(em.em_bInitialized);
  EXPECT_EQ(em.em_tmStart, 3.0f);
  EXPECT_EQ(em.em_iGradientRow, 0);
  EXPECT_EQ(em.em_aepParticles.Count(), 3);
  EXPECT_EQ(em.em_vG, FLOAT3D(0, -10, 0));
  CTrailMover *penMovable = Mover(FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0));
  penMovable->en_vGravityDir = FLOAT3D(1, 0, 0);
  penMovable->en_fGravityAcceleration = 30.0f;
  EXPECT_EQ(CEmiter::GetGravity(penMovable), FLOAT3D(30, 0, 0));
  em.Initialize(penMovable);
  EXPECT_EQ(em.em_vG, FLOAT3D(30, 0, 0));
}

// "EMT0": the header at its offsets, 68 bytes a particle, read back to the same bytes.
TEST_F(EmitterTest, ChunkRoundTrip)
{
  CEmiter em;
  At(2.5f);
  em.Initialize(Probe());
  em.em_iType = 3;
  em.em_fReserved = 0.25f;
  em.em_vG = FLOAT3D(1, -2, 3);
  em.em_colGlobal = 0x80FF40C0;
  em.em_iGradientRow = 9;
  Fill(em);
  At(2.0f);
  em.AnimateParticles();
  const std::string str = Bytes(em);
  ASSERT_EQ(str.size(), 40u + 68u * 3u);
  EXPECT_EQ(str.substr(0, 4), "EMT0");
  EXPECT_EQ(At<INDEX>(str, 4), 3);
  EXPECT_EQ(At<INDEX>(str, 8), 3);
  EXPECT_EQ(At<FLOAT>(str, 12), 2.5f);
  EXPECT_EQ(At<FLOAT>(str, 16), 0.25f);
  EXPECT_EQ(At<FLOAT>(str, 20), 1.0f);
  EXPECT_EQ(At<FLOAT>(str, 24), -2.0f);
  EXPECT_EQ(At<FLOAT>(str, 28), 3.0f);
  EXPECT_EQ(At<COLOR>(str, 32), 0x80FF40C0u);
  EXPECT_EQ(At<INDEX>(str, 36), 9);
  // the first particle's words in member order: last position, position, rotations, speed,
  // colours, birth, life, stretch
  const CEmittedParticle &ep = em.em_aepParticles[0];
  const FLOAT afWords[] = {ep.ep_vLastPos(1), ep.ep_vLastPos(2), ep.ep_vLastPos(3), ep.ep_vPos(1),  ep.ep_vPos(2),
                           ep.ep_vPos(3),     ep.ep_fLastRot,     ep.ep_fRot,         ep.ep_fRotSpeed, ep.ep_vSpeed(1),
                           ep.ep_vSpeed(2),   ep.ep_vSpeed(3)};
  for (size_t i = 0; i < 12; i++) {
    EXPECT_EQ(At<FLOAT>(str, 40 + 4 * i), afWords[i]) << i;
  }
  EXPECT_EQ(At<COLOR>(str, 40 + 48), ep.ep_colLastColor);
  EXPECT_EQ(At<COLOR>(str, 40 + 52), ep.ep_colColor);
  EXPECT_EQ(At<FLOAT>(str, 40 + 56), ep.ep_tmBirth);
  EXPECT_EQ(At<FLOAT>(str, 40 + 60), ep.ep_tmLife);
  EXPECT_EQ(At<FLOAT>(str, 40 + 64), ep.ep_fStretch);

  CTMemoryStream strm((void *)str.data(), (SLONG)str.size(), CTStream::OPENMODE_READ);
  CEmiter emRead;
  emRead.AddParticle(FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0), 0, 0, 9.0f, 1.0f, 1.0f, 0);   // replaced
  emRead.Read_t(strm);
  EXPECT_TRUE(emRead.em_bInitialized);
  EXPECT_EQ(strm.GetPos_t(), (SLONG)str.size());
  EXPECT_EQ(Bytes(emRead), str);
}

// Never initialised: nothing written, and nothing read where no chunk follows; counts out of
// range throw before anything changes.
TEST_F(EmitterTest, MissingAndDamagedChunks)
{
  CEmiter em;
  Fill(em);
  EXPECT_EQ(Bytes(em), "");
  for (const std::string &strAfter : {std::string("ENT4xxxx"), std::string("EM"), std::string()}) {
    CTMemoryStream strm((void *)strAfter.data(), (SLONG)strAfter.size(), CTStream::OPENMODE_READ);
    em.Read_t(strm);
    EXPECT_EQ(strm.GetPos_t(), 0) << strAfter;
    EXPECT_FALSE(em.em_bInitialized) << strAfter;
    EXPECT_EQ(em.em_aepParticles.Count(), 3) << strAfter;
  }
  for (INDEX ctStored : {-1, 70000}) {
    CEmiter emStored;
    At(1.0f);
    emStored.Initialize(Probe());
    std::string str = Bytes(emStored);
    memcpy(&str[4], &ctStored, 4);
    str += std::string(68 * 4, '\0');
    CTMemoryStream strm((void *)str.data(), (SLONG)str.size(), CTStream::OPENMODE_READ);
    std::string strError;
    try {
      em.Read_t(strm);
    } catch (char *strThrown) {
      strError = strThrown;
    }
    EXPECT_EQ(strError, "Invalid emitter particle count") << ctStored;
    EXPECT_FALSE(em.em_bInitialized) << ctStored;
    EXPECT_EQ(em.em_aepParticles.Count(), 3) << ctStored;
    EXPECT_EQ(em.em_aepParticles[0].ep_fStretch, 2.0f) << ctStored;
  }
  // a chunk cut short changes nothing either
  CEmiter emStored;
  emStored.Initialize(Probe());
  Fill(emStored);
  const std::string str = Bytes(emStored).substr(0, 40 + 68 + 10);
  CTMemoryStream strm((void *)str.data(), (SLONG)str.size(), CTStream::OPENMODE_READ);
  EXPECT_ANY_THROW(em.Read_t(strm));
  EXPECT_FALSE(em.em_bInitialized);
  EXPECT_EQ(em.em_aepParticles.Count(), 3);
}

// Drawn between the ticks: exactly the last place at lerp 0 and the current one at lerp 1.
TEST_F(EmitterTest, DrawsBetweenTheLastTwoTicks)
{
  CEmiter em;
  em.em_iType = 2;
  em.em_vG = FLOAT3D(0, 0, 0);
  em.AddParticle(FLOAT3D(0.1f, 0.2f, 0.3f), FLOAT3D(13.7f, -3.3f, 1.1f), 10.0f, 33.0f, 1.0f, 5.0f, 2.0f, 0xFFFFFFFF);
  At(1.0f);
  em.AnimateParticles();
  const CEmittedParticle ep = em.em_aepParticles[0];
  for (FLOAT fLerp : {0.0f, 1.0f}) {
    ParticleRecorder rec;
    rec.SetView(0.0f, NULL, 0, 1.0f, fLerp);
    em.RenderParticles();
    ExpectShapes(rec, {{&_toStar01, PBT_ADDITIVE_ALPHA, 1, 0}}, "summoner staff");
    const Recorded r = Particles(rec)[0];
    const FLOAT3D &v = fLerp == 0.0f ? ep.ep_vLastPos : ep.ep_vPos;
    for (INDEX i = 1; i <= 3; i++) {
      EXPECT_EQ(r.r_vPos(i), AsRecorded(v(i))) << fLerp;
    }
    EXPECT_EQ(r.r_fAngle, AsRecorded(fLerp == 0.0f ? ep.ep_fLastRot : ep.ep_fRot)) << fLerp;
    EXPECT_EQ(r.r_fSize, 2.0f);
  }
}

// The drawers by type; a type outside 1 .. 3 draws nothing.
TEST_F(EmitterTest, DrawersByType)
{
  const struct {
    INDEX iType;
    CTextureObject *pto;
    ParticleBlendType pbt;
  } aCases[] = {{1, &_toTwister, PBT_ALPHA_BLEND}, {2, &_toStar01, PBT_ADDITIVE_ALPHA},
                {3, &_toStar01, PBT_ADDITIVE_ALPHA}, {4, NULL, PBT_BLEND}, {0, NULL, PBT_BLEND}};
  for (const auto &c : aCases) {
    CEmiter em;
    em.em_iType = c.iType;
    Fill(em);
    em.AddParticle(FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0), 0, 0, -1.0f, 1.0f, 1.0f, 0);   // a free slot
    ParticleRecorder rec;
    rec.SetView(0.0f, NULL, 0, 1.5f, 0.0f);
    em.RenderParticles();
    if (c.pto == NULL) {
      EXPECT_TRUE(rec.Calls().empty()) << c.iType;
    } else {
      ExpectShapes(rec, {{c.pto, c.pbt, 3, 0}}, "type " + std::to_string(c.iType));
    }
    // without particles the drawer still prepares its texture and flushes
    CEmiter emEmpty;
    emEmpty.em_iType = c.iType;
    ParticleRecorder recEmpty;
    recEmpty.SetView(0.0f, NULL, 0, 1.5f, 0.0f);
    emEmpty.RenderParticles();
    const std::vector<std::string> &astrCalls = recEmpty.Calls();
    EXPECT_EQ(std::count(astrCalls.begin(), astrCalls.end(), "Particle_PrepareTexture"), c.pto != NULL ? 1 : 0)
        << c.iType;
    EXPECT_EQ(std::count(astrCalls.begin(), astrCalls.end(), "Particle_Flush"), c.pto != NULL ? 1 : 0) << c.iType;
  }
}

// The fireworks' ramp runs twice a life, wrapping at 255: a spark at half its life is at its
// start again. Before its birth a spark takes the ramp's start; a life of 0 counts as over.
TEST_F(EmitterTest, FireworksRampWraps)
{
  const INDEX iRow = 5;
  const COLOR colGlobal = 0xFF80FFFF, colSpark = 0xFFFFFF80;
  const struct {
    FLOAT tmBirth, tmLife, tmNow;
    INDEX iTexel;
  } aCases[] = {
    {10.0f, 4.0f, 10.0f, 0},  {10.0f, 4.0f, 11.0f, 127}, {10.0f, 4.0f, 12.0f, 0}, {10.0f, 4.0f, 13.0f, 127},
    {10.0f, 4.0f, 9.95f, 0},  {10.0f, 0.0f, 10.0f, 0},    {10.0f, -1.0f, 12.0f, 0}, {10.0f, 4.0f, 10.5f, 63},
    // in FLOAT as written: 14.9 x 2 / 17 x 255 reaches 447, where 14.9 / 17 first falls short
    {10.0f, 17.0f, 24.9f, 192},
  };
  for (const auto &c : aCases) {
    CEmiter em;
    em.em_iType = 3;
    em.em_iGradientRow = iRow;
    em.em_colGlobal = colGlobal;
    em.AddParticle(FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0), 0, 0, c.tmBirth, c.tmLife, 2.5f, colSpark);
    ParticleRecorder rec;
    rec.SetView(0.0f, NULL, 0, c.tmNow, 0.0f);
    em.RenderParticles();
    const std::vector<Recorded> ar = Particles(rec);
    ASSERT_EQ(ar.size(), 1u);
    const COLOR colExpected =
        MulColors(_toFireworks01Gradient.GetData()->GetTexel(c.iTexel, iRow), MulColors(colSpark, colGlobal));
    EXPECT_EQ(ar[0].r_col, colExpected) << c.tmNow << " " << c.tmLife;
    EXPECT_EQ(ar[0].r_fSize, 2.5f);
  }
}

// The summoner's stars run their gradient once a life; the air elemental's cells grow with age
// and keep to the tables however late they were born.
TEST_F(EmitterTest, SummonerAndAirElementalDrawers)
{
  // (a saved birth that is not a number takes the last texel)
  const struct {
    FLOAT tmBirth, tmLife, tmNow;
    INDEX iTexel;
  } aStaff[] = {{10.0f, 2.0f, 9.0f, 0}, {10.0f, 2.0f, 11.0f, 127}, {10.0f, 2.0f, 13.0f, 255},
                {10.0f, 0.0f, 10.0f, 255}, {NAN, 2.0f, 10.0f, 255}};
  for (const auto &c : aStaff) {
    CEmiter em;
    em.em_iType = 2;
    em.AddParticle(FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0), 0, 0, c.tmBirth, c.tmLife, 1.0f, 0);
    ParticleRecorder rec;
    rec.SetView(0.0f, NULL, 0, c.tmNow, 0.0f);
    em.RenderParticles();
    ASSERT_EQ(Particles(rec).size(), 1u);
    EXPECT_EQ(Particles(rec)[0].r_col, ParticleGradient(_toSummonerStaffGradient, c.iTexel)) << c.tmNow;
  }
  // radius (1.5 a + 1.5) x stretch; the cell of column d mod 3 + 1 and the shade of table entry d
  // for d the low ten bits of the birth times 123345 in FLOAT (0.5: 61672; 20000: 2466899968;
  // 3e6: a multiple of 32768); 0.75 of the age's alpha
  const struct {
    FLOAT tmBirth;
    INDEX iD;
  } aBirths[] = {{0.5f, 232}, {20000.0f, 0}, {3.0e6f, 0}};
  for (const auto &b : aBirths) {
    const FLOAT tmBirth = b.tmBirth;
    for (FLOAT a : {0.0f, 0.5f, 1.0f}) {
      CEmiter em;
      em.em_iType = 1;
      em.AddParticle(FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0), 0, 0, tmBirth, a == 1.0f ? 0.0f : 2.0f, 2.0f, 0);
      ParticleRecorder rec;
      rec.SetView(0.0f, NULL, 0, tmBirth + 2.0f * a, 0.0f);
      em.RenderParticles();
      ExpectShapes(rec, {{&_toTwister, PBT_ALPHA_BLEND, 1, 0}}, "air elemental");
      const Recorded r = Particles(rec)[0];
      EXPECT_EQ(r.r_fSize, AsRecorded((1.5f * a + 1.5f) * 2.0f)) << tmBirth << " " << a;
      INDEX iWidth, iHeight, iCol, iRow;
      ASSERT_EQ(sscanf(rec.TexturePart().c_str(), "%d %d %d %d", &iWidth, &iHeight, &iCol, &iRow), 4);
      EXPECT_EQ(iWidth, 128);
      EXPECT_EQ(iCol, b.iD % 3 + 1) << tmBirth;
      EXPECT_EQ(iRow, 0);
      const COLOR colShade = ParticleGradient(_toTwisterGradient, (INDEX)((afStarsPositions[b.iD](3) + 0.5f) * 1024.0f));
      EXPECT_EQ(r.r_col & 0xFFFFFF00, colShade & 0xFFFFFF00) << tmBirth;
      const COLOR colAge = ParticleGradient(_toTwisterGradient, (INDEX)std::min(a * 1024.0f, 1023.0f));
      EXPECT_EQ(r.r_col & 0xFF, (COLOR)(UBYTE)(0.75f * (colAge & 0xFF))) << tmBirth << " " << a;
    }
  }
}

}  // namespace
