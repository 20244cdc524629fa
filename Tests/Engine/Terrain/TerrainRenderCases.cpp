// Drawing terrains on the recording fake of OpenGL: the batch of far tiles, the switches, the
// culling of the quadtree, the layer passes, the render's flags, the morphing of vertices
// between levels of detail, the statistics text and the fog and haze passes. Part of the
// terrain test program.

#include "TerrainTestSupport.h"
#include "../Graphics/DrawPortTestSupport.h"

#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Templates/Stock_CTextureData.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/Terrain/TerrainEditing.h>
#include <Engine/Terrain/TerrainMisc.h>
#include <Engine/Terrain/TerrainRender.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using gltest::_fgl;
// The render's globals by their short names, in this file only.
namespace terrainrendercases {
using namespace TerrainRender;

namespace {

const char *const SECOND_TEXTURE = "Textures/Second.tex";

typedef std::tuple<FLOAT, FLOAT, FLOAT> Position;
typedef std::array<Position, 3> Triangle;

Triangle Canonical(const GFXVertex4 &a, const GFXVertex4 &b, const GFXVertex4 &c)
{
  Triangle t = {Position(a.x, a.y, a.z), Position(b.x, b.y, b.z), Position(c.x, c.y, c.z)};
  std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
  return t;
}

class TerrainRenderTest : public dptest::DrawPortTest {
protected:
  CViewPort *m_pvp = nullptr;
  CWorldRenderPrefs m_wrpSaved = _wrpWorldRenderPrefs;

  void SetUp() override
  {
    dptest::DrawPortTest::SetUp();
    static bool bInstalled = false;
    if (!bInstalled) {
      terraintest::InstallDefaultLayerTexture();
      terraintest::InstallTexture(SECOND_TEXTURE, 16, 16);
      terraintest::InstallTexture(terraintex::TILE_TEXTURE, 64, 32);
      bInstalled = true;
    }
    m_pvp = new CViewPort(320, 240, NULL);
    ASSERT_TRUE(Port().Lock());
    _wrpWorldRenderPrefs.wrp_shtShadows = 0;
  }
  void TearDown() override
  {
    Port().Unlock();
    delete m_pvp;
    _wrpWorldRenderPrefs = m_wrpSaved;
    ter_bLerpVertices = 1;
    ter_bOptimizeRendering = 1;
    ter_bShowInfo = 0;
    ter_bShowWireframe = 0;
    ter_bShowQuadTree = 0;
    ter_bNoRegeneration = 0;
    _ptrTerrain = NULL;
    _pfdConsoleFont = NULL;
    // textures named on this device are let go while it is there
    _pTextureStock->FreeUnused();
    dptest::DrawPortTest::TearDown();
  }
  CDrawPort &Port(void) { return m_pvp->vp_Raster.ra_dpMain; }

  // A terrain made to measure (no detail texture is installed) whose base layer is drawn sharp.
  static void Make(CTerrain &tr, INDEX iSize, INDEX ctQuads, std::function<UWORD(INDEX, INDEX)> fnHeight = nullptr)
  {
    terraintest::MakeTerrain(tr, iSize, ctQuads, fnHeight);
    tr.GetLayer(0).tl_fSmoothness = 0.0f;
  }

  // The 90-degree view from a point, turned by heading and pitch.
  static CAnyProjection3D View(const FLOAT3D &vPosition, FLOAT fHeading, FLOAT fPitch)
  {
    CPerspectiveProjection3D pr = gltest::Perspective90();
    pr.pr_plViewer = CPlacement3D(vPosition, ANGLE3D(fHeading, fPitch, 0));
    CAnyProjection3D apr;
    apr = pr;
    return apr;
  }

  void Render(CTerrain &tr, CAnyProjection3D apr)
  {
    _fgl.calls.clear();
    tr.Render(apr, &Port());
  }

  // Index counts of the draws, in order.
  static std::vector<INDEX> Draws(void)
  {
    std::vector<INDEX> actIndices;
    for (const gltest::GLCall *pcall : _fgl.Calls("glDrawElements")) {
      actIndices.push_back((INDEX)pcall->adArgs[1]);
    }
    return actIndices;
  }

  // Positions of the calls of one entry point in the log.
  static std::vector<size_t> At(const std::string &strName, const std::vector<double> &adPrefix = {})
  {
    std::vector<size_t> ai;
    for (size_t i = 0; i < _fgl.calls.size(); i++) {
      const gltest::GLCall &call = _fgl.calls[i];
      if (call.strName == strName && call.adArgs.size() >= adPrefix.size() &&
          std::equal(adPrefix.begin(), adPrefix.end(), call.adArgs.begin())) {
        ai.push_back(i);
      }
    }
    return ai;
  }

  // The texture name bound last before a call of the log.
  static double BoundBefore(size_t iCall)
  {
    for (size_t i = iCall; i-- > 0;) {
      if (_fgl.calls[i].strName == "glBindTexture") {
        return _fgl.calls[i].adArgs[1];
      }
    }
    return -1;
  }

  // Every tile rebuilt at the level it is given, with the given lerp factor.
  static void AtLevels(CTerrain &tr, const std::vector<INDEX> &aiLevels, const std::vector<FLOAT> &afFactors)
  {
    _ptrTerrain = &tr;
    for (INDEX i = 0; i < tr.te_ctTiles; i++) {
      tr.te_atiTiles[i].tt_iRequestedLod = aiLevels[i];
    }
    for (INDEX i = 0; i < tr.te_ctTiles; i++) {
      tr.te_atiTiles[i].ReGenerate();
      tr.te_atiTiles[i].tt_fLodLerpFactor = afFactors[i];
    }
    tr.ClearRegenList();
  }

