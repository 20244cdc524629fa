// The world's animated texture transformations and blendings, made anew before every rendering
// from the time alone: scrolling, rotating and waving textures, pulsating blendings, and the
// storm, lightning and pyramid blendings that the world settings controller schedules.

#include <Engine/Base/Anim.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Math/Functions.h>
#include <Engine/World/World.h>
#include <Felmor/World/Common/Common.h>
#include <Felmor/World/WorldSettingsController.h>

#include <cmath>

// Every animation repeats after this many seconds.
static const FLOAT ANIMATION_PERIOD = 600.0f;

// Blending indices the controller drives.
static const INDEX BLENDING_WSC_BLEND = 8, BLENDING_WSC_SHADE = 9, BLENDING_PLATES_APPEARING = 10,
                   BLENDING_PLATE_1 = 11, BLENDING_MORPH_ROOM = 15;

// The low byte of the integer part of f, as two's complement keeps it for a negative one; 0 for a
// value that is not finite, which a level's powers may give and no integer holds.
static UBYTE LowByte(FLOAT f)
{
  if (!std::isfinite(f)) {
    return 0;
  }
  const DOUBLE dByte = std::fmod(std::trunc((DOUBLE)f), 256.0);
  return (UBYTE)(dByte < 0.0 ? dByte + 256.0 : dByte);
}

static COLOR Grey(UBYTE ub)
{
  return ((COLOR)ub << 24) | ((COLOR)ub << 16) | ((COLOR)ub << 8) | 0xFF;
}

static COLOR WhiteWithAlpha(UBYTE ub)
{
  return 0xFFFFFF00 | ub;
}

// A plate or morph-room blending lit to v: an added one grey, a blended one white with alpha v;
// one of any other type stays as it is.
static void SetPyramidBlending(CWorld *pwo, INDEX iBlending, UBYTE ubValue)
{
  CTextureBlending &tb = pwo->wo_atbTextureBlendings[iBlending];
  if (tb.tb_ubBlendingType == 0x20) {
    tb.tb_colMultiply = Grey(ubValue);
  } else if (tb.tb_ubBlendingType == 0x10) {
    tb.tb_colMultiply = WhiteWithAlpha(ubValue);
  }
}

void SetPyramidPlateActivateAlpha(CWorld *pwo, INDEX iBlending, FLOAT tmActivated, FLOAT tmDeactivated, BOOL bPulsate)
{
  const FLOAT t = _pTimer->CurrentTick();
  FLOAT fRatio = 0.0f;
  if (t > tmDeactivated) {
    if (t < tmDeactivated + 2.0f) {
      fRatio = Clamp(1.0f - (t - tmDeactivated) / 2.0f, 0.0f, 1.0f);
    }
  } else if (t > tmActivated) {
    fRatio = Clamp((t - tmActivated) / 2.0f, 0.0f, 1.0f);
  }
  const FLOAT fPulse = bPulsate ? 0.5f + 0.5f * Sin(720.0f * (t - tmActivated)) : 1.0f;
  SetPyramidBlending(pwo, iBlending, LowByte(255.0f * fRatio * fPulse));
}

void SetPyramidMorphRoomAlpha(CWorld *pwo, INDEX iBlending, FLOAT tmActivated)
{
  const FLOAT t = _pTimer->CurrentTick();
  if (t <= tmActivated) {
    return;
  }
  const FLOAT d = t - tmActivated;
  const FLOAT fLit = Clamp(d / 10.0f, 0.0f, 1.0f);
  // a pulse that quickens until the room stays lit
  const FLOAT fPulse = Sin(((d / 10.0f) * 4.0f + 1.0f) * 90.0f * d - 90.0f);
  SetPyramidBlending(pwo, iBlending, LowByte(((1.0f - fLit) * (0.5f * fPulse + 0.5f) + fLit) * 255.0f));
}

