401
%{
#include <Engine/Base/Console.h>
#include <Engine/Base/CRC.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Projection.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundLibrary.h>

#include <Felmor/Effects/Flame.h>
#include <Felmor/Enemies/EnemyBase.h>
#include <Felmor/Level/Bouncer.h>
#include <Felmor/Player/AmmoItem.h>
#include <Felmor/Player/AmmoPack.h>
#include <Felmor/Player/Controls.h>
#include <Felmor/Player/PlayerAnimator.h>
#include <Felmor/Player/PlayerView.h>
#include <Felmor/Player/WeaponItem.h>
#include <Felmor/Weapons/PlayerWeapons.h>
#include <Felmor/Weapons/ZelkorBomb.h>

#include <cmath>
#include <cstring>
#include <ctime>
%}

uses "Engine/Physics/PlayerEntity";
uses "Engine/Light/LightSource";
uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";
uses "Felmor/Effects/Particles/Particles";
uses "Felmor/Player/PlayerSettings";
uses "Felmor/Player/PlayerGlobals";
uses "Felmor/Effects/BasicEffects";

// The player's body state.
enum PlayerState {
  0 PS_STAND "",
  1 PS_CROUCH "",
  2 PS_SWIM "",
  3 PS_DIVE "",
  4 PS_FALL "",
};

// A cut-scene camera takes the player's view, and gives it back.
event ECameraStart {   // 0x1910000
  CEntityPointer penCamera,
};
event ECameraStop {   // 0x1910001
  CEntityPointer penCamera,
};
event ERebirth {};       // 0x1910002: back to life after death
event EDisconnected {};  // 0x1910003: the player's client has left
// The level's scripting starts an automatic action at its first marker.
event EAutoAction {   // 0x1910004
  CEntityPointer penFirstMarker,
};

%{
CPerspectiveProjection3D prPlayerProjection;

// Words of the session properties the player reads.
#define SESSION_COOPERATIVE 3        // cooperative game
#define SESSION_SINGLEPLAYER 4       // a single-player game
#define SESSION_KILLS_FOR_FRAGS 5    // deathmatch scores by kills: no points printed
#define SESSION_DIFFICULTY 7
#define SESSION_SCORE_LIMIT 10
#define SESSION_FRAG_LIMIT 11
#define SESSION_TIME_LIMIT 12        // minutes
#define SESSION_RESPAWN_IN_PLACE 22
#define SESSION_START_MANA 28
#define SESSION_MANA_PER_POINT 27    // FLOAT: mana a point of score gives
#define SESSION_GIBS 35

static INDEX SessionINDEX(INDEX iWord)
{
  INDEX i;
  memcpy(&i, (const UBYTE *)_pNetwork->GetSessionProperties() + iWord * 4, sizeof(i));
  return i;
}

static FLOAT SessionFLOAT(INDEX iWord)
{
  FLOAT f;
  memcpy(&f, (const UBYTE *)_pNetwork->GetSessionProperties() + iWord * 4, sizeof(f));
  return f;
}

// The player's views.
#define PVT_PLAYEREYES 0
#define PVT_PLAYERAUTOVIEW 1
#define PVT_3RDPERSONVIEW 3

#define GENDER_MALE 0
#define GENDER_FEMALE 1
#define GENDEROFFSET 100   // a sound's female twin

// The body's standing animation, and the physics and collision of a living player, a dead one,
// and the bits an unconnected player loses.
#define PLAYER_ANIM_STAND 1
#define PLAYER_PHYSICS_ALIVE 0x40000287
#define PLAYER_COLLISION_ALIVE 0x37D02
#define PLAYER_PHYSICS_DEAD 0x20000207
#define PLAYER_COLLISION_DEAD 0x3420
#define PLAYER_PHYSICS_CONNECTED 0x3
#define PLAYER_COLLISION_CONNECTED 0xC00

// How a world link places the players in the next level (its WorldLinkType).
#define WLT_FIXED 1
#define WLT_RELATIVE 2

// How a received message counts: already read, or arriving now.
#define CMM_READ 1
#define CMM_INCOMING 2

// The action of a player action marker, and its teleport.
#define PROPERTYID_ACTIONMARKER_ACTION 0x19701
#define AUTOACTION_TELEPORT 13

// The player's light's animation in "Animations\BasicEffects.ani".
#define BASIC_EFFECTS_ANIM_PLAYER_LIGHT 5

// The most messages a saved player may hold.
#define MAX_SAVED_MESSAGES 65536

CTFileName CPlayerSettings::GetModelFilename(void) const
{
  const CTString strName = GetAppearanceName();
  CTFileName fnm = CTString(CTFileName::convertFromWin32((CTString("ModelsMP\\Player\\") + strName + ".amc").str_String));
  if (FileExists(fnm)) {
    return fnm;
  }
  return CTString(CTFileName::convertFromWin32((CTString("Models\\Player\\") + strName + ".amc").str_String));
}

CTString CPlayerSettings::GetAppearanceName(void) const
{
  char achName[sizeof(ps_achModelFile) + 1];
  memcpy(achName, ps_achModelFile, sizeof(ps_achModelFile));
  achName[sizeof(ps_achModelFile)] = 0;
  return CTString(achName);
}

// Everything a player needs: its view's, its sounds, its effects and its debris.
void CPlayer_Precache(void)
{
  CPlayerView_Precache();
  static const SLONG aslSounds[] = {
      SOUND_WATER_ENTER, SOUND_WATER_LEAVE, SOUND_WALK_L, SOUND_WALK_R, SOUND_SWIM_L, SOUND_SWIM_R,
      SOUND_DIVE_L, SOUND_DIVE_R, SOUND_DIVEIN, SOUND_DIVEOUT, SOUND_DROWN, SOUND_INHALE0, SOUND_JUMP,
      SOUND_LAND, SOUND_DEATH, SOUND_DEATHWATER, SOUND_WATERWALK_L, SOUND_WATERWALK_R, SOUND_INHALE1,
      SOUND_INHALE2, SOUND_WALK_SAND_L, SOUND_WALK_SAND_R, SOUND_WOUNDWEAK, SOUND_WOUNDMEDIUM,
      SOUND_WOUNDSTRONG, SOUND_WOUNDWATER, SOUND_WALK_GRASS_L, SOUND_WALK_GRASS_R, SOUND_WALK_WOOD_L,
      SOUND_WALK_WOOD_R, SOUND_WALK_SNOW_L, SOUND_WALK_SNOW_R, SOUND_BLOWUP,
      SOUND_F_WATER_ENTER, SOUND_F_WATER_LEAVE, SOUND_F_WALK_L, SOUND_F_WALK_R, SOUND_F_SWIM_L,
      SOUND_F_SWIM_R, SOUND_F_DIVE_L, SOUND_F_DIVE_R, SOUND_F_DIVEIN, SOUND_F_DIVEOUT, SOUND_F_DROWN,
      SOUND_F_INHALE0, SOUND_F_JUMP, SOUND_F_LAND, SOUND_F_DEATH, SOUND_F_DEATHWATER,
      SOUND_F_WATERWALK_L, SOUND_F_WATERWALK_R, SOUND_F_INHALE1, SOUND_F_INHALE2, SOUND_F_WALK_SAND_L,
      SOUND_F_WALK_SAND_R, SOUND_F_WOUNDWEAK, SOUND_F_WOUNDMEDIUM, SOUND_F_WOUNDSTRONG,
      SOUND_F_WOUNDWATER, SOUND_F_WALK_GRASS_L, SOUND_F_WALK_GRASS_R, SOUND_F_WALK_WOOD_L,
      SOUND_F_WALK_WOOD_R, SOUND_F_WALK_SNOW_L, SOUND_F_WALK_SNOW_R,
      SOUND_SILENCE, SOUND_SNIPER_ZOOM, SOUND_INFO, SOUND_WATERAMBIENT, SOUND_WATERBUBBLES,
      SOUND_POWERUP_BEEP, SOUND_SNIPER_QZOOM,
  };
  for (SLONG slSound : aslSounds) {
    CPlayer_DLLClass.PrecacheSound(slSound);
  }
  CPlayer_DLLClass.PrecacheClass(CLASS_BASIC_EFFECT, BET_TELEPORT);
  CPlayer_DLLClass.PrecacheClass(CLASS_ZELKORBOMB, -1);
  static const SLONG aslModels[] = {MODEL_FLESH, MODEL_APPLE, MODEL_BANANA, MODEL_BURGER};
  for (SLONG slModel : aslModels) {
    CPlayer_DLLClass.PrecacheModel(slModel);
  }
  static const SLONG aslTextures[] = {
      TEXTURE_FLESH_RED, TEXTURE_FLESH_GREEN, TEXTURE_APPLE, TEXTURE_BANANA, TEXTURE_BURGER, TEXTURE_LOLLY, TEXTURE_ORANGE,
  };
  for (SLONG slTexture : aslTextures) {
    CPlayer_DLLClass.PrecacheTexture(slTexture);
  }
  static const INDEX aiEffects[] = {BET_BLOOD_SPILL, BET_BLOOD_STAIN, BET_BLOOD_STAINGROW, BET_BLOOD_EXPLODE};
  for (INDEX iEffect : aiEffects) {
    CPlayer_DLLClass.PrecacheClass(CLASS_BASIC_EFFECT, iEffect);
  }
}

void CPlayer_OnInitClass(void)
{
  memset(&_pcPlayerControls, 0, sizeof(_pcPlayerControls));
  DeclarePlayerGlobals();
  CPlayerWeapons_Init();
  InitHUD();
  CPlayer_Precache();
}

void CPlayer_OnEndClass(void)
{
  EndHUD();
}

INDEX ReadComputerMessages_t(CTStream &strm, CDynamicStackArray<CCompMessageID> &acmiMessages)
{
  INDEX ctMsg;
  strm >> ctMsg;
  // each message takes at least its name's length and two words
  const SLONG slLeft = strm.GetStreamSize() - strm.GetPos_t();
  if (ctMsg < 0 || ctMsg > MAX_SAVED_MESSAGES || SLONG(ctMsg) * 12 > slLeft) {
    strm.Throw_t("Invalid number of computer messages: %d", ctMsg);
  }
  acmiMessages.Clear();
  if (ctMsg > 0) {
    acmiMessages.Push(ctMsg);
  }
  INDEX ctUnread = 0;
  for (INDEX iMsg = 0; iMsg < ctMsg; iMsg++) {
    acmiMessages[iMsg].Read_t(strm);
    if (!acmiMessages[iMsg].cmi_bRead) {
      ctUnread++;
    }
  }
  return ctUnread;
}

// Whether an appearance can be had: the default one, or a file of the players' folders (a name
// that could lead out of them never is).
static BOOL AppearanceAvailable(const CPlayerSettings &ps)
{
  const CTString strName = ps.GetAppearanceName();
  if (plr_bOnlyVrem || strName == "") {
    return TRUE;
  }
  if (strchr(strName.str_String, '\\') != NULL || strchr(strName.str_String, '/') != NULL ||
      strstr(strName.str_String, "..") != NULL) {
    return FALSE;
  }
  return FileExists(ps.GetModelFilename());
}

// The text of a player's death by his own hand, another player's or the world's.
static const char *DeathText(BOOL bSelf, BOOL bPlayer, INDEX dmt)
{
  if (bSelf) {
    switch (dmt) {
      case DMT_EXPLOSION: case DMT_PROJECTILE: return "%s blew himself away\n";
      case DMT_DROWNING: return "%s drowned\n";
      case DMT_BURNING: return "%s burst into flames\n";
      case DMT_ACID: return "%s dissolved\n";
      case DMT_FREEZING: return "%s has frozen\n";
      case DMT_SPIKESTAB: return "%s fell into a spike-hole\n";
      default: return "%s has committed suicide\n";
    }
  }
  if (bPlayer) {
    switch (dmt) {
      case DMT_EXPLOSION: case DMT_PROJECTILE: return "%s blew %s away\n";
      case DMT_CLOSERANGE: case DMT_CHAINSAW: return "%s cut %s into pieces\n";
      case DMT_BULLET: return "%s poured lead into %s\n";
      case DMT_TELEPORT: return "%s telefragged %s\n";
      case DMT_CANNONBALL: return "%s smashed %s with a cannon\n";
      case DMT_CANNONBALL_EXPLOSION: return "%s nuked %s\n";
      default: return "%s killed %s\n";
    }
  }
  switch (dmt) {
    case DMT_IMPACT: return "%s swashed\n";
    case DMT_BRUSH: return "%s was squashed\n";
    case DMT_SPIKESTAB: return "%s was pierced\n";
    case DMT_ABYSS: return "%s went over the edge\n";
    case DMT_HEAT: return "%s stood in the sun for too long\n";
    default: return "%s passed away\n";
  }
}

void PrintPlayerDeathMessage(CPlayer *ppl, const EDeath &eDeath)
{
  const CTString strVictim = ppl->GetPlayerName();
  CEntity *penKiller = eDeath.eLastDamage.penInflictor;
  const INDEX dmt = eDeath.eLastDamage.dmtType;
  if (penKiller == NULL) {
    CPrintF(TranslateConst("%s is missing in action\n", 0), strVictim.str_String);
  } else if (IsOfClass(penKiller, "Player") && penKiller == ppl) {
    CPrintF(TranslateConst(DeathText(TRUE, TRUE, dmt), 0), strVictim.str_String);
  } else if (IsOfClass(penKiller, "Player")) {
    const CTString strKiller = ((CPlayer *)penKiller)->GetPlayerName();
    CPrintF(TranslateConst(DeathText(FALSE, TRUE, dmt), 0), strKiller.str_String, strVictim.str_String);
  } else if (IsDerivedFromClass(penKiller, "Enemy Base")) {
    if (dmt == DMT_TELEPORT) {
      CPrintF(TranslateConst("%s was telefragged\n", 0), strVictim.str_String);
    } else {
      const CTString strDescription = ((CEnemyBase *)penKiller)->GetPlayerKillDescription(strVictim, eDeath);
      CPrintF("%s\n", strDescription.str_String);
    }
  } else {
    CPrintF(TranslateConst(DeathText(FALSE, FALSE, dmt), 0), strVictim.str_String);
  }
}

// The local player of the first slot a player of this machine controls; NULL none.
static CPlayer *FirstLocalPlayer(void)
{
  for (INDEX iPlayer = 0; iPlayer < CEntity::GetMaxPlayers(); iPlayer++) {
    CEntity *pen = CEntity::GetPlayerEntity(iPlayer);
    if (pen != NULL && _pNetwork->IsPlayerLocal(pen)) {
      return (CPlayer *)pen;
    }
  }
  return NULL;
}
%}

