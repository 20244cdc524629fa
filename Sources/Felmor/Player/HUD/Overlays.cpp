// The overlays: the sniper scope under everything, and over everything the state stack of one
// entity (for debugging) and the cheats that are on.

#include <Felmor/Player/HUD/HUDState.h>

#include <Engine/Base/ShellBuiltins.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/PlayerAction.h>
#include <Engine/Engine.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/DrawPort.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Weapons/PlayerWeapons.h>

#include <cmath>

// Draws the sniper scope, the debugging list of an entity's states and the list of active cheats,
// each of which returns at once when its own condition is not met. The scope is switched on by the
// weapons of the view's owner, but its distance, zoom and ready light come from _penWeapons, the
// weapons of the player being shown. Positions here are real pixels worked out from the port's
// size, not the virtual 640-wide screen. The draw port keeps its font and text scale between
// calls, so each function sets both before writing text.
CEntityPointer DBG_prenStackOutputEntity;

void HUD_SetEntityForStackDisplay(CRationalEntity *pen)
{
  DBG_prenStackOutputEntity = pen;
}

namespace hud {

// A picture centred at (fX, fY), fWidth wide and as high as its texture's proportions make it.
static void CentredPicture(CTextureObject &to, FLOAT fX, FLOAT fY, FLOAT fWidth, COLOR col)
{
  // The height follows from the width: a 64 by 32 texture drawn 20 wide becomes 10 high.
  CTextureData *ptd = to.GetData();
  const FLOAT fHeight = fWidth * ptd->GetPixHeight() / ptd->GetPixWidth();
  _pDP->InitTexture(&to);
  _pDP->AddTexture(fX - fWidth / 2.0f, fY - fHeight / 2.0f, fX + fWidth / 2.0f, fY + fHeight / 2.0f, col);
  _pDP->FlushRenderingQueue();
}

void DrawSniperScope(const CPlayer *penOwner)
{
  const CPlayerWeapons *penOwnerWeapons = (const CPlayerWeapons *)penOwner->m_penWeapons.ep_pen;
  if (penOwnerWeapons->m_iCurrentWeapon != WEAPON_SNIPER || !penOwnerWeapons->m_bSniping) {
    return;
  }
  const FLOAT W = (FLOAT)_pixDPWidth, H = (FLOAT)_pixDPHeight;
  const FLOAT cx = W / 2.0f, cy = H / 2.0f;
  // The width of the strip on either side of the centred square: 160 on a 1280 by 960 port.
  const FLOAT b = (W - H) / 2.0f;
  // Scope sizes are given for a height of 480 and follow the height alone, unlike the panels,
  // which follow the width.
  const FLOAT sc = H / 480.0f;

  // one quarter of the mask, mirrored into the four quadrants of a centred square
  _pDP->InitTexture(&_toSniperMask);
  // The u coordinate falls from 0.98 at the outer edge to 0 at the centre, and the other quadrants
  // swap u or v in the same way, so one texture corner meets itself in the middle.
  _pDP->AddTexture(b, 0, cx, cy, 0.98f, 0.02f, 0.0f, 1.0f, 0xFFFFFFFF);
  _pDP->AddTexture(cx, 0, W - b, cy, 0.0f, 0.02f, 0.98f, 1.0f, 0xFFFFFFFF);
  _pDP->AddTexture(b, cy, cx, H, 0.98f, 1.0f, 0.0f, 0.02f, 0xFFFFFFFF);
  _pDP->AddTexture(cx, cy, W - b, H, 0.0f, 1.0f, 0.98f, 0.02f, 0xFFFFFFFF);
  _pDP->FlushRenderingQueue();
  // Each strip is one pixel wider than b and so overlaps the mask, which leaves no gap when b is
  // not whole.
  _pDP->Fill(0, 0, (INDEX)(b + 1), (INDEX)H, 0x000000FF);
  _pDP->Fill((INDEX)(W - b - 1), 0, (INDEX)(b + 1), (INDEX)H, 0x000000FF);

  const COLOR colScope = LerpColor(0x64B4FF00, 0xFFFFFF00, 0.25f);
  const FLOAT fDistance = _penWeapons->m_fRayHitDistance;
  const FLOAT fLerp = _pTimer->tm_fLerp;
  // Between two ticks the view angle is interpolated: 40 before and 30 now give 37.5 at a fraction
  // of 0.25. At 0 and 1 the stored values are used exactly.
  const FLOAT fFOV = fLerp == 0.0f ? _penWeapons->m_fSniperFOVLast
                     : fLerp == 1.0f ? _penWeapons->m_fSniperFOV
                                     : _penWeapons->m_fSniperFOVLast + (_penWeapons->m_fSniperFOV - _penWeapons->m_fSniperFOVLast) * fLerp;
  // Brings the angle into 0 to 360 even when negative: -10 becomes 350. A single fmodf would keep
  // the minus sign.
  const FLOAT fAngle = fmodf(fmodf(fFOV, 360.0f) + 360.0f, 360.0f);
  // Magnification is one over the tangent of half the view angle: 90 degrees gives 1.0x, 53.1
  // about 2.0x and 14.2 about 8.0x.
  const FLOAT fZoom = 1.0f / tanf(fAngle * (FLOAT)M_PI / 180.0f * 0.5f);

  // the wheel turns with the zoom
  const FLOAT fClamped = fFOV < 14.2f ? 14.2f : fFOV > 53.1f ? 53.1f : fFOV;
  // The clamped range spans 38.9 degrees, so the wheel goes from 314 degrees at 14.2 to 606 at
  // 53.1, a turn of 292.
  const FLOAT fPhi = (314.0f + 292.0f * (fClamped - 14.2f) / 38.9f) * (FLOAT)M_PI / 180.0f;
  const FLOAT r = 40.0f * sc;
  // The rotated corners are built from p + q and q - p. Each lies r times the root of 2 from the
  // centre, so the wheel keeps its size at any angle.
  const FLOAT p = r * cosf(fPhi), q = r * sinf(fPhi);
  const COLOR colWheel = colScope | 0x44;
  _pDP->InitTexture(&_toSniperWheel);
  _pDP->AddTexture(cx - (p + q), cy - (q - p), 0.0f, 0.0f, colWheel, cx + (q - p), cy - (p + q), 0.0f, 1.0f, colWheel,
                   cx + (p + q), cy + (q - p), 1.0f, 1.0f, colWheel, cx - (q - p), cy + (p + q), 1.0f, 0.0f, colWheel);
  _pDP->FlushRenderingQueue();

  // The light turns green once more than 1.25 seconds have passed since the last shot, on the
  // interpolated clock.
  const BOOL bReady = _pTimer->GetLerpedCurrentTick() > _penWeapons->m_tmLastSniperFire + 1.25f;
  CentredPicture(_toSniperLed, cx - 37.0f * sc, cy + 36.0f * sc, 15.0f * sc, bReady ? 0x44FF22BB : 0xFF4422DD);

  CFontData *pfdReadouts = _fResolutionScaling <= 1.3f ? _pfdConsoleFont : _pfdDisplayFont;
  // Below 640 pixels in width the readouts are left out; the mask, wheel and light are already
  // drawn by then.
  if (_fResolutionScaling < 1.0f) {
    return;
  }
  FLOAT fOffset, fIcon;
  // Up to about 832 pixels in width the console font is used at its own size; above that the
  // display font grows with the height.
  if (_fResolutionScaling <= 1.3f) {
    _pDP->SetFont(pfdReadouts);
    _pDP->dp_fTextScale = 1.0f;
    fOffset = 159.0f;
    fIcon = 22.8f;
  } else {
    _pDP->SetFont(pfdReadouts);
    _pDP->dp_fTextScale = 0.7f * sc;
    fOffset = 162.0f;
    fIcon = 19.0f;
  }
  _pDP->dp_fTextStretchX = 1.0f;
  const COLOR colText = colScope | 0xAA;
  CentredPicture(_toSniperArrow, cx - fOffset * sc, cy - 8.0f * sc, fIcon * sc, 0xFFCC3399);
  // The field shows at most 9999.9, and a longer distance becomes dashes.
  const CTString strDistance = fDistance > 9999.9f ? CTString("---.-") : CTString(0, "%.1f", fDistance);
  _pDP->PutTextCXY(strDistance, (INDEX)(cx - fOffset * sc), (INDEX)(cy + 6.0f * sc), colText);
  CentredPicture(_toSniperEye, cx + fOffset * sc, cy - 11.0f * sc, fIcon * sc, 0xFFCC3399);
  _pDP->PutTextCXY(CTString(0, "%.1fx", fZoom), (INDEX)(cx + fOffset * sc), (INDEX)(cy + 6.0f * sc), colText);
}

void DrawStackDisplay(void)
{
  CEntity *pen = DBG_prenStackOutputEntity;
  if (tmp_ai[9] != 12345 || pen == NULL) {
    return;
  }
  // The setter takes only a CRationalEntity, and that is what makes this cast hold.
  CRationalEntity *penRational = (CRationalEntity *)pen;
  _pDP->SetFont(_pfdConsoleFont);
  _pDP->dp_fTextScale = 1.0f;
  const INDEX H = _pfdConsoleFont->fd_pixCharHeight;
  // State i is drawn i + 1 lines above y0, so the bottom of the stack is the lowest line. With
  // three states the heading stands four lines above y0.
  const INDEX y0 = (INDEX)(_pixDPHeight * 0.83f);
  const INDEX ctStates = penRational->en_stslStateStack.Count();
  const COLOR col = _colHUD | _ulAlphaHUD;
  CDLLEntityClass *pdec = pen->GetClass()->ecl_pdecDLLClass;
  _pDP->PutText(CTString(0, "-- stack of '%s'(%s)@%gs\n", pen->GetName().str_String, pdec->dec_strName,
                         _pTimer->CurrentTick()),
                1, y0 - (ctStates + 1) * H, col);
  for (INDEX i = ctStates - 1; i >= 0; i--) {
    const SLONG slState = penRational->en_stslStateStack[i];
    _pDP->PutText(CTString(0, "0x%08x %s\n", (ULONG)slState, pdec->HandlerNameForState(slState)), 1,
                  y0 - (i + 1) * H, col);
  }
}

void DrawCheatFlags(void)
{
  if (GetSessionWord(0) != 1) {
    return;
  }
  // The sine keeps the alpha between 32 and 224, inside one byte, so ORing it in cannot disturb
  // the colour. One pulse lasts about 0.4 seconds.
  const ULONG ulAlpha = (ULONG)(INDEX)(sinf(_tmNow * 16.0f) * 96.0f + 128.0f);
  _pDP->SetFont(_pfdConsoleFont);
  _pDP->dp_fTextScale = 1.0f;
  const INDEX H = _pfdConsoleFont->fd_pixCharHeight;
  const COLOR col = _colHUDText | ulAlpha;
  const char *astrFlags[5] = {
    cht_fTranslationMultiplier > 1.0f ? "turbo" : NULL, cht_bInvisible ? "invisible" : NULL,
    cht_bGhost ? "ghost" : NULL, cht_bFly ? "fly" : NULL, cht_bGod ? "god" : NULL,
  };
  // Only cheats that are on move the line up, so the list has no gaps: with just ghost and god on,
  // ghost is lowest and god directly above it.
  INDEX iLine = 1;
  for (const char *strFlag : astrFlags) {
    if (strFlag != NULL) {
      _pDP->PutTextR(strFlag, _pixDPWidth - 1, _pixDPHeight - iLine * H, col);
      iLine++;
    }
  }
}

}  // namespace hud
