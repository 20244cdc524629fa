// The panels of the viewed player's condition: health, armour, the weapon in hand, the bombs, the
// ammunition list, the power-ups, the weapon list, the oxygen bar and the boss bar.

#include <Felmor/Player/HUD/HUDState.h>

#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/PlayerAction.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Weapons/PlayerWeapons.h>
#include <Felmor/Weapons/WeaponTables.h>
#include <Felmor/World/Common/Properties.h>

#include <Engine/Base/CTString.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/DrawPort.h>

#include <cmath>

namespace hud {

// The right-hand column's metrics, shared by the bombs, the ammunition list and the power-ups.
struct ColumnLayout {
  // At _hl.s of 32 DrawLowerPanels gives s 25.6, h 12.8, a 28.8 and b 8.96. The bar's two sizes
  // are cut to whole numbers, here 5 and 23.
  FLOAT s, h, a, b;   // box, half box, advance, bar offset
  INDEX pixBarW, pixBarH;
};

// An index outside 0 to 17 falls back to row 0, so callers can pass a weapon number or a remapped
// position without checking it first.
static WeaponInfo &WeaponRow(INDEX iWeapon)
{
  return _awiWeapons[iWeapon >= 0 && iWeapon < 18 ? iWeapon : 0];
}

// Must run before the other panels in a frame: they all place themselves by _hl, and
// DrawUpperPanels later derives its own sizes from these. It has to read _fCustomScaling before
// DrawLowerPanels shrinks it for the right-hand column.
static void ComputeLayout(void)
{
  const FLOAT fCS = _fCustomScaling;
  _hl.s = 32.0f * fCS;
  _hl.h = _hl.s / 2.0f;
  _hl.a = 36.0f * fCS;
  _hl.e = 40.0f * fCS;
  _hl.d = (_fdNumbersFont.fd_pixCharWidth + _fdNumbersFont.fd_pixCharSpacing + 1) * fCS;
  // Distance from the icon box's centre to the centre of the three-digit box. Taking off both half
  // widths, h and 1.5 d, leaves a gap of a - s, which is 4 units at scaling 1.
  _hl.o3 = 1.5f * _hl.d + _hl.a - _hl.h;
  // The bottom line, 6 units above the lower edge and cut to a whole unit: a wide factor of 0.75
  // gives 360 - 6 = 354.
  _hl.Y0 = (FLOAT)(INDEX)(480.0f * _fWideFactor - 6.0f);
  _hl.yB = _hl.Y0 - _hl.h;
  _hl.bOxygenDrawn = FALSE;
  _hl.bBossDrawn = FALSE;
}

// An icon box and its value box of three digits beside it, at adjustment 0.7.
static void IconAndValueBoxes(FLOAT fIconX, FLOAT fIconY, FLOAT fValueX, FLOAT fValueY)
{
  _fCustomScalingAdjustment = 0.7f;
  HUD_DrawBorder(fIconX, fIconY, _hl.s, _hl.s, _colBorder);
  HUD_DrawBorder(fValueX, fValueY, 3.0f * _hl.d, _hl.s, _colBorder);
}

static void DrawHealth(void)
{
  const FLOAT fValue = _penPlayer->en_fHealth > 0.0f ? _penPlayer->en_fHealth : 0.0f;
  // Rounding up keeps a living player with 0.2 health from reading 0. Anything above 300 reads
  // 999.
  const INDEX iShown = fValue > 300.0f ? 999 : (INDEX)ceilf(fValue);
  SetColors(0xFFD70000, _colMid, 0xFF000000, 0.5f, 0.25f);
  FLOAT fMX, fMY;
  const COLOR col = AddShaker(5, iShown, _penPlayer->m_iLastHealth, _penPlayer->m_tmHealthChanged, fMX, fMY);
  const FLOAT fX = 6.0f + _hl.h;
  // Only the icon box takes the shaker's offset; the value box stays still so the number remains
  // readable.
  IconAndValueBoxes(fX + fMX, _hl.yB + fMY, fX + _hl.o3, _hl.yB);
  _fCustomScalingAdjustment = 0.5f;
  // Not limited to 1: health of 150 gives 1.5.
  const FLOAT fNorm = fValue / 100.0f;
  HUD_DrawText(fX + _hl.o3, _hl.yB, CTString(0, "%d", iShown), col, fNorm);
  HUD_DrawIcon(fX + fMX, _hl.yB + fMY, _toHealth, 0xFFFFFF00, fNorm, TRUE);
}

static void DrawArmor(void)
{
  const FLOAT fArmor = _penPlayer->m_fArmor;
  // Without armour the whole panel is left out, unlike health, which is still drawn at 0.
  if (!(fArmor > 0.0f)) {
    return;
  }
  SetColors(0xFFD70000, _colMid, 0xBFBFBF00, 0.5f, 0.25f);
  // With an adjuster of 1 this is one step e above the health row: at scaling 1 and a bottom line
  // of 474 the centre is 418, against 458 for health.
  const FLOAT fY = _hl.Y0 - (_hl.e + _hl.h) * _fArmorHeightAdjuster;
  FLOAT fMX, fMY;
  AddShaker(3, (INDEX)fArmor, _penPlayer->m_iLastArmor, _penPlayer->m_tmArmorChanged, fMX, fMY);
  const FLOAT fX = 6.0f + _hl.h;
  IconAndValueBoxes(fX + fMX, fY + fMY, fX + _hl.o3, fY);
  _fCustomScalingAdjustment = 0.5f;
  HUD_DrawText(fX + _hl.o3, fY, CTString(0, "%d", (INDEX)ceilf(fArmor)), 0, fArmor / 100.0f);
  // The half points put the whole values 50 and 100 in the lower class: 50 takes the small icon,
  // 51 the medium one, 101 the large one.
  CTextureObject &toIcon = fArmor <= 50.5f ? _toArmorSmall : fArmor <= 100.5f ? _toArmorMedium : _toArmorLarge;
  HUD_DrawIconPlain(fX + fMX, fY + fMY, toIcon, 0xFFFFFF00);
}

static void DrawWeaponInHand(void)
{
  WeaponInfo &wi = WeaponRow(_penWeapons->m_iCurrentWeapon);
  // Session word 21 marks unlimited ammunition, so a count would mean nothing. Such a weapon, like
  // one without an ammunition row, gets only its icon from the branch below.
  if (wi.wi_paiAmmo != NULL && !GetSessionWord(21)) {
    const INDEX iMax = _penWeapons->GetMaxAmmo();
    const INDEX iAmmo = _penWeapons->GetAmmo();
    SetColors(0xFFD70000, _colMid, 0xFF000000, 0.3f, 0.15f);
    const FLOAT fCS0 = _fCustomScaling;
    FLOAT fMX, fMY;
    AddShaker(4, iAmmo, _penPlayer->m_iLastAmmo, _penPlayer->m_tmAmmoChanged, fMX, fMY);
    const FLOAT fX = 175.0f + _hl.h;
    IconAndValueBoxes(fX + fMX, _hl.yB + fMY, fX + _hl.o3, _hl.yB);
    const FLOAT fNorm = Ratio((FLOAT)iAmmo, (FLOAT)iMax);
    // The third box, with the ammunition's icon, is drawn only up to scaling 1. There it carries
    // the blinking; above that the weapon's icon blinks instead, so exactly one of the two does.
    if (fCS0 <= 1.0f) {
      HUD_DrawBorder(fX + 2.0f * _hl.o3, _hl.yB, _hl.s, _hl.s, _colBorder);
      _fCustomScalingAdjustment = 0.5f;
      HUD_DrawIcon(fX + 2.0f * _hl.o3, _hl.yB, *wi.wi_paiAmmo->ai_ptoAmmo, 0xFFFFFF00, fNorm, TRUE);
    }
    _fCustomScalingAdjustment = 0.5f;
    HUD_DrawText(fX + _hl.o3, _hl.yB, CTString(0, "%d", iAmmo), 0, fNorm);
    HUD_DrawIcon(fX + fMX, _hl.yB + fMY, *wi.wi_ptoWeapon, 0xFFFFFF00, fNorm, fCS0 > 1.0f);
  } else if (wi.wi_ptoWeapon != NULL) {
    _fCustomScalingAdjustment = 0.7f;
    HUD_DrawBorder(205.0f + _hl.h, _hl.yB, _hl.s, _hl.s, _colBorder);
    _fCustomScalingAdjustment = 0.5f;
    HUD_DrawIconPlain(205.0f + _hl.h, _hl.yB, *wi.wi_ptoWeapon, 0xFFFFFF00);
  }
}

// What the weapons entity holds, copied into the ammunition rows; owned weapons marked.
static void CopyAmmunition(void)
{
  CPlayerWeapons &pw = *_penWeapons;
  // The order must match the rows of _aaiAmmo and the one in aiMax, because the three are joined
  // by index alone.
  const INDEX aiAmmo[8] = {pw.m_iShells, pw.m_iBullets, pw.m_iRockets, pw.m_iGrenades,
                           pw.m_iNapalm, pw.m_iElectricity, pw.m_iIronBalls, pw.m_iSniperBullets};
  const INDEX aiMax[8] = {pw.m_iMaxShells, pw.m_iMaxBullets, pw.m_iMaxRockets, pw.m_iMaxGrenades,
                          pw.m_iMaxNapalm, pw.m_iMaxElectricity, pw.m_iMaxIronBalls, pw.m_iMaxSniperBullets};
  for (INDEX i = 0; i < 8; i++) {
    _aaiAmmo[i].ai_iAmmo = aiAmmo[i];
    _aaiAmmo[i].ai_iMaxAmmo = aiMax[i];
    // Cleared on each pass because the loop below only ever sets it; otherwise a weapon no longer
    // owned would keep its ammunition in the list.
    _aaiAmmo[i].ai_bHasWeapon = FALSE;
  }
  for (INDEX i = 1; i <= 14; i++) {
    WeaponInfo &wi = _awiWeapons[i];
    if (wi.wi_wtWeapon == WEAPON_NONE) {
      continue;
    }
    // Weapon number n owns bit n - 1: number 5 is tested with 1 << 4, or 16. Rows of WEAPON_NONE
    // are skipped before the shift.
    wi.wi_bHasWeapon = (pw.m_iAvailableWeapons & (1 << (wi.wi_wtWeapon - 1))) != 0;
    if (wi.wi_paiAmmo != NULL) {
      // Joined with OR because weapons can share an ammunition row: one owned weapon is enough,
      // whatever later rows say.
      wi.wi_paiAmmo->ai_bHasWeapon |= wi.wi_bHasWeapon;
    }
  }
}

// One box of the right-hand column with its icon and its bar, at adjustments 0.7 and 0.5.
static void ColumnBox(const ColumnLayout &cl, FLOAT fX, FLOAT fY, COLOR colBorder, CTextureObject &toIcon,
                      COLOR colIcon, BOOL bBlink, COLOR colBar, FLOAT fNorm)
{
  _fCustomScalingAdjustment = 0.7f;
  HUD_DrawBorder(fX, fY, cl.s, cl.s, colBorder);
  _fCustomScalingAdjustment = 0.5f;
  HUD_DrawIcon(fX, fY, toIcon, colIcon, fNorm, bBlink);
  HUD_DrawBar(fX + cl.b, fY, cl.pixBarW, cl.pixBarH, BO_FROM_BOTTOM, colBar, fNorm);
}

// Moves fX one step left only when something was drawn, so the ammunition list closes up to the
// right edge when there are no bombs.
static void DrawBombs(const ColumnLayout &cl, FLOAT &fX, FLOAT fY)
{
  const FLOAT t = _pTimer->GetLerpedCurrentTick();
  const INDEX ctBombs = _penPlayer->m_iZelkorBombCount;
  const BOOL bFlashing = t < _penPlayer->m_tmZelkorBombFired + 1.5f;
  // For 1.5 seconds after a shot the bomb just fired is still counted, up to 3, so that it can be
  // seen fading: with 1 left the bar shows 2, and with 0 left it shows 1 instead of vanishing at
  // once.
  const INDEX ctShown = bFlashing ? (ctBombs + 1 < 3 ? ctBombs + 1 : 3) : ctBombs;
  if (!bFlashing && ctShown <= 0) {
    return;
  }
  COLOR colBorder = _colHUD;
  COLOR colIcon = 0xFFFFFF00;
  COLOR colBar = ctShown == 1 ? 0xFF000000 : _colHUDText;
  if (bFlashing) {
    // Runs from 0 at the shot to 1 at the end of the flash; 0.75 seconds in, each colour is
    // halfway to 0xFF000000.
    const FLOAT f = (t - _penPlayer->m_tmZelkorBombFired) / 1.5f;
    colBorder = LerpColor(colBorder, 0xFF000000, f);
    colIcon = LerpColor(colIcon, 0xFF000000, f);
    colBar = LerpColor(colBar, 0xFF000000, f);
  }
  ColumnBox(cl, fX, fY, colBorder, _toAZelkorBomb, colIcon, FALSE, colBar, ctShown / 3.0f);
  fX -= cl.a;
}

static void DrawAmmunitionList(const ColumnLayout &cl, FLOAT &fX, FLOAT fY)
{
  // NULL for a weapon without ammunition, which then matches no row below.
  const AmmoInfo *paiInHand = WeaponRow(_penWeapons->m_iCurrentWeapon).wi_paiAmmo;
  // Drawn from the right edge leftwards, so the columns are walked backwards and column 0 ends up
  // leftmost.
  for (INDEX iColumn = 7; iColumn >= 0; iColumn--) {
    AmmoInfo &ai = _aaiAmmo[aiAmmoRemap[iColumn]];
    if (ai.ai_iAmmo == 0 && !ai.ai_bHasWeapon) {
      continue;
    }
    // An empty row that stays because its weapon is owned is greyed, except when it feeds the
    // weapon in hand.
    const COLOR colIcon = ai.ai_iAmmo == 0 && &ai != paiInHand ? 0x5F5F5F00 : 0xFFFFFF00;
    FLOAT fMX, fMY;
    // Each row keeps its own last count and time of change, so one kind of ammunition shakes
    // without the others. Only the vertical offset is used.
    const COLOR colBar = AddShaker(4, ai.ai_iAmmo, ai.ai_iLastAmmo, ai.ai_tmAmmoChanged, fMX, fMY);
    ColumnBox(cl, fX, fY + fMY, _colBorder, *ai.ai_ptoAmmo, colIcon, FALSE, colBar,
              Ratio((FLOAT)ai.ai_iAmmo, (FLOAT)ai.ai_iMaxAmmo));
    fX -= cl.a;
  }
}

static void DrawPowerUps(const ColumnLayout &cl, CPlayer *penPlayerCurrent)
{
  SetColors(0xFFD70000, _colMid, 0xFF000000, 0.66f, 0.33f);
  FLOAT fX = 634.0f - cl.h;
  // A second row above the bombs and ammunition; fX starts again at the right edge.
  const FLOAT fY = _hl.Y0 - cl.s - cl.a;
  const FLOAT atmEnd[4] = {_penPlayer->m_tmInvisibility, _penPlayer->m_tmInvulnerability,
                           _penPlayer->m_tmZelkorDamage, _penPlayer->m_tmZelkorSpeed};
  const FLOAT atmMax[4] = {_penPlayer->m_tmInvisibilityMax, _penPlayer->m_tmInvulnerabilityMax,
                           _penPlayer->m_tmZelkorDamageMax, _penPlayer->m_tmZelkorSpeedMax};
  for (INDEX i = 0; i < 4; i++) {
    const FLOAT tmLeft = atmEnd[i] - _tmNow;
    if (!(tmLeft > 0.0f)) {
      continue;
    }
    // Each power-up is measured against its own full time: 10 seconds left of 40 gives 0.25.
    const FLOAT fNorm = Ratio(tmLeft, atmMax[i]);
    ColumnBox(cl, fX, fY, _colBorder, _atoPowerups[i], 0xFFFFFF00, TRUE, 0, fNorm);
    // a beep each time the low blink switches on
    if (fNorm <= _cttHUD.ctt_fLowMid * 0.5f && ((~(INDEX)(_tmLast * 4.0f)) & (INDEX)(_tmNow * 4.0f) & 1)) {
      penPlayerCurrent->PlayPowerUpSound();
    }
    fX -= cl.a;
  }
}

// Lays out the frame, draws the left panels at full scaling, then lowers _fCustomScaling for the
// right-hand column and leaves it lowered. DrawUpperPanels relies on the layout and on the weapon
// rows filled here, so it has to come afterwards.
void DrawLowerPanels(const CPlayer *penPlayerCurrent)
{
  ComputeLayout();
  _pDP->SetFont(&_fdNumbersFont);
  DrawHealth();
  DrawArmor();
  DrawWeaponInHand();

  // the right-hand column, drawn smaller
  SetColors(0xFFD70000, _colMid, 0xFF000000, 0.5f, 0.25f);
  // The drawing scale never falls below 0.5: 1 becomes 0.8, while 0.6 would become 0.48 and is
  // held at 0.5.
  _fCustomScaling = 0.8f * _fCustomScaling > 0.5f ? 0.8f * _fCustomScaling : 0.5f;
  // Runs even with unlimited ammunition, because DrawWeaponList reads the ownership marks it sets.
  CopyAmmunition();
  ColumnLayout cl;
  cl.s = 0.8f * _hl.s;
  cl.h = 0.8f * _hl.h;
  cl.a = 0.8f * _hl.a;
  cl.b = 0.7f * cl.h;
  cl.pixBarW = (INDEX)(cl.s / 5.0f);
  cl.pixBarH = (INDEX)(cl.s - 2.0f);
  FLOAT fX = 634.0f - cl.h;
  const FLOAT fY = _hl.Y0 - cl.h;
  // Bombs come first and so take the rightmost place; the list continues from the fX they leave.
  DrawBombs(cl, fX, fY);
  if (!GetSessionWord(21)) {
    DrawAmmunitionList(cl, fX, fY);
  }
  DrawPowerUps(cl, (CPlayer *)penPlayerCurrent);
}

static void DrawWeaponList(void)
{
  // The limit of 0 to 10 is written back into the shell setting itself, not just applied here.
  hud_tmWeaponsOnScreen = hud_tmWeaponsOnScreen < 0.0f ? 0.0f : hud_tmWeaponsOnScreen > 10.0f ? 10.0f : hud_tmWeaponsOnScreen;
  if (!(hud_tmWeaponsOnScreen > _tmNow - _penWeapons->LocalWeaponChangeRequired())) {
    return;
  }
  INDEX ctShown = 0;
  for (INDEX i = 1; i <= 14; i++) {
    const WeaponInfo &wi = _awiWeapons[i];
    // The test must stay the same as the one in the drawing loop, or the row's start would be
    // computed for a different number of boxes.
    ctShown += wi.wi_wtWeapon != WEAPON_NONE && wi.wi_wtWeapon != WEAPON_DOUBLECOLT && wi.wi_bHasWeapon;
  }
  const FLOAT fY = _hl.yB - 3.0f * _hl.e;
  FLOAT fX = 320.0f - (ctShown * _hl.a - _hl.h) / 2.0f;
  CTextureObject *ptoWanted = WeaponRow(_penWeapons->m_iWantedWeapon).wi_ptoWeapon;
  for (INDEX iPos = 1; iPos <= 14; iPos++) {
    const WeaponInfo &wi = WeaponRow(aiWeaponsRemap[iPos]);
    if (wi.wi_wtWeapon == WEAPON_NONE || wi.wi_wtWeapon == WEAPON_DOUBLECOLT || !wi.wi_bHasWeapon) {
      continue;
    }
    // Compared by icon, not by weapon number, so a wanted weapon that the list leaves out still
    // marks a listed one with the same icon.
    const BOOL bWanted = wi.wi_ptoWeapon == ptoWanted;
    // A weapon whose ammunition has run out takes the dim branch even when it is the wanted one.
    if (wi.wi_paiAmmo == NULL || wi.wi_paiAmmo->ai_iAmmo > 0) {
      _fCustomScalingAdjustment = 1.0f;
      HUD_DrawBorder(fX, fY, _hl.s, _hl.s, bWanted ? 0xFFCC0000 : _colHUD);
      _fCustomScalingAdjustment = 0.5f;
      HUD_DrawIcon(fX, fY, *wi.wi_ptoWeapon, bWanted ? 0xFFCC0000 : 0xCCDDFF00, 1.0f, FALSE);
    } else {
      _fCustomScalingAdjustment = 0.9f;
      HUD_DrawBorder(fX, fY, _hl.s, _hl.s, 0x22334400);
      _fCustomScalingAdjustment = 0.5f;
      HUD_DrawIconPlain(fX, fY, *wi.wi_ptoWeapon, 0x22334400);
    }
    fX += _hl.a;
  }
}

// A bar of the upper panels, filled from the left to fNorm of its full width, centred on its box.
static void FillBar(FLOAT fCenterX, FLOAT fCenterY, FLOAT fFullWidth, FLOAT fNorm)
{
  // Cut to whole units first and to whole pixels after scaling: a width of 62.4 at a resolution
  // scaling of 2 gives 62, then 124 pixels.
  const INDEX pixW = (INDEX)((INDEX)fFullWidth * _fResolutionScaling);
  const INDEX pixH = (INDEX)((INDEX)(_hl.s2 * 0.9375f) * _fResolutionScaling);
  // The left edge comes from the full width, not the filled one, so a falling ratio shortens the
  // bar from the right.
  const INDEX pixX = (INDEX)PixelX(fCenterX) - pixW / 2;
  const INDEX pixY = (INDEX)PixelY(fCenterY) - pixH / 2;
  _pDP->Fill(pixX, pixY, (INDEX)(fNorm * pixW), pixH, ChooseColor(fNorm) | _ulAlphaHUD);
}

static void DrawOxygen(void)
{
  // Seconds of breath left: a limit of 60 with the last breath 40 seconds ago leaves 20, which
  // fills 20 / 30 of the bar. With 30 or more left nothing is drawn.
  const FLOAT tmLeft = _penPlayer->en_tmMaxHoldBreath - (_pTimer->CurrentTick() - _penPlayer->en_tmLastBreathed);
  if (!_penPlayer->IsConnected() || !(tmLeft < 30.0f) || !(_penPlayer->GetFlags() & ENF_ALIVE)) {
    return;
  }
  SetColors(0xFFD70000, _colMid, 0xFF000000, 0.5f, 0.25f);
  const FLOAT fY = 6.0f + _hl.s2 + _hl.e2;
  const FLOAT fBarX = 280.0f + 2.0f * _hl.s2 + _hl.a2 - _hl.h2;
  HUD_DrawBorder(280.0f, fY, _hl.s2, _hl.s2, _colBorder);
  HUD_DrawBorder(fBarX, fY, 4.0f * _hl.s2, _hl.s2, _colBorder);
  // Held at 0 once the breath has run out, so the bar's width can't turn negative.
  const FLOAT fNorm = tmLeft / 30.0f > 0.0f ? tmLeft / 30.0f : 0.0f;
  FillBar(fBarX, fY, 4.0f * _hl.s2 * 0.975f, fNorm);
  HUD_DrawIcon(280.0f, fY, _toOxygen, 0xFFFFFF00, fNorm, TRUE);
  _hl.bOxygenDrawn = TRUE;
}

// The boss's health against its maximum, or the enemy counter's count against its start while it
// has enemies; 0 when neither is there.
static FLOAT BossRatio(CEntity *penMusicHolder)
{
  FLOAT fNorm = 0.0f;
  CEntity *penBoss = PropertyValue<CEntityPointer>(penMusicHolder, CEntityProperty::EPT_ENTITYPTR, 0xDE64, CEntityPointer());
  if (penBoss != NULL && (penBoss->GetFlags() & ENF_ALIVE)) {
    const FLOAT fMax = PropertyValue<FLOAT>(penBoss, CEntityProperty::EPT_FLOAT, 0x1368F, 0.0f);
    fNorm = Ratio(((CLiveEntity *)penBoss)->en_fHealth, fMax);
  }
  CEntity *penCounter = PropertyValue<CEntityPointer>(penMusicHolder, CEntityProperty::EPT_ENTITYPTR, 0xDE66, CEntityPointer());
  const INDEX ctCount = PropertyValue<INDEX>(penCounter, CEntityProperty::EPT_INDEX, 0x15305, 0);
  // A counter that still has enemies replaces the boss's ratio: 15 left of 60 gives 0.25 whatever
  // the boss's health. At 0 the boss's value stands.
  if (ctCount > 0) {
    fNorm = Ratio((FLOAT)ctCount, (FLOAT)PropertyValue<INDEX>(penCounter, CEntityProperty::EPT_INDEX, 0x15304, 0));
  }
  return fNorm;
}

static void DrawBossBar(void)
{
  if (_penPlayer->m_penMusicHolder == NULL) {
    return;
  }
  const FLOAT fNorm = BossRatio(_penPlayer->m_penMusicHolder);
  if (!(fNorm > 0.0f)) {
    return;
  }
  SetColors(0x6CFF6C00, 0xFFD70000, 0xFF000000, 0.5f, 0.25f);
  // Moves one row down when the oxygen bar has been drawn this frame, which is why DrawOxygen must
  // run first.
  const FLOAT fY = 6.0f + _hl.s2 + _hl.e2 + (_hl.bOxygenDrawn ? _hl.e2 : 0.0f);
  const FLOAT fBarX = 184.0f + 8.0f * _hl.s2 + _hl.a2 - _hl.h2;
  HUD_DrawBorder(184.0f, fY, _hl.s2, _hl.s2, _colBorder);
  HUD_DrawBorder(fBarX, fY, 16.0f * _hl.s2, _hl.s2, _colBorder);
  FillBar(fBarX, fY, 16.0f * _hl.s2 * 0.995f, fNorm);
  HUD_DrawIconPlain(184.0f, fY, _toHealth, 0xFFFFFF00);
  _hl.bBossDrawn = TRUE;
}

void DrawUpperPanels(void)
{
  // Uses the full-size metrics, so it needs none of the reduced ones set below.
  DrawWeaponList();
  const FLOAT fS = hud_fScaling;
  // Makes the upper panels half size, but never below a scaling of 0.5: a setting of 2 gives u 0.5
  // and scaling 1, while 0.8 gives u 0.625 and scaling 0.5.
  _hl.u = (0.5f * fS > 0.5f ? 0.5f * fS : 0.5f) / fS;
  _fCustomScaling = fS * _hl.u;
  _hl.s2 = _hl.s * _hl.u;
  _hl.h2 = _hl.h * _hl.u;
  _hl.a2 = _hl.a * _hl.u;
  _hl.e2 = _hl.e * _hl.u;
  _hl.d2 = _hl.d * _hl.u;
  _fCustomScalingAdjustment = 1.0f;
  DrawOxygen();
  DrawBossBar();
}

}  // namespace hud
