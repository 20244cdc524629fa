// The terrain services of the editing tools: the layer list, height maps as images, edit
// buffers with the tiles they queue and the shadow and top maps they renew, and the tiles a
// rectangle touches. The selection's drawing is in TerrainRenderCases.cpp. Part of the terrain
// test program.

#include "TerrainTestSupport.h"

#include <Engine/Base/Memory.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/Terrain/TerrainEditing.h>
#include <Engine/Terrain/TerrainMisc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

using streamtest::Fnm;
using streamtest::Thrown;

namespace {

class TerrainEditingTest : public terraintest::TerrainFixture {
protected:
  // Layers A, B and C over a terrain, each with its name and its own mask byte at cell 0.
  static void ThreeLayers(CTerrain &tr)
  {
    terraintest::MakeTerrain(tr, 9, 4);
    for (INDEX i = 1; i < 3; i++) {
      tr.AddLayer_t(Fnm(terraintex::DEFAULT_TEXTURE), LT_NORMAL, FALSE);
    }
    for (INDEX i = 0; i < 3; i++) {
      tr.GetLayer(i).tl_strName = CTString(std::string(1, char('A' + i)).c_str());
      tr.GetLayer(i).tl_pubMask[0] = UBYTE(10 + i);
    }
  }

  // The names of the layers in order, each checked against the mask it came with.
  static std::string Names(CTerrain &tr)
  {
    std::string str;
    for (INDEX i = 0; i < tr.te_atlLayers.Count(); i++) {
      const std::string strName = tr.GetLayer(i).tl_strName.str_String;
      EXPECT_EQ(tr.GetLayer(i).tl_pubMask[0], 10 + strName[0] - 'A') << strName;
      str += strName;
    }
    return str;
  }

  // The tiles in the regeneration queue.
  static std::set<INDEX> Queued(CTerrain &tr)
  {
    const INDEX *pi = tr.te_aiRegenQueue.sa_pElements;
    return std::set<INDEX>(pi, pi + tr.te_aiRegenQueue.Count());
  }

  // The tiles carrying all of the flags.
  static std::set<INDEX> Flagged(CTerrain &tr, ULONG ulFlags)
  {
    std::set<INDEX> set;
    for (INDEX i = 0; i < tr.te_ctTiles; i++) {
      if ((tr.te_atiTiles[i].tt_ulFlags & ulFlags) == ulFlags) {
        set.insert(i);
      }
    }
    return set;
  }

