// The HUD's resources, its frame state and its entry: what it loads with the player class, and
// the frame set-up before the elements draw in their order.

#include <Felmor/Player/HUD/HUDState.h>

#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/PlayerAction.h>
#include <Felmor/Player/PlayerGlobals.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Weapons/PlayerWeapons.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/DrawPort.h>

#include <cstring>

// Loads the display's font and textures once; then each DrawHUD call picks the player to show,
// fills the shared variables in namespace hud and calls the element functions in a set order.
// Those functions take few arguments or none: they read the player, draw port, scales, colours and
// time from these variables, so none may run before DrawHUD has set them. InitHUD must have run
// earlier, since the elements go straight to the texture data. The weapon and ammunition tables
// point at each other, so code holding an entry of one can reach its partner in the other.
FLOAT _fArmorHeightAdjuster = 1.5f;
FLOAT _fFragScorerHeightAdjuster = 1.5f;

namespace hud {

// Neither pointer is owned or counted: DrawHUD sets both again for each frame it draws, and they
// are meant for that frame only.
CPlayer *_penPlayer = NULL;
CPlayerWeapons *_penWeapons = NULL;
CDrawPort *_pDP = NULL;
INDEX _pixDPWidth = 0, _pixDPHeight = 0;
FLOAT _fWideFactor = 1.0f;
FLOAT _fResolutionScaling = 1.0f;
FLOAT _fCustomScaling = 1.0f;
FLOAT _fCustomScalingAdjustment = 1.0f;
// Colours run red, green, blue, alpha from the high byte down. The alpha byte is 0 here because
// the drawing functions OR _ulAlphaHUD into it.
COLOR _colHUD = 0x4C80BB00;
COLOR _colHUDText = 0xFFD70000;
COLOR _colBorder = 0x4C80BB00;
COLOR _colMid = 0;
ULONG _ulAlphaHUD = 0;
// The order is top, high, middle, low, then the two limits: 0.6 gives the high colour, 0.4 the
// middle and 0.2 the low one. DrawHUD does not reset the table, so the last SetColors call stays
// in force, even into the next frame.
ColorThresholdTable _cttHUD = {0x6CFF6C00, 0xFFD70000, 0xFFD70000, 0xFF000000, 0.5f, 0.25f};
FLOAT _tmNow = -1.0f;
FLOAT _tmLast = -1.0f;
HUDLayout _hl;

CFontData _fdNumbersFont;
CTextureObject _toHealth, _toOxygen, _toFrags, _toDeaths, _toScore, _toHiScore, _toMessage, _toMana;
CTextureObject _toArmorSmall, _toArmorMedium, _toArmorLarge;
CTextureObject _toAShells, _toABullets, _toARockets, _toAGrenades, _toANapalm, _toAElectricity, _toAIronBall,
    _toASniperBullets, _toAZelkorBomb;
CTextureObject _toWKnife, _toWColt, _toWSingleShotgun, _toWDoubleShotgun, _toWTommygun, _toWMinigun,
    _toWRocketLauncher, _toWGrenadeLauncher, _toWLaser, _toWIronCannon, _toWChainsaw, _toWSniper, _toWFlamer;
CTextureObject _atoPowerups[4];
CTextureObject _toSniperMask, _toSniperWheel, _toSniperArrow, _toSniperEye, _toSniperLed;
CTextureObject _toTile;

// HUD_TEXTURES fixes the size, so adding a texture means raising that count too. A count above the
// number of rows would leave null pointers at the end, which InitHUD would follow.
const HUDTexture _ahtTextures[HUD_TEXTURES] = {
  {&_toHealth, "TexturesMP\\Interface\\HSuper.tex"},
  {&_toOxygen, "TexturesMP\\Interface\\Oxygen-2.tex"},
  {&_toFrags, "TexturesMP\\Interface\\IBead.tex"},
  {&_toDeaths, "TexturesMP\\Interface\\ISkull.tex"},
  {&_toScore, "TexturesMP\\Interface\\IScore.tex"},
  {&_toHiScore, "TexturesMP\\Interface\\IHiScore.tex"},
  {&_toMessage, "TexturesMP\\Interface\\IMessage.tex"},
  {&_toMana, "TexturesMP\\Interface\\IValue.tex"},
  {&_toArmorSmall, "TexturesMP\\Interface\\ArSmall.tex"},
  {&_toArmorMedium, "TexturesMP\\Interface\\ArMedium.tex"},
  {&_toArmorLarge, "TexturesMP\\Interface\\ArStrong.tex"},
  {&_toAShells, "TexturesMP\\Interface\\AmShells.tex"},
  {&_toABullets, "TexturesMP\\Interface\\AmBullets.tex"},
  {&_toARockets, "TexturesMP\\Interface\\AmRockets.tex"},
  {&_toAGrenades, "TexturesMP\\Interface\\AmGrenades.tex"},
  {&_toANapalm, "TexturesMP\\Interface\\AmFuelReservoir.tex"},
  {&_toAElectricity, "TexturesMP\\Interface\\AmElectricity.tex"},
  {&_toAIronBall, "TexturesMP\\Interface\\AmCannonBall.tex"},
  {&_toASniperBullets, "TexturesMP\\Interface\\AmSniperBullets.tex"},
  {&_toAZelkorBomb, "TexturesMP\\Interface\\AmZelkorBomb.tex"},
  {&_toWKnife, "TexturesMP\\Interface\\WKnife.tex"},
  {&_toWColt, "TexturesMP\\Interface\\WColt.tex"},
  {&_toWSingleShotgun, "TexturesMP\\Interface\\WSingleShotgun.tex"},
  {&_toWDoubleShotgun, "TexturesMP\\Interface\\WDoubleShotgun.tex"},
  {&_toWTommygun, "TexturesMP\\Interface\\WTommygun.tex"},
  {&_toWMinigun, "TexturesMP\\Interface\\WMinigun.tex"},
  {&_toWRocketLauncher, "TexturesMP\\Interface\\WRocketLauncher.tex"},
  {&_toWGrenadeLauncher, "TexturesMP\\Interface\\WGrenadeLauncher.tex"},
  {&_toWLaser, "TexturesMP\\Interface\\WLaser.tex"},
  {&_toWIronCannon, "TexturesMP\\Interface\\WCannon.tex"},
  {&_toWChainsaw, "TexturesMP\\Interface\\WChainsaw.tex"},
  {&_toWSniper, "TexturesMP\\Interface\\WSniper.tex"},
  {&_toWFlamer, "TexturesMP\\Interface\\WFlamer.tex"},
  {&_atoPowerups[0], "TexturesMP\\Interface\\PInvisibility.tex"},
  {&_atoPowerups[1], "TexturesMP\\Interface\\PInvulnerability.tex"},
  {&_atoPowerups[2], "TexturesMP\\Interface\\PZelkorDamage.tex"},
  {&_atoPowerups[3], "TexturesMP\\Interface\\PZelkorSpeed.tex"},
  {&_toSniperMask, "TexturesMP\\Interface\\SniperMask.tex"},
  {&_toSniperWheel, "TexturesMP\\Interface\\SniperWheel.tex"},
  {&_toSniperArrow, "TexturesMP\\Interface\\SniperArrow.tex"},
  {&_toSniperEye, "TexturesMP\\Interface\\SniperEye.tex"},
  {&_toSniperLed, "TexturesMP\\Interface\\SniperLed.tex"},
  {&_toTile, "Textures\\Interface\\Tile.tex"},
};

// Rows and weapons are tied by index: shells are row 0 and name weapons 4 and 5, whose own rows
// point back to row 0. Reordering either table means correcting both. A null second weapon means a
// single weapon uses the ammunition. The change time starts at -9, outside the two seconds in
// which AddShaker treats a value as just changed.
AmmoInfo _aaiAmmo[8] = {
  {&_toAShells, &_awiWeapons[4], &_awiWeapons[5], 0, 0, 0, -9.0f, FALSE},
  {&_toABullets, &_awiWeapons[6], &_awiWeapons[7], 0, 0, 0, -9.0f, FALSE},
  {&_toARockets, &_awiWeapons[8], NULL, 0, 0, 0, -9.0f, FALSE},
  {&_toAGrenades, &_awiWeapons[9], NULL, 0, 0, 0, -9.0f, FALSE},
  {&_toANapalm, &_awiWeapons[11], NULL, 0, 0, 0, -9.0f, FALSE},
  {&_toAElectricity, &_awiWeapons[12], NULL, 0, 0, 0, -9.0f, FALSE},
  {&_toAIronBall, &_awiWeapons[14], NULL, 0, 0, 0, -9.0f, FALSE},
  {&_toASniperBullets, &_awiWeapons[13], NULL, 0, 0, 0, -9.0f, FALSE},
};

// A permutation of 0 to 7: 0 to 4 stay, 5 gives 7, 6 gives 5 and 7 gives 6. Each number occurs
// once, so no kind is lost or doubled by going through it.
const INDEX aiAmmoRemap[8] = {0, 1, 2, 3, 4, 7, 5, 6};

// Sniper (13) and iron cannon (14) use ammunition rows 7 and 6, the reverse of their own order.
// Knife, both colts and chainsaw have a null ammunition pointer. The last three rows are empty and
// have no texture either.
WeaponInfo _awiWeapons[18] = {
  {WEAPON_NONE, NULL, NULL, FALSE},
  {WEAPON_KNIFE, &_toWKnife, NULL, FALSE},
  {WEAPON_COLT, &_toWColt, NULL, FALSE},
  {WEAPON_DOUBLECOLT, &_toWColt, NULL, FALSE},
  {WEAPON_SINGLESHOTGUN, &_toWSingleShotgun, &_aaiAmmo[0], FALSE},
  {WEAPON_DOUBLESHOTGUN, &_toWDoubleShotgun, &_aaiAmmo[0], FALSE},
  {WEAPON_TOMMYGUN, &_toWTommygun, &_aaiAmmo[1], FALSE},
  {WEAPON_MINIGUN, &_toWMinigun, &_aaiAmmo[1], FALSE},
  {WEAPON_ROCKETLAUNCHER, &_toWRocketLauncher, &_aaiAmmo[2], FALSE},
  {WEAPON_GRENADELAUNCHER, &_toWGrenadeLauncher, &_aaiAmmo[3], FALSE},
  {WEAPON_CHAINSAW, &_toWChainsaw, NULL, FALSE},
  {WEAPON_FLAMER, &_toWFlamer, &_aaiAmmo[4], FALSE},
  {WEAPON_LASER, &_toWLaser, &_aaiAmmo[5], FALSE},
  {WEAPON_SNIPER, &_toWSniper, &_aaiAmmo[7], FALSE},
  {WEAPON_IRONCANNON, &_toWIronCannon, &_aaiAmmo[6], FALSE},
  {WEAPON_NONE, NULL, NULL, FALSE},
  {WEAPON_NONE, NULL, NULL, FALSE},
  {WEAPON_NONE, NULL, NULL, FALSE},
};

// The order of the tests decides: with word 4 set the game is single player whatever words 3 and 5
// hold, and word 5 counts only when the other two are zero.
GameKind GetGameKind(void)
{
  if (GetSessionWord(4)) {
    return GK_SINGLE;
  }
  if (GetSessionWord(3)) {
    return GK_COOPERATIVE;
  }
  return GetSessionWord(5) ? GK_FRAGMATCH : GK_SCOREMATCH;
}

static FLOAT Clamped(FLOAT f, FLOAT fMin, FLOAT fMax)
{
  return f < fMin ? fMin : f > fMax ? fMax : f;
}

}  // namespace hud

