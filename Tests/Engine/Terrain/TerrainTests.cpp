// Terrains: defaults, sizes and their limits, resized maps, the plane under a point, layers
// with their masks and atlases, and the terrain stream with its older and damaged forms.

#include "TerrainTestSupport.h"

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/ProgressHook.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/ShadingInfo.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Math/Functions.h>
#include <Engine/Terrain/TerrainArchive.h>
#include <Engine/Terrain/TerrainMisc.h>
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using streamtest::Fnm;
using streamtest::MemoryStreamData;
using streamtest::Thrown;
using ::testing::HasSubstr;

namespace {

// Suite setup installs it at 16 x 16, and creating an empty terrain gives it to layer 0, so a
// terrain cannot be created here without it.
const char *DEFAULT_TEXTURE = terraintex::DEFAULT_TEXTURE;
// Installed 512 wide and 256 high. The two sides differ, so a mix-up of rows and columns shows:
// with 4 tiles a row a tile is 512 / 4 = 128 texels, which leaves 256 / 128 = 2 rows.
const char *TILE_TEXTURE = "Textures/Atlas.tex";
// Suite setup leaves this one out because its presence changes what a new terrain holds. A test
// that installs it removes its directory again before it ends.
const char *DETAIL_TEXTURE = "Textures/Detail/Crumples04.tex";

// The engine parts and the two shared textures are set up once for the suite, while the console
// capture is renewed for each test. Tests that compare console text still empty the capture
// themselves just before the call they check.
class TerrainTest : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    restest::StartEngineParts();
    terraintest::InstallDefaultLayerTexture();
    terraintest::InstallTexture(TILE_TEXTURE, 512, 256);
  }
  void SetUp() override { streamtest::CaptureConsole(); }
  // Runs after the test body, when the terrains local to it are destroyed and have given their
  // textures back, so textures without users do not carry over into the next test.
  void TearDown() override { _pTextureStock->FreeUnused(); }

  // A flat terrain of that size with its default layer.
  static void MakeEmpty(CTerrain &tr, INDEX iSize)
  {
    tr.CreateEmptyTerrain_t(iSize, iSize);
  }
};

std::string Written(CTerrain &tr)
{
  // A fresh stream for each call makes the terrain's first chunk ID land at byte 0. The tests that
  // check or patch fixed offsets rely on that.
  CTMemoryStream strm;
  tr.Write_t(&strm);
  return MemoryStreamData(strm);
}

// Reads one terrain from bytes into a fresh terrain; the message thrown, or "".
std::string ReadTerrain(CTerrain &tr, const std::string &strData)
{
  // The cast only drops the const that the constructor's parameter does not take; the stream is
  // opened for reading. A terrain that reads well gives "", which callers compare with before they
  // look at the result.
  CTMemoryStream strm((void *)strData.data(), (SLONG)strData.size(), CTStream::OPENMODE_READ);
  return Thrown([&] { tr.Read_t(&strm); });
}

/*----------------------------------------------------------------- the terrain object */

TEST_F(TerrainTest, ANewTerrainHasItsDefaultsWithOrWithoutTheDetailTexture)
{
  // The pass without the texture has to come first, since the second pass installs the file and it
  // stays until the end of the test.
  for (bool bDetail : {false, true}) {
    if (bDetail) {
      terraintest::InstallTexture(DETAIL_TEXTURE, 8, 8);
    }
    CTerrain tr;
    EXPECT_EQ(tr.te_ptdDetailMap != NULL, bDetail);
    EXPECT_EQ(tr.te_iHeightMapWidth, 256);
    EXPECT_EQ(tr.te_vTerrainSize, FLOAT3D(256, 80, 256));
    // The stretch is the size divided by the steps, not by the vertices: 256 vertices in a row
    // have 255 steps between them, and heights run from 0 to 65535.
    EXPECT_EQ(tr.te_vStretch, FLOAT3D(256 / 255.0f, 80 / 65535.0f, 256 / 255.0f));
    EXPECT_EQ(tr.te_fDistFactor, 32.0f);
    EXPECT_EQ(tr.te_ulFlags, TR_REGENERATE);
    EXPECT_EQ(tr.te_ctQuadsPerTileRow, 32);
    EXPECT_EQ(tr.te_iLastDisplayMode, -1);
    EXPECT_EQ(tr.GetBrushType(), 2);
    EXPECT_EQ(tr.te_puwHeightMap, nullptr);
    if (bDetail) {
      // The pointer is taken before Clear, which sets the member to null. The count of 1 shows
      // that the terrain is the texture's single user.
      CTextureData *ptdDetail = tr.te_ptdDetailMap;
      EXPECT_EQ(ptdDetail->GetUsedCount(), 1);
      tr.Clear();
      EXPECT_EQ(tr.te_ptdDetailMap, nullptr);
    }
  }
  // Both steps are needed to undo the install: the directory goes so that later terrains find no
  // file, and the stock drops the texture it has already loaded, which has no user left once the
  // loop's terrain is destroyed.
  streamtest::RemoveDir(streamtest::InstallDir() + "Textures/Detail");
  _pTextureStock->FreeUnused();
}

// The engine's end deletes the stocks before the world that holds the terrains: a terrain made
// then takes no detail texture, and one freed then gives none back.
TEST_F(TerrainTest, ATerrainWithoutATextureStockHasNoDetailTexture)
{
  terraintest::InstallTexture(DETAIL_TEXTURE, 8, 8);
  // Made while the stock is still there, so this terrain holds one reference to the detail
  // texture, which the later steps follow.
  CTerrain trBefore;
  CTextureData *ptdDetail = trBefore.te_ptdDetailMap;
  ASSERT_NE(ptdDetail, nullptr);
  CStock_CTextureData *pStock = _pTextureStock;
  // Only the global pointer is taken away. The stock itself lives on in pStock and is put back
  // below, before anything else needs it.
  _pTextureStock = NULL;
  {
    // The inner scope ends while the stock pointer is still NULL, so both the constructor and the
    // destructor run without a stock.
    CTerrain trAfter;
    EXPECT_EQ(trAfter.te_ptdDetailMap, nullptr);
  }
  // With no stock to release to, Clear only forgets the pointer, so the used count must still be 1
  // afterwards.
  trBefore.Clear();
  _pTextureStock = pStock;
  EXPECT_EQ(trBefore.te_ptdDetailMap, nullptr);
  EXPECT_EQ(ptdDetail->GetUsedCount(), 1) << "kept for the stock";
  // Gives back the reference that Clear had to leave. Without this the count would stay at 1 and
  // FreeUnused would keep the texture for the tests that follow.
  _pTextureStock->Release(ptdDetail);
  streamtest::RemoveDir(streamtest::InstallDir() + "Textures/Detail");
}

TEST_F(TerrainTest, AnEmptyTerrainHasFlatMapsAndTheDefaultLayer)
{
  CTerrain tr;
  // 257 vertices a side make 256 quads, which is why the shadow, shading and top maps below are
  // 256 texels wide without any shift.
  MakeEmpty(tr, 257);
  tr.SetTerrainSize(FLOAT3D(256, 50, 256));
  // Creating a terrain leaves the global pointer null, unlike ReBuildTerrain further down.
  EXPECT_EQ(_ptrTerrain, nullptr);
  EXPECT_EQ(tr.te_vStretch, FLOAT3D(1, 50 / 65535.0f, 1));
  EXPECT_EQ(tr.te_ctQuadsPerTileRow, 32);
  EXPECT_EQ(tr.te_ctVerticesPerTileRow, 33);
  EXPECT_EQ(std::count(tr.te_puwHeightMap, tr.te_puwHeightMap + 257 * 257, 0), 257 * 257);
  // 255 is the value of a vertex whose edge is set, and a new terrain has it all over. The last
  // vertex is checked to show that the fill reaches the end of the map.
  EXPECT_EQ(tr.te_pubEdgeMap[257 * 257 - 1], 255);
  ASSERT_EQ(tr.te_atlLayers.Count(), 1);
  CTerrainLayer &tl = tr.GetLayer(0);
  EXPECT_STREQ(tl.tl_ptdTexture->GetName().str_String, DEFAULT_TEXTURE);
  EXPECT_EQ(tl.tl_ptdTexture->td_ulFlags & TEX_STATIC, TEX_STATIC);
  EXPECT_EQ(tl.tl_iMaskWidth, 257);
  EXPECT_EQ(tl.tl_pubMask[0], 255);
  EXPECT_EQ(tl.tl_pubMask[257 * 257 - 1], 255);
  EXPECT_EQ(tr.te_tdShadowMap.td_mexWidth, 256);
  EXPECT_EQ(tr.te_tdShadowMap.td_mexHeight, 256);
  EXPECT_EQ(tr.GetShadingMapWidth(), 256);
  EXPECT_EQ(tr.te_tdGlobalTopMap.td_mexWidth, 256);
  EXPECT_EQ(tr.te_tdGlobalTopMap.td_ulFlags, 0x21u);
  // the rebuild leaves the terrain it worked on in reach of the tiles
  tr.ReBuildTerrain(TRUE);
  EXPECT_EQ(_ptrTerrain, &tr);
  // tr is a local, so the global would point at a destroyed terrain after the test, and other
  // tests expect it to be null.
  _ptrTerrain = NULL;

  // a size the maps refuse gets no layer either
  CTerrain trBad;
  // The sizes accepted in these tests are a power of two plus one, such as 5, 9, 33, 129, 257 and
  // 513; 200 is not. The error comes before a layer is added.
  EXPECT_EQ(Thrown([&] { trBad.CreateEmptyTerrain_t(200, 200); }), "Invalid terrain size 200 x 200");
  EXPECT_EQ(trBad.te_atlLayers.Count(), 0);
  EXPECT_EQ(_ptrTerrain, nullptr);
}

