// Terrain top maps, seen as the device receives them from the recording fake: the mask blend of
// normal layers in integers, the edge map as alpha, atlas tiles with their mirror and exchange
// bits, the dither of the chain, and the buffer the bakes share.

#include "TerrainTestSupport.h"
#include "../Graphics/GLTestSupport.h"

#include <Engine/Base/Memory.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/Terrain/TerrainEditing.h>
#include <Engine/Terrain/TerrainMisc.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using gltest::_fgl;
using streamtest::Fnm;

namespace {

const char *WHITE_TEXTURE = "Textures/TopMap/White.tex";
const char *GREY_TEXTURE = "Textures/TopMap/Grey.tex";
const char *COLUMNS_TEXTURE = "Textures/TopMap/Columns.tex";
const char *TOPMAP_ATLAS_TEXTURE = "Textures/TopMap/Atlas.tex";

// A texel as the top map holds it: bytes r, g, b, a.
constexpr ULONG Rgba(ULONG r, ULONG g, ULONG b, ULONG a)
{
  return r | g << 8 | b << 16 | a << 24;
}

// What the dither of a top map (at most 6 on each byte) leaves of a texel.
ULONG Coarse(ULONG ul)
{
  return ul & 0xF0F0F0F0;
}

// Atlas of 2 x 2 tiles of 4 x 4 texels: red counts the column within the tile, green its row,
// blue the tile; tile 3's first column has alpha 128, its other texels 129.
ULONG AtlasTexel(INDEX x, INDEX y)
{
  const INDEX iTile = (x / 4) + 2 * (y / 4), iX = x % 4, iY = y % 4;
  const ULONG ulAlpha = iTile != 3 ? 255 : iX == 0 ? 128 : 129;
  return Rgba(0x10 * (iX + 1), 0x10 * (iY + 1), 0x20 * (iTile + 1), ulAlpha);
}

class TerrainTopMapTest : public gltest::FakeGLTest {
protected:
  static void SetUpTestSuite()
  {
    restest::StartEngineParts();
    terraintest::InstallDefaultLayerTexture();
    terraintest::InstallTexture(WHITE_TEXTURE, 4, 4, [](INDEX, INDEX) { return Rgba(255, 255, 255, 255); });
    terraintest::InstallTexture(GREY_TEXTURE, 4, 4, [](INDEX, INDEX) { return Rgba(200, 100, 50, 255); });
    terraintest::InstallTexture(COLUMNS_TEXTURE, 4, 4, [](INDEX x, INDEX) { return Rgba(40 + 50 * x, 10, 0, 255); });
    terraintest::InstallTexture(TOPMAP_ATLAS_TEXTURE, 8, 8, AtlasTexel);
  }
  void SetUp() override
  {
    gltest::FakeGLTest::SetUp();
    StartContext();
  }
  void TearDown() override
  {
    _ptrTerrain = NULL;
    _pTextureStock->FreeUnused();
    gltest::FakeGLTest::TearDown();
  }

  // A flat terrain of iSize x iSize vertices, ctQuads quads a tile, whose one layer is the
  // given texture under a full mask.
  static void Make(CTerrain &tr, INDEX iSize, INDEX ctQuads, const char *strTexture)
  {
    tr.CreateEmptyTerrain_t(iSize, iSize);
    tr.SetQuadsPerTileRow(ctQuads);
    tr.GetLayer(0).SetLayerTexture_t(Fnm(strTexture));
    tr.ReBuildTerrain(TRUE);
  }

  static CTerrainLayer &AddLayer(CTerrain &tr, const char *strTexture, LayerType ltType, UBYTE ubMask)
  {
    CTerrainLayer &tl = tr.AddLayer_t(Fnm(strTexture), ltType, FALSE);
    tl.ResetLayerMask(ubMask);
    return tl;
  }