// The avatar of a player: one for each player of the session, made when the player joins and
// driven once a tick by the player's action.
class export CPlayer : CPlayerEntity {
name "Player";
thumbnail "";
features "ImplementsOnInitClass", "ImplementsOnEndClass", "CanBePredictable";

properties:
  1 CTString m_strName "Name" = "<unnamed player>",   // 0x19101
  2 COLOR m_ulLastButtons = 0x0,   // 0x19102
  3 FLOAT m_fArmor = 0.0f,   // 0x19103
  4 CTString m_strStartGroup = "",   // 0x19104
  5 INDEX m_ulKeys = 0,   // 0x19105
  6 FLOAT m_fTopHealth = 1.0f,   // 0x19106
  7 INDEX m_ulFlags = 0,   // 0x19107
 16 CEntityPointer m_penWeapons,   // 0x19110
 17 CEntityPointer m_penAnimator,   // 0x19111
 18 CEntityPointer m_penView,   // 0x19112
 19 CEntityPointer m_pen3rdPersonView,   // 0x19113
 20 INDEX m_iViewState = 0,   // 0x19114
 21 INDEX m_iLastViewState = 0,   // 0x19115
 26 CAnimObject m_aoLightAnimation,   // 0x1911A
 27 FLOAT m_fDamageAmount = 0.0f,   // 0x1911B
 28 FLOAT m_tmLastWounded = 0.0f,   // 0x1911C
 29 FLOAT m_tmLastWoundSound = 0.0f,   // 0x1911D
 33 INDEX m_iGender = 0,   // 0x19121
 34 enum PlayerState m_psState = PS_STAND,   // 0x19122
 35 FLOAT m_fFallTime = 0.0f,   // 0x19123
 36 FLOAT m_tmSwimStart = 0.0f,   // 0x19124
 45 FLOAT m_tmOutOfWater = 0.0f,   // 0x1912D
 37 FLOAT m_tmLastStepSound = 0.0f,   // 0x19125
 38 BOOL m_bLastStepLeft = TRUE,   // 0x19126
 39 FLOAT m_tmNextBubbles = 0.0f,   // 0x19127
 43 FLOAT m_tmLastGaspSound = 0.0f,   // 0x1912B
 40 CEntityPointer m_penCamera,   // 0x19128
 41 CTString m_strCenterMessage = "",   // 0x19129
 42 FLOAT m_tmCenterMessageEnd = 0.0f,   // 0x1912A
 48 BOOL m_bMessageWaiting = FALSE,   // 0x19130
 47 FLOAT m_tmMessageHint = 0.0f,   // 0x1912F
 49 FLOAT m_tmMessageArrivalEnd = 0.0f,   // 0x19131
 50 BOOL m_bComputerOpened = FALSE,   // 0x19132
 57 FLOAT m_tmMessageAnnounced = -100.0f,   // 0x19139
 44 CEntityPointer m_penMusicHolder,   // 0x1912C
 51 FLOAT m_tmLastDamage = -1.0f,   // 0x19133
 52 FLOAT m_fMaxDamageAmount = 0.0f,   // 0x19134
 53 FLOAT3D m_vDamage = FLOAT3D(0.0f, 0.0f, 0.0f),   // 0x19135
 54 FLOAT m_tmSpraySpawned = -1.0f,   // 0x19136
 55 FLOAT m_fSprayDamage = 0.0f,   // 0x19137
 56 CEntityPointer m_penSpray,   // 0x19138
 60 CSoundObject m_soWeapon0,   // 0x1913C
 61 CSoundObject m_soWeapon1,   // 0x1913D
 62 CSoundObject m_soWeapon2,   // 0x1913E
 63 CSoundObject m_soWeapon3,   // 0x1913F
 64 CSoundObject m_soWeaponAmbient,   // 0x19140
 65 CSoundObject m_soPowerUpBeep,   // 0x19141
 70 CSoundObject m_soVoice,   // 0x19146
 71 CSoundObject m_soFootLeft,   // 0x19147
 72 CSoundObject m_soFootRight,   // 0x19148
 73 CSoundObject m_soWater,   // 0x19149
 74 CSoundObject m_soUnderwater,   // 0x1914A
 75 CSoundObject m_soBubbles,   // 0x1914B
 76 CSoundObject m_soMessage,   // 0x1914C
 77 CSoundObject m_soHighScore,   // 0x1914D
 78 CSoundObject m_soVoiceMessage,   // 0x1914E
 79 CSoundObject m_soSniperZoom,   // 0x1914F
 81 INDEX m_iMana = 0,   // 0x19151
 94 FLOAT m_fManaFraction = 0.0f,   // 0x1915E
 84 INDEX m_iHighScore = 0,   // 0x19154
 85 INDEX m_iBeatenHighScore = 0,   // 0x19155
 89 FLOAT m_tmLatencyAvg = 0.0f,   // 0x19159
 88 FLOAT m_tmLatencySnapshot = 0.0f,   // 0x19158
 87 FLOAT m_tmLatencySum = 0.0f,   // 0x19157
 86 INDEX m_ctLatencySamples = 0,   // 0x19156
 96 BOOL m_bEndOfLevel = FALSE,   // 0x19160
 97 BOOL m_bEndOfGame = FALSE,   // 0x19161
 98 INDEX m_iRespawnStage = 0,   // 0x19162
 99 FLOAT m_tmSpawned = 0.0f,   // 0x19163
100 FLOAT3D m_vDeathPosition = FLOAT3D(0.0f, 0.0f, 0.0f),   // 0x19164
101 FLOAT3D m_aDeathOrientation = FLOAT3D(0.0f, 0.0f, 0.0f),   // 0x19165
103 FLOAT m_tmLevelParTime = 0.0f,   // 0x19167
105 INDEX m_iTimeBonus = 0,   // 0x19169
106 INDEX m_iRealStartTime = 0,   // 0x1916A
107 INDEX m_iRealEndTime = 0,   // 0x1916B
108 FLOAT m_tmLevelStarted = 0.0f,   // 0x1916C
 93 CTString m_strFinishedLevels = "",   // 0x1915D
110 CEntityPointer m_penActionMarker,   // 0x1916E
111 FLOAT m_fAutoWalkSpeed = 0.0f,   // 0x1916F
112 INDEX m_iWeaponBeforeAutoAction = 0,   // 0x19170
113 FLOAT3D m_vAutoTranslation = FLOAT3D(0.0f, 0.0f, 0.0f),   // 0x19171
114 FLOAT m_tmAppearParticlesStart = 0.0f,   // 0x19172
115 FLOAT m_tmAppearFadeStart = 0.0f,   // 0x19173
120 FLOAT m_tmLastPicked = -10000.0f,   // 0x19178
121 CTString m_strPickedName = "",   // 0x19179
122 FLOAT m_fPickedAmount = 0.0f,   // 0x1917A
123 FLOAT m_fPickedMana = 0.0f,   // 0x1917B
130 INDEX m_iLastHealth = 0,   // 0x19182
131 INDEX m_iLastArmor = 0,   // 0x19183
132 INDEX m_iLastAmmo = 0,   // 0x19184
135 FLOAT m_tmHealthChanged = -9.0f,   // 0x19187
136 FLOAT m_tmArmorChanged = -9.0f,   // 0x19188
137 FLOAT m_tmAmmoChanged = -9.0f,   // 0x19189
138 FLOAT m_tmLogoFireStart = -1.0f,   // 0x1918A
150 FLOAT3D m_vLastStain = FLOAT3D(0.0f, 0.0f, 0.0f),   // 0x19196
151 ANGLE3D m_aLastRotation = ANGLE3D(0.0f, 0.0f, 0.0f),   // 0x19197
152 ANGLE3D m_aLastViewRotation = ANGLE3D(0.0f, 0.0f, 0.0f),   // 0x19198
153 FLOAT3D m_vLastTranslation = FLOAT3D(0.0f, 0.0f, 0.0f),   // 0x19199
154 ANGLE3D m_aLocalRotation = ANGLE3D(0.0f, 0.0f, 0.0f),   // 0x1919A
155 ANGLE3D m_aLocalViewRotation = ANGLE3D(0.0f, 0.0f, 0.0f),   // 0x1919B
156 FLOAT3D m_vLocalTranslation = FLOAT3D(0.0f, 0.0f, 0.0f),   // 0x1919C
160 FLOAT m_tmInvisibility = 0.0f,   // 0x191A0
161 FLOAT m_tmInvulnerability = 0.0f,   // 0x191A1
162 FLOAT m_tmZelkorDamage = 0.0f,   // 0x191A2
163 FLOAT m_tmZelkorSpeed = 0.0f,   // 0x191A3
166 FLOAT m_tmInvisibilityMax = 30.0f,   // 0x191A6
167 FLOAT m_tmInvulnerabilityMax = 30.0f,   // 0x191A7
168 FLOAT m_tmZelkorDamageMax = 40.0f,   // 0x191A8
169 FLOAT m_tmZelkorSpeedMax = 20.0f,   // 0x191A9
180 FLOAT m_tmShakeEnd = 0.0f,   // 0x191B4
181 FLOAT m_fShakeStrength = 1.0f,   // 0x191B5
182 FLOAT m_fShakeFrequency = 1.0f,   // 0x191B6
183 FLOAT m_fShakeOffsetX = 0.0f,   // 0x191B7
184 FLOAT m_fShakeOffsetZ = 0.0f,   // 0x191B8
190 INDEX m_iZelkorBombCount = 0,   // 0x191BE
191 INDEX m_iLastZelkorBombCount = 0,   // 0x191BF
192 FLOAT m_tmZelkorBombFired = -10.0f,   // 0x191C0
  {
    ShellLaunchData m_asldShells[MAX_FLYING_SHELLS];             // shells and bubbles, overwritten in turn
    INDEX m_iNextShell;                                          // the record to write next
    BulletSprayLaunchData m_absdBulletSprays[MAX_BULLET_SPRAYS];
    INDEX m_iNextBulletSpray;
    GoreSprayLaunchData m_agsdGoreSprays[MAX_GORE_SPRAYS];
    INDEX m_iNextGoreSpray;
    ULONG m_ulButtonsNow;          // the buttons of the action being applied
    ULONG m_ulButtonsBefore;       // of the previous action
    ULONG m_ulButtonsPressed;      // set now and clear before
    ULONG m_ulButtonsReleased;     // clear now and set before
    BOOL m_bSniperZoomHeld;        // the zoom button is held
    CSoundListener m_slListener;   // what the player's view hears
    CLightSource m_lsLight;        // the player's light
    FLOAT m_tmPredictUntil;        // the player is predicted until then
    CDynamicStackArray<CCompMessageID> m_acmiMessages;   // the computer's messages
    INDEX m_ctUnreadMessages;
    PlayerStats m_stLevel;         // this level's achievements
    PlayerStats m_stLevelTotal;    // what the level offers
    PlayerStats m_stGame;          // the whole game's achievements
    PlayerStats m_stGameTotal;     // what the game offered
    CModelObject m_moAppearance;   // the chosen appearance, rendered in place of the entity's model
  }

components:
  1 class   CLASS_PLAYER_WEAPONS     "Classes\\PlayerWeapons.ecl",
  2 class   CLASS_PLAYER_ANIMATOR    "Classes\\PlayerAnimator.ecl",
  3 class   CLASS_PLAYER_VIEW        "Classes\\PlayerView.ecl",
  4 class   CLASS_BASIC_EFFECT       "Classes\\BasicEffect.ecl",
  5 class   CLASS_BLOOD_SPRAY        "Classes\\BloodSpray.ecl",
  6 class   CLASS_ZELKORBOMB         "Classes\\ZelkorBomb.ecl",
 50 sound   SOUND_WATER_ENTER        "Sounds\\Player\\WaterEnter.wav",
 51 sound   SOUND_WATER_LEAVE        "Sounds\\Player\\WaterLeave.wav",
 52 sound   SOUND_WALK_L             "Sounds\\Player\\WalkL.wav",
 53 sound   SOUND_WALK_R             "Sounds\\Player\\WalkR.wav",
 54 sound   SOUND_SWIM_L             "Sounds\\Player\\SwimL.wav",
 55 sound   SOUND_SWIM_R             "Sounds\\Player\\SwimR.wav",
 56 sound   SOUND_DIVE_L             "Sounds\\Player\\Dive.wav",
 57 sound   SOUND_DIVE_R             "Sounds\\Player\\Dive.wav",
 58 sound   SOUND_DIVEIN             "Sounds\\Player\\DiveIn.wav",
 59 sound   SOUND_DIVEOUT            "Sounds\\Player\\DiveOut.wav",
 60 sound   SOUND_DROWN              "Sounds\\Player\\Drown.wav",
 61 sound   SOUND_INHALE0            "Sounds\\Player\\Inhale00.wav",
 62 sound   SOUND_JUMP               "Sounds\\Player\\Jump.wav",
 63 sound   SOUND_LAND               "Sounds\\Player\\Land.wav",
 66 sound   SOUND_DEATH              "Sounds\\Player\\Death.wav",
 67 sound   SOUND_DEATHWATER         "Sounds\\Player\\DeathWater.wav",
 70 sound   SOUND_WATERWALK_L        "Sounds\\Player\\WalkWaterL.wav",
 71 sound   SOUND_WATERWALK_R        "Sounds\\Player\\WalkWaterR.wav",
 72 sound   SOUND_INHALE1            "Sounds\\Player\\Inhale01.wav",
 73 sound   SOUND_INHALE2            "Sounds\\Player\\Inhale02.wav",
 75 sound   SOUND_WALK_SAND_L        "Sounds\\Player\\WalkSandL.wav",
 76 sound   SOUND_WALK_SAND_R        "Sounds\\Player\\WalkSandR.wav",
 80 sound   SOUND_WOUNDWEAK          "Sounds\\Player\\WoundWeak.wav",
 81 sound   SOUND_WOUNDMEDIUM        "Sounds\\Player\\WoundMedium.wav",
 82 sound   SOUND_WOUNDSTRONG        "Sounds\\Player\\WoundStrong.wav",
 85 sound   SOUND_WOUNDWATER         "Sounds\\Player\\WoundWater.wav",
 86 sound   SOUND_WALK_GRASS_L       "SoundsMP\\Player\\WalkGrassL.wav",
 87 sound   SOUND_WALK_GRASS_R       "SoundsMP\\Player\\WalkGrassR.wav",
 88 sound   SOUND_WALK_WOOD_L        "SoundsMP\\Player\\WalkWoodL.wav",
 89 sound   SOUND_WALK_WOOD_R        "SoundsMP\\Player\\WalkWoodR.wav",
 90 sound   SOUND_WALK_SNOW_L        "SoundsMP\\Player\\WalkSnowL.wav",
 91 sound   SOUND_WALK_SNOW_R        "SoundsMP\\Player\\WalkSnowR.wav",
 92 sound   SOUND_BLOWUP             "SoundsMP\\Player\\BlowUp.wav",
150 sound   SOUND_F_WATER_ENTER      "SoundsMP\\Player\\Female\\WaterEnter.wav",
151 sound   SOUND_F_WATER_LEAVE      "SoundsMP\\Player\\Female\\WaterLeave.wav",
152 sound   SOUND_F_WALK_L           "SoundsMP\\Player\\Female\\WalkL.wav",
153 sound   SOUND_F_WALK_R           "SoundsMP\\Player\\Female\\WalkR.wav",
154 sound   SOUND_F_SWIM_L           "SoundsMP\\Player\\Female\\SwimL.wav",
155 sound   SOUND_F_SWIM_R           "SoundsMP\\Player\\Female\\SwimR.wav",
156 sound   SOUND_F_DIVE_L           "SoundsMP\\Player\\Female\\Dive.wav",
157 sound   SOUND_F_DIVE_R           "SoundsMP\\Player\\Female\\Dive.wav",
158 sound   SOUND_F_DIVEIN           "SoundsMP\\Player\\Female\\DiveIn.wav",
159 sound   SOUND_F_DIVEOUT          "SoundsMP\\Player\\Female\\DiveOut.wav",
160 sound   SOUND_F_DROWN            "SoundsMP\\Player\\Female\\Drown.wav",
161 sound   SOUND_F_INHALE0          "SoundsMP\\Player\\Female\\Inhale00.wav",
162 sound   SOUND_F_JUMP             "SoundsMP\\Player\\Female\\Jump.wav",
163 sound   SOUND_F_LAND             "SoundsMP\\Player\\Female\\Land.wav",
166 sound   SOUND_F_DEATH            "SoundsMP\\Player\\Female\\Death.wav",
167 sound   SOUND_F_DEATHWATER       "SoundsMP\\Player\\Female\\DeathWater.wav",
170 sound   SOUND_F_WATERWALK_L      "SoundsMP\\Player\\Female\\WalkWaterL.wav",
171 sound   SOUND_F_WATERWALK_R      "SoundsMP\\Player\\Female\\WalkWaterR.wav",
172 sound   SOUND_F_INHALE1          "SoundsMP\\Player\\Female\\Inhale01.wav",
173 sound   SOUND_F_INHALE2          "SoundsMP\\Player\\Female\\Inhale02.wav",
175 sound   SOUND_F_WALK_SAND_L      "SoundsMP\\Player\\Female\\WalkSandL.wav",
176 sound   SOUND_F_WALK_SAND_R      "SoundsMP\\Player\\Female\\WalkSandR.wav",
180 sound   SOUND_F_WOUNDWEAK        "SoundsMP\\Player\\Female\\WoundWeak.wav",
181 sound   SOUND_F_WOUNDMEDIUM      "SoundsMP\\Player\\Female\\WoundMedium.wav",
182 sound   SOUND_F_WOUNDSTRONG      "SoundsMP\\Player\\Female\\WoundStrong.wav",
185 sound   SOUND_F_WOUNDWATER       "SoundsMP\\Player\\Female\\WoundWater.wav",
186 sound   SOUND_F_WALK_GRASS_L     "SoundsMP\\Player\\Female\\WalkGrassL.wav",
187 sound   SOUND_F_WALK_GRASS_R     "SoundsMP\\Player\\Female\\WalkGrassR.wav",
188 sound   SOUND_F_WALK_WOOD_L      "SoundsMP\\Player\\Female\\WalkWoodL.wav",
189 sound   SOUND_F_WALK_WOOD_R      "SoundsMP\\Player\\Female\\WalkWoodR.wav",
190 sound   SOUND_F_WALK_SNOW_L      "SoundsMP\\Player\\Female\\WalkSnowL.wav",
191 sound   SOUND_F_WALK_SNOW_R      "SoundsMP\\Player\\Female\\WalkSnowR.wav",
200 sound   SOUND_SILENCE            "Sounds\\Misc\\Silence.wav",
201 sound   SOUND_SNIPER_ZOOM        "ModelsMP\\Weapons\\Sniper\\Sounds\\Zoom.wav",
206 sound   SOUND_SNIPER_QZOOM       "ModelsMP\\Weapons\\Sniper\\Sounds\\QuickZoom.wav",
202 sound   SOUND_INFO               "Sounds\\Player\\Info.wav",
203 sound   SOUND_WATERAMBIENT       "Sounds\\Player\\Underwater.wav",
204 sound   SOUND_WATERBUBBLES       "Sounds\\Player\\Bubbles.wav",
205 sound   SOUND_POWERUP_BEEP       "SoundsMP\\Player\\PowerUpBeep.wav",
210 model   MODEL_FLESH              "Models\\Effects\\Debris\\Flesh\\Flesh.mdl",
211 model   MODEL_APPLE              "Models\\Effects\\Debris\\Fruits\\Apple.mdl",
212 model   MODEL_BANANA             "Models\\Effects\\Debris\\Fruits\\Banana.mdl",
213 model   MODEL_BURGER             "Models\\Effects\\Debris\\Fruits\\CheeseBurger.mdl",
214 model   MODEL_LOLLY              "Models\\Effects\\Debris\\Fruits\\LollyPop.mdl",
215 model   MODEL_ORANGE             "Models\\Effects\\Debris\\Fruits\\Orange.mdl",
220 texture TEXTURE_FLESH_RED        "Models\\Effects\\Debris\\Flesh\\FleshRed.tex",
221 texture TEXTURE_FLESH_GREEN      "Models\\Effects\\Debris\\Flesh\\FleshGreen.tex",
222 texture TEXTURE_APPLE            "Models\\Effects\\Debris\\Fruits\\Apple.tex",
223 texture TEXTURE_BANANA           "Models\\Effects\\Debris\\Fruits\\Banana.tex",
224 texture TEXTURE_BURGER           "Models\\Effects\\Debris\\Fruits\\CheeseBurger.tex",
225 texture TEXTURE_LOLLY            "Models\\Effects\\Debris\\Fruits\\LollyPop.tex",
226 texture TEXTURE_ORANGE           "Models\\Effects\\Debris\\Fruits\\Orange.tex",

functions:
  // The rings empty, the statistics and the button words zero; the properties are set by
  // SetDefaultProperties.
  void CPlayer(void)
  {
    ClearShellLaunchData();
    ClearBulletSprayLaunchData();
    ClearGoreSprayLaunchData();
    m_ulButtonsNow = 0;
    m_ulButtonsBefore = 0;
    m_ulButtonsPressed = 0;
    m_ulButtonsReleased = 0;
    m_bSniperZoomHeld = FALSE;
    m_tmPredictUntil = 0.0f;
    m_acmiMessages.SetAllocationStep(256);
    m_ctUnreadMessages = 0;
    memset(&m_stLevel, 0, sizeof(m_stLevel));
    memset(&m_stLevelTotal, 0, sizeof(m_stLevelTotal));
    memset(&m_stGame, 0, sizeof(m_stGame));
    memset(&m_stGameTotal, 0, sizeof(m_stGameTotal));
  }