TEST_F(TerrainTest, SettersKeepTheirLimits)
{
  CTerrain tr;
  MakeEmpty(tr, 257);
  // The least is 4 quads a tile, and the most is the whole map: 257 vertices have 256 quads in a
  // row, so 500 becomes 256. A value within the limits must pass without a warning.
  const struct {
    INDEX ctRequested, ctKept;
    const char *strWarning;
  } aQuads[] = {
    {2, 4, "Warning: Quads per tile has been changed from requested 2 to 4\n"},
    {500, 256, "Warning: Quads per tile has been changed from requested 500 to 256\n"},
    {16, 16, ""},
  };
  for (const auto &c : aQuads) {
    // Emptied for each case, so that the comparison below sees the output of this one call.
    con_strCapture = "";
    tr.SetQuadsPerTileRow(c.ctRequested);
    EXPECT_EQ(tr.te_ctQuadsPerTileRow, c.ctKept) << c.ctRequested;
    EXPECT_EQ(tr.te_ctVerticesPerTileRow, c.ctKept + 1) << c.ctRequested;
    EXPECT_EQ(std::string(con_strCapture.str_String), c.strWarning);
  }
  tr.SetLodDistanceFactor(0.05f);
  EXPECT_EQ(tr.te_fDistFactor, 0.1f);
  tr.SetLodDistanceFactor(5.0f);
  EXPECT_EQ(tr.te_fDistFactor, 5.0f);
  tr.SetGlobalTopMapSize(300);
  EXPECT_EQ(tr.te_iGlobalTopMapWidth, 256);
  tr.SetGlobalTopMapSize(512);
  EXPECT_EQ(tr.te_iGlobalTopMapWidth, 512);
  EXPECT_EQ(tr.te_iGlobalTopMapHeight, 512);
  // 100 becomes 256 and not 64, so a size that is no power of two is replaced rather than rounded
  // down to the next one.
  tr.SetTileTopMapSize(100);
  EXPECT_EQ(tr.te_iTileTopMapWidth, 256);
  tr.SetTileTopMapSize(64);
  EXPECT_EQ(tr.te_iTileTopMapHeight, 64);
  tr.SetTerrainStretch(FLOAT3D(2, 3, 4));
  EXPECT_EQ(tr.te_vStretch, FLOAT3D(2, 3, 4));
}

TEST_F(TerrainTest, ShadowMapsAreAtLeast32TexelsASide)
{
  // The shadow map has the quads of a side shifted left by the first shift, and the shading map
  // has that size shifted right by the second. For 257 and -4 that is 256 >> 4 = 16, below 32, so
  // the shift is raised to -3. For 5 it is 4 << 3 = 32. A shading shift of 4 would give 256 >> 4 =
  // 16, and then both maps fall back to 32 with shifts -3 and 0. A negative shading shift becomes
  // 0.
  const struct {
    INDEX iSize, iShadowShift, iShadingShift;
    INDEX iKeptShadowShift, iKeptShadingShift, iShadowSize, iShadingSize;
  } aCases[] = {
    {257, 0, 0, 0, 0, 256, 256},
    {257, -4, 0, -3, 0, 32, 32},
    {257, 0, 3, 0, 3, 256, 32},
    {257, 0, 4, -3, 0, 32, 32},
    {257, 1, -2, 1, 0, 512, 512},
    {5, 0, 0, 3, 0, 32, 32},
    {257, -30, 30, -3, 0, 32, 32},
  };
  for (const auto &c : aCases) {
    CTerrain tr;
    MakeEmpty(tr, c.iSize);
    tr.SetShadowMapsSize(c.iShadowShift, c.iShadingShift);
    const std::string strCase = std::to_string(c.iShadowShift) + "/" + std::to_string(c.iShadingShift);
    EXPECT_EQ(tr.te_iShadowMapSizeShift, c.iKeptShadowShift) << strCase;
    EXPECT_EQ(tr.te_iShadingMapSizeShift, c.iKeptShadingShift) << strCase;
    EXPECT_EQ(tr.GetShadowMapWidth(), c.iShadowSize) << strCase;
    EXPECT_EQ(tr.te_tdShadowMap.td_mexHeight, c.iShadowSize) << strCase;
    EXPECT_EQ(tr.GetShadingMapWidth(), c.iShadingSize) << strCase;
    EXPECT_EQ(tr.GetShadingMapHeight(), c.iShadingSize) << strCase;
    // every texel dark, the smaller mip levels too
    const ULONG *pulShadow = tr.te_tdShadowMap.td_pulFrames;
    // The frame bytes cover the whole chain of mip levels at four bytes a texel, so this count is
    // larger than the size of the first level.
    const INDEX ctShadow = tr.te_tdShadowMap.td_iFrameBytes / 4;
    EXPECT_EQ(std::count(pulShadow, pulShadow + ctShadow, 0u), ctShadow) << strCase;
    const INDEX ctShading = c.iShadingSize * c.iShadingSize;
    EXPECT_EQ(std::count(tr.te_puwShadingMap, tr.te_puwShadingMap + ctShading, 0), ctShading) << strCase;
  }
}

