#include <Engine/Graphics/Fog.h>
#include <Engine/Base/Memory.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/TextureSettings.h>
#include <Engine/Network/Network.h>

#include <algorithm>
#include <cmath>
#include <cstring>

BOOL _fog_bActive = FALSE;
CFogParameters _fog_fp;
FLOAT3D _fog_vHDirAbs;
FLOAT3D _fog_vViewPosAbs;
FLOAT3D _fog_vViewDirAbs;
FLOAT _fog_fViewerH = 0.0f;
FLOAT3D _fog_vHDirView;
FLOAT _fog_fMulZ = 0.0f;
FLOAT _fog_fMulH = 0.0f;
FLOAT _fog_fAddH = 0.0f;
ULONG _fog_ulAlpha = 0;
INDEX _fog_pixSizeL = 0;
INDEX _fog_pixSizeH = 0;
UBYTE *_fog_pubTable = NULL;
FLOAT _fog_fStart = 0.0f;
FLOAT _fog_fEnd = 0.0f;
ULONG _fog_ulTexture = 0;
CTexParams _fog_tpLocal;
ULONG _fog_ulFormat = 0;

BOOL _haze_bActive = FALSE;
CHazeParameters _haze_hp;
FLOAT3D _haze_vViewPosAbs;
FLOAT3D _haze_vViewDirAbs;
FLOAT _haze_fMul = 0.0f;
FLOAT _haze_fAdd = 0.0f;
ULONG _haze_ulAlpha = 0;
INDEX _haze_pixSize = 0;
UBYTE *_haze_pubTable = NULL;
FLOAT _haze_fStart = 0.0f;
ULONG _haze_ulTexture = 0;
CTexParams _haze_tpLocal;
ULONG _haze_ulFormat = 0;

// The visible-range steps divide by a size less one (the fog's height, the haze's length);
// a fog's length needs one texel.
static const INDEX MIN_TABLE_SIZE = 2;

// 0..1; a value that is not a number counts as 0.
static inline DOUBLE Clamp01(DOUBLE d)
{
  return d > 0.0 ? std::min(d, 1.0) : 0.0;
}

// An opacity 0..1 of 255 as a byte, rounded to nearest.
static inline UBYTE RoundedByte(DOUBLE d)
{
  const DOUBLE dRounded = std::floor(d + 0.5);
  return dRounded > 0.0 ? (UBYTE)std::min(dRounded, 255.0) : 0;
}

// The 32-bit texels lie after the opacities, at a 4-byte boundary so the upload reads them as words.
static inline INDEX TexelsOffset(INDEX ctTexels)
{
  return (ctTexels + 3) & ~3;
}

static inline ULONG *TableTexels(UBYTE *pubTable, INDEX ctTexels)
{
  return (ULONG *)(pubTable + TexelsOffset(ctTexels));
}

ULONG PrepareTexture(UBYTE *pubTable, INDEX pixWidth, INDEX pixHeight)
{
  const INDEX ctTexels = pixWidth * pixHeight;
  ULONG *pulTexels = TableTexels(pubTable, ctTexels);
  for (INDEX i = 0; i < ctTexels; i++) {
    pulTexels[i] = 0x00FFFFFFUL | ((ULONG)pubTable[i] << 24);   // bytes 255, 255, 255, opacity
  }
  if (gap_bAllowGrayTextures) {
    return TS.ts_ulLA8;
  }
  return tex_bFineFog ? TS.ts_ulRGBA8 : TS.ts_ulRGBA4;
}

// In a game of several players nobody may see through walls of fog by switching it off.
static BOOL FogAllowed(void)
{
  if (_bMultiPlayer) {
    gfx_bRenderFog = 1;
  }
  return gfx_bRenderFog != 0;
}

// Keeps a table of the same size, else makes a new one and makes the texture's parameters
// apply anew; TRUE when it was kept.
static BOOL ReuseOrRenewTable(UBYTE *&pubTable, INDEX &pixStoredW, INDEX &pixStoredH, INDEX pixW, INDEX pixH,
                              CTexParams &tp)
{
  if (pubTable != NULL && pixStoredW == pixW && pixStoredH == pixH) {
    return TRUE;
  }
  FreeMemory(pubTable);
  const INDEX ctTexels = pixW * pixH;
  pubTable = (UBYTE *)AllocMemory(TexelsOffset(ctTexels) + ctTexels * 4);
  pixStoredW = pixW;
  pixStoredH = pixH;
  tp.Clear();
  return FALSE;
}

