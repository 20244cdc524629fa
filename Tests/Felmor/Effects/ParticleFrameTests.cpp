// The particle module's frame: its textures, its random tables, its buffers and the texture of
// a ParticleTexture.

#include "ParticleTestSupport.h"

#include <Engine/Base/FileName.h>
#include <Felmor/Effects/Particles/Particles.h>

#include <climits>
#include <cstdlib>
#include <set>

using namespace felmortest;

namespace {

// Turns a row's backslash name into the form in which a loaded texture reports its name. The same
// form serves for the path on disk, so both comparisons use one kind of separator.
std::string EngineName(const char *strFile)
{
  return CTFileName::convertFromWin32(strFile);
}

// The particle textures as the data generator made them.
class ParticleFrameTest : public GameTest {
protected:
  void SetUp(void) override
  {
    // The base sets up first. InitParticles is left to the tests, because some need the tables
    // alone, or a file taken away before loading.
    GameTest::SetUp();
    LayOutParticleTextures();
  }
  void TearDown(void) override
  {
    // Runs after every test here, including those that never called InitParticles or have already
    // closed the module, so CloseParticles must also work with nothing bound.
    CloseParticles();
    GameTest::TearDown();
  }
};

TEST_F(ParticleFrameTest, InitParticlesBindsEveryTextureAndKeepsTheGradientsInMemory)
{
  InitParticles();
  // An assertion that stops the test, because the checks below index rows up to 94.
  ASSERT_EQ(_aptrParticleTextures.size(), 95u);
  EXPECT_STREQ(_aptrParticleTextures[0].ptr_strFile, "Textures\\Effects\\Particles\\Romboid.tex");
  EXPECT_EQ(_aptrParticleTextures[19].ptr_pto, &_toBoubble03);
  EXPECT_STREQ(_aptrParticleTextures[19].ptr_strFile, "Models\\Items\\Particles\\Boubble03.tex");
  EXPECT_EQ(_aptrParticleTextures[94].ptr_pto, &_toMeteorTrail);
  EXPECT_STREQ(_aptrParticleTextures[94].ptr_strFile, "TexturesMP\\Effects\\Particles\\MeteorTrail.tex");
  // the drawers read these texel by texel
  const std::set<CTextureObject *> setGradients = {
    &_toLavaTrailGradient, &_toWaterfallGradient, &_toSandFlowGradient, &_toWaterFlowGradient,
    &_toLavaFlowGradient, &_toLavaBombTrailGradient, &_toBeastDebrisTrailGradient,
    &_toBeastProjectileTrailGradient, &_toBeastBigProjectileTrailGradient, &_toFlameThrowerGradient,
    &_toFlameThrowerStartGradient, &_toExplosionDebrisGradient, &_toChimneySmokeGradient,
    &_toWaterfallGradient2, &_toAfterBurnerGradient, &_toAfterBurnerGradientBlue,
    &_toAfterBurnerGradientMeteor, &_toTwisterGradient, &_toSummonerDisappearGradient,
    &_toSummonerStaffGradient, &_toFireworks01Gradient,
  };
  // A set drops repeats, so 21 also proves that no gradient is listed twice above.
  ASSERT_EQ(setGradients.size(), 21u);
  std::set<CTextureObject *> setObjects;
  for (const ParticleTextureRow &ptr : _aptrParticleTextures) {
    setObjects.insert(ptr.ptr_pto);
    ASSERT_NE(ptr.ptr_pto->GetData(), nullptr) << ptr.ptr_strFile;
    EXPECT_EQ(std::string(ptr.ptr_pto->GetName().str_String), EngineName(ptr.ptr_strFile));
    const bool bGradient = setGradients.count(ptr.ptr_pto) != 0;
    EXPECT_EQ(ptr.ptr_bGradient, bGradient) << ptr.ptr_strFile;
    // The mask hides the texture's other flags. Under it a gradient must show 0x60 and any other
    // texture 0, so a texture wrongly kept in memory fails as well as a gradient that is not.
    EXPECT_EQ(ptr.ptr_pto->GetFlags() & (TEX_STATIC | TEX_CONSTANT), bGradient ? 0x60u : 0u) << ptr.ptr_strFile;
  }
  // As many distinct objects as rows: if two rows named the same object, the second file would
  // replace the first in it.
  EXPECT_EQ(setObjects.size(), 95u);
  // a gradient's first row is a ramp the drawers can read at once
  CTextureData &td = *_toFlameThrowerGradient.GetData();
  EXPECT_EQ(td.GetTexel(0, 0) & 0xFF, 0xFFu);
  // GetTexel is asked in units of the unreduced texture, so the last column is shifted up by the
  // first mip level. With 64 pixels and a first mip of 2, column 63 is asked for as 252.
  EXPECT_EQ(td.GetTexel((td.GetPixWidth() - 1) << td.td_iFirstMip, 0) & 0xFF, 0x00u);
}

// The texture stock's error names the file; the child starts the program afresh, so that no
// texture of this process is shared with it.
TEST_F(ParticleFrameTest, AMissingTextureIsFatal)
{
  const std::string strFile = InstallDir() + EngineName("Models\\Items\\Particles\\Boubble03.tex");
  const std::string strKept = strFile + ".kept";
  ASSERT_EQ(rename(strFile.c_str(), strKept.c_str()), 0);
  const std::string strStyle = GTEST_FLAG_GET(death_test_style);
  // The threadsafe style runs this test again in the child from its set-up, rename included, up to
  // the EXPECT_EXIT.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(InitParticles(), ::testing::ExitedWithCode(1),
              "Unable to obtain texture: Cannot open file `[^']*/Models/Items/Particles/Boubble03.tex'");
  // The flag belongs to the whole process, so later death tests must get their own style back.
  GTEST_FLAG_SET(death_test_style, strStyle);
  // The textures are copied in only once per process, so a file left under its other name would
  // end the next test that calls InitParticles.
  ASSERT_EQ(rename(strKept.c_str(), strFile.c_str()), 0);
}

