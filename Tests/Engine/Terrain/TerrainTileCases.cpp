// Terrain tiles: levels of detail and the queue that rebuilds them, the meshes at every level
// with their stitched borders, holes and layers, the array pools, the quadtree, and the
// full-resolution surface that collision and the quadtree extract.

#include "TerrainTestSupport.h"

#include <Engine/Terrain/Terrain.h>
#include <Engine/Terrain/TerrainExtraction.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

const char *ATLAS_TEXTURE = "Textures/Atlas.tex";

typedef std::tuple<FLOAT, FLOAT, FLOAT> Position;
typedef std::array<Position, 3> Triangle;

Position At(const GFXVertex4 &v)
{
  return Position(v.x, v.y, v.z);
}

// A triangle started at its smallest corner, its winding kept, so that equal triangles compare equal.
Triangle Canonical(Position a, Position b, Position c)
{
  Triangle t = {a, b, c};
  const INDEX iMin = std::min_element(t.begin(), t.end()) - t.begin();
  std::rotate(t.begin(), t.begin() + iMin, t.end());
  return t;
}

// Twice the area of a triangle seen from above; positive when it faces up.
FLOAT UpArea(const Position &a, const Position &b, const Position &c)
{
  const FLOAT fX1 = std::get<0>(b) - std::get<0>(a), fZ1 = std::get<2>(b) - std::get<2>(a);
  const FLOAT fX2 = std::get<0>(c) - std::get<0>(a), fZ2 = std::get<2>(c) - std::get<2>(a);
  return fZ1 * fX2 - fX1 * fZ2;
}

std::multiset<Triangle> Triangles(const GFXVertex4 *av, const INDEX *ai, INDEX ctIndices)
{
  std::multiset<Triangle> set;
  for (INDEX i = 0; i + 2 < ctIndices; i += 3) {
    set.insert(Canonical(At(av[ai[i]]), At(av[ai[i + 1]]), At(av[ai[i + 2]])));
  }
  return set;
}

class TerrainTileTest : public terraintest::TerrainFixture {
protected:
  static void SetUpTestSuite()
  {
    TerrainFixture::SetUpTestSuite();
    terraintest::InstallTexture(ATLAS_TEXTURE, 512, 256);
  }

  static void Make(CTerrain &tr, INDEX iSize, INDEX ctQuads, std::function<UWORD(INDEX, INDEX)> fnHeight = nullptr)
  {
    terraintest::MakeTerrain(tr, iSize, ctQuads, fnHeight);
  }

  // Every tile rebuilt at the level it is given, as if the viewer had asked for them.
  static void AtLevels(CTerrain &tr, std::function<INDEX(INDEX)> fnLevel)
  {
    _ptrTerrain = &tr;
    for (INDEX i = 0; i < tr.te_ctTiles; i++) {
      tr.te_atiTiles[i].tt_iRequestedLod = fnLevel(i);
    }
    for (INDEX i = 0; i < tr.te_ctTiles; i++) {
      tr.te_atiTiles[i].ReGenerate();
    }
  }

  static std::multiset<Triangle> TileTriangles(CTerrainTile &tt)
  {
    return Triangles(&tt.GetVertices()[0], &tt.GetIndices()[0], tt.GetIndices().Count());
  }

  // Checks that a tile's triangles all face up and together cover its square once.
  static void ExpectCoversItsSquare(CTerrain &tr, CTerrainTile &tt, const std::string &strCase)
  {
    FLOAT fArea = 0;
    for (const Triangle &t : TileTriangles(tt)) {
      const FLOAT f = UpArea(t[0], t[1], t[2]);
      EXPECT_GT(f, 0) << strCase;
      fArea += f / 2;
    }
    EXPECT_FLOAT_EQ(fArea, FLOAT(tr.te_ctQuadsPerTileRow * tr.te_ctQuadsPerTileRow)) << strCase;
  }

  // The positions a tile holds on a line x = f or z = f.
  static std::set<Position> OnLine(CTerrainTile &tt, INDEX iAxis, FLOAT f)
  {
    std::set<Position> set;
    CStaticStackArray<GFXVertex4> &av = tt.GetVertices();
    for (INDEX i = 0; i < av.Count(); i++) {
      if ((iAxis == 1 ? av[i].x : av[i].z) == f) {
        set.insert(At(av[i]));
      }
    }
    return set;
  }
};

/*----------------------------------------------------------------- tiles and the quadtree */