// The table's texels go to the device, over the same texture when nothing but the pixels changed.
static void UploadTable(UBYTE *pubTable, INDEX pixWidth, INDEX pixHeight, BOOL bReused, ULONG &ulName,
                        CTexParams &tp, ULONG &ulFormat)
{
  const ULONG ulNewFormat = PrepareTexture(pubTable, pixWidth, pixHeight);
  const BOOL bInPlace = bReused && ulNewFormat == ulFormat;
  ulFormat = ulNewFormat;
  tp.tp_bSingleMipmap = TRUE;
  gfxSetTextureWrapping(GFX_WRAP_CLAMP, GFX_WRAP_CLAMP);
  gfxSetTexture(ulName, tp);
  gfxUploadTexture(TableTexels(pubTable, pixWidth * pixHeight), pixWidth, pixHeight, ulFormat, bInPlace);
}

// Viewing direction in absolute space: the view looks along its −z.
static FLOAT3D ViewDirection(const FLOATmatrix3D &mAbsToView)
{
  return -mAbsToView.GetRow(3);
}

// The share of the fog on the way from a point at height h to the viewer at height e, thinned
// by the graduation of the fog below its top.
static DOUBLE FogShareOfRow(const CFogParameters &fp, DOUBLE h, DOUBLE e)
{
  DOUBLE dLo, dHi;
  if (h < e - 0.001) {
    dLo = h; dHi = e;
  } else if (h > e + 0.001) {
    dLo = e; dHi = h;
  } else {
    dLo = e - 0.001; dHi = h + 0.001;
  }
  const DOUBLE dTop = fp.fp_fFogTop, dBottom = fp.fp_fFogBottom;
  const DOUBLE dSpan = dHi - dLo;
  DOUBLE dShare = Clamp01(Clamp01((dTop - dLo) / dSpan) - Clamp01((dBottom - dLo) / dSpan));
  if (fp.fp_iGraduation != FG_LINEAR && fp.fp_iGraduation != FG_EXP) {
    return dShare;
  }
  // depth below the fog top, times the graduation
  const DOUBLE dDepth = dTop - dBottom;
  auto Depth = [&](DOUBLE dHeight) {
    const DOUBLE dAbove = std::min(std::max(dHeight - dBottom, 0.0), dDepth);
    return (dDepth - dAbove) * (DOUBLE)fp.fp_fGraduation;
  };
  const DOUBLE dgLo = Depth(dLo), dgHi = Depth(dHi);
  DOUBLE dGraduation;
  if (fp.fp_iGraduation == FG_LINEAR) {
    dGraduation = (dgLo + dgHi) / 2.0;
  } else {
    // the mean of 1 − e^−x over [a, b]
    DOUBLE dA, dB;
    if (dgHi - 0.001 > dgLo) {
      dA = dgLo; dB = dgHi;
    } else if (dgLo > dgHi + 0.001) {
      dA = dgHi; dB = dgLo;
    } else {
      dA = dgHi - 0.001; dB = dgLo + 0.001;
    }
    dGraduation = 1.0 + (std::exp(-dB) - std::exp(-dA)) / (dB - dA);
  }
  return dShare * Clamp01(dGraduation);
}

// One row of opacities along the distance, x being the fog met per texel.
static void FogRow(UBYTE *pubRow, INDEX pixL, INDEX iAttenuation, DOUBLE dX)
{
  switch (iAttenuation) {
  case AT_LINEAR: {
    DOUBLE dSum = 0.0;
    for (INDEX k = 0; k < pixL; k++) {
      pubRow[k] = RoundedByte(dSum);
      dSum += dX * 255.0;
    }
    break;
  }
  case AT_EXP: {
    const DOUBLE dQ = std::exp(-dX);
    DOUBLE dPower = 1.0;
    for (INDEX k = 0; k < pixL; k++) {
      pubRow[k] = 255 - RoundedByte(255.0 * dPower);
      dPower *= dQ;
    }
    break;
  }
  case AT_EXP2: {
    // e^−(k·x)² as a running product: e^−x², e^−3x², e^−5x², ...
    const DOUBLE dStep = std::exp(-2.0 * dX * dX);
    DOUBLE dValue = 1.0, dS = std::exp(-dX * dX);
    for (INDEX k = 0; k < pixL; k++) {
      pubRow[k] = 255 - RoundedByte(255.0 * dValue);
      dValue *= dS;
      dS *= dStep;
    }
    break;
  }
  default:
    // an unknown attenuation shows no fog rather than whatever the table held
    memset(pubRow, 0, pixL);
    break;
  }
}