TEST_F(ParticleFrameTest, TablesHoldTheirRanges)
{
  InitParticles();
  for (INDEX i = 0; i < PARTICLE_TABLE_SIZE; i++) {
    EXPECT_TRUE(afTimeOffsets[i] >= 0.0f && afTimeOffsets[i] < 10.0f) << i << " " << afTimeOffsets[i];
    for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
      const FLOAT f = afStarsPositions[i](iAxis);
      EXPECT_TRUE(f >= -0.5f && f < 0.5f) << i << " " << f;
    }
    for (INDEX iChannel = 0; iChannel < 3; iChannel++) {
      // The channel is cut to a whole number, not rounded: a factor just below 1 times 255 gives
      // 254, so 255 is never reached.
      EXPECT_LE(auStarsColors[i][iChannel], 254) << i;
    }
  }
  // the largest result of rand() stays below 1, and so the tables' values below their ends
  const FLOAT fLargest = ParticleRandom(INT_MAX);
  // A float holds 24 significant bits, so INT_MAX converted to one rounds up to 2^31. Dividing
  // that by 2^31 would give exactly 1 and fail here.
  EXPECT_LT(fLargest, 1.0f);
  // The product is rounded once more, so a factor below 1 does not by itself prove a result below
  // 10.
  EXPECT_LT(10.0f * fLargest, 10.0f);
  EXPECT_LT(fLargest - 0.5f, 0.5f);
  EXPECT_EQ((UBYTE)(fLargest * 255.0f), 254);
  EXPECT_EQ(ParticleRandom(0), 0.0f);
  // 2^30 over 2^31 is exactly 0.5, which fixes the scale at 2^31.
  EXPECT_EQ(ParticleRandom(1 << 30), 0.5f);
  EXPECT_EQ(_aColors[0], 0xFFFFFF00u);
  EXPECT_EQ(_aColors[8], 0xFF7F3F00u);
  EXPECT_EQ(_aColors[19], 0xE68C8C00u);
  EXPECT_EQ(avVertices.Count(), 0);
  EXPECT_EQ(avVertices.ssa_ctStep, 256);
  EXPECT_EQ(_ctFlameThrowerParticles, 0);
}

// Seven draws of the C library's generator for each entry, in the order time, x, y, z, red,
// green, blue; the module never seeds it, so what the program seeded decides the tables.
TEST_F(ParticleFrameTest, TablesComeFromTheGeneratorInOrder)
{
  srand(96);
  // Called without InitParticles, so that nothing but the tables can draw between the two
  // seedings.
  InitParticleTables();
  srand(96);
  for (INDEX i = 0; i < PARTICLE_TABLE_SIZE; i++) {
    // The test replays the sequence from the same seed. Entry 0 takes draws 1 to 7 and entry 1
    // draws 8 to 14, so entry 2's time is draw 15; one draw too many or too few shifts everything
    // after it.
    ASSERT_EQ(afTimeOffsets[i], 10.0f * ParticleRandom(rand())) << i;
    for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
      ASSERT_EQ(afStarsPositions[i](iAxis), ParticleRandom(rand()) - 0.5f) << i;
    }
    for (INDEX iChannel = 0; iChannel < 3; iChannel++) {
      ASSERT_EQ(auStarsColors[i][iChannel], (UBYTE)(ParticleRandom(rand()) * 255.0f)) << i;
    }
  }
}

// Closing leaves the tables; loading again binds every texture and draws the tables anew.
TEST_F(ParticleFrameTest, CloseParticlesUnbindsAndInitParticlesBindsAgain)
{
  InitParticles();
  const FLOAT tmFirst = afTimeOffsets[0];
  const FLOAT tmLast = afTimeOffsets[PARTICLE_TABLE_SIZE - 1];
  CloseParticles();
  for (const ParticleTextureRow &ptr : _aptrParticleTextures) {
    EXPECT_EQ(ptr.ptr_pto->GetData(), nullptr) << ptr.ptr_strFile;
  }
  EXPECT_EQ(afTimeOffsets[0], tmFirst);
  EXPECT_EQ(afTimeOffsets[PARTICLE_TABLE_SIZE - 1], tmLast);
  InitParticles();
  for (const ParticleTextureRow &ptr : _aptrParticleTextures) {
    EXPECT_NE(ptr.ptr_pto->GetData(), nullptr) << ptr.ptr_strFile;
  }
  // The second filling goes on where the generator stood after the first. A fixed seed inside
  // InitParticles would give the same value again and fail here.
  EXPECT_NE(afTimeOffsets[0], tmFirst);
}