TEST_F(TerrainTest, HeightMapsAreResizedFromTheirCorner)
{
  CTerrain tr;
  MakeEmpty(tr, 257);
  // sizes the maps refuse leave them as they are
  for (INDEX iSize : {200, 3, 8193}) {
    // Both calls refuse a bad size without throwing, unlike CreateEmptyTerrain_t, so the width has
    // to be looked at to see that nothing happened.
    tr.AllocateHeightMap(iSize, iSize);
    tr.ReAllocateHeightMap(iSize, iSize);
    EXPECT_EQ(tr.te_iHeightMapWidth, 257) << iSize;
  }
  // Each side is valid taken alone, but the map must be square. The width equals the current one,
  // so it is the height that shows the refusal.
  tr.AllocateHeightMap(257, 129);
  tr.ReAllocateHeightMap(257, 129);
  EXPECT_EQ(tr.te_iHeightMapHeight, 257);

  CTerrainLayer &tlSecond = tr.AddLayer_t(Fnm(DEFAULT_TEXTURE), LT_NORMAL, FALSE);
  // The two layers get different values, neither of them 0 or 255, so that after the resize a
  // copied mask, an emptied one and a filled one can be told apart.
  tlSecond.ResetLayerMask(7);
  tr.GetLayer(0).ResetLayerMask(9);
  for (INDEX i = 0; i < 257 * 257; i++) {
    // The + 1 keeps every old height above 0, so a 0 after the resize can only be new ground. The
    // remainder keeps the values at 60000 or less, within a UWORD.
    tr.te_puwHeightMap[i] = (UWORD)(i % 60000 + 1);
    tr.te_pubEdgeMap[i] = (UBYTE)(i % 200);
  }
  // Works out the old height from the old row width of 257, whatever width the map has by now.
  // Height(256, 256) is 66048 % 60000 + 1 = 6049.
  auto Height = [&](INDEX x, INDEX z) { return (UWORD)((x + z * 257) % 60000 + 1); };
  tr.ReAllocateHeightMap(513, 513);
  EXPECT_EQ(tr.te_iHeightMapWidth, 513);
  EXPECT_EQ(tr.GetShadowMapWidth(), 512);
  // The same vertex now lies at a different index because rows are 513 long. Copying the map as
  // one block instead of row by row would fail here.
  EXPECT_EQ(tr.te_puwHeightMap[256 + 256 * 513], Height(256, 256));
  EXPECT_EQ(tr.te_puwHeightMap[3 + 200 * 513], Height(3, 200));
  // outside the old corner the heights and the second layer's mask are 0 everywhere
  INDEX ctSetOutside = 0;
  for (INDEX z = 0; z < 513; z++) {
    for (INDEX x = 0; x < 513; x++) {
      if (x > 256 || z > 256) {
        ctSetOutside += tr.te_puwHeightMap[x + z * 513] != 0 || tlSecond.tl_pubMask[x + z * 513] != 0;
      }
    }
  }
  EXPECT_EQ(ctSetOutside, 0);
  EXPECT_EQ(tr.te_pubEdgeMap[5], 5);
  // The first vertex to the right of the old corner. New ground gets its edges set to 255, where
  // heights and upper masks get 0.
  EXPECT_EQ(tr.te_pubEdgeMap[257 + 10 * 513], 255);
  EXPECT_EQ(tr.GetLayer(0).tl_iMaskWidth, 513);
  // The first layer is filled anew over the whole map instead of being copied, so its earlier 9 is
  // gone and the new ground is covered too.
  EXPECT_EQ(tr.GetLayer(0).tl_pubMask[0], 255);
  EXPECT_EQ(tr.GetLayer(0).tl_pubMask[513 * 513 - 1], 255);
  EXPECT_EQ(tlSecond.tl_iMaskHeight, 513);
  EXPECT_EQ(tlSecond.tl_pubMask[256 + 256 * 513], 7);
  EXPECT_EQ(tlSecond.tl_pubMask[257 + 256 * 513], 0);

  // Shrinking keeps the same corner. Its vertices have been through both resizes, yet must hold
  // the heights given at the start: Height(128, 128) is 33024 + 1 = 33025.
  tr.ReAllocateHeightMap(129, 129);
  EXPECT_EQ(tr.te_iHeightMapWidth, 129);
  EXPECT_EQ(tr.te_puwHeightMap[128 + 128 * 129], Height(128, 128));
  EXPECT_EQ(tr.te_puwHeightMap[5 + 7 * 129], Height(5, 7));
  EXPECT_EQ(tlSecond.tl_iMaskWidth, 129);
  EXPECT_EQ(tlSecond.tl_pubMask[128 + 128 * 129], 7);
}

TEST_F(TerrainTest, ThePlaneUnderAPointFollowsTheCellsDiagonal)
{
  CTerrain tr;
  MakeEmpty(tr, 9);
  tr.SetTerrainSize(FLOAT3D(16, 65535, 16));   // 2 m a step, 1 m a height unit

  // flat at 100 m, the entity 5 m up and away from the origin
  CEntity en;
  // The point asked about below is (18, 0, 5), which lies 8 m along both axes from this entity, in
  // the middle of the 16 m terrain. The entity's 5 m are added to the height of 100, so the
  // plane's distance is 105.
  en.en_plPlacement.pl_vPosition = FLOAT3D(10, 5, -3);
  en.en_mRotation.Diagonal(1.0f);
  tr.te_penEntity = &en;
  for (INDEX i = 0; i < 81; i++) {
    tr.te_puwHeightMap[i] = 100;
  }
  const FLOATplane3D plFlat = tr.GetPlaneFromPoint(FLOAT3D(18, 0, 5));
  EXPECT_EQ(plFlat.Normal(), FLOAT3D(0, 1, 0));
  EXPECT_FLOAT_EQ(plFlat.pl_distance, 105.0f);

  // One corner of a cell raised: an even cell's diagonal runs from its first corner to the
  // opposite one, an odd cell's the other way; the raised corner tilts only its own triangle.
  tr.te_penEntity = NULL;
  // Whether a cell is even depends on the sum of its x and z: (0, 0) and (3, 3) are even, (1, 0)
  // and (0, 1) are odd. The fractions place the point inside the cell.
  const struct {
    INDEX iCellX, iCellZ;
    INDEX iRaisedX, iRaisedZ;
    FLOAT fFracX, fFracZ;
    bool bTilted;
  } aCases[] = {
    {0, 0, 1, 0, 0.7f, 0.2f, true},    // even, (x+1, z) side of the diagonal
    {0, 0, 1, 0, 0.2f, 0.7f, false},   // even, (x, z+1) side
    {0, 0, 1, 0, 0.5f, 0.5f, true},    // on the diagonal it counts as the (x+1, z) side
    {1, 0, 1, 0, 0.3f, 0.3f, true},    // odd, (x, z) side
    {1, 0, 1, 0, 0.8f, 0.7f, false},   // odd, (x+1, z+1) side
    {0, 1, 1, 2, 0.8f, 0.7f, true},    // odd, the (x+1, z+1) corner raised
    {0, 1, 1, 2, 0.1f, 0.2f, false},
    {3, 3, 4, 3, 0.9f, 0.1f, true},    // even again
    {3, 3, 4, 3, 0.1f, 0.9f, false},
  };
  for (const auto &c : aCases) {
    // Flattens the map again, so that the corner raised by the previous case does not tilt a
    // triangle in this one.
    for (INDEX i = 0; i < 81; i++) {
      tr.te_puwHeightMap[i] = 0;
    }
    tr.te_puwHeightMap[c.iRaisedX + c.iRaisedZ * 9] = 4;
    // The cell and the fraction are in steps of 2 m: the first case is at (0 + 0.7) * 2 = 1.4 m
    // and (0 + 0.2) * 2 = 0.4 m.
    const FLOAT3D vPoint((c.iCellX + c.fFracX) * 2, 0, (c.iCellZ + c.fFracZ) * 2);
    const FLOATplane3D pl = tr.GetPlaneFromPoint(vPoint);
    const std::string strCase = std::to_string(c.iCellX) + "," + std::to_string(c.iCellZ) + " at " +
                                std::to_string(c.fFracX) + "," + std::to_string(c.fFracZ);
    // The normal has to point up for both triangles of both kinds of cell, so the order in which
    // the three corners are taken matters.
    EXPECT_GT(pl(2), 0.0f) << strCase;
    if (c.bTilted) {
      // One corner 4 m up over steps of 2 m makes a slope of 2 along both axes, so the upward part
      // of the normal is 1 / sqrt(1 + 4 + 4), about 0.33 and well below this bound.
      EXPECT_LT(pl(2), 0.99f) << strCase;
      // The tilt alone could come from a wrong triangle, so the raised corner itself must lie on
      // the plane.
      EXPECT_NEAR(pl.PointDistance(FLOAT3D(c.iRaisedX * 2.0f, 4, c.iRaisedZ * 2.0f)), 0, 1e-4f) << strCase;
    } else {
      EXPECT_EQ(pl.Normal(), FLOAT3D(0, 1, 0)) << strCase;
      EXPECT_EQ(pl.pl_distance, 0.0f) << strCase;
    }
  }
  // a point beyond the map takes the plane of the border cell
  for (INDEX i = 0; i < 81; i++) {
    tr.te_puwHeightMap[i] = 7;
  }
  // The last point is far beyond what an INDEX can hold, so it has to be limited to the map before
  // it is turned into a cell number. With every height at 7, any border cell gives the same plane.
  for (const FLOAT3D &v : {FLOAT3D(-50, 0, -50), FLOAT3D(1e6f, 0, 30), FLOAT3D(8, 0, 1e30f)}) {
    const FLOATplane3D pl = tr.GetPlaneFromPoint(v);
    EXPECT_EQ(pl.pl_distance, 7.0f) << v(1) << "," << v(3);
  }
}

TEST_F(TerrainTest, ClearingLetsTheLitModelsGo)
{
  CTerrain tr;
  MakeEmpty(tr, 9);
  CEntity aen[2];
  CShadingInfo asi[2];
  for (INDEX i = 0; i < 2; i++) {
    // Linked by hand, without the models being lit: the info names its entity and terrain, and the
    // terrain's list holds the info. Clear has to undo all of it, or a model would keep pointing
    // at a terrain that let its maps go.
    asi[i].shi_penEntity = &aen[i];
    asi[i].shi_ptrTerrain = &tr;
    // ENF_SELECTED is set next to the shading flag to show that Clear takes away only
    // ENF_SHADINGVALID and leaves the entity's other flag as it was.
    aen[i].en_ulFlags |= ENF_SHADINGVALID | ENF_SELECTED;
    tr.te_lhShadingInfos.AddTail(asi[i].shi_lnInShadingList);
  }
  tr.Clear();
  for (INDEX i = 0; i < 2; i++) {
    EXPECT_EQ(aen[i].en_ulFlags & (ENF_SHADINGVALID | ENF_SELECTED), ENF_SELECTED);
    EXPECT_EQ(asi[i].shi_ptrTerrain, nullptr);
    EXPECT_FALSE(asi[i].shi_lnInShadingList.IsLinked());
  }
  EXPECT_EQ(tr.te_puwHeightMap, nullptr);
  EXPECT_EQ(tr.te_pubEdgeMap, nullptr);
  EXPECT_EQ(tr.te_puwShadingMap, nullptr);
  EXPECT_EQ(tr.te_tdShadowMap.td_pulFrames, nullptr);
  EXPECT_EQ(tr.te_atlLayers.Count(), 0);
}