  // Level 0 of the first upload of that size since the log was emptied.
  static std::vector<ULONG> Uploaded(INDEX pixWidth, INDEX pixHeight)
  {
    for (const gltest::GLCall &call : _fgl.calls) {
      const BOOL bImage = call.strName == "glTexImage2D", bSub = call.strName == "glTexSubImage2D";
      if ((bImage || bSub) && call.adArgs[1] == 0 && call.adArgs[bImage ? 3 : 4] == pixWidth &&
          call.adArgs[bImage ? 4 : 5] == pixHeight) {
        return std::vector<ULONG>(call.aulTexels.begin(), call.aulTexels.end());
      }
    }
    return {};
  }

  // The global top map baked again, as uploaded; at another size it is made anew first, as a
  // rebuild makes it.
  static std::vector<ULONG> GlobalTopMap(CTerrain &tr, INDEX pixWidth, INDEX pixHeight, Rect *prc = NULL)
  {
    CTextureData &td = tr.te_tdGlobalTopMap;
    if (td.td_mexWidth != pixWidth || td.td_mexHeight != pixHeight) {
      td.td_pulFrames = NULL;
      td.Clear();
      CreateTopMap(td, pixWidth, pixHeight);
    }
    _fgl.calls.clear();
    tr.UpdateTopMap(-1, prc);
    return Uploaded(pixWidth, pixHeight);
  }

