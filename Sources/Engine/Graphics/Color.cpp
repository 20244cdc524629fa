#include <Engine/Graphics/Color.h>

#include <algorithm>
#include <cmath>

void LerpColor(COLOR col0, COLOR col1, FLOAT fRatio, UBYTE &ubR, UBYTE &ubG, UBYTE &ubB)
{
  const COLOR col = LerpColor(col0, col1, fRatio);
  ubR = (UBYTE)(col >> 24);
  ubG = (UBYTE)(col >> 16);
  ubB = (UBYTE)(col >> 8);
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
  for (INDEX iShift = 24; iShift >= 8; iShift -= 8) {
    const FLOAT f0 = (FLOAT)((col0 >> iShift) & 0xFF), f1 = (FLOAT)((col1 >> iShift) & 0xFF);
    colResult |= ((COLOR)(INDEX)((f1 - f0) * fRatio + f0) & 0xFF) << iShift;
  }
  return colResult;
}

COLOR AdjustColor(COLOR col, SLONG slHueShift, SLONG slSaturation)
{
  if (slHueShift == 0 && slSaturation == 256) {
    return col;
  }
  SLONG aslChannel[3] = {(SLONG)((col >> 24) & 0xFF), (SLONG)((col >> 16) & 0xFF), (SLONG)((col >> 8) & 0xFF)};
  const SLONG slGray = (aslChannel[0] * 72 + aslChannel[1] * 152 + aslChannel[2] * 32) >> 8;
  FLOAT afChannel[3];
  for (INDEX i = 0; i < 3; i++) {
    afChannel[i] = (FLOAT)std::clamp(slGray + (((aslChannel[i] - slGray) * slSaturation) >> 8), 0, 255);
  }
  if (slHueShift != 0) {
    // the hue turns as a rotation about the grey axis, a shift of 256 being a full turn
    const FLOAT fAngle = slHueShift * 6.2831853f / 256.0f;
    const FLOAT fCos = cosf(fAngle), fSin = sinf(fAngle), fThird = (1.0f - fCos) / 3.0f, fRoot = sqrtf(1.0f / 3.0f) * fSin;
    const FLOAT fA = fCos + fThird, fB = fThird - fRoot, fC = fThird + fRoot;
    const FLOAT fR = afChannel[0] * fA + afChannel[1] * fB + afChannel[2] * fC;
    const FLOAT fG = afChannel[0] * fC + afChannel[1] * fA + afChannel[2] * fB;
    const FLOAT fBl = afChannel[0] * fB + afChannel[1] * fC + afChannel[2] * fA;
    afChannel[0] = fR;
    afChannel[1] = fG;
    afChannel[2] = fBl;
  }
  COLOR colResult = col & 0xFF;
  for (INDEX i = 0; i < 3; i++) {
    colResult |= (COLOR)std::clamp((INDEX)afChannel[i], 0, 255) << (24 - 8 * i);
  }
  return colResult;
}

COLOR MulColors(COLOR col1, COLOR col2)
{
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
    colResult |= ((ul1 * ul2 * 66049UL) >> 24) << iShift;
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
    const ULONG ulSum = ((col1 >> iShift) & 0xFF) + ((col2 >> iShift) & 0xFF);
    colResult |= std::min(ulSum, (ULONG)255) << iShift;
  }
  return colResult;
}

BOOL IsBlack(COLOR col)
{
  return ((col >> 24) & 0xFF) < 4 && ((col >> 16) & 0xFF) < 4 && ((col >> 8) & 0xFF) < 4;
}