/*----------------------------------------------------------------- layers */

TEST_F(TerrainTest, ANewLayerHasItsDefaults)
{
  CTerrainLayer tl;
  EXPECT_STREQ(tl.tl_strName.str_String, "NoName");
  EXPECT_TRUE(tl.tl_bVisible);
  EXPECT_EQ(tl.tl_colMultiply, 0x7F7F7FFFu);
  EXPECT_EQ(tl.tl_fSmoothness, 1.0f);
  EXPECT_EQ(tl.tl_ltType, LT_NORMAL);
  EXPECT_EQ(tl.tl_pubMask, nullptr);
  EXPECT_EQ(tl.tl_iMaskWidth, 0);
  // The 30 parameter words start with ten plain floats. The remaining twenty are read in groups of
  // five.
  const FLOAT afFirst[10] = {0, 0, 1, 1, 0, 0, 0, 1, 0.5f, 0};
  for (INDEX i = 0; i < 10; i++) {
    EXPECT_EQ(tl.tl_afParams[i].tlp_f, afFirst[i]) << i;
  }
  // four groups of an INDEX and four FLOATs
  const FLOAT afGroups[4][4] = {{0, 0.25f, 0.25f, 0}, {1, 0.25f, 0.25f, 0}, {0, 0.25f, 0.25f, 0}, {1, 0.25f, 0.25f, 0}};
  for (INDEX iGroup = 0; iGroup < 4; iGroup++) {
    // The groups start at words 10, 15, 20 and 25, each with an integer followed by four floats,
    // so the last word is 29. The integer has to be read through tlp_i, since the same bits seen
    // as a float are another number.
    EXPECT_EQ(tl.tl_afParams[10 + 5 * iGroup].tlp_i, 1) << iGroup;
    for (INDEX i = 0; i < 4; i++) {
      EXPECT_EQ(tl.tl_afParams[11 + 5 * iGroup + i].tlp_f, afGroups[iGroup][i]) << iGroup << "/" << i;
    }
  }
  EXPECT_EQ(tl.tl_ctTilesX, 1);
  EXPECT_EQ(tl.tl_ctTilesZ, 1);
  EXPECT_EQ(tl.tl_iTileSize, 128);
  EXPECT_EQ(tl.tl_iStoredWord2, 128);
  EXPECT_EQ(tl.tl_fTileU, 1.0f);
  EXPECT_EQ(tl.tl_fTileV, 1.0f);
  tl.SetLayerSize(257, 257);
  // The mask counts one byte a vertex, 257 * 257 = 66049, on top of a fixed part. The fixed part
  // is what remains after ResetLayerParams has dropped the mask.
  EXPECT_EQ(tl.GetUsedMemory(), 257 * 257 + 312);
  tl.ResetLayerParams();
  EXPECT_EQ(tl.tl_iMaskWidth, 0);
  EXPECT_EQ(tl.GetUsedMemory(), 312);
}

TEST_F(TerrainTest, TileLayersCutTheirTextureIntoAnAtlas)
{
  CTerrain tr;
  MakeEmpty(tr, 9);
  CTerrainLayer &tl = tr.AddLayer_t(Fnm(TILE_TEXTURE), LT_TILE, FALSE);
  EXPECT_EQ(tl.tl_iMaskWidth, 9);
  // The last vertex of the 9 x 9 mask. An added layer starts out covering nothing, whereas the
  // terrain's first layer starts at 255 everywhere.
  EXPECT_EQ(tl.tl_pubMask[80], 0);
  // With one tile a row the tile is as wide as the texture, even though the texture is only 256
  // texels high.
  EXPECT_EQ(tl.tl_iTileSize, 512);
  // Everything else follows from the tiles per row: 512 / 4 = 128 texels a tile, 256 / 128 = 2
  // rows, and steps of 1 / 4 across and 1 / 2 down in texture coordinates.
  tl.SetTilesPerRow(4);
  EXPECT_EQ(tl.GetTilesPerRow(), 4);
  EXPECT_EQ(tl.tl_iTileSize, 128);
  EXPECT_EQ(tl.tl_ctTilesZ, 2);
  EXPECT_EQ(tl.tl_fTileU, 0.25f);
  EXPECT_EQ(tl.tl_fTileV, 0.5f);
  // at least one tile a row, none narrower than a texel, and whole powers of two
  const struct {
    INDEX ctRequested, ctKept;
  } aCases[] = {{0, 1}, {-5, 1}, {3, 2}, {1000, 512}, {64, 64}};
  for (const auto &c : aCases) {
    // 3 is rounded down to 2, the power of two below it, and 1000 is cut to 512, where a tile is
    // 512 / 512 = 1 texel. Zero and negative requests are raised to 1.
    tl.SetTilesPerRow(c.ctRequested);
    EXPECT_EQ(tl.tl_ctTilesX, c.ctKept) << c.ctRequested;
    EXPECT_EQ(tl.tl_iTileSize, 512 / c.ctKept) << c.ctRequested;
  }
  // a layer read with no tiles per row has no atlas: taking a texture or being copied leaves the
  // geometry as it was read
  tl.tl_ctTilesX = 0;
  // Written straight into the fields, since SetTilesPerRow would raise the 0 to 1. No tile size
  // computed from the texture would be 7, so finding it again shows that nothing was recomputed.
  tl.tl_iTileSize = 7;
  tl.SetLayerTexture_t(Fnm(TILE_TEXTURE));
  EXPECT_EQ(tl.tl_iTileSize, 7);
  {
    CTerrainLayer tlCopy;
    // A tile size is the texture width divided by the tiles per row, so a copy that recomputed its
    // atlas would divide by 0 here.
    tlCopy = tl;
    EXPECT_EQ(tlCopy.tl_ctTilesX, 0);
  }
  // a missing texture leaves its layer in the list without one, and drawing skips it
  EXPECT_THAT(Thrown([&] { tr.AddLayer_t(Fnm("Textures/Missing.tex"), LT_NORMAL, FALSE); }), HasSubstr("Missing.tex"));
  // The three are the default layer, the tile layer and the one whose texture failed to load. A
  // caller that catches the error therefore still has the new layer in its list.
  ASSERT_EQ(tr.te_atlLayers.Count(), 3);
  EXPECT_EQ(tr.te_atlLayers[2].tl_ptdTexture, nullptr);
}

TEST_F(TerrainTest, ThumbnailsSampleTheMask)
{
  CTerrainLayer tl;
  tl.SetLayerSize(257, 257);
  for (INDEX i = 0; i < 257 * 257; i++) {
    // Each step to the right adds 1 and each step down adds 3, so a sample taken from a
    // neighbouring texel or with x and z swapped gives another value.
    tl.tl_pubMask[i] = (UBYTE)((i % 257) + 3 * (i / 257));
  }
  // A mask of 257 vertices is sampled over 256 steps: 64 texels take every 256 / 64 = 4th vertex,
  // 300 is limited to 256 with step 1, and 0 is raised to a single texel.
  const struct {
    INDEX iAsked, iMade, iStep;
  } aCases[] = {{64, 64, 4}, {300, 256, 1}, {0, 1, 256}};
  for (const auto &c : aCases) {
    CTextureData *ptd = tl.GetThumbnail(c.iAsked, c.iAsked);
    // The thumbnail is a member of the layer and not a new texture, so each call here overwrites
    // the one before and the caller must not free it.
    ASSERT_EQ(ptd, &tl.tl_tdThumbnail);
    EXPECT_EQ(ptd->GetPixWidth(), c.iMade) << c.iAsked;
    EXPECT_EQ(ptd->GetPixHeight(), c.iMade) << c.iAsked;
    EXPECT_EQ(ptd->td_ulFlags, TEX_STATIC) << c.iAsked;
    // A full chain down to one texel: 7 levels for 64, 9 for 256 and 1 for a single texel.
    EXPECT_EQ(ptd->td_ctFineMips, FloorLog2(c.iMade) + 1) << c.iAsked;
    const UBYTE *pub = (const UBYTE *)ptd->td_pulFrames;
    // The last column and the middle row. At 64 texels that is i = 63 and j = 32, mask vertex
    // (252, 128), with the value 252 + 3 * 128 = 636, stored in a byte as 124.
    const INDEX i = c.iMade - 1, j = c.iMade / 2;
    const UBYTE ubExpected = tl.tl_pubMask[i * c.iStep + j * c.iStep * 257];
    const UBYTE *pubTexel = pub + (i + j * c.iMade) * 4;
    EXPECT_EQ(pubTexel[0], ubExpected) << c.iAsked;
    EXPECT_EQ(pubTexel[2], ubExpected) << c.iAsked;
    EXPECT_EQ(pubTexel[3], 255) << c.iAsked;
  }
}

