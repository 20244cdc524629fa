#include <Engine/Graphics/Bitmap.h>
#include <Engine/Graphics/BitmapFilters.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Graphics/TriangleMask.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <numeric>
#include <vector>

namespace {

// A pixel from its bytes R, G, B, A as they lie in memory.
ULONG Pixel(UBYTE ubR, UBYTE ubG, UBYTE ubB, UBYTE ubA)
{
  return ubR | (ubG << 8) | (ubB << 16) | ((ULONG)ubA << 24);
}
ULONG Grey(UBYTE ub) { return Pixel(ub, ub, ub, ub); }

// A pattern whose every pixel differs from its neighbours in every byte.
std::vector<ULONG> Pattern(INDEX ct, ULONG ulSeed = 1)
{
  std::vector<ULONG> aul(ct);
  for (INDEX i = 0; i < ct; i++) {
    ulSeed = ulSeed * 1103515245u + 12345u;
    aul[i] = ulSeed ^ (ulSeed >> 13);
  }
  return aul;
}

TEST(MipChains, OffsetsTablesAndLimits)
{
  EXPECT_EQ(GetMipmapOffset(15, 256, 64), 21844);
  EXPECT_EQ(GetMipmapOffset(1, 256, 64), 16384);
  EXPECT_EQ(GetMipmapOffset(0, 256, 64), 0);

  struct Clamp { INDEX pixLimit, pixSideLimit, pixW, pixH, ctDropped; };
  const Clamp aclamps[] = {
    {65536, 2048, 512, 512, 1},
    // the level is counted before its side is tested
    {4, 1, 2, 2, 1},
    {1 << 20, 2048, 1, 1, 0},
    {65536, 64, 256, 256, 2},
    {1 << 20, 2048, 4096, 16, 1},
  };
  for (const Clamp &c : aclamps) {
    EXPECT_EQ(ClampTextureSize(c.pixLimit, c.pixSideLimit, c.pixW, c.pixH), c.ctDropped)
        << c.pixLimit << " " << c.pixSideLimit << " " << c.pixW << "x" << c.pixH;
  }

  struct Table { INDEX pixW, pixH, ctLevels; };
  for (const Table &t : {Table{1024, 1024, 11}, Table{2048, 2048, 12}, Table{256, 64, 7}, Table{64, 256, 7},
                         Table{6, 1, 1}}) {
    MipmapTable mmt;
    MakeMipmapTable(t.pixW, t.pixH, mmt);
    EXPECT_EQ(mmt.mmt_ctLevels, t.ctLevels) << t.pixW << "x" << t.pixH;
    EXPECT_EQ(mmt.mmt_pixWidth, t.pixW);
    EXPECT_EQ(mmt.mmt_ctTotalPixels, (ULONG)GetMipmapOffset(15, t.pixW, t.pixH));
    for (INDEX i = 0; i < mmt.mmt_ctLevels; i++) {
      EXPECT_EQ(mmt.mmt_aslOffsets[i], GetMipmapOffset(i, t.pixW, t.pixH)) << t.pixW << "x" << t.pixH << " level " << i;
    }
  }

  std::vector<ULONG> aul(GetMipmapOffset(15, 256, 64));
  ULONG *pul = aul.data();
  INDEX pixW = 256, pixH = 64;
  EXPECT_EQ(GetMipmapOfSize(1024, pul, pixW, pixH), 2);
  EXPECT_EQ(pul - aul.data(), 16384 + 4096);
  EXPECT_EQ(pixW, 64);
  EXPECT_EQ(pixH, 16);
  pixW = 1, pixH = 64;
  pul = aul.data();
  EXPECT_EQ(GetMipmapOfSize(1, pul, pixW, pixH), 0);
}

TEST(MipChains, FineLevelsAverageAndCoarseOnesKeepCorners)
{
  // every byte of a fine level is the rounded mean of its 2 x 2 block
  std::vector<ULONG> aulFine = Pattern(21);
  const std::vector<ULONG> aulLevel0(aulFine.begin(), aulFine.begin() + 16);
  MakeMipmaps(15, aulFine.data(), 4, 4);
  for (INDEX iBlock = 0; iBlock < 4; iBlock++) {
    const INDEX i0 = (iBlock / 2) * 8 + (iBlock % 2) * 2;
    for (INDEX iByte = 0; iByte < 4; iByte++) {
      ULONG ulSum = 2;
      for (INDEX i : {i0, i0 + 1, i0 + 4, i0 + 5}) {
        ulSum += (aulLevel0[i] >> (8 * iByte)) & 0xFF;
      }
      EXPECT_EQ((aulFine[16 + iBlock] >> (8 * iByte)) & 0xFF, ulSum >> 2) << "block " << iBlock << " byte " << iByte;
    }
  }

  // byte sums of 2 round up: (0 + 0 + 1 + 1 + 2) >> 2 = 1 where rounding down gives 0
  std::vector<ULONG> aulRound = {0, Grey(1), 0, 0, 0, Grey(1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  MakeMipmaps(15, aulRound.data(), 4, 4);
  EXPECT_EQ(aulRound[16], Grey(1));

  // point sampling: each output quadrant keeps its own corner of its block
  std::vector<ULONG> aulCoarse(21);
  std::iota(aulCoarse.begin(), aulCoarse.end(), 100);
  MakeMipmaps(0, aulCoarse.data(), 4, 4);
  EXPECT_EQ(std::vector<ULONG>(aulCoarse.begin() + 16, aulCoarse.end()),
            (std::vector<ULONG>{100 + 0, 100 + 3, 100 + 12, 100 + 15, 100 + 0}));

  // a level 2 high yields the top row, one 2 wide the left column
  std::vector<ULONG> aulWide(10);
  std::iota(aulWide.begin(), aulWide.end(), 0);
  MakeMipmaps(0, aulWide.data(), 4, 2);
  EXPECT_EQ(aulWide[8], 0u);
  EXPECT_EQ(aulWide[9], 3u);
  std::vector<ULONG> aulTall(10);
  std::iota(aulTall.begin(), aulTall.end(), 0);
  MakeMipmaps(0, aulTall.data(), 2, 4);
  EXPECT_EQ(aulTall[8], 0u);
  EXPECT_EQ(aulTall[9], 6u);
}

TEST(MipChains, FilteringComesBeforeOrAfterHalving)
{
  // the steps by hand: H halves a level, F filters it with code 3 (levels below 4 are copied)
  auto H = [](std::vector<ULONG> aulLevel, INDEX pixSide) {
    aulLevel.resize(GetMipmapOffset(15, pixSide, pixSide));
    MakeMipmaps(15, aulLevel.data(), pixSide, pixSide);
    return std::vector<ULONG>(aulLevel.begin() + pixSide * pixSide, aulLevel.begin() + pixSide * pixSide * 5 / 4);
  };
  auto F = [](std::vector<ULONG> aulLevel, INDEX pixSide) {
    FilterBitmap(3, aulLevel.data(), aulLevel.data(), pixSide, pixSide, 0, 0);
    return aulLevel;
  };
  auto Chain = [](std::initializer_list<std::vector<ULONG>> aaulLevels) {
    std::vector<ULONG> aul;
    for (const std::vector<ULONG> &aulLevel : aaulLevels) {
      aul.insert(aul.end(), aulLevel.begin(), aulLevel.end());
    }
    return aul;
  };
  const std::vector<ULONG> aul8 = Pattern(64);
  std::vector<ULONG> aulChain = aul8;
  aulChain.resize(GetMipmapOffset(15, 8, 8));

  // after halving: each level is made from the one above as it was, then that one is filtered
  tex_bProgressiveFilter = 0;
  std::vector<ULONG> aulAfter = aulChain;
  MakeMipmaps(15, aulAfter.data(), 8, 8, 3);
  const std::vector<ULONG> aul4 = H(aul8, 8), aul2 = H(aul4, 4);
  EXPECT_EQ(aulAfter, Chain({F(aul8, 8), F(aul4, 4), aul2, H(aul2, 2)}));

  // before halving: each level is filtered, then the next is made from it
  tex_bProgressiveFilter = 1;
  std::vector<ULONG> aulBefore = aulChain;
  MakeMipmaps(15, aulBefore.data(), 8, 8, 3);
  tex_bProgressiveFilter = 0;
  const std::vector<ULONG> aul4f = F(H(F(aul8, 8), 8), 4), aul2f = H(aul4f, 4);
  EXPECT_EQ(aulBefore, Chain({F(aul8, 8), aul4f, aul2f, H(aul2f, 2)}));
  EXPECT_NE(aulBefore, aulAfter);
}

TEST(MipChains, ColorizingTintsByLevelSize)
{
  const INDEX ctPixels = GetMipmapOffset(15, 2048, 2048);
  std::vector<ULONG> aul(ctPixels, 0xFFFFFFFF);
  ColorizeMipmaps(0, aul.data(), 2048, 2048);
  EXPECT_EQ(std::count(aul.begin(), aul.end(), 0xFFFFFFFFu), ctPixels) << "a 2048 level has no colour";

  ColorizeMipmaps(1, aul.data(), 2048, 2048);
  const INDEX iLevel1 = GetMipmapOffset(1, 2048, 2048), iLevel2 = GetMipmapOffset(2, 2048, 2048);
  EXPECT_EQ(aul[iLevel1 - 1], 0xFFFFFFFFu) << "level 0 untouched";
  // bytes R, G, B, A ANDed with FF 3F 3F FF: red; then green at 512, blue at 256, white at 2
  EXPECT_EQ(aul[iLevel1], Pixel(0xFF, 0x3F, 0x3F, 0xFF));
  EXPECT_EQ(aul[iLevel2 - 1], Pixel(0xFF, 0x3F, 0x3F, 0xFF));
  EXPECT_EQ(aul[iLevel2], Pixel(0x3F, 0xFF, 0x3F, 0xFF));
  EXPECT_EQ(aul[GetMipmapOffset(3, 2048, 2048)], Pixel(0x3F, 0x3F, 0xFF, 0xFF));
  EXPECT_EQ(aul[GetMipmapOffset(10, 2048, 2048)], Pixel(0xFF, 0xFF, 0xFF, 0xFF));
  EXPECT_EQ(aul[GetMipmapOffset(11, 2048, 2048)], 0xFFFFFFFFu) << "the 1 x 1 level is left";
}

// A w x h bitmap of 0 with one pixel of value ub in byte 0 at (x, y).
std::vector<ULONG> Dot(INDEX pixW, INDEX pixH, INDEX x, INDEX y, UBYTE ub)
{
  std::vector<ULONG> aul(pixW * pixH, 0);
  aul[y * pixW + x] = ub;
  return aul;
}

TEST(BitmapFilters, WeightsEdgesAndCodes)
{
  // code 3 weighs corners 1, edges 2, the middle 7: divisor 19, factor ceil(65536 / 19) = 3450;
  // at the corner (0, 0) the pixel itself weighs 1 + 2 x 2 + 7 = 12, its neighbours 3 and 1
  std::vector<ULONG> aul = Dot(4, 4, 0, 0, 255);
  FilterBitmap(3, aul.data(), aul.data(), 4, 4, 0, 0);
  EXPECT_EQ(aul[0], (12 * 255 + 7) * 3450u >> 16);  // 161
  EXPECT_EQ(aul[1], (3 * 255 + 7) * 3450u >> 16);   // 40
  EXPECT_EQ(aul[4], (3 * 255 + 7) * 3450u >> 16);
  EXPECT_EQ(aul[5], (1 * 255 + 7) * 3450u >> 16);   // 13
  EXPECT_EQ(aul[2], 0u);

  // sharpening, -3: corners -1, edges -2, middle 7 + 8 x 3 = 31; a flat field stays flat
  std::vector<ULONG> aulSharp(25, Grey(100));
  aulSharp[12] = Grey(200);
  FilterBitmap(-3, aulSharp.data(), aulSharp.data(), 5, 5, 0, 0);
  EXPECT_EQ(aulSharp[0], Grey(100));
  EXPECT_EQ(aulSharp[12], Grey(255)) << "5007 x 3450 >> 16 = 263, packed to 255";
  EXPECT_EQ(aulSharp[7], Grey((UBYTE)((1707 * 3450) >> 16))) << "an edge neighbour darkens";

  // codes beyond 6 act as 6 and 6 as -6 with its sign; 3 x 3 is only copied
  const std::vector<ULONG> aulSource = Pattern(64);
  auto Filtered = [&](INDEX iCode) {
    std::vector<ULONG> aulOut(64, 0);
    FilterBitmap(iCode, (ULONG *)aulSource.data(), aulOut.data(), 8, 8, 0, 0);
    return aulOut;
  };
  EXPECT_EQ(Filtered(7), Filtered(6));
  EXPECT_EQ(Filtered(-9), Filtered(-6));
  EXPECT_NE(Filtered(6), Filtered(-6));
  std::vector<ULONG> aulInPlace = aulSource;
  FilterBitmap(-6, aulInPlace.data(), aulInPlace.data(), 8, 8, 0, 0);
  EXPECT_EQ(aulInPlace, Filtered(-6)) << "in place and separate agree";
  std::vector<ULONG> aulSmall(9, 0);
  FilterBitmap(2, (ULONG *)aulSource.data(), aulSmall.data(), 3, 3, 0, 0);
  EXPECT_EQ(aulSmall, std::vector<ULONG>(aulSource.begin(), aulSource.begin() + 9));

  // a corner of a wider canvas: rows step by the canvas width, the rest stays
  std::vector<ULONG> aulCanvas(8 * 6, 0x11111111);
  for (INDEX y = 0; y < 4; y++) {
    for (INDEX x = 0; x < 4; x++) {
      aulCanvas[y * 8 + x] = aulSource[y * 4 + x];
    }
  }
  std::vector<ULONG> aulCorner(aulSource.begin(), aulSource.begin() + 16);
  FilterBitmap(2, aulCorner.data(), aulCorner.data(), 4, 4, 0, 0);
  FilterBitmap(2, aulCanvas.data(), aulCanvas.data(), 4, 4, 8, 6);
  for (INDEX y = 0; y < 4; y++) {
    for (INDEX x = 0; x < 8; x++) {
      EXPECT_EQ(aulCanvas[y * 8 + x], x < 4 ? aulCorner[y * 4 + x] : 0x11111111u) << x << "," << y;
    }
  }
}

TEST(BitmapFilters, OrderedDitheringAddsThePattern)
{
  // method 4 adds ulDither2 (2 6 2 6 / 6 2 6 2 ...) to each byte, saturating at 255
  std::vector<ULONG> aul(16, Pixel(250, 10, 0, 251));
  DitherBitmap(4, aul.data(), aul.data(), 4, 4, 0, 0);
  EXPECT_EQ(aul[0], Pixel(252, 12, 2, 253));
  EXPECT_EQ(aul[1], Pixel(255, 16, 6, 255));
  EXPECT_EQ(aul[4], Pixel(255, 16, 6, 255));
  EXPECT_EQ(aul[5], Pixel(252, 12, 2, 253));
  // method 6: ulDither4 >> 1, row 1 is 3 11 1 9
  std::vector<ULONG> aulSix(16, 0);
  DitherBitmap(6, aulSix.data(), aulSix.data(), 4, 4, 0, 0);
  EXPECT_EQ(aulSix[4], Grey(1));
  EXPECT_EQ(aulSix[5], Grey(5));

  // other methods and too narrow bitmaps are copied
  const std::vector<ULONG> aulSource = Pattern(16);
  for (INDEX iMethod : {0, 11}) {
    std::vector<ULONG> aulOut(16, 0);
    DitherBitmap(iMethod, (ULONG *)aulSource.data(), aulOut.data(), 4, 4, 0, 0);
    EXPECT_EQ(aulOut, aulSource) << "method " << iMethod;
  }
  std::vector<ULONG> aulNarrow(12, 0);
  DitherBitmap(4, (ULONG *)aulSource.data(), aulNarrow.data(), 3, 4, 0, 0);
  EXPECT_EQ(aulNarrow, std::vector<ULONG>(aulSource.begin(), aulSource.begin() + 12));
}

TEST(BitmapFilters, ErrorDiffusionRunsSerpentine)
{
  // low 2 bits of 3: 7/16 -> 1 ahead, 5/16 -> 0 below, 3/16 -> 0 behind below, the rest 2
  // diagonally ahead below; the pixel keeps its value
  std::vector<ULONG> aulEven(8, 0);
  aulEven[0] = Grey(3);
  DitherBitmap(3, aulEven.data(), aulEven.data(), 4, 2, 0, 0);
  // (1, 0) gets 1, which passes its last share of 1 on to (2, 1); the last row is not processed
  EXPECT_EQ(aulEven, (std::vector<ULONG>{Grey(3), Grey(1), 0, 0, 0, Grey(2), Grey(1), 0}));

  // an odd row runs right to left: the shares mirror, the one past the right edge is dropped
  std::vector<ULONG> aulOdd(12, 0);
  aulOdd[7] = Grey(3);
  DitherBitmap(3, aulOdd.data(), aulOdd.data(), 4, 3, 0, 0);
  EXPECT_EQ(aulOdd, (std::vector<ULONG>{0, 0, 0, 0, 0, 0, Grey(1), Grey(3), 0, Grey(1), Grey(2), 0}));

  // separate buffers: the source stays, saturation at 255
  std::vector<ULONG> aulSource(8, Grey(255));
  std::vector<ULONG> aulOut(8, 0);
  DitherBitmap(10, aulSource.data(), aulOut.data(), 4, 2, 0, 0);
  EXPECT_EQ(aulOut, aulSource);

  // every level of a chain, down to the level whose side is 1
  std::vector<ULONG> aulChain(GetMipmapOffset(15, 8, 8), 0);
  DitherMipmaps(4, aulChain.data(), aulChain.data(), 8, 8);
  EXPECT_EQ(aulChain[64], Grey(2));
  EXPECT_EQ(aulChain[65], Grey(6));
  EXPECT_EQ(aulChain[80], 0u) << "a 2 x 2 level is only copied";
}

TEST(BitmapOperations, AlphaChannelsAndFlips)
{
  // 24-bit pixels widened in place, with alpha bytes or 255, and narrowed back
  std::vector<ULONG> aul(2);
  UBYTE *pub = (UBYTE *)aul.data();
  const UBYTE aubRGB[6] = {1, 2, 3, 4, 5, 6};
  memcpy(pub, aubRGB, 6);
  UBYTE aubAlpha[2] = {7, 8};
  AddAlphaChannel(pub, aul.data(), 2, aubAlpha);
  EXPECT_EQ(aul, (std::vector<ULONG>{Pixel(1, 2, 3, 7), Pixel(4, 5, 6, 8)}));
  RemoveAlphaChannel(aul.data(), pub, 2);
  EXPECT_EQ(memcmp(pub, aubRGB, 6), 0);
  AddAlphaChannel(pub, aul.data(), 2, NULL);
  EXPECT_EQ(aul, (std::vector<ULONG>{Pixel(1, 2, 3, 255), Pixel(4, 5, 6, 255)}));

  // a 3 x 2 bitmap a b c / d e f under each flip, 32-bit and 24-bit, apart and in place
  struct Flip { INDEX iType; const char *strResult; };
  const Flip aflips[] = {{BMF_NONE, "abcdef"}, {BMF_UPSIDEDOWN, "defabc"}, {BMF_MIRROR, "cbafed"}, {BMF_BOTH, "fedcba"}};
  for (const Flip &f : aflips) {
    for (INDEX ctBytes : {3, 4}) {
      for (BOOL bInPlace : {FALSE, TRUE}) {
        std::vector<UBYTE> aubSrc, aubDst(6 * ctBytes, 0);
        for (char ch : std::string("abcdef")) {
          for (INDEX i = 0; i < ctBytes; i++) {
            aubSrc.push_back((UBYTE)(ch + 10 * i));
          }
        }
        UBYTE *pubDst = bInPlace ? aubSrc.data() : aubDst.data();
        FlipBitmap(aubSrc.data(), pubDst, 3, 2, f.iType, ctBytes == 4);
        std::string strFirstBytes, strOtherBytesOk = "yes";
        for (INDEX i = 0; i < 6; i++) {
          strFirstBytes += (char)pubDst[i * ctBytes];
          for (INDEX j = 1; j < ctBytes; j++) {
            if (pubDst[i * ctBytes + j] != pubDst[i * ctBytes] + 10 * j) {
              strOtherBytesOk = "no";
            }
          }
        }
        EXPECT_EQ(strFirstBytes, f.strResult) << "type " << f.iType << ", " << ctBytes << " bytes, in place " << bInPlace;
        EXPECT_EQ(strOtherBytesOk, "yes") << "type " << f.iType << ", " << ctBytes << " bytes";
      }
    }
  }
}

TEST(BitmapOperations, DeviationAndColorAdjustment)
{
  // red 0 and 255: mean 127.5, sample variance 2 x 127.5^2 / 1; green and blue constant
  std::vector<ULONG> aul = {Pixel(0, 9, 9, 0), Pixel(255, 9, 9, 255)};
  EXPECT_FLOAT_EQ(CalcBitmapDeviation(aul.data(), 2), (FLOAT)sqrt(2 * 127.5 * 127.5));
  EXPECT_EQ(CalcBitmapDeviation(aul.data(), 1), 0.0f);
  EXPECT_EQ(CalcBitmapDeviation(aul.data(), 0), 0.0f);
  std::vector<ULONG> aulFlat(100, Pixel(5, 6, 7, 8));
  EXPECT_EQ(CalcBitmapDeviation(aulFlat.data(), 100), 0.0f);

  // red turned a third of the circle, alpha kept, pixel by pixel
  std::vector<ULONG> aulColors = {Pixel(255, 0, 0, 0x80), Pixel(0, 0, 255, 0x40)};
  std::vector<ULONG> aulOut(2);
  AdjustBitmapColor(aulColors.data(), aulOut.data(), 2, 1, 85, 256);
  EXPECT_EQ(aulOut[0], Pixel(2, 255, 0, 0x80));
  EXPECT_EQ(aulOut[1], Pixel(255, 0, 6, 0x40)) << "blue to hue 255: sector 5, q = 6";
}

// A mask of 255 between guard bytes; Draw darkens a triangle of (I, J) corners into it.
struct Mask {
  INDEX pixW, pixH;
  std::vector<UBYTE> aub;
  static const INDEX GUARD = 64;
  Mask(INDEX pixWidth, INDEX pixHeight) : pixW(pixWidth), pixH(pixHeight), aub(pixWidth * pixHeight + 2 * GUARD, 255) {}
  void Draw(FLOAT fI0, FLOAT fJ0, FLOAT fI1, FLOAT fJ1, FLOAT fI2, FLOAT fJ2, BOOL bTransparency = FALSE)
  {
    PolyVertex2D apv[3] = {{fI0, fJ0, 1, 0, 0}, {fI1, fJ1, 1, 0, 0}, {fI2, fJ2, 1, 0, 0}};
    DrawTriangle_Mask(aub.data() + GUARD, pixW, pixH, &apv[0], &apv[1], &apv[2], bTransparency);
  }
  INDEX Dark(INDEX y) const { return (INDEX)std::count(Row(y), Row(y) + pixW, 0); }
  const UBYTE *Row(INDEX y) const { return aub.data() + GUARD + (SQUAD)y * pixW; }
  BOOL GuardsIntact(void) const
  {
    return std::count(aub.begin(), aub.begin() + GUARD, 255) == GUARD &&
           std::count(aub.end() - GUARD, aub.end(), 255) == GUARD;
  }
};

TEST(MaskTriangles, SpansRowsAndClipping)
{
  SetTriangleTexture(NULL, 0, 0);
  // rows 0..7 (0.5 rounds to even 0, 8.5 to 8): row r is dark from column 0 for 8 - r bytes,
  // whichever way the spans run
  for (BOOL bSwapped : {FALSE, TRUE}) {
    Mask m(8, 8);
    _bSomeDarkExists = FALSE;
    if (bSwapped) {
      m.Draw(8, 0, 0, 0, 0, 8);
    } else {
      m.Draw(0, 0, 8, 0, 0, 8);
    }
    EXPECT_TRUE(_bSomeDarkExists);
    for (INDEX y = 0; y < 8; y++) {
      EXPECT_EQ(m.Dark(y), 8 - y) << "row " << y << (bSwapped ? " swapped" : "");
      EXPECT_EQ(m.Row(y)[0], 0) << "row " << y;
    }
  }

  // flat and wholly outside triangles write nothing
  Mask m(8, 8);
  _bSomeDarkExists = FALSE;
  m.Draw(0, 3, 5, 3, 7, 3);
  m.Draw(0, 9, 5, 9, 0, 12);
  m.Draw(0, -6, 5, -6, 0, -2);
  EXPECT_FALSE(_bSomeDarkExists);
  EXPECT_EQ(std::count(m.aub.begin(), m.aub.end(), 0), 0);

  // far past both sides and the bottom: only the mask's own bytes darken (rows from 5.1 on)
  m.Draw(-40, 4.6f, 60, 4.6f, -40, 30);
  EXPECT_TRUE(m.GuardsIntact());
  EXPECT_EQ(m.Dark(4), 0);
  for (INDEX y = 5; y < 8; y++) {
    EXPECT_EQ(m.Dark(y), 8) << "row " << y;
  }

  // a mask of 2^21 bytes: the last rows are darkened where they belong
  Mask mBig(2048, 1024);
  mBig.Draw(0, 1020, 16, 1020, 0, 1024);
  EXPECT_TRUE(mBig.GuardsIntact());
  EXPECT_EQ(mBig.Dark(1019), 0);
  for (INDEX y = 1020; y < 1024; y++) {
    EXPECT_EQ(mBig.Dark(y), 16 - 4 * (y - 1020)) << "row " << y;
    EXPECT_EQ(mBig.Row(y)[0], 0) << "row " << y;
  }
}

TEST(MaskTriangles, TransparentTexelsKeepTheMaskLit)
{
  // top (0, 0), middle (8, 4), bottom (0, 8): the middle row is 4 (4.5 rounds to even); rows
  // 0..3 are dark for 2 r bytes, rows 4..7 for 8 - 2 (r - 4)
  struct Row { const char *strName; UBYTE ubAlpha; BOOL bTransparency; INDEX ctUpperDark, ctLowerDark; };
  const Row arows[] = {
    {"alpha 100 blocks above the middle row only", 100, TRUE, 0, 8 + 6 + 4 + 2},
    {"alpha 200 is solid everywhere", 200, TRUE, 0 + 2 + 4 + 6, 20},
    {"alpha 0 is clear everywhere", 0, TRUE, 0, 0},
    {"without transparency the texture is not read", 0, FALSE, 12, 20},
  };
  for (const Row &r : arows) {
    std::vector<ULONG> aulTexture(4, Pixel(0, 0, 0, r.ubAlpha));
    SetTriangleTexture(aulTexture.data(), 2, 2);
    Mask m(8, 8);
    _bSomeDarkExists = FALSE;
    m.Draw(0, 0, 8, 4, 0, 8, r.bTransparency);
    INDEX ctUpper = 0, ctLower = 0;
    for (INDEX y = 0; y < 8; y++) {
      (y < 4 ? ctUpper : ctLower) += m.Dark(y);
    }
    EXPECT_EQ(ctUpper, r.ctUpperDark) << r.strName;
    EXPECT_EQ(ctLower, r.ctLowerDark) << r.strName;
    EXPECT_EQ(_bSomeDarkExists, ctUpper + ctLower > 0) << r.strName;
  }
  SetTriangleTexture(NULL, 0, 0);
}

}  // namespace
