// The effect of an effect texture: its presets, one tick of its simulation and the drawing of
// its picture.
//
// The buffers are W x H cells, W and H powers of two. Water cells are signed 16-bit heights,
// each buffer with two rows of room behind the last (and 8 bytes more) so that the renderer
// reads below the last row without wrapping; plasma and fire cells are bytes of heat. Buffer B
// is the draw buffer the sources disturb; the water and plasma steps compute into buffer A and
// then swap the two, the fire step works on B in place.
//
// The lane arithmetic is plain integer C++: sums wrap in 16 bits where the cells do, and every
// shift of a signed value is arithmetic.

#include <Engine/Graphics/TextureEffect.h>
#include <Engine/Graphics/TextureEffect_internal.h>
#include <Engine/Graphics/TextureEffectSources.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Base/Statistics_internal.h>
#include <Engine/Base/Timer.h>
#include <Engine/Math/Functions.h>

#include <algorithm>
#include <utility>

CTextureData *_ptdEffect = NULL;
INDEX _pixBufferWidth = 0;
INDEX _pixBufferHeight = 0;
ULONG _ulBufferMask = 0;
UBYTE *_pubDrawBuffer = NULL;
SWORD *_pswDrawBuffer = NULL;
CTextureData *_ptdBase = NULL;
INDEX _pixTexWidth = 0;
INDEX _pixTexHeight = 0;
UBYTE *_pubHeat_RenderPlasmaFire = NULL;
SBYTE asbMod3Sub1Table[256];
ULONG ulRNDSeed = 0;

static BOOL _bMod3Sub1TableFilled = FALSE;
static const ULONG SEED_AT_ZERO = 0xA2B3C963;   // of a clock that reads 0 ms

TextureEffectGlobalType _ategtTextureEffectGlobalPresets[TEG_PRESETS] = {
  {"Water Fast", InitializeWater, AWaterFast, TEG_WATERKINDS, atestWater},
  {"Water Medium", InitializeWater, AWaterMedium, TEG_WATERKINDS, atestWater},
  {"Water Slow", InitializeWater, AWaterSlow, TEG_WATERKINDS, atestWater},
  {"", InitializeWater, AWaterSlow, TEG_WATERKINDS, atestWater},
  {"Plasma Tile", InitializeFire, APlasma, TEG_FIREKINDS, atestFire},
  {"Plasma Up", InitializeFire, APlasmaUp, TEG_FIREKINDS, atestFire},
  {"Plasma Up Tile", InitializeFire, APlasmaUpTile, TEG_FIREKINDS, atestFire},
  {"Plasma Down", InitializeFire, APlasmaDown, TEG_FIREKINDS, atestFire},
  {"Plasma Down Tile", InitializeFire, APlasmaDownTile, TEG_FIREKINDS, atestFire},
  {"Plasma Up Slow", InitializeFire, APlasmaUpSlow, TEG_FIREKINDS, atestFire},
  {"Fire", InitializeFire, AFire, TEG_FIREKINDS, atestFire},
};
INDEX _ctTextureEffectGlobalPresets = TEG_PRESETS;

// Points the module state at a texture's buffers.
static void PointAt(CTextureData *ptd)
{
  _ptdEffect = ptd;
  _pixBufferWidth = ptd != NULL ? ptd->td_pixEffectBufferWidth : 0;
  _pixBufferHeight = ptd != NULL ? ptd->td_pixEffectBufferHeight : 0;
  _ulBufferMask = (ULONG)_pixBufferWidth * (ULONG)_pixBufferHeight - 1;
  _pubDrawBuffer = ptd != NULL ? ptd->td_pubEffectBufferB : NULL;
  _pswDrawBuffer = (SWORD *)_pubDrawBuffer;
}

static inline BOOL IsPowerOfTwo(INDEX i)
{
  return i > 0 && (i & (i - 1)) == 0;
}

// ---- the effect

CTextureEffectGlobal::CTextureEffectGlobal(CTextureData *ptdTexture, ULONG ulPreset)
{
  teg_ptdTexture = ptdTexture;
  teg_ulPreset = ulPreset;
  if (ulPreset < TEG_PRESETS) {
    _ategtTextureEffectGlobalPresets[ulPreset].tegt_Initialize();
  }
  teg_updAnimated.Invalidate();
}