  // Every tile built and its flags and the queue emptied, so that an edit shows what it adds.
  static void Settle(CTerrain &tr)
  {
    tr.ReGenerate();
    for (INDEX i = 0; i < tr.te_ctTiles; i++) {
      tr.te_atiTiles[i].tt_ulFlags = 0;
    }
    tr.ClearRegenList();
    tr.te_ulFlags = TR_REGENERATE;
    _ptrTerrain = NULL;
  }
};

// An image of that size and depth whose pixel i has bytes i * 7, i * 13 + 1, and 99 beyond.
void WriteImage(const char *strName, INDEX iWidth, INDEX iHeight, INDEX iBits = 24)
{
  const INDEX ctBytes = iBits / 8;
  UBYTE *pub = (UBYTE *)AllocMemory(iWidth * iHeight * ctBytes);
  for (INDEX i = 0; i < iWidth * iHeight; i++) {
    pub[i * ctBytes] = UBYTE(i * 7);
    pub[i * ctBytes + 1] = UBYTE(i * 13 + 1);
    for (INDEX j = 2; j < ctBytes; j++) {
      pub[i * ctBytes + j] = 99;
    }
  }
  CImageInfo ii;
  ii.Attach(pub, iWidth, iHeight, iBits);
  ii.SaveTGA_t(Fnm(strName));
}

// A picture of one byte a pixel, a one-plane PCX, whose pixel i is i * 7; each byte is written
// as a run of one.
void WriteOnePlanePCX(const char *strName, INDEX iSide)
{
  std::vector<UBYTE> aub(128, 0);
  aub[0] = 10;   // the maker
  aub[1] = 5;
  aub[2] = 1;
  aub[3] = 8;    // bits a plane
  aub[8] = aub[10] = UBYTE(iSide - 1);   // the last column and row
  aub[65] = 1;   // planes
  aub[66] = UBYTE(iSide);   // bytes a line
  for (INDEX i = 0; i < iSide * iSide; i++) {
    aub.push_back(0xC1);
    aub.push_back(UBYTE(i * 7));
  }
  CTFileStream strm;
  strm.Create_t(Fnm(strName));
  strm.Write_t(aub.data(), (SLONG)aub.size());
}

std::vector<UWORD> Heights(const CTerrain &tr)
{
  return std::vector<UWORD>(tr.te_puwHeightMap, tr.te_puwHeightMap + tr.te_iHeightMapWidth * tr.te_iHeightMapHeight);
}

// The buffer's values, freed; empty for NULL.
std::vector<UWORD> Taken(UWORD *puw, INDEX ctValues)
{
  std::vector<UWORD> auw;
  if (puw != NULL) {
    auw.assign(puw, puw + ctValues);
    FreeMemory(puw);
  }
  return auw;
}

/*----------------------------------------------------------------- the layer list */

TEST_F(TerrainEditingTest, LayersMoveAndGoAwayInsideTheListOnly)
{
  {
    CTerrain tr;
    terraintest::MakeTerrain(tr, 9, 4);
    tr.RemoveLayer(0, FALSE);
    EXPECT_EQ(tr.te_atlLayers.Count(), 1);
    EXPECT_EQ(tr.SetLayerIndex(0, 1, FALSE), 0);
    EXPECT_EQ(tr.te_atlLayers.Count(), 1);
  }

  const struct {
    const char *strCase;
    std::function<INDEX(CTerrain &)> fnDo;   // the operation and what it returns, -99 for none
    const char *strOrder;
    INDEX iReturned;
  } aCases[] = {
    {"remove the middle", [](CTerrain &tr) { tr.RemoveLayer(1, FALSE); return -99; }, "AC", -99},
    {"remove the last", [](CTerrain &tr) { tr.RemoveLayer(2, FALSE); return -99; }, "AB", -99},
    {"remove past the end", [](CTerrain &tr) { tr.RemoveLayer(3, FALSE); return -99; }, "ABC", -99},
    {"remove before the start", [](CTerrain &tr) { tr.RemoveLayer(-1, FALSE); return -99; }, "ABC", -99},
    {"last to first", [](CTerrain &tr) { return tr.SetLayerIndex(2, 0, FALSE); }, "CAB", 0},
    {"first to last", [](CTerrain &tr) { return tr.SetLayerIndex(0, 2, FALSE); }, "BCA", 2},
    {"first to middle", [](CTerrain &tr) { return tr.SetLayerIndex(0, 1, FALSE); }, "BAC", 1},
    {"onto itself", [](CTerrain &tr) { return tr.SetLayerIndex(1, 1, FALSE); }, "ABC", 1},
    {"from outside", [](CTerrain &tr) { return tr.SetLayerIndex(5, 0, FALSE); }, "ABC", 5},
    // a place past the end would be written beyond the list
    {"to outside", [](CTerrain &tr) { return tr.SetLayerIndex(0, 7, FALSE); }, "ABC", 0},
  };
  for (const auto &c : aCases) {
    CTerrain tr;
    ThreeLayers(tr);
    EXPECT_EQ(c.fnDo(tr), c.iReturned) << c.strCase;
    EXPECT_EQ(Names(tr), c.strOrder) << c.strCase;
  }

  // with the flag the terrain is rebuilt: every tile regenerated, level-0 tiles with a layer each
  CTerrain tr;
  ThreeLayers(tr);
  ASSERT_GT(tr.te_aiRegenQueue.Count(), 0);
  tr.RemoveLayer(0, TRUE);
  EXPECT_EQ(Names(tr), "BC");
  EXPECT_EQ(tr.te_aiRegenQueue.Count(), 0);
  _ptrTerrain = &tr;
  EXPECT_EQ(tr.te_atiTiles[0].tt_iLod, 0);
  EXPECT_EQ(tr.te_atiTiles[0].GetTileLayers().Count(), 2);
  EXPECT_EQ(tr.SetLayerIndex(1, 0, TRUE), 0);
  EXPECT_EQ(Names(tr), "CB");
  EXPECT_EQ(tr.te_aiRegenQueue.Count(), 0);
}

/*----------------------------------------------------------------- height maps as images */

TEST_F(TerrainEditingTest, HeightMapsComeInFromImagesOfTheirSize)
{
  // every tile at its coarsest level, which bakes no tile top map
  _vViewerAbs = FLOAT3D(0, 100000, 0);
  // the first byte times 256, or the first two bytes, at any depth
  for (INDEX iBits : {24, 32}) {
    WriteImage("Heights.tga", 257, 257, iBits);
    for (BOOL b16Bit : {FALSE, TRUE}) {
      const std::string strCase = std::to_string(iBits) + " bits, 16-bit " + std::to_string(b16Bit);
      CTerrain tr;
      terraintest::MakeTerrain(tr, 9, 8);
      tr.ImportHeightMap_t(Fnm("Heights.tga"), b16Bit);
      ASSERT_EQ(tr.te_iHeightMapWidth, 257) << strCase;
      INDEX ctWrong = 0;
      for (INDEX i = 0; i < 257 * 257; i++) {
        const UWORD uwExpected = b16Bit ? UWORD(UBYTE(i * 7) | UBYTE(i * 13 + 1) << 8) : UWORD(UBYTE(i * 7) << 8);
        ctWrong += tr.te_puwHeightMap[i] != uwExpected;
      }
      EXPECT_EQ(ctWrong, 0) << strCase;
      EXPECT_EQ(_ptrTerrain, nullptr) << strCase;
    }
  }

  // a smaller image resizes the terrain and rebuilds it, its global top map with it
  WriteImage("Small.tga", 129, 129);
  CTerrain tr;
  terraintest::MakeTerrain(tr, 257, 32);
  const INDEX ctGlobalBakes = ctGlobalTopMaps;
  tr.ImportHeightMap_t(Fnm("Small.tga"), FALSE);
  EXPECT_EQ(tr.te_iHeightMapWidth, 129);
  EXPECT_EQ(tr.te_iHeightMapHeight, 129);
  EXPECT_EQ(tr.GetLayer(0).tl_iMaskWidth, 129);
  EXPECT_EQ(tr.te_ctTiles, 16);
  EXPECT_EQ(tr.te_aiRegenQueue.Count(), 0);
  EXPECT_EQ(ctGlobalTopMaps - ctGlobalBakes, 1);
  EXPECT_EQ(tr.te_puwHeightMap[128 * 129 + 128], UBYTE((129 * 129 - 1) * 7) << 8);
}

// A pixel of one byte takes the next pixel's as its high byte; the last has none after it.
TEST_F(TerrainEditingTest, A16BitImportOfAOneBytePictureStopsAtItsEnd)
{
  WriteOnePlanePCX("Heights.pcx", 17);
  CTerrain tr;
  terraintest::MakeTerrain(tr, 17, 4);
  tr.ImportHeightMap_t(Fnm("Heights.pcx"), TRUE);
  const std::vector<UWORD> auw = Heights(tr);
  ASSERT_EQ(auw.size(), 17u * 17u);
  for (INDEX i = 0; i + 1 < 17 * 17; i++) {
    ASSERT_EQ(auw[i], UWORD(UBYTE(i * 7) | UBYTE((i + 1) * 7) << 8)) << i;
  }
  EXPECT_EQ(auw.back(), UBYTE((17 * 17 - 1) * 7));
}

TEST_F(TerrainEditingTest, ImagesTheTerrainCannotHoldChangeNothing)
{
  const struct {
    INDEX iWidth, iHeight;
    const char *strMessage;
  } aCases[] = {
    {256, 256, "Invalid terrain width or height"},
    {257, 256, "Invalid terrain width or height"},
    {257, 129, "Only terrains with same width and height are supported in this version"},
    // wider than any terrain, and too small for one
    {8193, 5, "Invalid terrain width or height"},
    {3, 3, "Invalid terrain width or height"},
  };
  CTerrain tr;
  terraintest::MakeTerrain(tr, 17, 4, [](INDEX x, INDEX z) { return UWORD(x * 100 + z); });
  const std::vector<UWORD> auwBefore = Heights(tr);
  for (const auto &c : aCases) {
    WriteImage("Wrong.tga", c.iWidth, c.iHeight);
    EXPECT_EQ(Thrown([&] { tr.ImportHeightMap_t(Fnm("Wrong.tga"), FALSE); }), c.strMessage) << c.iWidth;
    EXPECT_EQ(tr.te_iHeightMapWidth, 17) << c.iWidth;
    EXPECT_EQ(Heights(tr), auwBefore) << c.iWidth;
    EXPECT_EQ(_ptrTerrain, nullptr) << c.iWidth;
  }
  // the reader's own failure comes through
  EXPECT_NE(Thrown([&] { tr.ImportHeightMap_t(Fnm("Missing.tga"), FALSE); }), "");
  EXPECT_EQ(Heights(tr), auwBefore);
}

TEST_F(TerrainEditingTest, ExportedHeightMapsReadBackAsImagesAndHeights)
{
  CTerrain tr;
  terraintest::MakeTerrain(tr, 17, 4, [](INDEX x, INDEX z) { return UWORD(x * 3001 + z * 17 + 5); });
  for (BOOL b16Bit : {FALSE, TRUE}) {
    tr.ExportHeightMap_t(Fnm("Out.tga"), b16Bit);
    CImageInfo ii;
    ii.LoadAnyGfxFormat_t(Fnm("Out.tga"));
    ASSERT_EQ(ii.ii_iBitsPerPixel, 32);
    ASSERT_EQ(ii.ii_pixWidth, 17);
    ASSERT_EQ(ii.ii_pixHeight, 17);
    INDEX ctWrong = 0;
    for (INDEX i = 0; i < 17 * 17; i++) {
      const UWORD uw = tr.te_puwHeightMap[i];
      const UBYTE *pub = ii.ii_pubPicture + 4 * i;
      const UBYTE aubExpected[4] = {UBYTE(b16Bit ? uw : uw >> 8), UBYTE(b16Bit ? uw >> 8 : 0), 0, 0};
      ctWrong += memcmp(pub, aubExpected, 4) != 0;
    }
    EXPECT_EQ(ctWrong, 0) << b16Bit;
  }

  // what goes out in 16 bits comes back the same
  CTerrain trIn;
  terraintest::MakeTerrain(trIn, 9, 4);
  trIn.ImportHeightMap_t(Fnm("Out.tga"), TRUE);
  EXPECT_EQ(Heights(trIn), Heights(tr));
}

/*----------------------------------------------------------------- buffers */

// Heights 10, 20, ... along the first row and 1000 more a row; layer 1 holds 128 at (1, 0); the
// edge map a hole at (2, 0) and a 7 at (3, 0).
class EditBufferTest : public TerrainEditingTest {
protected:
  CTerrain tr;
  void SetUp() override
  {
    TerrainFixture::SetUp();
    terraintest::MakeTerrain(tr, 9, 4, [](INDEX x, INDEX z) { return UWORD(10 * (x + 1) + 1000 * z); });
    tr.AddLayer_t(Fnm(terraintex::DEFAULT_TEXTURE), LT_NORMAL, FALSE).tl_pubMask[1] = 128;
    tr.te_pubEdgeMap[2] = 0;
    tr.te_pubEdgeMap[3] = 7;
    Settle(tr);
  }
};

TEST_F(EditBufferTest, BuffersHoldTheNearestCellsOfTheMap)
{
  const struct {
    const char *strCase;
    Rect rc;
    INDEX iType, iLayer;
    std::vector<UWORD> auwExpected;
  } aCases[] = {
    {"left of the map", {-2, 2, 0, 1}, BT_HEIGHT_MAP, -1, {10, 10, 10, 20}},
    {"past the far corner", {7, 10, 8, 10}, BT_HEIGHT_MAP, -1, {8080, 8090, 8090, 8080, 8090, 8090}},
    {"above the map", {3, 4, -1, 2}, BT_HEIGHT_MAP, -1, {40, 40, 1040}},
    {"a layer's mask", {0, 3, 0, 1}, BT_LAYER_MASK, 1, {0, 32896, 0}},
    {"the base layer's", {0, 2, 0, 1}, BT_LAYER_MASK, 0, {65535, 65535}},
    {"edges", {1, 5, 0, 1}, BT_EDGE_MAP, -1, {1, 0, 0, 1}},
  };
  for (const auto &c : aCases) {
    Rect rc = c.rc;
    const INDEX ctValues = (rc.rc_iRight - rc.rc_iLeft) * (rc.rc_iBottom - rc.rc_iTop);
    EXPECT_EQ(Taken(GetBufferForEditing(&tr, rc, (BufferType)c.iType, c.iLayer), ctValues), c.auwExpected) << c.strCase;
  }
  // a type it does not know gets its buffer, unfilled
  Rect rc = {0, 3, 0, 2};
  UWORD *puw = GetBufferForEditing(&tr, rc, (BufferType)7, -1);
  EXPECT_NE(puw, nullptr);
  FreeMemory(puw);
}

TEST_F(EditBufferTest, BuffersGoBackIntoTheMapAndQueueTheirTiles)
{
  // in the editor without live shadows an update of the shadow map only waits for them
  terraintest::EditorShadows es(1);
  // cells off the map are skipped while the buffer moves on; heights refit boxes and relight
  Rect rcHeights = {-1, 2, -1, 1};
  UWORD auwHeights[] = {1, 2, 3, 4, 5, 6};
  SetBufferForEditing(&tr, auwHeights, rcHeights, BT_HEIGHT_MAP);
  EXPECT_EQ(tr.te_puwHeightMap[0], 5);
  EXPECT_EQ(tr.te_puwHeightMap[1], 6);
  EXPECT_EQ(tr.te_puwHeightMap[2], 30);
  EXPECT_EQ(tr.te_puwHeightMap[9], 1010);
  EXPECT_EQ(Queued(tr), (std::set<INDEX>{0}));
  EXPECT_EQ(Flagged(tr, TT_QUADTREE_UPDATE | TT_FORCE_TOP_LOD), (std::set<INDEX>{0}));
  EXPECT_TRUE(tr.te_ulFlags & TR_UPDATE_SHADOWMAP);

  // edges: any value but 0 is solid; they queue the tiles to take level 0 and bake their top maps
  Settle(tr);
  Rect rcEdges = {3, 6, 4, 5};
  UWORD auwEdges[] = {0, 7, 65535};
  SetBufferForEditing(&tr, auwEdges, rcEdges, BT_EDGE_MAP);
  EXPECT_EQ(tr.te_pubEdgeMap[3 + 4 * 9], 0);
  EXPECT_EQ(tr.te_pubEdgeMap[4 + 4 * 9], 255);
  EXPECT_EQ(tr.te_pubEdgeMap[5 + 4 * 9], 255);
  const std::set<INDEX> setAll = {0, 1, 2, 3};
  EXPECT_EQ(Queued(tr), setAll);
  EXPECT_EQ(Flagged(tr, TT_FORCE_TOP_LOD | TT_TOPMAP_UPDATE), setAll);
  EXPECT_EQ(Flagged(tr, TT_QUADTREE_UPDATE), std::set<INDEX>{});
  EXPECT_FALSE(tr.te_ulFlags & TR_UPDATE_SHADOWMAP);

  // a mask comes out and goes back by its high byte
  Settle(tr);
  Rect rcMask = {1, 2, 0, 1};
  UWORD *puwMask = GetBufferForEditing(&tr, rcMask, BT_LAYER_MASK, 1);
  ASSERT_EQ(puwMask[0], 32896);
  tr.GetLayer(1).tl_pubMask[1] = 0;
  SetBufferForEditing(&tr, puwMask, rcMask, BT_LAYER_MASK, 1);
  FreeMemory(puwMask);
  EXPECT_EQ(tr.GetLayer(1).tl_pubMask[1], 128);
  EXPECT_EQ(Queued(tr), (std::set<INDEX>{0}));
  EXPECT_EQ(Flagged(tr, TT_FORCE_TOP_LOD | TT_TOPMAP_UPDATE), (std::set<INDEX>{0}));
}

// An inverted or empty rectangle, one too large to hand out, a layer not in the list: no buffer
// and nothing written. A rectangle still flags the tiles its box touches, as any edit does; a
// layer not in the list and a type it does not know queue nothing.
TEST_F(EditBufferTest, BadRectanglesAndLayersGiveAndTakeNothing)
{
  const struct {
    const char *strCase;
    Rect rc;
    BufferType bt;
    INDEX iLayer;
  } aCases[] = {
    {"inverted", {3, 1, 0, 2}, BT_HEIGHT_MAP, -1},
    {"inverted both ways", {3, 1, 2, 0}, BT_HEIGHT_MAP, -1},
    {"empty", {2, 2, 0, 3}, BT_EDGE_MAP, -1},
    {"too large", {-2000000000, 2000000000, 0, 1}, BT_HEIGHT_MAP, -1},
    {"the widest rows", {INT_MIN, INT_MAX, INT_MIN, INT_MAX}, BT_HEIGHT_MAP, -1},
    {"layer past the list", {0, 2, 0, 2}, BT_LAYER_MASK, 2},
    {"layer before it", {0, 2, 0, 2}, BT_LAYER_MASK, -1},
  };
  // an update of the shadow map would wait under its flag
  terraintest::EditorShadows es(1);
  const std::vector<UWORD> auwBefore = Heights(tr);
  UWORD auwValues[16] = {};
  for (const auto &c : aCases) {
    Rect rc = c.rc;
    EXPECT_EQ(GetBufferForEditing(&tr, rc, c.bt, c.iLayer), nullptr) << c.strCase;
    SetBufferForEditing(&tr, auwValues, rc, c.bt, c.iLayer);
    EXPECT_EQ(Heights(tr), auwBefore) << c.strCase;
    EXPECT_EQ(tr.GetLayer(1).tl_pubMask[1], 128) << c.strCase;
  }
  // an empty rectangle on the map still flags the tiles at its edge for a new top map
  Settle(tr);
  Rect rcEmpty = {2, 2, 0, 3};
  SetBufferForEditing(&tr, auwValues, rcEmpty, BT_EDGE_MAP, -1);
  EXPECT_NE(tr.te_aiRegenQueue.Count(), 0);

  Settle(tr);
  const INDEX ctGlobalBakes = ctGlobalTopMaps;
  for (INDEX iLayer : {2, -1}) {
    Rect rcLayer = {0, 2, 0, 2};
    SetBufferForEditing(&tr, auwValues, rcLayer, BT_LAYER_MASK, iLayer);
    EXPECT_EQ(tr.te_aiRegenQueue.Count(), 0) << iLayer;
  }
  Rect rc = {0, 2, 0, 2};
  SetBufferForEditing(&tr, auwValues, rc, (BufferType)7);
  EXPECT_EQ(Heights(tr), auwBefore);
  EXPECT_EQ(tr.te_aiRegenQueue.Count(), 0);
  EXPECT_FALSE(tr.te_ulFlags & TR_UPDATE_SHADOWMAP);
  EXPECT_EQ(ctGlobalTopMaps, ctGlobalBakes);
}

// In the world editor with live shadows a height edit relights the shadow map under its box at
// once. This terrain has no world and so no light: relit texels clear, the others keep what
// they held. A texel spans a little more than a cell, so the box's texels reach at most one
// beyond its cells.
TEST_F(TerrainEditingTest, AHeightEditInTheEditorRelightsOnlyItsBox)
{
  terraintest::EditorShadows es;
  CTerrain tr;
  terraintest::MakeTerrain(tr, 33, 8);
  Settle(tr);
  const INDEX iWidth = tr.GetShadowMapWidth();
  ASSERT_EQ(iWidth, 32);
  ASSERT_EQ(tr.GetShadowMapHeight(), 32);
  ULONG *pulTexels = tr.te_tdShadowMap.td_pulFrames;
  ASSERT_NE(pulTexels, nullptr);
  std::fill(pulTexels, pulTexels + 32 * 32, 0x55555555UL);

  Rect rc = {4, 8, 10, 12};
  UWORD auwHeights[8] = {100, 200, 300, 400, 500, 600, 700, 800};
  SetBufferForEditing(&tr, auwHeights, rc, BT_HEIGHT_MAP);
  EXPECT_FALSE(tr.te_ulFlags & TR_UPDATE_SHADOWMAP);
  INDEX ctCleared = 0;
  for (INDEX z = 0; z < 32; z++) {
    for (INDEX x = 0; x < 32; x++) {
      const ULONG ulTexel = pulTexels[x + z * iWidth];
      const bool bUnder = x >= 4 && x < 8 && z >= 10 && z < 12;
      const bool bNear = x >= 3 && x < 9 && z >= 9 && z < 13;
      ctCleared += ulTexel == 0;
      if (bUnder) {
        EXPECT_EQ(ulTexel, 0u) << x << ", " << z;
      } else if (!bNear) {
        EXPECT_EQ(ulTexel, 0x55555555UL) << x << ", " << z;
      }
    }
  }
  EXPECT_GE(ctCleared, 8);
}

/*----------------------------------------------------------------- tiles an edit touches */

// 4 x 4 tiles of 4 quads: tile (column, row) spans x and z from 4 * column to 4 * column + 4.
TEST_F(TerrainEditingTest, FlagsGoToTheTilesARectangleTouches)
{
  CTerrain tr;
  terraintest::MakeTerrain(tr, 17, 4, [](INDEX x, INDEX z) { return UWORD(x * 40 + z * 3); });
  Settle(tr);
  const struct {
    const char *strCase;
    Rect rc;
    std::set<INDEX> setTiles;
  } aCases[] = {
    {"inside one tile", {5, 7, 5, 7}, {5}},
    {"touching the next column", {1, 4, 1, 2}, {0, 1}},
    {"a whole tile touches its ring", {4, 8, 4, 8}, {0, 1, 2, 4, 5, 6, 8, 9, 10}},
    {"the last corner", {16, 17, 16, 17}, {15}},
    {"off the map", {20, 30, 0, 3}, {}},
  };
  const ULONG ulFlags = 0x80000000;
  for (const auto &c : aCases) {
    for (BOOL bQueue : {FALSE, TRUE}) {
      Settle(tr);
      Rect rc = c.rc;
      AddFlagsToTilesInRect(&tr, rc, ulFlags, bQueue);
      EXPECT_EQ(Flagged(tr, ulFlags), c.setTiles) << c.strCase;
      EXPECT_EQ(Queued(tr), bQueue ? c.setTiles : std::set<INDEX>{}) << c.strCase;
    }
  }
}

// 2 x 2 tiles of 8 quads, levels 0 to 2, 32 metres a level: the level counts from the box's
// centre, (4, 0, 4) for tile 0, without the 5.66 metres of its half diagonal that the tiles'
// own levels take off.
TEST_F(TerrainEditingTest, TheGlobalTopMapIsRebuiltAtOnceUnlessAMiddleLevelTileWillBakeIt)
{
  const struct {
    const char *strCase;
    FLOAT3D vViewer;
    BOOL bDeferred;
  } aCases[] = {
    {"level 0", FLOAT3D(4, 0, 4), FALSE},
    {"level 1", FLOAT3D(4, 0, 4 + 36), TRUE},
    {"level 2", FLOAT3D(4, 0, 4 + 66), FALSE},
    {"far away", FLOAT3D(4, 0, 4 + 5000), FALSE},
  };
  for (const auto &c : aCases) {
    CTerrain tr;
    terraintest::MakeTerrain(tr, 17, 8);
    Settle(tr);
    _vViewerAbs = c.vViewer;
    const INDEX ctGlobalBakes = ctGlobalTopMaps;
    Rect rc = {1, 3, 1, 3};
    UpdateTerrainGlobalTopMap(&tr, rc);
    EXPECT_EQ(ctGlobalTopMaps - ctGlobalBakes, c.bDeferred ? 0 : 1) << c.strCase;
    EXPECT_EQ((tr.te_ulFlags & TR_UPDATE_TOPMAP) != 0, c.bDeferred) << c.strCase;
  }
}

}  // namespace