TEST_F(TerrainTileTest, TilesLevelsPoolsAndTheQuadTreeFollowTheGrid)
{
  const struct {
    INDEX iSize, ctQuads, iMaxLod, ctTilesX;
    std::vector<INDEX> actLevelNodes;
  } aCases[] = {
    {65, 4, 1, 16, {256, 64, 16, 4, 1}},
    {65, 8, 2, 8, {64, 16, 4, 1}},
    {65, 16, 3, 4, {16, 4, 1}},
    {65, 32, 4, 2, {4, 1}},
    {257, 32, 4, 8, {64, 16, 4, 1}},
    {33, 32, 4, 1, {1}},
  };
  for (const auto &c : aCases) {
    const std::string strCase = std::to_string(c.iSize) + "/" + std::to_string(c.ctQuads);
    CTerrain tr;
    Make(tr, c.iSize, c.ctQuads, [](INDEX x, INDEX z) { return UWORD(x == 3 && z == 1 ? 9 : 0); });
    EXPECT_EQ(tr.te_iMaxTileLod, c.iMaxLod) << strCase;
    EXPECT_EQ(tr.te_aahArrayHolders.Count(), c.iMaxLod + 1) << strCase;
    EXPECT_EQ(tr.te_aahArrayHolders[c.iMaxLod].ah_iLod, c.iMaxLod) << strCase;
    EXPECT_EQ(tr.te_ctTilesX, c.ctTilesX) << strCase;
    EXPECT_EQ(tr.te_ctTiles, c.ctTilesX * c.ctTilesX) << strCase;
    std::vector<INDEX> actNodes;
    for (INDEX i = 0; i < tr.te_aqtlLevels.Count(); i++) {
      actNodes.push_back(tr.te_aqtlLevels[i].qtl_ctNodes);
    }
    EXPECT_EQ(actNodes, c.actLevelNodes) << strCase;

    // a fresh rebuild leaves every tile waiting in the queue, in order, without arrays
    ASSERT_EQ(tr.te_aiRegenQueue.Count(), tr.te_ctTiles) << strCase;
    for (INDEX i = 0; i < tr.te_ctTiles; i++) {
      const CTerrainTile &tt = tr.te_atiTiles[i];
      EXPECT_EQ(tr.te_aiRegenQueue[i], i) << strCase;
      EXPECT_EQ(tt.tt_iLod, -1) << strCase;
      EXPECT_EQ(tt.tt_iArrayIndex, -1) << strCase;
      EXPECT_EQ(tt.tt_ulFlags, TT_REGENERATE) << strCase;
      EXPECT_EQ(tr.te_aqtnNodes[i].qtn_iTileIndex, i) << strCase;
    }
    // the root holds the whole terrain with its one raised vertex
    FLOATaabbox3D box;
    tr.GetAllTerrainBBox(box);
    const FLOAT fSide = FLOAT(c.ctTilesX * c.ctQuads);
    EXPECT_EQ(box, FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(fSide, 9, fSide))) << strCase;
  }

  // the neighbours of a 2 x 2 grid and of one tile, and the children of their roots
  CTerrain tr;
  Make(tr, 65, 32);
  const INDEX aiNeighbours[4][4] = {{-1, -1, 2, 1}, {-1, 0, 3, -1}, {0, -1, -1, 3}, {1, 2, -1, -1}};
  for (INDEX i = 0; i < 4; i++) {
    EXPECT_EQ(std::vector<INDEX>(tr.te_atiTiles[i].tt_aiNeighbours, tr.te_atiTiles[i].tt_aiNeighbours + 4),
              std::vector<INDEX>(aiNeighbours[i], aiNeighbours[i] + 4)) << i;
  }
  EXPECT_EQ(std::vector<INDEX>(tr.te_aqtnNodes[4].qtn_aiChildren, tr.te_aqtnNodes[4].qtn_aiChildren + 4),
            std::vector<INDEX>({0, 1, 2, 3}));
  EXPECT_EQ(tr.te_aqtnNodes[4].qtn_iTileIndex, -1);
  // three tiles a row, of 21 quads: the last column and row of each level have their children alone
  CTerrain tr3;
  Make(tr3, 65, 21);
  EXPECT_EQ(tr3.te_aqtlLevels[1].qtl_ctNodesX, 2);
  EXPECT_EQ(std::vector<INDEX>(tr3.te_aqtnNodes[9 + 1].qtn_aiChildren, tr3.te_aqtnNodes[9 + 1].qtn_aiChildren + 4),
            std::vector<INDEX>({2, -1, 5, -1}));
  EXPECT_EQ(std::vector<INDEX>(tr3.te_aqtnNodes[9 + 3].qtn_aiChildren, tr3.te_aqtnNodes[9 + 3].qtn_aiChildren + 4),
            std::vector<INDEX>({8, -1, -1, -1}));
  CTerrain tr1;
  Make(tr1, 33, 32);
  EXPECT_EQ(std::vector<INDEX>(tr1.te_atiTiles[0].tt_aiNeighbours, tr1.te_atiTiles[0].tt_aiNeighbours + 4),
            std::vector<INDEX>({-1, -1, -1, -1}));
  AtLevels(tr1, [](INDEX) { return 0; });
  EXPECT_EQ(tr1.te_atiTiles[0].GetVertices().Count(), 33 * 33);

  // a terrain smaller than the tile it was made with, as one read from a file, is one tile
  CTerrain trSmall;
  trSmall.AllocateHeightMap(17, 17);
  trSmall.ReBuildTerrain(TRUE);
  EXPECT_EQ(trSmall.te_ctTiles, 1);
  EXPECT_EQ(trSmall.te_ctQuadsPerTileRow, 16);
  EXPECT_EQ(trSmall.te_iMaxTileLod, 3);

  // a terrain without maps has no tiles and an empty box
  CTerrain trEmpty;
  trEmpty.ReBuildTerrain(TRUE);
  FLOATaabbox3D box;
  trEmpty.GetAllTerrainBBox(box);
  EXPECT_TRUE(box.IsEmpty());
  EXPECT_EQ(trEmpty.te_ctTiles, 0);
}

/*----------------------------------------------------------------- levels of detail */

TEST_F(TerrainTileTest, TheLevelFollowsTheViewersDistance)
{
  CTerrain tr;
  Make(tr, 257, 32);
  _ptrTerrain = &tr;
  CTerrainTile &tt = tr.te_atiTiles[0];
  // tile 0 spans (0, 0, 0) to (32, 0, 32): its sphere has centre (16, 0, 16) and radius 16 sqrt(2)
  const FLOAT fRadius = 16.0f * std::sqrt(2.0f);
  const struct {
    FLOAT fDistance;   // from the sphere; NAN puts the viewer inside the box
    INDEX iLod;
    FLOAT fMorph;
  } aCases[] = {
    {100, 3, 0.125f},
    {20, 0, 0.625f},
    {1000, 4, 0},
    {NAN, 0, 0},
    {40, 1, 0.25f},
  };
  for (const auto &c : aCases) {
    _vViewerAbs = std::isnan(c.fDistance) ? FLOAT3D(3, 0, 5) : FLOAT3D(16, fRadius + c.fDistance, 16);
    EXPECT_EQ(tt.CalculateLOD(), c.iLod) << c.fDistance;
    EXPECT_NEAR(tt.tt_fLodLerpFactor, c.fMorph, 1e-4f) << c.fDistance;
    EXPECT_EQ(tt.tt_ctLodVtxX, (32 >> c.iLod) + 1) << c.fDistance;
  }
  // flag 0x10 forces level 0 once
  _vViewerAbs = FLOAT3D(16, 1000, 16);
  tt.tt_ulFlags |= TT_FORCE_TOP_LOD;
  EXPECT_EQ(tt.CalculateLOD(), 0);
  EXPECT_EQ(tt.tt_ulFlags & TT_FORCE_TOP_LOD, 0u);
  EXPECT_EQ(tt.CalculateLOD(), 4);
  // the distance factor scales the levels
  tr.SetLodDistanceFactor(100.0f);
  _vViewerAbs = FLOAT3D(16, fRadius + 250, 16);
  EXPECT_EQ(tt.CalculateLOD(), 2);
  EXPECT_NEAR(tt.tt_fLodLerpFactor, 0.5f, 1e-4f);
}