// The storm's blend and shade, the last lightning's flash and the pyramid's blendings.
static void AnimateControlledBlendings(CWorld *pwo, CWorldSettingsController &wsc)
{
  CStaticArray<CTextureBlending> &atb = pwo->wo_atbTextureBlendings;
  const FLOAT fStorm = wsc.GetStormFactor();
  atb[BLENDING_WSC_BLEND].tb_colMultiply = LerpColor(wsc.m_colBlendStart, wsc.m_colBlendStop, fStorm);
  COLOR colShade = LerpColor(wsc.m_colShadeStart, wsc.m_colShadeStop, fStorm);
  if (wsc.m_tmLightningStart != -1.0f) {
    _aoLightningColor.ao_tmStart = wsc.m_tmLightningStart;
    const COLOR colFrame = (COLOR)_aoLightningColor.GetFrame();
    colShade = AddColors(colShade, MulColors(colFrame, Grey(LowByte(255.0f * wsc.m_fLightningPower))));
  }
  atb[BLENDING_WSC_SHADE].tb_colMultiply = colShade;

  SetPyramidPlateActivateAlpha(pwo, BLENDING_PLATES_APPEARING, wsc.m_tmPyramidPlatesStart, 1000000.0f, FALSE);
  const FLOAT atmPlates[4][2] = {
    {wsc.m_tmActivatedPlate1, wsc.m_tmDeactivatedPlate1},
    {wsc.m_tmActivatedPlate2, wsc.m_tmDeactivatedPlate2},
    {wsc.m_tmActivatedPlate3, wsc.m_tmDeactivatedPlate3},
    {wsc.m_tmActivatedPlate4, wsc.m_tmDeactivatedPlate4},
  };
  for (INDEX iPlate = 0; iPlate < 4; iPlate++) {
    SetPyramidPlateActivateAlpha(pwo, BLENDING_PLATE_1 + iPlate, atmPlates[iPlate][0], atmPlates[iPlate][1], TRUE);
  }
  SetPyramidMorphRoomAlpha(pwo, BLENDING_MORPH_ROOM, wsc.m_tmPyramidMorphRoomActivated);
}

void CWorldBase_OnWorldRender(CWorld *pwo)
{
  const FLOAT t = std::fmod(_pTimer->GetLerpedCurrentTick(), ANIMATION_PERIOD);
  CStaticArray<CTextureTransformation> &att = pwo->wo_attTextureTransformations;
  CStaticArray<CTextureBlending> &atb = pwo->wo_atbTextureBlendings;

  // scrolling along U ("R ..."), 1/8 to 8 units a second, and along V ("D ..."), 1/8 to 32
  for (INDEX i = 0; i < 7; i++) {
    att[1 + i].tt_mdTransformation.md_fUShift = t * 0.125f * (FLOAT)(1 << i);
  }
  for (INDEX i = 0; i < 9; i++) {
    att[37 + i].tt_mdTransformation.md_fVShift = t * 0.125f * (FLOAT)(1 << i);
  }

  // rotations left and right, 8 to 2048 degrees a second; the tenth of each stands still
  for (INDEX k = 1; k <= 9; k++) {
    CMappingDefinitionUI mdui;
    mdui.mdui_aURotation = mdui.mdui_aVRotation = t * 8.0f * (FLOAT)(1 << (k - 1));
    mdui.mdui_fUStretch = mdui.mdui_fVStretch = 1.0f;
    mdui.mdui_fUShift = mdui.mdui_fVShift = 0.0f;
    att[16 + k].tt_mdTransformation.FromUI(mdui);
    mdui.mdui_aURotation = mdui.mdui_aVRotation = -mdui.mdui_aURotation;
    att[26 + k].tt_mdTransformation.FromUI(mdui);
  }

  // pulsation, a full period every 2 seconds
  const FLOAT fPulse = std::fabs(Sin(180.0f * t));
  const UBYTE ubPulse = LowByte(255.0f * fPulse);
  atb[4].tb_colMultiply = Grey(ubPulse);
  atb[5].tb_colMultiply = WhiteWithAlpha(ubPulse);
  atb[6].tb_colMultiply = Grey(ubPulse);
  atb[7].tb_colMultiply = WhiteWithAlpha(LowByte((0.5f + 0.5f * fPulse) * 255.0f));

  // water waving, slowest first
  const struct {
    FLOAT fUSpeed, fUDivisor, fVSpeed, fVDivisor;
  } aWater[5] = {
    {22.0f, 30.0f, 26.0f, 35.0f}, {32.0f, 10.0f, 22.0f, 15.0f}, {15.0f, 7.0f, 25.0f, 8.0f},
    {32.0f, 3.0f, 22.0f, 3.0f},   {15.0f, 1.0f, 25.0f, 1.0f},
  };
  for (INDEX i = 0; i < 5; i++) {
    CMappingDefinition &md = att[11 + i].tt_mdTransformation;
    md.md_fUShift = Sin(aWater[i].fUSpeed * t) / aWater[i].fUDivisor;
    md.md_fVShift = Cos(aWater[i].fVSpeed * t) / aWater[i].fVDivisor;
  }

  // what the controller schedules, when there is a background viewer and it names one
  CEntity *penViewer = pwo->GetBackgroundViewer();
  if (penViewer == NULL) {
    return;
  }
  CWorldSettingsController *pwsc = GetWSC(penViewer);
  if (pwsc != NULL) {
    AnimateControlledBlendings(pwo, *pwsc);
  }
}
