#pragma once
// The HUD's own state, shared by its files: the state of the frame being drawn, the textures and
// the numbers font, the tables of weapons and ammunition, the colour table, the settings it reads,
// and the primitives every element is drawn with. Positions are on a virtual screen 640 wide and
// 480 × w high (w the port's wide-screen factor).

#include <Felmor/Player/HUD/HUD.h>
#include <Felmor/World/Common/Common.h>

#include <Engine/Base/Types.h>
#include <Engine/Graphics/Font.h>
#include <Engine/Graphics/Texture.h>

class CPlayerWeapons;

// Settings the player class declares and the HUD reads (the first four it also writes back).
extern FLOAT hud_fOpacity;
extern FLOAT hud_fScaling;
extern FLOAT hud_tmWeaponsOnScreen;
extern INDEX hud_iSortPlayers;
extern INDEX hud_bShowScore;
extern INDEX hud_bShowMessages;
extern INDEX hud_bShowKills;
extern INDEX hud_bShowPing;
extern INDEX hud_bShowLatency;
extern INDEX hud_bShowMatchInfo;
extern INDEX hud_iShowPlayers;
extern FLOAT cht_fTranslationMultiplier;
extern INDEX cht_bInvisible;
extern INDEX cht_bGhost;
extern INDEX cht_bFly;
extern INDEX cht_bGod;

// The HUD's types are its own: the weapons keep tables of the same names.
namespace hud {

struct ColorThresholdTable {
  COLOR ctt_colTop;     // above 1
  COLOR ctt_colHigh;
  COLOR ctt_colMid;
  COLOR ctt_colLow;
  FLOAT ctt_fMidHigh;
  FLOAT ctt_fLowMid;
};

struct WeaponInfo;
struct AmmoInfo {
  CTextureObject *ai_ptoAmmo;
  WeaponInfo *ai_pwiWeapon1;
  WeaponInfo *ai_pwiWeapon2;
  INDEX ai_iAmmo;
  INDEX ai_iMaxAmmo;
  INDEX ai_iLastAmmo;
  FLOAT ai_tmAmmoChanged;
  BOOL ai_bHasWeapon;
};
struct WeaponInfo {
  INDEX wi_wtWeapon;
  CTextureObject *wi_ptoWeapon;
  AmmoInfo *wi_paiAmmo;
  BOOL wi_bHasWeapon;
};

enum BarOrientations {
  BO_FROM_LEFT = 1,
  BO_FROM_RIGHT = 2,
  BO_FROM_TOP = 3,
  BO_FROM_BOTTOM = 4,
};

// The frame being drawn.
extern CPlayer *_penPlayer;
extern CPlayerWeapons *_penWeapons;
extern CDrawPort *_pDP;
extern INDEX _pixDPWidth, _pixDPHeight;
extern FLOAT _fWideFactor;        // the port's: 1, or 0.75 letter-boxed
extern FLOAT _fResolutionScaling;
extern FLOAT _fCustomScaling;
extern FLOAT _fCustomScalingAdjustment;
extern COLOR _colHUD;
extern COLOR _colHUDText;
extern COLOR _colBorder;          // the boxes' colour this frame (blinking while snooping)
extern COLOR _colMid;             // the medium colour most elements use
extern ULONG _ulAlphaHUD;
extern ColorThresholdTable _cttHUD;
extern FLOAT _tmNow;              // -1 before the first frame
extern FLOAT _tmLast;

// The resources, and the textures in the order InitHUD loads them.
extern CFontData _fdNumbersFont;
extern CTextureObject _toHealth, _toOxygen, _toFrags, _toDeaths, _toScore, _toHiScore, _toMessage, _toMana;
extern CTextureObject _toArmorSmall, _toArmorMedium, _toArmorLarge;
extern CTextureObject _toAShells, _toABullets, _toARockets, _toAGrenades, _toANapalm, _toAElectricity, _toAIronBall,
    _toASniperBullets, _toAZelkorBomb;
extern CTextureObject _toWKnife, _toWColt, _toWSingleShotgun, _toWDoubleShotgun, _toWTommygun, _toWMinigun,
    _toWRocketLauncher, _toWGrenadeLauncher, _toWLaser, _toWIronCannon, _toWChainsaw, _toWSniper, _toWFlamer;
extern CTextureObject _atoPowerups[4];
extern CTextureObject _toSniperMask, _toSniperWheel, _toSniperArrow, _toSniperEye, _toSniperLed;
extern CTextureObject _toTile;
struct HUDTexture {
  CTextureObject *ht_pto;
  const char *ht_strFile;
};
#define HUD_TEXTURES 43
extern const HUDTexture _ahtTextures[HUD_TEXTURES];

extern AmmoInfo _aaiAmmo[8];
extern const INDEX aiAmmoRemap[8];
extern WeaponInfo _awiWeapons[18];

// The layout of the panels, computed once a frame after the sniper scope.
struct HUDLayout {
  FLOAT s, h, a, e, d, o3;   // box, half box, advance, row step, digit width, icon to value box
  FLOAT Y0, yB;              // the bottom line, the bottom row's centre
  FLOAT u;                   // the upper panels' factor
  FLOAT s2, h2, a2, e2, d2;  // the upper panels' sizes
  BOOL bOxygenDrawn;         // the oxygen bar was drawn this frame
  BOOL bBossDrawn;
};
extern HUDLayout _hl;

// The game kind, from the session's words.
enum GameKind { GK_SINGLE, GK_COOPERATIVE, GK_SCOREMATCH, GK_FRAGMATCH };
GameKind GetGameKind(void);

// Primitives.
FLOAT PixelX(FLOAT fX);                  // the pixel of a position, not rounded
FLOAT PixelY(FLOAT fY);
FLOAT Ratio(FLOAT fPart, FLOAT fWhole);  // 0 unless fWhole is above 0
void SetColors(COLOR colHigh, COLOR colMid, COLOR colLow, FLOAT fMidHigh, FLOAT fLowMid);
COLOR ChooseColor(FLOAT fNormValue);     // from _cttHUD, alpha clear
void HUD_DrawBorder(FLOAT fCenterX, FLOAT fCenterY, FLOAT fSizeX, FLOAT fSizeY, COLOR colTiles);
void HUD_DrawIcon(FLOAT fCenterX, FLOAT fCenterY, CTextureObject &toIcon, COLOR colDefault, FLOAT fNormValue,
                  BOOL bBlink);
void HUD_DrawIconPlain(FLOAT fCenterX, FLOAT fCenterY, CTextureObject &toIcon, COLOR col);  // col | alpha
void HUD_DrawBar(FLOAT fCenterX, FLOAT fCenterY, INDEX pixSizeX, INDEX pixSizeY, BarOrientations eBarOrientation,
                 COLOR colDefault, FLOAT fNormValue);
void HUD_DrawText(FLOAT fCenterX, FLOAT fCenterY, const CTString &strText, COLOR col, FLOAT fNormValue);  // col 0: table's
COLOR AddShaker(INDEX iAmount, INDEX iCurrentValue, INDEX &iLastValue, FLOAT &tmChanged, FLOAT &fMoverX,
                FLOAT &fMoverY);

// The elements, in the order DrawHUD draws them.
void DrawSniperScope(const CPlayer *penOwner);
void DrawLowerPanels(const CPlayer *penPlayerCurrent);
void DrawKillCounter(void);
void DrawUpperPanels(void);
void DrawScores(void);
void DrawStackDisplay(void);
void DrawCheatFlags(void);

}  // namespace hud