  // The host's pointers never outlive the player they point to.
  void ~CPlayer(void)
  {
    if (cmp_ppenPlayer == this) {
      cmp_ppenPlayer = NULL;
    }
    if (cmp_ppenDHPlayer == this) {
      cmp_ppenDHPlayer = NULL;
    }
    if (m_slListener.sli_lnInActiveListeners.IsLinked()) {
      m_slListener.sli_lnInActiveListeners.Remove();
    }
  }

  /*------------------------------------------------------------------ copying and saving */

  void Copy(CEntity &enOther, ULONG ulFlags)
  {
    CPlayerEntity::Copy(enOther, ulFlags);
    CPlayer &plOther = (CPlayer &)enOther;
    m_moAppearance.Copy(plOther.m_moAppearance);
    m_stLevel = plOther.m_stLevel;
    m_stLevelTotal = plOther.m_stLevelTotal;
    m_stGame = plOther.m_stGame;
    m_stGameTotal = plOther.m_stGameTotal;
    if (!(ulFlags & COPY_PREDICTOR)) {
      m_acmiMessages = plOther.m_acmiMessages;
      m_ctUnreadMessages = plOther.m_ctUnreadMessages;
      return;
    }
    for (INDEX i = 0; i < MAX_FLYING_SHELLS; i++) {
      m_asldShells[i] = plOther.m_asldShells[i];
    }
    m_iNextShell = plOther.m_iNextShell;
    m_acmiMessages.Clear();
    m_ctUnreadMessages = 0;
    SetupLightSource();
  }