BOOL CTextureEffectGlobal::IsWater(void) const
{
  return teg_ulPreset < TEG_PRESETS && _ategtTextureEffectGlobalPresets[teg_ulPreset].tegt_Initialize == InitializeWater;
}

INDEX CTextureEffectGlobal::SourceKinds(void) const
{
  return teg_ulPreset < TEG_PRESETS ? _ategtTextureEffectGlobalPresets[teg_ulPreset].tegt_ctSourceTypes : 0;
}

void CTextureEffectGlobal::AddEffectSource(ULONG ulKind, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1)
{
  // the initializers place the source by its own buffer's size
  PointAt(teg_ptdTexture);
  CTextureEffectSource *ptes = teg_atesSources.New(1);
  ptes->Initialize(this, ulKind, iU0, iV0, iU1, iV1);
}

BOOL CTextureEffectGlobal::HasBuffers(void)
{
  CTextureData *ptd = teg_ptdTexture;
  return ptd != NULL && teg_ulPreset < TEG_PRESETS && ptd->td_pubEffectBufferA != NULL &&
         ptd->td_pubEffectBufferB != NULL && IsPowerOfTwo(ptd->td_pixEffectBufferWidth) &&
         IsPowerOfTwo(ptd->td_pixEffectBufferHeight);
}

void CTextureEffectGlobal::Animate(void)
{
  // an effect that cannot step still counts as animated in this tick, so that it is not
  // uploaded again at every bind
  if (!HasBuffers()) {
    teg_updAnimated.MarkUpdated();
    return;
  }
  if (!_bMod3Sub1TableFilled) {
    for (INDEX i = 0; i < 256; i++) {
      asbMod3Sub1Table[i] = (SBYTE)(i % 3 - 1);
    }
    _bMod3Sub1TableFilled = TRUE;
  }
  PointAt(teg_ptdTexture);
  for (INDEX i = 0; i < teg_atesSources.Count(); i++) {
    teg_atesSources[i].Animate();
  }
  _ategtTextureEffectGlobalPresets[teg_ulPreset].tegt_Animate();
  teg_updAnimated.MarkUpdated();
}

static void RenderWater(INDEX iMip, INDEX pixWidth, INDEX pixHeight);
static void RenderPlasmaFire(INDEX iMip);

void CTextureEffectGlobal::Render(INDEX iMip, INDEX pixWidth, INDEX pixHeight)
{
  // both renderers read the base: water its picture, plasma and fire its palette
  if (!HasBuffers() || teg_ptdTexture->td_ptdBase == NULL) {
    return;
  }
  PointAt(teg_ptdTexture);
  _ptdBase = teg_ptdTexture->td_ptdBase;
  _sfStats.StartTimer(CStatForm::STI_EFFECTRENDER);
  if (IsWater()) {
    RenderWater(iMip, pixWidth, pixHeight);
  } else {
    RenderPlasmaFire(iMip);
  }
  _sfStats.StopTimer(CStatForm::STI_EFFECTRENDER);
}

DOUBLE CTextureEffectGlobal::GetRenderingTime(void)
{
  return _sfStats.sfm_aTimers[CStatForm::STI_EFFECTRENDER].stt_tvElapsed.GetSeconds();
}

// ---- presets

// The seed from the clock's milliseconds, a fixed one when they read 0.
static void SeedFromClock(void)
{
  const ULONG ulMilliseconds =
    (ULONG)(_pTimer->GetHighPrecisionTimer().tv_llValue / (_pTimer->tm_llCounterFrequency / 1000));
  ulRNDSeed = ulMilliseconds == 0 ? SEED_AT_ZERO : ulMilliseconds * 262147;
}

void InitializeWater(void)
{
  SeedFromClock();
}

void InitializeFire(void)
{
  SeedFromClock();
}