TEST_F(TerrainTileTest, ALevelChangeQueuesTheTileAndItsNeighboursAndOneRegenerationBuildsThemOnce)
{
  CTerrain tr;
  Make(tr, 257, 32);
  _vViewerAbs = FLOAT3D(128, 5000, 128);
  tr.ReGenerate();
  EXPECT_EQ(tr.te_aiRegenQueue.Count(), 0);
  for (INDEX i = 0; i < tr.te_ctTiles; i++) {
    EXPECT_EQ(tr.te_atiTiles[i].tt_iLod, 4) << i;
    EXPECT_EQ(tr.te_atiTiles[i].tt_ulFlags & TT_REGENERATE, 0u) << i;
  }

  // tile 9 at row 1, column 1 has four neighbours, corner tile 0 two
  const struct {
    INDEX iTile;
    std::vector<INDEX> aiQueued;
  } aCases[] = {
    {9, {9, 1, 8, 17, 10}},
    {0, {0, 8, 1}},
    {63, {63, 55, 62}},
  };
  for (const auto &c : aCases) {
    CTerrainTile &tt = tr.te_atiTiles[c.iTile];
    tt.tt_ulFlags |= TT_FORCE_TOP_LOD;
    tr.ClearRegenList();
    tt.tt_iRequestedLod = tt.CalculateLOD();
    std::vector<INDEX> aiQueued;
    for (INDEX i = 0; i < tr.te_aiRegenQueue.Count(); i++) {
      aiQueued.push_back(tr.te_aiRegenQueue[i]);
    }
    EXPECT_EQ(aiQueued, c.aiQueued) << c.iTile;
    // the same level again queues nothing
    tr.ClearRegenList();
    tt.tt_iLod = 0;
    tt.tt_ulFlags |= TT_FORCE_TOP_LOD;
    tt.CalculateLOD();
    EXPECT_EQ(tr.te_aiRegenQueue.Count(), 0) << c.iTile;
    tt.tt_iLod = 4;
  }

  // tile 9 forced to level 0 and queued twice more: its neighbours are stitched to it
  tr.ClearRegenList();
  tr.AddTileToRegenQueue(9);
  tr.AddTileToRegenQueue(9);
  tr.te_atiTiles[9].tt_ulFlags |= TT_FORCE_TOP_LOD;
  tr.ReGenerate();
  EXPECT_EQ(tr.te_aiRegenQueue.Count(), 0);
  EXPECT_EQ(tr.te_atiTiles[9].tt_iLod, 0);
  EXPECT_EQ(tr.te_atiTiles[9].GetVertices().Count(), 33 * 33);
  EXPECT_EQ(tr.te_atiTiles[1].tt_actBorderVtx[TB_BOTTOM], 2 * 15);
  EXPECT_EQ(tr.te_atiTiles[8].tt_actBorderVtx[TB_RIGHT], 2 * 15);
  for (INDEX i : {9, 1, 8, 17, 10}) {
    EXPECT_EQ(tr.te_atiTiles[i].tt_ulFlags & TT_REGENERATE, 0u) << i;
  }
  // and back: the neighbours drop their extra vertices in the same pass
  tr.ReGenerate();
  EXPECT_EQ(tr.te_atiTiles[9].tt_iLod, 4);
  EXPECT_EQ(tr.te_atiTiles[1].tt_actBorderVtx[TB_BOTTOM], 0);
  EXPECT_EQ(tr.te_atiTiles[1].GetVertices().Count(), 9);
}

/*----------------------------------------------------------------- meshes */

TEST_F(TerrainTileTest, MeshesAtEveryLevelCoverTheirTileAndStitchToFinerNeighbours)
{
  CTerrain tr;
  Make(tr, 257, 32);
  // uniform levels: (n + 1)^2 grid vertices and 2 n^2 triangles
  for (INDEX iLod = 0; iLod <= 4; iLod++) {
    AtLevels(tr, [iLod](INDEX) { return iLod; });
    CTerrainTile &tt = tr.te_atiTiles[9];
    const INDEX n = 32 >> iLod;
    EXPECT_EQ(tt.GetVertices().Count(), (n + 1) * (n + 1)) << iLod;
    EXPECT_EQ(tt.GetIndices().Count(), 6 * n * n) << iLod;
    EXPECT_EQ(tt.GetShadowMapTC().Count(), (n + 1) * (n + 1)) << iLod;
    EXPECT_EQ(tt.GetTexCoords().Count(), iLod > 0 ? (n + 1) * (n + 1) : 0) << iLod;
    EXPECT_EQ(tt.GetDetailTC().Count(), iLod == 0 ? 33 * 33 : 0) << iLod;
    ExpectCoversItsSquare(tr, tt, "uniform " + std::to_string(iLod));
  }
  // the top-map coordinates: the coarsest level's run over the terrain, the others' over the tile
  CTerrainTile &tt9 = tr.te_atiTiles[9];
  EXPECT_FLOAT_EQ(tt9.GetTexCoords()[8].u, 64 / 256.0f);
  EXPECT_FLOAT_EQ(tt9.GetShadowMapTC()[8].v, 64 / 256.0f);
  AtLevels(tr, [](INDEX) { return 2; });
  EXPECT_FLOAT_EQ(tt9.GetTexCoords()[80].u, 1.0f);
  EXPECT_FLOAT_EQ(tt9.GetTexCoords()[1].u, 4 / 32.0f);

  // tile 9 amid neighbours at other levels: 2^(own - neighbour) - 1 vertices a segment
  const struct {
    INDEX iOwn, iNeighbours, ctPerSegment;
  } aStitches[] = {
    {2, 0, 3},
    {4, 3, 1},
    {1, 3, 0},
    {4, 0, 15},
  };
  for (const auto &c : aStitches) {
    const std::string strCase = std::to_string(c.iOwn) + " by " + std::to_string(c.iNeighbours);
    AtLevels(tr, [&c](INDEX i) { return i == 9 ? c.iOwn : c.iNeighbours; });
    CTerrainTile &tt = tr.te_atiTiles[9];
    const INDEX n = 32 >> c.iOwn, ctExtra = c.ctPerSegment * n;
    for (INDEX iBorder = 0; iBorder < 4; iBorder++) {
      EXPECT_EQ(tt.tt_actBorderVtx[iBorder], ctExtra) << strCase;
      EXPECT_EQ(tt.tt_aiFirstBorderVtx[iBorder], (n + 1) * (n + 1) + iBorder * ctExtra) << strCase;
    }
    EXPECT_EQ(tt.GetVertices().Count(), (n + 1) * (n + 1) + 4 * ctExtra) << strCase;
    EXPECT_EQ(tt.GetIndices().Count(), 3 * (2 * n * n + 4 * ctExtra)) << strCase;
    ExpectCoversItsSquare(tr, tt, strCase);
    // both sides of every edge hold the same vertices
    EXPECT_EQ(OnLine(tt, 3, 32), OnLine(tr.te_atiTiles[1], 3, 32)) << strCase;
    EXPECT_EQ(OnLine(tt, 1, 32), OnLine(tr.te_atiTiles[8], 1, 32)) << strCase;
    EXPECT_EQ(OnLine(tt, 3, 64), OnLine(tr.te_atiTiles[17], 3, 64)) << strCase;
    EXPECT_EQ(OnLine(tt, 1, 64), OnLine(tr.te_atiTiles[10], 1, 64)) << strCase;
    ExpectCoversItsSquare(tr, tr.te_atiTiles[10], strCase + " right neighbour");
  }
}