  void Write_t(CTStream *ostr)
  {
    CPlayerEntity::Write_t(ostr);
    ostr->WriteID_t(CChunkID("MSGS"));
    INDEX ctMsg = m_acmiMessages.Count();
    (*ostr) << ctMsg;
    for (INDEX iMsg = 0; iMsg < ctMsg; iMsg++) {
      m_acmiMessages[iMsg].Write_t(*ostr);
    }
    ostr->Write_t(&m_stLevel, sizeof(m_stLevel));
    ostr->Write_t(&m_stLevelTotal, sizeof(m_stLevelTotal));
    ostr->Write_t(&m_stGame, sizeof(m_stGame));
    ostr->Write_t(&m_stGameTotal, sizeof(m_stGameTotal));
  }

  // A count of messages outside 0 .. 65536, or more than the rest of the stream can hold, is
  // the stream's error before anything is allocated.
  void Read_t(CTStream *istr)
  {
    CPlayerEntity::Read_t(istr);
    ClearShellLaunchData();
    ClearBulletSprayLaunchData();
    ClearGoreSprayLaunchData();
    istr->ExpectID_t(CChunkID("MSGS"));
    m_ctUnreadMessages = ReadComputerMessages_t(*istr, m_acmiMessages);
    ReadStats_t(istr, m_stLevel);
    ReadStats_t(istr, m_stLevelTotal);
    ReadStats_t(istr, m_stGame);
    ReadStats_t(istr, m_stGameTotal);
    ValidateCharacter();
    CTString strDummy;
    SetPlayerAppearance(&m_moAppearance, &en_pcCharacter, strDummy, FALSE);
    ParseGender(strDummy);
    m_ulFlags |= PLF_SYNCWEAPON;
    SetupLightSource();
  }

  void ReadStats_t(CTStream *istr, PlayerStats &ps)
  {
    (*istr) >> ps.ps_iScore;
    (*istr) >> ps.ps_iKills;
    (*istr) >> ps.ps_iDeaths;
    (*istr) >> ps.ps_iSecrets;
    (*istr) >> ps.ps_tmTime;
  }

  void ChecksumForSync(ULONG &ulCRC, INDEX iExtensiveSyncCheck)
  {
    CPlayerEntity::ChecksumForSync(ulCRC, iExtensiveSyncCheck);
    CRC_AddLONG(ulCRC, m_stLevel.ps_iScore);
    CRC_AddLONG(ulCRC, m_iMana);
    if (iExtensiveSyncCheck > 0) {
      CRC_AddFLOAT(ulCRC, m_fManaFraction);
    }
    CRC_AddFLOAT(ulCRC, m_fArmor);
  }

  void DumpSync_t(CTStream &strm, INDEX iExtensiveSyncCheck)
  {
    CPlayerEntity::DumpSync_t(strm, iExtensiveSyncCheck);
    ULONG ulFraction, ulArmor;
    memcpy(&ulFraction, &m_fManaFraction, sizeof(ulFraction));
    memcpy(&ulArmor, &m_fArmor, sizeof(ulArmor));
    strm.FPrintF_t("Score: %d\n", m_stLevel.ps_iScore);
    strm.FPrintF_t("m_iMana:  %d\n", m_iMana);
    strm.FPrintF_t("m_fManaFraction: %g(%08x)\n", m_fManaFraction, ulFraction);
    strm.FPrintF_t("m_fArmor: %g(%08x)\n", m_fArmor, ulArmor);
  }

  /*-------------------------------------------------------------------------- the light */

  CLightSource *GetLightSource(void)
  {
    if (IsPredictor()) {
      return NULL;
    }
    return &m_lsLight;
  }

  void SetupLightSource(void)
  {
    CLightSource lsNew;
    lsNew.ls_ulFlags = LSF_NONPERSISTENT | LSF_DYNAMIC;
    lsNew.ls_rHotSpot = 1.0f;
    lsNew.ls_rFallOff = 2.5f;
    lsNew.ls_colColor = 0xFFFFFF00;
    lsNew.ls_colAmbient = 0x00000000;
    lsNew.ls_plftLensFlare = NULL;
    lsNew.ls_ubPolygonIllumination = 0;
    lsNew.ls_paoAnimation = &m_aoLightAnimation;
    m_lsLight.ls_penEntity = this;
    m_lsLight.SetLightSource(lsNew);
  }