TEST_F(TerrainTest, MasksGoOutAndComeBackAsImages)
{
  CTerrainLayer tl;
  tl.SetLayerSize(257, 257);
  for (INDEX i = 0; i < 257 * 257; i++) {
    // 7 is odd, so the bytes go through all 256 values before they repeat.
    tl.tl_pubMask[i] = (UBYTE)(i * 7);
  }
  tl.ExportLayerMask_t(Fnm("Mask.tga"));
  CImageInfo ii;
  ii.LoadAnyGfxFormat_t(Fnm("Mask.tga"));
  ASSERT_EQ(ii.ii_iBitsPerPixel, 32);
  // Four bytes a texel, with the mask in the first and 0 in the others. Texel 300 holds 2100,
  // which leaves 52 in a byte.
  EXPECT_EQ(ii.ii_pubPicture[4 * 300], (UBYTE)(300 * 7));
  EXPECT_EQ(ii.ii_pubPicture[4 * 300 + 1], 0);
  EXPECT_EQ(ii.ii_pubPicture[4 * 300 + 3], 0);

  CTerrainLayer tlIn;
  tlIn.SetLayerSize(257, 257);
  // The receiving layer must already have a mask of the image's size, since importing compares the
  // image with it and does not resize it.
  tlIn.ImportLayerMask_t(Fnm("Mask.tga"));
  EXPECT_EQ(memcmp(tlIn.tl_pubMask, tl.tl_pubMask, 257 * 257), 0);

  // an image of another size leaves the mask alone
  const struct {
    INDEX iWidth, iHeight;
    const char *strMessage;
  } aCases[] = {
    {257, 129, "Layer mask height is 129, but it must be same size as terrain height 257"},
    {129, 129, "Layer mask width is 129, but it must be same size as terrain width 257"},
  };
  for (const auto &c : aCases) {
    CImageInfo iiWrong;
    // Three bytes a texel, to match the 24 bits passed to Attach.
    UBYTE *pub = (UBYTE *)AllocMemory(c.iWidth * c.iHeight * 3);
    memset(pub, 1, c.iWidth * c.iHeight * 3);
    iiWrong.Attach(pub, c.iWidth, c.iHeight, 24);
    iiWrong.SaveTGA_t(Fnm("Wrong.tga"));
    // Both sides of the second image are wrong but the message names the width, so the width is
    // checked first. The first image has the right width and reaches the height check.
    EXPECT_EQ(Thrown([&] { tlIn.ImportLayerMask_t(Fnm("Wrong.tga")); }), c.strMessage);
    EXPECT_EQ(memcmp(tlIn.tl_pubMask, tl.tl_pubMask, 257 * 257), 0);
  }
}

TEST_F(TerrainTest, CopiedLayersHoldTheirOwnMaskAndTexture)
{
  CTerrain tr;
  MakeEmpty(tr, 9);
  CTerrainLayer &tl = tr.AddLayer_t(Fnm(TILE_TEXTURE), LT_TILE, FALSE);
  tl.SetTilesPerRow(4);
  tl.tl_strName = "Rocks";
  tl.tl_colMultiply = 0x11223344;
  tl.tl_afParams[2].tlp_f = 3.5f;
  tl.tl_pubMask[40] = 99;
  CTextureData *ptdTiles = tl.tl_ptdTexture;
  // The count is taken with the original layer already using the texture, so the copy has to add
  // exactly one and its destructor at the end of the scope has to give that one back.
  const INDEX ctUsed = ptdTiles->GetUsedCount();
  {
    CTerrainLayer tlCopy;
    tlCopy = tl;
    EXPECT_EQ(tlCopy.tl_ptdTexture, ptdTiles);
    EXPECT_EQ(ptdTiles->GetUsedCount(), ctUsed + 1);
    // The masks must be separate blocks, because both layers release their own when they are
    // destroyed.
    EXPECT_NE(tlCopy.tl_pubMask, tl.tl_pubMask);
    EXPECT_EQ(tlCopy.tl_pubMask[40], 99);
    EXPECT_STREQ(tlCopy.tl_strName.str_String, "Rocks");
    EXPECT_EQ(tlCopy.tl_colMultiply, 0x11223344u);
    EXPECT_EQ(tlCopy.tl_ltType, LT_TILE);
    EXPECT_EQ(tlCopy.tl_afParams[2].tlp_f, 3.5f);
    EXPECT_EQ(tlCopy.tl_iTileSize, 128);
    EXPECT_EQ(tlCopy.tl_fTileV, 0.5f);
  }
  EXPECT_EQ(ptdTiles->GetUsedCount(), ctUsed);
}

/*----------------------------------------------------------------- the terrain stream */

// Positions of chunk IDs in written data, in the order asked; npos for a missing one.
std::vector<size_t> Positions(const std::string &strData, std::initializer_list<const char *> astrIDs)
{
  std::vector<size_t> aiAt;
  size_t iFrom = 0;
  for (const char *strID : astrIDs) {
    const size_t iAt = strData.find(strID, iFrom);
    aiAt.push_back(iAt);
    // An ID is four characters, and the next search starts behind it, so the IDs are found only in
    // the order asked. A missing one leaves the start where it was, and the later ones are still
    // looked for.
    iFrom = iAt == std::string::npos ? iFrom : iAt + 4;
  }
  return aiAt;
}