// The tile meshes at level 0 and the extracted surface are the height map's own triangles:
// the same checkerboard of diagonals, the same holes, and the plane under a point.
TEST_F(TerrainTileTest, LevelZeroMeshesAreTheHeightMapsTriangles)
{
  CTerrain tr;
  Make(tr, 17, 8, [](INDEX x, INDEX z) { return UWORD((x * 7 + z * 13) % 11 + (x * z) % 5); });
  tr.te_pubEdgeMap[5 + 6 * 17] = 0;
  AtLevels(tr, [](INDEX) { return 0; });
  _ptrTerrain = &tr;
  for (INDEX iTile = 0; iTile < tr.te_ctTiles; iTile++) {
    CTerrainTile &tt = tr.te_atiTiles[iTile];
    const FLOAT fX = FLOAT(tt.tt_iMapX * 8), fZ = FLOAT(tt.tt_iMapZ * 8);
    GFXVertex4 *av;
    INDEX *ai, ctVertices, ctIndices;
    ExtractPolygonsInBox(&tr, FLOATaabbox3D(FLOAT3D(fX, 0, fZ), FLOAT3D(fX + 8, 0, fZ + 8)), &av, &ai, ctVertices,
                         ctIndices, TRUE);
    // a fixed box leaves out its far vertices: one more column and row
    const Rect rc = ExtractPolygonsInBox(&tr, FLOATaabbox3D(FLOAT3D(fX, 0, fZ), FLOAT3D(fX + 9, 0, fZ + 9)), &av, &ai,
                                         ctVertices, ctIndices, TRUE);
    EXPECT_EQ(rc.rc_iRight - rc.rc_iLeft, 9) << iTile;
    const std::multiset<Triangle> setTile = TileTriangles(tt), setExtracted = Triangles(av, ai, ctIndices);
    EXPECT_EQ(setTile, setExtracted) << iTile;
    EXPECT_EQ(setTile.size(), iTile == 0 ? 128u - 4u : 128u) << iTile;
    for (const Triangle &t : setTile) {
      const FLOAT3D vA(std::get<0>(t[0]), std::get<1>(t[0]), std::get<2>(t[0]));
      const FLOAT3D vB(std::get<0>(t[1]), std::get<1>(t[1]), std::get<2>(t[1]));
      const FLOAT3D vC(std::get<0>(t[2]), std::get<1>(t[2]), std::get<2>(t[2]));
      const FLOATplane3D pl = tr.GetPlaneFromPoint((vA + vB + vC) / 3.0f);
      EXPECT_NEAR(pl.PointDistance(vA), 0, 1e-3f) << iTile;
      EXPECT_NEAR(pl.PointDistance(vB), 0, 1e-3f) << iTile;
      EXPECT_NEAR(pl.PointDistance(vC), 0, 1e-3f) << iTile;
    }
  }
}

TEST_F(TerrainTileTest, HolesAndLayersAreCutAtLevelZeroOnly)
{
  CTerrain tr;
  Make(tr, 9, 4);
  tr.te_pubEdgeMap[2 + 2 * 9] = 0;
  CTerrainLayer &tl = tr.AddLayer_t(streamtest::Fnm(terraintex::DEFAULT_TEXTURE), LT_NORMAL, FALSE);
  tl.tl_pubMask[0] = 200;              // quad (0, 0): both its triangles use vertex 0
  tl.tl_pubMask[2 + 2 * 9] = 90;       // only triangles with the hole
  tl.tl_pubMask[5 + 6 * 9] = 1;        // an odd vertex inside tile 3: four triangles
  tr.ReBuildTerrain(TRUE);
  AtLevels(tr, [](INDEX) { return 0; });
  CTerrainTile &tt = tr.te_atiTiles[0];
  CStaticStackArray<TileLayer> &atly = tt.GetTileLayers();
  ASSERT_EQ(atly.Count(), 2);
  // an even vertex is a corner of eight triangles
  EXPECT_EQ(tt.GetIndices().Count(), 3 * (32 - 8));
  EXPECT_EQ(atly[0].tly_aiIndices.Count(), 3 * (32 - 8));
  EXPECT_EQ(atly[1].tly_aiIndices.Count(), 3 * 2);
  EXPECT_EQ(atly[1].tly_acolColors.Count(), 25);
  EXPECT_EQ(atly[1].tly_acolColors[0].a, 200);
  EXPECT_EQ(atly[1].tly_acolColors[12].a, 90);
  EXPECT_EQ(atly[1].tly_acolColors[12].r, 255);
  EXPECT_EQ(atly[0].tly_auvTexCoords[7].u, 2.0f);
  EXPECT_EQ(atly[0].tly_auvTexCoords[7].v, 1.0f);
  EXPECT_EQ(tt.GetDetailTC()[7].u, 4.0f);
  EXPECT_EQ(GetVertexEdge(tt.GetVertices()[12]), 0);
  EXPECT_EQ(GetVertexEdge(tt.GetVertices()[11]), 255);
  EXPECT_EQ(tr.te_atiTiles[3].GetTileLayers()[1].tly_aiIndices.Count(), 3 * 4);
  EXPECT_EQ(GetVertexAlpha(1, 2, 3, 1), 1);
  const GFXVertex4 v = GetVertex(2, 2, 0);
  EXPECT_EQ(std::make_tuple(v.x, v.y, v.z, GetVertexEdge(v)), std::make_tuple(2.0f, 0.0f, 2.0f, UBYTE(0)));

  // above level 0 the hole is drawn over; the coarsest tiles with plain borders are batched
  AtLevels(tr, [](INDEX) { return 1; });
  EXPECT_EQ(tt.GetIndices().Count(), 3 * 8);
  EXPECT_EQ(tt.GetTileLayers().Count(), 0);
  for (INDEX i = 0; i < 4; i++) {
    EXPECT_EQ(tr.te_atiTiles[i].tt_ulFlags & TT_BATCHED, TT_BATCHED) << i;
  }
  AtLevels(tr, [](INDEX i) { return i == 0 ? 0 : 1; });
  const ULONG aulBatched[4] = {0, 0, 0, TT_BATCHED};
  for (INDEX i = 0; i < 4; i++) {
    EXPECT_EQ(tr.te_atiTiles[i].tt_ulFlags & TT_BATCHED, aulBatched[i]) << i;
  }
  // a morphing tile is not batched
  _ptrTerrain = &tr;
  tr.te_atiTiles[3].tt_fLodLerpFactor = 0.5f;
  tr.te_atiTiles[3].ReGenerate();
  EXPECT_EQ(tr.te_atiTiles[3].tt_ulFlags & TT_BATCHED, 0u);
}

