/*
 * Works on colour words with red in the top byte and alpha in the lowest, mostly in integer
 * arithmetic; only the gamma and lerp functions use floating point. Small helpers take a word
 * apart and pack it again, and the functions that treat alpha like the other channels loop over
 * the four bytes by shift instead. AdjustColor joins the parts: it scales the saturation through
 * the shared clip table, then goes through ColorToHSV and HSVToColor to turn the hue. Nothing is
 * kept between calls.
 */
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/GfxLibrary.h>

#include <algorithm>
#include <cmath>

namespace {

inline ULONG Red(COLOR col)   { return (col >> 24) & 0xFF; }
inline ULONG Green(COLOR col) { return (col >> 16) & 0xFF; }
inline ULONG Blue(COLOR col)  { return (col >> 8) & 0xFF; }
inline COLOR RGBA(ULONG ulR, ULONG ulG, ULONG ulB, ULONG ulA)
{
  // The masks let a caller pass a whole colour word as ulA: only its alpha byte gets in.
  return ((ulR & 0xFF) << 24) | ((ulG & 0xFF) << 16) | ((ulB & 0xFF) << 8) | (ulA & 0xFF);
}
inline ULONG Brightness(COLOR col) { return (Red(col) + Green(col) + Blue(col)) / 3; }

}  // namespace

COLOR HSVToColor(UBYTE ubH, UBYTE ubS, UBYTE ubV)
{
  const ULONG ulV = ubV, ulS = ubS;
  // Saturations 0 and 1 give plain grey, whatever the hue.
  if (ulS < 2) {
    return RGBA(ulV, ulV, ulV, 0);
  }
  // six sectors of 65536 steps each
  const ULONG ulX = (ULONG)ubH * 1536;
  const ULONG ulSector = ulX >> 16, ulF = ulX & 0xFFFF;
  // P is the lowest channel, Q falls and T rises across a sector. Hue 85 at full saturation and
  // value lies at the end of sector 1 (F = 65024), so Q is 2 and the result is 2, 255, 0: the trip
  // through HSV is not exact.
  const ULONG ulP = (256 - ulS) * ulV >> 8;
  const ULONG ulQ = (256 - (ulF * ulS >> 16)) * ulV >> 8;
  const ULONG ulT = (256 - ((65536 - ulF) * ulS >> 16)) * ulV >> 8;
  switch (ulSector) {
    case 0: return RGBA(ulV, ulT, ulP, 0);
    case 1: return RGBA(ulQ, ulV, ulP, 0);
    case 2: return RGBA(ulP, ulV, ulT, 0);
    case 3: return RGBA(ulP, ulQ, ulV, 0);
    case 4: return RGBA(ulT, ulP, ulV, 0);
    default: return RGBA(ulV, ulP, ulQ, 0);
  }
}

void ColorToHSV(COLOR col, UBYTE &ubH, UBYTE &ubS, UBYTE &ubV)
{
  // Signed, because the hue differences below can be negative.
  const SLONG slR = Red(col), slG = Green(col), slB = Blue(col);
  const SLONG slMax = std::max({slR, slG, slB}), slMin = std::min({slR, slG, slB});
  ubH = ubS = 0;
  ubV = (UBYTE)slMax;
  // Greys and near-blacks leave with hue and saturation 0, which also keeps both divisors below
  // from being 0.
  if (slMax < 2 || slMax - slMin <= 0) {
    return;
  }
  ubS = (UBYTE)((slMax - slMin) * 255 / slMax);
  const SLONG slDelta = 2 * (slMax - slMin);
  // ties go to red, then green; a negative hue wraps around the byte
  if (slR == slMax) {
    // The quotient runs from -42 to 42 around the dominant channel's hue: 255, 128, 0 gives 10880
    // / 510 = 21, and 255, 0, 255 gives -42, stored as 214.
    ubH = (UBYTE)((slG * 85 - slB * 85) / slDelta);
  } else if (slG == slMax) {
    ubH = (UBYTE)((slB * 85 - slR * 85) / slDelta + 85);
  } else {
    ubH = (UBYTE)((slR * 85 - slG * 85) / slDelta + 170);
  }
}