// The range of the height coordinate in which the fog at full distance can be seen.
static void FogVisibleRange(void)
{
  const INDEX pixL = _fog_pixSizeL, pixH = _fog_pixSizeH;
  auto Visible = [&](INDEX iRow) { return _fog_pubTable[iRow * pixL + pixL - 1] * _fog_ulAlpha > 255; };
  _fog_fStart = -3e38f;
  _fog_fEnd = 3e38f;
  if (_fog_pubTable[pixL - 1] != 0) {
    INDEX iRow = pixH - 1;
    while (iRow >= 1 && !Visible(iRow)) {
      iRow--;
    }
    iRow = std::max(iRow, (INDEX)0);
    if (iRow < pixH - 1) {
      _fog_fEnd = (FLOAT)(iRow + 1) / (FLOAT)(pixH - 1);
    }
  } else {
    INDEX iRow = 0;
    while (iRow < pixH && !Visible(iRow)) {
      iRow++;
    }
    _fog_fStart = iRow < pixH ? (FLOAT)(iRow - 1) / (FLOAT)(pixH - 1) : 1.0f;
  }
}

void StartFog(CFogParameters &fp, const FLOAT3D &vViewPosAbs, const FLOATmatrix3D &mAbsToView)
{
  if (!FogAllowed()) {
    return;
  }
  _fog_bActive = TRUE;
  _fog_fp = fp;
  _fog_vHDirAbs = -fp.fp_vHeightDir;
  _fog_vViewPosAbs = vViewPosAbs;
  _fog_vViewDirAbs = ViewDirection(mAbsToView);
  _fog_fViewerH = -(vViewPosAbs(1) * fp.fp_vHeightDir(1) + vViewPosAbs(2) * fp.fp_vHeightDir(2) +
                    vViewPosAbs(3) * fp.fp_vHeightDir(3));
  _fog_vHDirView = -(mAbsToView * fp.fp_vHeightDir);
  _fog_fMulZ = 1.0f / fp.fp_fFar;
  _fog_fMulH = 1.0f / (fp.fp_fTableTop - fp.fp_fTableBottom);
  _fog_fAddH = _fog_fViewerH + fp.fp_fTableTop;
  _fog_ulAlpha = fp.fp_colFog & 0xFF;

  tex_iFogSize = std::clamp(tex_iFogSize, (INDEX)4, (INDEX)8);
  const INDEX pixMax = 1 << tex_iFogSize;
  const BOOL bReused = ReuseOrRenewTable(_fog_pubTable, _fog_pixSizeL, _fog_pixSizeH,
                                         std::max(std::min(fp.fp_iSizeDistance, pixMax), (INDEX)1),
                                         std::max(std::min(fp.fp_iSizeHeight, pixMax), MIN_TABLE_SIZE), _fog_tpLocal);
  const INDEX pixL = _fog_pixSizeL, pixH = _fog_pixSizeH;

  const DOUBLE dTableTop = fp.fp_fTableTop, dTableBottom = fp.fp_fTableBottom;
  const DOUBLE dViewerH = -(DOUBLE)_fog_fViewerH;
  const DOUBLE dFarPerTexel = (DOUBLE)fp.fp_fFar / pixL;
  for (INDEX j = 0; j < pixH; j++) {
    const DOUBLE h = dTableTop + ((DOUBLE)j / pixH) * (dTableBottom - dTableTop);
    const DOUBLE dX = FogShareOfRow(fp, h, dViewerH) * dFarPerTexel * (DOUBLE)fp.fp_fDensity;
    FogRow(_fog_pubTable + j * pixL, pixL, fp.fp_iAttenuation, dX);
  }
  FogVisibleRange();
  UploadTable(_fog_pubTable, pixL, pixH, bReused, _fog_ulTexture, _fog_tpLocal, _fog_ulFormat);
}

