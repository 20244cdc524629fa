#include <Engine/Graphics/TriangleMask.h>

#include <algorithm>
#include <cmath>
#include <utility>

BOOL _bSomeDarkExists = FALSE;

static ULONG *_pulTexture = NULL;
static INDEX _pixTexWidth = 0;
static INDEX _pixTexHeight = 0;

void SetTriangleTexture(ULONG *pulCurrentMipmap, INDEX pixMipWidth, INDEX pixMipHeight)
{
  _pulTexture = pulCurrentMipmap;
  _pixTexWidth = pixMipWidth;
  _pixTexHeight = pixMipHeight;
}

namespace {

// Edge positions are fixed point with 11 fraction bits, in 64 bits so that a row start of a
// large mask loses nothing.
const INDEX FIX_SHIFT = 11;
const FLOAT FIX_ONE = 2048.0f;

// An edge from vertex A down to vertex B: its column at row r and its step per row.
struct Edge {
  SQUAD sqPos;
  SQUAD sqStep;
  void Start(const PolyVertex2D &pvA, const PolyVertex2D &pvB, INDEX iRow)
  {
    const FLOAT fHeight = pvB.pv2_fJ - pvA.pv2_fJ;
    const FLOAT fSlope = fHeight != 0.0f ? (pvB.pv2_fI - pvA.pv2_fI) / fHeight : 0.0f;
    sqPos = ToFixed(pvA.pv2_fI + ((FLOAT)iRow - pvA.pv2_fJ) * fSlope);
    sqStep = ToFixed(fSlope);
  }
  SQUAD Column(void) const { return sqPos >> FIX_SHIFT; }
  // columns far beyond any mask stay far beyond it, without overflowing as they step
  static SQUAD ToFixed(FLOAT f)
  {
    return f != f ? 0 : llrintf(std::clamp(f, -1e9f, 1e9f) * FIX_ONE);
  }
};

// Divisor and texture coordinates: down the long edge and across a row.
struct Gradients {
  FLOAT afValue[3];   // at the long edge of the current row
  FLOAT afDownLong[3];
  FLOAT afAcross[3];
};

inline void Values(const PolyVertex2D &pv, FLOAT af[3])
{
  af[0] = pv.pv2_fDiv;
  af[1] = pv.pv2_fU;
  af[2] = pv.pv2_fV;
}

// Whether the texel under the interpolated point lets the mask darken: above the middle row
// only fairly solid texels do, from it on any that is not wholly clear.
inline BOOL Solid(const FLOAT af[3], UBYTE ubMinAlpha)
{
  const INDEX iU = (INDEX)lrintf(af[1] / af[0]) & (_pixTexWidth - 1);
  const INDEX iV = (INDEX)lrintf(af[2] / af[0]) & (_pixTexHeight - 1);
  const UBYTE ubAlpha = (UBYTE)(_pulTexture[iV * _pixTexWidth + iU] >> 24);
  return ubAlpha >= ubMinAlpha;
}

}  // namespace