// One water step with damping shift d: each height moves towards the mean of its neighbours
// against its previous height, and loses 1/2^d of itself. Rows 1 to H - 2 take their
// neighbours in memory order; the first and last rows wrap as a torus.
static void AnimateWater(INDEX iDamping)
{
  _sfStats.StartTimer(CStatForm::STI_EFFECTRENDER);
  const INDEX W = _pixBufferWidth, H = _pixBufferHeight;
  const SWORD *pswNew = (const SWORD *)_ptdEffect->td_pubEffectBufferB;
  SWORD *pswOld = (SWORD *)_ptdEffect->td_pubEffectBufferA;
  auto Step = [&](INDEX i, INDEX iUp, INDEX iDown, INDEX iLeft, INDEX iRight) {
    SLONG sl = ((pswNew[iUp] + pswNew[iDown] + pswNew[iLeft] + pswNew[iRight]) >> 1) - pswOld[i];
    sl -= sl >> iDamping;
    pswOld[i] = (SWORD)sl;
  };
  for (INDEX i = W; i < (H - 1) * W; i++) {
    Step(i, i - W, i + W, i - 1, i + 1);
  }
  for (INDEX y : {(INDEX)0, H - 1}) {
    const INDEX iRow = y * W, iUpRow = ((y + H - 1) % H) * W, iDownRow = ((y + 1) % H) * W;
    for (INDEX x = 0; x < W; x++) {
      Step(iRow + x, iUpRow + x, iDownRow + x, iRow + (x + W - 1) % W, iRow + (x + 1) % W);
    }
    if (H == 1) {
      break;
    }
  }
  std::swap(_ptdEffect->td_pubEffectBufferA, _ptdEffect->td_pubEffectBufferB);
  _sfStats.StopTimer(CStatForm::STI_EFFECTRENDER);
}

void AWaterFast(void)
{
  AnimateWater(2);
}

void AWaterMedium(void)
{
  AnimateWater(3);
}

void AWaterSlow(void)
{
  AnimateWater(5);
}

// How plasma moves: 0 in place and wrapping, 1 up, 2 up and wrapping, 3 down, 4 down and wrapping.
enum PlasmaType { PT_TILE = 0, PT_UP, PT_UPTILE, PT_DOWN, PT_DOWNTILE };

// One plasma step: each heat becomes the mean of itself and its neighbours' mean, loses
// 1/2^s, and lands in the same row or one row up or down. The wrapping types process the
// first and last rows too, as a torus, and write across the edge; the others leave the rows
// they do not write.
static void AnimatePlasma(INDEX iShift, PlasmaType pt)
{
  _sfStats.StartTimer(CStatForm::STI_EFFECTRENDER);
  const INDEX W = _pixBufferWidth, H = _pixBufferHeight;
  const UBYTE *pubSrc = _ptdEffect->td_pubEffectBufferB;
  UBYTE *pubDst = _ptdEffect->td_pubEffectBufferA;
  const INDEX iRowOffset = (pt == PT_UP || pt == PT_UPTILE) ? -1 : (pt == PT_DOWN || pt == PT_DOWNTILE) ? 1 : 0;
  auto Heat = [&](INDEX i, INDEX iUp, INDEX iDown, INDEX iLeft, INDEX iRight) {
    const INDEX v = (((pubSrc[iUp] + pubSrc[iDown] + pubSrc[iLeft] + pubSrc[iRight]) >> 2) + pubSrc[i]) >> 1;
    return (UBYTE)(v - (v >> iShift));
  };
  for (INDEX i = W; i < (H - 1) * W; i++) {
    pubDst[i + iRowOffset * W] = Heat(i, i - W, i + W, i - 1, i + 1);
  }
  if (pt == PT_TILE || pt == PT_UPTILE || pt == PT_DOWNTILE) {
    for (INDEX y : {(INDEX)0, H - 1}) {
      const INDEX iRow = y * W, iUpRow = ((y + H - 1) % H) * W, iDownRow = ((y + 1) % H) * W;
      const INDEX iDstRow = ((y + iRowOffset + H) % H) * W;
      for (INDEX x = 0; x < W; x++) {
        pubDst[iDstRow + x] = Heat(iRow + x, iUpRow + x, iDownRow + x, iRow + (x + W - 1) % W, iRow + (x + 1) % W);
      }
      if (H == 1) {
        break;
      }
    }
  }
  std::swap(_ptdEffect->td_pubEffectBufferA, _ptdEffect->td_pubEffectBufferB);
  _sfStats.StopTimer(CStatForm::STI_EFFECTRENDER);
}

void APlasma(void)
{
  AnimatePlasma(4, PT_TILE);
}

void APlasmaUp(void)
{
  AnimatePlasma(4, PT_UP);
}

void APlasmaUpTile(void)
{
  AnimatePlasma(4, PT_UPTILE);
}

void APlasmaDown(void)
{
  AnimatePlasma(5, PT_DOWN);
}

void APlasmaDownTile(void)
{
  AnimatePlasma(5, PT_DOWNTILE);
}

void APlasmaUpSlow(void)
{
  AnimatePlasma(6, PT_UP);
}