// A tile layer's code of a cell: bit 7 places atlas tile bits 0..3 (column low, row high),
// bits 4 and 5 mirror it, bit 6 turns it over its diagonal.
TEST_F(TerrainTileTest, TileLayersPlaceAtlasTilesOnTheirCells)
{
  CTerrain tr;
  Make(tr, 9, 4);
  CTerrainLayer &tl = tr.AddLayer_t(streamtest::Fnm(ATLAS_TEXTURE), LT_TILE, FALSE);
  tl.SetTilesPerRow(4);                // 128-texel tiles, two rows: u 0.25, v 0.5
  tl.tl_pubMask[0] = 0x80 | 5;         // column 1, row 1
  tl.tl_pubMask[1] = 0x80 | 0x10 | 2;  // mirrored along u
  tl.tl_pubMask[2] = 0x80 | 0x40 | 3;  // turned over its diagonal
  tl.tl_pubMask[3] = 0x80 | 9;         // row 2 lies past the atlas: the texture repeats
  tl.tl_pubMask[9] = 6;                // not placed
  tl.tl_pubMask[10] = 0x80 | 0x20;     // mirrored along v
  tr.ReBuildTerrain(TRUE);
  AtLevels(tr, [](INDEX) { return 0; });
  TileLayer &tly = tr.te_atiTiles[0].GetTileLayers()[1];
  EXPECT_EQ(tly.tly_avVertices.Count(), 4 * 16);
  EXPECT_EQ(tly.tly_auvTexCoords.Count(), 4 * 16);
  EXPECT_EQ(tly.tly_acolColors.Count(), 25);
  const struct {
    INDEX iQuad;
    std::vector<FLOAT> afUV;   // u, v of its four vertices
  } aCases[] = {
    {0, {0.25f, 0.5f, 0.5f, 0.5f, 0.25f, 1.0f, 0.5f, 1.0f}},
    {1, {0.75f, 0, 0.5f, 0, 0.75f, 0.5f, 0.5f, 0.5f}},
    {2, {0.75f, 0, 0.75f, 0.5f, 1.0f, 0, 1.0f, 0.5f}},
    {3, {0.25f, 1.0f, 0.5f, 1.0f, 0.25f, 1.5f, 0.5f, 1.5f}},
    {5, {0, 0.5f, 0.25f, 0.5f, 0, 0, 0.25f, 0}},
  };
  for (const auto &c : aCases) {
    std::vector<FLOAT> afUV;
    for (INDEX i = 0; i < 4; i++) {
      afUV.push_back(tly.tly_auvTexCoords[4 * c.iQuad + i].u);
      afUV.push_back(tly.tly_auvTexCoords[4 * c.iQuad + i].v);
    }
    EXPECT_EQ(afUV, c.afUV) << c.iQuad;
  }
  EXPECT_EQ(At(tly.tly_avVertices[4 * 5 + 3]), Position(2, 0, 2));
  // quads 0, 1, 2, 3 and 5 get triangles: 0, 2 and 5 split from their first corner, 1 and 3 the other way
  const std::vector<INDEX> aiExpected = {2,  3,  0,  0,  3,  1,  4,  6,  5,  5,  6,  7,  10, 11, 8,
                                         8,  11, 9,  12, 14, 13, 13, 14, 15, 22, 23, 20, 20, 23, 21};
  EXPECT_EQ(std::vector<INDEX>(&tly.tly_aiIndices[0], &tly.tly_aiIndices[0] + tly.tly_aiIndices.Count()), aiExpected);
}

// Every placed quad gets its two triangles wherever its atlas row lies, the texture repeating
// down past the atlas; an atlas too short for one row of its tiles places none.
TEST_F(TerrainTileTest, PlacedQuadsPastTheAtlasRepeatIt)
{
  const struct {
    const char *strCase;
    INDEX ctTilesPerRow;   // on a 512 x 256 atlas
    UBYTE ubCode;          // of the first quad
    INDEX ctIndices;
    FLOAT fV0;             // v of the quad's first vertex, when it has triangles
  } aCases[] = {
      {"row inside", 4, 0x80 | 5, 6, 0.5f},
      {"row just past", 4, 0x80 | 8, 6, 1.0f},
      {"last row of the code", 4, 0x80 | 15, 6, 1.5f},
      {"one row, the next past", 2, 0x80 | 2, 6, 1.0f},
      {"no rows", 1, 0x80 | 0, 0, 0.0f},
      {"no rows, past", 1, 0x80 | 3, 0, 0.0f},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    CTerrain tr;
    Make(tr, 9, 4);
    CTerrainLayer &tl = tr.AddLayer_t(streamtest::Fnm(ATLAS_TEXTURE), LT_TILE, FALSE);
    tl.SetTilesPerRow(c.ctTilesPerRow);
    tl.tl_pubMask[0] = c.ubCode;
    tr.ReBuildTerrain(TRUE);
    AtLevels(tr, [](INDEX) { return 0; });
    TileLayer &tly = tr.te_atiTiles[0].GetTileLayers()[1];
    EXPECT_EQ(tly.tly_avVertices.Count(), 4 * 16);
    ASSERT_EQ(tly.tly_aiIndices.Count(), c.ctIndices);
    if (c.ctIndices > 0) {
      EXPECT_EQ(std::vector<INDEX>(&tly.tly_aiIndices[0], &tly.tly_aiIndices[0] + 6),
                std::vector<INDEX>({2, 3, 0, 0, 3, 1}));
      EXPECT_EQ(tly.tly_auvTexCoords[0].v, c.fV0);
      EXPECT_EQ(tly.tly_auvTexCoords[2].v, c.fV0 + 1.0f / tl.tl_ctTilesZ);
    }
  }
}

/*----------------------------------------------------------------- array pools */

