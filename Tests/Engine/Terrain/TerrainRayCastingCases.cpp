// Rays cast at terrains: flat ones at any placement, ramps and bumps checked against every
// triangle of the surface, holes, misses, the distance to beat and the frozen ray. Part of the
// terrain test program.

#include "TerrainTestSupport.h"

#include <Engine/Terrain/Terrain.h>
#include <Engine/Terrain/TerrainExtraction.h>
#include <Engine/Terrain/TerrainRayCasting.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

// The cast's globals by their short names, in this file only.
namespace terrainraycases {
using namespace TerrainRayCasting;

namespace {

const FLOAT NONE = 1e30f;                 // a distance to beat that every hit beats

class TerrainRays : public ::testing::Test {
protected:
  FLOATmatrix3D m_mIdentity;

  static void SetUpTestSuite()
  {
    restest::StartEngineParts();
    terraintest::InstallDefaultLayerTexture();
  }
  void SetUp() override
  {
    m_mIdentity.Diagonal(1.0f);
  }
  void TearDown() override
  {
    ter_bTempFreezeCast = 0;
    TerrainRayCasting::_ptrTerrain = NULL;
  }

  FLOAT Cast(CTerrain &tr, const FLOAT3D &vOrigin, const FLOAT3D &vTarget, FLOAT fOldDistance = NONE,
             BOOL bInvisible = FALSE)
  {
    return TestRayCastHit(&tr, m_mIdentity, FLOAT3D(0, 0, 0), vOrigin, vTarget, fOldDistance, bInvisible);
  }
};

// The nearest hit of a ray's line from its origin on, over every solid triangle of the
// surface: triangles of a height map seen from above, so inside is tested on x and z.
FLOAT NearestHit(CTerrain &tr, const FLOAT3D &vOrigin, const FLOAT3D &vTarget)
{
  GFXVertex4 *av;
  INDEX *ai;
  INDEX ctVertices, ctIndices;
  const FLOATaabbox3D boxAll(FLOAT3D(0, -1e6f, 0), FLOAT3D(1e6f, 1e6f, 1e6f));
  ExtractPolygonsInBox(&tr, boxAll, &av, &ai, ctVertices, ctIndices, FALSE);
  FLOAT3D vDir = vTarget - vOrigin;
  vDir.Normalize();
  double dBest = NONE;
  for (INDEX i = 0; i < ctIndices; i += 3) {
    const FLOAT3D a = VertexPosition(av[ai[i]]), b = VertexPosition(av[ai[i + 1]]), c = VertexPosition(av[ai[i + 2]]);
    FLOAT3D n = (b - a) * (c - a);
    n.Normalize();
    const double dAlong = n % vDir;
    if (dAlong >= 0.0) {
      continue;   // from below or along the surface
    }
    const double t = -(n % (vOrigin - a)) / dAlong;
    if (t < 0.0) {
      continue;
    }
    const double x = vOrigin(1) + vDir(1) * t, z = vOrigin(3) + vDir(3) * t;
    auto Side = [&](const FLOAT3D &p, const FLOAT3D &q) { return (q(1) - p(1)) * (z - p(3)) - (q(3) - p(3)) * (x - p(1)); };
    const double s0 = Side(a, b), s1 = Side(b, c), s2 = Side(c, a);
    if (((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) && t < dBest) {
      dBest = t;
    }
  }
  return (FLOAT)dBest;
}

// A small generator of the same numbers on every run.
struct Numbers {
  uint32_t ul = 12345;
  FLOAT Next(FLOAT fMin, FLOAT fMax)
  {
    ul = ul * 1664525u + 1013904223u;
    return fMin + (fMax - fMin) * FLOAT(ul >> 8) / FLOAT(1 << 24);
  }
};

// A vertical ray onto a flat terrain at height h is 100 - h long from 100 above it, wherever
// the entity stands or turns; the plane form tells the surface's normal and the absolute point.
// A flat terrain's box has no height, so every ray only touches it: a slanted one is measured
// along itself all the same.
TEST_F(TerrainRays, AFlatTerrainIsHitBelowTheRayWhereverItsEntityStands)
{
  const struct {
    UWORD uwHeight;
    FLOAT3D vPosition;
    FLOAT fHeading;
  } aPlacements[] = {
    {0, FLOAT3D(0, 0, 0), 0}, {7, FLOAT3D(0, 0, 0), 0}, {7, FLOAT3D(10, 5, 0), 0}, {3, FLOAT3D(-20, 1, 30), 90},
  };
  const FLOAT afPoints[][2] = {{2.5f, 3.25f}, {4, 4}, {0.3f, 7.9f}, {6, 1.5f}, {0, 0}, {7.99f, 0.01f}};
  for (const auto &pl : aPlacements) {
    CTerrain tr;
    terraintest::MakeTerrain(tr, 9, 4, [&](INDEX, INDEX) { return pl.uwHeight; });
    FLOATmatrix3D mRotation;
    MakeRotationMatrix(mRotation, ANGLE3D(pl.fHeading, 0, 0));
    for (const auto &af : afPoints) {
      const std::string strCase = std::to_string(pl.uwHeight) + " at " + std::to_string(pl.vPosition(1)) + ", " +
                                  std::to_string(af[0]) + ", " + std::to_string(af[1]);
      const FLOAT3D vOrigin = mRotation * FLOAT3D(af[0], 100, af[1]) + pl.vPosition;
      const FLOAT3D vTarget = mRotation * FLOAT3D(af[0], -100, af[1]) + pl.vPosition;
      FLOATplane3D plHit;
      FLOAT3D vHit;
      ::_ptrTerrain = NULL;
      const FLOAT fHit = TestRayCastHit(&tr, mRotation, pl.vPosition, vOrigin, vTarget, NONE, FALSE, plHit, vHit);
      EXPECT_NEAR(fHit, 100.0f - pl.uwHeight, 1e-3f) << strCase;
      EXPECT_NEAR(plHit(1), 0.0f, 1e-6f) << strCase;
      EXPECT_NEAR(plHit(2), 1.0f, 1e-6f) << strCase;
      EXPECT_NEAR(plHit(3), 0.0f, 1e-6f) << strCase;
      EXPECT_NEAR(plHit.pl_distance, pl.uwHeight, 1e-4f) << strCase;
      const FLOAT3D vWanted = mRotation * FLOAT3D(af[0], pl.uwHeight, af[1]) + pl.vPosition;
      EXPECT_LT((vHit - vWanted).Length(), 1e-3f) << strCase;
      EXPECT_LT((_vHitExact - FLOAT3D(af[0], pl.uwHeight, af[1])).Length(), 1e-3f) << strCase;
      // the cast keeps its own terrain; the renderer's stays as it was
      EXPECT_EQ(TerrainRayCasting::_ptrTerrain, &tr) << strCase;
      EXPECT_EQ(::_ptrTerrain, nullptr) << strCase;
      // slanted, 4 down for 3 along: 5 to the same point
      const FLOAT3D vSlanted = mRotation * FLOAT3D(af[0] + 3, pl.uwHeight + 4.0f, af[1]) + pl.vPosition;
      const FLOAT3D vSlantedTarget = mRotation * FLOAT3D(af[0] - 3, pl.uwHeight - 4.0f, af[1]) + pl.vPosition;
      EXPECT_NEAR(TestRayCastHit(&tr, mRotation, pl.vPosition, vSlanted, vSlantedTarget, NONE, FALSE, plHit, vHit), 5.0f,
                  1e-3f) << strCase;
      EXPECT_LT((vHit - vWanted).Length(), 1e-3f) << strCase;
    }
  }
}

// Rays at any slope, from above and beside the terrain and from inside its box, onto a bumpy
// terrain and a steep ramp: the cast finds the nearest hit of every triangle the ray's line
// meets, though it tests only the quads under the ray and the triangles in its height band.
TEST_F(TerrainRays, SlopedRaysFindTheNearestTriangleAlongThem)
{
  const struct {
    const char *strCase;
    UWORD (*pfnHeight)(INDEX, INDEX);
  } aTerrains[] = {
    {"bumps", [](INDEX x, INDEX z) { return UWORD((x * 7 + z * 13) % 11 + (x * z) % 5); }},
    {"ramp", [](INDEX x, INDEX z) { return UWORD(3 * x); }},
  };
  for (const auto &t : aTerrains) {
    CTerrain tr;
    terraintest::MakeTerrain(tr, 17, 4, t.pfnHeight);
    Numbers num;
    INDEX ctHits = 0, ctFromInside = 0;
    for (INDEX iRay = 0; iRay < 300; iRay++) {
      const FLOAT3D vOrigin(num.Next(-10, 26), num.Next(1, 60), num.Next(-10, 26));
      const FLOAT3D vTarget(num.Next(0, 16), num.Next(-5, 10), num.Next(0, 16));
      const FLOAT fWanted = NearestHit(tr, vOrigin, vTarget);
      const FLOAT fHit = Cast(tr, vOrigin, vTarget);
      if (fWanted >= NONE) {
        EXPECT_GE(fHit, 3e38f) << t.strCase << " ray " << iRay;
        continue;
      }
      ctHits++;
      FLOATaabbox3D box;
      tr.GetAllTerrainBBox(box);
      ctFromInside += box.HasContactWith(vOrigin) ? 1 : 0;
      EXPECT_NEAR(fHit, fWanted, 1e-3f * std::max(1.0f, fWanted)) << t.strCase << " ray " << iRay;
      // the point is the last hit quad's: on the ray, no nearer than the distance, on its plane
      FLOAT3D vDir = vTarget - vOrigin;
      vDir.Normalize();
      const FLOAT fPoint = (_vHitExact - vOrigin) % vDir;
      EXPECT_LT((_vHitExact - (vOrigin + vDir * fPoint)).Length(), 2e-3f * std::max(1.0f, fWanted)) << t.strCase;
      EXPECT_GE(fPoint, fWanted - 2e-3f * std::max(1.0f, fWanted)) << t.strCase << " ray " << iRay;
      EXPECT_NEAR(_plHitPlane.PointDistance(_vHitExact), 0.0f, 1e-3f * std::max(1.0f, fWanted)) << t.strCase;
    }
    EXPECT_GT(ctHits, 100) << t.strCase;
    EXPECT_GT(ctFromInside, 5) << t.strCase;
  }
  // a ray down over the bumps whose step meets both its quads: the distance is the nearer
  // quad's, the point and plane the last quad's, farther along the ray
  {
    CTerrain tr;
    terraintest::MakeTerrain(tr, 17, 4, aTerrains[0].pfnHeight);
    const FLOAT3D vOrigin(13.592268f, 37.6898766f, -1.6908102f), vTarget(0.716574669f, -0.372015476f, 7.1175909f);
    const FLOAT fHit = Cast(tr, vOrigin, vTarget);
    EXPECT_NEAR(fHit, NearestHit(tr, vOrigin, vTarget), 1e-3f);
    EXPECT_NEAR(fHit, 32.1199f, 1e-3f);
    EXPECT_NEAR((_vHitExact - vOrigin).Length(), 35.0665f, 1e-3f);
    EXPECT_NEAR(_plHitPlane.PointDistance(_vHitExact), 0.0f, 1e-3f);
  }
  // level along a row into the ramp, 3 up a metre: it rises to the ray's 10 at x 10 / 3
  CTerrain tr;
  terraintest::MakeTerrain(tr, 17, 4, [](INDEX x, INDEX) { return UWORD(3 * x); });
  EXPECT_NEAR(Cast(tr, FLOAT3D(0.5f, 10, 4.5f), FLOAT3D(16, 10, 4.5f)), 10.0f / 3.0f - 0.5f, 1e-4f);
  EXPECT_NEAR(_plHitPlane(1), -3.0f / std::sqrt(10.0f), 1e-5f);
  EXPECT_NEAR(_plHitPlane(2), 1.0f / std::sqrt(10.0f), 1e-5f);
}

// Whatever misses returns at least 3e38, and what meets no triangle leaves no hit point of an
// earlier cast: a ray beside the terrain, one pointing away, one from below, one over its far
// edge. A hit beyond the distance to beat, which counts from where the ray enters the
// terrain's box, is no hit either.
TEST_F(TerrainRays, MissesAndHitsTooFarReturnNothing)
{
  CTerrain tr;
  terraintest::MakeTerrain(tr, 9, 4, [](INDEX x, INDEX) { return UWORD(x); });
  const struct {
    const char *strCase;
    FLOAT3D vOrigin, vTarget;
    FLOAT fOldDistance;
    FLOAT fWanted;                          // 0: no hit
  } aCases[] = {
    {"beside", FLOAT3D(-5, 10, 4), FLOAT3D(-5, -10, 4), NONE, 0},
    {"away", FLOAT3D(4, 10, 4), FLOAT3D(4, 20, 4), NONE, 0},
    {"from below", FLOAT3D(4.5f, -10, 4.5f), FLOAT3D(4.5f, 20, 4.5f), NONE, 0},
    {"over the far edge", FLOAT3D(20, 30, 4), FLOAT3D(40, 10, 4), NONE, 0},
    // the box is entered at its top, 8, and the ground at 4.5 lies 3.5 below it
    {"beyond the distance", FLOAT3D(4.5f, 14, 4.5f), FLOAT3D(4.5f, -10, 4.5f), 3, 0},
    {"within the distance", FLOAT3D(4.5f, 14, 4.5f), FLOAT3D(4.5f, -10, 4.5f), 4, 9.5f},
    {"counted from the box", FLOAT3D(4.5f, 104, 4.5f), FLOAT3D(4.5f, -10, 4.5f), 4, 99.5f},
  };
  for (const auto &c : aCases) {
    Cast(tr, FLOAT3D(2.5f, 10, 2.5f), FLOAT3D(2.5f, -10, 2.5f));
    ASSERT_NE(_vHitExact, FLOAT3D(0, 0, 0)) << c.strCase;
    const FLOAT fHit = Cast(tr, c.vOrigin, c.vTarget, c.fOldDistance);
    if (c.fWanted == 0) {
      EXPECT_GE(fHit, 3e38f) << c.strCase;
      if (c.fOldDistance == NONE) {
        EXPECT_EQ(_vHitExact, FLOAT3D(0, 0, 0)) << c.strCase;
      }
    } else {
      EXPECT_NEAR(fHit, c.fWanted, 1e-4f) << c.strCase;
    }
  }
}

// A triangle with a hole vertex lets rays through unless invisible triangles are asked for;
// the quad's other triangles, and quads beside it, still stop them.
TEST_F(TerrainRays, HolesAreHitOnlyWhenInvisibleTrianglesAreAsked)
{
  CTerrain tr;
  terraintest::MakeTerrain(tr, 9, 4, [](INDEX, INDEX) { return UWORD(2); });
  // quads split along the diagonals through the vertices of even x + z: vertex (3, 2) lies on
  // none, so each quad around it loses only the triangle that uses it
  tr.te_pubEdgeMap[3 + 2 * 9] = 0;
  const struct {
    FLOAT x, z;
    BOOL bInHole;
  } aPoints[] = {
    {2.75f, 1.75f, TRUE}, {2.25f, 1.25f, FALSE},   // quad (2, 1): its lower right half uses the vertex
    {3.25f, 2.25f, TRUE}, {3.75f, 2.75f, FALSE},   // quad (3, 2): its upper left half
    {5.5f, 5.5f, FALSE},
  };
  for (const auto &p : aPoints) {
    for (BOOL bInvisible : {FALSE, TRUE}) {
      const FLOAT fHit = Cast(tr, FLOAT3D(p.x, 10, p.z), FLOAT3D(p.x, -10, p.z), NONE, bInvisible);
      if (p.bInHole && !bInvisible) {
        EXPECT_GE(fHit, 3e38f) << p.x << ", " << p.z;
      } else {
        EXPECT_NEAR(fHit, 8.0f, 1e-4f) << p.x << ", " << p.z << " invisible " << bInvisible;
      }
    }
  }
}

// While casts are frozen, each repeats the last ray cast before, whatever it is given.
TEST_F(TerrainRays, AFrozenCastRepeatsTheLastRay)
{
  CTerrain tr;
  terraintest::MakeTerrain(tr, 9, 4, [](INDEX x, INDEX) { return UWORD(x); });
  const FLOAT fFirst = Cast(tr, FLOAT3D(2.5f, 10, 2.5f), FLOAT3D(2.5f, -10, 2.5f));
  ASSERT_NEAR(fFirst, 7.5f, 1e-4f);
  const FLOAT3D vFirstHit = _vHitExact;
  ter_bTempFreezeCast = 1;
  EXPECT_NEAR(Cast(tr, FLOAT3D(6.5f, 10, 6.5f), FLOAT3D(6.5f, -10, 6.5f)), fFirst, 1e-5f);
  EXPECT_EQ(_vHitExact, vFirstHit);
  EXPECT_NEAR(Cast(tr, FLOAT3D(-5, 10, 4), FLOAT3D(-5, -10, 4)), fFirst, 1e-5f);
  ter_bTempFreezeCast = 0;
  EXPECT_NEAR(Cast(tr, FLOAT3D(6.5f, 10, 6.5f), FLOAT3D(6.5f, -10, 6.5f)), 3.5f, 1e-4f);
}

}  // namespace
}  // namespace terrainraycases
