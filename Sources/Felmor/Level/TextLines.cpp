// What the screen-text holders share.

#include <Felmor/Level/TextLines.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Math/Functions.h>
#include <Engine/Network/Network.h>

#include <cmath>

void ReadTextLines_t(CTStream &strm, CStaticStackArray<CTString> &astrLines)
{
  // Counting first lets one Push make room for every line; the second pass then reads straight
  // into the slots.
  INDEX ctLines = 0;
  while (!strm.AtEOF()) {
    CTString strLine;
    strm.GetLine_t(strLine);
    ctLines++;
  }
  strm.SetPos_t(0);
  const INDEX iFirst = astrLines.Count();
  if (ctLines > 0) {
    astrLines.Push(ctLines);
  }
  // slots taken again after PopAll still hold their old text
  for (INDEX iLine = 0; iLine < ctLines; iLine++) {
    astrLines[iFirst + iLine] = "";
  }
  for (INDEX iLine = 0; iLine < ctLines && !strm.AtEOF(); iLine++) {
    strm.GetLine_t(astrLines[iFirst + iLine]);
  }
}

BOOL LoadTextLines(CStaticStackArray<CTString> &astrLines, const CTFileName &fnm)
{
  if (fnm == "") {
    return FALSE;
  }
  try {
    CTFileStream strm;
    strm.Open_t(fnm);
    ReadTextLines_t(strm, astrLines);
    strm.Close();
    return TRUE;
  } catch (char *strError) {
    // A failure in the second read leaves all the counted slots in the array, the unread ones
    // empty.
    CPrintF("%s\n", strError);
    return FALSE;
  }
}

FLOAT ScreenClockStep(void)
{
  FLOAT fFactor = _pNetwork->GetRealTimeFactor();
  // Keeps the division below from meeting 0; at factor 2 the step is half a tick quantum.
  if (!std::isfinite(fFactor) || fFactor <= 0.0f) {
    fFactor = 1.0f;
  }
  return CTimer::TickQuantum / fFactor;
}

INDEX TextLineHeight(INDEX pixPortHeight, FLOAT &fScaling)
{
  fScaling = pixPortHeight / 360.0f;
  // A port 480 high scales by 1.333 and gives 26 pixels, the fraction dropped.
  return (INDEX)std::floor(20.0f * fScaling);
}

FLOAT ScreenFade(FLOAT t, FLOAT tmShowStart, FLOAT tmFadeIn, FLOAT tmFadeOutStart, FLOAT tmFadeOut)
{
  FLOAT f;
  // With a fade-out of 0 one of the first two branches always takes t, so nothing is divided by 0.
  if (t <= tmFadeOutStart) {
    f = 1.0f;
  } else if (t >= tmFadeOutStart + tmFadeOut) {
    f = 0.0f;
  } else {
    f = Clamp(1.0f - (t - tmFadeOutStart) / tmFadeOut, 0.0f, 1.0f);
  }
  // Replaces the fade-out's value: one second into a two-second fade-in gives 0.5 even if the
  // fade-out has begun. A fade-in of 0 gets here only before the start, where the result is 0
  // without dividing.
  if (t < tmShowStart + tmFadeIn) {
    f = t <= tmShowStart ? 0.0f : Clamp((t - tmShowStart) / tmFadeIn, 0.0f, 1.0f);
  }
  return f;
}