TEST_F(TerrainTileTest, PoolsHandReturnedSlotsOutLastFirstWithTheirMemory)
{
  CTerrain tr;
  Make(tr, 257, 32);
  CArrayHolder ah;
  ah.ah_ptrTerrain = &tr;
  EXPECT_EQ(ah.GetUsedMemory(), 40);
  for (INDEX i = 0; i < 6; i++) {
    EXPECT_EQ(ah.GetNewArrays(), i);
  }
  for (INDEX i : {3, 5}) {
    ah.ah_ataArrays[i].ta_avVertices.Push(300);
    ah.ah_ataArrays[i].ta_atlyLayers.Push().tly_aiIndices.Push(3);
  }
  ah.FreeArrays(-1);
  EXPECT_EQ(ah.ah_aiFreeArrays.Count(), 0);
  ah.FreeArrays(3);
  ah.FreeArrays(5);
  for (INDEX iExpected : {5, 3}) {
    const INDEX i = ah.GetNewArrays();
    EXPECT_EQ(i, iExpected);
    const TileArrays &ta = ah.ah_ataArrays[i];
    EXPECT_EQ(ta.ta_avVertices.Count(), 0);
    EXPECT_EQ(ta.ta_avVertices.sa_ctElements, 512);
    EXPECT_EQ(ta.ta_atlyLayers.Count(), 0);
    EXPECT_EQ(ta.ta_atlyLayers[0].tly_aiIndices.Count(), 0);
  }
  EXPECT_EQ(ah.GetNewArrays(), 6);

  // 40 the holder, 4 a free-stack entry, 100 a slot, and per allocated element 20 a vertex,
  // 8 a coordinate pair and 4 an index; a tile layer's elements likewise, 4 a colour
  ah.FreeArrays(0);
  ah.ah_ataArrays[1].ta_auvShadowMapTC.Push();
  ah.ah_ataArrays[1].ta_aiIndices.Push();
  ah.ah_ataArrays[1].ta_atlyLayers.Push().tly_acolColors.Push();
  const SLONG slSlots = 256 * 100, slFree = 256 * 4;
  const SLONG slSlot3And5 = 2 * (512 * 20 + 256 * 4);
  const SLONG slSlot1 = 256 * 8 + 256 * 4 + 256 * 4;
  EXPECT_EQ(ah.GetUsedMemory(), 40 + slSlots + slFree + slSlot3And5 + slSlot1);

  // top maps for the levels between the finest and the coarsest, halved each level
  const INDEX ctTopMaps = tr.te_actdTopMaps.Count();
  const struct {
    INDEX iLod, iTopMapSize;
  } aTopMaps[] = {{0, 0}, {1, 256}, {2, 128}, {3, 64}, {4, 0}};
  for (const auto &c : aTopMaps) {
    CArrayHolder &ahLod = tr.te_aahArrayHolders[c.iLod];
    CTextureData *ptd = ahLod.ah_ataArrays[ahLod.GetNewArrays()].ta_ptdTopMap;
    EXPECT_EQ(ptd != NULL, c.iTopMapSize != 0) << c.iLod;
    if (ptd != NULL) {
      EXPECT_EQ(ptd->td_mexWidth, c.iTopMapSize) << c.iLod;
      EXPECT_EQ(ptd->td_mexHeight, c.iTopMapSize) << c.iLod;
      EXPECT_EQ(ptd->td_ulFlags, 0x21u) << c.iLod;
      EXPECT_EQ(&tr.te_actdTopMaps[tr.te_actdTopMaps.Count() - 1], ptd) << c.iLod;
    }
  }
  EXPECT_EQ(tr.te_actdTopMaps.Count(), ctTopMaps + 3);
  // growing past 256 slots carries every slot's elements and counts into the new storage
  ah.ah_ataArrays[1].ta_avVertices.Push() = tr.VertexAt(3, 2);
  while (ah.ah_ataArrays.Count() < 300) {
    ah.GetNewArrays();
  }
  EXPECT_EQ(ah.ah_ataArrays.sa_ctElements, 512);
  EXPECT_EQ(ah.ah_ataArrays[1].ta_avVertices.Count(), 1);
  EXPECT_EQ(At(ah.ah_ataArrays[1].ta_avVertices[0]), Position(3, 0, 2));
  EXPECT_EQ(ah.ah_ataArrays[1].ta_atlyLayers[0].tly_acolColors.Count(), 1);
  EXPECT_EQ(ah.ah_ataArrays[3].ta_avVertices.sa_ctElements, 512);
  // assigning a pool changes nothing
  CArrayHolder ahOther;
  ahOther = ah;
  EXPECT_EQ(ahOther.ah_ataArrays.Count(), 0);
}

// Once the pools have grown to what two viewer positions ask, moving between them allocates
// no slot, no element storage and no top map.
TEST_F(TerrainTileTest, PoolsStopGrowingWhenTheViewerComesBack)
{
  CTerrain tr;
  Make(tr, 257, 32, [](INDEX x, INDEX z) { return UWORD((x * 31 + z * 17) % 40); });
  auto Memory = [&tr]() {
    std::vector<SLONG> aslBytes;
    for (INDEX i = 0; i < tr.te_aahArrayHolders.Count(); i++) {
      aslBytes.push_back(tr.te_aahArrayHolders[i].GetUsedMemory());
      aslBytes.push_back(tr.te_aahArrayHolders[i].ah_ataArrays.Count());
    }
    aslBytes.push_back(tr.te_actdTopMaps.Count());
    return aslBytes;
  };
  const FLOAT3D vA(10, 10, 10), vB(250, 10, 200);
  for (const FLOAT3D &v : {vA, vB, vA}) {
    _vViewerAbs = v;
    tr.ReGenerate();
  }
  const std::vector<SLONG> aslGrown = Memory();
  for (const FLOAT3D &v : {vB, vA, vB, vA}) {
    _vViewerAbs = v;
    tr.ReGenerate();
    EXPECT_EQ(Memory(), aslGrown);
  }
  // level 1 keeps its slots while a tile moves to level 2 and back
  const INDEX ctLevel1 = tr.te_aahArrayHolders[1].ah_ataArrays.Count();
  ASSERT_GT(ctLevel1, 0);
  INDEX iTile = 0;
  while (tr.te_atiTiles[iTile].tt_iLod != 1) {
    iTile++;
  }
  for (INDEX iLod : {2, 1}) {
    tr.te_atiTiles[iTile].tt_iRequestedLod = iLod;
    tr.te_atiTiles[iTile].ReGenerate();
    EXPECT_EQ(tr.te_atiTiles[iTile].tt_iLod, iLod);
  }
  EXPECT_EQ(tr.te_aahArrayHolders[1].ah_ataArrays.Count(), ctLevel1);
  EXPECT_EQ(Memory(), aslGrown);
}

// Pools that one regeneration fills from nothing: each tile takes a slot of its level and fills
// it once, so each array holds the whole steps of 256 its pushes grew it to, and each pool holds
// a slot for each tile at its level and no other; frames that change nothing add none. The
// second layer shows around one vertex only: its share of a tile is the few triangles there.
TEST_F(TerrainTileTest, PoolsHoldTheStepsTheirTilesPushedAndNoSlotAhead)
{
  CTerrain tr;
  Make(tr, 257, 32, [](INDEX x, INDEX z) { return UWORD((x * 31 + z * 17) % 40); });
  CTerrainLayer &tl = tr.AddLayer_t(streamtest::Fnm(terraintex::DEFAULT_TEXTURE), LT_NORMAL, FALSE);
  tl.tl_pubMask[128 + 128 * 257] = 255;
  tr.ReBuildTerrain(TRUE);
  // the quadtree's build lent one level-0 slot to every tile in turn: start from no slot at all
  tr.te_aahArrayHolders[0].Clear();
  _vViewerAbs = FLOAT3D(128, 10, 128);
  for (INDEX iFrame = 0; iFrame < 100; iFrame++) {
    tr.ReGenerate();
  }

  auto Steps = [](INDEX ct) { return SLONG((ct + 255) / 256 * 256); };
  for (INDEX iLod = 0; iLod <= tr.te_iMaxTileLod; iLod++) {
    INDEX ctTiles = 0;
    for (INDEX iTile = 0; iTile < tr.te_ctTiles; iTile++) {
      ctTiles += tr.te_atiTiles[iTile].tt_iLod == iLod;
    }
    ASSERT_GT(ctTiles, 0) << iLod;
    CArrayHolder &ah = tr.te_aahArrayHolders[iLod];
    EXPECT_EQ(ah.ah_ataArrays.Count(), ctTiles) << iLod;
    EXPECT_EQ(ah.ah_aiFreeArrays.sa_ctElements, 0) << iLod;
    // 40 the pool, 100 an allocated slot, and per allocated element 20 a vertex, 8 a coordinate
    // pair, 4 an index or a colour
    SLONG slExpected = 40 + Steps(ctTiles) * 100;
    for (INDEX iSlot = 0; iSlot < ah.ah_ataArrays.Count(); iSlot++) {
      const TileArrays &ta = ah.ah_ataArrays[iSlot];
      slExpected += Steps(ta.ta_avVertices.Count()) * 20 + Steps(ta.ta_aiIndices.Count()) * 4;
      slExpected += (Steps(ta.ta_auvTexCoords.Count()) + Steps(ta.ta_auvShadowMapTC.Count()) +
                     Steps(ta.ta_auvDetailTC.Count())) * 8;
      for (INDEX iLayer = 0; iLayer < ta.ta_atlyLayers.Count(); iLayer++) {
        const TileLayer &tly = ta.ta_atlyLayers[iLayer];
        slExpected += (Steps(tly.tly_aiIndices.Count()) + Steps(tly.tly_acolColors.Count())) * 4;
        slExpected += Steps(tly.tly_auvTexCoords.Count()) * 8 + Steps(tly.tly_avVertices.Count()) * 20;
      }
    }
    EXPECT_EQ(ah.GetUsedMemory(), slExpected) << iLod;
  }
  // the second layer's share: the few triangles at its vertex, in the four tiles that meet there
  INDEX ctLayerIndices = 0;
  for (INDEX iTile = 0; iTile < tr.te_ctTiles; iTile++) {
    CTerrainTile &tt = tr.te_atiTiles[iTile];
    if (tt.tt_iLod == 0) {
      ctLayerIndices += tt.GetTileLayers()[1].tly_aiIndices.Count();
    }
  }
  EXPECT_GT(ctLayerIndices, 0);
  EXPECT_LE(ctLayerIndices, 8 * 3);
}

