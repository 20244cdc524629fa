/*
 * Works on packed 32-bit colours, taking the channels at bits 8, 16 and 24 in turn and leaving the
 * low byte 0, except that LightAnimationShade returns a frame's number whole at ratio 0 or 1.
 */
#include <Felmor/Level/ModelShading.h>

COLOR LightAnimationShade(const CAnimObject &ao)
{
  INDEX iFrame0, iFrame1;
  FLOAT fRatio;
  ao.GetFrame(iFrame0, iFrame1, fRatio);
  const COLOR col0 = (COLOR)iFrame0, col1 = (COLOR)iFrame1;
  if (fRatio == 0.0f) {
    return col0;
  }
  if (fRatio == 1.0f) {
    return col1;
  }
  COLOR colShade = 0;
  for (INDEX iShift = 8; iShift < 32; iShift += 8) {
    // Signed floats let a channel fall as well as rise: 200 to 100 at ratio 0.25 gives 175.
    const FLOAT f0 = (FLOAT)((col0 >> iShift) & 0xFF), f1 = (FLOAT)((col1 >> iShift) & 0xFF);
    colShade |= ((COLOR)(SLONG)((f1 - f0) * fRatio + f0) & 0xFF) << iShift;
  }
  return colShade;
}

COLOR ScaleByShade(COLOR col, COLOR colShade)
{
  COLOR colResult = 0;
  for (INDEX iShift = 8; iShift < 32; iShift += 8) {
    const ULONG ul = ((col >> iShift) & 0xFF) * ((colShade >> iShift) & 0xFF) / 255;
    colResult |= (ul & 0xFF) << iShift;
  }
  return colResult;
}

COLOR SaturatedColorSum(COLOR colLight, COLOR colAmbient)
{
  COLOR colSum = 0;
  for (INDEX iShift = 8; iShift < 32; iShift += 8) {
    const ULONG ulSum = ((colLight >> iShift) & 0xFF) + ((colAmbient >> iShift) & 0xFF);
    // Without the cap, 200 + 100 would carry into the next channel.
    colSum |= (ulSum > 255 ? 255 : ulSum) << iShift;
  }
  return colSum;
}