  /*------------------------------------------------------------------ rendering */

  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    return CPlayerEntity::AdjustShadingParameters(vLightDirection, colLight, colAmbient);
  }

  // The appearance once the player has started.
  CModelObject *GetModelForRendering(void)
  {
    if (m_ulFlags & PLF_INITIALIZED) {
      return &m_moAppearance;
    }
    return CPlayerEntity::GetModelForRendering();
  }

  void RenderParticles(void)
  {
    Particles_EmptyShells(this, m_asldShells);
    if (Particle_GetViewer() == this) {
      Particles_ViewerLocal(this);
    } else {
      RenderChainsawParticles(TRUE);
      if (GetFlags() & ENF_ALIVE) {
        const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
        const BOOL bInvulnerable = m_tmInvulnerability > tmNow;
        const BOOL bDamage = m_tmZelkorDamage > tmNow;
        if (bInvulnerable && bDamage) {
          const FLOAT tmEnd = m_tmInvulnerability > m_tmZelkorDamage ? m_tmInvulnerability : m_tmZelkorDamage;
          Particles_ModelGlow(this, tmEnd, PT_STAR08, 0.15f, 2, 0.03f, 0xFF00FF00);
        } else if (bInvulnerable) {
          Particles_ModelGlow(this, m_tmInvulnerability, PT_STAR05, 0.15f, 2, 0.03f, 0x3333FF00);
        } else if (bDamage) {
          Particles_ModelGlow(this, m_tmZelkorDamage, PT_STAR08, 0.15f, 2, 0.03f, 0xFF777700);
        }
        if (m_tmZelkorSpeed > tmNow) {
          Particles_RunAfterBurner(this, m_tmZelkorSpeed, 0.3f, 0);
        }
        RenderSniperResidue();
      }
    }
    if (m_tmAppearParticlesStart != 0.0f) {
      Particles_Appearing(this, m_tmAppearParticlesStart);
    }
  }

  // The smoke of a sniper shot fired this tick, outside cooperative games.
  void RenderSniperResidue(void)
  {
    CEntity *penWeapons = m_penWeapons;
    if (SessionINDEX(SESSION_COOPERATIVE) || penWeapons == NULL) {
      return;
    }
    CPlayerWeapons &wpn = (CPlayerWeapons &)*penWeapons;
    if (wpn.m_tmLastSniperFire != _pTimer->CurrentTick()) {
      return;
    }
    FLOAT3D vSource = GetRotationMatrix() * FLOAT3D(0.0f, 0.1f, -0.4f);
    CModelObject *pmo = en_pmoModelObject;
    CAttachmentModelObject *pamo = pmo != NULL ? pmo->GetAttachmentModel(0) : NULL;
    if (pamo != NULL) {
      FLOATmatrix3D mAttachment;
      MakeRotationMatrixFast(mAttachment, pamo->amo_plRelative.pl_aOrientation);
      vSource = mAttachment * vSource;
    }
    Particles_SniperResidue(this, wpn.m_vBulletSource + vSource, wpn.m_vBulletTarget);
  }

  // The bullet and gore sprays of the rings that still show: seen in third person a little
  // smaller, from their third-person places.
  void RenderChainsawParticles(BOOL b3rdPerson)
  {
    const FLOAT fFactor = b3rdPerson ? 0.4f : 1.0f;
    const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
    for (INDEX iSpray = 0; iSpray < MAX_BULLET_SPRAYS; iSpray++) {
      const BulletSprayLaunchData &bsld = m_absdBulletSprays[iSpray];
      if (tmNow <= bsld.bsld_tmLaunch + 1.25f) {
        Particles_BulletSpray(bsld.bsld_iRndBase, bsld.bsld_vPos, bsld.bsld_vG, bsld.bsld_eptType, bsld.bsld_tmLaunch,
                              bsld.bsld_vStretch * fFactor, 1.0f);
      }
    }
    for (INDEX iGore = 0; iGore < MAX_GORE_SPRAYS; iGore++) {
      const GoreSprayLaunchData &gsld = m_agsdGoreSprays[iGore];
      if (tmNow <= gsld.gsld_tmLaunch + 2.0f) {
        const FLOAT3D vPos = b3rdPerson ? gsld.gsld_v3rdPos : gsld.gsld_vPos;
        Particles_BloodSpray(gsld.gsld_sptType, vPos, gsld.gsld_vG, gsld.gsld_fGA, gsld.gsld_boxHitted,
                             gsld.gsld_vSpilDirection, gsld.gsld_tmLaunch, gsld.gsld_fDamagePower * fFactor,
                             gsld.gsld_colParticles);
      }
    }
  }

  void RenderGameView(CDrawPort *pdp, void *pvUserData)
  {
    CPlayerEntity::RenderGameView(pdp, pvUserData);
  }

  /*------------------------------------------------------------------ prediction */

  void SetPredictionTime(FLOAT tmAdvance)
  {
    m_tmPredictUntil = _pTimer->CurrentTick() + tmAdvance;
  }
  FLOAT GetPredictionTime(void)
  {
    return m_tmPredictUntil;
  }
  FLOAT GetPredictionRange(void)
  {
    return cli_fPredictPlayersRange;
  }
  void AddDependentsToPrediction(void)
  {
    if (m_penWeapons != NULL) {
      m_penWeapons->AddToPrediction();
    }
    if (m_penAnimator != NULL) {
      m_penAnimator->AddToPrediction();
    }
    if (m_penView != NULL) {
      m_penView->AddToPrediction();
    }
    if (m_pen3rdPersonView != NULL) {
      m_pen3rdPersonView->AddToPrediction();
    }
  }

  // How the entity stands to prediction, for the debugging prints.
  CTString GetPredictName(void) const
  {
    if (GetFlags() & ENF_PREDICTED) {
      return "PREDICTED";
    } else if (GetFlags() & ENF_PREDICTOR) {
      return "predictor";
    } else if (GetFlags() & ENF_MARKEDFORPREDICTION) {
      return "WILLBEPREDICTED";
    }
    return "no prediction";
  }

  /*------------------------------------------------------------------ damage, items, moving */

  // So far as the engine does them; the damage effects, received items and the player's
  // movement take their places.

  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &vHitPoint,
                     const FLOAT3D &vDirection)
  {
    CPlayerEntity::ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }

  BOOL ReceiveItem(const CEntityEvent &ee)
  {
    // weapons and ammunition are the weapons' to take
    CPlayerWeapons *pwpn = GetPlayerWeapons();
    if (pwpn != NULL) {
      if (ee.ee_slEvent == EVENTCODE_EWeaponItem) {
        return pwpn->ReceiveWeapon(ee);
      } else if (ee.ee_slEvent == EVENTCODE_EAmmoItem) {
        return pwpn->ReceiveAmmo(ee);
      } else if (ee.ee_slEvent == EVENTCODE_EAmmoPackItem) {
        return pwpn->ReceivePackAmmo(ee);
      }
    }
    return CPlayerEntity::ReceiveItem(ee);
  }

  void *GetEntityInfo(void)
  {
    return CPlayerEntity::GetEntityInfo();
  }

  void PreMoving(void)
  {
    CPlayerEntity::PreMoving();
  }

  void DoMoving(void)
  {
    CPlayerEntity::DoMoving();
  }

  // A tick without an action leaves the player unconnected.
  void PostMoving(void)
  {
    CPlayerEntity::PostMoving();
    if (!(m_ulFlags & PLF_APPLIEDACTION)) {
      SetUnconnected();
    }
    m_ulFlags &= ~PLF_APPLIEDACTION;
  }

  /*------------------------------------------------------------------ the player entity */

  void ApplyAction(const CPlayerAction &paOriginal, FLOAT tmLatency)
  {
    if (!(m_ulFlags & PLF_INITIALIZED)) {
      return;
    }
    SetConnected();
    m_ulFlags |= PLF_APPLIEDACTION;
    UpdateLatency(tmLatency);
    CheckHighScore();
    if (!IsPredictor()) {
      CheckGameEnd();
    }
  }

  // The name the player had, kept; the character emptied; the player's Main ends it.
  void Disconnect(void)
  {
    m_strName = GetPlayerName();
    en_pcCharacter = CPlayerCharacter();
    EDisconnected eDisconnected;
    SendEvent(eDisconnected);
  }

  void CharacterChanged(const CPlayerCharacter &pcNew)
  {
    const CPlayerCharacter pcOrg = en_pcCharacter;
    en_pcCharacter = pcNew;
    ValidateCharacter();
    if (pcOrg.GetName() != pcNew.GetName()) {
      CPrintF(TRANS("%s is now known as %s\n"), (const char *)pcOrg.GetNameForPrinting(),
              (const char *)pcNew.GetNameForPrinting());
    }
    if (pcOrg.GetTeam() != pcNew.GetTeam()) {
      CPrintF(TRANS("%s switched to team %s\n"), (const char *)pcNew.GetNameForPrinting(),
              (const char *)pcNew.GetTeamForPrinting());
    }
    const CPlayerSettings *psOrg = (const CPlayerSettings *)pcOrg.pc_aubAppearance;
    const CPlayerSettings *psNew = (const CPlayerSettings *)pcNew.pc_aubAppearance;
    if (memcmp(psOrg->ps_achModelFile, psNew->ps_achModelFile, sizeof(psOrg->ps_achModelFile)) != 0) {
      CTString strNewLook;
      if (AppearanceAvailable(*psNew) && SetPlayerAppearance(&m_moAppearance, &en_pcCharacter, strNewLook, FALSE)) {
        ParseGender(strNewLook);
        CPrintF(TRANS("%s now appears as %s\n"), (const char *)pcNew.GetNameForPrinting(), (const char *)strNewLook);
      } else {
        CPrintF(TRANS("Cannot change appearance for %s: setting '%s' is unavailable\n"),
                (const char *)pcNew.GetNameForPrinting(), (const char *)psNew->GetModelFilename());
      }
      if (m_penAnimator != NULL) {
        ((CPlayerAnimator &)*m_penAnimator).SyncWeapon();
      }
    }
    const BOOL bThirdOn = (psNew->ps_ulFlags & PSF_PREFER3RDPERSON) && !(psOrg->ps_ulFlags & PSF_PREFER3RDPERSON);
    const BOOL bThirdOff = !(psNew->ps_ulFlags & PSF_PREFER3RDPERSON) && (psOrg->ps_ulFlags & PSF_PREFER3RDPERSON);
    if ((bThirdOn && m_iViewState == PVT_PLAYEREYES) || (bThirdOff && m_iViewState == PVT_3RDPERSONVIEW)) {
      ChangePlayerView();
    }
  }

  void GetGameAgentPlayerInfo(INDEX iPlayer, CTString &strOut)
  {
  }

  void GetMSLegacyPlayerInf(INDEX iPlayer, CTString &strOut)
  {
  }

  // A stain where the player lies; the damage and death effects fill it in.
  virtual void LeaveStain(BOOL bGrow)
  {
  }

  /*------------------------------------------------------------------ members of the player */

  CPlayerWeapons *GetPlayerWeapons(void)
  {
    return (CPlayerWeapons *)&*m_penWeapons;
  }
  CPlayerAnimator *GetPlayerAnimator(void)
  {
    return (CPlayerAnimator *)&*m_penAnimator;
  }
  // An item picked up, named on the screen; the same item again within two seconds adds up.
  void ItemPicked(const CTString &strName, FLOAT fAmount)
  {
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (tmNow > m_tmLastPicked + 2.0f) {
      m_strPickedName = "";
      m_fPickedMana = 0.0f;
    }
    if (m_strPickedName != strName) {
      m_strPickedName = strName;
      m_fPickedAmount = 0.0f;
    }
    m_fPickedAmount += fAmount;
    m_tmLastPicked = tmNow;
  }
  CPlayerSettings *GetSettings(void)
  {
    return (CPlayerSettings *)en_pcCharacter.pc_aubAppearance;
  }
  // A sound component, the female twin for a female player.
  SLONG GenderSound(SLONG idSound)
  {
    return idSound + m_iGender * GENDEROFFSET;
  }

  // The averaged latency, renewed each snapshot period; a period without samples keeps the
  // average it had.
  void UpdateLatency(FLOAT tmLatency)
  {
    const FLOAT tmNow = (FLOAT)_pTimer->GetHighPrecisionTimer().GetSeconds();
    if (m_tmLatencySnapshot + hud_tmLatencySnapshot > tmNow) {
      m_tmLatencySum += tmLatency;
      m_ctLatencySamples++;
    } else {
      if (m_ctLatencySamples > 0) {
        m_tmLatencyAvg = m_tmLatencySum / m_ctLatencySamples;
      }
      m_tmLatencySum = 0.0f;
      m_ctLatencySamples = 0;
      m_tmLatencySnapshot = tmNow;
    }
    if (_pNetwork->IsPlayerLocal(this)) {
      en_tmPing = m_tmLatencyAvg;
      net_tmLatencyAvg = m_tmLatencyAvg;
    }
  }

  // The rings.
  void AddBouble(FLOAT3D vPos, FLOAT3D vSpeedRelative)
  {
    ShellLaunchData &sld = m_asldShells[m_iNextShell];
    sld.sld_vPosition = vPos;
    const FLOATmatrix3D &m = GetRotationMatrix();
    sld.sld_vVelocity = m * vSpeedRelative;
    sld.sld_vUpDir = FLOAT3D(m(1, 2), m(2, 2), m(3, 2));
    sld.sld_tmStart = _pTimer->CurrentTick();
    sld.sld_iKind = SLK_BUBBLE;
    m_iNextShell = (m_iNextShell + 1) % MAX_FLYING_SHELLS;
  }

  void ClearShellLaunchData(void)
  {
    m_iNextShell = 0;
    for (INDEX i = 0; i < MAX_FLYING_SHELLS; i++) {
      m_asldShells[i].sld_tmStart = SHELL_EMPTY_TIME;
    }
  }

  void AddBulletSpray(FLOAT3D vPos, enum EffectParticlesType eptType, FLOAT3D vStretch)
  {
    BulletSprayLaunchData &bsld = m_absdBulletSprays[m_iNextBulletSpray];
    bsld.bsld_iRndBase = INDEX(FRnd() * 123456);
    bsld.bsld_vPos = vPos;
    bsld.bsld_vG = en_vGravityDir;
    bsld.bsld_eptType = (INDEX)eptType;
    bsld.bsld_tmLaunch = _pTimer->CurrentTick();
    bsld.bsld_vStretch = vStretch;
    m_iNextBulletSpray = (m_iNextBulletSpray + 1) % MAX_BULLET_SPRAYS;
  }

  void ClearBulletSprayLaunchData(void)
  {
    m_iNextBulletSpray = 0;
    for (INDEX i = 0; i < MAX_BULLET_SPRAYS; i++) {
      m_absdBulletSprays[i] = BulletSprayLaunchData();
      m_absdBulletSprays[i].bsld_tmLaunch = SPRAY_EMPTY_TIME;
    }
  }

  void AddGoreSpray(FLOAT3D vPos, FLOAT3D v3rdPos, enum SprayParticlesType sptType, FLOAT3D vSpilDirection,
                    FLOATaabbox3D boxHitted, FLOAT fDamagePower, COLOR colParticles)
  {
    GoreSprayLaunchData &gsld = m_agsdGoreSprays[m_iNextGoreSpray];
    gsld.gsld_vPos = vPos;
    gsld.gsld_v3rdPos = v3rdPos;
    gsld.gsld_vG = en_vGravityDir;
    gsld.gsld_fGA = en_fGravityAcceleration;
    gsld.gsld_sptType = (INDEX)sptType;
    gsld.gsld_boxHitted = boxHitted;
    gsld.gsld_vSpilDirection = vSpilDirection;
    gsld.gsld_fDamagePower = fDamagePower;
    gsld.gsld_tmLaunch = _pTimer->CurrentTick();
    gsld.gsld_colParticles = colParticles;
    m_iNextGoreSpray = (m_iNextGoreSpray + 1) % MAX_GORE_SPRAYS;
  }

  void ClearGoreSprayLaunchData(void)
  {
    m_iNextGoreSpray = 0;
    for (INDEX i = 0; i < MAX_GORE_SPRAYS; i++) {
      m_agsdGoreSprays[i] = GoreSprayLaunchData();
      m_agsdGoreSprays[i].gsld_boxHitted = FLOATaabbox3D();
      m_agsdGoreSprays[i].gsld_tmLaunch = SPRAY_EMPTY_TIME;
    }
  }

  // The absolute placement of a point given in the frame of the player's interpolated view,
  // with the view's angles.
  void GetLerpedWeaponPosition(FLOAT3D vRelative, CPlacement3D &plResult)
  {
    CPlacement3D plView = en_plViewpoint;
    plView.RelativeToAbsolute(GetLerpedPlacement());
    plResult = CPlacement3D(vRelative, ANGLE3D(0.0f, 0.0f, 0.0f));
    plResult.RelativeToAbsolute(plView);
  }

  /*------------------------------------------------------------------ connection */

  void SetUnconnected(void)
  {
    if (m_ulFlags & PLF_NOTCONNECTED) {
      return;
    }
    m_ulFlags |= PLF_NOTCONNECTED;
    ForceFullStop();
    SetPhysicsFlags(GetPhysicsFlags() & ~PLAYER_PHYSICS_CONNECTED);
    SetCollisionFlags(GetCollisionFlags() & ~PLAYER_COLLISION_CONNECTED);
    en_plViewpoint.pl_aOrientation = ANGLE3D(0.0f, 0.0f, 0.0f);
    en_plLastViewpoint.pl_aOrientation = ANGLE3D(0.0f, 0.0f, 0.0f);
    StartModelAnim(PLAYER_ANIM_STAND, 0);
    if (m_penAnimator != NULL) {
      ((CPlayerAnimator &)*m_penAnimator).BodyAnimationTemplate(52, 1, 13, 23, 6);
    }
  }

  void SetConnected(void)
  {
    if (!(m_ulFlags & PLF_NOTCONNECTED)) {
      return;
    }
    m_ulFlags &= ~PLF_NOTCONNECTED;
    SetPhysicsFlags(GetPhysicsFlags() | PLAYER_PHYSICS_CONNECTED);
    SetCollisionFlags(GetCollisionFlags() | PLAYER_COLLISION_CONNECTED);
  }

  BOOL IsConnected(void)
  {
    return !(m_ulFlags & PLF_NOTCONNECTED);
  }

  // In a single-player game the appearance is always the default one.
  void ValidateCharacter(void)
  {
    if (SessionINDEX(SESSION_SINGLEPLAYER)) {
      memset(en_pcCharacter.pc_aubAppearance, 0, sizeof(((CPlayerSettings *)NULL)->ps_achModelFile));
    }
  }

  // The gender from the appearance name's prefix, which is removed.
  void ParseGender(CTString &strName)
  {
    if (strName.RemovePrefix("#male#")) {
      m_iGender = GENDER_MALE;
    } else if (strName.RemovePrefix("#female#")) {
      m_iGender = GENDER_FEMALE;
    } else {
      m_iGender = GENDER_MALE;
    }
  }

  /*------------------------------------------------------------------ life */

  // Puts a (re)born player into play.
  void InitializePlayer(void)
  {
    en_plViewpoint.pl_vPosition = FLOAT3D(0.0f, 1.9f, 0.0f);
    en_plViewpoint.pl_aOrientation = ANGLE3D(0.0f, 0.0f, 0.0f);
    en_plLastViewpoint = en_plViewpoint;
    m_ulFlags &= PLF_INITIALIZED | PLF_LEVELSTARTED | PLF_RESPAWNINPLACE;
    m_fFallTime = 0.0f;
    m_psState = PS_STAND;
    m_fDamageAmount = 0.0f;
    m_tmLastWounded = 0.0f;
    m_tmInvisibility = 0.0f;
    m_tmInvulnerability = 0.0f;
    m_tmZelkorDamage = 0.0f;
    m_tmZelkorSpeed = 0.0f;
    if (m_penAnimator != NULL) {
      ((CPlayerAnimator &)*m_penAnimator).Initialize();
    }
    if (m_penWeapons != NULL) {
      m_penWeapons->SendEvent(EStart());
    }
    Particles_AfterBurner_Prepare(this);
    SetPhysicsFlags(PLAYER_PHYSICS_ALIVE);
    SetCollisionFlags(PLAYER_COLLISION_ALIVE);
    SetFlags(GetFlags() | ENF_ALIVE);
    StartModelAnim(PLAYER_ANIM_STAND, APF_LOOPING);
    TeleportPlayer(WLT_FIXED);
  }

  // Where the player starts. So far only where no marker is found: near the world's origin,
  // with default health and what the weapons give without a marker; the level's start is
  // stamped once.
  void TeleportPlayer(INDEX iLinkType)
  {
    en_fHealth = TopHealth();
    m_iMana = SessionINDEX(SESSION_START_MANA);
    m_fArmor = 0.0f;
    if (m_penWeapons != NULL) {
      ((CPlayerWeapons &)*m_penWeapons).InitializeWeapons(0, 0, 0, 0.0f);
    }
    Teleport(CPlacement3D(GetTeleportingOffset(), ANGLE3D(0.0f, 0.0f, 0.0f)), TRUE);
    m_fTopHealth = TopHealth();
    if (!(m_ulFlags & PLF_LEVELSTARTED)) {
      m_ulFlags |= PLF_LEVELSTARTED;
      m_tmLevelStarted = _pNetwork->GetGameTime();
    }
  }

  // The player's offset from its start: on a 4 x 4 grid 2 m apart in a cooperative game of
  // several players, else none.
  FLOAT3D GetTeleportingOffset(void)
  {
    if (!SessionINDEX(SESSION_COOPERATIVE) || SessionINDEX(SESSION_SINGLEPLAYER)) {
      return FLOAT3D(0.0f, 0.1f, 0.0f);
    }
    const INDEX iPlayer = GetMyPlayerIndex();
    return FLOAT3D((iPlayer % 4) * 2.0f - 3.0f, 0.1f, (iPlayer / 4) * 2.0f - 3.0f);
  }

  // The effect of a player's leaving; the start markers' issue fills it in.
  void SpawnTeleport(void)
  {
  }
  void FindMusicHolder(void)
  {
  }
  void UpdateLevelStats(void)
  {
  }
  void ReceiveComputerMessage(const CTFileName &fnmMessage, ULONG ulFlags)
  {
  }
  void ChangePlayerView(void)
  {
  }
  void BlowUp(void)
  {
  }
  void TeleportToAutoMarker(CEntity *penMarker)
  {
  }

  // The score and the kills of the level and the game.
  void AddScore(INDEX iPoints)
  {
    m_stLevel.ps_iScore += iPoints;
    m_stGame.ps_iScore += iPoints;
  }
  void AddKills(INDEX iKills)
  {
    m_stLevel.ps_iKills += iKills;
    m_stGame.ps_iKills += iKills;
  }

  void CheckHighScore(void)
  {
    if (_pNetwork->IsPlayingDemo()) {
      return;
    }
    if (plr_iHiScore > m_iHighScore) {
      m_iHighScore = plr_iHiScore;
    }
    if (m_stGame.ps_iScore > m_iHighScore && m_iHighScore > m_iBeatenHighScore) {
      m_iBeatenHighScore = m_iHighScore;
      m_soHighScore.Set3DParameters(25.0f, 5.0f, 1.0f, 1.0f);
    }
  }

  // A respawn in place is marked when a player or a creature killed the player.
  void CheckDeathForRespawnInPlace(const EDeath &eDeath)
  {
    if (!SessionINDEX(SESSION_RESPAWN_IN_PLACE)) {
      return;
    }
    CEntity *penKiller = eDeath.eLastDamage.penInflictor;
    if (IsOfClass(penKiller, "Player") || IsDerivedFromClass(penKiller, "Enemy Base")) {
      m_ulFlags |= PLF_RESPAWNINPLACE;
      m_vDeathPosition = GetPlacement().pl_vPosition;
      const ANGLE3D &a = GetPlacement().pl_aOrientation;
      m_aDeathOrientation = FLOAT3D(a(1), a(2), a(3));
    }
  }

  void SetGameEnd(void)
  {
    _pNetwork->SetGameFinished();
    if (cmp_ppenPlayer == NULL) {
      cmp_ppenPlayer = FirstLocalPlayer();
    }
  }

  // The end of a game limited by time, kills or score.
  void CheckGameEnd(void)
  {
    const INDEX iTimeLimit = SessionINDEX(SESSION_TIME_LIMIT);
    const INDEX iFragLimit = SessionINDEX(SESSION_FRAG_LIMIT);
    const INDEX iScoreLimit = SessionINDEX(SESSION_SCORE_LIMIT);
    BOOL bFinished = FALSE;
    if (iTimeLimit > 0 && _pTimer->CurrentTick() >= iTimeLimit * 60.0f) {
      bFinished = TRUE;
    }
    if (iFragLimit > 0 && m_stLevel.ps_iKills >= iFragLimit) {
      bFinished = TRUE;
    }
    if (iScoreLimit > 0 && m_stLevel.ps_iScore >= iScoreLimit) {
      bFinished = TRUE;
    }
    if (bFinished) {
      SetGameEnd();
    }
  }

  // The beep of a power-up running out; the HUD asks for it.
  void PlayPowerUpSound(void)
  {
    m_soPowerUpBeep.Set3DParameters(50.0f, 10.0f, 4.0f, 1.0f);
    PlaySound(m_soPowerUpBeep, SOUND_POWERUP_BEEP, SPF_3D | SPF_VOLUMETRIC | SPF_LOCAL);
  }

  // Lowers the sniper scope.
  void LowerSniperScope(void)
  {
    m_ulFlags &= ~PLF_ISZOOMING;
    if (m_penWeapons != NULL) {
      CPlayerWeapons &wpn = (CPlayerWeapons &)*m_penWeapons;
      wpn.m_bSniping = FALSE;
      wpn.m_fSniperFOV = wpn.m_fSniperMaxFOV;
      wpn.m_fSniperFOVLast = wpn.m_fSniperMaxFOV;
    }
    PlaySound(m_soSniperZoom, SOUND_SILENCE, SPF_3D);
  }

  // Steps 3 and 10 of a death: the scores and the gibs or the stain.
  void CountDeath(const EDeath &eDeath)
  {
    PrintPlayerDeathMessage(this, eDeath);
    CEntity *penKiller = eDeath.eLastDamage.penInflictor;
    if (SessionINDEX(SESSION_COOPERATIVE)) {
      CheckDeathForRespawnInPlace(eDeath);
    } else {
      CPlayer *pplKiller = NULL;
      if (IsOfClass(penKiller, "Player") && penKiller != this) {
        pplKiller = (CPlayer *)penKiller;
      }
      if (pplKiller != NULL) {
        EReceiveScore eScore;
        eScore.iPoints = m_iMana;
        pplKiller->SendEvent(eScore);
        pplKiller->SendEvent(EKilledEnemy());
      } else {
        AddScore(-m_iMana);
        AddKills(-1);
      }
      if (!SessionINDEX(SESSION_KILLS_FOR_FRAGS)) {
        if (pplKiller != NULL) {
          CPrintF(TRANS("  %s: +%d points\n"), (const char *)pplKiller->GetPlayerName(), m_iMana);
        } else {
          CPrintF(TRANS("  %s: -%d points\n"), (const char *)GetPlayerName(), m_iMana);
        }
      }
    }
    m_stLevel.ps_iDeaths++;
    m_stGame.ps_iDeaths++;
  }

  void BlowUpOrStain(void)
  {
    if (SessionINDEX(SESSION_GIBS) && en_fHealth <= 0.0f && m_vDamage.Length() > 70.0f && en_RenderType == RT_MODEL) {
      BlowUp();
    } else {
      LeaveStain(TRUE);
    }
  }

  // The body and head animations of a death: in water, stabbed, fallen into an abyss, or by the
  // side the damage came from.
  void GetDeathAnimations(const EDeath &eDeath, INDEX &iAnim1, INDEX &iAnim2)
  {
    const DamageType dmt = eDeath.eLastDamage.dmtType;
    if (m_psState == PS_SWIM || m_psState == PS_DIVE) {
      iAnim1 = 19;
      iAnim2 = 33;
    } else if (dmt == DMT_SPIKESTAB) {
      iAnim1 = 25;
      iAnim2 = 39;
    } else if (dmt == DMT_ABYSS) {
      iAnim1 = 30;
      iAnim2 = 56;
    } else {
      FLOAT3D vFront;
      GetHeadingDirection(0.0f, vFront);
      const FLOAT fDamageDir = m_vDamage % vFront;
      const INDEX c = fabsf(fDamageDir) < 10.0f ? 1 : 0;
      iAnim1 = fDamageDir < 0.0f ? 21 + c : 23 + c;
      iAnim2 = fDamageDir < 0.0f ? 35 + c : 37 + c;
    }
  }

  void StartDeathAnimation(const EDeath &eDeath)
  {
    INDEX iAnim1, iAnim2;
    GetDeathAnimations(eDeath, iAnim1, iAnim2);
    en_plViewpoint.pl_aOrientation = ANGLE3D(0.0f, 0.0f, 0.0f);
    StartModelAnim(iAnim1, 0);
    CModelObject *pmo = en_pmoModelObject;
    CAttachmentModelObject *pamo = pmo != NULL ? pmo->GetAttachmentModel(0) : NULL;
    if (pamo != NULL) {
      pamo->amo_moModelObject.PlayAnim(iAnim2, 0);
    }
  }

  // The weapons and the animator of a started player.
  void StartCompanions(void)
  {
    m_penWeapons = CreateEntity(GetPlacement(), CLASS_PLAYER_WEAPONS);
    EWeaponsInit eInitWeapons;
    eInitWeapons.penOwner = this;
    m_penWeapons->Initialize(eInitWeapons);
    m_penAnimator = CreateEntity(GetPlacement(), CLASS_PLAYER_ANIMATOR);
    EAnimatorInit eInitAnimator;
    eInitAnimator.penPlayer = this;
    m_penAnimator->Initialize(eInitAnimator);
  }

  void DestroyCompanions(void)
  {
    if (m_penWeapons != NULL) {
      m_penWeapons->Destroy();
    }
    if (m_penAnimator != NULL) {
      m_penAnimator->Destroy();
    }
    if (m_penView != NULL) {
      m_penView->Destroy();
    }
    if (m_pen3rdPersonView != NULL) {
      m_pen3rdPersonView->Destroy();
    }
  }

  // The light's colour animation; the player works without it.
  void StartLightAnimation(void)
  {
    try {
      m_aoLightAnimation.SetData_t(CTString(CTFileName::convertFromWin32("Animations\\BasicEffects.ani")));
    } catch (char *strError) {
      WarningMessage(TRANS("Cannot load Animations\\BasicEffects.ani: %s"), strError);
    }
    if (m_aoLightAnimation.GetData() != NULL) {
      m_aoLightAnimation.PlayAnim(BASIC_EFFECTS_ANIM_PLAYER_LIGHT, APF_LOOPING);
    }
  }

  // A leaving player's keys go to the last living player of the other slots.
  void TransferKeys(void)
  {
    CPlayer *pplReceiver = NULL;
    for (INDEX iPlayer = 0; iPlayer < GetMaxPlayers(); iPlayer++) {
      CEntity *pen = GetPlayerEntity(iPlayer);
      if (pen != NULL && pen != this && (pen->GetFlags() & ENF_ALIVE) && !(pen->GetFlags() & ENF_DELETED)) {
        pplReceiver = (CPlayer *)pen;
      }
    }
    if (pplReceiver == NULL) {
      return;
    }
    CPrintF(TRANS("%s leaving, all keys transfered to %s\n"), (const char *)m_strName,
            (const char *)pplReceiver->GetPlayerName());
    pplReceiver->m_ulKeys |= m_ulKeys;
  }

  // A flame burning on the player goes out at once.
  void StopFlaming(void)
  {
    FOREACHINLIST(CEntity, en_lnInParent, en_lhChildren, itenChild) {
      if (IsOfClass(&*itenChild, "Flame")) {
        EStopFlaming esf;
        esf.bNow = TRUE;
        itenChild->SendEvent(esf);
        break;
      }
    }
  }

  // The automatic actions of a marker chain; their issue fills them in.
  void DoAutoActions(void)
  {
  }