void StopFog(void)
{
  _fog_bActive = FALSE;
}

// Opacity of haze x into the table, by attenuation type.
static DOUBLE HazeOpacity(INDEX iAttenuation, DOUBLE dX)
{
  switch (iAttenuation) {
  case AT_LINEAR: return Clamp01(dX);
  case AT_EXP:    return 1.0 - std::exp(-dX);
  case AT_EXP2:   return 1.0 - std::exp(-dX * dX);
  default:        return 0.0;
  }
}

void StartHaze(CHazeParameters &hp, const FLOAT3D &vViewPosAbs, const FLOATmatrix3D &mAbsToView)
{
  if (!FogAllowed()) {
    return;
  }
  _haze_bActive = TRUE;
  _haze_hp = hp;
  _haze_vViewPosAbs = vViewPosAbs;
  _haze_vViewDirAbs = ViewDirection(mAbsToView);
  _haze_fMul = 1.0f / (hp.hp_fFar - hp.hp_fNear);
  _haze_fAdd = -hp.hp_fNear;
  _haze_ulAlpha = hp.hp_colHaze & 0xFF;

  INDEX pixHeight = 1;   // one row
  const BOOL bReused = ReuseOrRenewTable(_haze_pubTable, _haze_pixSize, pixHeight,
                                         std::max(hp.hp_iSize, MIN_TABLE_SIZE), 1, _haze_tpLocal);
  const INDEX pixN = _haze_pixSize;

  const DOUBLE dRange = (DOUBLE)hp.hp_fFar - (DOUBLE)hp.hp_fNear;
  for (INDEX i = 0; i < pixN; i++) {
    const DOUBLE dX = ((DOUBLE)i / pixN) * dRange * (DOUBLE)hp.hp_fDensity;
    // truncated; odd parameters (a negative density) give no haze rather than a wrapped byte
    const DOUBLE dByte = HazeOpacity(hp.hp_iAttenuation, dX) * 255.0;
    _haze_pubTable[i] = dByte > 0.0 ? (UBYTE)std::min(dByte, 255.0) : 0;
  }
  INDEX i = 1;
  while (i < pixN && _haze_pubTable[i] * _haze_ulAlpha <= 255) {
    i++;
  }
  _haze_fStart = (FLOAT)(i - 1) / (FLOAT)(pixN - 1);
  UploadTable(_haze_pubTable, pixN, 1, bReused, _haze_ulTexture, _haze_tpLocal, _haze_ulFormat);
}

void StopHaze(void)
{
  _haze_bActive = FALSE;
}

// ---------------------------------------------------------------- reading the tables

// A position in 1/256 texels: the light between the texel it falls in and the next one.
static INDEX TableLight(const UBYTE *pubTexels, INDEX ctTexels, long slPosition, ULONG ulAlpha)
{
  const long slTexel = slPosition >> 8, slFraction = slPosition & 255;
  const ULONG ul0 = pubTexels[std::clamp(slTexel, 0L, (long)ctTexels - 1)];
  const ULONG ul1 = pubTexels[std::clamp(slTexel + 1, 0L, (long)ctTexels - 1)];
  const ULONG ulOpacity = ((ul1 * slFraction + ul0 * (255 - slFraction)) * ulAlpha) >> 16;
  return 255 - (INDEX)ulOpacity;
}

INDEX HazeTableLight(FLOAT u)
{
  return TableLight(_haze_pubTable, _haze_pixSize, lrintf(_haze_pixSize * u * 255.4999f), _haze_ulAlpha);
}

INDEX FogTableLight(FLOAT u, FLOAT v)
{
  const long slRow = std::clamp(lrintf(_fog_pixSizeH * v), 0L, (long)_fog_pixSizeH - 1);
  return TableLight(_fog_pubTable + slRow * _fog_pixSizeL, _fog_pixSizeL, lrintf(_fog_pixSizeL * u * 255.499f),
                    _fog_ulAlpha);
}