TEST_F(TerrainTest, AWrittenTerrainReadsBackTheSame)
{
  // The first pass has edges cut out, so the edge chunk is written. The second sets all edges
  // again, and then the chunk is left out of the stream.
  for (bool bEdges : {true, false}) {
    CTerrain tr;
    MakeEmpty(tr, 33);
    tr.SetTerrainSize(FLOAT3D(64, 20, 32));
    tr.SetLodDistanceFactor(12.5f);
    // With 32 quads a side the shadow map is 32 << 1 = 64 texels and the shading map 64 >> 1 = 32.
    // The two fill loops below depend on these sizes.
    tr.SetShadowMapsSize(1, 1);
    for (INDEX i = 0; i < 33 * 33; i++) {
      tr.te_puwHeightMap[i] = (UWORD)(i * 37);
      tr.te_pubEdgeMap[i] = (UBYTE)(i % 3 == 0 ? 0 : 255);
    }
    for (INDEX i = 0; i < 64 * 64; i++) {
      // Fills only the first mip level. The levels below stay dark in this terrain, so the terrain
      // read back cannot match the rebuilt chain by merely copying them.
      tr.te_tdShadowMap.td_pulFrames[i] = 0x01020304u * (ULONG)i;
    }
    for (INDEX i = 0; i < 32 * 32; i++) {
      tr.te_puwShadingMap[i] = (UWORD)(i * 11);
    }
    CTerrainLayer &tlTiles = tr.AddLayer_t(Fnm(TILE_TEXTURE), LT_TILE, FALSE);
    tlTiles.SetTilesPerRow(4);
    tlTiles.tl_strName = "Tiles";
    tlTiles.tl_bVisible = FALSE;
    tlTiles.tl_fSmoothness = 0.0f;
    tlTiles.tl_iStoredWord1 = 17;
    tlTiles.tl_afParams[29].tlp_f = -2.0f;
    tlTiles.tl_pubMask[100] = 0x85;
    if (!bEdges) {
      tr.ClearEdgeMap();
    }
    const std::string strData = Written(tr);
    const std::vector<size_t> aiAt = Positions(strData, {"TERR", "TRSM", "TSEN", "TRHM", "THEN", "TRLR", "TLEN", "TREN"});
    // A missing chunk must stop the test here, since the positions are used for offsets into the
    // data further down.
    for (size_t i = 0; i < aiAt.size(); i++) {
      ASSERT_NE(aiAt[i], std::string::npos) << i;
    }
    EXPECT_EQ(aiAt[0], 0u);
    // The version number follows the four bytes of the first ID.
    EXPECT_EQ(ReadLE32((const UBYTE *)&strData[4]), 9u);
    EXPECT_EQ(ReadLE32((const UBYTE *)&strData[aiAt[5] + 4]), 2u);
    EXPECT_EQ(aiAt[7], strData.size() - 4);
    const size_t iEdges = strData.find("TREM", aiAt[2]);
    // With edges cut out, the edge chunk comes directly after the end of the shadow maps; without
    // them, the height map takes its place.
    EXPECT_EQ(iEdges == aiAt[2] + 4, bEdges);
    if (bEdges) {
      // One byte a vertex, 33 * 33 = 1089 bytes, stands between the two edge IDs.
      EXPECT_EQ(strData.substr(iEdges + 4 + 33 * 33, 4), "TEEN");
      EXPECT_EQ(aiAt[3], iEdges + 4 + 33 * 33 + 4);
    } else {
      EXPECT_EQ(aiAt[3], aiAt[2] + 4);
    }

    CTerrain trRead;
    ASSERT_EQ(ReadTerrain(trRead, strData), "") << bEdges;
    EXPECT_EQ(_ptrTerrain, nullptr);
    EXPECT_EQ(trRead.te_iHeightMapWidth, 33);
    EXPECT_EQ(trRead.te_vStretch, tr.te_vStretch);
    EXPECT_EQ(trRead.te_vTerrainSize, FLOAT3D(64, 20, 32));
    EXPECT_EQ(trRead.te_fDistFactor, 12.5f);
    EXPECT_EQ(trRead.te_iShadowMapSizeShift, 1);
    EXPECT_EQ(trRead.te_iShadingMapSizeShift, 1);
    EXPECT_EQ(memcmp(trRead.te_puwHeightMap, tr.te_puwHeightMap, 33 * 33 * 2), 0);
    EXPECT_EQ(memcmp(trRead.te_tdShadowMap.td_pulFrames, tr.te_tdShadowMap.td_pulFrames, 64 * 64 * 4), 0);
    EXPECT_EQ(memcmp(trRead.te_puwShadingMap, tr.te_puwShadingMap, 32 * 32 * 2), 0);
    // Vertex 3 was cut out in the first pass. In the second the stream has no edge chunk, and the
    // reader must fill the map with 255 itself.
    EXPECT_EQ(trRead.te_pubEdgeMap[3], bEdges ? 0 : 255);
    EXPECT_EQ(trRead.te_pubEdgeMap[4], 255);
    // the shadow map's lower levels are made again from its first
    std::vector<ULONG> aulChain(tr.te_tdShadowMap.td_pulFrames, tr.te_tdShadowMap.td_pulFrames + tr.te_tdShadowMap.td_iFrameBytes / 4);
    // Seven levels run from 64 down to 1. They are made in a copy of the written terrain's chain,
    // so tr itself keeps its dark lower levels.
    MakeMipmaps(7, aulChain.data(), 64, 64);
    EXPECT_EQ(memcmp(trRead.te_tdShadowMap.td_pulFrames, aulChain.data(), aulChain.size() * 4), 0);
    // Makes sure that the comparison before it means something: the first texel of the second
    // level is not dark, so the lower levels really were made.
    EXPECT_NE(aulChain[64 * 64], 0u);
    ASSERT_EQ(trRead.te_atlLayers.Count(), 2);
    CTerrainLayer &tl = trRead.GetLayer(1);
    EXPECT_STREQ(tl.tl_ptdTexture->GetName().str_String, TILE_TEXTURE);
    EXPECT_STREQ(tl.tl_strName.str_String, "Tiles");
    EXPECT_FALSE(tl.tl_bVisible);
    EXPECT_EQ(tl.tl_fSmoothness, 0.0f);
    EXPECT_EQ(tl.tl_ltType, LT_TILE);
    EXPECT_EQ(tl.tl_ctTilesX, 4);
    EXPECT_EQ(tl.tl_ctTilesZ, 2);
    EXPECT_EQ(tl.tl_iStoredWord1, 17);
    EXPECT_EQ(tl.tl_fTileV, 0.5f);
    EXPECT_EQ(tl.tl_afParams[29].tlp_f, -2.0f);
    EXPECT_EQ(tl.tl_pubMask[100], 0x85);
    EXPECT_EQ(trRead.GetLayer(0).tl_pubMask[5], 255);
    // written again, the same bytes
    EXPECT_EQ(Written(trRead) == strData, bEdges);
  }
}

TEST_F(TerrainTest, TheArchiveHoldsItsTerrainsInOrder)
{
  CTerrainArchive ta;
  CTMemoryStream strmEmpty;
  ta.Write_t(&strmEmpty);
  // The length is given because the count consists of zero bytes, at which a plain string would
  // end: four bytes of ID, four of count and four of ID.
  EXPECT_EQ(MemoryStreamData(strmEmpty), std::string("TRAR\0\0\0\0EOTA", 12));

  for (INDEX iSize : {9, 5}) {
    // The two sizes differ, so that the order of the terrains can be checked after reading.
    MakeEmpty(*ta.tar_atrTerrains.New(1), iSize);
  }
  CTMemoryStream strm;
  ta.Write_t(&strm);
  strm.SetPos_t(0);
  // Static, because the hook is a lambda that captures nothing and could not reach a local. It is
  // therefore emptied before use, in case the test runs more than once.
  static std::vector<FLOAT> afProgress;
  afProgress.clear();
  SetProgressHook([](CProgressHookInfo *pphi) { afProgress.push_back(pphi->phk_fCompleted); });
  CTerrainArchive taRead;
  const std::string strError = Thrown([&] { taRead.Read_t(&strm); });
  // The hook is taken off before the first assertion, which would leave the test on failure.
  // Thrown catches the reader's error, so this step is reached in either case.
  SetProgressHook(NULL);
  ASSERT_EQ(strError, "");
  // Progress is reported before each terrain is read, as 0 / 2 and 1 / 2; there is no report of 1
  // at the end.
  EXPECT_EQ(afProgress, std::vector<FLOAT>({0.0f, 0.5f}));
  ASSERT_EQ(taRead.tar_atrTerrains.Count(), 2);
  EXPECT_EQ(taRead.tar_atrTerrains[0].te_iHeightMapWidth, 9);
  EXPECT_EQ(taRead.tar_atrTerrains[1].te_iHeightMapWidth, 5);
}

// A 5 x 5 terrain stream of a given version written by hand, with one layer that names the
// default texture; the pieces that differ between versions are the caller's.
struct HandMadeTerrain {
  // The version decides which fields Bytes writes. From 7 on it calls fnShadowMaps, and with one
  // layer it calls fnLayerParams, so these must be set then: calling an empty std::function
  // throws.
  INDEX iVersion = 9;
  std::function<void(CTMemoryStream &)> fnShadowMaps;   // between "TRSM" and "TSEN"
  std::function<void(CTMemoryStream &)> fnLayerParams;  // from "TLPR" or "TLPA" on
  // Any count other than 1 is stored as it is with no layer behind it, which makes a stream whose
  // count does not match its data.
  INDEX ctLayers = 1;
  INDEX iMaskWidth = 5;
  INDEX iMaskHeight = 5;

  std::string Bytes(void) const
  {
    CTMemoryStream strm;
    strm.WriteID_t(CChunkID("TERR"));
    strm << iVersion << (INDEX)5 << (INDEX)5 << 1.0f << 2.0f << 3.0f;
    if (iVersion == 5) {
      // Only version 5 has this word between the stretch and the LOD distance factor. A reader
      // that missed it would take the factor and all chunks from the wrong place.
      strm << (INDEX)12345;
    }
    strm << 10.0f;
    if (iVersion >= 7) {
      strm << 4.0f << 5.0f << 6.0f;
      strm.WriteID_t(CChunkID("TRSM"));
      fnShadowMaps(strm);
      strm.WriteID_t(CChunkID("TSEN"));
    }
    // No edge chunk is written in any version, so a terrain read from these bytes must come out
    // with all its edges set.
    strm.WriteID_t(CChunkID("TRHM"));
    for (INDEX i = 0; i < 25; i++) {
      strm << (UWORD)(i * 100);
    }
    strm.WriteID_t(CChunkID("THEN"));
    strm.WriteID_t(CChunkID("TRLR"));
    strm << ctLayers;
    if (ctLayers == 1) {
      strm.WriteID_t(CChunkID("TLTX"));
      strm << Fnm(DEFAULT_TEXTURE);
      strm.WriteID_t(CChunkID("TLMA"));
      strm << iMaskWidth << iMaskHeight;
      // a size too large to hold is stored without its mask
      const SQUAD ctMask = (SQUAD)iMaskWidth * iMaskHeight;
      // The product is taken in 64 bits, because 65536 * 65536 does not fit an INDEX. The bytes
      // count from 1, so the last of 25 is 25.
      for (INDEX i = 0; ctMask <= 4096 && i < (INDEX)ctMask; i++) {
        strm << (UBYTE)(i + 1);
      }
      fnLayerParams(strm);
    }
    strm.WriteID_t(CChunkID("TLEN"));
    strm.WriteID_t(CChunkID("TREN"));
    return MemoryStreamData(strm);
  }
};

