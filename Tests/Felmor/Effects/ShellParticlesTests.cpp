// The player's ring of shells, bubbles and smoke puffs as the particle recorder sees it: which
// records show at which age, their cells of the atlas, their flight, and one batch for the ring.

#include "ParticleTestSupport.h"

#include <Engine/Physics/Movable.h>
#include <Felmor/Player/Player.h>

#include <cmath>

using namespace felmortest;

namespace {

class ShellParticlesTest : public DrawerTest {
protected:
  CPlayer *m_pplr = nullptr;
  ShellLaunchData *m_asld = nullptr;   // the player's ring, emptied when it started

  void SetUp(void) override
  {
    DrawerTest::SetUp();
    LayOutGameData();   // the default appearance the player starts with
    m_pplr = (CPlayer *)Create("Player");
    m_pplr->Initialize(EVoid());
    m_asld = m_pplr->m_asldShells;
  }
  // A record launched at tmStart from (1, 2, 3) at (2, 5, -2) per second, rising along y.
  static ShellLaunchData Record(INDEX iKind, FLOAT tmStart)
  {
    ShellLaunchData sld;
    sld.sld_iKind = iKind;
    sld.sld_tmStart = tmStart;
    sld.sld_fScale = 1.0f;
    sld.sld_vPosition = FLOAT3D(1, 2, 3);
    sld.sld_vVelocity = FLOAT3D(2, 5, -2);
    sld.sld_vUpDir = FLOAT3D(0, 1, 0);
    return sld;
  }
  // The ring drawn by the player at game time 10.
  std::vector<Recorded> Draw(ParticleRecorder &rec)
  {
    rec.SetView(0.0f, NULL, 0, 10.0f, 0.0f);
    m_pplr->RenderParticles();
    EXPECT_EQ(rec.Batches().size(), 1u);
    if (rec.Batches().empty()) {
      return {};
    }
    EXPECT_EQ(rec.Batches()[0].pto, &_toPlayerParticles);
    EXPECT_EQ(rec.Batches()[0].pbt, PBT_BLEND);
    EXPECT_TRUE(rec.Batches()[0].bFlushed);
    return Particles(rec.Batches()[0]);
  }
};

// One record of each kind at each age: drawn or not.
TEST_F(ShellParticlesTest, EachKindLivesItsLifetime)
{
  const FLOAT atmAges[] = {-0.5f, 0.0f, 0.5f, 0.95f, 1.0f, 1.5f, 1.55f, 4.0f, 4.05f};
  const struct {
    INDEX iKind;
    const char *strDrawn;   // per age: 'x' drawn, '.' not
  } aCases[] = {
    {SLK_BULLET_SHELL, "xxxxxx..."},
    {SLK_SHOTGUN_SHELL, "xxxxxx..."},
    {SLK_BUBBLE, "xxxxxxxx."},
    {SLK_BARREL_SMOKE, "..xx....."},
    {SLK_MUZZLE_SMOKE, "xxxx....."},
    {SLK_WEAPON_SMOKE, "..xx....."},
    {6, "........."},
    {-1, "........."},
  };
  for (const auto &c : aCases) {
    std::string strDrawn;
    for (const FLOAT tmAge : atmAges) {
      m_asld[7] = Record(c.iKind, 10.0f - tmAge);
      ParticleRecorder rec;
      const size_t ct = Draw(rec).size();
      EXPECT_LE(ct, 1u);
      strDrawn += ct == 1 ? 'x' : '.';
    }
    EXPECT_EQ(strDrawn, c.strDrawn) << "kind " << c.iKind;
  }
  // an empty ring draws nothing
  m_asld[7] = ShellLaunchData();
  ParticleRecorder rec;
  EXPECT_TRUE(Draw(rec).empty());
}

// Shells tumble through sixteen cells eight times over their 1.5 s, the shotgun's four rows
// lower, and fall with the player's gravity; smoke takes one of four cells by its place in the
// ring, bubbles one cell of their own.
TEST_F(ShellParticlesTest, CellsAndFlight)
{
  CMovableEntity *pmen = m_pplr;
  pmen->en_vGravityDir = FLOAT3D(0, -1, 0);
  pmen->en_fGravityAcceleration = 30.0f;
  const struct {
    INDEX iRecord, iKind;
    FLOAT tmAge;
    const char *strPart;
  } aCases[] = {
    {0, SLK_BULLET_SHELL, 0.75f, "256 256 0 0"},      // 64 frames on: frame 0 again
    {0, SLK_SHOTGUN_SHELL, 0.75f, "256 256 0 4"},
    {0, SLK_BULLET_SHELL, 69 * 1.5f / 128, "256 256 1 1"},   // frame 69 % 16 = 5
    {0, SLK_BUBBLE, 0.5f, "512 512 2 0"},
    {5, SLK_BARREL_SMOKE, 0.5f, "256 256 5 2"},
    {6, SLK_MUZZLE_SMOKE, 0.5f, "256 256 6 2"},
    {31, SLK_WEAPON_SMOKE, 0.5f, "256 256 7 2"},
  };
  for (const auto &c : aCases) {
    m_asld[c.iRecord] = Record(c.iKind, 10.0f - c.tmAge);
    ParticleRecorder rec;
    EXPECT_EQ(Draw(rec).size(), 1u) << c.strPart;
    EXPECT_EQ(rec.TexturePart(), c.strPart) << "kind " << c.iKind << " at " << c.tmAge;
    m_asld[c.iRecord] = ShellLaunchData();
  }
  // half a second after launch: (1, 2, 3) + (2, 5, -2) * 0.5 - (0, 30 * 0.25 / 2, 0)
  m_asld[3] = Record(SLK_BULLET_SHELL, 9.5f);
  ParticleRecorder rec;
  const std::vector<Recorded> asq = Draw(rec);
  ASSERT_EQ(asq.size(), 1u);
  EXPECT_NEAR((asq[0].r_vPos - FLOAT3D(2.0f, 0.75f, 2.0f)).Length(), 0.0f, 1e-5f);
  EXPECT_EQ(asq[0].r_fSize, 0.05f);
  EXPECT_EQ(asq[0].r_col, 0xFFFFFFFFu);
}

// The directions across a vector, and a bubble's wobble in the plane they span, which for an up
// direction that lies flat comes from the world's Y axis (from its X axis there would be none):
// the wobble leaves the bubble's way up along X cos b + Z sin b, b picked by its launch time.
TEST_F(ShellParticlesTest, BubblesWobbleAcrossTheirWayUp)
{
  const struct {
    FLOAT3D vY, vX, vZ;
  } aBases[] = {
    {FLOAT3D(1, 0, 0), FLOAT3D(0, 0, -1), FLOAT3D(0, -1, 0)},
    {FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1), FLOAT3D(-1, 0, 0)},
    {FLOAT3D(0, -1, 0), FLOAT3D(0, 0, -1), FLOAT3D(-1, 0, 0)},
    {FLOAT3D(0, 0, 1), FLOAT3D(1, 0, 0), FLOAT3D(0, -1, 0)},
  };
  // launched at 8: q = 8 * 1234 mod 1024
  const FLOAT fAngle = afStarsPositions[(8 * 1234 + 2) % 1024](1) * PARTICLE_PI;
  for (const auto &c : aBases) {
    FLOAT3D vX, vZ;
    MakeBaseFromVector(c.vY, vX, vZ);
    EXPECT_EQ(vX, c.vX) << c.vY(1) << " " << c.vY(2) << " " << c.vY(3);
    EXPECT_EQ(vZ, c.vZ) << c.vY(1) << " " << c.vY(2) << " " << c.vY(3);

    ShellLaunchData sld = Record(SLK_BUBBLE, 8.0f);
    sld.sld_vVelocity = FLOAT3D(0, 0, 0);
    sld.sld_vUpDir = c.vY;
    m_asld[9] = sld;
    ParticleRecorder rec;
    const std::vector<Recorded> asq = Draw(rec);
    ASSERT_EQ(asq.size(), 1u);
    // it rises along its up direction and wobbles across it, along the direction of angle b
    const FLOAT3D vOffset = asq[0].r_vPos - sld.sld_vPosition;
    const FLOAT3D vWobble = vOffset - c.vY * (vOffset % c.vY);
    EXPECT_GT(vOffset % c.vY, 0.3f);
    ASSERT_GT(vWobble.Length(), 1e-4f);
    const FLOAT3D vAlong = c.vX * std::cos(fAngle) + c.vZ * std::sin(fAngle);
    EXPECT_NEAR(std::fabs(vWobble % vAlong) / vWobble.Length(), 1.0f, 1e-3f);
  }
}

// A barrel-smoke puff of a burst that starts later is not drawn before its time; a full ring is
// 32 squares in one batch.
TEST_F(ShellParticlesTest, FullRingIsOneBatch)
{
  m_asld[0] = Record(SLK_BARREL_SMOKE, 10.1f);
  ParticleRecorder recFuture;
  EXPECT_TRUE(Draw(recFuture).empty());
  const INDEX aiKinds[] = {SLK_BULLET_SHELL, SLK_SHOTGUN_SHELL, SLK_BUBBLE, SLK_BARREL_SMOKE, SLK_MUZZLE_SMOKE,
                           SLK_WEAPON_SMOKE};
  for (INDEX i = 0; i < MAX_FLYING_SHELLS; i++) {
    m_asld[i] = Record(aiKinds[i % 6], 9.6f - i * 0.01f);
  }
  ParticleRecorder rec;
  EXPECT_EQ(Draw(rec).size(), 32u);
  INDEX ctFlushes = 0;
  for (const std::string &strCall : rec.Calls()) {
    ctFlushes += strCall == "Particle_Flush";
  }
  EXPECT_EQ(ctFlushes, 1);
}

}  // namespace