void DrawTriangle_Mask(UBYTE *pubMask, INDEX slMaskWidth, INDEX slMaskHeight, PolyVertex2D *ppv2Vtx1,
                       PolyVertex2D *ppv2Vtx2, PolyVertex2D *ppv2Vtx3, BOOL bTransparency)
{
  // top, middle and bottom by row
  const PolyVertex2D *apv[3] = {ppv2Vtx1, ppv2Vtx2, ppv2Vtx3};
  std::stable_sort(apv, apv + 3, [](const PolyVertex2D *pv0, const PolyVertex2D *pv1) { return pv0->pv2_fJ < pv1->pv2_fJ; });
  const PolyVertex2D &pvTop = *apv[0], &pvMid = *apv[1], &pvBot = *apv[2];
  if (pvBot.pv2_fJ == pvTop.pv2_fJ) {
    return;
  }
  INDEX iStart = (INDEX)lrintf(pvTop.pv2_fJ + 0.5f);
  INDEX iMiddle = (INDEX)lrintf(pvMid.pv2_fJ + 0.5f);
  INDEX iEnd = (INDEX)lrintf(pvBot.pv2_fJ + 0.5f);
  if (iStart >= slMaskHeight || iEnd < 0) {
    return;
  }
  iStart = std::max(iStart, 0);
  iMiddle = std::clamp(iMiddle, 0, slMaskHeight);
  iEnd = std::min(iEnd, slMaskHeight);

  Edge edLong, edShort;
  edLong.Start(pvTop, pvBot, iStart);
  edShort.Start(pvTop, pvMid, iStart);
  // which way the spans run is decided once, at the middle vertex's row
  const FLOAT fLongSlope = (pvBot.pv2_fI - pvTop.pv2_fI) / (pvBot.pv2_fJ - pvTop.pv2_fJ);
  const FLOAT fLongAtMid = pvTop.pv2_fI + (pvMid.pv2_fJ - pvTop.pv2_fJ) * fLongSlope;
  const BOOL bRightwards = fLongAtMid < pvMid.pv2_fI;

  const BOOL bTextured = bTransparency && _pulTexture != NULL && _pixTexWidth > 0 && _pixTexHeight > 0;
  Gradients gr;
  if (bTextured) {
    FLOAT afTop[3], afMid[3], afBot[3];
    Values(pvTop, afTop);
    Values(pvMid, afMid);
    Values(pvBot, afBot);
    const FLOAT fLongHeight = pvBot.pv2_fJ - pvTop.pv2_fJ;
    const FLOAT fWidthAtMid = pvMid.pv2_fI - fLongAtMid;
    for (INDEX i = 0; i < 3; i++) {
      gr.afDownLong[i] = (afBot[i] - afTop[i]) / fLongHeight;
      const FLOAT fLongValueAtMid = afTop[i] + (pvMid.pv2_fJ - pvTop.pv2_fJ) * gr.afDownLong[i];
      gr.afAcross[i] = fWidthAtMid != 0.0f ? (afMid[i] - fLongValueAtMid) / fWidthAtMid : 0.0f;
      gr.afValue[i] = afTop[i] + ((FLOAT)iStart - pvTop.pv2_fJ) * gr.afDownLong[i];
    }
  }

  for (INDEX iRow = iStart; iRow < iEnd; iRow++) {
    if (iRow == iMiddle) {
      edShort.Start(pvMid, pvBot, iRow);
    }
    const SQUAD xs = edLong.Column(), xe = edShort.Column();
    const SQUAD sqCount = std::abs(xe - xs);
    // the span's columns, clamped to the mask's
    SQUAD sqFirst = bRightwards ? xs : xs - sqCount;
    SQUAD sqLast = bRightwards ? xs + sqCount - 1 : xs - 1;
    sqFirst = std::max(sqFirst, (SQUAD)0);
    sqLast = std::min(sqLast, (SQUAD)slMaskWidth - 1);
    UBYTE *pubRow = pubMask + (SQUAD)iRow * slMaskWidth;
    if (sqFirst <= sqLast) {
      if (!bTextured) {
        std::fill(pubRow + sqFirst, pubRow + sqLast + 1, (UBYTE)0);
        _bSomeDarkExists = TRUE;
      } else {
        const UBYTE ubMinAlpha = iRow < iMiddle ? 128 : 1;
        // the values at a column, taken from the long edge's exact position
        const FLOAT fLongI = (FLOAT)edLong.sqPos / FIX_ONE;
        for (SQUAD x = sqFirst; x <= sqLast; x++) {
          FLOAT af[3];
          for (INDEX i = 0; i < 3; i++) {
            af[i] = gr.afValue[i] + ((FLOAT)x - fLongI) * gr.afAcross[i];
          }
          if (Solid(af, ubMinAlpha)) {
            pubRow[x] = 0;
            _bSomeDarkExists = TRUE;
          }
        }
      }
    }
    edLong.sqPos += edLong.sqStep;
    edShort.sqPos += edShort.sqStep;
    if (bTextured) {
      for (INDEX i = 0; i < 3; i++) {
        gr.afValue[i] += gr.afDownLong[i];
      }
    }
  }
}
