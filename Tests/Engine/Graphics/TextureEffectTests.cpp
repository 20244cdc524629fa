// Effect textures: the presets, the once-per-tick drive through binding, the water, plasma
// and fire steps against straightforward computations, the water renderer's size cases, the
// sources' placements and timings, determinism across runs and files, and damaged effects.

#include "GLTestSupport.h"
#include "TextureTestSupport.h"

#include <Engine/Base/Memory.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/TextureEffect.h>
#include <Engine/Graphics/TextureEffect_internal.h>
#include <Engine/Graphics/TextureEffectSources.h>
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

using gltest::_fgl;
using streamtest::Fnm;
using texturetest::ReadFrom;
using texturetest::Written;
using ::testing::HasSubstr;

namespace {

const INDEX FIRE = 10, WATER_SLOW = 2, PLASMA_TILE = 4;

class TextureEffect : public gltest::FakeGLTest {
protected:
  void TearDown() override
  {
    _pTimer->SetCurrentTick(0.0f);
    _pTextureStock->FreeUnused();
    gltest::FakeGLTest::TearDown();
  }

  // A base texture of a picture in a pattern, saved and taken from the stock, so that effect
  // files name it and read it back.
  static CTextureData *Base(INDEX pixSide)
  {
    const std::string strName = "Textures/EffectBase" + std::to_string(pixSide) + ".tex";
    static std::set<INDEX> setSaved;
    if (setSaved.insert(pixSide).second) {
      Save(strName, pixSide);
    }
    CTextureData *ptd = _pTextureStock->Obtain_t(Fnm(strName.c_str()));
    // kept in memory, as its effects need it
    if (ptd->td_pulFrames == NULL) {
      ptd->td_ulFlags |= TEX_STATIC;
      ptd->Reload();
    }
    return ptd;
  }
  static void Save(const std::string &strName, INDEX pixSide)
  {
    CImageInfo ii;
    UBYTE *pub = (UBYTE *)AllocMemory(pixSide * pixSide * 4);
    for (INDEX i = 0; i < pixSide * pixSide * 4; i++) {
      pub[i] = (UBYTE)(i * 37 + i / 13);
    }
    ii.Attach(pub, pixSide, pixSide, 32);
    CTextureData td;
    td.Create_t(&ii, pixSide * 16, 15, TRUE);
    streamtest::MakeDirs(streamtest::InstallDir() + "Textures");
    td.Save_t(Fnm(strName.c_str()));
  }
  // An effect texture of w x h pixels on a base of the given side.
  static void Effect(CTextureData &td, INDEX pixW, INDEX pixH, ULONG ulPreset, INDEX pixBase)
  {
    CTextureData *ptdBase = Base(pixBase);
    td.CreateEffectTexture(pixW, pixH, pixW * 16, ptdBase, ulPreset);
    _pTextureStock->Release(ptdBase);
  }
};

// Gives the texture buffers of W x H cells in place of its own, zeroed.
void SetBuffers(CTextureData &td, INDEX W, INDEX H)
{
  const INDEX ctBytes = (td.td_ptegEffect->IsWater() ? W * (H + 2) * 2 : W * H) + 8;
  for (UBYTE **ppub : {&td.td_pubEffectBufferA, &td.td_pubEffectBufferB}) {
    FreeMemory(*ppub);
    *ppub = (UBYTE *)AllocMemory(ctBytes);
    memset(*ppub, 0, ctBytes);
  }
  td.td_pixEffectBufferWidth = W;
  td.td_pixEffectBufferHeight = H;
}

// A frame of w x h texels to render into, filled with a mark.
void SetFrame(CTextureData &td, INDEX pixW, INDEX pixH, ULONG ulMark = 0xDEADBEEF)
{
  FreeMemory(td.td_pulFrames);
  td.td_iFrameBytes = pixW * pixH * 4;
  td.td_pulFrames = (ULONG *)AllocMemory(td.td_iFrameBytes);
  std::fill(td.td_pulFrames, td.td_pulFrames + pixW * pixH, ulMark);
}

// The module state pointed at a texture, as the effect does before its sources draw.
void PointAt(CTextureData &td)
{
  _ptdEffect = &td;
  _pixBufferWidth = td.td_pixEffectBufferWidth;
  _pixBufferHeight = td.td_pixEffectBufferHeight;
  _ulBufferMask = _pixBufferWidth * _pixBufferHeight - 1;
  _pubDrawBuffer = td.td_pubEffectBufferB;
  _pswDrawBuffer = (SWORD *)td.td_pubEffectBufferB;
}

std::vector<UBYTE> Bytes(const UBYTE *pub, INDEX ct)
{
  return std::vector<UBYTE>(pub, pub + ct);
}


ULONG NextSeed(ULONG &ulSeed)
{
  ulSeed *= 262147;
  return ulSeed >> 16;
}

TEST_F(TextureEffect, PresetsAndTheClockSeed)
{
  ASSERT_EQ(_ctTextureEffectGlobalPresets, 11);
  EXPECT_STREQ(_ategtTextureEffectGlobalPresets[3].tegt_strName, "");
  EXPECT_STREQ(_ategtTextureEffectGlobalPresets[10].tegt_strName, "Fire");
  for (ULONG ulPreset = 0; ulPreset < 11; ulPreset++) {
    ulRNDSeed = 5;
    CTextureEffectGlobal teg(NULL, ulPreset);
    EXPECT_EQ(teg.IsWater(), ulPreset <= 3) << ulPreset;
    EXPECT_EQ(teg.SourceKinds(), ulPreset <= 3 ? 7 : 11) << ulPreset;
    // the tests' counter stands at 0 ms
    EXPECT_EQ(ulRNDSeed, 0xA2B3C963u) << ulPreset;
  }
  EXPECT_STREQ(atestWater[6].test_strName, "Horizontal Line");
  EXPECT_STREQ(atestFire[4].test_strName, "Roler");
}

// Level-0 uploads, whole or in place, in the order they were made.
std::vector<const gltest::GLCall *> Uploads(void)
{
  std::vector<const gltest::GLCall *> apcalls;
  for (const gltest::GLCall &call : _fgl.calls) {
    if ((call.strName == "glTexImage2D" || call.strName == "glTexSubImage2D") && call.adArgs[1] == 0) {
      apcalls.push_back(&call);
    }
  }
  return apcalls;
}

TEST_F(TextureEffect, BindsAnimateAndRenderOncePerTick)
{
  StartContext();
  CTextureData td;
  Effect(td, 16, 16, FIRE, 16);
  td.td_ptegEffect->AddEffectSource(0, 8, 12, 8, 12);
  // the base went up to the device when it was read: only the effect's own uploads count
  _fgl.calls.clear();
  for (INDEX iTick = 1; iTick <= 2; iTick++) {
    _pTimer->SetCurrentTick(iTick * 0.05f);
    const std::vector<UBYTE> aubBefore = Bytes(td.td_pubEffectBufferB, 256);
    td.SetAsCurrent();
    const std::vector<UBYTE> aubAfter = Bytes(td.td_pubEffectBufferB, 256);
    const ULONG ulSeed = ulRNDSeed;
    for (INDEX i = 0; i < 9; i++) {
      td.SetAsCurrent();
    }
    EXPECT_NE(aubAfter, aubBefore) << iTick;
    EXPECT_EQ(Bytes(td.td_pubEffectBufferB, 256), aubAfter) << iTick;
    EXPECT_EQ(ulRNDSeed, ulSeed) << iTick;
    EXPECT_EQ(td.td_ptegEffect->teg_updAnimated.LastUpdateTime(), iTick * 0.05f);
    EXPECT_EQ((INDEX)Uploads().size(), iTick) << "one upload a tick";
  }
  // the upload carries the rendered picture: base texels of the palette
  ASSERT_FALSE(Uploads().empty());
  EXPECT_EQ(Uploads().back()->aulTexels[0], td.td_pulFrames[0]);
  EXPECT_EQ(td.td_pulFrames[0], td.td_ptdBase->td_pulFrames[0]) << "cold corner: the palette's first texel";
}

// Water step on 4 x 4 cells: a single height of 64 reaches exactly the cells that take it as
// a neighbour, each (64 >> 1) less 1/32: 31.
TEST_F(TextureEffect, WaterStepNeighboursWrapAndBuffersSwap)
{
  CTextureData td;
  Effect(td, 16, 16, WATER_SLOW, 16);
  SetBuffers(td, 4, 4);
  struct Row {
    const char *strName;
    INDEX iU, iV;
    std::set<INDEX> setReceivers;  // as v x 4 + u
  } arows[] = {
    {"middle", 1, 1, {1 * 4 + 0, 1 * 4 + 2, 0 * 4 + 1, 2 * 4 + 1}},
    {"middle row's end: the next row's first cell", 3, 1, {1 * 4 + 2, 0 * 4 + 3, 2 * 4 + 3, 2 * 4 + 0}},
    {"corner of the first row: a torus", 0, 0, {0 * 4 + 1, 0 * 4 + 3, 1 * 4 + 0, 3 * 4 + 0}},
    {"first row's end: torus and the next row's first cell", 3, 0, {0 * 4 + 2, 0 * 4 + 0, 1 * 4 + 3, 3 * 4 + 3, 1 * 4 + 0}},
    {"last row: the first row below it", 2, 3, {3 * 4 + 1, 3 * 4 + 3, 2 * 4 + 2, 0 * 4 + 2}},
  };
  for (const Row &r : arows) {
    memset(td.td_pubEffectBufferA, 0, 16 * 2);
    memset(td.td_pubEffectBufferB, 0, 16 * 2);
    ((SWORD *)td.td_pubEffectBufferB)[r.iV * 4 + r.iU] = 64;
    // the previous height of a far cell counts against it: -10 - (-10 >> 5) = -9
    const INDEX iPrevious = (r.iV * 4 + r.iU + 10) % 16;
    ((SWORD *)td.td_pubEffectBufferA)[iPrevious] = 10;
    UBYTE *pubOldA = td.td_pubEffectBufferA, *pubOldB = td.td_pubEffectBufferB;
    td.td_ptegEffect->Animate();
    EXPECT_EQ(td.td_pubEffectBufferB, pubOldA) << r.strName;
    EXPECT_EQ(td.td_pubEffectBufferA, pubOldB) << r.strName;
    for (INDEX i = 0; i < 16; i++) {
      const INDEX iExpected = (r.setReceivers.count(i) ? 31 : 0) + (i == iPrevious ? -9 : 0);
      EXPECT_EQ(((SWORD *)td.td_pubEffectBufferB)[i], iExpected) << r.strName << ", cell " << i;
    }
  }
}

// The water presets damp by their own shift: a height of 64 gives each neighbour 32 less
// 32 >> 2 (fast), 32 >> 3 (medium) or 32 >> 5 (slow).
TEST_F(TextureEffect, WaterPresetsDampByTheirShift)
{
  struct Row {
    ULONG ulPreset;
    SWORD swNeighbour;
  } arows[] = {{0, 24}, {1, 28}, {WATER_SLOW, 31}};
  for (const Row &r : arows) {
    CTextureData td;
    Effect(td, 16, 16, r.ulPreset, 16);
    SetBuffers(td, 4, 4);
    ((SWORD *)td.td_pubEffectBufferB)[1 * 4 + 1] = 64;
    td.td_ptegEffect->Animate();
    EXPECT_EQ(((SWORD *)td.td_pubEffectBufferB)[1 * 4 + 2], r.swNeighbour) << _ategtTextureEffectGlobalPresets[r.ulPreset].tegt_strName;
  }
}

// The base texels of level mip, as they were made.
std::vector<ULONG> BaseLevel(CTextureData &tdBase, INDEX iMip)
{
  const INDEX pixSide = tdBase.GetPixWidth(), pixLevel = pixSide >> iMip;
  const ULONG *pul = tdBase.td_pulFrames + GetMipmapOffset(iMip, pixSide, pixSide);
  return std::vector<ULONG>(pul, pul + pixLevel * pixLevel);
}

TEST_F(TextureEffect, EqualHeightsRenderTheBaseLevelInEverySizeCase)
{
  CTextureData td;
  Effect(td, 64, 64, WATER_SLOW, 64);
  SetBuffers(td, 16, 16);
  std::fill((SWORD *)td.td_pubEffectBufferA, (SWORD *)td.td_pubEffectBufferA + 16 * 18, (SWORD)-300);
  // output 16 (same size), 32 (twice), 64 (four times), each from the base level of its size
  for (INDEX iMip : {2, 1, 0}) {
    const INDEX pixOut = 64 >> iMip;
    SetFrame(td, pixOut, pixOut);
    td.td_ptegEffect->Render(iMip, pixOut, pixOut);
    EXPECT_EQ(std::vector<ULONG>(td.td_pulFrames, td.td_pulFrames + pixOut * pixOut), BaseLevel(*td.td_ptdBase, iMip))
        << pixOut;
  }

  // a base wider than a 16-bit sum of mixed coordinates holds: 1024 texels from 256 cells
  const INDEX ctMaxPixels = TS.ts_ctMaxNormalPixels;
  TS.ts_ctMaxNormalPixels = 1024 * 1024;
  CTextureData tdWide;
  Effect(tdWide, 1024, 1024, WATER_SLOW, 1024);
  TS.ts_ctMaxNormalPixels = ctMaxPixels;
  ASSERT_EQ(tdWide.td_ptdBase->GetPixWidth(), 1024);
  SetBuffers(tdWide, 256, 4);
  std::fill((SWORD *)tdWide.td_pubEffectBufferA, (SWORD *)tdWide.td_pubEffectBufferA + 256 * 6, (SWORD)77);
  SetFrame(tdWide, 1024, 16);
  tdWide.td_ptegEffect->Render(0, 1024, 16);
  const std::vector<ULONG> aulBase = BaseLevel(*tdWide.td_ptdBase, 0);
  INDEX ctWrong = 0, iFirstWrong = -1;
  for (INDEX i = 0; i < 1024 * 16; i++) {
    if (tdWide.td_pulFrames[i] != aulBase[i]) {
      iFirstWrong = ctWrong++ == 0 ? i : iFirstWrong;
    }
  }
  EXPECT_EQ(ctWrong, 0) << "first at " << iFirstWrong;
}

// The renderer against the formulas texel by texel, heights from a pattern: cells taken by
// their linear index, wrapping to the top below the last row; the slopes of the same size or
// smaller case in 16-bit arithmetic, the mixed coordinates of the larger cases in full.
ULONG WaterTexel(const SWORD *psw, INDEX W, INDEX H, const std::vector<ULONG> &aulBase, INDEX pixBase, INDEX pixOut,
                 INDEX x, INDEX y)
{
  auto Height = [&](INDEX u, INDEX v) {
    const INDEX i = v * W + u;
    return (INDEX)psw[((i / W) % H) * W + i % W];
  };
  auto Texel = [&](INDEX u, INDEX v) { return aulBase[(u & (pixBase - 1)) + (v & (pixBase - 1)) * pixBase]; };
  if (W >= pixOut) {
    const INDEX r = W / pixOut, iShift = (INDEX)std::log2(r) + 5, cu = r * x, cv = r * y;
    const INDEX du = (SWORD)(Height(cu, cv + 1) - Height(cu, cv)) >> iShift;
    const INDEX dv = (SWORD)(Height(cu + 1, cv) - Height(cu, cv)) >> iShift;
    return Texel(x + du, y + dv);
  }
  const INDEX n = pixOut / W, iShift = n == 2 ? 6 : 7, cx = x / n, cy = y / n, i = x % n, j = y % n;
  auto PairU = [&](INDEX u, INDEX v) { return 32 * u + Height(u + 1, v) - Height(u, v); };
  auto PairV = [&](INDEX u, INDEX v) { return 32 * v + Height(u, v + 1) - Height(u, v); };
  const INDEX P[2] = {
    (n - i) * (n - j) * PairU(cx, cy) + i * (n - j) * PairU(cx + 1, cy) + (n - i) * j * PairU(cx, cy + 1) +
        i * j * PairU(cx + 1, cy + 1),
    (n - i) * (n - j) * PairV(cx, cy) + i * (n - j) * PairV(cx + 1, cy) + (n - i) * j * PairV(cx, cy + 1) +
        i * j * PairV(cx + 1, cy + 1)};
  return Texel(P[0] >> iShift, P[1] >> iShift);
}

// The water of a W x H buffer over a base of pixBase rendered at pixOut from level iMip: how many
// texels differ from WaterTexel's.
INDEX WrongWaterTexels(CTextureData &td, const SWORD *psw, INDEX ctW, INDEX ctH, INDEX pixBase, INDEX pixOut, INDEX iMip)
{
  SetFrame(td, pixOut, pixOut);
  td.td_ptegEffect->Render(iMip, pixOut, pixOut);
  const std::vector<ULONG> aulBase = BaseLevel(*td.td_ptdBase, iMip);
  INDEX ctWrong = 0;
  for (INDEX y = 0; y < pixOut; y++) {
    for (INDEX x = 0; x < pixOut; x++) {
      ctWrong += td.td_pulFrames[y * pixOut + x] != WaterTexel(psw, ctW, ctH, aulBase, pixBase >> iMip, pixOut, x, y);
    }
  }
  return ctWrong;
}

TEST_F(TextureEffect, WaterSizeCasesOfA128WideBuffer)
{
  CTextureData td;
  Effect(td, 512, 512, WATER_SLOW, 512);
  SetBuffers(td, 128, 128);
  SWORD *psw = (SWORD *)td.td_pubEffectBufferA;
  for (INDEX i = 0; i < 128 * 128; i++) {
    psw[i] = (SWORD)((i * 7919) % 4001 - 2000);
  }
  struct Row { INDEX pixOut, iMip; } arows[] = {{256, 1}, {512, 0}, {64, 3}};
  for (const Row &r : arows) {
    EXPECT_EQ(WrongWaterTexels(td, psw, 128, 128, 512, r.pixOut, r.iMip), 0) << r.pixOut;
  }
  // eight times the buffer is no case: the frame stays as it was
  SetFrame(td, 1024, 1024, 0x12345678);
  td.td_ptegEffect->Render(0, 1024, 1024);
  EXPECT_EQ(std::count(td.td_pulFrames, td.td_pulFrames + 1024 * 1024, 0x12345678u), 1024 * 1024);
}

// Buffers of other proportions than the texture (a version-4 file may give any powers of two):
// every read stays in the W x H cells, the water's rows wrapping as WaterTexel wraps them, the
// fire's cell masked to the buffer.
TEST_F(TextureEffect, BuffersOfOtherProportionsRenderInsideThem)
{
  CTextureData tdWater;
  Effect(tdWater, 32, 32, WATER_SLOW, 32);
  SetBuffers(tdWater, 8, 2);
  SWORD *psw = (SWORD *)tdWater.td_pubEffectBufferA;
  for (INDEX i = 0; i < 8 * 2; i++) {
    psw[i] = (SWORD)((i * 7919) % 4001 - 2000);
  }
  // four times, twice and the same width: 8, 4 and 2 rows of cells over the buffer's 2
  struct Row { INDEX pixOut, iMip; } arows[] = {{32, 0}, {16, 1}, {8, 2}};
  for (const Row &r : arows) {
    EXPECT_EQ(WrongWaterTexels(tdWater, psw, 8, 2, 32, r.pixOut, r.iMip), 0) << r.pixOut;
  }

  // fire of 16 x 64 texels on 32 x 4 cells: texel (x, y) takes cell (2y x 32 + 2x) & 127, its heat
  // through the 16-texel palette (heat >> 4)
  const INDEX W = 32, H = 4;
  CTextureData tdFire;
  Effect(tdFire, 16, 64, FIRE, 16);
  SetBuffers(tdFire, W, H);
  for (INDEX i = 0; i < W * H; i++) {
    tdFire.td_pubEffectBufferB[i] = (UBYTE)(i * 97 + 11);
  }
  SetFrame(tdFire, 16, 64);
  // (plasma and fire take the level in mex steps: the first level is the texture's first mip)
  tdFire.td_ptegEffect->Render(tdFire.td_iFirstMip, 16, 64);
  const ULONG *pulPalette = tdFire.td_ptdBase->td_pulFrames;
  INDEX ctWrong = 0;
  for (INDEX y = 0; y < 64; y++) {
    for (INDEX x = 0; x < 16; x++) {
      const UBYTE ubHeat = tdFire.td_pubEffectBufferB[(2 * y * W + 2 * x) & (W * H - 1)];
      ctWrong += tdFire.td_pulFrames[y * 16 + x] != pulPalette[ubHeat >> 4];
    }
  }
  EXPECT_EQ(ctWrong, 0);
}

TEST_F(TextureEffect, PlasmaTypesWriteTheirRowsAndLeaveTheOthers)
{
  const INDEX W = 8, H = 8;
  struct Row { ULONG ulPreset; INDEX iShift, iRowOffset; BOOL bWrap; } arows[] = {
    {4, 4, 0, TRUE}, {5, 4, -1, FALSE}, {6, 4, -1, TRUE}, {7, 5, 1, FALSE}, {8, 5, 1, TRUE}, {9, 6, -1, FALSE},
  };
  for (const Row &r : arows) {
    CTextureData td;
    Effect(td, W, H, r.ulPreset, 16);
    std::vector<UBYTE> aubHeat(W * H);
    for (INDEX i = 0; i < W * H; i++) {
      aubHeat[i] = td.td_pubEffectBufferB[i] = (UBYTE)(i * 97 + 11);
    }
    memset(td.td_pubEffectBufferA, 0xAB, W * H);
    td.td_ptegEffect->Animate();
    std::vector<INDEX> aiExpected(W * H, 0xAB);
    for (INDEX y = 0; y < H; y++) {
      const BOOL bEdge = y == 0 || y == H - 1;
      if (bEdge && !r.bWrap) {
        continue;
      }
      for (INDEX x = 0; x < W; x++) {
        // middle rows in memory order, edge rows as a torus
        const INDEX i = y * W + x;
        const INDEX iLeft = bEdge ? y * W + (x + W - 1) % W : i - 1, iRight = bEdge ? y * W + (x + 1) % W : i + 1;
        const INDEX iUp = ((y + H - 1) % H) * W + x, iDown = ((y + 1) % H) * W + x;
        const INDEX v = (((aubHeat[iUp] + aubHeat[iDown] + aubHeat[iLeft] + aubHeat[iRight]) >> 2) + aubHeat[i]) >> 1;
        aiExpected[((y + r.iRowOffset + H) % H) * W + x] = v - (v >> r.iShift);
      }
    }
    for (INDEX i = 0; i < W * H; i++) {
      EXPECT_EQ(td.td_pubEffectBufferB[i], aiExpected[i]) << "preset " << r.ulPreset << ", cell " << i;
    }
  }
}

TEST_F(TextureEffect, FireStepAndPointStampMatchTheFormulas)
{
  const INDEX W = 16, H = 16;
  CTextureData td;
  Effect(td, W, H, FIRE, 16);
  // a cell whose two lower neighbours average 15 or less goes out
  memset(td.td_pubEffectBufferB, 200, W * H);
  memset(td.td_pubEffectBufferB + (H - 2) * W, 15, W);
  memset(td.td_pubEffectBufferB + (H - 1) * W, 16, W);
  td.td_ptegEffect->Animate();
  // (the last column's lower cells may have been heated through the mask by the first cell)
  EXPECT_EQ(Bytes(td.td_pubEffectBufferB + (H - 3) * W, W - 1), std::vector<UBYTE>(W - 1, 0));

  td.td_ptegEffect->AddEffectSource(0, 5, 14, 0, 0);
  std::vector<INDEX> aiHeat(td.td_pubEffectBufferB, td.td_pubEffectBufferB + W * H);
  ULONG ulSeed = ulRNDSeed;
  for (INDEX iTick = 0; iTick < 4; iTick++) {
    td.td_ptegEffect->Animate();
    // the point: centre 255, edges + 109, corners + 46, saturating
    for (INDEX dv = -1; dv <= 1; dv++) {
      for (INDEX du = -1; du <= 1; du++) {
        INDEX &i = aiHeat[(14 + dv) * W + 5 + du];
        i = du == 0 && dv == 0 ? 255 : std::min(i + (du == 0 || dv == 0 ? 109 : 46), 255);
      }
    }
    for (INDEX x = 0; x < W; x++) {
      for (INDEX y = 0; y < H - 2; y++) {
        const INDEX v = (aiHeat[(y + 1) * W + x] + aiHeat[(y + 2) * W + x]) / 2;
        if (v <= 15) {
          aiHeat[y * W + x] = 0;
          continue;
        }
        const INDEX r = (ulSeed >> 16) & 15;
        aiHeat[(y * W + x + r % 3 - 1 + W * H) % (W * H)] = v - r;
        ulSeed *= 262147;
      }
    }
  }
  EXPECT_EQ(std::vector<INDEX>(td.td_pubEffectBufferB, td.td_pubEffectBufferB + W * H), aiHeat);
  EXPECT_EQ(ulRNDSeed, ulSeed);
}

TEST_F(TextureEffect, RaindropsDrawThenRestThenMove)
{
  CTextureData td;
  Effect(td, 64, 64, WATER_SLOW, 64);
  td.td_ptegEffect->AddEffectSource(0, 0, 0, 0, 0);
  UBYTE *pub = td.td_ptegEffect->teg_atesSources[0].tes_aubParameters;
  for (INDEX iDrop = 0; iDrop < 5; iDrop++) {
    EXPECT_EQ(GetField<SWORD>(pub, iDrop * 6 + 4), iDrop * 8) << "staggered";
    // the first drop at (5, 6) of height 100; the others of height 0, from the same tick
    pub[iDrop * 6] = (UBYTE)(5 + 20 * iDrop);
    pub[iDrop * 6 + 1] = 6;
    SetField<SWORD>(pub, iDrop * 6 + 2, (SWORD)(iDrop == 0 ? 100 : 0));
    SetField<SWORD>(pub, iDrop * 6 + 4, 0);
  }
  PointAt(td);
  SWORD *psw = (SWORD *)td.td_pubEffectBufferB;
  for (INDEX iTick = 1; iTick <= 49; iTick++) {
    memset(psw, 0, 64 * 64 * 2);
    ULONG ulSeed = ulRNDSeed;
    td.td_ptegEffect->teg_atesSources[0].Animate();
    const INDEX iAmplitude = iTick <= 7 ? (INDEX)(sinf(iTick * 0.25f * -3.14f) * 100) : 0;
    EXPECT_EQ(psw[6 * 64 + 5], iAmplitude) << iTick;
    EXPECT_EQ(psw[6 * 64 + 6], (iAmplitude * 28053) >> 16) << iTick;
    EXPECT_EQ(psw[7 * 64 + 6], (iAmplitude * 12008) >> 16) << iTick;
    INDEX ctDrawn = 0;
    for (INDEX i = 0; i < 64 * 64; i++) {
      ctDrawn += psw[i] != 0;
    }
    EXPECT_EQ(ctDrawn, iAmplitude == 0 ? 0 : 9) << "only the first drop, only its stamp: tick " << iTick;
    if (iTick == 49) {
      // past 47 it moves: a new place and height from three draws
      EXPECT_EQ(pub[0], NextSeed(ulSeed) & 63);
      EXPECT_EQ(pub[1], NextSeed(ulSeed) & 63);
      EXPECT_EQ(GetField<SWORD>(pub, 2), (SWORD)(NextSeed(ulSeed) & 255));
      EXPECT_EQ(GetField<SWORD>(pub, 4), 0);
    } else {
      EXPECT_EQ(pub[0], 5);
    }
  }
}

TEST_F(TextureEffect, SourcePlacements)
{
  CTextureData tdWater, tdFire;
  Effect(tdWater, 64, 64, WATER_SLOW, 64);
  Effect(tdFire, 32, 32, FIRE, 16);
  CTextureEffectGlobal &tegWater = *tdWater.td_ptegEffect, &tegFire = *tdFire.td_ptegEffect;
  // lines: equal ends give 16 cells, in their column or row only
  tegWater.AddEffectSource(5, 3, 4, 3, 4);
  tegWater.AddEffectSource(6, 3, 4, 10, 4);
  EXPECT_EQ(GetField<UWORD>(tegWater.teg_atesSources[0].tes_aubParameters, 2), 16);
  EXPECT_EQ(GetField<UWORD>(tegWater.teg_atesSources[1].tes_aubParameters, 2), 7);
  PointAt(tdWater);
  tegWater.teg_atesSources[0].Animate();
  const SWORD *psw = (const SWORD *)tdWater.td_pubEffectBufferB;
  for (INDEX i = 0; i < 64 * 64; i++) {
    const BOOL bOnLine = i % 64 == 3 && i / 64 >= 4 && i / 64 < 20;
    EXPECT_TRUE(bOnLine || psw[i] == 0) << i;
  }
  EXPECT_EQ(psw[4 * 64 + 3], (INDEX)(sinf(-3.14f) * 25));
  EXPECT_EQ(psw[5 * 64 + 3], (INDEX)(sinf(-3.14f + 0.5233334f) * 25));

  // fire places keep 10 to 60 heat entries
  tegFire.AddEffectSource(3, 0, 5, 100, 5);
  tegFire.AddEffectSource(3, 0, 5, 4, 5);
  EXPECT_EQ(tegFire.teg_atesSources[0].tes_aubParameters[2], 60);
  EXPECT_EQ(tegFire.teg_atesSources[1].tes_aubParameters[2], 10);
  // a roller with equal corners
  tegFire.AddEffectSource(4, 7, 7, 7, 7);
  const UBYTE *pubRoler = tegFire.teg_atesSources[2].tes_aubParameters;
  EXPECT_EQ(GetField<FLOAT>(pubRoler, 4), 3.0f);
  EXPECT_EQ(GetField<FLOAT>(pubRoler, 8), 3.0f);
  EXPECT_EQ(GetField<FLOAT>(pubRoler, 16), 0.5233334f);

  // a shaking point at (0, 0) centred on (-1, -1) sets the last cell of row H - 2
  tegFire.AddEffectSource(2, 0, 0, 0, 0);
  PointAt(tdFire);
  INDEX ctCornerStamps = 0;
  for (INDEX iTick = 0; iTick < 60; iTick++) {
    memset(tdFire.td_pubEffectBufferB, 0, 32 * 32);
    ULONG ulSeed = ulRNDSeed;
    const INDEX du = NextSeed(ulSeed) % 3 - 1, dv = NextSeed(ulSeed) % 3 - 1;
    tegFire.teg_atesSources[3].Animate();
    EXPECT_EQ(tdFire.td_pubEffectBufferB[((dv * 32 + du) & 1023)], 255) << iTick;
    if (du == -1 && dv == -1) {
      ctCornerStamps++;
      EXPECT_EQ(tdFire.td_pubEffectBufferB[30 * 32 + 31], 255);
    }
  }
  EXPECT_GT(ctCornerStamps, 0);
}

// A source is placed by its own texture's buffer, whichever texture the module state showed
// before: a side fountain without a second corner sprays towards its own buffer's middle.
TEST_F(TextureEffect, ASourceIsPlacedByItsOwnBuffer)
{
  CTextureData tdNarrow, tdWide;
  Effect(tdNarrow, 16, 16, FIRE, 16);
  Effect(tdWide, 256, 16, FIRE, 16);
  PointAt(tdWide);
  tdNarrow.td_ptegEffect->AddEffectSource(7, 10, 5, 10, 5);
  EXPECT_TRUE(GetField<BOOL>(tdNarrow.td_ptegEffect->teg_atesSources[0].tes_aubParameters, 12)) << "leftwards, to column 8";
  PointAt(tdNarrow);
  tdWide.td_ptegEffect->AddEffectSource(7, 10, 5, 10, 5);
  EXPECT_FALSE(GetField<BOOL>(tdWide.td_ptegEffect->teg_atesSources[0].tes_aubParameters, 12)) << "rightwards, to column 128";
}

// "Fall" advances its rows as bytes: in a buffer 256 cells high a particle on the last row wraps
// to the top without falling off it, so nobody respawns and no draw is taken beyond the stamps'.
TEST_F(TextureEffect, AFallInABuffer256HighWrapsItsRowsAsBytes)
{
  CTextureData td;
  Effect(td, 16, 256, FIRE, 16);
  td.td_ptegEffect->AddEffectSource(5, 4, 0, 8, 0);
  CTextureEffectSource &tes = td.td_ptegEffect->teg_atesSources[0];
  ASSERT_EQ(tes.tes_aParticles.Count(), 100);
  for (INDEX i = 0; i < 100; i++) {
    UBYTE *pub = (UBYTE *)&tes.tes_aParticles[i];
    pub[0] = 5;
    pub[1] = 255;
    pub[2] = 3;   // one draw a tick: the strength, without sideways jitter
  }
  PointAt(td);
  ULONG ulSeed = ulRNDSeed;
  for (INDEX i = 0; i < 100; i++) {
    NextSeed(ulSeed);
  }
  tes.Animate();
  EXPECT_EQ(ulRNDSeed, ulSeed);
  for (INDEX i = 0; i < 100; i++) {
    const UBYTE *pub = (const UBYTE *)&tes.tes_aParticles[i];
    EXPECT_EQ(pub[0], 5) << i;
    EXPECT_EQ(pub[1], 2) << i;
    EXPECT_EQ(pub[2], 3) << i;
  }
  EXPECT_EQ(GetField<INDEX>(tes.tes_aubParameters, 8), 0) << "the next to respawn";
}

TEST_F(TextureEffect, FountainParticlesRestartInTheSameTick)
{
  const INDEX H = 32;
  CTextureData td;
  Effect(td, 32, H, FIRE, 16);
  CTextureEffectGlobal &teg = *td.td_ptegEffect;
  teg.AddEffectSource(6, 10, 20, 10, 20);  // a fountain: spread 31, speed 120 + 0..39
  teg.AddEffectSource(7, 12, 20, 4, 24);   // a side fountain leftwards: speed 16 + 0..7
  PointAt(td);
  for (INDEX iSource = 0; iSource < 2; iSource++) {
    CTextureEffectSource &tes = teg.teg_atesSources[iSource];
    ASSERT_EQ(tes.tes_aParticles.Count(), 200);
    UBYTE *pubFirst = (UBYTE *)&tes.tes_aParticles[0], *pubSecond = pubFirst + 16;
    // the first falls past row H - 5 this tick, the second stays above it
    SetField<SWORD>(pubFirst, 2, (SWORD)((H - 6) * 64 + 60));
    SetField<SWORD>(pubFirst, 8, (SWORD)-8);
    SetField<SWORD>(pubSecond, 2, (SWORD)((H - 6) * 64));
    SetField<SWORD>(pubSecond, 8, (SWORD)-8);
    tes.Animate();
    const UBYTE *pub = tes.tes_aubParameters;
    EXPECT_EQ(GetField<SWORD>(pubFirst, 0), pub[0] * 64) << iSource;
    EXPECT_EQ(GetField<SWORD>(pubFirst, 2), pub[1] * 64) << iSource;
    EXPECT_EQ(pubFirst[4], pub[0]);
    EXPECT_EQ(pubFirst[5], pub[1]);
    const INDEX iDU = GetField<SWORD>(pubFirst, 6), iDV = GetField<SWORD>(pubFirst, 8);
    if (iSource == 0) {
      EXPECT_THAT(iDU, ::testing::AllOf(::testing::Ge(-14), ::testing::Le(16)));
      EXPECT_THAT(iDV, ::testing::AllOf(::testing::Ge(120), ::testing::Lt(160)));
    } else {
      EXPECT_THAT(iDU, ::testing::AllOf(::testing::Le(-16), ::testing::Gt(-24)));
      EXPECT_EQ(iDV, 0);
    }
    EXPECT_EQ(GetField<SWORD>(pubSecond, 2), (H - 6) * 64 + 8) << iSource;
    EXPECT_EQ(GetField<SWORD>(pubSecond, 8), -16) << iSource;
  }
}

// One source of every kind, as a level would place them.
void AddEveryKind(CTextureEffectGlobal &teg)
{
  for (INDEX iKind = 0; iKind < teg.SourceKinds(); iKind++) {
    teg.AddEffectSource(iKind, 3 + iKind * 2, 20 - iKind, iKind % 3 == 0 ? 3 + iKind * 2 : 30 - iKind, 25);
  }
}

// Ticks of animation, each rendered at the texture's size (water from its base's first level).
void Tick(CTextureData &td, INDEX ctTicks)
{
  for (INDEX i = 0; i < ctTicks; i++) {
    td.td_ptegEffect->Animate();
    td.td_ptegEffect->Render(td.td_ptegEffect->IsWater() ? 0 : td.td_iFirstMip, td.GetPixWidth(), td.GetPixHeight());
  }
}

// Both buffers' bytes.
std::vector<UBYTE> Buffers(CTextureData &td)
{
  const INDEX W = td.td_pixEffectBufferWidth, H = td.td_pixEffectBufferHeight;
  const INDEX ctBytes = td.td_ptegEffect->IsWater() ? W * (H + 2) * 2 : W * H;
  std::vector<UBYTE> aub = Bytes(td.td_pubEffectBufferA, ctBytes);
  const std::vector<UBYTE> aubB = Bytes(td.td_pubEffectBufferB, ctBytes);
  aub.insert(aub.end(), aubB.begin(), aubB.end());
  return aub;
}

TEST_F(TextureEffect, EveryKindAnimatesTheSameInTwoRunsAndAfterAFile)
{
  for (ULONG ulPreset : {(ULONG)FIRE, (ULONG)WATER_SLOW, (ULONG)PLASMA_TILE}) {
    std::vector<UBYTE> aubRuns[2];
    ULONG ulSeedAfterSources = 0;
    std::string strFile;
    for (INDEX iRun = 0; iRun < 2; iRun++) {
      CTextureData td;
      Effect(td, 64, 32, ulPreset, 64);
      SetFrame(td, 64, 32);
      AddEveryKind(*td.td_ptegEffect);
      ulSeedAfterSources = ulRNDSeed;
      strFile = Written(td);
      Tick(td, 20);
      aubRuns[iRun] = Buffers(td);
      const std::vector<UBYTE> aubB = Bytes(td.td_pubEffectBufferB, td.td_pixEffectBufferWidth * td.td_pixEffectBufferHeight);
      EXPECT_NE(std::count(aubB.begin(), aubB.end(), 0), (SQUAD)aubB.size()) << ulPreset << ": something drew";
    }
    EXPECT_EQ(aubRuns[0], aubRuns[1]) << ulPreset;

    // read back: the sources as written, and the same 20 ticks from the same seed
    CTextureData tdRead;
    ASSERT_EQ(ReadFrom(tdRead, strFile), "") << ulPreset;
    EXPECT_EQ(Written(tdRead), strFile) << ulPreset;
    ASSERT_EQ(tdRead.td_ptegEffect->teg_atesSources.Count(), tdRead.td_ptegEffect->SourceKinds());
    SetFrame(tdRead, 64, 32);
    ulRNDSeed = ulSeedAfterSources;
    Tick(tdRead, 20);
    const std::vector<UBYTE> aubRead = Buffers(tdRead);
    EXPECT_EQ(aubRead, aubRuns[0]) << ulPreset;
  }
}

TEST_F(TextureEffect, DamagedEffectsReadOrFailAndAnimateClean)
{
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN(), fInf = std::numeric_limits<FLOAT>::infinity();
  const FLOAT afBad[] = {fNaN, fInf, -fInf, 1e30f, -1e30f, 3e38f};
  // the float fields of each kind's block
  struct FloatKind { ULONG ulPreset, ulKind; std::vector<INDEX> aiOffsets; BOOL bParticleFloats; } afks[] = {
    {WATER_SLOW, 3, {0, 4, 8}, FALSE}, {WATER_SLOW, 4, {4}, FALSE}, {WATER_SLOW, 5, {4}, FALSE},
    {WATER_SLOW, 6, {4}, FALSE}, {FIRE, 4, {4, 8, 12, 16}, FALSE}, {FIRE, 8, {0, 4, 8, 12, 16, 20, 24, 28, 32}, FALSE},
    {FIRE, 9, {0, 4, 8, 12}, FALSE}, {FIRE, 10, {0, 4}, TRUE},
  };
  auto Readable = [&](CTextureData &td, const char *strName) {
    const std::string strFile = Written(td);
    CTextureData tdRead;
    ASSERT_EQ(ReadFrom(tdRead, strFile), "") << strName;
    SetFrame(tdRead, tdRead.GetPixWidth(), tdRead.GetPixHeight());
    Tick(tdRead, 20);
  };
  for (const FloatKind &fk : afks) {
    for (FLOAT fBad : afBad) {
      CTextureData td;
      Effect(td, 32, 32, fk.ulPreset, 32);
      td.td_ptegEffect->AddEffectSource(fk.ulKind, 4, 5, 20, 9);
      CTextureEffectSource &tes = td.td_ptegEffect->teg_atesSources[0];
      for (INDEX iOffset : fk.aiOffsets) {
        SetField<FLOAT>(tes.tes_aubParameters, iOffset, fBad);
      }
      for (INDEX i = 0; fk.bParticleFloats && i < tes.tes_aParticles.Count(); i++) {
        SetField<FLOAT>(tes.tes_aParticles[i].tep_aubData, 0, fBad);
        SetField<FLOAT>(tes.tes_aParticles[i].tep_aubData, 4, fBad);
      }
      Readable(td, (fk.ulPreset == FIRE ? atestFire : atestWater)[fk.ulKind].test_strName);
    }
  }

  // blocks whose whole-number fields are out of any range
  struct IntField { ULONG ulKind; INDEX iOffset; SLONG slValue; } aifs[] = {
    {3, 2, 200}, {5, 4, 0}, {5, 4, -1}, {5, 8, 5000}, {6, 4, 0}, {6, 12, 0}, {6, 8, INT_MAX}, {7, 8, 0},
    {7, 4, INT_MIN}, {8, 36, INT_MIN}, {8, 36, INT_MAX},
  };
  for (const IntField &f : aifs) {
    CTextureData td;
    Effect(td, 32, 32, FIRE, 32);
    td.td_ptegEffect->AddEffectSource(f.ulKind, 4, 5, 20, 9);
    CTextureEffectSource &tes = td.td_ptegEffect->teg_atesSources[0];
    if (f.ulKind == 3) {
      tes.tes_aubParameters[2] = (UBYTE)f.slValue;
    } else {
      SetField<SLONG>(tes.tes_aubParameters, f.iOffset, f.slValue);
    }
    Readable(td, atestFire[f.ulKind].test_strName);
    if (f.ulKind == 3) {
      // a fire place's heat stays inside its block
      PointAt(td);
      for (INDEX i = 0; i < 20; i++) {
        tes.Animate();
      }
      EXPECT_EQ(tes.tes_aParticles.Count(), 0);
    }
  }

  // particle record counts other than the kind's read and animate over the records there are
  struct Count { ULONG ulKind; INDEX ctRecords; } acounts[] = {{0, 1}, {5, 99}, {6, 101}, {7, 201}, {10, 0}, {10, 3}};
  for (const Count &c : acounts) {
    CTextureData td;
    Effect(td, 32, 32, FIRE, 32);
    td.td_ptegEffect->AddEffectSource(c.ulKind, 4, 5, 20, 9);
    CTextureEffectSource &tes = td.td_ptegEffect->teg_atesSources[0];
    tes.tes_aParticles.Clear();
    tes.tes_aParticles.New(c.ctRecords);
    for (INDEX i = 0; i < c.ctRecords; i++) {
      memset(&tes.tes_aParticles[i], 0, 8);
    }
    Readable(td, atestFire[c.ulKind].test_strName);
  }
  // a kind that is negative as a signed number fails the read
  {
    CTextureData td;
    Effect(td, 32, 32, FIRE, 32);
    td.td_ptegEffect->AddEffectSource(0, 4, 5, 20, 9);
    td.td_ptegEffect->teg_atesSources[0].tes_ulKind = 0x80000000;
    CTextureData tdRead;
    EXPECT_THAT(ReadFrom(tdRead, Written(td)), HasSubstr("Unrecognisable chunk ID (\"FXDT\")"));
  }

  // without a base it animates and renders nothing; without buffers it does neither; silently
  for (BOOL bBase : {FALSE, TRUE}) {
    CTextureData td;
    td.CreateEffectTexture(32, 32, 512, NULL, FIRE);
    if (bBase) {
      Effect(td, 32, 32, FIRE, 32);
      FreeMemory(td.td_pubEffectBufferA);
      FreeMemory(td.td_pubEffectBufferB);
      td.td_pubEffectBufferA = td.td_pubEffectBufferB = NULL;
    }
    td.td_ptegEffect->AddEffectSource(0, 4, 5, 20, 9);
    const std::string strFile = Written(td);
    CTextureData tdRead;
    ASSERT_EQ(ReadFrom(tdRead, strFile), "");
    SetFrame(tdRead, 32, 32);
    con_strCapture = "";
    const ULONG ulSeed = ulRNDSeed;
    const std::vector<UBYTE> aubBefore = bBase ? std::vector<UBYTE>() : Buffers(tdRead);
    _pTimer->SetCurrentTick(0.5f);
    Tick(tdRead, 20);
    EXPECT_EQ(tdRead.td_pulFrames[0], 0xDEADBEEF) << bBase;
    EXPECT_EQ(tdRead.td_ptegEffect->teg_updAnimated.LastUpdateTime(), 0.5f) << bBase;
    if (bBase) {
      EXPECT_EQ(ulRNDSeed, ulSeed);
    } else {
      EXPECT_NE(Buffers(tdRead), aubBefore) << "the baseless fire burns on in its buffers";
    }
    EXPECT_EQ(std::string(con_strCapture), "") << bBase;
  }
}

// An effect that cannot step is still bound as an animated one: changed and uploaded once a tick.
TEST_F(TextureEffect, AnEffectWithoutBuffersIsUploadedOncePerTick)
{
  StartContext();
  CTextureData td;
  Effect(td, 16, 16, FIRE, 16);
  FreeMemory(td.td_pubEffectBufferA);
  FreeMemory(td.td_pubEffectBufferB);
  td.td_pubEffectBufferA = td.td_pubEffectBufferB = NULL;
  _fgl.calls.clear();
  for (INDEX iTick = 1; iTick <= 2; iTick++) {
    _pTimer->SetCurrentTick(iTick * 0.05f);
    for (INDEX i = 0; i < 10; i++) {
      td.SetAsCurrent();
    }
    EXPECT_EQ((INDEX)Uploads().size(), iTick) << "one upload a tick";
  }
}

} // namespace
