// Sprays of matter from a hit body, by type and gore, and the leaves of a hit tree.

#include "ParticleTestSupport.h"

#include <functional>

using namespace felmortest;

namespace {

const INDEX GORE = 34;
const FLOAT START = 10.0f;
const FLOATaabbox3D BOX(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f));

class SprayTest : public DrawerTest {
protected:
  // The spray of a type at T after its start, seen at mip factor 4 (full size).
  void Spray(ParticleRecorder &rec, INDEX iType, FLOAT T, FLOAT fPower, COLOR colMultiply = 0xFFFFFFFF)
  {
    ViewAt(rec, START + T, 4.0f);
    Particles_BloodSpray(iType, FLOAT3D(0, 1, 0), FLOAT3D(0, -1, 0), 10.0f, BOX, FLOAT3D(0, 0, -5), START, fPower,
                         colMultiply);
  }
};

// What is drawn with which texture, as the type and the gore word say.
TEST_F(SprayTest, TypeAndGoreChooseTheMatter)
{
  const struct {
    INDEX iType, iGore;
    std::vector<Shape> ashShapes;   // empty: nothing at all
  } aCases[] = {
    {1, 0, {}},
    {6, -1, {}},
    {14, 0, {}},
    {2, 0, {{&_toBonesSprayTexture, PBT_BLEND, 16, 0}}},
    {4, 0, {{&_toStonesSprayTexture, PBT_BLEND, 16, 0}}},
    {1, 3, {{&_toFlowerSprayTexture, PBT_BLEND, 16, 0}}},
    {1, 2, {{&_toBloodSprayTexture, PBT_BLEND, 16, 0}}},
    {14, 1, {{&_toBloodSprayTexture, PBT_BLEND, 16, 0}}},
    {0, 2, {}},
    {12, 2, {}},
    {17, 2, {}},
    {-1, 2, {}},
    {3, 2, {{&_toFeatherSprayTexture, PBT_BLEND, 8, 0}, {&_toBloodSprayTexture, PBT_BLEND, 8, 0}}},
    {3, 3, {{&_toFeatherSprayTexture, PBT_BLEND, 8, 0}, {&_toFlowerSprayTexture, PBT_BLEND, 8, 0}}},
    {13, 0, {{&_toLarvaProjectileSpray, PBT_BLEND, 16, 0}}},
    {16, 0, {{&_toStonesSprayTexture, PBT_BLEND, 16, 0}}},
  };
  for (const auto &c : aCases) {
    const std::string strCase = "type " + std::to_string(c.iType) + " gore " + std::to_string(c.iGore);
    SetSessionWord(GORE, c.iGore);
    ParticleRecorder rec;
    Spray(rec, c.iType, 0.15f, 1.0f);
    if (c.ashShapes.empty()) {
      EXPECT_TRUE(rec.Calls().empty()) << strCase;
      continue;
    }
    ExpectShapes(rec, c.ashShapes, strCase);
  }
}

// Colours: blood by the gore word, flowers opaque white, the multiply colour applied to all.
TEST_F(SprayTest, Colours)
{
  const struct {
    INDEX iType, iGore;
    COLOR colMultiply;
    std::function<bool(COLOR)> ok;
  } aCases[] = {
    {1, 3, 0xFFFFFFFF, [](COLOR c) { return c == 0xFFFFFFFF; }},
    {6, 3, 0xFFFFFFFF, [](COLOR c) { return c == 0xFFFFFFFF; }},
    {1, 2, 0xFFFFFFFF, [](COLOR c) { return (c & 0x00FFFFFF) == 0xFF && (c >> 24) >= 96 && (c >> 24) < 160; }},
    {1, 1, 0xFFFFFFFF, [](COLOR c) { return (c & 0xFF00FFFF) == 0xFF && ((c >> 16) & 0xFF) >= 96; }},
    {14, 2, 0xFFFFFFFF, [](COLOR c) { return (c & 0x00FFFFFF) == 0x800CFF; }},
    {1, 3, 0x00FF00FF, [](COLOR c) { return c == 0x00FF00FF; }},
    {11, 0, 0xFFFFFFFF, [](COLOR c) { return c == 0xFFFFFF7F; }},
  };
  for (const auto &c : aCases) {
    const std::string strCase = "type " + std::to_string(c.iType) + " gore " + std::to_string(c.iGore);
    SetSessionWord(GORE, c.iGore);
    ParticleRecorder rec;
    Spray(rec, c.iType, 0.15f, 1.0f, c.colMultiply);
    const std::vector<Recorded> ar = Particles(rec);
    ASSERT_EQ(ar.size(), 16u) << strCase;
    for (const Recorded &r : ar) {
      EXPECT_TRUE(c.ok(r.r_col)) << strCase << std::hex << " 0x" << r.r_col;
    }
  }
}