// The fire step, in place, column by column and down each column: a cell takes the mean of
// the two cells below it, less a random cooling, nudged one cell sideways at random; a mean
// of 15 or less goes out.
void AFire(void)
{
  const INDEX W = _pixBufferWidth, H = _pixBufferHeight;
  UBYTE *pub = _pubDrawBuffer;
  for (INDEX x = 0; x < W; x++) {
    for (INDEX y = 0; y < H - 2; y++) {
      const INDEX i = y * W + x;
      const INDEX v = (pub[i + W] + pub[i + 2 * W]) >> 1;
      if (v > 15) {
        const INDEX r = (ulRNDSeed >> 16) & 15;
        pub[(ULONG)(i + asbMod3Sub1Table[r]) & _ulBufferMask] = (UBYTE)(v - r);
        ulRNDSeed *= 262147;
      } else {
        pub[i] = 0;
      }
    }
  }
}

// ---- renderers

// Whether the texture's frame holds a picture of that many texels.
static BOOL FrameHolds(INDEX pixWidth, INDEX pixHeight)
{
  return _ptdEffect->td_pulFrames != NULL && pixWidth > 0 && pixHeight > 0 &&
         (SQUAD)pixWidth * pixHeight * 4 <= _ptdEffect->td_iFrameBytes;
}

// Plasma and fire: the newest heat coloured through the base's first row as a palette.
static void RenderPlasmaFire(INDEX iMip)
{
  iMip = std::clamp(iMip, (INDEX)0, (INDEX)30);
  _pixTexWidth = _ptdEffect->td_mexWidth >> iMip;
  _pixTexHeight = _ptdEffect->td_mexHeight >> iMip;
  const ULONG *pulPalette = _ptdBase->td_pulFrames;
  const INDEX pixBaseWidth = _ptdBase->GetPixWidth();
  if (!FrameHolds(_pixTexWidth, _pixTexHeight) || pulPalette == NULL || pixBaseWidth <= 0 ||
      _ptdBase->td_iFrameBytes < 4 * pixBaseWidth) {
    return;
  }
  _pubHeat_RenderPlasmaFire = _pubDrawBuffer;
  // heat 0..255 spans the palette; a palette wider than 256 keeps to its first 256 texels
  const INDEX iPaletteShift = std::max(8 - FloorLog2(pixBaseWidth), (INDEX)0);
  const INDEX iStep = _pixBufferWidth / _pixTexWidth;
  ULONG *pulOut = _ptdEffect->td_pulFrames;
  for (INDEX y = 0; y < _pixTexHeight; y++) {
    for (INDEX x = 0; x < _pixTexWidth; x++) {
      const ULONG ulCell = ((ULONG)(iStep * y) * _pixBufferWidth + iStep * x) & _ulBufferMask;
      pulOut[y * _pixTexWidth + x] = pulPalette[_pubHeat_RenderPlasmaFire[ulCell] >> iPaletteShift];
    }
  }
}

// The base level the water displaces.
struct BaseLevel {
  const ULONG *pul;
  INDEX pixWidth, pixHeight;
  ULONG Texel(INDEX u, INDEX v) const { return pul[(u & (pixWidth - 1)) + (v & (pixHeight - 1)) * pixWidth]; }
};

// Same size or smaller: each texel shifted by the slopes at its cell, along u by the slope
// down the column and along v by the slope along the row.
static void RenderWaterSmaller(const SWORD *psw, const BaseLevel &bl, INDEX pixWidth, INDEX pixHeight)
{
  const INDEX W = _pixBufferWidth, iStep = W / pixWidth, iShift = FloorLog2(iStep) + 5;
  ULONG *pulOut = _ptdEffect->td_pulFrames;
  for (INDEX y = 0; y < pixHeight; y++) {
    for (INDEX x = 0; x < pixWidth; x++) {
      const ULONG c = ((ULONG)(iStep * y) * W + iStep * x) & _ulBufferMask;
      const INDEX du = (SWORD)(psw[c + W] - psw[c]) >> iShift;
      const INDEX dv = (SWORD)(psw[c + 1] - psw[c]) >> iShift;
      pulOut[y * pixWidth + x] = bl.Texel(x + du, y + dv);
    }
  }
}