BOOL IsGray(COLOR col)
{
  const ULONG ulR = Red(col), ulG = Green(col), ulB = Blue(col);
  return std::max({ulR, ulG, ulB}) - std::min({ulR, ulG, ulB}) < 4;
}

BOOL IsBlack(COLOR col)
{
  return Red(col) < 4 && Green(col) < 4 && Blue(col) < 4;
}

BOOL IsWhite(COLOR col)
{
  return Red(col) >= 252 && Green(col) >= 252 && Blue(col) >= 252;
}

BOOL IsBigger(COLOR col1, COLOR col2)
{
  return Brightness(col1) > Brightness(col2);
}

BOOL CompareChroma(COLOR col1, COLOR col2)
{
  // the brighter one is scaled down to the darker one's level by its dominant channel
  const BOOL bFirstBrighter = Brightness(col1) >= Brightness(col2);
  const COLOR colB = bFirstBrighter ? col1 : col2, colD = bFirstBrighter ? col2 : col1;
  const ULONG aulB[3] = {Red(colB), Green(colB), Blue(colB)};
  const ULONG aulD[3] = {Red(colD), Green(colD), Blue(colD)};
  const ULONG ulMaxB = std::max({aulB[0], aulB[1], aulB[2]}), ulMaxD = std::max({aulD[0], aulD[1], aulD[2]});
  // Near-black has no usable chroma and matches anything.
  if (ulMaxB < 4 || ulMaxD < 4) {
    return TRUE;
  }
  INDEX iDominant = 0;
  while (aulB[iDominant] != ulMaxB) {
    iDominant++;
  }
  // A 16.16 factor, rounded down. From 200, 100, 50 to 100, 50, 25 it is 327 * 100 = 32700, which
  // scales the other two channels to 49 and 24; the tolerance of 2 below absorbs such losses.
  const ULONG ulFactor = (65536 / aulB[iDominant]) * aulD[iDominant];
  for (INDEX i = 0; i < 3; i++) {
    const ULONG ulScaled = i == iDominant ? aulD[i] : (aulB[i] * ulFactor) >> 16;
    if (std::abs((SLONG)ulScaled - (SLONG)aulD[i]) > 2) {
      return FALSE;
    }
  }
  return TRUE;
}

COLOR DesaturateColor(COLOR col)
{
  // The brightest channel, not the weighted grey that AdjustColor reaches at saturation 0.
  const ULONG ulMax = std::max({Red(col), Green(col), Blue(col)});
  return RGBA(ulMax, ulMax, ulMax, col);
}

COLOR AdjustColor(COLOR col, SLONG slHueShift, SLONG slSaturation)
{
  // Neutral settings must return early to keep the colour exact.
  if (slHueShift == 0 && slSaturation == 256) {
    return col;
  }
  ULONG ulR = Red(col), ulG = Green(col), ulB = Blue(col);
  if (slSaturation != 256) {
    // The weights add up to 256, so a grey keeps its level.
    const SLONG slGray = (SLONG)(ulG * 152 + ulR * 72 + ulB * 32) >> 8;
    // the clip table covers -512..1023; strong saturations reach beyond it and clip the same way
    auto Saturate = [&](ULONG ulChannel) {
      // Scales the distance from grey: channel 200 over grey 100 at saturation 512 gives 300,
      // which the table clips.
      const SQUAD sqIndex = slGray + (((SQUAD)slSaturation * ((SLONG)ulChannel - slGray)) >> 8);
      return (ULONG)pubClipByte[std::clamp(sqIndex, (SQUAD)-512, (SQUAD)1023)];
    };
    ulR = Saturate(ulR);
    ulG = Saturate(ulG);
    ulB = Saturate(ulB);
  }
  if (slHueShift == 0) {
    return RGBA(ulR, ulG, ulB, col);
  }
  UBYTE ubH, ubS, ubV;
  ColorToHSV(RGBA(ulR, ulG, ulB, 0), ubH, ubS, ubV);
  // The cast wraps the hue around the circle: 170 + 128 becomes 42. The original alpha is put
  // back, since HSVToColor returns 0 there.
  return (HSVToColor((UBYTE)(ubH + slHueShift), ubS, ubV) & 0xFFFFFF00UL) | (col & 0xFF);
}