/*----------------------------------------------------------------- the quadtree after edits */

TEST_F(TerrainTileTest, EditedTilesRefitTheirBoxesAndTheTreeFollows)
{
  CTerrain tr;
  Make(tr, 65, 16);
  _vViewerAbs = FLOAT3D(32, 1000, 32);
  tr.ReGenerate();
  const FLOATaabbox3D boxTile5 = tr.te_aqtnNodes[5].qtn_boxBounds;
  EXPECT_EQ(boxTile5, FLOATaabbox3D(FLOAT3D(16, 0, 16), FLOAT3D(32, 0, 32)));

  // a raised vertex in tile 5, refitted twice: the box takes its height and keeps its sides
  tr.te_puwHeightMap[20 + 30 * 65] = 700;
  for (INDEX iPass = 0; iPass < 2; iPass++) {
    tr.te_ulFlags &= ~TR_UPDATE_QUADTREE;
    FLOATaabbox3D boxEdit(FLOAT3D(20, 0, 30), FLOAT3D(20, 0, 30));
    FindTilesInBox(&tr, boxEdit);
    EXPECT_EQ(std::vector<INDEX>(&_aiHitTiles[0], &_aiHitTiles[0] + _aiHitTiles.Count()), std::vector<INDEX>({5}));
    AddFlagsToExtractedTiles(TT_QUADTREE_UPDATE | TT_FORCE_TOP_LOD);
    EXPECT_EQ(tr.te_aiRegenQueue.Count(), 1);
    tr.ReGenerate();
    EXPECT_EQ(tr.te_aqtnNodes[5].qtn_boxBounds, FLOATaabbox3D(FLOAT3D(16, 0, 16), FLOAT3D(32, 700, 32))) << iPass;
    EXPECT_EQ(tr.te_atiTiles[5].tt_iLod, 0);
    EXPECT_EQ(tr.te_atiTiles[5].tt_ulFlags & (TT_QUADTREE_UPDATE | TT_FORCE_TOP_LOD), 0u);
    EXPECT_EQ(tr.te_ulFlags & TR_UPDATE_QUADTREE, TR_UPDATE_QUADTREE);
  }
  FLOATaabbox3D box;
  tr.GetAllTerrainBBox(box);
  EXPECT_EQ(box.Max()(2), 0.0f);
  tr.UpdateQuadTree();
  tr.GetAllTerrainBBox(box);
  EXPECT_EQ(box, FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(64, 700, 64)));

  // a box touching the corner shared by four tiles finds all four
  FLOATaabbox3D boxCorner(FLOAT3D(16, 0, 16), FLOAT3D(16, 0, 16));
  FindTilesInBox(&tr, boxCorner);
  EXPECT_EQ(std::vector<INDEX>(&_aiHitTiles[0], &_aiHitTiles[0] + _aiHitTiles.Count()), std::vector<INDEX>({0, 1, 4, 5}));
}

/*----------------------------------------------------------------- extraction and queries */