// Two or four times larger: each cell gives a displaced coordinate pair at 32 units a cell,
// and the n x n texels of a cell mix the pairs of its four corners bilinearly, in full width,
// so that bases wider than the 16 bits of a sum can hold are displaced right.
static void RenderWaterLarger(const SWORD *psw, const BaseLevel &bl, INDEX pixWidth, INDEX pixHeight, INDEX n,
                              INDEX iShift)
{
  const INDEX W = _pixBufferWidth, H = _pixBufferHeight;
  ULONG *pulOut = _ptdEffect->td_pulFrames;
  for (INDEX y = 0; y < pixHeight / n; y++) {
    const INDEX iRow = (y & (H - 1)) * W;
    for (INDEX x = 0; x < W; x++) {
      const INDEX i = iRow + x;
      // the pairs at the corners (x, y), (x + 1, y), (x, y + 1) and (x + 1, y + 1)
      INDEX aiU[4], aiV[4];
      for (INDEX iCorner = 0; iCorner < 4; iCorner++) {
        const INDEX iDX = iCorner & 1, iDY = iCorner >> 1, j = i + iDY * W + iDX;
        aiU[iCorner] = 32 * (x + iDX) + psw[j + 1] - psw[j];
        aiV[iCorner] = 32 * (y + iDY) + psw[j + W] - psw[j];
      }
      // P = (n - i)(n - j) c00 + i (n - j) c10 + (n - i) j c01 + i j c11, walked along each row:
      // with L and R the row's ends mixed down the cell's sides, P = n L + i (R - L)
      for (INDEX jj = 0; jj < n; jj++) {
        const INDEX iLeftU = (n - jj) * aiU[0] + jj * aiU[2], iRightU = (n - jj) * aiU[1] + jj * aiU[3];
        const INDEX iLeftV = (n - jj) * aiV[0] + jj * aiV[2], iRightV = (n - jj) * aiV[1] + jj * aiV[3];
        INDEX iU = n * iLeftU, iV = n * iLeftV;
        ULONG *pulTexel = pulOut + (n * y + jj) * pixWidth + n * x;
        for (INDEX ii = 0; ii < n; ii++) {
          pulTexel[ii] = bl.Texel(iU >> iShift, iV >> iShift);
          iU += iRightU - iLeftU;
          iV += iRightV - iLeftV;
        }
      }
    }
  }
}

// Water: the base level displaced by the slopes of the heights the sources drew this tick.
static void RenderWater(INDEX iMip, INDEX pixWidth, INDEX pixHeight)
{
  const INDEX W = _pixBufferWidth, H = _pixBufferHeight;
  const INDEX pixBaseWidth = _ptdBase->GetPixWidth(), pixBaseHeight = _ptdBase->GetPixHeight();
  if (!FrameHolds(pixWidth, pixHeight) || _ptdBase->td_pulFrames == NULL || pixBaseWidth <= 0 || pixBaseHeight <= 0) {
    return;
  }
  // at most the smallest level
  iMip = std::clamp(iMip, (INDEX)0, FloorLog2(std::min(pixBaseWidth, pixBaseHeight)));
  BaseLevel bl;
  bl.pixWidth = pixBaseWidth >> iMip;
  bl.pixHeight = pixBaseHeight >> iMip;
  const INDEX iOffset = GetMipmapOffset(iMip, pixBaseWidth, pixBaseHeight);
  if ((SQUAD)(iOffset + bl.pixWidth * bl.pixHeight) * 4 > _ptdBase->td_iFrameBytes) {
    return;
  }
  bl.pul = _ptdBase->td_pulFrames + iOffset;
  // after the step's swap buffer A holds the heights drawn this tick; its first two rows go
  // behind the last, so that reads below it wrap to the top (and the one cell the magnifying
  // cases read beyond them, from the room behind, is the third row's first)
  SWORD *psw = (SWORD *)_ptdEffect->td_pubEffectBufferA;
  for (INDEX iRow = 0; iRow < 2; iRow++) {
    memcpy(psw + (H + iRow) * W, psw + (iRow % H) * W, W * sizeof(SWORD));
  }
  psw[(H + 2) * W] = psw[(2 % H) * W];
  if (W >= pixWidth) {
    RenderWaterSmaller(psw, bl, pixWidth, pixHeight);
  } else if (2 * W == pixWidth) {
    RenderWaterLarger(psw, bl, pixWidth, pixHeight, 2, 6);
  } else if (4 * W == pixWidth) {
    RenderWaterLarger(psw, bl, pixWidth, pixHeight, 4, 7);
  }
}