COLOR AdjustGamma(COLOR col, FLOAT fGamma)
{
  // Low gammas, 0 and negative ones included, leave the colour alone, so the division below never
  // meets 0.
  if (fGamma == 1.0f || fGamma < 0.2f) {
    return col;
  }
  const FLOAT fExponent = 1.0f / fGamma;
  auto Correct = [&](ULONG ulChannel) {
    const FLOAT fBase = ulChannel * (1.0f / 255.0f);
    // Truncated: 128 at gamma 2 becomes 180. The clamp guards against rounding just above 255.
    const ULONG ul = (ULONG)(SLONG)(pow((double)fBase, (double)fExponent) * 255);
    return std::min(ul, (ULONG)255);
  };
  return RGBA(Correct(Red(col)), Correct(Green(col)), Correct(Blue(col)), col);
}

// One channel: single precision, truncated toward zero, the low 8 bits kept.
static ULONG LerpChannel(ULONG ul0, ULONG ul1, FLOAT fRatio)
{
  return (ULONG)(SLONG)((FLOAT)ul0 + ((FLOAT)ul1 - (FLOAT)ul0) * fRatio) & 0xFF;
}

COLOR LerpColor(COLOR col0, COLOR col1, FLOAT fRatio)
{
  if (fRatio == 0.0f) {
    return col0;
  }
  if (fRatio == 1.0f) {
    return col1;
  }
  COLOR colResult = 0;
  for (INDEX iShift = 0; iShift < 32; iShift += 8) {
    colResult |= LerpChannel((col0 >> iShift) & 0xFF, (col1 >> iShift) & 0xFF, fRatio) << iShift;
  }
  return colResult;
}

void LerpColor(COLOR col0, COLOR col1, FLOAT fRatio, UBYTE &ubR, UBYTE &ubG, UBYTE &ubB)
{
  const COLOR col = LerpColor(col0, col1, fRatio);
  ubR = (UBYTE)Red(col);
  ubG = (UBYTE)Green(col);
  ubB = (UBYTE)Blue(col);
}

COLOR MulColors(COLOR col1, COLOR col2)
{
  // The shortcuts give what the loop would give, only sooner.
  if (col1 == 0xFFFFFFFFUL) {
    return col2;
  }
  if (col2 == 0xFFFFFFFFUL) {
    return col1;
  }
  if (col1 == 0 || col2 == 0) {
    return 0;
  }
  COLOR colResult = 0;
  for (INDEX iShift = 0; iShift < 32; iShift += 8) {
    const ULONG ul1 = (col1 >> iShift) & 0xFF, ul2 = (col2 >> iShift) & 0xFF;
    // 0x10201 / 2^24 is just above 1/255, so 255 x 255 stays 255
    colResult |= ((ul1 * ul2 * 0x10201UL) >> 24) << iShift;
  }
  return colResult;
}

COLOR AddColors(COLOR col1, COLOR col2)
{
  if (col1 == 0) {
    return col2;
  }
  if (col2 == 0) {
    return col1;
  }
  if (col1 == 0xFFFFFFFFUL || col2 == 0xFFFFFFFFUL) {
    return 0xFFFFFFFFUL;
  }
  COLOR colResult = 0;
  for (INDEX iShift = 0; iShift < 32; iShift += 8) {
    // Summing each byte apart keeps a carry out of the next channel: 200 + 100 stops at 255.
    const ULONG ulSum = ((col1 >> iShift) & 0xFF) + ((col2 >> iShift) & 0xFF);
    colResult |= std::min(ulSum, (ULONG)255) << iShift;
  }
  return colResult;
}

void abgr2argb(const ULONG *pulSrc, ULONG *pulDst, INDEX ct)
{
  for (INDEX i = 0; i < ct; i++) {
    const ULONG ul = pulSrc[i];
    // Green and alpha stay while bytes 0 and 2 swap: 0x11223344 becomes 0x11443322. The word is
    // read whole before the write, so working in place is fine.
    pulDst[i] = (ul & 0xFF00FF00UL) | ((ul & 0xFF) << 16) | ((ul >> 16) & 0xFF);
  }
}