// Version 8 and 9 shadow maps of a 5 x 5 terrain: shifts 0 and 0 give 32 x 32 texels.
void ShadowMapsOfShifts(CTMemoryStream &strm, INDEX iShadowShift, INDEX iShadingShift)
{
  // The shifts are written as given, but the texels that follow stay 32 x 32 for both maps. Other
  // shifts therefore either come down to that size or ask for more than the stream holds.
  strm << iShadowShift << iShadingShift;
  for (INDEX i = 0; i < 32 * 32; i++) {
    strm << (ULONG)(0xAA000000u + i);
  }
  for (INDEX i = 0; i < 32 * 32; i++) {
    strm << (UWORD)i;
  }
}

// "TLPR" with the parameter words 0, 1, 2 ... and, from version 9, the fields after them.
void ParamsChunk(CTMemoryStream &strm, bool bVersion9Fields)
{
  strm.WriteID_t(CChunkID("TLPR"));
  strm << CTString("Grass") << (INDEX)0;
  for (INDEX i = 0; i < 30; i++) {
    // Each word holds its own index, so a reader that is off by one word shows it at once.
    strm << (FLOAT)i;
  }
  if (bVersion9Fields) {
    strm << (ULONG)0x10203040u << 0.0f << (INDEX)LT_TILE;
    // The last two are the stored tile steps. The layer's texture is only 16 x 16, and with 8
    // tiles a row it would give a step down of 0.125, so reading back 0.25 shows that the stored
    // value was kept.
    strm << (INDEX)8 << (INDEX)4 << (INDEX)0 << (INDEX)64 << (INDEX)128 << 0.125f << 0.25f;
  }
}

HandMadeTerrain Version(INDEX iVersion)
{
  HandMadeTerrain hmt;
  hmt.iVersion = iVersion;
  hmt.fnShadowMaps = [](CTMemoryStream &strm) { ShadowMapsOfShifts(strm, 0, 0); };
  // The version is captured by value, because the function is called after Version has returned.
  hmt.fnLayerParams = [iVersion](CTMemoryStream &strm) { ParamsChunk(strm, iVersion >= 9); };
  return hmt;
}

TEST_F(TerrainTest, OlderVersionsAreRead)
{
  {
    CTerrain tr;
    EXPECT_EQ(ReadTerrain(tr, Version(4).Bytes()), "The terrain version on disk is 4.\nCurrent supported version is 9.");
  }
  for (INDEX iVersion : {5, 6}) {
    CTerrain tr;
    ASSERT_EQ(ReadTerrain(tr, Version(iVersion).Bytes()), "") << iVersion;
    EXPECT_EQ(tr.te_vStretch, FLOAT3D(1, 2, 3)) << iVersion;
    EXPECT_EQ(tr.te_fDistFactor, 10.0f) << iVersion;
    // These versions do not store the terrain's size, so it keeps the value the constructor gave
    // it.
    EXPECT_EQ(tr.te_vTerrainSize, FLOAT3D(256, 80, 256)) << iVersion;
    EXPECT_EQ(tr.te_puwHeightMap[24], 2400) << iVersion;
    EXPECT_EQ(tr.te_pubEdgeMap[24], 255) << iVersion;
    EXPECT_EQ(tr.GetShadowMapWidth(), 32) << iVersion;
  }
  // version 7: an old shadow map is skipped by its stored size, the maps made empty
  for (INDEX bPresent : {0, 1}) {
    HandMadeTerrain hmt = Version(7);
    hmt.fnShadowMaps = [bPresent](CTMemoryStream &strm) {
      strm << (INDEX)3 << (INDEX)2 << bPresent;
      // Six texels if the map is marked as present and none if not. The stored size is there in
      // both cases, so the reader has to look at the mark before it skips.
      for (INDEX i = 0; i < 3 * 2 * bPresent; i++) {
        strm << (ULONG)0x55555555u;
      }
    };
    CTerrain tr;
    ASSERT_EQ(ReadTerrain(tr, hmt.Bytes()), "") << bPresent;
    EXPECT_EQ(tr.te_vTerrainSize, FLOAT3D(4, 5, 6));
    EXPECT_EQ(tr.te_iShadowMapSizeShift, 3);
    EXPECT_EQ(tr.te_tdShadowMap.td_pulFrames[0], 0u);
    // The heights come after the shadow chunk, so a right second height shows that exactly the
    // stored texels were skipped.
    EXPECT_EQ(tr.te_puwHeightMap[1], 100);
  }
  // version 8 stops after the parameter words; 9 goes on
  for (INDEX iVersion : {8, 9}) {
    CTerrain tr;
    ASSERT_EQ(ReadTerrain(tr, Version(iVersion).Bytes()), "") << iVersion;
    EXPECT_EQ(tr.te_tdShadowMap.td_pulFrames[32 * 32 - 1], 0xAA000000u + 32 * 32 - 1);
    EXPECT_EQ(tr.te_puwShadingMap[5], 5);
    CTerrainLayer &tl = tr.GetLayer(0);
    EXPECT_STREQ(tl.tl_strName.str_String, "Grass");
    EXPECT_FALSE(tl.tl_bVisible);
    EXPECT_EQ(tl.tl_afParams[29].tlp_f, 29.0f);
    EXPECT_EQ(tl.tl_pubMask[24], 25);
    // Version 8 has no colour, type or tile fields, so the layer must keep its defaults for them
    // instead of reading into the next chunk.
    EXPECT_EQ(tl.tl_colMultiply, iVersion == 9 ? 0x10203040u : 0x7F7F7FFFu);
    EXPECT_EQ(tl.tl_ltType, iVersion == 9 ? LT_TILE : LT_NORMAL);
    EXPECT_EQ(tl.tl_fTileV, iVersion == 9 ? 0.25f : 1.0f);
  }
  // the old parameter chunk: 18 words after the name
  HandMadeTerrain hmtOld = Version(8);
  hmtOld.fnLayerParams = [](CTMemoryStream &strm) {
    strm.WriteID_t(CChunkID("TLPA"));
    strm << CTString("Old") << (INDEX)1;
    // The visible flag and these 17 floats make the 18 words. Each holds 100 plus its place, which
    // shows where it ends up: places 0 to 8 keep their index, while 13 goes to parameter 21 and 14
    // to parameter 26.
    for (INDEX i = 0; i < 17; i++) {
      strm << (FLOAT)(i + 100);
    }
  };
  CTerrain trOld;
  ASSERT_EQ(ReadTerrain(trOld, hmtOld.Bytes()), "");
  CTerrainLayer &tlOld = trOld.GetLayer(0);
  EXPECT_STREQ(tlOld.tl_strName.str_String, "Old");
  EXPECT_EQ(tlOld.tl_afParams[8].tlp_f, 108.0f);
  EXPECT_EQ(tlOld.tl_afParams[9].tlp_f, 0.0f);
  EXPECT_EQ(tlOld.tl_afParams[21].tlp_f, 113.0f);
  EXPECT_EQ(tlOld.tl_afParams[26].tlp_f, 114.0f);

  // a newer version is read as 9, without a word
  CTerrain trNew;
  con_strCapture = "";
  // Bytes lays out anything above 9 just like 9, so this stream differs from a current one only in
  // its number.
  ASSERT_EQ(ReadTerrain(trNew, Version(12).Bytes()), "");
  EXPECT_EQ(trNew.GetLayer(0).tl_colMultiply, 0x10203040u);
  EXPECT_STREQ(con_strCapture.str_String, "");
}