procedures:
  // The damage itself is applied by ReceiveDamage.
  Wounded(EDamage eDamage) {
    return;
  }

  // After a level change, alive or in a single-player game.
  WorldChange() {
    if (SessionINDEX(SESSION_SINGLEPLAYER)) {
      // the level is marked visited; a file that cannot be written is reported on the console
      // and the change goes on
      CTString strVisited = "1";
      SaveStringVar(GetWorld()->wo_fnmFileName.NoExt() + ".vis", strVisited);
    }
    FindMusicHolder();
    TeleportPlayer(WLT_FIXED);
    SetupLightSource();
    LowerSniperScope();
    PlaySound(m_soWeaponAmbient, SOUND_SILENCE, SPF_3D);
    UpdateLevelStats();
    m_ulFlags &= ~PLF_CHANGINGLEVEL;
    m_ulFlags |= PLF_INITIALIZED;
    return;
  }

  // After a level change, dead in a multiplayer game: born again.
  WorldChangeDead() {
    m_ulFlags &= ~PLF_RESPAWNINPLACE;
    FindMusicHolder();
    wait() {
      on (EBegin) : { call Rebirth(); }
      on (EVoid) : {
        SetupLightSource();
        UpdateLevelStats();
        m_ulFlags &= ~PLF_CHANGINGLEVEL;
        m_ulFlags |= PLF_INITIALIZED;
        stop;
      }
    }
    return;
  }

  Death(EDeath eDeath) {
    if (m_penWeapons != NULL) {
      m_penWeapons->SendEvent(EReleaseWeapon());
    }
    LowerSniperScope();
    PlaySound(m_soWeaponAmbient, SOUND_SILENCE, SPF_3D);
    if (m_penWeapons != NULL) {
      CPlayerWeapons &wpn = (CPlayerWeapons &)*m_penWeapons;
      wpn.m_fMiniGunAngleLast = wpn.m_fMiniGunAngle;
    }
    if (!SessionINDEX(SESSION_SINGLEPLAYER) && !IsPredictor()) {
      CountDeath(eDeath);
    }
    m_iLastViewState = m_iViewState;
    SetFlags(GetFlags() & ~ENF_ALIVE);
    SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
    SetDesiredRotation(ANGLE3D(0.0f, 0.0f, 0.0f));
    if (m_penAnimator != NULL) {
      ((CPlayerAnimator &)*m_penAnimator).RemoveWeapon();
    }
    if (m_penWeapons != NULL) {
      m_penWeapons->SendEvent(EStop());
      if (!SessionINDEX(SESSION_COOPERATIVE)) {
        ((CPlayerWeapons &)*m_penWeapons).DropWeapon();
      }
    }
    StartDeathAnimation(eDeath);
    SetPhysicsFlags(PLAYER_PHYSICS_DEAD);
    SetCollisionFlags(PLAYER_COLLISION_DEAD);
    en_fDensity = 400.0f;
    m_soVoice.Set3DParameters(50.0f, 10.0f, 1.0f, 1.0f);
    if (m_psState == PS_DIVE) {
      PlaySound(m_soVoice, GenderSound(SOUND_DEATHWATER), SPF_3D);
    } else {
      PlaySound(m_soVoice, GenderSound(SOUND_DEATH), SPF_3D);
    }
    if (m_penView == NULL) {
      m_penView = CreateEntity(GetPlacement(), CLASS_PLAYER_VIEW);
      EViewInit eInit;
      eInit.penOwner = this;
      eInit.penCamera = NULL;
      eInit.vtView = VT_DEATHVIEW;
      eInit.bFixed = eDeath.eLastDamage.dmtType == DMT_ABYSS;
      m_penView->Initialize(eInit);
    }
    BlowUpOrStain();
    m_iRespawnStage = 0;
    wait(1.2f) {
      on (EBegin) : { m_iViewState = PVT_PLAYERAUTOVIEW; resume; }
      on (ETimer) : { m_iRespawnStage = 1; resume; }
      on (EEnd) : {
        if (!IsPredictor()) {
          UnsetTimer();
          return ERebirth();
        }
        resume;
      }
      on (EDamage eDamage) : {
        if (eDamage.dmtType == DMT_ABYSS && m_penView != NULL) {
          ((CPlayerView &)*m_penView).m_bFixed = TRUE;
        }
        BlowUpOrStain();
        resume;
      }
      on (EAutoAction eAutoAction) : {
        if (SessionINDEX(SESSION_COOPERATIVE) && !SessionINDEX(SESSION_SINGLEPLAYER) && eAutoAction.penFirstMarker != NULL &&
            PropertyValue<INDEX>(eAutoAction.penFirstMarker, CEntityProperty::EPT_ENUM, PROPERTYID_ACTIONMARKER_ACTION, -1) ==
                AUTOACTION_TELEPORT) {
          TeleportToAutoMarker(eAutoAction.penFirstMarker);
        }
        resume;
      }
      on (EReceiveScore) : { pass; }
      on (EKilledEnemy) : { pass; }
      on (EPreLevelChange) : { pass; }
      on (EPostLevelChange) : { pass; }
      on (EDisconnected) : { pass; }
      otherwise () : { resume; }
    }
  }

  // The end of the game: the player stands and the host shows the computer.
  TheEnd() {
    if (!_pNetwork->IsPlayingDemo()) {
      if (SessionINDEX(SESSION_SINGLEPLAYER)) {
        _pShell->Execute("gam_iRecordHighScore=0;");
      }
      if (SessionINDEX(SESSION_DIFFICULTY) == 3) {
        _pShell->Execute("vrem_bMentalActivated=1;");
      }
    }
    if (m_penWeapons != NULL) {
      m_penWeapons->SendEvent(EReleaseWeapon());
    }
    SetFlags(GetFlags() & ~ENF_ALIVE);
    SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
    SetDesiredRotation(ANGLE3D(0.0f, 0.0f, 0.0f));
    StartModelAnim(PLAYER_ANIM_STAND, 0);
    if (m_penAnimator != NULL) {
      ((CPlayerAnimator &)*m_penAnimator).BodyAnimationTemplate(52, 1, 13, 23, 6);
    }
    en_plViewpoint.pl_aOrientation = ANGLE3D(0.0f, 0.0f, 0.0f);
    m_bEndOfGame = TRUE;
    SetGameEnd();
    wait() {
      on (EBegin) : { resume; }
      on (EReceiveScore) : { pass; }
      on (EKilledEnemy) : { pass; }
      on (ECenterMessage) : { pass; }
      otherwise () : { resume; }
    }
  }

  FirstInit() {
    m_bSniperZoomHeld = FALSE;
    m_iViewState = m_iLastViewState;
    if (m_penView != NULL) {
      m_penView->SendEvent(EEnd());
      m_penView = NULL;
    }
    FindMusicHolder();
    UpdateLevelStats();
    InitializePlayer();
    ReceiveComputerMessage(CTString(CTFileName::convertFromWin32("Data\\Messages\\Statistics\\Statistics.txt")), CMM_READ);
    if (GetSettings()->ps_ulFlags & PSF_PREFER3RDPERSON) {
      ChangePlayerView();
    }
    return;
  }

  Rebirth() {
    m_bSniperZoomHeld = FALSE;
    m_iViewState = m_iLastViewState;
    if (!(m_ulFlags & PLF_RESPAWNINPLACE) && m_penWeapons != NULL) {
      ((CPlayerWeapons &)*m_penWeapons).ClearWeapons();
    }
    if (m_penView != NULL) {
      m_penView->SendEvent(EEnd());
      m_penView = NULL;
    }
    StopFlaming();
    FindMusicHolder();
    InitializePlayer();
    return;
  }

  Main() {
    m_iRealStartTime = (INDEX)time(NULL);
    m_ctUnreadMessages = 0;
    SetFlags(GetFlags() | ENF_NOTIFYLEVELCHANGE | ENF_CROSSESLEVELS);
    InitAsEditorModel();
    CTString strDummy;
    SetPlayerAppearance(en_pmoModelObject, NULL, strDummy, FALSE);
    ValidateCharacter();
    SetPlayerAppearance(&m_moAppearance, &en_pcCharacter, strDummy, FALSE);
    ParseGender(strDummy);
    // a player without a model would never act: said once, so that it can be seen
    if (en_pmoModelObject->GetData() == NULL) {
      CPrintF(TRANS("Player %s has no model: cannot use appearance '%s'\n"), (const char *)GetPlayerName(),
              (const char *)GetSettings()->GetModelFilename());
      return;
    }
    ModelChangeNotify();
    wait(0.2f) {
      on (EBegin) : { resume; }
      on (EDisconnected) : { Destroy(); return; }
      on (ETimer) : { stop; }
    }
    if (IsPredictor()) {
      Destroy();
      return;
    }
    SwitchToModel();
    m_ulFlags |= PLF_INITIALIZED;
    en_tmMaxHoldBreath = 60.0f;
    en_fDensity = 1000.0f;
    ModelChangeNotify();
    StartCompanions();
    m_soVoice.Set3DParameters(50.0f, 10.0f, 1.0f, 1.0f);
    m_soFootLeft.Set3DParameters(20.0f, 2.0f, 1.0f, 1.0f);
    m_soFootRight.Set3DParameters(20.0f, 2.0f, 1.0f, 1.0f);
    m_soWater.Set3DParameters(25.0f, 5.0f, 1.0f, 1.0f);
    m_soMessage.Set3DParameters(25.0f, 5.0f, 1.0f, 1.0f);
    m_soSniperZoom.Set3DParameters(25.0f, 5.0f, 1.0f, 1.0f);
    SetupLightSource();
    StartLightAnimation();
    wait() {
      on (EBegin) : { call FirstInit(); }
      on (EEnd) : { resume; }
      on (EReceiveScore eScore) : {
        AddScore(eScore.iPoints);
        m_iMana += (INDEX)(eScore.iPoints * SessionFLOAT(SESSION_MANA_PER_POINT));
        CheckHighScore();
        resume;
      }
      on (EKilledEnemy) : { AddKills(1); resume; }
      on (ESecretFound) : {
        m_stLevel.ps_iSecrets++;
        m_stGame.ps_iSecrets++;
        resume;
      }
      on (ECenterMessage eMessage) : {
        m_strCenterMessage = eMessage.strMessage;
        m_tmCenterMessageEnd = _pTimer->CurrentTick() + eMessage.tmLength;
        if (eMessage.msSound == MS_INFO) {
          m_soMessage.Set3DParameters(25.0f, 5.0f, 1.0f, 1.0f);
          PlaySound(m_soMessage, SOUND_INFO, SPF_3D | SPF_VOLUMETRIC | SPF_LOCAL);
        }
        resume;
      }
      on (EComputerMessage eMessage) : {
        ReceiveComputerMessage(eMessage.fnmMessage, CMM_INCOMING);
        resume;
      }
      on (EVoiceMessage eMessage) : {
        if (!(GetSettings()->ps_ulFlags & PSF_NOQUOTES)) {
          m_soVoiceMessage.Set3DParameters(50.0f, 10.0f, 2.0f, 1.0f);
          PlaySound(m_soVoiceMessage, eMessage.fnmMessage, SPF_3D | SPF_VOLUMETRIC);
        }
        resume;
      }
      on (ETouch eTouch) : {
        if (IsOfClass(eTouch.penOther, "Bouncer")) {
          CBouncer::JumpFromBouncer(this, eTouch.penOther);
          m_soVoice.Set3DParameters(50.0f, 10.0f, 1.0f, 1.0f);
          PlaySound(m_soVoice, GenderSound(SOUND_JUMP), SPF_3D);
        }
        resume;
      }
      on (EPreLevelChange) : {
        m_ulFlags &= ~(PLF_INITIALIZED | PLF_CHANGINGLEVEL | PLF_LEVELSTARTED);
        m_ulFlags |= PLF_CHANGINGLEVEL;
        resume;
      }
      on (EPostLevelChange) : {
        if (SessionINDEX(SESSION_SINGLEPLAYER) || (GetFlags() & ENF_ALIVE)) {
          call WorldChange();
        } else {
          call WorldChangeDead();
        }
      }
      on (EDamage eDamage) : { call Wounded(eDamage); }
      on (EDeath eDeath) : { call Death(eDeath); }
      on (ETakingBreath eTakingBreath) : {
        SLONG idSound = SOUND_INHALE2;
        if (eTakingBreath.fBreathRatio < 0.2f) {
          idSound = SOUND_INHALE0;
        } else if (eTakingBreath.fBreathRatio < 0.8f) {
          idSound = SOUND_INHALE1;
        }
        m_soVoice.Set3DParameters(50.0f, 10.0f, 1.0f, 1.0f);
        PlaySound(m_soVoice, GenderSound(idSound), SPF_3D);
        resume;
      }
      on (ECameraStart eStart) : {
        m_penCamera = eStart.penCamera;
        if (m_penActionMarker == NULL) {
          SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
          SetDesiredRotation(ANGLE3D(0.0f, 0.0f, 0.0f));
        }
        if (m_penWeapons != NULL) {
          m_penWeapons->SendEvent(EReleaseWeapon());
        }
        resume;
      }
      on (ECameraStop eStop) : {
        if (m_penCamera == eStop.penCamera) {
          m_penCamera = NULL;
        }
        resume;
      }
      on (ERebirth) : { call Rebirth(); }
      on (EDisconnected) : {
        UnsetTimer();
        stop;
      }
      on (EAutoAction eAutoAction) : {
        m_penActionMarker = eAutoAction.penFirstMarker;
        DoAutoActions();
        resume;
      }
      on (EWeaponChanged) : {
        if (m_penWeapons != NULL) {
          ((CPlayerWeapons &)*m_penWeapons).m_bSniping = FALSE;
        }
        m_ulFlags &= ~PLF_ISZOOMING;
        PlaySound(m_soSniperZoom, SOUND_SILENCE, SPF_3D);
        resume;
      }
    }
    if (!IsPredictor() && m_ulKeys != 0) {
      TransferKeys();
    }
    SpawnTeleport();
    DestroyCompanions();
    Destroy();
    return;
  }
};