TEST_F(TerrainTileTest, ExtractionTakesTheHeightMapsTrianglesInABox)
{
  CTerrain tr;
  Make(tr, 9, 4, [](INDEX x, INDEX z) { return UWORD(x + 10 * z); });
  GFXVertex4 *av;
  INDEX *ai, ctVertices, ctIndices;
  const struct {
    const char *strCase;
    FLOATaabbox3D box;
    BOOL bFixSize;
    Rect rc;
  } aBoxes[] = {
    {"less than a quad", FLOATaabbox3D(FLOAT3D(1.2f, 0, 1.2f), FLOAT3D(1.9f, 9, 1.9f)), TRUE, {0, 0, 0, 0}},
    {"a quad, grown by one", FLOATaabbox3D(FLOAT3D(1.2f, 0, 1.2f), FLOAT3D(1.9f, 9, 1.9f)), FALSE, {1, 3, 1, 3}},
    {"beyond the far edges", FLOATaabbox3D(FLOAT3D(20, 0, 3), FLOAT3D(30, 0, 4)), FALSE, {0, 0, 0, 0}},
    {"over the near edges", FLOATaabbox3D(FLOAT3D(-5, 0, -1e30f), FLOAT3D(0.5f, 0, 1e30f)), FALSE, {0, 2, 0, 9}},
    {"a rectangle", FLOATaabbox3D(FLOAT3D(1.5f, -3, 2.5f), FLOAT3D(4.2f, -2, 5.0f)), FALSE, {1, 6, 2, 6}},
    {"fixed", FLOATaabbox3D(FLOAT3D(1.5f, -3, 2.5f), FLOAT3D(4.2f, -2, 5.0f)), TRUE, {1, 4, 2, 5}},
    {"empty", FLOATaabbox3D(), FALSE, {0, 0, 0, 0}},
  };
  for (const auto &c : aBoxes) {
    const Rect rc = ExtractPolygonsInBox(&tr, c.box, &av, &ai, ctVertices, ctIndices, c.bFixSize);
    EXPECT_EQ(std::make_tuple(rc.rc_iLeft, rc.rc_iRight, rc.rc_iTop, rc.rc_iBottom),
              std::make_tuple(c.rc.rc_iLeft, c.rc.rc_iRight, c.rc.rc_iTop, c.rc.rc_iBottom)) << c.strCase;
    const INDEX ctX = c.rc.rc_iRight - c.rc.rc_iLeft, ctZ = c.rc.rc_iBottom - c.rc.rc_iTop;
    EXPECT_EQ(ctVertices, ctX * ctZ) << c.strCase;
    EXPECT_EQ(ctIndices, ctX > 0 ? 6 * (ctX - 1) * (ctZ - 1) : 0) << c.strCase;
    if (ctVertices > 0) {
      const GFXVertex4 &vLast = av[ctVertices - 1];
      EXPECT_EQ(At(vLast), Position(FLOAT(c.rc.rc_iRight - 1), FLOAT(c.rc.rc_iRight - 1 + 10 * (c.rc.rc_iBottom - 1)),
                                    FLOAT(c.rc.rc_iBottom - 1))) << c.strCase;
    }
  }

  // a hole drops the triangles of its vertex, one or two a quad: four of an odd vertex, eight
  // of an even one, two on the map's edge; the vertex stays in the rectangle of vertices
  const struct {
    INDEX iX, iZ, ctDropped;
  } aHoles[] = {{3, 4, 4}, {4, 4, 8}, {0, 0, 2}, {1, 0, 2}, {8, 8, 2}};
  for (const auto &c : aHoles) {
    tr.te_pubEdgeMap[c.iX + c.iZ * 9] = 0;
    ExtractPolygonsInBox(&tr, FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(8, 0, 8)), &av, &ai, ctVertices, ctIndices, FALSE);
    EXPECT_EQ(ctVertices, 81) << c.iX << "," << c.iZ;
    EXPECT_EQ(ctIndices, 3 * (128 - c.ctDropped)) << c.iX << "," << c.iZ;
    EXPECT_EQ(GetVertexEdge(av[c.iX + c.iZ * 9]), 0) << c.iX << "," << c.iZ;
    for (const Triangle &t : Triangles(av, ai, ctIndices)) {
      EXPECT_GT(UpArea(t[0], t[1], t[2]), 0);
    }
    // the rectangle of the editing tools keeps every triangle
    Rect rcAll = {0, 9, 0, 9};
    ExtractVerticesInRect(&tr, rcAll, &av, &ai, ctVertices, ctIndices);
    EXPECT_EQ(ctVertices, 81);
    EXPECT_EQ(ctIndices, 6 * 64);
    tr.te_pubEdgeMap[c.iX + c.iZ * 9] = 255;
  }
  // rectangles of the tools: one vertex wide gives nothing, one reaching off the map is cut to it
  const struct {
    Rect rc;
    INDEX ctVertices, ctIndices;
  } aRects[] = {
    {{2, 3, 0, 9}, 0, 0},
    {{2, 5, 1, 3}, 6, 12},
    {{-4, 2, 7, 20}, 4, 6},
  };
  for (const auto &c : aRects) {
    Rect rc = c.rc;
    ExtractVerticesInRect(&tr, rc, &av, &ai, ctVertices, ctIndices);
    EXPECT_EQ(ctVertices, c.ctVertices) << c.rc.rc_iLeft;
    EXPECT_EQ(ctIndices, c.ctIndices) << c.rc.rc_iLeft;
  }
}

TEST_F(TerrainTileTest, PointQueriesReadTheNearestVertices)
{
  CTerrain tr;
  Make(tr, 9, 4, [](INDEX, INDEX) { return UWORD(10); });
  CTerrainLayer &tl = tr.GetLayer(0);
  for (INDEX i = 0; i < 81; i++) {
    tl.tl_pubMask[i] = UBYTE(i + 1);
  }
  const struct {
    FLOAT3D vPoint;
    UBYTE ubMask;
  } aMasks[] = {
    {FLOAT3D(-1.5f, 0, 0), 0},            // before the first vertex
    {FLOAT3D(2.1f, 0, 0), 4},             // a little past vertex 2 reads vertex 3
    {FLOAT3D(2.0f, 0, 1.0f), 12},         // on vertex (2, 1)
    {FLOAT3D(0.5f, 0, 8.5f), 0},          // past the last row
    {FLOAT3D(1e30f, 0, 1e30f), 0},
  };
  for (const auto &c : aMasks) {
    EXPECT_EQ(GetValueFromMask(&tr, 0, c.vPoint), c.ubMask) << c.vPoint(1) << "," << c.vPoint(3);
  }
  const struct {
    FLOAT3D vPoint;
    INDEX iX, iZ;
  } aPoints[] = {
    {FLOAT3D(2.5f, 0, 3.5f), 2, 3},       // half-way rounds down
    {FLOAT3D(2.6f, 0, 3.4f), 3, 3},
    {FLOAT3D(-0.6f, 0, 0.4f), -1, 0},
  };
  for (const auto &c : aPoints) {
    FLOAT3D v = c.vPoint;
    const Point pt = Calculate2dHitPoint(&tr, v);
    EXPECT_EQ(std::make_pair(pt.pt_iX, pt.pt_iZ), std::make_pair(c.iX, c.iZ)) << c.vPoint(1);
  }

  // segments on the root node's triangles: a hit, its extension, and misses
  _ptrTerrain = &tr;
  const INDEX iRoot = tr.te_aqtlLevels[tr.te_aqtlLevels.Count() - 1].qtl_iFirstNode;
  const struct {
    const char *strCase;
    FLOAT3D vStart, vEnd;
    FLOAT fDistance;
  } aSegments[] = {
    {"down through", FLOAT3D(2.5f, 20, 2.2f), FLOAT3D(2.5f, 0, 2.2f), 10},
    {"ends above", FLOAT3D(2.5f, 20, 2.2f), FLOAT3D(2.5f, 15, 2.2f), 10},
    {"slanted", FLOAT3D(1.4f, 14, 1.3f), FLOAT3D(4.4f, 11, 1.3f), 4 * std::sqrt(2.0f)},
    {"from below", FLOAT3D(2.5f, 0, 2.2f), FLOAT3D(2.5f, 20, 2.2f), -1},
    {"along the surface", FLOAT3D(1, 12, 1), FLOAT3D(5, 12, 1), -1},
    {"beside the terrain", FLOAT3D(-3, 20, 2), FLOAT3D(-3, 0, 2), -1},
  };
  for (const auto &c : aSegments) {
    FLOAT3D vStart = c.vStart, vEnd = c.vEnd, vHit(0, 0, 0);
    const FLOAT f = GetExactHitLocation(iRoot, vStart, vEnd, vHit);
    EXPECT_NEAR(f, c.fDistance, 1e-4f) << c.strCase;
    if (c.fDistance > 0) {
      EXPECT_NEAR(vHit(2), 10.0f, 1e-4f) << c.strCase;
      EXPECT_NEAR((vHit - vStart).Length(), f, 1e-4f) << c.strCase;
    }
  }
}

}  // namespace