  static std::vector<ULONG> Red(const std::vector<ULONG> &aul)
  {
    std::vector<ULONG> aulRed;
    for (ULONG ul : aul) {
      aulRed.push_back(ul & 0xFF);
    }
    return aulRed;
  }
};

/*----------------------------------------------------------------- normal layers */

// Maps one texel high or wide escape the dither, so their bytes are the blend's own. On a 5 x 5
// terrain an 8-texel row steps 4 / 7 of a quad a texel (37449 in 16.16).
TEST_F(TerrainTopMapTest, NormalLayersBlendByTheirMaskInIntegers)
{
  CTerrain tr;
  Make(tr, 5, 4, WHITE_TEXTURE);

  // an opaque white layer over black: 0 + (255 x 65280 >> 16); the alpha is the solid edge map
  EXPECT_EQ(GlobalTopMap(tr, 8, 1), std::vector<ULONG>(8, Rgba(254, 254, 254, 255)));

  // the mask bilinear in 16.16: 255 on column (or row) 1 only; texel 1 lies at 37449 / 65536:
  // 2 x (255 x 37449 >> 9) = 37302 -> 145; texel 3 at 1 + 46811 / 65536 on the falling slope
  tr.GetLayer(0).ResetLayerMask(0);
  for (INDEX i = 0; i < 5; i++) {
    tr.GetLayer(0).tl_pubMask[1 + 5 * i] = 255;
  }
  const std::vector<ULONG> aulRamp = {0, 145, 217, 72, 0, 0, 0, 0};
  EXPECT_EQ(Red(GlobalTopMap(tr, 8, 1)), aulRamp);
  tr.GetLayer(0).ResetLayerMask(0);
  for (INDEX i = 0; i < 5; i++) {
    tr.GetLayer(0).tl_pubMask[i + 5 * 1] = 255;
  }
  EXPECT_EQ(Red(GlobalTopMap(tr, 1, 8)), aulRamp);

  // a second layer blends over what the first left, half by its mask of 128; hidden, it is skipped
  tr.GetLayer(0).ResetLayerMask(255);
  CTerrainLayer &tlGrey = AddLayer(tr, GREY_TEXTURE, LT_NORMAL, 128);
  EXPECT_EQ(GlobalTopMap(tr, 8, 1), std::vector<ULONG>(8, Rgba(227, 177, 152, 255)));
  tlGrey.tl_bVisible = FALSE;
  EXPECT_EQ(GlobalTopMap(tr, 8, 1), std::vector<ULONG>(8, Rgba(254, 254, 254, 255)));

  // a hole at vertex 1 clears the alpha of the texels whose sample point rounds down to it;
  // the rectangle changes nothing
  tr.te_pubEdgeMap[1] = 0;
  std::vector<ULONG> aulHoled(8, Rgba(254, 254, 254, 255));
  aulHoled[2] = aulHoled[3] = Rgba(254, 254, 254, 0);
  EXPECT_EQ(GlobalTopMap(tr, 8, 1), aulHoled);
  Rect rc = {1, 2, 1, 2};
  EXPECT_EQ(GlobalTopMap(tr, 8, 1, &rc), aulHoled);
}

// Word 2 scales the repeats across the area: 4 quads x 0.25 is one repeat, read from level 0
// texel by texel; x 1 is four, read from level 2, one texel averaging the four columns.
TEST_F(TerrainTopMapTest, TheRepeatScaleChoosesTheLevelAndTheWrap)
{
  CTerrain tr;
  Make(tr, 5, 4, COLUMNS_TEXTURE);
  const struct {
    FLOAT fScale;
    std::vector<ULONG> aulRed;  // columns 40, 90, 140, 190 at 255/256
  } aCases[] = {
    {0.25f, {39, 89, 139, 189, 39, 89, 139, 189}},
    {1.0f, {114, 114, 114, 114, 114, 114, 114, 114}},
  };
  for (const auto &c : aCases) {
    tr.GetLayer(0).tl_afParams[2].tlp_f = c.fScale;
    const std::vector<ULONG> aul = GlobalTopMap(tr, 8, 1);
    EXPECT_EQ(Red(aul), c.aulRed) << c.fScale;
    EXPECT_EQ(aul[0] >> 8, Rgba(9, 0, 255, 0)) << c.fScale;
  }
}

/*----------------------------------------------------------------- tile layers */

// A grey base (199, 99, 49) under an atlas layer on a 5 x 5 terrain: a 16 x 16 map gives each
// quad 4 x 4 texels, the atlas tile's own size at level 0.
TEST_F(TerrainTopMapTest, AtlasTilesAreCopiedInTheDirectionOfTheirCode)
{
  CTerrain tr;
  Make(tr, 5, 4, GREY_TEXTURE);
  CTerrainLayer &tl = AddLayer(tr, TOPMAP_ATLAS_TEXTURE, LT_TILE, 0);
  tl.SetTilesPerRow(2);
  ASSERT_EQ(tl.tl_iTileSize, 4);
  const UBYTE aubCodes[2][4] = {
    {0x80, 0x81 | 0x10, 0x82 | 0x20, 0x80 | 0x40},  // as is, mirrored along x, along y, exchanged
    {0x83, 0x01, 0x85, 0x81 | 0x10 | 0x40},         // alpha holes, not placed, past the atlas, exchanged and mirrored
  };
  for (INDEX z = 0; z < 2; z++) {
    for (INDEX x = 0; x < 4; x++) {
      tl.tl_pubMask[x + 5 * z] = aubCodes[z][x];
    }
  }
  const ULONG ulGrey = Coarse(Rgba(199, 99, 49, 255));

  const std::vector<ULONG> aul = GlobalTopMap(tr, 16, 16);
  ASSERT_EQ(aul.size(), 256u);
  auto At = [&](INDEX iQuadX, INDEX iQuadZ, INDEX u, INDEX v) {
    return Coarse(aul[(iQuadX * 4 + u) + 16 * (iQuadZ * 4 + v)]);
  };
  const struct {
    INDEX iQuadX, iQuadZ, u, v;
    ULONG ulExpected;
    const char *strCase;
  } aCases[] = {
    {0, 0, 1, 2, Rgba(0x20, 0x30, 0x20, 0xF0), "tile 0 texel (1, 2)"},
    {1, 0, 0, 2, Rgba(0x40, 0x30, 0x40, 0xF0), "mirrored along x: tile 1 texel (3, 2)"},
    {2, 0, 1, 0, Rgba(0x20, 0x40, 0x60, 0xF0), "mirrored along y: tile 2 texel (1, 3)"},
    {3, 0, 1, 2, Rgba(0x30, 0x20, 0x20, 0xF0), "exchanged: tile 0 texel (2, 1)"},
    {0, 1, 0, 1, ulGrey, "alpha 128 is not copied"},
    {0, 1, 1, 1, Rgba(0x20, 0x20, 0x80, 0x80), "alpha 129 is copied with its texel"},
    {1, 1, 2, 2, ulGrey, "without bit 7 the base stays"},
    {2, 1, 2, 2, ulGrey, "a tile past the atlas's rows bakes nothing"},
    {3, 1, 0, 1, Rgba(0x30, 0x10, 0x40, 0xF0), "exchanged, then mirrored along x: tile 1 texel (2, 0)"},
    {0, 2, 3, 3, ulGrey, "code 0"},
  };
  for (const auto &c : aCases) {
    EXPECT_EQ(At(c.iQuadX, c.iQuadZ, c.u, c.v), Coarse(c.ulExpected)) << c.strCase;
  }

  // 8 texels a quad: 8 x 8 texels from the tile's origin, read the way the code says, reading on
  // into the atlas past the 4 x 4 of the tile (a mirrored tile back into the one before it)
  const std::vector<ULONG> aulWide = GlobalTopMap(tr, 32, 32);
  ASSERT_EQ(aulWide.size(), 1024u);
  EXPECT_EQ(Coarse(aulWide[3]), Coarse(Rgba(0x40, 0x10, 0x20, 0xF0)));
  EXPECT_EQ(Coarse(aulWide[4]), Coarse(Rgba(0x10, 0x10, 0x40, 0xF0))) << "tile 1 texel (0, 0)";
  EXPECT_EQ(Coarse(aulWide[8]), Coarse(Rgba(0x40, 0x10, 0x40, 0xF0)));
  EXPECT_EQ(Coarse(aulWide[8 + 5]), Coarse(Rgba(0x30, 0x10, 0x20, 0xF0))) << "tile 0 texel (2, 0)";

  // fewer texels than quads: the atlas bakes nothing
  EXPECT_EQ(GlobalTopMap(tr, 2, 2), std::vector<ULONG>(4, Rgba(199, 99, 49, 255)));
}

/*----------------------------------------------------------------- the chain and the buffer */

// 17 x 17 vertices in 2 x 2 tiles of 8 quads: level 1 is the one level with tile top maps.
// White covers the right tile column only.
TEST_F(TerrainTopMapTest, TileMapsShareTheGrowingBufferAndTheGlobalMapBorrowsIt)
{
  CTerrain tr;
  tr.CreateEmptyTerrain_t(17, 17);
  tr.SetQuadsPerTileRow(8);
  tr.SetTileTopMapSize(16);
  tr.SetGlobalTopMapSize(32);
  CTerrainLayer &tl = tr.GetLayer(0);
  tl.SetLayerTexture_t(Fnm(WHITE_TEXTURE));
  for (INDEX i = 0; i < 17 * 17; i++) {
    tl.tl_pubMask[i] = i % 17 >= 8 ? 255 : 0;
  }
  FreeMemory(_pulSharedTopMap);
  _pulSharedTopMap = NULL;
  _slSharedTopMapSize = 0;
  const INDEX ctGlobalBefore = ctGlobalTopMaps, ctTilesBefore = ctGeneratedTopMaps;
  tr.ReBuildTerrain(TRUE);
  ASSERT_EQ(tr.te_iMaxTileLod, 2);
  // the rebuild bakes the global map in a buffer of its own
  EXPECT_EQ(ctGlobalTopMaps, ctGlobalBefore + 1);
  EXPECT_EQ(_slSharedTopMapSize, 0);
  EXPECT_EQ(tr.te_tdGlobalTopMap.td_pulFrames, nullptr);

  _ptrTerrain = &tr;
  std::vector<std::vector<ULONG>> aaulTiles;
  for (INDEX i = 0; i < tr.te_ctTiles; i++) {
    CTerrainTile &tt = tr.te_atiTiles[i];
    tt.tt_iRequestedLod = 1;
    _fgl.calls.clear();
    tt.ReGenerate();
    aaulTiles.push_back(Uploaded(16, 16));
    ASSERT_EQ(aaulTiles.back().size(), 256u) << i;
    EXPECT_EQ(tt.GetTopMap()->td_pulFrames, nullptr) << i;
    // the whole chain goes up, dithered: 2 or 6 more on every byte
    EXPECT_EQ(_fgl.Count("glTexImage2D") + _fgl.Count("glTexSubImage2D"), 5) << i;
  }
  EXPECT_EQ(ctGeneratedTopMaps, ctTilesBefore + 4);
  EXPECT_EQ(tr.te_ulFlags & TR_TOPMAP_CHANGED, TR_TOPMAP_CHANGED);
  EXPECT_EQ(_slSharedTopMapSize, 4 * (256 + 64 + 16 + 4 + 1));
  // each tile's map covers its own quads: tile 1, right of the middle, is white whole
  const ULONG ulWhite = Rgba(255, 255, 255, 255);
  EXPECT_EQ(aaulTiles[1], std::vector<ULONG>(256, ulWhite));
  EXPECT_EQ(aaulTiles[0][0], Rgba(2, 2, 2, 255));
  EXPECT_EQ(Coarse(aaulTiles[0][8]), Coarse(Rgba(0, 0, 0, 255)));  // half-way across tile 0, left of the white
  EXPECT_EQ(aaulTiles[0][16], Rgba(6, 6, 6, 255));
  EXPECT_EQ(aaulTiles[0][15], ulWhite);

  // a larger global map never grows the buffer; one that fits bakes in it, and again forced up
  const SLONG slShared = _slSharedTopMapSize;
  EXPECT_EQ(GlobalTopMap(tr, 32, 32).size(), 1024u);
  EXPECT_EQ(_slSharedTopMapSize, slShared);
  for (INDEX iBake = 0; iBake < 2; iBake++) {
    const std::vector<ULONG> aulGlobal = GlobalTopMap(tr, 16, 16);
    ASSERT_EQ(aulGlobal.size(), 256u) << iBake;
    EXPECT_EQ(std::vector<ULONG>(_pulSharedTopMap, _pulSharedTopMap + 256), aulGlobal) << iBake;
  }
  EXPECT_EQ(ctGlobalTopMaps, ctGlobalBefore + 4);
  EXPECT_EQ(tr.te_tdGlobalTopMap.td_pulFrames, nullptr);
}

// The tools may ask for any tile, and a rebuild leaves the tiles without a level until they are
// drawn; level 0 draws its layers itself and has no tile top map. None of these bakes.
TEST_F(TerrainTopMapTest, TopMapsOfTilesThatCannotBakeAreLeftAlone)
{
  CTerrain tr;
  Make(tr, 17, 8, WHITE_TEXTURE);
  ASSERT_EQ(tr.te_ctTiles, 4);
  ASSERT_EQ(tr.te_atiTiles[0].tt_iLod, -1);
  _ptrTerrain = &tr;
  CTerrainTile &ttLevel0 = tr.te_atiTiles[1];
  ttLevel0.tt_iRequestedLod = 0;
  ttLevel0.ReGenerate();
  ASSERT_EQ(ttLevel0.GetTopMap(), nullptr);
  const INDEX ctTileBakes = ctGeneratedTopMaps, ctGlobalBakes = ctGlobalTopMaps;
  for (INDEX iTile : {tr.te_ctTiles, INDEX(-2), INDEX(0), INDEX(1)}) {
    tr.UpdateTopMap(iTile);
  }
  EXPECT_EQ(ctGeneratedTopMaps, ctTileBakes);
  EXPECT_EQ(ctGlobalTopMaps, ctGlobalBakes);
}

}  // namespace