using namespace hud;

void InitHUD(void)
{
  try {
    _fdNumbersFont.Load_t(CTFileName::convertFromWin32_t("Fonts\\Numbers3.fnt"));
    for (const HUDTexture &ht : _ahtTextures) {
      ht.ht_pto->SetData_t(CTFileName::convertFromWin32_t(ht.ht_strFile));
    }
    // A second pass, because GetData has the loaded texture to return only after SetData_t has
    // attached it.
    for (const HUDTexture &ht : _ahtTextures) {
      ht.ht_pto->GetData()->Force(TEX_CONSTANT);
    }
  } catch (char *strError) {
    // The first file that fails ends the loading. Its message goes through "%s", so a percent sign
    // in a path is not read as a format.
    FatalError("%s", strError);
  }
}

// What the HUD holds is let go of with the player class, while the engine's stocks still stand:
// the stack display's entity and the font's texture.
void EndHUD(void)
{
  DBG_prenStackOutputEntity = NULL;
  _fdNumbersFont.Clear();
}

// A call that returns early leaves the shared state alone, so the values of the last drawn frame
// remain, _tmLast included.
void DrawHUD(const CPlayer *penPlayerCurrent, CDrawPort *pdpCurrent, BOOL bSnooping, const CPlayer *penPlayerOwner)
{
  // the player shown: a predictor stands for the player it predicts
  CPlayer *penPlayer = (CPlayer *)penPlayerCurrent;
  if (penPlayer == NULL || (penPlayer->GetFlags() & ENF_DELETED) || (bSnooping && penPlayerOwner == NULL)) {
    return;
  }
  if (penPlayer->IsPredictor()) {
    penPlayer = (CPlayer *)penPlayer->GetPredicted();
    if (penPlayer == NULL) {
      return;
    }
  }
  // a player not yet initialised has no weapons, which every panel reads
  CPlayerWeapons *penWeapons = (CPlayerWeapons *)penPlayer->m_penWeapons.ep_pen;
  if (penWeapons == NULL) {
    return;
  }

  // The limits are written back to the settings themselves: a scaling of 2.0 becomes 1.2 and stays
  // so. The lowest opacity, 0.1, gives an alpha of 25.
  hud_fOpacity = Clamped(hud_fOpacity, 0.1f, 1.0f);
  hud_fScaling = Clamped(hud_fScaling, 0.5f, 1.2f);

  _penPlayer = penPlayer;
  _penWeapons = penWeapons;
  _pDP = pdpCurrent;
  _pixDPWidth = pdpCurrent->dp_pixWidth;
  _pixDPHeight = pdpCurrent->dp_pixHeight;
  _fWideFactor = pdpCurrent->dp_fWideFactor;
  _fCustomScaling = hud_fScaling;
  // 1 at a width of 640 pixels and 2 at 1280; the height plays no part.
  _fResolutionScaling = (FLOAT)_pixDPWidth / 640.0f;
  _fCustomScalingAdjustment = 1.0f;
  _colHUD = 0x4C80BB00;
  _colHUDText = 0xFFD70000;
  _ulAlphaHUD = (ULONG)(hud_fOpacity * 255.0f);
  _tmNow = _pTimer->CurrentTick();
  _colMid = LerpColor(0xFFD70000, 0xFF000000, 0.5f);

  _colBorder = _colHUD;
  if (bSnooping) {
    // The phase changes every fifth of a second: 10.1 gives 50, even, and 10.3 gives 51, odd. The
    // odd phase also shrinks whatever follows _fCustomScaling to 93.3 percent.
    if (((INDEX)(_tmNow * 5.0f)) & 1) {
      _colBorder = 0x9B4B0000;
      _fCustomScaling *= 0.933f;
    } else {
      _colBorder = 0xEE9C0000;
    }
  }

  // Later calls paint over earlier ones, so this order is also the stacking order.
  DrawSniperScope(penPlayerOwner);
  DrawLowerPanels(penPlayerCurrent);
  DrawKillCounter();
  // Ends the snooping shrink, so the upper panels and scores keep a steady size. _colBorder is
  // left as it is and goes on blinking in the score boxes.
  _fCustomScaling = hud_fScaling;
  DrawUpperPanels();
  DrawScores();
  DrawStackDisplay();
  DrawCheatFlags();

  // Set last, so that while the elements draw, _tmLast still holds the time of the previous frame.
  _tmLast = _tmNow;
}
