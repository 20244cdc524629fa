// The HUD's primitives: the coordinate rule, the colour choice, tiled border boxes, icons, bars,
// value texts and the shaker of a changed value.

#include <Felmor/Player/HUD/HUDState.h>

#include <Engine/Base/CTString.h>
#include <Engine/Base/Timer.h>
#include <Engine/Graphics/DrawPort.h>

#include <cmath>

namespace hud {

// Turns positions on the virtual screen into pixels and draws the boxes, icons, bars and texts
// that the elements are made of. The functions share the frame variables set by DrawHUD: draw
// port, scales, alpha and time. Where a colour of 0 is passed to an icon, bar or text, ChooseColor
// picks one from _cttHUD by the normalised value, so SetColors has to come before such a draw.
// AddShaker fits into this: it returns 0 or white for use as that colour, together with an offset
// for the position.
FLOAT PixelX(FLOAT fX)
{
  return fX * (FLOAT)_pixDPWidth / 640.0f;
}

FLOAT PixelY(FLOAT fY)
{
  // The virtual height shrinks with the wide factor: at 0.75 it is 360, so 180 is the middle of
  // the port.
  return fY * (FLOAT)_pixDPHeight / (480.0f * _fWideFactor);
}

FLOAT Ratio(FLOAT fPart, FLOAT fWhole)
{
  return fWhole > 0.0f ? fPart / fWhole : 0.0f;
}

void SetColors(COLOR colHigh, COLOR colMid, COLOR colLow, FLOAT fMidHigh, FLOAT fLowMid)
{
  // The colour for values above 1 is not a parameter; each call puts it back to the same green.
  _cttHUD.ctt_colTop = 0x6CFF6C00;
  _cttHUD.ctt_colHigh = colHigh;
  _cttHUD.ctt_colMid = colMid;
  _cttHUD.ctt_colLow = colLow;
  _cttHUD.ctt_fMidHigh = fMidHigh;
  _cttHUD.ctt_fLowMid = fLowMid;
}

COLOR ChooseColor(FLOAT fNormValue)
{
  COLOR col;
  // A value equal to a limit gets the middle colour: with limits 0.5 and 0.25, both 0.5 and 0.25
  // are middle, while 1.0 is still high and 1.1 is top.
  if (fNormValue < _cttHUD.ctt_fLowMid) {
    col = _cttHUD.ctt_colLow;
  } else if (fNormValue > 1.0f) {
    col = _cttHUD.ctt_colTop;
  } else if (fNormValue > _cttHUD.ctt_fMidHigh) {
    col = _cttHUD.ctt_colHigh;
  } else {
    col = _cttHUD.ctt_colMid;
  }
  // The alpha byte must be 0, or ORing in _ulAlphaHUD would give a denser alpha than the one set.
  return col & 0xFFFFFF00;
}

void HUD_DrawBorder(FLOAT fCenterX, FLOAT fCenterY, FLOAT fSizeX, FLOAT fSizeY, COLOR colTiles)
{
  const FLOAT fCX = PixelX(fCenterX);
  const FLOAT fCY = PixelY(fCenterY);
  // The box size does not follow _fCustomScaling, only the tile size t below does, so a caller
  // that wants a scaled box has to pass a scaled size.
  const FLOAT fHX = fSizeX * _fResolutionScaling * _fCustomScalingAdjustment * 0.5f;
  const FLOAT fHY = fSizeY * _fResolutionScaling * _fCustomScalingAdjustment * 0.5f;
  const FLOAT x0 = fCX - fHX - 1, x1 = fCX + fHX + 1;
  const FLOAT y0 = fCY - fHY - 1, y1 = fCY + fHY + 1;
  // The side of a corner tile: 16 pixels at a width of 1280 with both custom factors at 1.
  const FLOAT t = 8.0f * _fResolutionScaling * _fCustomScalingAdjustment * _fCustomScaling;
  const COLOR col = colTiles | _ulAlphaHUD;

  _pDP->InitTexture(&_toTile, TRUE);
  // the corners, each mirrored so that the texture's edge lies outside
  _pDP->AddTexture(x0, y0, x0 + t, y0 + t, col);
  // Passing the right edge as the first x turns the picture round, which is how one tile serves
  // all four corners.
  _pDP->AddTexture(x1, y0, x1 - t, y0 + t, col);
  _pDP->AddTexture(x1, y1, x1 - t, y1 - t, col);
  _pDP->AddTexture(x0, y1, x0 + t, y1 - t, col);
  // the edges, and the middle, stretched from the texture's middle
  _pDP->AddTexture(x0 + t, y0, x1 - t, y0 + t, 0.4f, 0.0f, 0.6f, 1.0f, col);
  _pDP->AddTexture(x0 + t, y1, x1 - t, y1 - t, 0.4f, 0.0f, 0.6f, 1.0f, col);
  _pDP->AddTexture(x0, y0 + t, x0 + t, y1 - t, 0.0f, 0.4f, 1.0f, 0.6f, col);
  _pDP->AddTexture(x1, y0 + t, x1 - t, y1 - t, 0.0f, 0.4f, 1.0f, 0.6f, col);
  _pDP->AddTexture(x0 + t, y0 + t, x1 - t, y1 - t, 0.4f, 0.4f, 0.6f, 0.6f, col);
  _pDP->FlushRenderingQueue();
}

void HUD_DrawIconPlain(FLOAT fCenterX, FLOAT fCenterY, CTextureObject &toIcon, COLOR col)
{
  CTextureData *ptd = toIcon.GetData();
  // An icon is drawn at its texture's own size times the scales: 32 texels become 64 pixels at a
  // width of 1280 with both custom factors at 1.
  const FLOAT fScale = _fResolutionScaling * _fCustomScalingAdjustment * _fCustomScaling;
  const FLOAT fHW = ptd->GetPixWidth() * fScale * 0.5f;
  const FLOAT fHH = ptd->GetPixHeight() * fScale * 0.5f;
  const FLOAT fCX = (FLOAT)(INDEX)PixelX(fCenterX);
  const FLOAT fCY = (FLOAT)(INDEX)PixelY(fCenterY);
  _pDP->InitTexture(&toIcon);
  _pDP->AddTexture(fCX - fHW, fCY - fHH, fCX + fHW, fCY + fHH, col | _ulAlphaHUD);
  _pDP->FlushRenderingQueue();
}

void HUD_DrawIcon(FLOAT fCenterX, FLOAT fCenterY, CTextureObject &toIcon, COLOR colDefault, FLOAT fNormValue,
                  BOOL bBlink)
{
  COLOR col = colDefault == 0 ? ChooseColor(fNormValue) : colDefault;
  // Blinking starts at half the low limit, 0.125 when that is 0.25, and alternates every quarter
  // of a second with dark grey.
  if (bBlink && fNormValue <= _cttHUD.ctt_fLowMid * 0.5f && (((INDEX)(_tmNow * 4.0f)) & 1)) {
    col = 0x1F1F1F00;
  }
  HUD_DrawIconPlain(fCenterX, fCenterY, toIcon, col);
}

void HUD_DrawBar(FLOAT fCenterX, FLOAT fCenterY, INDEX pixSizeX, INDEX pixSizeY, BarOrientations eBarOrientation,
                 COLOR colDefault, FLOAT fNormValue)
{
  const COLOR col = colDefault == 0 ? ChooseColor(fNormValue) : colDefault;
  const INDEX pixW = (INDEX)(pixSizeX * _fResolutionScaling * _fCustomScalingAdjustment);
  const INDEX pixH = (INDEX)(pixSizeY * _fResolutionScaling * _fCustomScalingAdjustment);
  INDEX pixX = (INDEX)PixelX(fCenterX) - pixW / 2;
  INDEX pixY = (INDEX)PixelY(fCenterY) - pixH / 2;
  INDEX pixSizeW = pixW, pixSizeH = pixH;
  switch (eBarOrientation) {
    case BO_FROM_LEFT:
      pixSizeW = (INDEX)(pixW * fNormValue);
      break;
    case BO_FROM_RIGHT:
      // Start and length are rounded in opposite directions so that the far end stays put: 100
      // pixels at 0.333 start at 67 and are 33 long.
      pixX += (INDEX)ceilf((1.0f - fNormValue) * pixW);
      pixSizeW = (INDEX)(pixW * fNormValue);
      break;
    case BO_FROM_TOP:
      pixSizeH = (INDEX)(pixH * fNormValue);
      break;
    case BO_FROM_BOTTOM:
      pixY += (INDEX)ceilf((1.0f - fNormValue) * pixH);
      pixSizeH = (INDEX)(pixH * fNormValue);
      break;
    default:
      break;
  }
  _pDP->Fill(pixX, pixY, pixSizeW, pixSizeH, col | _ulAlphaHUD);
}

void HUD_DrawText(FLOAT fCenterX, FLOAT fCenterY, const CTString &strText, COLOR col, FLOAT fNormValue)
{
  if (col == 0) {
    col = ChooseColor(fNormValue);
  }
  // Only the scale is set here; the text comes out in whatever font is current on the draw port.
  _pDP->dp_fTextScale = _fResolutionScaling * _fCustomScalingAdjustment * _fCustomScaling;
  _pDP->PutTextCXY(strText, (INDEX)PixelX(fCenterX), (INDEX)PixelY(fCenterY), col | _ulAlphaHUD);
}

// The noise of the shaker: the product's integer part, wrapped to 32 bits (a long game at a high
// resolution takes it past the range of an int).
static ULONG ShakerNoise(FLOAT fProduct)
{
  const double d = trunc((double)fProduct);
  // Infinity and NaN have no integer part to wrap, so they give 0.
  if (!std::isfinite(d)) {
    return 0;
  }
  return (ULONG)(unsigned long long)(long long)fmod(d, 4294967296.0);
}

COLOR AddShaker(INDEX iAmount, INDEX iCurrentValue, INDEX &iLastValue, FLOAT &tmChanged, FLOAT &fMoverX,
                FLOAT &fMoverY)
{
  // Cleared first, so that the early return below leaves the element in its place.
  fMoverX = fMoverY = 0.0f;
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  if (iCurrentValue == iLastValue) {
    // If the clock now stands before the stored time, that time is pulled back to it, so d cannot
    // be negative.
    tmChanged = tmChanged < tmNow ? tmChanged : tmNow;
  } else {
    iLastValue = iCurrentValue;
    tmChanged = tmNow;
  }
  const FLOAT d = tmNow - tmChanged;
  if (d > 2.0f) {
    return 0;
  }
  const FLOAT fScale = iAmount * _fResolutionScaling * _fCustomScalingAdjustment * _fCustomScaling;
  // The swing fades evenly over two seconds: full at the change, half after one second.
  const FLOAT fAmp = (2.0f - d) * 0.5f * fScale;
  const ULONG ul = ShakerNoise(iCurrentValue * (tmNow * 511.0f * fScale));
  // Ten bits scaled to just under 1, less a half, give -0.5 to 0.5. The two axes use different
  // shifts so that they do not move in step.
  fMoverX = ((((ul ^ (ul >> 9)) & 0x3FF) * 0.0009775f) - 0.5f) * fAmp;
  fMoverY = ((((ul ^ (ul >> 7)) & 0x3FF) * 0.0009775f) - 0.5f) * fAmp;
  fMoverX = fMoverX < -fScale ? -fScale : fMoverX > fScale ? fScale : fMoverX;
  fMoverY = fMoverY < -fScale ? -fScale : fMoverY > fScale ? fScale : fMoverY;
  // White for the first two thirds of a second, then 0, which leaves the choice to the colour
  // table.
  return d < 0.6666667f ? 0xFFFFFF00 : 0;
}

}  // namespace hud