  static std::vector<GFXVertex4> Lerped(INDEX iTile)
  {
    PrepareSmothVertices(iTile);
    return std::vector<GFXVertex4>(&_avLerpedVerices[0], &_avLerpedVerices[0] + _avLerpedVerices.Count());
  }
};

/*----------------------------------------------------------------- the batch and the switches */

// From far above every tile lies at the coarsest level with plain borders: all of them go
// into the batch, one draw with the global top map, a second for the shadow map. Tiles of 6
// quads have a single quad at the coarsest level, so each brings its own counts.
TEST_F(TerrainRenderTest, FromFarAboveOneBatchDrawsEveryTile)
{
  const struct {
    INDEX ctQuads;
    INDEX iShadows;
  } aCases[] = {{8, 0}, {8, 1}, {6, 0}};
  for (const auto &c : aCases) {
    const std::string strCase = std::to_string(c.ctQuads) + " quads, shadows " + std::to_string(c.iShadows);
    CTerrain tr;
    Make(tr, 65, c.ctQuads, [](INDEX x, INDEX z) { return UWORD((x * 7 + z * 13) % 50); });
    _wrpWorldRenderPrefs.wrp_shtShadows = c.iShadows;
    Render(tr, View(FLOAT3D(32, 3000, 32), 0, -90));

    std::multiset<Triangle> setTiles;
    INDEX ctIndices = 0;
    for (INDEX i = 0; i < tr.te_ctTiles; i++) {
      CTerrainTile &tt = tr.te_atiTiles[i];
      _ptrTerrain = &tr;
      ASSERT_EQ(tt.tt_iLod, tr.te_iMaxTileLod) << strCase;
      ASSERT_TRUE(tt.tt_ulFlags & TT_BATCHED) << strCase;
      CStaticStackArray<INDEX> &ai = tt.GetIndices();
      for (INDEX j = 0; j < ai.Count(); j += 3) {
        setTiles.insert(Canonical(tt.GetVertices()[ai[j]], tt.GetVertices()[ai[j + 1]], tt.GetVertices()[ai[j + 2]]));
      }
      ctIndices += ai.Count();
    }
    _ptrTerrain = NULL;
    if (c.ctQuads == 8) {
      EXPECT_EQ(ctIndices, 24 * tr.te_ctTiles) << strCase;
    }
    const std::vector<INDEX> actDrawn = Draws();
    ASSERT_EQ(actDrawn.size(), c.iShadows ? 2u : 1u) << strCase;
    EXPECT_EQ(actDrawn[0], ctIndices) << strCase;
    EXPECT_EQ(_ctNodesVis, tr.te_ctTiles) << strCase;
    EXPECT_EQ(_ctDelayedNodes, tr.te_ctTiles) << strCase;
    EXPECT_EQ(_ctTris, ctIndices / 3) << strCase;

    // the batch's triangles are the tiles' own: each tile's indices moved past the vertices before it
    const INDEX *piDrawn = (const INDEX *)(uintptr_t)_fgl.Calls("glDrawElements")[0]->adArgs[3];
    const GFXVertex4 *pvBatch = (const GFXVertex4 *)(uintptr_t)_fgl.Calls("glVertexPointer").back()->adArgs[3];
    ASSERT_EQ(piDrawn, &_aiDelayedIndices[0]) << strCase;
    ASSERT_EQ(pvBatch, &_avDelayedVertices[0]) << strCase;
    ASSERT_EQ(_fgl.Count("glLockArraysEXT"), 1) << strCase;
    const INDEX ctLocked = (INDEX)_fgl.Calls("glLockArraysEXT")[0]->adArgs[1];
    std::multiset<Triangle> setBatch;
    for (INDEX j = 0; j < ctIndices; j += 3) {
      ASSERT_LT(std::max({piDrawn[j], piDrawn[j + 1], piDrawn[j + 2]}), ctLocked) << strCase;
      setBatch.insert(Canonical(pvBatch[piDrawn[j]], pvBatch[piDrawn[j + 1]], pvBatch[piDrawn[j + 2]]));
    }
    EXPECT_TRUE(setBatch == setTiles) << strCase;

    if (c.iShadows) {
      // the shadow map multiplies what the first draw left, on exactly its depths
      const size_t iSecond = At("glDrawElements")[1];
      const std::vector<size_t> aiEqual = At("glDepthFunc", {GL_EQUAL});
      const std::vector<size_t> aiBlend = At("glBlendFunc", {GL_DST_COLOR, GL_SRC_COLOR});
      ASSERT_EQ(aiEqual.size(), 1u);
      ASSERT_FALSE(aiBlend.empty());
      EXPECT_LT(aiEqual[0], iSecond);
      EXPECT_LT(aiBlend.back(), iSecond);
      EXPECT_GT(aiBlend.back(), At("glDrawElements")[0]);
      EXPECT_TRUE(GFX_bBlending);
      EXPECT_EQ(GFX_eDepthFunc, GFX_LESS_EQUAL);
    } else {
      EXPECT_TRUE(At("glDepthFunc", {GL_EQUAL}).empty());
    }
  }
}

TEST_F(TerrainRenderTest, SwitchesChangeWhatIsRebuiltAndHowTilesAreDrawn)
{
  CTerrain tr;
  Make(tr, 65, 8);

  // nothing rebuilt: the queue waits and no tile has arrays to draw
  ter_bNoRegeneration = 1;
  Render(tr, View(FLOAT3D(32, 3000, 32), 0, -90));
  EXPECT_EQ(tr.te_aiRegenQueue.Count(), tr.te_ctTiles);
  EXPECT_EQ(tr.te_atiTiles[0].tt_iLod, -1);
  EXPECT_TRUE(Draws().empty());
  ter_bNoRegeneration = 0;

  // without batching the coarsest tiles are drawn one by one with the global top map, which
  // the rebuild baked
  ter_bOptimizeRendering = 0;
  Render(tr, View(FLOAT3D(32, 3000, 32), 0, -90));
  EXPECT_EQ(Draws(), std::vector<INDEX>(tr.te_ctTiles, 24));
  EXPECT_EQ(_ctDelayedNodes, 0);
  EXPECT_EQ(_ctTris, 8 * tr.te_ctTiles);
  ASSERT_NE(tr.te_tdGlobalTopMap.td_ulName, 0u);
  for (size_t iDraw : At("glDrawElements")) {
    EXPECT_EQ(BoundBefore(iDraw), (double)tr.te_tdGlobalTopMap.td_ulName);
  }

  // near the ground tiles of every level morph; the vertex arrays tell morphed from own
  auto OwnVertices = [&]() {
    std::set<double> set;
    _ptrTerrain = &tr;
    for (INDEX i = 0; i < tr.te_ctTiles; i++) {
      set.insert((double)(uintptr_t)tr.te_atiTiles[i].GetVertices().sa_pElements);
    }
    _ptrTerrain = NULL;
    return set;
  };
  auto CountOwn = [&](const std::set<double> &setOwn) {
    INDEX ctOwn = 0;
    for (const gltest::GLCall *pcall : _fgl.Calls("glVertexPointer")) {
      ctOwn += setOwn.count(pcall->adArgs[3]) > 0;
    }
    return ctOwn;
  };
  // still without batching, so that every tile draws its own arrays or morphed ones
  CAnyProjection3D aprNear = View(FLOAT3D(4, 6, 60), 0, -10);
  for (INDEX iLerp : {1, 2}) {
    ter_bLerpVertices = iLerp;
    Render(tr, aprNear);
    const std::set<double> setOwn = OwnVertices();
    const INDEX ctArrays = (INDEX)_fgl.Count("glVertexPointer");
    ASSERT_GT(_ctNodesVis, 4) << iLerp;
    EXPECT_EQ(CountOwn(setOwn), iLerp == 1 ? 0 : ctArrays) << iLerp;
    // the wireframe morphs at any non-zero setting
    _fgl.calls.clear();
    COLOR colWire = 0x00FF00FF;
    tr.RenderWireFrame(aprNear, &Port(), colWire);
    EXPECT_GT(_fgl.Count("glDrawElements"), 0) << iLerp;
    EXPECT_EQ(CountOwn(setOwn), 0) << iLerp;
    EXPECT_EQ(_ptrTerrain, &tr);
    EXPECT_EQ(_fgl.Count("glPolygonMode", {GL_FRONT_AND_BACK, GL_LINE}), 1);
    EXPECT_EQ(_fgl.Count("glColor4ubv", {0, 0xFF, 0, 0xFF}), _fgl.Count("glDrawElements"));
  }
}

/*----------------------------------------------------------------- culling and layers */

TEST_F(TerrainRenderTest, ANodeOutsideTheFrustumDrawsAndVisitsNothing)
{
  CTerrain tr;
  Make(tr, 65, 8);
  // looking away from beyond its far side
  Render(tr, View(FLOAT3D(32, 10, 100), 180, 0));
  EXPECT_TRUE(Draws().empty());
  EXPECT_EQ(_ctNodesVis, 0);
  EXPECT_EQ(_ctTris, 0);

  const CAnyProjection3D aprAbove = View(FLOAT3D(32, 3000, 32), 0, -90);
  Render(tr, aprAbove);
  ASSERT_EQ(_ctNodesVis, tr.te_ctTiles);
  // the root's box taken behind the viewer: its children, still in view, are never reached
  const INDEX iRoot = tr.te_aqtlLevels[tr.te_aqtlLevels.Count() - 1].qtl_iFirstNode;
  tr.te_aqtnNodes[iRoot].qtn_boxBounds = FLOATaabbox3D(FLOAT3D(0, 5000, 0), FLOAT3D(1, 5001, 1));
  Render(tr, aprAbove);
  EXPECT_TRUE(Draws().empty());
  EXPECT_EQ(_ctNodesVis, 0);
  EXPECT_EQ(_ctDelayedNodes, 0);
}

// Four tiles at level 0 under the viewer, a base layer drawn sharp, and a second layer whose
// visibility, mask and smoothness vary: the blend state a layer sets stays after the render.
TEST_F(TerrainRenderTest, LayersSetTheirBlendStateAndDrawWhereTheyHaveTriangles)
{
  const struct {
    const char *strCase;
    LayerType ltType;
    BOOL bVisible;
    UBYTE ubMask;
    FLOAT fSmoothness;
    BOOL bDrawn, bBlending, bAlphaTest;
  } aCases[] = {
    {"sharp", LT_NORMAL, TRUE, 255, 0.0f, TRUE, FALSE, TRUE},
    {"smooth", LT_NORMAL, TRUE, 255, 0.5f, TRUE, TRUE, FALSE},
    {"without triangles", LT_NORMAL, TRUE, 0, 0.5f, FALSE, TRUE, FALSE},
    {"invisible", LT_NORMAL, FALSE, 255, 0.5f, FALSE, FALSE, TRUE},
    {"atlas tiles on every quad", LT_TILE, TRUE, 0x80, 0.5f, TRUE, TRUE, FALSE},
  };
  for (const auto &c : aCases) {
    CTerrain tr;
    Make(tr, 9, 4);
    CTerrainLayer &tl = tr.AddLayer_t(CTString(c.ltType == LT_TILE ? terraintex::TILE_TEXTURE : SECOND_TEXTURE), c.ltType, FALSE);
    tl.ResetLayerMask(c.ubMask);
    tl.SetTilesPerRow(2);                     // an atlas row of two 32 x 32 tiles
    tl.tl_bVisible = c.bVisible;
    tl.tl_fSmoothness = c.fSmoothness;
    tr.ReBuildTerrain(TRUE);
    Render(tr, View(FLOAT3D(4, 3, 4), 0, -90));
    ASSERT_EQ(_ctNodesVis, 4) << c.strCase;
    for (INDEX i = 0; i < 4; i++) {
      ASSERT_EQ(tr.te_atiTiles[i].tt_iLod, 0) << c.strCase;
    }
    // each tile draws its 32 triangles once a layer
    EXPECT_EQ(Draws(), std::vector<INDEX>(c.bDrawn ? 8 : 4, 96)) << c.strCase;
    EXPECT_EQ(_ctTris, (c.bDrawn ? 2 : 1) * 4 * 32) << c.strCase;
    const ULONG ulName = tl.tl_ptdTexture->td_ulName;
    EXPECT_EQ(ulName != 0 && _fgl.Count("glBindTexture", {GL_TEXTURE_2D, (double)ulName}) > 0, c.bDrawn) << c.strCase;
    EXPECT_EQ(GFX_bBlending, c.bBlending) << c.strCase;
    EXPECT_EQ(GFX_bAlphaTest, c.bAlphaTest) << c.strCase;
    if (c.ltType == LT_TILE) {
      // a tile layer draws its own vertices, morphed, in opaque white, and the tile's come back
      const std::vector<size_t> aiDraws = At("glDrawElements");
      const std::vector<size_t> aiArrays = At("glVertexPointer");
      auto ArraysBefore = [&](size_t iCall) {
        return *std::find_if(aiArrays.rbegin(), aiArrays.rend(), [&](size_t i) { return i < iCall; });
      };
      const double dLayerArray = _fgl.calls[ArraysBefore(aiDraws[1])].adArgs[3];
      EXPECT_EQ(dLayerArray, (double)(uintptr_t)_avLerpedTileLayerVertices.sa_pElements) << c.strCase;
      EXPECT_NE(_fgl.calls[ArraysBefore(aiDraws[2])].adArgs[3], dLayerArray) << c.strCase;
      EXPECT_EQ(_fgl.Count("glColor4ubv", {0xFF, 0xFF, 0xFF, 0xFF}), 4) << c.strCase;
    }
  }
}

// A layer whose texture failed to load is kept by the terrain but drawn nowhere: it would take
// the texture the pass before it left bound.
TEST_F(TerrainRenderTest, ALayerWithoutItsTextureDrawsNothing)
{
  CTerrain tr;
  Make(tr, 9, 4);
  EXPECT_THROW(tr.AddLayer_t(CTString("Textures/Missing.tex"), LT_NORMAL, FALSE), char *);
  ASSERT_EQ(tr.te_atlLayers.Count(), 2);
  CTerrainLayer &tl = tr.te_atlLayers[1];
  ASSERT_EQ(tl.tl_ptdTexture, nullptr);
  tl.ResetLayerMask(255);
  tr.ReBuildTerrain(TRUE);
  Render(tr, View(FLOAT3D(4, 3, 4), 0, -90));
  ASSERT_EQ(_ctNodesVis, 4);
  EXPECT_EQ(Draws(), std::vector<INDEX>(4, 96));
  EXPECT_EQ(_ctTris, 4 * 32);
}

// The detail and shadow passes draw over every level-0 tile but count no triangles.
TEST_F(TerrainRenderTest, DetailAndShadowPassesAddDrawsButNoTriangles)
{
  CTerrain tr;
  Make(tr, 9, 4);
  tr.te_ptdDetailMap = _pTextureStock->Obtain_t(CTString(SECOND_TEXTURE));
  _wrpWorldRenderPrefs.wrp_shtShadows = 1;
  Render(tr, View(FLOAT3D(4, 3, 4), 0, -90));
  EXPECT_EQ(Draws(), std::vector<INDEX>(3 * 4, 96));
  EXPECT_EQ(_ctTris, 4 * 32);
  EXPECT_EQ(_fgl.Count("glBindTexture", {GL_TEXTURE_2D, (double)tr.te_ptdDetailMap->td_ulName}), 4);
  // the layer pass keeps the depth function
  EXPECT_TRUE(At("glDepthFunc", {GL_EQUAL}).empty());
}

// The editors' displays over a render: the white wireframe of every tile, the green box of
// every tile's quadtree node as 12 lines, and selected vertices as points of their colours.
TEST_F(TerrainRenderTest, EditorsSeeTheWireframeTheBoxesAndSelectedVertices)
{
  CTerrain tr;
  Make(tr, 9, 4);
  ter_bShowWireframe = 1;
  ter_bShowQuadTree = 1;
  Render(tr, View(FLOAT3D(4, 3, 4), 0, -90));
  const std::vector<size_t> aiLine = At("glPolygonMode", {GL_FRONT_AND_BACK, GL_LINE});
  const std::vector<size_t> aiFill = At("glPolygonMode", {GL_FRONT_AND_BACK, GL_FILL});
  ASSERT_EQ(aiLine.size(), 1u);
  ASSERT_FALSE(aiFill.empty());
  const std::vector<size_t> aiDraws = At("glDrawElements");
  ASSERT_EQ(aiDraws.size(), 8u);
  for (size_t i = 4; i < 8; i++) {
    EXPECT_GT(aiDraws[i], aiLine[0]);
    EXPECT_LT(aiDraws[i], aiFill.back());
  }
  EXPECT_EQ(_fgl.Count("glColor4ubv", {0xFF, 0xFF, 0xFF, 0xFF}), 4);
  EXPECT_EQ(_fgl.Count("glBegin", {GL_LINES}), 4 * 12);
  EXPECT_EQ(_fgl.Count("glColor4ubv", {0, 0xFF, 0, 0xFF}), 4 * 12);

  // inside an editing call, with the terrain's render set up
  _fgl.calls.clear();
  COLOR colWire = 0xFFFFFFFF;
  CAnyProjection3D apr = View(FLOAT3D(4, 3, 4), 0, -90);
  tr.RenderWireFrame(apr, &Port(), colWire);
  GFXVertex4 av[2] = {{1, 2, 3, 0, 0}, {4, 5, 6, 0, 0}};
  GFXColor acol[2] = {{0x10, 0x20, 0x30, 0xFF}, {0xFF, 0, 0, 0x80}};
  _fgl.calls.clear();
  DrawSelectedVertices(av, acol, 2);
  EXPECT_EQ(_fgl.Count("glPointSize", {3}), 2);
  EXPECT_EQ(_fgl.Count("glColor4ubv", {0x10, 0x20, 0x30, 0xFF}), 1);
  EXPECT_EQ(_fgl.Count("glColor4ubv", {0xFF, 0, 0, 0x80}), 1);
  EXPECT_EQ(_fgl.Count("glVertex3f", {4, 5, 6}), 1);
}

/*----------------------------------------------------------------- flags */

TEST_F(TerrainRenderTest, ARenderClearsTheFlagsItServes)
{
  const struct {
    const char *strCase;
    ULONG ulBefore, ulAfter;
  } aCases[] = {
    {"fog and haze", TR_HAS_FOG | TR_HAS_HAZE, 0},
    {"global top map marked", TR_UPDATE_TOPMAP, TR_UPDATE_TOPMAP},
    {"tile top map changed", TR_TOPMAP_CHANGED, 0},
    {"both", TR_UPDATE_TOPMAP | TR_TOPMAP_CHANGED, 0},
    {"selection", TR_SHOW_SELECTION, 0},
    {"quadtree", TR_UPDATE_QUADTREE, 0},
  };
  for (const auto &c : aCases) {
    CTerrain tr;
    Make(tr, 65, 8);
    Render(tr, View(FLOAT3D(32, 3000, 32), 0, -90));
    // a root box left wrong shows whether the quadtree was updated
    const INDEX iRoot = tr.te_aqtlLevels[tr.te_aqtlLevels.Count() - 1].qtl_iFirstNode;
    const FLOATaabbox3D boxRoot = tr.te_aqtnNodes[iRoot].qtn_boxBounds;
    tr.te_aqtnNodes[iRoot].qtn_boxBounds = FLOATaabbox3D(FLOAT3D(-100, -100, -100), FLOAT3D(100, 100, 100));
    tr.te_ulFlags = TR_REGENERATE | c.ulBefore;
    _pGfx->gl_iModeStamp = 7;
    const INDEX ctGlobalBakes = ctGlobalTopMaps;
    Render(tr, View(FLOAT3D(32, 3000, 32), 0, -90));
    EXPECT_EQ(tr.te_ulFlags, TR_REGENERATE | c.ulAfter) << c.strCase;
    // the global top map is baked again only when a tile top map changed and it was marked
    EXPECT_EQ(ctGlobalTopMaps - ctGlobalBakes, c.ulBefore == (TR_UPDATE_TOPMAP | TR_TOPMAP_CHANGED) ? 1 : 0) << c.strCase;
    EXPECT_EQ(tr.te_aqtnNodes[iRoot].qtn_boxBounds == boxRoot, c.ulBefore == TR_UPDATE_QUADTREE) << c.strCase;
    EXPECT_EQ(_ptrTerrain, nullptr) << c.strCase;
    EXPECT_EQ(tr.te_iLastDisplayMode, 7) << c.strCase;
  }
}

/*----------------------------------------------------------------- morphing */

// Heights that no straight line through three vertices keeps: every morph shows.
UWORD Bowl(INDEX x, INDEX z)
{
  return UWORD(x * x + 3 * z * z + x * z);
}

// Tile 0 of a 2 x 2 grid of 4-quad tiles: a row and column of its own grid are the height
// map's. A dropped vertex moves towards the middle of the two the coarser mesh joins: in an
// odd row and column, the ends of the diagonal its quad splits along.
TEST_F(TerrainRenderTest, MorphingMovesDroppedVerticesTowardsTheCoarserMesh)
{
  CTerrain tr;
  Make(tr, 9, 4, Bowl);
  tr.AddLayer_t(CTString(terraintex::TILE_TEXTURE), LT_TILE, FALSE).ResetLayerMask(0x80);
  tr.ReBuildTerrain(TRUE);
  auto Height = [](INDEX iRow, INDEX iColumn) { return FLOAT(Bowl(iColumn, iRow)); };

  AtLevels(tr, {0, 0, 0, 0}, {0, 0, 0, 0});
  const std::vector<GFXVertex4> avCopied = Lerped(0);
  CStaticStackArray<GFXVertex4> &avOwn = tr.te_atiTiles[0].GetVertices();
  ASSERT_EQ(avCopied.size(), (size_t)avOwn.Count());
  EXPECT_EQ(memcmp(avCopied.data(), &avOwn[0], avCopied.size() * sizeof(GFXVertex4)), 0);

  AtLevels(tr, {0, 0, 0, 0}, {1, 1, 1, 1});
  const std::vector<GFXVertex4> avMiddle = Lerped(0);
  const struct {
    INDEX iRow, iColumn;
    INDEX iRowA, iColumnA, iRowB, iColumnB;   // the pair; the vertex itself when it is kept
  } aVertices[] = {
    {0, 1, 0, 0, 0, 2}, {1, 0, 0, 0, 2, 0}, {2, 3, 2, 2, 2, 4},   // along rows and columns
    {1, 1, 2, 2, 0, 0}, {1, 3, 2, 2, 0, 4},                       // (0 + column) & 2 chooses the diagonal
    {3, 1, 4, 0, 2, 2}, {3, 3, 4, 4, 2, 2},
    {2, 2, 2, 2, 2, 2}, {4, 4, 4, 4, 4, 4},                       // kept
  };
  for (const auto &v : aVertices) {
    const GFXVertex4 &vtx = avMiddle[v.iColumn + v.iRow * 5];
    EXPECT_EQ(vtx.y, (Height(v.iRowA, v.iColumnA) + Height(v.iRowB, v.iColumnB)) * 0.5f) << v.iRow << "," << v.iColumn;
    EXPECT_EQ(vtx.x, FLOAT(v.iColumn)) << v.iRow << "," << v.iColumn;
    EXPECT_EQ(vtx.z, FLOAT(v.iRow)) << v.iRow << "," << v.iColumn;
  }

  // a tile layer's four corners of each quad follow the same rule
  PrepareSmothVerticesOnTileLayer(0, 1);
  ASSERT_EQ(_avLerpedTileLayerVertices.Count(), 4 * 4 * 4);
  const struct {
    INDEX iVertex;                            // quad x + 4 z, then the corner
    INDEX iRow, iColumn;
  } aCorners[] = {{0 * 4 + 1, 0, 1}, {0 * 4 + 3, 1, 1}, {5 * 4 + 0, 1, 1}, {5 * 4 + 3, 2, 2}, {15 * 4 + 2, 4, 3}};
  for (const auto &c : aCorners) {
    EXPECT_EQ(_avLerpedTileLayerVertices[c.iVertex].y, avMiddle[c.iColumn + c.iRow * 5].y) << c.iVertex;
  }
}

// Where two tiles meet, both draw the same heights: a neighbour of the same level makes the
// common edge morph by the smaller factor, and a finer one hands its edge to the coarser
// tile's edge and extra border vertices.
TEST_F(TerrainRenderTest, MorphedBordersMatchTheTileAcross)
{
  CTerrain tr;
  Make(tr, 9, 4, Bowl);
  auto AtX4 = [](const std::vector<GFXVertex4> &av) {
    std::map<FLOAT, FLOAT> map;
    for (const GFXVertex4 &v : av) {
      if (v.x == 4.0f) {
        map[v.z] = v.y;
      }
    }
    return map;
  };
  auto Morphed = [](FLOAT y, FLOAT yA, FLOAT yB, FLOAT f) { return y + f * ((yA + yB) * 0.5f - y); };

  const struct {
    const char *strCase;
    std::vector<INDEX> aiLevels;
    std::vector<FLOAT> afFactors;
  } aCases[] = {
    {"same level", {0, 0, 0, 0}, {0.75f, 0.25f, 0.75f, 0.75f}},
    {"same level, the other way", {0, 0, 0, 0}, {0.25f, 0.75f, 0.25f, 0.25f}},
    {"finer neighbour", {1, 0, 1, 1}, {0.6f, 0.5f, 0, 0}},
  };
  for (const auto &c : aCases) {
    AtLevels(tr, c.aiLevels, c.afFactors);
    const std::map<FLOAT, FLOAT> mapLeft = AtX4(Lerped(0));
    const std::map<FLOAT, FLOAT> mapRight = AtX4(Lerped(1));
    // every point of the edge, rows 0 to 4, in both tiles, with the same height
    EXPECT_EQ(mapLeft.size(), 5u) << c.strCase;
    EXPECT_EQ(mapLeft, mapRight) << c.strCase;
    const FLOAT fEdge = std::min(c.afFactors[1], c.aiLevels[0] == 0 ? c.afFactors[0] : 1.0f);
    EXPECT_EQ(mapRight.at(1.0f), Morphed(Bowl(4, 1), Bowl(4, 0), Bowl(4, 2), fEdge)) << c.strCase;
    EXPECT_EQ(mapRight.at(2.0f), FLOAT(Bowl(4, 2))) << c.strCase;
  }
  // inside, a tile keeps its own factor
  AtLevels(tr, {0, 0, 0, 0}, {0.75f, 0.25f, 0.75f, 0.75f});
  EXPECT_EQ(Lerped(0)[1 + 1 * 5].y, Morphed(Bowl(1, 1), Bowl(2, 2), Bowl(0, 0), 0.75f));
}

/*----------------------------------------------------------------- statistics */

TEST_F(TerrainRenderTest, TheStatisticsTextReportsTheRenderAtItsPlace)
{
  CFontData fd;
  dptest::MakeFont(fd);
  _pfdConsoleFont = &fd;
  CTerrain tr;
  Make(tr, 65, 8);
  ter_bShowInfo = 1;
  Render(tr, View(FLOAT3D(32, 3000, 32), 0, -90));
  const std::string strText = StatisticsText(&tr).str_String;
  const std::string strHead = "Tris = 512\nNodes = 64\nDelayed nodes = 64\nTop maps = " +
                              std::to_string(tr.te_actdTopMaps.Count() + 1) + "\nTexgens = ";
  EXPECT_EQ(strText.substr(0, strHead.size()), strHead);
  // every level's pool and the tiles at it; the quadtree's boxes were built at level 0
  const std::string strLevel0 = "LodInfo:\nL0 = mem = " + std::to_string(tr.te_aahArrayHolders[0].GetUsedMemory() / 1024) +
                                " KB, nodes = 0\nL1 = mem = ";
  EXPECT_NE(strText.find(strLevel0), std::string::npos) << strText;
  EXPECT_NE(strText.find(", nodes = 64\n\nHeightmap = 8 KB\nEdgemap   = 4 KB\n"), std::string::npos) << strText;
  const std::string strTail = "Shadow map size = 64,64 [0]\nShading map size= 64,64 [0]\n";
  ASSERT_GE(strText.size(), strTail.size());
  EXPECT_EQ(strText.substr(strText.size() - strTail.size()), strTail);

  // drawn last, in white, its first character's cell one pixel left of x 0 on row 40
  const std::vector<std::vector<double>> aadPositions = dptest::Positions();
  ASSERT_FALSE(aadPositions.empty());
  EXPECT_EQ(aadPositions[0], (std::vector<double>{-1, 40, 0}));
  for (ULONG ul : dptest::Colors()) {
    EXPECT_EQ(ul, 0xFFFFFFFFu);
  }
}

TEST_F(TerrainRenderTest, AMatrixOfRowsBecomesColumnsWithAnAffineLastRow)
{
  const FLOAT afRows[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  FLOAT afMatrix[16];
  CreateOpenGLMatrix(afRows, afMatrix);
  EXPECT_EQ(std::vector<FLOAT>(afMatrix, afMatrix + 16),
            (std::vector<FLOAT>{1, 5, 9, 0, 2, 6, 10, 0, 3, 7, 11, 0, 4, 8, 12, 1}));
}

/*----------------------------------------------------------------- fog and haze */

// Fog and haze as a view would start them, filled by hand: a fog along y whose table top lies
// at height 10, 50 far and 20 high; haze from 3 to 43. The texture names are the tables'.
class TerrainFogTest : public TerrainRenderTest {
protected:
  const CFogParameters m_fpSaved = _fog_fp;
  const CHazeParameters m_hpSaved = _haze_hp;
  const FLOAT3D m_vHDirSaved = _fog_vHDirAbs;
  const FLOAT m_fMulZSaved = _fog_fMulZ, m_fMulHSaved = _fog_fMulH, m_fHazeMulSaved = _haze_fMul;
  const ULONG m_ulFogSaved = _fog_ulTexture, m_ulHazeSaved = _haze_ulTexture;
  static constexpr ULONG FOG_TEXTURE = 7001, HAZE_TEXTURE = 7002;

  void SetUp() override
  {
    TerrainRenderTest::SetUp();
    _fog_fp.fp_colFog = 0xC0408080;
    _fog_fp.fp_fTableTop = 10.0f;
    _fog_vHDirAbs = FLOAT3D(0, -1, 0);
    _fog_fMulZ = 1.0f / 50.0f;
    _fog_fMulH = 1.0f / 20.0f;
    _fog_ulTexture = FOG_TEXTURE;
    _haze_hp.hp_colHaze = 0x2080E0FF;
    _haze_hp.hp_fNear = 3.0f;
    _haze_fMul = 1.0f / 40.0f;
    _haze_ulTexture = HAZE_TEXTURE;
  }
  void TearDown() override
  {
    _fog_fp = m_fpSaved;
    _haze_hp = m_hpSaved;
    _fog_vHDirAbs = m_vHDirSaved;
    _fog_fMulZ = m_fMulZSaved;
    _fog_fMulH = m_fMulHSaved;
    _haze_fMul = m_fHazeMulSaved;
    _fog_ulTexture = m_ulFogSaved;
    _haze_ulTexture = m_ulHazeSaved;
    TerrainRenderTest::TearDown();
  }

  // The colour as the device sees it, 0xRRGGBBAA.
  static ULONG Word(const GFXColor &col)
  {
    return (ULONG)col.r << 24 | (ULONG)col.g << 16 | (ULONG)col.b << 8 | col.a;
  }
  // The draws made with a texture name bound.
  static std::vector<size_t> DrawsWith(ULONG ulTexture)
  {
    std::vector<size_t> ai;
    for (size_t i : At("glDrawElements")) {
      if (BoundBefore(i) == (double)ulTexture) {
        ai.push_back(i);
      }
    }
    return ai;
  }
  // The argument of the last call of an entry point before a call of the log.
  static double LastBefore(size_t iCall, const std::string &strName, size_t iArg)
  {
    for (size_t i = iCall; i-- > 0;) {
      if (_fgl.calls[i].strName == strName) {
        return _fgl.calls[i].adArgs[iArg];
      }
    }
    return -1;
  }
};

// A terrain whose entity stands moved and turned, seen level along -z: the fog's u is a
// vertex's view depth over the fog's far, v its depth below the table top over the table's
// height; haze's u is its depth past the near distance over the haze's range. Every vertex
// takes the fog or haze colour as the texture adjustment shows it, and the arrays are empty
// again after each pass.
TEST_F(TerrainFogTest, FogAndHazeCoordinatesFollowTheViewAndTheEntitysPlacement)
{
  CEntity en;
  CTerrain tr;
  Make(tr, 9, 4, Bowl);
  en.en_plPlacement = CPlacement3D(FLOAT3D(10, 5, 0), ANGLE3D(90, 0, 0));
  MakeRotationMatrix(en.en_mRotation, en.en_plPlacement.pl_aOrientation);
  tr.te_penEntity = &en;
  _slTexHueShift = 0;
  _slTexSaturation = 128;
  // the viewer's depth is that of the terrain's vertex (4, 2)
  const FLOAT3D vVertex42 = en.en_mRotation * FLOAT3D(4, FLOAT(Bowl(4, 2)), 2) + FLOAT3D(10, 5, 0);
  CAnyProjection3D apr = View(FLOAT3D(0, 20, vVertex42(3)), 0, 0);
  Render(tr, apr);

  PrepareScene(apr, &Port(), &tr);
  const FLOATmatrix3D &mView = _aprProjection->pr_mWorldToView;
  const FLOAT3D vViewDir = -mView.GetRow(3), vViewer = _aprProjection->pr_vViewerPosition;
  INDEX ctAtViewer = 0;
  for (INDEX iTile = 0; iTile < tr.te_ctTiles; iTile++) {
    CTerrainTile &tt = tr.te_atiTiles[iTile];
    const CStaticStackArray<GFXVertex4> &av = tt.GetVertices();
    const INDEX ctVertices = av.Count();
    ASSERT_GT(ctVertices, 0);
    for (BOOL bFog : {TRUE, FALSE}) {
      _fgl.calls.clear();
      bFog ? RenderFogLayer(iTile) : RenderHazeLayer(iTile);
      EXPECT_EQ(_atcHaze.Count(), 0);
      EXPECT_EQ(_acolHaze.Count(), 0);
      const std::vector<size_t> aiDraws = At("glDrawElements");
      ASSERT_EQ(aiDraws.size(), 1u);
      EXPECT_EQ(_fgl.calls[aiDraws[0]].adArgs[1], tt.GetIndices().Count());
      EXPECT_EQ(_fgl.calls[aiDraws[0]].adArgs[3], (double)(uintptr_t)&tt.GetIndices()[0]);
      EXPECT_EQ(BoundBefore(aiDraws[0]), bFog ? FOG_TEXTURE : HAZE_TEXTURE);
      // storage outlives the emptying: the device read these
      ASSERT_EQ(LastBefore(aiDraws[0], "glTexCoordPointer", 3), (double)(uintptr_t)_atcHaze.sa_pElements);
      ASSERT_EQ(LastBefore(aiDraws[0], "glColorPointer", 3), (double)(uintptr_t)_acolHaze.sa_pElements);
      const COLOR colWanted = AdjustColor(bFog ? _fog_fp.fp_colFog : _haze_hp.hp_colHaze, 0, 128);
      ASSERT_NE(colWanted, bFog ? _fog_fp.fp_colFog : _haze_hp.hp_colHaze);
      for (INDEX i = 0; i < ctVertices; i++) {
        const FLOAT3D vAbs = en.en_mRotation * FLOAT3D(av[i].x, av[i].y, av[i].z) + FLOAT3D(10, 5, 0);
        const FLOAT fDepth = (vAbs - vViewer) % vViewDir;
        const GFXTexCoord &tc = _atcHaze.sa_pElements[i];
        if (bFog) {
          EXPECT_NEAR(tc.u, fDepth / 50.0f, 1e-4f) << iTile << ": " << i;
          EXPECT_NEAR(tc.v, (10.0f - vAbs(2)) / 20.0f, 1e-4f) << iTile << ": " << i;
        } else {
          EXPECT_NEAR(tc.u, (fDepth - 3.0f) / 40.0f, 1e-4f) << iTile << ": " << i;
          EXPECT_EQ(tc.v, 0.0f) << iTile << ": " << i;
        }
        if (std::fabs(fDepth) < 1e-4f) {
          ctAtViewer++;
          EXPECT_NEAR(tc.u, bFog ? 0.0f : -3.0f / 40.0f, 1e-5f) << iTile << ": " << i;
        }
        EXPECT_EQ(Word(_acolHaze.sa_pElements[i]), colWanted) << iTile << ": " << i;
      }
    }
  }
  EXPECT_GT(ctAtViewer, 0);
  _ptrTerrain = NULL;
  tr.te_penEntity = NULL;
}

// Over the morphed tiles near the viewer and over the batch far below it, each pass blends
// once over what its tile or the batch drew, on exactly those depths: the tile's own indices
// or the whole batch, after the main pass. Fog cuts nothing by alpha; haze leaves the alpha
// test of a sharp layer on.
TEST_F(TerrainFogTest, EachTileAndTheBatchTakeOnePassOnTheirOwnDepths)
{
  const struct {
    const char *strCase;
    ULONG ulFlags;
    BOOL bNear;
  } aCases[] = {
    {"fog, near", TR_HAS_FOG, TRUE},          {"haze, near", TR_HAS_HAZE, TRUE},
    {"both, near", TR_HAS_FOG | TR_HAS_HAZE, TRUE}, {"both, batch", TR_HAS_FOG | TR_HAS_HAZE, FALSE},
  };
  for (const auto &c : aCases) {
    CTerrain tr;
    if (c.bNear) {
      // tiles morphed all the way, kept so by a render that rebuilds nothing
      Make(tr, 9, 4, Bowl);
      AtLevels(tr, {0, 0, 0, 0}, {1, 1, 1, 1});
      _ptrTerrain = NULL;
      ter_bNoRegeneration = 1;
    } else {
      Make(tr, 65, 8);
    }
    tr.te_ulFlags |= c.ulFlags;
    Render(tr, c.bNear ? View(FLOAT3D(4, 400, 4), 0, -90) : View(FLOAT3D(32, 3000, 32), 0, -90));
    ter_bNoRegeneration = 0;
    const BOOL bFog = (c.ulFlags & TR_HAS_FOG) != 0, bHaze = (c.ulFlags & TR_HAS_HAZE) != 0;
    const size_t ctPassed = c.bNear ? 4 : 1;
    ASSERT_EQ(_ctNodesVis, c.bNear ? 4 : tr.te_ctTiles) << c.strCase;
    const std::vector<size_t> aiFog = DrawsWith(FOG_TEXTURE), aiHaze = DrawsWith(HAZE_TEXTURE);
    EXPECT_EQ(aiFog.size(), bFog ? ctPassed : 0u) << c.strCase;
    EXPECT_EQ(aiHaze.size(), bHaze ? ctPassed : 0u) << c.strCase;
    EXPECT_EQ(Draws().size(), (1 + bFog + bHaze) * ctPassed) << c.strCase;
    EXPECT_EQ(_ctTris, c.bNear ? 4 * 32 : tr.te_ctTiles * 8) << c.strCase;

    std::vector<size_t> aiPasses = aiFog;
    aiPasses.insert(aiPasses.end(), aiHaze.begin(), aiHaze.end());
    for (size_t iDraw : aiPasses) {
      // over the main pass's vertex array, on exactly its depths, with the pass's coordinates
      const std::vector<double> &adDraw = _fgl.calls[iDraw].adArgs;
      EXPECT_EQ(LastBefore(iDraw, "glDepthFunc", 0), GL_EQUAL) << c.strCase;
      EXPECT_EQ(LastBefore(iDraw, "glTexCoordPointer", 3), (double)(uintptr_t)_atcHaze.sa_pElements) << c.strCase;
      const CStaticStackArray<GFXVertex4> &avMain = c.bNear ? _avLerpedVerices : _avDelayedVertices;
      EXPECT_EQ(LastBefore(iDraw, "glVertexPointer", 3), (double)(uintptr_t)avMain.sa_pElements) << c.strCase;
      if (c.bNear) {
        // the tile's own triangles, over its vertices as the main pass morphed them
        std::set<double> setOwnIndices;
        _ptrTerrain = &tr;
        for (INDEX i = 0; i < tr.te_ctTiles; i++) {
          setOwnIndices.insert((double)(uintptr_t)&tr.te_atiTiles[i].GetIndices()[0]);
        }
        _ptrTerrain = NULL;
        EXPECT_EQ(setOwnIndices.count(adDraw[3]), 1u) << c.strCase;
        EXPECT_EQ(adDraw[1], 96) << c.strCase;
      } else {
        EXPECT_EQ(adDraw[3], (double)(uintptr_t)_aiDelayedIndices.sa_pElements) << c.strCase;
        EXPECT_EQ(adDraw[1], Draws()[0]) << c.strCase;
        EXPECT_GT(iDraw, At("glDrawElements")[0]) << c.strCase;
      }
      // the depth function comes back for the next tile
      const std::vector<size_t> aiLessEqual = At("glDepthFunc", {GL_LEQUAL});
      EXPECT_TRUE(std::any_of(aiLessEqual.begin(), aiLessEqual.end(), [&](size_t i) { return i > iDraw; })) << c.strCase;
    }
    // the last pass blends by the table's alpha
    EXPECT_EQ(GFX_eDepthFunc, GFX_LESS_EQUAL) << c.strCase;
    EXPECT_TRUE(GFX_bBlending) << c.strCase;
    EXPECT_EQ(GFX_eBlendSrc, GFX_SRC_ALPHA) << c.strCase;
    EXPECT_EQ(GFX_eBlendDst, GFX_ONE_MINUS_SRC_ALPHA) << c.strCase;
    EXPECT_EQ(_atcHaze.Count(), 0) << c.strCase;
    EXPECT_EQ(_acolHaze.Count(), 0) << c.strCase;
    if (c.bNear && c.ulFlags != (TR_HAS_FOG | TR_HAS_HAZE)) {
      EXPECT_EQ(GFX_bAlphaTest, !bFog) << c.strCase;
    }
    if (c.ulFlags == TR_HAS_FOG) {
      // the last pass's heights are the tile's own, not the morphed ones it was drawn with
      const double dIndices = _fgl.calls[aiFog.back()].adArgs[3];
      _ptrTerrain = &tr;
      for (INDEX iTile = 0; iTile < tr.te_ctTiles; iTile++) {
        CTerrainTile &tt = tr.te_atiTiles[iTile];
        if ((double)(uintptr_t)&tt.GetIndices()[0] != dIndices) {
          continue;
        }
        INDEX ctMorphed = 0;
        for (INDEX i = 0; i < tt.GetVertices().Count(); i++) {
          const FLOAT y = tt.GetVertices()[i].y;
          EXPECT_NEAR(_atcHaze.sa_pElements[i].v, (10.0f - y) / 20.0f, 1e-4f) << i;
          ctMorphed += _avLerpedVerices[i].y != y;
        }
        EXPECT_GT(ctMorphed, 0);
      }
      _ptrTerrain = NULL;
    }
  }
}

/*----------------------------------------------------------------- the waiting shadow map */

// An update asked for while the editor shows no live shadows waits under flag 0x10; the first
// render with them relights the whole map (this terrain has no world and so no light: every
// texel clears, and the shading map with them) and clears the flag. Outside the editor nothing
// is computed and nothing waits (and the drawn map lets its texels go).
TEST_F(TerrainRenderTest, ARenderWithLiveShadowsRunsTheWaitingShadowUpdate)
{
  const struct {
    BOOL bEditor;
    INDEX iShadowsAsked, iShadowsDrawn;
    BOOL bWaiting, bRelit;
  } aCases[] = {
    {FALSE, 1, SHT_RECALCULATED, FALSE, FALSE},
    {TRUE, 1, 1, TRUE, FALSE},
    {TRUE, 0, SHT_RECALCULATED, TRUE, TRUE},
  };
  for (const auto &c : aCases) {
    const std::string strCase = std::to_string(c.bEditor) + " " + std::to_string(c.iShadowsAsked) + " " +
                                std::to_string(c.iShadowsDrawn);
    terraintest::EditorShadows es(c.iShadowsAsked);
    _bWorldEditorApp = c.bEditor;
    CTerrain tr;
    Make(tr, 65, 8);
    const INDEX ctTexels = tr.GetShadowMapWidth() * tr.GetShadowMapHeight();
    const INDEX ctShades = tr.GetShadingMapWidth() * tr.GetShadingMapHeight();
    const ULONG *pulTexels = tr.te_tdShadowMap.td_pulFrames;
    auto Count = [&](ULONG ulTexel, UWORD uwShade) {
      return std::make_pair(std::count(pulTexels, pulTexels + ctTexels, ulTexel),
                            std::count(tr.te_puwShadingMap, tr.te_puwShadingMap + ctShades, uwShade));
    };
    const auto pairAll = std::make_pair((std::ptrdiff_t)ctTexels, (std::ptrdiff_t)ctShades);
    memset(tr.te_tdShadowMap.td_pulFrames, 0x55, ctTexels * sizeof(ULONG));
    memset(tr.te_puwShadingMap, 0x55, ctShades * sizeof(UWORD));
    tr.te_ulFlags &= ~TR_UPDATE_SHADOWMAP;
    tr.UpdateShadowMap();
    EXPECT_EQ((tr.te_ulFlags & TR_UPDATE_SHADOWMAP) != 0, c.bWaiting) << strCase;
    EXPECT_EQ(Count(0x55555555UL, 0x5555), pairAll) << strCase;
    _wrpWorldRenderPrefs.wrp_shtShadows = c.iShadowsDrawn;
    Render(tr, View(FLOAT3D(32, 3000, 32), 0, -90));
    EXPECT_EQ((tr.te_ulFlags & TR_UPDATE_SHADOWMAP) != 0, c.bWaiting && !c.bRelit) << strCase;
    // the editor keeps its shadow maps' texels after they are drawn
    if (!c.bEditor) {
      EXPECT_EQ(tr.te_tdShadowMap.td_pulFrames, nullptr) << strCase;
      continue;
    }
    ASSERT_EQ(tr.te_tdShadowMap.td_pulFrames, pulTexels) << strCase;
    EXPECT_EQ(Count(0x55555555UL, 0x5555), c.bRelit ? std::make_pair((std::ptrdiff_t)0, (std::ptrdiff_t)0) : pairAll)
        << strCase;
    EXPECT_EQ(Count(0, 0), c.bRelit ? pairAll : std::make_pair((std::ptrdiff_t)0, (std::ptrdiff_t)0)) << strCase;
    // a drawn map, relit, goes to the device at once
    if (c.bRelit) {
      _wrpWorldRenderPrefs.wrp_shtShadows = SHT_RECALCULATED;
      _fgl.calls.clear();
      tr.UpdateShadowMap();
      INDEX ctUploads = _fgl.Count("glTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, 64, 64});
      for (const gltest::GLCall *pcall : _fgl.Calls("glTexImage2D")) {
        ctUploads += pcall->adArgs[1] == 0 && pcall->adArgs[3] == 64 && pcall->adArgs[4] == 64;
      }
      EXPECT_EQ(ctUploads, 1) << strCase;
    }
  }
}

/*----------------------------------------------------------------- the editing selection */

// Heights of a metre or two that tell the vertices apart.
UWORD Bumps(INDEX x, INDEX z)
{
  return UWORD((x + 2 * z) % 3);
}

// A brush of 8 x 8 texels whose first byte is 200 at its corner and falls along x and z.
UBYTE BrushByte(INDEX x, INDEX z)
{
  return UBYTE(200 - 10 * x - 3 * z);
}

class SelectionTest : public TerrainRenderTest {
protected:
  CTerrain tr;
  CTextureData tdBrush;
  // from 20 metres above the middle of a 16 x 16 metre terrain every tile is seen at level 0
  CAnyProjection3D aprAbove = View(FLOAT3D(8, 20, 8), 0, -90);
  std::vector<INDEX> aiPlainDraws;

  void SetUp() override
  {
    TerrainRenderTest::SetUp();
    Make(tr, 17, 4, Bumps);
    CreateTexture(tdBrush, 8, 8, TEX_STATIC);
    for (INDEX i = 0; i < 64; i++) {
      tdBrush.td_pulFrames[i] = 0x00BBCC00u | BrushByte(i % 8, i / 8);
    }
    // the terrain's passes end with the shadow map's blending, so that the selection's shows
    _wrpWorldRenderPrefs.wrp_shtShadows = 1;
    Render(tr, aprAbove);
    aiPlainDraws = Draws();
  }

  // The draws after the terrain's own, which a selection adds.
  std::vector<INDEX> SelectionDraws(void)
  {
    const std::vector<INDEX> aiDraws = Draws();
    if (aiDraws.size() < aiPlainDraws.size() || !std::equal(aiPlainDraws.begin(), aiPlainDraws.end(), aiDraws.begin())) {
      ADD_FAILURE() << "the terrain's own draws changed";
      return aiDraws;
    }
    return std::vector<INDEX>(aiDraws.begin() + aiPlainDraws.size(), aiDraws.end());
  }

  // The vertices and colours of the last draw.
  static std::vector<std::pair<GFXVertex4, GFXColor>> LastDrawn(void)
  {
    const size_t iDraw = At("glDrawElements").back();
    const GFXVertex4 *pv = NULL;
    const GFXColor *pcol = NULL;
    for (size_t i = 0; i < iDraw; i++) {
      if (_fgl.calls[i].strName == "glVertexPointer") {
        pv = (const GFXVertex4 *)(uintptr_t)_fgl.calls[i].adArgs[3];
      } else if (_fgl.calls[i].strName == "glColorPointer") {
        pcol = (const GFXColor *)(uintptr_t)_fgl.calls[i].adArgs[3];
      }
    }
    const INDEX ctLocked = (INDEX)_fgl.Calls("glLockArraysEXT").back()->adArgs[1];
    std::vector<std::pair<GFXVertex4, GFXColor>> a;
    for (INDEX i = 0; pv != NULL && pcol != NULL && i < ctLocked; i++) {
      a.push_back({pv[i], pcol[i]});
    }
    return a;
  }
};

TEST_F(SelectionTest, ASelectionIsDrawnOnceAtTheNextRenderOfItsTerrain)
{
  Rect rc = {1, 4, 1, 4};
  ShowSelection(&tr, rc, &tdBrush, 0x11223344, 2.0f);
  EXPECT_TRUE(tr.te_ulFlags & TR_SHOW_SELECTION);
  // the tiles under it take level 0 next time without being queued
  for (INDEX i = 0; i < tr.te_ctTiles; i++) {
    EXPECT_EQ((tr.te_atiTiles[i].tt_ulFlags & TT_FORCE_TOP_LOD) != 0, i == 0 || i == 1 || i == 4 || i == 5) << i;
  }
  EXPECT_EQ(tr.te_aiRegenQueue.Count(), 0);

  // 3 x 3 vertices, 8 triangles, blended by the brush over the selection's colour
  Render(tr, aprAbove);
  EXPECT_EQ(SelectionDraws(), std::vector<INDEX>{24});
  EXPECT_FALSE(tr.te_ulFlags & TR_SHOW_SELECTION);
  const auto aDrawn = LastDrawn();
  ASSERT_EQ(aDrawn.size(), 9u);
  for (const auto &[v, col] : aDrawn) {
    const INDEX x = (INDEX)v.x, z = (INDEX)v.z;
    EXPECT_EQ(v.y, Bumps(x, z));
    EXPECT_EQ((std::vector<INDEX>{col.r, col.g, col.b, col.a}), (std::vector<INDEX>{0x11, 0x22, 0x33, BrushByte(x - 1, z - 1)}));
  }
  const size_t iDraw = At("glDrawElements").back();
  const std::vector<size_t> aiBlend = At("glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
  ASSERT_FALSE(aiBlend.empty());
  EXPECT_LT(aiBlend.back(), iDraw);
  EXPECT_GT(At("glUnlockArraysEXT").back(), iDraw);
  EXPECT_FALSE(GFX_bBlending);
  EXPECT_FALSE(GFX_bAlphaTest);
  EXPECT_FALSE(GFX_abTexture[0]);
  EXPECT_TRUE(At("glPolygonMode", {GL_FRONT_AND_BACK, GL_LINE}).empty());

  // the next render has nothing to show
  Render(tr, aprAbove);
  EXPECT_TRUE(SelectionDraws().empty());
}

// The brush lies from the rectangle's own corner, on the map or off it; its alpha is scaled by
// the strength's size up to 1, in 256ths. A brush narrower than the rectangle shows nothing
// beyond its texels.
TEST_F(SelectionTest, TheBrushAndTheStrengthGiveEachVertexItsAlpha)
{
  const struct {
    const char *strCase;
    Rect rc;
    FLOAT fStrength;
    INDEX iScale;
    size_t ctVertices;
  } aCases[] = {
    {"strength 2", {0, 3, 0, 3}, 2.0f, 256, 9},
    {"strength -0.5", {0, 3, 0, 3}, -0.5f, 128, 9},
    {"strength 0.3", {0, 3, 0, 3}, 0.3f, 76, 9},
    {"left of and above the map", {-1, 2, -2, 2}, 1.0f, 256, 4},
    {"wider than the brush", {5, 15, 0, 2}, 1.0f, 256, 20},
  };
  for (const auto &c : aCases) {
    Rect rc = c.rc;
    ShowSelection(&tr, rc, &tdBrush, 0xFF000000, c.fStrength);
    Render(tr, aprAbove);
    ASSERT_EQ(SelectionDraws().size(), 1u) << c.strCase;
    const auto aDrawn = LastDrawn();
    ASSERT_EQ(aDrawn.size(), c.ctVertices) << c.strCase;
    for (const auto &[v, col] : aDrawn) {
      const INDEX x = (INDEX)v.x - c.rc.rc_iLeft, z = (INDEX)v.z - c.rc.rc_iTop;
      const INDEX iBrush = x < 8 ? BrushByte(x, z) : 0;
      EXPECT_EQ(col.a, (c.iScale * iBrush) >> 8) << c.strCase << " at " << v.x << ", " << v.z;
      EXPECT_EQ(col.r, 0xFF) << c.strCase;
    }
  }
  // the corner texel of 200 at strength 2 and -0.5
  EXPECT_EQ(BrushByte(0, 0), 200);
}

TEST_F(SelectionTest, SelectionsWithoutAWholeGridOrOfAnotherTerrainDrawNothing)
{
  // off the map the clamped rectangle is empty, and as many vertices as it asks for (none) are
  // drawn: the drawing runs and gives no triangle
  const struct {
    Rect rc;
    std::vector<INDEX> aiDraws;
  } acases[] = {
    {{2, 3, 0, 5}, {}},          // one vertex wide: no triangles, fewer vertices than asked
    {{5, 3, 0, 4}, {}},          // inverted
    {{5, 3, 4, 2}, {}},          // inverted both ways, a positive count all the same
    {{20, 30, 20, 30}, {0}},     // off the map
  };
  for (const auto &c : acases) {
    Rect rc = c.rc;
    ShowSelection(&tr, rc, &tdBrush, 0xFFFFFFFF, 1.0f);
    Render(tr, aprAbove);
    EXPECT_EQ(SelectionDraws(), c.aiDraws) << c.rc.rc_iLeft << ", " << c.rc.rc_iTop;
    // no triangles are no quads either, whatever the extraction held before
    EXPECT_TRUE(_fgl.Calls("glDrawArrays").empty()) << c.rc.rc_iLeft << ", " << c.rc.rc_iTop;
    EXPECT_FALSE(tr.te_ulFlags & TR_SHOW_SELECTION);
  }

  // the selection stored last belongs to another terrain
  CTerrain trOther;
  Make(trOther, 17, 4);
  Rect rc = {0, 3, 0, 3};
  ShowSelection(&tr, rc, &tdBrush, 0xFFFFFFFF, 1.0f);
  ShowSelection(&trOther, rc, &tdBrush, 0xFFFFFFFF, 1.0f);
  Render(tr, aprAbove);
  EXPECT_TRUE(SelectionDraws().empty());
  EXPECT_FALSE(tr.te_ulFlags & TR_SHOW_SELECTION);
  Render(trOther, aprAbove);
  EXPECT_EQ(Draws().back(), 24);
}

// Points go through the renderer's selected vertices; a wireframe draws lines with depth bias
// and puts fill and no bias back.
TEST_F(SelectionTest, PointsAndWireframesDrawTheSameVertices)
{
  Rect rc = {0, 3, 0, 3};
  ShowSelection(&tr, rc, &tdBrush, 0x10203000, 1.0f, SF_POINTS);
  Render(tr, aprAbove);
  EXPECT_TRUE(SelectionDraws().empty());
  EXPECT_EQ(_fgl.Count("glPointSize", {3}), 9);
  EXPECT_EQ(_fgl.Count("glColor4ubv", {0x10, 0x20, 0x30, 200}), 1);
  EXPECT_EQ(_fgl.Count("glVertex3f", {2, (double)Bumps(2, 1), 1}), 1);

  ShowSelection(&tr, rc, &tdBrush, 0x10203000, 1.0f, SF_WIREFRAME);
  Render(tr, aprAbove);
  EXPECT_EQ(SelectionDraws(), std::vector<INDEX>{24});
  const size_t iDraw = At("glDrawElements").back();
  const std::vector<size_t> aiLine = At("glPolygonMode", {GL_FRONT_AND_BACK, GL_LINE});
  const std::vector<size_t> aiFill = At("glPolygonMode", {GL_FRONT_AND_BACK, GL_FILL});
  ASSERT_EQ(aiLine.size(), 1u);
  ASSERT_FALSE(aiFill.empty());
  EXPECT_LT(aiLine[0], iDraw);
  EXPECT_GT(aiFill.back(), iDraw);
  const std::vector<size_t> aiBiasOn = At("glEnable", {GL_POLYGON_OFFSET_LINE});
  const std::vector<size_t> aiBiasOff = At("glDisable", {GL_POLYGON_OFFSET_LINE});
  ASSERT_FALSE(aiBiasOn.empty());
  ASSERT_FALSE(aiBiasOff.empty());
  EXPECT_LT(aiBiasOn.back(), iDraw);
  EXPECT_GT(aiBiasOff.back(), iDraw);
  EXPECT_EQ(LastDrawn().size(), 9u);
}

/*----------------------------------------------------------------- edits at the render */

// 4 x 4 tiles of 8 quads, levels 0 to 2; from (4, 10, 52) tile 0 is at level 1. A mask edit
// there leaves the global top map to the render that rebakes the tile's own: the tile takes
// level 0 at the first and comes back to level 1 at the second.
TEST_F(TerrainRenderTest, AMaskEditOnAMiddleLevelTileRebakesTheGlobalTopMapWithTheTile)
{
  CTerrain tr;
  Make(tr, 33, 8);
  CAnyProjection3D apr = View(FLOAT3D(4, 10, 52), 0, 0);
  Render(tr, apr);
  ASSERT_EQ(tr.te_atiTiles[0].tt_iLod, 1);

  const INDEX ctGlobalBakes = ctGlobalTopMaps, ctTileBakes = ctGeneratedTopMaps;
  Rect rc = {1, 3, 1, 3};
  UWORD auwMask[4] = {0, 0, 0, 0};
  SetBufferForEditing(&tr, auwMask, rc, BT_LAYER_MASK, 0);
  EXPECT_TRUE(tr.te_ulFlags & TR_UPDATE_TOPMAP);
  EXPECT_EQ(ctGlobalTopMaps, ctGlobalBakes);

  Render(tr, apr);
  EXPECT_EQ(tr.te_atiTiles[0].tt_iLod, 0);
  EXPECT_EQ(ctGlobalTopMaps, ctGlobalBakes);
  EXPECT_TRUE(tr.te_ulFlags & TR_UPDATE_TOPMAP);

  Render(tr, apr);
  EXPECT_EQ(tr.te_atiTiles[0].tt_iLod, 1);
  EXPECT_EQ(ctGeneratedTopMaps - ctTileBakes, 1);
  EXPECT_EQ(ctGlobalTopMaps - ctGlobalBakes, 1);
  EXPECT_FALSE(tr.te_ulFlags & TR_UPDATE_TOPMAP);
}

// The tiles that come to level 1 together each get their own top map (256 x 256 texels) baked
// in the regeneration of that render, before the frame is drawn, and are drawn with it: its
// texture bound, laid over the tile alone. The next render, with no level changed, bakes none.
TEST_F(TerrainRenderTest, EveryTileTopMapIsBakedInTheRegenerationThatNeedsIt)
{
  CTerrain tr;
  Make(tr, 33, 8);
  CAnyProjection3D apr = View(FLOAT3D(4, 10, 52), 0, 0);
  const INDEX ctBakes = ctGeneratedTopMaps;
  Render(tr, apr);
  std::set<double> setBound;
  for (size_t iDraw : At("glDrawElements")) {
    setBound.insert(BoundBefore(iDraw));
  }
  INDEX ctMiddle = 0;
  for (INDEX iTile = 0; iTile < tr.te_ctTiles; iTile++) {
    CTerrainTile &tt = tr.te_atiTiles[iTile];
    if (tt.tt_iLod != 1) {
      continue;
    }
    ctMiddle++;
    const TileArrays &ta = tr.te_aahArrayHolders[1].ah_ataArrays[tt.tt_iArrayIndex];
    ASSERT_NE(ta.ta_ptdTopMap, nullptr) << iTile;
    EXPECT_NE(ta.ta_ptdTopMap->td_ulName, 0u) << iTile;
    EXPECT_EQ(setBound.count(ta.ta_ptdTopMap->td_ulName), 1u) << iTile;
    // the tile's own coordinates: its first vertex at the top map's corner
    EXPECT_EQ(ta.ta_auvTexCoords[0].u, 0.0f) << iTile;
    EXPECT_EQ(ta.ta_auvTexCoords[0].v, 0.0f) << iTile;
  }
  ASSERT_GE(ctMiddle, 3);
  EXPECT_EQ(ctGeneratedTopMaps - ctBakes, ctMiddle);
  Render(tr, apr);
  EXPECT_EQ(ctGeneratedTopMaps - ctBakes, ctMiddle);
}

// A world is read before the display mode starts (the host loads its level first): a terrain's
// shadow map keeps its texels until a device can take them, and the first bind then uploads
// it, with no word of missing frames.
TEST_F(TerrainRenderTest, AShadowMapReadBeforeTheDeviceRunsIsUploadedOnceItDoes)
{
  CTerrain trSource;
  terraintest::MakeTerrain(trSource, 33, 8);
  CTMemoryStream strm;
  trSource.Write_t(&strm);
  strm.SetPos_t(0);
  _pGfx->gl_eCurrentAPI = GAT_NONE;
  GFX_SetFunctionPointers(GAT_NONE);
  CTerrain tr;
  ASSERT_EQ(streamtest::Thrown([&] { tr.Read_t(&strm); }), "");
  _pGfx->gl_eCurrentAPI = GAT_OGL;
  GFX_SetFunctionPointers(GAT_OGL);
  ASSERT_NE(tr.te_tdShadowMap.td_pulFrames, nullptr);
  streamtest::CaptureConsole();
  _fgl.calls.clear();
  tr.te_tdShadowMap.SetAsCurrent();
  EXPECT_EQ(std::string(con_strCapture.str_String).find("has no frames"), std::string::npos) << con_strCapture.str_String;
  EXPECT_GE(_fgl.Count("glTexImage2D"), 1);
}

}  // namespace
}  // namespace terrainrendercases