// Any shift the terrain takes is read back: a small terrain's shadow map may be many times its
// size, a negative shading shift is no shift, and a shadow shift far below the least is raised.
TEST_F(TerrainTest, EveryShiftATerrainTakesIsReadBack)
{
  CTerrain tr;
  MakeEmpty(tr, 5);
  tr.SetShadowMapsSize(5, 2);
  // 4 quads shifted left by 5 give 128 texels, and 128 >> 2 = 32 for the shading map.
  ASSERT_EQ(tr.GetShadowMapWidth(), 128);
  ASSERT_EQ(tr.GetShadingMapWidth(), 32);
  // The last texel of each map is marked, so a reader that takes too few texels, or starts at the
  // wrong place, loses the mark.
  tr.te_tdShadowMap.td_pulFrames[128 * 128 - 1] = 0x11223344u;
  tr.te_puwShadingMap[32 * 32 - 1] = 0x5678;
  CTerrain trRead;
  ASSERT_EQ(ReadTerrain(trRead, Written(tr)), "");
  EXPECT_EQ(trRead.te_iShadowMapSizeShift, 5);
  EXPECT_EQ(trRead.te_iShadingMapSizeShift, 2);
  EXPECT_EQ(trRead.te_tdShadowMap.td_pulFrames[128 * 128 - 1], 0x11223344u);
  EXPECT_EQ(trRead.te_puwShadingMap[32 * 32 - 1], 0x5678);

  // A shadow shift of 0 would give only 4 texels and is raised to 3, for 4 << 3 = 32. The second
  // case is the least value an INDEX can hold, which cannot be negated and is no valid shift
  // count, so it must be limited before it is used.
  const struct {
    INDEX iShadowShift, iShadingShift;
    INDEX iReadShadowShift, iReadShadingShift;
  } aShifts[] = {
    {0, -1, 3, 0},
    {-0x7FFFFFFF - 1, -0x7FFFFFFF - 1, 3, 0},
  };
  for (const auto &c : aShifts) {
    HandMadeTerrain hmt = Version(9);
    hmt.fnShadowMaps = [c](CTMemoryStream &strm) { ShadowMapsOfShifts(strm, c.iShadowShift, c.iShadingShift); };
    CTerrain trShifts;
    ASSERT_EQ(ReadTerrain(trShifts, hmt.Bytes()), "") << c.iShadowShift;
    EXPECT_EQ(trShifts.te_iShadowMapSizeShift, c.iReadShadowShift);
    EXPECT_EQ(trShifts.te_iShadingMapSizeShift, c.iReadShadingShift);
    // The shading texels follow the shadow texels, so this value is right only if the corrected
    // sizes were used for reading and not the stored shifts.
    EXPECT_EQ(trShifts.te_puwShadingMap[5], 5);
  }
}

TEST_F(TerrainTest, DamagedStreamsFailCleanly)
{
  const std::string strGood = Version(9).Bytes();
  // the stored size is the first field after the version
  auto WithSize = [&](INDEX iWidth, INDEX iHeight) {
    std::string str = strGood;
    // Bytes 0 to 3 are the ID and 4 to 7 the version. Only the two sizes are changed; the rest of
    // the stream still holds a 5 x 5 terrain.
    WriteLE32((UBYTE *)&str[8], (ULONG)iWidth);
    WriteLE32((UBYTE *)&str[12], (ULONG)iHeight);
    return str;
  };
  auto WithLayers = [](INDEX ctLayers, INDEX iMaskWidth, INDEX iMaskHeight) {
    HandMadeTerrain hmt = Version(9);
    hmt.ctLayers = ctLayers;
    hmt.iMaskWidth = iMaskWidth;
    hmt.iMaskHeight = iMaskHeight;
    return hmt.Bytes();
  };
  auto WithShadowMaps = [](std::function<void(CTMemoryStream &)> fn, INDEX iVersion = 9) {
    HandMadeTerrain hmt = Version(iVersion);
    hmt.fnShadowMaps = fn;
    return hmt.Bytes();
  };
  // 4097 is a power of two plus one, so it is refused only because the stream does not hold its
  // 4097 * 4097 heights. Shadow shift 4 likewise asks for 4 << 4 = 64 texels a side where 32 are
  // stored. An empty message accepts any error, for streams that simply end too early.
  const struct {
    const char *strCase;
    std::string strData;
    const char *strMessage;
  } aCases[] = {
    {"size 200", WithSize(200, 200), "Invalid terrain size 200 x 200"},
    {"width and height differ", WithSize(5, 9), "Invalid terrain size 5 x 9"},
    {"negative size", WithSize(-3, -3), "Invalid terrain size -3 x -3"},
    {"size 3", WithSize(3, 3), "Invalid terrain size 3 x 3"},
    {"size beyond the data", WithSize(4097, 4097), "Invalid terrain size 4097 x 4097"},
    {"shadow shift 30", WithShadowMaps([](CTMemoryStream &strm) { ShadowMapsOfShifts(strm, 30, 0); }),
     "Invalid terrain shadow map shifts 30 and 0"},
    {"shadow map beyond the data", WithShadowMaps([](CTMemoryStream &strm) { ShadowMapsOfShifts(strm, 4, 0); }),
     "Invalid terrain shadow map size 64 x 64"},
    {"old shadow map beyond the data",
     WithShadowMaps([](CTMemoryStream &strm) { strm << (INDEX)0x40000000 << (INDEX)0x40000000 << (INDEX)1; }, 7),
     "Invalid terrain shadow map size 1073741824 x 1073741824"},
    {"old shadow map of negative size",
     WithShadowMaps([](CTMemoryStream &strm) { strm << (INDEX)-1 << (INDEX)4 << (INDEX)1; }, 7),
     "Invalid terrain shadow map size -1 x 4"},
    {"layer count 0x7FFFFFFF", WithLayers(0x7FFFFFFF, 5, 5), "Invalid terrain layer count 2147483647"},
    {"negative layer count", WithLayers(-1, 5, 5), "Invalid terrain layer count -1"},
    {"short mask", WithLayers(1, 5, 4), "Invalid layer mask size 5 x 4"},
    {"mask beyond the data", WithLayers(1, 0x10000, 0x10000), "Invalid layer mask size 65536 x 65536"},
    {"truncated", strGood.substr(0, strGood.size() / 2), ""},
    {"no end", strGood.substr(0, strGood.size() - 4), ""},
  };
  for (const auto &c : aCases) {
    CTerrain tr;
    const auto tmStart = std::chrono::steady_clock::now();
    const std::string strError = ReadTerrain(tr, c.strData);
    // refused before the stored sizes are allocated or walked; the bound is generous, so that a
    // loaded machine under the sanitizers still meets it
    EXPECT_LT(std::chrono::steady_clock::now() - tmStart, std::chrono::seconds(10)) << c.strCase;
    EXPECT_NE(strError, "") << c.strCase;
    if (c.strMessage[0] != 0) {
      EXPECT_EQ(strError, c.strMessage) << c.strCase;
    }
    // A failed read must leave the global pointer null as well, since the terrain is destroyed at
    // the end of each pass.
    EXPECT_EQ(_ptrTerrain, nullptr) << c.strCase;
  }
  // an archive counting more terrains than it can hold
  for (INDEX ctTerrains : {-1, 0x7FFFFFFF}) {
    CTMemoryStream strm;
    strm.WriteID_t(CChunkID("TRAR"));
    strm << ctTerrains;
    // The end ID follows the count directly, so neither count has a terrain behind it.
    strm.WriteID_t(CChunkID("EOTA"));
    strm.SetPos_t(0);
    CTerrainArchive ta;
    // The count must be refused before terrains are made for it, which the empty array below
    // confirms.
    EXPECT_EQ(Thrown([&] { ta.Read_t(&strm); }), "Invalid terrain count " + std::to_string(ctTerrains));
    EXPECT_EQ(ta.tar_atrTerrains.Count(), 0);
  }
  // a cleared shadow map is written dark; a terrain without a height map is not written
  CTerrain trNoShadows;
  MakeEmpty(trNoShadows, 9);
  // Drops the map but keeps the terrain's sizes, so the writer still has to put out 32 x 32 dark
  // texels for the reader to find.
  trNoShadows.ClearShadowMap();
  CTerrain trDark;
  ASSERT_EQ(ReadTerrain(trDark, Written(trNoShadows)), "");
  EXPECT_EQ(trDark.te_tdShadowMap.td_pulFrames[32 * 32 - 1], 0u);
  // A new terrain already states a width of 256 while its height map is null, so the writer has to
  // look at the map itself and not at the size.
  CTerrain trEmpty;
  CTMemoryStream strmOut;
  EXPECT_EQ(Thrown([&] { trEmpty.Write_t(&strmOut); }), "A terrain without a height map cannot be written");
}

}  // namespace