// Every ParticleTexture value with both functions, as the particle recorder sees them.
TEST_F(ParticleFrameTest, TextureOfAParticleTexture)
{
  // The order is the mapping: value pt stands at pt - 1, so 1 gives _toStar01 and 10 gives
  // _toBoubble02.
  CTextureObject *const apto[] = {&_toStar01, &_toStar02, &_toStar03, &_toStar04, &_toStar05,
                                  &_toStar06, &_toStar07, &_toStar08, &_toBoubble01, &_toBoubble02};
  struct Case {
    INDEX pt;
    CTextureObject *pto;     // NULL: none prepared
    ParticleBlendType pbtAdded, pbtAddAlpha;
  };
  // The blend types of the rows without a texture are placeholders, as the loop leaves such a case
  // before comparing them.
  std::vector<Case> aCases = {{0, NULL, PBT_BLEND, PBT_BLEND}};
  for (INDEX pt = 1; pt <= 10; pt++) {
    aCases.push_back({pt, apto[pt - 1], PBT_ADD, PBT_ADDALPHA});
  }
  // From 11 on both functions must blend alike; only 1 to 10 tell them apart. 11 and 12 share one
  // texture.
  aCases.insert(aCases.end(), {{11, &_toBoubble03, PBT_BLEND, PBT_BLEND},
                               {12, &_toBoubble03, PBT_BLEND, PBT_BLEND},
                               {13, &_toSand, PBT_BLEND, PBT_BLEND},
                               {14, &_toWater, PBT_BLEND, PBT_BLEND},
                               {15, &_toLava, PBT_BLEND, PBT_BLEND},
                               {16, NULL, PBT_BLEND, PBT_BLEND}});
  for (const Case &c : aCases) {
    for (const bool bAddAlpha : {false, true}) {
      // A new recorder for each call, so that the batch counted below can only come from that
      // call.
      ParticleRecorder rec;
      const BOOL bPrepared = bAddAlpha ? SetupParticleTextureWithAddAlpha((ParticleTexture)c.pt)
                                       : SetupParticleTexture((ParticleTexture)c.pt);
      const std::string strCase = std::to_string(c.pt) + (bAddAlpha ? " with added alpha" : "");
      EXPECT_EQ(bPrepared, c.pto != NULL) << strCase;
      // Must stop the test when empty, since back() of an empty vector is undefined.
      ASSERT_FALSE(rec.Calls().empty()) << strCase;
      // The texture part is set last, and also when no texture was prepared.
      EXPECT_EQ(rec.Calls().back(), "Particle_SetTexturePart") << strCase;
      EXPECT_EQ(rec.TexturePart(), "512 512 0 0") << strCase;
      if (c.pto == NULL) {
        EXPECT_TRUE(rec.Batches().empty()) << strCase;
        continue;
      }
      ASSERT_EQ(rec.Batches().size(), 1u) << strCase;
      EXPECT_EQ(rec.Batches()[0].pto, c.pto) << strCase;
      EXPECT_EQ(rec.Batches()[0].pbt, bAddAlpha ? c.pbtAddAlpha : c.pbtAdded) << strCase;
      EXPECT_EQ(rec.Batches()[0].strTexturePart, "512 512 0 0") << strCase;
    }
  }
}

TEST(ParticleHelpersTest, SnapFloatAndTableIndex)
{
  // Halves go up, not away from zero: 2.5 gives 3 but -2.5 gives -2. With a step of 0.5, 0.74 is
  // 1.48 steps and falls to 0.5, while 0.75 is 1.5 steps and rises to 1.
  const struct {
    FLOAT f, fStep, fSnapped;
  } aSnaps[] = {{2.5f, 1, 3}, {-2.5f, 1, -2}, {0.74f, 0.5f, 0.5f}, {0.75f, 0.5f, 1}, {-0.3f, 0.25f, -0.25f}};
  for (const auto &c : aSnaps) {
    // SnapFloat changes its argument in place, so it gets a copy of the constant case.
    FLOAT f = c.f;
    SnapFloat(f, c.fStep);
    EXPECT_EQ(f, c.fSnapped) << c.f << " by " << c.fStep;
  }
  // The index wraps into 0 to 1023 for negative numbers too, where the % operator would leave -1
  // as it is. -1025 plus 2048 gives 1023, and INT_MIN, a multiple of 1024, gives 0.
  const struct {
    INDEX i, iIndex;
  } aIndices[] = {{0, 0}, {1023, 1023}, {1024, 0}, {-1, 1023}, {-1024, 0}, {-1025, 1023}, {INT_MIN, 0}, {INT_MAX, 1023}};
  for (const auto &c : aIndices) {
    EXPECT_EQ(ParticleTableIndex(c.i), c.iIndex) << c.i;
  }
}

}  // namespace