// Life: 0.6 s at no power, a second more per unit; growing at full alpha over the first 0.1 s.
TEST_F(SprayTest, LifeAndGrowth)
{
  SetSessionWord(GORE, 2);
  const auto Sizes = [&](FLOAT T, FLOAT fPower) {
    ParticleRecorder rec;
    Spray(rec, 2, T, fPower);
    std::vector<Recorded> ar = Particles(rec);
    EXPECT_EQ(ar.size(), 16u);
    return ar;
  };
  for (const Recorded &r : Sizes(0.61f, 0.0f)) {
    EXPECT_LT(r.r_fSize, 0.0001f);
  }
  for (const Recorded &r : Sizes(0.61f, -3.0f)) {   // a negative power counts as none
    EXPECT_LT(r.r_fSize, 0.0001f);
    EXPECT_TRUE(std::isfinite(r.r_fSize));
  }
  for (const Recorded &r : Sizes(1.5f, 1.0f)) {
    EXPECT_GT(r.r_fSize, 0.0001f);
  }
  for (const Recorded &r : Sizes(1.61f, 1.0f)) {
    EXPECT_LT(r.r_fSize, 0.0001f);
  }
  const std::vector<Recorded> arEarly = Sizes(0.05f, 1.0f), arFull = Sizes(0.1f, 1.0f);
  for (size_t i = 0; i < arEarly.size(); i++) {
    EXPECT_NEAR(arEarly[i].r_fSize * 2.0f, arFull[i].r_fSize, 1e-4f) << i;
    EXPECT_EQ(arEarly[i].r_col & 0xFF, 255u) << i;
  }
}

// A start time days into the game still finds its entries in the tables.
TEST_F(SprayTest, LateStartTimesStayInTheTables)
{
  SetSessionWord(GORE, 2);
  for (INDEX iType : {1, 3, 16}) {
    ParticleRecorder rec;
    ViewAt(rec, 400000.1f, 4.0f);
    Particles_BloodSpray(iType, FLOAT3D(0, 0, 0), FLOAT3D(0, -1, 0), 10.0f, BOX, FLOAT3D(0, 0, -5), 400000.0f, 1.0f,
                         0xFFFFFFFF);
    ExpectPattern(rec, "type " + std::to_string(iType));
    EXPECT_EQ(Particles(rec).size(), 16u);
  }
}

// 32 leaves at no damage, 32 more for each unit, 128 from 3 on; opaque to 4 s, gone at 5 s.
TEST_F(SprayTest, Leaves)
{
  CEntity *pen = Probe();
  const struct {
    FLOAT fDamage, T;
    INDEX ct;
    INDEX iAlpha;   // of every leaf
  } aCases[] = {{0, 1, 32, 255}, {1, 1, 64, 255}, {3, 1, 128, 255}, {7, 1, 128, 255},
                {1, 4, 64, 255}, {1, 4.5f, 64, 127}, {1, 5, 64, 0}, {1, 6, 64, 0}};
  for (const auto &c : aCases) {
    const std::string strCase = "damage " + std::to_string(c.fDamage) + " at " + std::to_string(c.T);
    ParticleRecorder rec;
    ViewAt(rec, 2000.0f + c.T);
    Particles_Leaves(pen, BOX, FLOAT3D(0, 0, 0), c.fDamage, 5.0f, FLOAT3D(0, -1, 0), 10.0f, 2000.0f, 0x40A020FF);
    ExpectShapes(rec, {{&_toTreeSprayTexture, PBT_BLEND, c.ct, 0}}, strCase);
    for (const Recorded &r : Particles(rec)) {
      ASSERT_NEAR(INDEX(r.r_col & 0xFF), c.iAlpha, 1) << strCase;
      ASSERT_GE(r.r_fSize, 0.25f) << strCase;
    }
  }
}

}  // namespace
