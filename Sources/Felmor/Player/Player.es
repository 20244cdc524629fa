401
%{
#include <Engine/Base/Console.h>
#include <Engine/Base/CRC.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/IFeel.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Math/Projection.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Engine.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/Font.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/Particles.h>
#include <Engine/Graphics/Stereo.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Math/Quaternion.h>
#include <Engine/Rendering/ModelsInView.h>
#include <Engine/Rendering/Renderer.h>
#include <Engine/Ska/AnimSet.h>
#include <Engine/World/World.h>

#include <Engine/Base/DirectoryList.h>
#include <Engine/Base/IFeel.h>

#include <Felmor/Effects/BloodSpray.h>
#include <Felmor/Effects/Debris.h>
#include <Felmor/Effects/Flame.h>
#include <Felmor/Enemies/EnemyBase.h>
#include <Felmor/Cinematics/CreditsHolder.h>
#include <Felmor/Level/HudPicHolder.h>
#include <Felmor/Level/ScrollHolder.h>
#include <Felmor/Level/TextFXHolder.h>
#include <Felmor/Level/MusicHolder.h>
#include <Felmor/Player/AmmoItem.h>
#include <Felmor/Player/AmmoPack.h>
#include <Felmor/Player/ArmorItem.h>
#include <Felmor/Player/Controls.h>
#include <Felmor/Player/HealthItem.h>
#include <Felmor/Player/KeyItem.h>
#include <Felmor/Player/MessageItem.h>
#include <Felmor/Player/PlayerAnimator.h>
#include <Felmor/Player/PlayerView.h>
#include <Felmor/Player/ViewMath.h>
#include <Felmor/Player/PowerUpItem.h>
#include <Felmor/Player/HUD/HUD.h>
#include <Felmor/Player/WeaponItem.h>
#include <Felmor/Weapons/PlayerWeapons.h>
#include <Felmor/Weapons/ZelkorBomb.h>
#include <Felmor/World/Common/Properties.h>
#include <Felmor/World/WorldSettingsController.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <clocale>
#include <ctime>
%}

uses "Engine/Physics/PlayerEntity";
uses "Engine/Light/LightSource";
uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";
uses "Felmor/Effects/Particles/Particles";
uses "Felmor/Player/PlayerSettings";
uses "Felmor/Player/PlayerGlobals";
uses "Felmor/Player/StatsLayout";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Player/PlayerMarker";

// The player's body state.
enum PlayerState {
  0 PS_STAND "",
  1 PS_CROUCH "",
  2 PS_SWIM "",
  3 PS_DIVE "",
  4 PS_FALL "",
};

// What the player's view is seen through.
enum PlayerViewType {
  0 PVT_FIRSTPERSON "",
  1 PVT_DEATHCAMERA "",
  2 PVT_SCENECAMERA "",
  3 PVT_THIRDPERSON "",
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
ULONG _ulPlayerRenderingMask = 0;
BOOL _bDiscard3rdView = FALSE;
static CTimerValue _tvProbingLast;   // the last real game view's time

// Words of the session properties the view reads.
#define SESSION_GAME_MODE 6               // -1: no dual-head view
#define SESSION_SPAWN_PROTECTION 33       // FLOAT: seconds

// The properties of a cut-scene camera the view reads.
#define PROPERTYID_CAMERA_FOV 0xDC02
#define PROPERTYID_CAMERA_LASTFOV 0xDC05
#define PROPERTYID_CAMERA_WIDESCREEN 0xDC07
#define PROPERTYID_CAMERA_FADESTART 0xDC0A
#define PROPERTYID_CAMERA_FADETIME 0xDC0B
#define PROPERTYID_CAMERA_BLEND0 0xDC32
#define PROPERTYID_CAMERA_BLEND1 0xDC33

// The colour of the player's screen texts, and of the connecting player's.
#define COL_PLAYERTEXT 0xFFFFFFDD
#define COL_CONNECTING 0x6097CCFF

// A sector's sound environment: the low byte of its second flags word.
#define SECTOR_ENVIRONMENT_MASK 0xFF

// A port locked for as long as this lives, when it locks.
class CPortLock {
public:
  CDrawPort *pl_pdp;
  BOOL pl_bLocked;
  CPortLock(CDrawPort *pdp) : pl_pdp(pdp), pl_bLocked(pdp->Lock()) {}
  ~CPortLock(void)
  {
    if (pl_bLocked) {
      pl_pdp->Unlock();
    }
  }
};

// A port locked again when this goes, also when an exception passes.
class CPortRelock {
public:
  CDrawPort *pr_pdp;
  CPortRelock(CDrawPort *pdp) : pr_pdp(pdp) {}
  ~CPortRelock(void)
  {
    pr_pdp->Lock();
  }
};

// The bit of the player whose view is being rendered, for as long as this lives.
class CRenderingMask {
public:
  CRenderingMask(ULONG ulMask) { _ulPlayerRenderingMask = ulMask; }
  ~CRenderingMask(void) { _ulPlayerRenderingMask = 0; }
};

// Between two values, exactly the first at 0 and the second at 1.
static FLOAT LerpExact(FLOAT f0, FLOAT f1, FLOAT fFactor)
{
  if (fFactor <= 0.0f) {
    return f0;
  } else if (fFactor >= 1.0f) {
    return f1;
  }
  return f0 + (f1 - f0) * fFactor;
}

static FLOATmatrix3D Transposed(const FLOATmatrix3D &m)
{
  FLOATmatrix3D mT = m;
  mT.Transpose();
  return mT;
}

// The port's text settings for the player's texts: the display font scaled to the width.
static void SetPlayerTextFont(CDrawPort *pdp)
{
  pdp->SetFont(_pfdDisplayFont);
  pdp->dp_fTextScale = pdp->dp_pixWidth / 640.0f;
  pdp->dp_fTextStretchX = 1.0f;
}

// A glare's colour added to the port's tint.
static void AddGlare(CDrawPort *pdp, COLOR colGlare)
{
  const ULONG ulA = colGlare & 0xFF;
  if (ulA == 0) {
    return;
  }
  pdp->dp_ulBlendRed += ((colGlare >> 24) & 0xFF) * ulA;
  pdp->dp_ulBlendGreen += ((colGlare >> 16) & 0xFF) * ulA;
  pdp->dp_ulBlendBlue += ((colGlare >> 8) & 0xFF) * ulA;
  pdp->dp_ulBlendAlpha += ulA;
}

// Words of the session properties the player reads.
#define SESSION_COOPERATIVE 3        // cooperative game
#define SESSION_SINGLEPLAYER 4       // a single-player game
#define SESSION_KILLS_FOR_FRAGS 5    // deathmatch scores by kills: no points printed
#define SESSION_DIFFICULTY 7
#define SESSION_SCORE_LIMIT 10
#define SESSION_FRAG_LIMIT 11
#define SESSION_TIME_LIMIT 12        // minutes
#define SESSION_MENTAL_MODE 9
#define STATS_SMALLEST_INDEX (-2147483647 - 1)   // where the leaders' search starts
#define SESSION_RESPAWN_IN_PLACE 22
#define SESSION_START_MANA 28
#define SESSION_MANA_PER_POINT 27    // FLOAT: mana a point of score gives
#define SESSION_GIBS 35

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

// Words of the session properties the actions read, besides those above.
#define SESSION_CHEATS 0         // 1: cheats allowed
#define SESSION_QUICKTEST 2      // a level tested from the editor: cheats allowed
#define SESSION_CREDITS 31       // credits of a cooperative game: -1 unlimited, 0 none
#define SESSION_CREDITS_LEFT 32

// The buttons of the player's action.
#define PLACT_FIRE               0x00000001UL
#define PLACT_RELOAD             0x00000002UL
#define PLACT_WEAPON_NEXT        0x00000004UL
#define PLACT_WEAPON_PREV        0x00000008UL
#define PLACT_WEAPON_FLIP        0x00000010UL
#define PLACT_USE                0x00000020UL
#define PLACT_COMPUTER           0x00000040UL
#define PLACT_3RD_PERSON_VIEW    0x00000080UL
#define PLACT_CENTER_VIEW        0x00000100UL
#define PLACT_SNIPER_ZOOM        0x00000200UL
#define PLACT_SNIPER_ZOOMIN      0x00000400UL
#define PLACT_SNIPER_ZOOMOUT     0x00000800UL
#define PLACT_USE_HELD           0x00001000UL
#define PLACT_FIREBOMB           0x00002000UL
#define PLACT_SELECT_WEAPON_SHIFT 14
#define PLACT_SELECT_WEAPON_MASK (0x1FUL << PLACT_SELECT_WEAPON_SHIFT)

// A content type one swims in; enemies do not see an invisible entity.
#define CTF_SWIMABLE 0x8
#define ENF_INVISIBLE 0x1000

// What the player reads of other classes.
#define PROPERTYID_MOVINGBRUSH_SWITCH 0x650F
#define PROPERTYID_SWITCH_USEABLE 0xD116
#define PROPERTYID_MESSAGEHOLDER_MESSAGE 0xE202
#define PROPERTYID_MESSAGEHOLDER_DISTANCE 0xE204
#define PROPERTYID_MESSAGEHOLDER_ACTIVE 0xE205
#define PROPERTYID_PLAYERMARKER_GROUP 0x19405
#define PROPERTYID_ENEMYBASE_ENEMY 0x13603

// A message or hint time that is not due: 0, the time the game starts at, so that an action within
// the game's first two ticks takes it as a message arrived, and the hint follows a second later.
#define MESSAGE_NOTDUE 0.0f

static void SetSessionINDEX(INDEX iWord, INDEX iValue)
{
  memcpy((UBYTE *)_pNetwork->GetSessionProperties() + iWord * 4, &iValue, sizeof(iValue));
}

// Words of the session properties the damage reads.
#define SESSION_FRIENDLY_FIRE 14     // players hurt each other in cooperative play
#define SESSION_DAMAGE_STRENGTH 25   // FLOAT: the damage players take, as a factor
#define SESSION_SPAWN_PROTECTION 33  // FLOAT: seconds a (re)born player takes no damage
#define SESSION_BLOOD 34             // a bursting body's pieces: 2 red flesh, 3 fruit, else green flesh

// A camera's target triggered when a wound breaks into its cut-scene; a music holder's respawn marker.
#define PROPERTYID_CAMERA_ONBREAK 0xDC06
#define PROPERTYID_MUSICHOLDER_RESPAWNMARKER 0xDE69
#define PROPERTYID_MESSAGEHOLDER_NEXT 0xE206

// The animator's flags a start and a sequence set.
#define PROPERTYID_ANIMATOR_ATTACKING 0x19610
#define PROPERTYID_ANIMATOR_DISABLEANIMATING 0x19612
#define PROPERTYID_ANIMATOR_WEAPONLAST 0x19626
#define PROPERTYID_ANIMATOR_BODYANIMTIME 0x19627

// A sequence's camera is told to stop by this property.
#define PROPERTYID_CAMERA_STOPMOVING 0xDC2B

// Statistics are recorded at a level's end in this session word as well as in single player.
#define SESSION_RECORD_STATS 18

// The most actions a sequence carries out in one tick before it lets the tick end.
#define MAX_AUTOACTIONS_AT_ONCE 64

// The legs and body animations of the sequences.
#define PLAYER_ANIM_BACKPEDAL 2
#define PLAYER_ANIM_RUN 8
#define PLAYER_ANIM_NORMALWALK 9
#define PLAYER_ANIM_FLOAT 27
#define PLAYER_ANIM_FALLDOWN 28
#define PLAYER_ANIM_PICKUP 29
#define PLAYER_ANIM_FALLTOABYSS 30
#define PLAYER_ANIM_LAND1 31
#define PLAYER_ANIM_LAND2 32
#define PLAYER_ANIM_INTRO 34
#define BODY_ANIM_MINIGUNSTOP 23
#define BODY_ANIM_WAIT 48
#define BODY_ANIM_LOOKAROUND2 51
#define BODY_ANIM_LOOKAROUND1 52
#define BODY_ANIM_FLOAT 53
#define BODY_ANIM_FALLDOWN 54
#define BODY_ANIM_FALLTOABYSS 56
#define BODY_ANIM_LAND1 57
#define BODY_ANIM_LAND2 58

// Words of the session properties the start reads; word 37 holds a bit for each level visited.
#define SESSION_INFINITE_AMMO 21
#define SESSION_VISITED_LEVELS 37

#include <Felmor/Player/PlayerActionMarker.h>

// The level number a world's file name starts with ("2_3_Ruins" is 23), or -1.
static INDEX LevelNumberOf(const CTString &strFile)
{
  const char *str = strFile.str_String;
  INDEX iFirst = -1, iSecond = -1;
  if (str[0] >= '0' && str[0] <= '9' && str[1] == '_' && str[2] >= '0' && str[2] <= '9' && str[3] == '_') {
    iFirst = str[0] - '0';
    iSecond = str[2] - '0';
  }
  if (iFirst < 0 || iSecond < 0) {
    return -1;
  }
  return iFirst * 10 + iSecond;
}

// The entity as a start marker, when it is one: a level may give an entity of another class a
// start marker's name, and the code reads a marker's properties.
static CPlayerMarker *PlayerMarkerOf(CEntity *pen)
{
  return IsOfClass(pen, "Player Marker") ? (CPlayerMarker *)pen : NULL;
}

// The action marker the player carries out, when it is one.
static CPlayerActionMarker *ActionMarkerOf(CEntity *pen)
{
  return IsOfClass(pen, "PlayerActionMarker") ? (CPlayerActionMarker *)pen : NULL;
}

// An unnamed start marker and its distance from the nearest player: sorted farthest first.
struct MarkerDistance {
  FLOAT md_fMinD;
  CEntity *md_penMarker;
};
static int qsort_CompareMarkerDistance(const void *pv0, const void *pv1)
{
  const MarkerDistance &md0 = *(const MarkerDistance *)pv0;
  const MarkerDistance &md1 = *(const MarkerDistance *)pv1;
  if (md0.md_fMinD < md1.md_fMinD) {
    return 1;
  } else if (md0.md_fMinD > md1.md_fMinD) {
    return -1;
  }
  return 0;
}

// The player's body by its state: standing or falling, crouching, in water.
static const EntityInfo eiPlayerGround = {EIBT_FLESH, 80.0f, FLOAT3D(0.0f, 1.7f, 0.0f), FLOAT3D(0.0f, 1.0f, 0.0f)};
static const EntityInfo eiPlayerCrouch = {EIBT_FLESH, 80.0f, FLOAT3D(0.0f, 1.2f, 0.0f), FLOAT3D(0.0f, 0.7f, 0.0f)};
static const EntityInfo eiPlayerSwim = {EIBT_FLESH, 40.0f, FLOAT3D(0.0f, 0.0f, 0.0f), FLOAT3D(0.0f, 0.0f, 0.0f)};

// The level's music holder the player points to; NULL for none or an entity of another class.
static CMusicHolder *MusicHolderOf(CEntity *pen)
{
  return IsOfClass(pen, "MusicHolder") ? (CMusicHolder *)pen : NULL;
}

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
static BOOL ChosenAppearanceExists(const CPlayerSettings &ps)
{
  const CTString strName = ps.GetAppearanceName();
  if (strName == "") {
    return TRUE;
  }
  if (strchr(strName.str_String, '\\') != NULL || strchr(strName.str_String, '/') != NULL ||
      strstr(strName.str_String, "..") != NULL) {
    return FALSE;
  }
  return FileExists(ps.GetModelFilename());
}
static BOOL AppearanceAvailable(const CPlayerSettings &ps)
{
  return plr_bOnlyVrem || ChosenAppearanceExists(ps);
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
  const CTString strVictim = ppl->en_pcCharacter.GetNameForConsole();
  CEntity *penKiller = eDeath.eLastDamage.penInflictor;
  const INDEX dmt = eDeath.eLastDamage.dmtType;
  if (penKiller == NULL) {
    CPrintF(TranslateConst("%s is missing in action\n", 0), strVictim.str_String);
  } else if (IsOfClass(penKiller, "Player") && penKiller == ppl) {
    CPrintF(TranslateConst(DeathText(TRUE, TRUE, dmt), 0), strVictim.str_String);
  } else if (IsOfClass(penKiller, "Player")) {
    const CTString strKiller = ((CPlayer *)penKiller)->en_pcCharacter.GetNameForConsole();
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

// The folders the cheat of all messages reads.
static const char *const _astrCheatMessageDirs[] = {
    "Data\\Messages\\weapons\\", "Data\\Messages\\enemies\\", "DataMP\\Messages\\enemies\\",
    "DataMP\\Messages\\information\\", "DataMP\\Messages\\statistics\\", "DataMP\\Messages\\weapons\\",
    "DataMP\\Messages\\background\\",
};

// The fruits a blown-up player falls into with gore 3: model and texture.
static const SLONG _aslFruits[5][2] = {
    {MODEL_ORANGE, TEXTURE_ORANGE}, {MODEL_APPLE, TEXTURE_APPLE}, {MODEL_BANANA, TEXTURE_BANANA},
    {MODEL_BURGER, TEXTURE_BURGER}, {MODEL_LOLLY, TEXTURE_LOLLY},
};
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
    ShellLaunchRing m_asldShells;                                // shells and bubbles, overwritten in turn
    INDEX m_iNextShell;                                          // the record to write next
    BulletSprayRing m_absdBulletSprays;
    INDEX m_iNextBulletSpray;
    GoreSprayRing m_agsdGoreSprays;
    INDEX m_iNextGoreSpray;
    ULONG m_ulButtonsNow;          // the buttons of the action being applied
    ULONG m_ulButtonsBefore;       // of the previous action
    ULONG m_ulButtonsPressed;      // set now and clear before
    ULONG m_ulButtonsReleased;     // clear now and set before
    BOOL m_bSniperZoomHeld;        // the zoom button is held
    FLOAT m_tmLocalStep;           // this machine's own rhythm of step sounds: when the last played,
    BOOL m_bLocalStepLeft;         // and whether on the left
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
    INDEX m_ctAutoActionsAtOnce;   // actions a sequence carried out in the tick below
    FLOAT m_tmAutoActionsAtOnce;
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
    m_ctAutoActionsAtOnce = 0;
    m_tmAutoActionsAtOnce = -1.0f;
    m_ulButtonsPressed = 0;
    m_ulButtonsReleased = 0;
    m_bSniperZoomHeld = FALSE;
    m_tmLocalStep = 0.0f;
    m_bLocalStepLeft = TRUE;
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
    m_tmLocalStep = plOther.m_tmLocalStep;
    m_bLocalStepLeft = plOther.m_bLocalStepLeft;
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
    KeepOwnEntity(m_penWeapons, "Player Weapons");
    KeepOwnEntity(m_penAnimator, "Player Animator");
    KeepOwnEntity(m_penView, "Player View");
    KeepOwnEntity(m_pen3rdPersonView, "Player View");
    ValidateCharacter();
    CTString strDummy;
    SetPlayerAppearance(&m_moAppearance, &en_pcCharacter, strDummy, FALSE);
    ParseGenderOfChoice(strDummy, FALSE);
    m_ulFlags |= PLF_SYNCWEAPON;
    SetupLightSource();
    // this machine's steps go on from the shared rhythm's
    m_tmLocalStep = m_tmLastStepSound;
    m_bLocalStepLeft = m_bLastStepLeft;
  }

  // One of the player's own entities as the file names it: the code takes it for its class, so
  // an entity of another class, or the player itself, is let go, and the player goes on without it.
  void KeepOwnEntity(CEntityPointer &pen, const char *strClass)
  {
    if (pen != NULL && !IsOfClass(pen, strClass)) {
      pen = NULL;
    }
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

  // Outside cooperative games no player stands darker than an ambient value of 22.
  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    if (cht_bDumpPlayerShading) {
      ANGLE3D aDirection;
      DirectionVectorToAngles(-vLightDirection, aDirection);
      CPrintF("Ambient: %d,%d,%d, Color: %d,%d,%d, Direction HPB (%g,%g,%g)\n", (colAmbient >> 24) & 0xFF,
              (colAmbient >> 16) & 0xFF, (colAmbient >> 8) & 0xFF, (colLight >> 24) & 0xFF, (colLight >> 16) & 0xFF,
              (colLight >> 8) & 0xFF, aDirection(1), aDirection(2), aDirection(3));
    }
    if (!GetSessionWord(SESSION_COOPERATIVE)) {
      UBYTE ubH, ubS, ubV;
      ColorToHSV(colAmbient, ubH, ubS, ubV);
      if (ubV < 22) {
        colAmbient = HSVToColor(ubH, ubS, 22);
      }
    }
    return CPlayerEntity::AdjustShadingParameters(vLightDirection, colLight, colAmbient);
  }

  // The appearance once the player has started: turned with the view, fading in, blinking while
  // spawn protection lasts, and nearly gone while invisible.
  CModelObject *GetModelForRendering(void)
  {
    if (!(m_ulFlags & PLF_INITIALIZED)) {
      return CPlayerEntity::GetModelForRendering();
    }
    CPlacement3D plView = LerpedViewpoint();
    CPlayerAnimator *pan = GetPlayerAnimator();
    if (pan != NULL) {
      pan->BodyAndHeadOrientation(plView);
      pan->OnPreRender();
    }
    if (en_pmoModelObject != NULL) {
      m_moAppearance.Synchronize(*en_pmoModelObject);
    }
    if (m_ulFlags & PLF_SYNCWEAPON) {
      m_ulFlags &= ~PLF_SYNCWEAPON;
      if (pan != NULL) {
        pan->SyncWeapon();
      }
    }
    const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
    const FLOAT fFade = AppearanceFade(tmNow, m_tmAppearFadeStart, m_tmSpawned, GetSessionFloat(SESSION_SPAWN_PROTECTION));
    UBYTE ubAlpha = (UBYTE)(fFade * 255.0f);
    if (!(m_ulFlags & PLF_NOTCONNECTED) && m_tmInvisibility > tmNow) {
      ubAlpha = InvisibleAlpha(m_tmInvisibility - tmNow, _ulPlayerRenderingMask == ((ULONG)1 << GetMyPlayerIndex()));
    }
    m_moAppearance.mo_colBlendColor = (m_moAppearance.mo_colBlendColor & 0xFFFFFF00) | ubAlpha;
    return &m_moAppearance;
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
    if (GetSessionWord(SESSION_COOPERATIVE) || penWeapons == NULL) {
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

  /*------------------------------------------------------------------ the game view */

  // The frame the host asks for, on its locked port: a placeholder until the player is ready,
  // the player's own view, a cut-scene camera's, or both side by side on a dual-head screen.
  void RenderGameView(CDrawPort *pdp, void *pvUserData)
  {
    pdp->Unlock();
    CPortRelock prlMain(pdp);
    if (!(m_ulFlags & PLF_INITIALIZED) || (m_ulFlags & PLF_DONTRENDER)) {
      CDrawPort dpDummy(pdp, TRUE);
      CPortLock plDummy(&dpDummy);
      if (plDummy.pl_bLocked) {
        RenderDummyView(&dpDummy);
      }
      return;
    }
    // frames that come often let the graphics probe
    if (pvUserData != NULL) {
      const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
      if ((tvNow - _tvProbingLast).GetSeconds() < 0.1) {
        _pGfx->gl_bProbing = TRUE;
      }
      _tvProbingLast = tvNow;
    }
    const BOOL bDualHead = pdp->IsDualHead() && GetSessionWord(SESSION_GAME_MODE) != -1 && m_penActionMarker == NULL;
    if (bDualHead || m_penCamera == NULL) {
      CDrawPort dpView(pdp, TRUE);
      CPortLock plView(&dpView);
      if (plView.pl_bLocked) {
        RenderPlayerView(&dpView, ((size_t)pvUserData) & 1);
      }
    }
    if (m_penCamera != NULL) {
      CDrawPort dpCamera(pdp, m_penActionMarker != NULL);
      CPortLock plCamera(&dpCamera);
      if (plCamera.pl_bLocked) {
        RenderCameraView(&dpCamera, !bDualHead);
      }
    } else if (bDualHead) {
      cmp_ppenDHPlayer = this;
    }
  }

  // Black, with the player's name while others wait for it.
  void RenderDummyView(CDrawPort *pdp)
  {
    pdp->Fill(0x000000FF);
    if (GetSessionWord(SESSION_SINGLEPLAYER)) {
      return;
    }
    SetPlayerTextFont(pdp);
    CTString strText;
    strText.PrintF(TranslateConst("%s connected", 0), GetPlayerName().str_String);
    pdp->PutTextCXY(strText, pdp->dp_pixWidth * 0.5f, pdp->dp_pixHeight * 0.5f, COL_CONNECTING);
  }

  // The world through the player's eyes (or its view's), then the level's overlays, the weapon,
  // the blends and the HUD, and the player's texts.
  void RenderPlayerView(CDrawPort *pdp, BOOL bShowExtras)
  {
    CAnyProjection3D apr;
    CEntity *penViewer = NULL;
    CPlacement3D plViewer;
    COLOR colBlend = 0;
    const INDEX ctEyes = Stereo_IsEnabled() ? 2 : 1;
    for (INDEX iEye = 0; iEye < ctEyes; iEye++) {
      SetupView(pdp, apr, penViewer, plViewer, colBlend, FALSE);
      Stereo_SetBuffer(iEye);
      Stereo_AdjustProjection(*apr, iEye, 1.0f);
      RenderWorld(penViewer != NULL ? penViewer : this, apr, pdp);
      if (iEye == 0) {
        ListenFromEntity(this, plViewer);
      }
      RenderWorldOverlays(pdp);
      if (bShowExtras && hud_bShowAll) {
        CPlacement3D plLight(_vViewerLightDirection, ANGLE3D(0.0f, 0.0f, 0.0f));
        plLight.AbsoluteToRelative(plViewer);
        const BOOL bRenderWeapon = penViewer == this && (GetFlags() & ENF_ALIVE);
        RenderHUD(apr.ap_Perspective, pdp, plLight.pl_vPosition, _colViewerLight, _colViewerAmbient, bRenderWeapon, iEye);
      }
    }
    Stereo_SetBuffer(2);
    if (!bShowExtras) {
      return;
    }
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (!RenderCenterMessage(pdp)) {
      if (tmNow < m_tmLastPicked + 2.0f) {
        SetPlayerTextFont(pdp);
        const INDEX pixX = pdp->dp_pixWidth / 2;
        CTString strPicked = m_strPickedName;
        if (m_fPickedAmount != 0.0f) {
          strPicked.PrintF("%s +%d", m_strPickedName.str_String, (INDEX)m_fPickedAmount);
        }
        pdp->PutTextC(strPicked, pixX, (INDEX)(pdp->dp_pixHeight * 0.82f), COL_PLAYERTEXT);
        if (!GetSessionWord(SESSION_COOPERATIVE) && !GetSessionWord(SESSION_KILLS_FOR_FRAGS) && m_fPickedMana >= 1.0f) {
          CTString strValue;
          strValue.PrintF("%s +%d", Translate("ETRSValue", 4), (INDEX)m_fPickedMana);
          pdp->PutTextC(strValue, pixX, (INDEX)(pdp->dp_pixHeight * 0.85f), COL_PLAYERTEXT);
        }
      }
    }
    if (tmNow < m_tmMessageArrivalEnd) {
      SetPlayerTextFont(pdp);
      const COLOR colAnalyzing = 0x6097CC00 | (UBYTE)(INDEX)(sin(tmNow * 10.0f) * 127.0f + 128.0f);
      pdp->PutTextC(Translate("ETRSAnalyzing...", 4), pdp->dp_pixWidth / 2, (INDEX)(pdp->dp_pixHeight * 0.2f), colAnalyzing);
    }
  }

  // A cut-scene camera's view, letter-boxed when the camera wants it, with the level's overlays,
  // the world's glare, the camera's blend and the centre message.
  void RenderCameraView(CDrawPort *pdp, BOOL bListen)
  {
    CEntity *penCamera = m_penCamera;
    CDrawPort dpWide(pdp, TRUE);
    CDrawPort *pdpTarget = pdp;
    if (PropertyValue<BOOL>(penCamera, CEntityProperty::EPT_BOOL, PROPERTYID_CAMERA_WIDESCREEN, FALSE)) {
      pdp->MakeWideScreen(&dpWide);
      pdpTarget = &dpWide;
    }
    pdp->Unlock();
    COLOR colBlend = 0;
    {
      CPortLock plTarget(pdpTarget);
      if (plTarget.pl_bLocked) {
        CAnyProjection3D apr;
        CEntity *penViewer = NULL;
        CPlacement3D plViewer;
        const INDEX ctEyes = Stereo_IsEnabled() ? 2 : 1;
        for (INDEX iEye = 0; iEye < ctEyes; iEye++) {
          SetupView(pdpTarget, apr, penViewer, plViewer, colBlend, TRUE);
          Stereo_SetBuffer(iEye);
          Stereo_AdjustProjection(*apr, iEye, 1.0f);
          RenderWorld(penViewer != NULL ? penViewer : this, apr, pdpTarget);
          if (bListen && iEye == 0) {
            ListenFromEntity(penViewer != NULL ? penViewer : this, plViewer);
          }
        }
        Stereo_SetBuffer(2);
        RenderWorldOverlays(pdpTarget);
        AddGlare(pdpTarget, GetWorldGlaring());
        pdpTarget->BlendScreen();
      }
    }
    pdp->Lock();
    if ((colBlend & 0xFF) != 0) {
      pdp->Fill(colBlend);
    }
    RenderCenterMessage(pdp);
  }

  // The world through one eye, this player's bit set while it is drawn.
  void RenderWorld(CEntity *penViewer, CAnyProjection3D &apr, CDrawPort *pdp)
  {
    CRenderingMask rm((ULONG)1 << GetMyPlayerIndex());
    RenderView(*en_pwoWorld, *penViewer, apr, *pdp);
  }

  // The centre message while it lasts; whether it was printed.
  BOOL RenderCenterMessage(CDrawPort *pdp)
  {
    if (_pTimer->CurrentTick() >= m_tmCenterMessageEnd) {
      return FALSE;
    }
    SetPlayerTextFont(pdp);
    pdp->PutTextC(m_strCenterMessage, pdp->dp_pixWidth / 2, (INDEX)(pdp->dp_pixHeight * 0.85f), COL_PLAYERTEXT);
    return TRUE;
  }

  // The projection, the entity and the placement the view is seen from, and the screen's blend.
  void SetupView(CDrawPort *pdp, CAnyProjection3D &apr, CEntity *&penViewer, CPlacement3D &plViewer, COLOR &colBlend,
                 BOOL bCamera)
  {
    GetLerpedAbsoluteViewPlacement(plViewer);
    penViewer = GetViewEntity();
    INDEX iViewKind = m_iViewState;
    CEntity *penCamera = m_penCamera;
    if (bCamera && penCamera != NULL) {
      plViewer = penCamera->GetLerpedPlacement();
      penViewer = penCamera;
      iViewKind = PVT_SCENECAMERA;
    }

    // the field of view: the player's own only in cooperative games, the scope's while sniping
    plr_fFOV = Clamp(plr_fFOV, 1.0f, 160.0f);
    FLOAT fFOV = GetSessionWord(SESSION_COOPERATIVE) ? plr_fFOV : 90.0f;
    const FLOAT fLerp = _pTimer->tm_fLerp;
    CPlayerWeapons *pwpn = GetPlayerWeapons();
    if (pwpn != NULL && pwpn->m_iCurrentWeapon == WEAPON_SNIPER) {
      fFOV = LerpExact(pwpn->m_fSniperFOVLast, pwpn->m_fSniperFOV, fLerp);
    }
    if (iViewKind == PVT_FIRSTPERSON && m_psState == PS_DIVE) {
      fFOV += 2.0f * sin(_pTimer->GetLerpedCurrentTick() * 0.79f);
    }
    ApplyShaking(plViewer);
    colBlend = 0;
    if (iViewKind == PVT_SCENECAMERA) {
      fFOV = LerpExact(PropertyValue<FLOAT>(penCamera, CEntityProperty::EPT_FLOAT, PROPERTYID_CAMERA_LASTFOV, 90.0f),
                       PropertyValue<FLOAT>(penCamera, CEntityProperty::EPT_FLOAT, PROPERTYID_CAMERA_FOV, 90.0f), fLerp);
      const COLOR col0 = PropertyValue<COLOR>(penCamera, CEntityProperty::EPT_COLOR, PROPERTYID_CAMERA_BLEND0, 0);
      const COLOR col1 = PropertyValue<COLOR>(penCamera, CEntityProperty::EPT_COLOR, PROPERTYID_CAMERA_BLEND1, 0);
      const FLOAT tmFade = PropertyValue<FLOAT>(penCamera, CEntityProperty::EPT_FLOAT, PROPERTYID_CAMERA_FADETIME, 0.0f);
      const FLOAT tmStart = PropertyValue<FLOAT>(penCamera, CEntityProperty::EPT_FLOAT, PROPERTYID_CAMERA_FADESTART, 0.0f);
      colBlend = col0;
      if (tmFade > 0.001f) {
        colBlend = LerpColor(col0, col1, Clamp((_pTimer->GetLerpedCurrentTick() - tmStart) / tmFade, 0.0f, 1.0f));
      }
    } else if (plr_bEnablePlayerFOVFix == 1) {
      fFOV *= _fPlayerFOVAdjuster;
    }

    CPerspectiveProjection3D prView;
    prView.ppr_fFOVWidth = fFOV;
    const FLOAT fW = (FLOAT)pdp->dp_pixWidth, fH = (FLOAT)pdp->dp_pixHeight;
    prView.pr_boxScreen = FLOATaabbox2D(FLOAT2D(fW < 0.0f ? fW : 0.0f, fH < 0.0f ? fH : 0.0f),
                                        FLOAT2D(fW > 0.0f ? fW : 0.0f, fH > 0.0f ? fH : 0.0f));
    plr_fFrontClipDistance = Clamp(plr_fFrontClipDistance, 0.05f, 0.5f);
    prView.pr_fNearClipDistance = plr_fFrontClipDistance;
    if (iViewKind == PVT_FIRSTPERSON && m_psState == PS_SWIM) {
      prView.pr_fNearClipDistance *= 0.6666f;
    }
    prView.pr_fAspectRatio = 1.0f;
    prView.pr_plViewer = plViewer;
    prView.pr_plObject = CPlacement3D(FLOAT3D(0.0f, 0.0f, 0.0f), ANGLE3D(0.0f, 0.0f, 0.0f));
    apr = prView;
    prPlayerProjection = apr.ap_Perspective;
    prPlayerProjection.Prepare();
  }

  // The viewpoint between the last tick's and this tick's.
  CPlacement3D LerpedViewpoint(void)
  {
    CPlacement3D plView;
    plView.Lerp(en_plLastViewpoint, en_plViewpoint, _pTimer->tm_fLerp);
    return plView;
  }

  // The eyes' absolute placement for this frame, or the death or third-person view's.
  void GetLerpedAbsoluteViewPlacement(CPlacement3D &plView)
  {
    if (!(m_ulFlags & PLF_INITIALIZED)) {
      plView = GetPlacement();
      _bDiscard3rdView = FALSE;
      return;
    }
    CPlayer *pplTail = (CPlayer *)GetPredictionTail();
    const BOOL bSharpTurning = (GetSettings()->ps_ulFlags & PSF_SHARPTURNING) && _pNetwork->IsPlayerLocal(pplTail);
    plView = LerpedViewpoint();
    CPlayerAnimator *pan = GetPlayerAnimator();
    if (pan != NULL) {
      pan->ChangeView(plView);
      pan->BodyAndHeadOrientation(plView);
    }
    if (m_iViewState == PVT_FIRSTPERSON || _bDiscard3rdView) {
      CPlacement3D plPosition = GetLerpedPlacement();
      if (bSharpTurning) {
        // the turn the player made this frame, at once
        ANGLE3D aTurn = pplTail->m_aLocalRotation - pplTail->m_aLastRotation;
        if (m_ulFlags & PLF_ISZOOMING) {
          aTurn *= SniperTurnRatio();
        }
        plView.pl_aOrientation = pplTail->en_plViewpoint.pl_aOrientation + aTurn;
        plView.pl_aOrientation(2) = Clamp(plView.pl_aOrientation(2), -90.0f, 90.0f);
        plView.pl_aOrientation(3) = Clamp(plView.pl_aOrientation(3), -45.0f, 45.0f);
        plPosition.pl_aOrientation = ForcedBodyOrientation(pplTail);
      }
      plView.RelativeToAbsoluteSmooth(plPosition);
    } else if (m_iViewState == PVT_DEATHCAMERA) {
      if (m_penView != NULL) {
        plView = m_penView->GetLerpedPlacement();
      }
    } else if (m_iViewState == PVT_THIRDPERSON) {
      if (m_pen3rdPersonView != NULL) {
        plView = m_pen3rdPersonView->GetLerpedPlacement();
      }
    }
    _bDiscard3rdView = FALSE;
  }

  // The body's orientation for this frame with the turns the player did not make (rotating
  // brushes, gravity) spread smoothly over the tick; turns below 0.01 degrees are none.
  ANGLE3D ForcedBodyOrientation(CPlayer *pplTail)
  {
    FLOATmatrix3D mCurrent, mLast, mDesired;
    MakeRotationMatrixFast(mCurrent, pplTail->GetPlacement().pl_aOrientation);
    MakeRotationMatrixFast(mLast, pplTail->en_plLastPlacement.pl_aOrientation);
    MakeRotationMatrixFast(mDesired, pplTail->en_aDesiredRotation * CTimer::TickQuantum);
    mDesired = GetRotationMatrix() * mDesired * Transposed(GetRotationMatrix());
    const FLOATmatrix3D mForced = Transposed(mDesired) * mCurrent * Transposed(mLast);
    ANGLE3D aForced;
    DecomposeRotationMatrixNoSnap(aForced, mForced);
    if (fabsf(aForced(1)) < 0.01f && fabsf(aForced(2)) < 0.01f && fabsf(aForced(3)) < 0.01f) {
      aForced = ANGLE3D(0.0f, 0.0f, 0.0f);
    }
    FLOATquat3D qForced;
    qForced.FromEuler(aForced);
    const FLOATquat3D qFrame = Slerp(_pTimer->tm_fLerp, FLOATquat3D(), qForced);
    FLOATmatrix3D mFrame;
    qFrame.ToMatrix(mFrame);
    ANGLE3D aBody;
    DecomposeRotationMatrixNoSnap(aBody, mFrame * mDesired * mLast);
    return aBody;
  }

  // The entity the view is seen from: the eyes, or the death or third-person view while it is
  // farther than 2 units from them.
  CEntity *GetViewEntity(void)
  {
    CEntity *penView = NULL;
    if (m_iViewState == PVT_FIRSTPERSON) {
      penView = this;
    } else if (m_iViewState == PVT_DEATHCAMERA) {
      penView = m_penView;
    } else if (m_iViewState == PVT_THIRDPERSON) {
      penView = (m_ulFlags & PLF_ISZOOMING) ? (CEntity *)this : (CEntity *)m_pen3rdPersonView;
    }
    if (penView != NULL && penView != this && ((CPlayerView *)penView)->m_fDistance <= 2.0f) {
      penView = this;
    }
    return penView;
  }

  // The player's shake from its weapons and the world's earthquake added to a view.
  void ApplyShaking(CPlacement3D &plView)
  {
    const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
    if (m_tmShakeEnd > tmNow) {
      PlayerShakeOffsets(m_fShakeStrength, m_fShakeFrequency, tmNow, m_fShakeOffsetX, m_fShakeOffsetZ);
      plView.pl_vPosition(1) += m_fShakeOffsetX;
      plView.pl_vPosition(3) += m_fShakeOffsetZ;
    }
    CWorldSettingsController *pwsc = GetWSC(this);
    if (pwsc == NULL) {
      return;
    }
    ViewEarthquake ve;
    ve.ve_tmStart = pwsc->m_tmShakeStarted;
    ve.ve_vPos = pwsc->m_vShakePos;
    ve.ve_fFalloff = pwsc->m_fShakeFalloff;
    ve.ve_fFade = pwsc->m_fShakeFade;
    ve.ve_fIntensityY = pwsc->m_fShakeIntensityY;
    ve.ve_fFrequencyY = pwsc->m_fShakeFrequencyY;
    ve.ve_fIntensityB = pwsc->m_fShakeIntensityB;
    ve.ve_fFrequencyB = pwsc->m_fShakeFrequencyB;
    ve.ve_fIntensityZ = pwsc->m_fShakeIntensityZ;
    ve.ve_fFrequencyZ = pwsc->m_fShakeFrequencyZ;
    ve.ve_bFadeIn = pwsc->m_bShakeFadeIn;
    ApplyEarthquake(ve, tmNow, plView);
  }

  // The world's glare now, its strength in the alpha byte; 0 without one.
  COLOR GetWorldGlaring(void)
  {
    CWorldSettingsController *pwsc = GetWSC(this);
    if (pwsc == NULL) {
      return 0;
    }
    ViewGlare vg;
    vg.vg_tmStart = pwsc->m_tmGlaringStarted;
    vg.vg_tmEnd = pwsc->m_tmGlaringEnded;
    vg.vg_fFadeInRatio = pwsc->m_fGlaringFadeInRatio;
    vg.vg_fFadeOutRatio = pwsc->m_fGlaringFadeOutRatio;
    vg.vg_col = pwsc->m_colGlare;
    return GlareColor(vg, _pTimer->GetLerpedCurrentTick());
  }

  // What the view hears this frame, from that entity at that placement.
  void ListenFromEntity(CEntity *penListener, const CPlacement3D &plSound)
  {
    m_slListener.sli_vPosition = plSound.pl_vPosition;
    MakeRotationMatrixFast(m_slListener.sli_mRotation, plSound.pl_aOrientation);
    m_slListener.sli_vSpeed = en_vCurrentTranslation;
    m_slListener.sli_fVolume = 1.0f;
    m_slListener.sli_fFilter = m_psState == PS_DIVE ? 20.0f : 0.0f;
    m_slListener.sli_penEntity = penListener;
    CBrushSector *pbsc = penListener->GetSectorFromPoint(plSound.pl_vPosition);
    const INDEX iEnvironment = pbsc == NULL ? 0 : (INDEX)(pbsc->bsc_ulFlags2 & SECTOR_ENVIRONMENT_MASK);
    const CEnvironmentType &et = penListener->GetWorld()->wo_aetEnvironmentTypes[iEnvironment];
    m_slListener.sli_iEnvironmentType = et.et_iType;
    m_slListener.sli_fEnvironmentSize = et.et_fSize;
    _pSound->Listen(m_slListener);
  }

  // The level's overlays that show now, in their order.
  void RenderWorldOverlays(CDrawPort *pdp)
  {
    RenderScroll(pdp);
    RenderTextFX(pdp);
    RenderCredits(pdp);
    RenderHudPicFX(pdp);
  }
  // A holder the controller keeps as showing now, when it is of that class: a saved game may
  // name an entity of another class there.
  static CEntity *HolderOfClass(CEntity *pen, const char *strClass)
  {
    return pen != NULL && IsOfClass(pen, strClass) ? pen : NULL;
  }
  void RenderScroll(CDrawPort *pdp)
  {
    CWorldSettingsController *pwsc = GetWSC(this);
    CEntity *pen = pwsc == NULL ? NULL : HolderOfClass(pwsc->m_penScrollHolder, "ScrollHolder");
    if (pen != NULL) {
      CScrollHolder::Credits_Render((CScrollHolder *)pen, pdp);
    }
  }
  void RenderTextFX(CDrawPort *pdp)
  {
    CWorldSettingsController *pwsc = GetWSC(this);
    CEntity *pen = pwsc == NULL ? NULL : HolderOfClass(pwsc->m_penTextFXHolder, "TextFXHolder");
    if (pen != NULL) {
      CTextFXHolder::TextFX_Render((CTextFXHolder *)pen, pdp);
    }
  }
  void RenderCredits(CDrawPort *pdp)
  {
    CWorldSettingsController *pwsc = GetWSC(this);
    CEntity *pen = pwsc == NULL ? NULL : HolderOfClass(pwsc->m_penCreditsHolder, "CreditsHolder");
    if (pen != NULL) {
      CCreditsHolder::Credits_Render((CCreditsHolder *)pen, pdp);
    }
  }
  void RenderHudPicFX(CDrawPort *pdp)
  {
    CWorldSettingsController *pwsc = GetWSC(this);
    CEntity *pen = pwsc == NULL ? NULL : HolderOfClass(pwsc->m_penHudPicFXHolder, "HudPicHolder");
    if (pen != NULL) {
      CHudPicHolder::HudPic_Render((CHudPicHolder *)pen, pdp);
    }
  }

  // Over the rendered world: the weapon, the chainsaw's sprays, the crosshair, the damage and
  // glare blends, and the HUD (another player's while snooping at it).
  void RenderHUD(CPerspectiveProjection3D &prProjection, CDrawPort *pdp, FLOAT3D vViewerLightDirection,
                 COLOR colViewerLight, COLOR colViewerAmbient, BOOL bRenderWeapon, INDEX iEye)
  {
    const CPlacement3D plViewerOld = prProjection.pr_plViewer;
    const INDEX bRenderModels = _pShell->GetINDEX("gfx_bRenderModels");
    CPlayerWeapons *pwpn = GetPlayerWeapons();
    const BOOL bSniping = pwpn != NULL && pwpn->m_bSniping;
    if (pwpn != NULL && !bSniping && bRenderModels && hud_bShowWeapon) {
      pwpn->RenderWeaponModel(prProjection, pdp, vViewerLightDirection, colViewerLight, colViewerAmbient, bRenderWeapon,
                              iEye);
    }
    if (m_iViewState == PVT_FIRSTPERSON) {
      prProjection.pr_plViewer = plViewerOld;
      prProjection.Prepare();
      CAnyProjection3D aprParticles;
      aprParticles = prProjection;
      Stereo_AdjustProjection(*aprParticles, iEye, 1.0f);
      Particle_PrepareSystem(pdp, aprParticles);
      Particle_PrepareEntity(2.0f, FALSE, FALSE, this);
      RenderChainsawParticles(FALSE);
      Particle_EndSystem(TRUE);
    }
    // the crosshair, seen from the third-person camera or the eyes
    CPlacement3D plCrosshair;
    BOOL bCrosshair = FALSE;
    if (m_iViewState == PVT_THIRDPERSON && m_pen3rdPersonView != NULL) {
      plCrosshair = m_pen3rdPersonView->GetPlacement();
      bCrosshair = TRUE;
    } else if (m_iViewState == PVT_FIRSTPERSON) {
      plCrosshair = en_plViewpoint;
      plCrosshair.RelativeToAbsolute(GetPlacement());
      bCrosshair = TRUE;
    }
    if (bCrosshair && pwpn != NULL && !bSniping && (GetFlags() & ENF_ALIVE)) {
      pwpn->RenderCrosshair(prProjection, pdp, plCrosshair);
    }
    // the wound's red in the eyes, and the world's glare
    CPlayer *pplTail = (CPlayer *)GetPredictionTail();
    const BOOL bWoundTick = _pTimer->CurrentTick() - pplTail->m_tmLastWounded < 0.001f;
    const INDEX iRed = DamageRed(pplTail->m_fDamageAmount, bWoundTick);
    if (m_iViewState == PVT_FIRSTPERSON && iRed > 0) {
      pdp->dp_ulBlendRed += iRed * 255;
      pdp->dp_ulBlendAlpha += iRed;
    }
    AddGlare(pdp, GetWorldGlaring());
    pdp->BlendScreen();
    if (!hud_bShowInfo) {
      return;
    }
    const CPlayer *pplHUD = this;
    if (GetFlags() & ENF_PREDICTED) {
      pplHUD = (CPlayer *)GetPredictor();
    }
    BOOL bSnooping = FALSE;
    CPlayerWeapons *pwpnHUD = ((CPlayer *)pplHUD)->GetPlayerWeapons();
    if (pwpnHUD != NULL && _pTimer->CurrentTick() - pwpnHUD->m_tmLocalSnooping < plr_tmSnoopingTime) {
      // the HUD shows the target, and none without one; an entity that is no player (the
      // targeting may have moved on to one) has no HUD to show either
      CEntity *penTarget = pwpnHUD->m_penTargeting;
      pplHUD = IsDerivedFromClass(penTarget, "Player") ? (CPlayer *)penTarget : NULL;
      bSnooping = TRUE;
    }
    DrawHUD(pplHUD, pdp, bSnooping, this);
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

  /*------------------------------------------------------------------ damage */

  // Damage as the session, armour and power-ups leave it: an ignored damage has no effect at all.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &vHitPoint,
                     const FLOAT3D &vDirection)
  {
    const BOOL bSelf = penInflictor == this;
    if (bSelf && dmtType <= DMT_CHAINSAW) {
      if ((dmtType == DMT_EXPLOSION || dmtType == DMT_PROJECTILE || dmtType == DMT_CANNONBALL_EXPLOSION) &&
          GetSessionWord(SESSION_DIFFICULTY) <= 0) {
        return;
      }
      if (dmtType == DMT_CLOSERANGE || dmtType == DMT_CHAINSAW) {
        return;
      }
    }
    if (m_ulFlags & PLF_NOTCONNECTED) {
      return;
    }
    if (cht_bGod && CheatsEnabled()) {
      return;
    }
    const FLOAT tmNow = _pTimer->CurrentTick();
    // the power-up does not save from an abyss or a telefrag
    if (m_tmInvulnerability > tmNow && dmtType != DMT_ABYSS && dmtType != DMT_TELEPORT) {
      return;
    }
    const FLOAT tmProtection = GetSessionFloat(SESSION_SPAWN_PROTECTION);
    if (tmProtection > 0.0f && tmNow - m_tmSpawned < tmProtection) {
      return;
    }
    if (!GetSessionWord(SESSION_FRIENDLY_FIRE) && GetSessionWord(SESSION_COOPERATIVE) && !bSelf &&
        IsOfClass(penInflictor, "Player")) {
      return;
    }
    if (dmtType == DMT_HEAT && !(GetFlags() & ENF_ALIVE)) {
      return;
    }
    // one's own damage is never strengthened; a damage that is not a number would spoil the
    // health and the armour
    const FLOAT fStrength = GetSessionFloat(SESSION_DAMAGE_STRENGTH);
    FLOAT fDamage = fDamageAmmount * fStrength;
    if (bSelf && fStrength > 1.0f) {
      fDamage = fDamageAmmount;
    }
    if (!(fDamage > 0.0f) || !std::isfinite(fDamage)) {
      return;
    }
    // the armour takes two thirds, and the health what the armour could not
    FLOAT fHealthDamage = fDamage;
    if (dmtType != DMT_DROWNING) {
      const FLOAT fArmorDamage = fDamage * 2.0f / 3.0f;
      m_fArmor -= fArmorDamage;
      fHealthDamage = fDamage - fArmorDamage;
      if (m_fArmor < 0.0f) {
        fHealthDamage -= m_fArmor;
        m_fArmor = 0.0f;
      }
    }
    // a wound breaks into a cut-scene
    if (fHealthDamage > 0.0f && m_penCamera != NULL) {
      CEntityPointer *ppenOnBreak = PropertyByID<CEntityPointer>(m_penCamera, CEntityProperty::EPT_ENTITYPTR,
                                                                 PROPERTYID_CAMERA_ONBREAK);
      if (ppenOnBreak != NULL && *ppenOnBreak != NULL) {
        SendToTarget(*ppenOnBreak, EET_TRIGGER_EVENT, this);
      } else {
        m_penCamera = NULL;
      }
    }
    if (m_penActionMarker != NULL) {
      return;
    }
    DamageImpact(dmtType, fHealthDamage, vHitPoint, vDirection);
    CPlayerEntity::ReceiveDamage(penInflictor, dmtType, fHealthDamage, vHitPoint, vDirection);
    if (fDamage > 1.0f && (GetFlags() & ENF_ALIVE)) {
      m_fDamageAmount += fDamage;
      m_tmLastWounded = tmNow;
    }
    SpawnRangeSound(this, this, ST_PLAYER, 10.0f);
    if (dmtType == DMT_DROWNING) {
      m_soVoice.Set3DParameters(50.0f, 10.0f, 1.0f, 0.9f + 0.2f * FRnd());
      PlaySound(m_soVoice, GenderSound(SOUND_DROWN), SPF_3D);
      if (_pNetwork->IsPlayerLocal(this)) {
        IFeel_PlayEffect("WoundWater");
      }
      m_tmLastGaspSound = tmNow;
      PlaySound(m_soBubbles, SOUND_WATERBUBBLES, SPF_3D | SPF_VOLUMETRIC | SPF_LOCAL);
      m_soBubbles.Set3DParameters(25.0f, 5.0f, 2.0f, 0.5f + FRnd());
      SpawnBubbles(10 + INDEX(FRnd() * 10.0f));
    } else if (m_fDamageAmount > 1.0f && (GetFlags() & ENF_ALIVE)) {
      SLONG idSound = SOUND_WOUNDSTRONG;
      const char *strEffect = "WoundStrong";
      if (m_psState == PS_DIVE) {
        idSound = SOUND_WOUNDWATER;
        strEffect = "WoundWater";
      } else if (m_fDamageAmount < 5.0f) {
        idSound = SOUND_WOUNDWEAK;
        strEffect = "WoundWeak";
      } else if (m_fDamageAmount < 25.0f) {
        idSound = SOUND_WOUNDMEDIUM;
        strEffect = "WoundMedium";
      }
      if (tmNow - m_tmLastWoundSound > 1.0f) {
        m_tmLastWoundSound = tmNow;
        m_soVoice.Set3DParameters(50.0f, 10.0f, 1.0f, 0.9f + 0.2f * FRnd());
        PlaySound(m_soVoice, GenderSound(idSound), SPF_3D);
        if (_pNetwork->IsPlayerLocal(this)) {
          IFeel_PlayEffect(strEffect);
        }
      }
    }
  }

  // The push of a burst of hits and the blood it sprays.
  void DamageImpact(enum DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    if (dmtType == DMT_SPIKESTAB || dmtType == DMT_ABYSS || en_RenderType != RT_MODEL) {
      return;
    }
    fDamageAmmount = Clamp(fDamageAmmount, 0.0f, 5000.0f);
    FLOAT fKickDamage = fDamageAmmount;
    if (dmtType == DMT_EXPLOSION || dmtType == DMT_IMPACT || dmtType == DMT_CANNONBALL_EXPLOSION) {
      fKickDamage *= 1.5f;
    }
    if (dmtType == DMT_DROWNING || dmtType == DMT_CLOSERANGE || dmtType == DMT_CHAINSAW) {
      fKickDamage /= 10.0f;
    }
    // hits within three ticks add up into one burst
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (tmNow - m_tmLastDamage > 2.5f * CTimer::TickQuantum) {
      m_vDamage = FLOAT3D(0.0f, 0.0f, 0.0f);
    }
    m_tmLastDamage = tmNow;
    FLOAT3D vPush = vDirection;
    if (fabsf(vDirection(1)) + fabsf(vDirection(2)) + fabsf(vDirection(3)) <= 0.5f) {
      vPush = -en_vGravityDir;
    }
    const FLOAT3D vDamageOld = m_vDamage;
    m_vDamage += vPush * fKickDamage;
    FLOAT fMassFactor = 200.0f / ((const EntityInfo *)GetEntityInfo())->fMass;
    if (!(GetFlags() & ENF_ALIVE)) {
      fMassFactor /= 3.0f;
    }
    // the burst pushes with the root of its summed damage: the push so far is taken back; a burst
    // whose hits cancel pushes not at all
    if (dmtType != DMT_CLOSERANGE && dmtType != DMT_DROWNING && dmtType != DMT_IMPACT && dmtType != DMT_BRUSH &&
        dmtType != DMT_BURNING && dmtType != DMT_CHAINSAW) {
      const FLOAT fOld = vDamageOld.Length();
      if (fOld > 0.0f) {
        GiveImpulseTranslationAbsolute(-vDamageOld / sqrtf(fOld) * fMassFactor);
      }
      const FLOAT fNew = m_vDamage.Length();
      if (fNew > 0.0f) {
        GiveImpulseTranslationAbsolute(m_vDamage / sqrtf(fNew) * fMassFactor);
      }
    }
    m_fMaxDamageAmount = fDamageAmmount > m_fMaxDamageAmount ? fDamageAmmount : m_fMaxDamageAmount;
    if (tmNow - m_tmSpraySpawned > 7.5f * CTimer::TickQuantum || m_fSprayDamage + fDamageAmmount > 50.0f) {
      m_penSpray = CreateEntity(CPlacement3D(vHitPoint, ANGLE3D(0.0f, 0.0f, 0.0f)), CLASS_BLOOD_SPRAY);
      m_penSpray->SetParent(this);
      ESpawnSpray eSpawnSpray;
      eSpawnSpray.colTintColor = 0xFFFFFFFF;
      if (m_fMaxDamageAmount > 10.0f) {
        eSpawnSpray.fDamagePower = 3.0f;
      } else if (m_fSprayDamage + fDamageAmmount > 50.0f) {
        eSpawnSpray.fDamagePower = 2.0f;
      } else {
        eSpawnSpray.fDamagePower = 1.0f;
      }
      eSpawnSpray.sptType = SPT_BLOOD;
      eSpawnSpray.fSizeMultiplier = 1.0f;
      // the spray bounces off the body's side; a hit at the body's axis (the world's damage hits
      // at its position) has none
      const FLOAT3D vHitRelative = vHitPoint - GetPlacement().pl_vPosition;
      FLOAT3D vNormal = vHitRelative - en_vGravityDir * (vHitRelative % en_vGravityDir);
      const FLOAT fNormal = vNormal.Length();
      vNormal = fNormal == 0.0f ? FLOAT3D(0.0f, 0.0f, 0.0f) : vNormal / fNormal;
      vNormal(1) /= 5.0f;
      eSpawnSpray.vDirection = vDirection - vNormal * (2.0f * (vDirection % vNormal)) - en_vGravityDir * 0.5f;
      eSpawnSpray.penOwner = this;
      m_penSpray->Initialize(eSpawnSpray);
      m_tmSpraySpawned = tmNow;
      m_fSprayDamage = 0.0f;
      m_fMaxDamageAmount = 0.0f;
    }
    m_fSprayDamage += fDamageAmmount;
  }

  // Air bubbles in front of the mouth, into the ring of shells.
  void SpawnBubbles(INDEX ctBubbles)
  {
    for (INDEX iBubble = 0; iBubble < ctBubbles; iBubble++) {
      const FLOAT fX = (FRnd() - 0.5f) * 0.25f;
      const FLOAT fZ = FRnd() / 10.0f - 0.5f;
      CPlacement3D plBubble(FLOAT3D(fX, -0.25f, fZ), ANGLE3D(0.0f, 0.0f, 0.0f));
      plBubble.RelativeToAbsolute(en_plViewpoint);
      plBubble.RelativeToAbsolute(GetPlacement());
      FLOAT3D vSpeed;
      for (INDEX i = 1; i <= 3; i++) {
        vSpeed(i) = (FRnd() - 0.5f) * 0.25f;
      }
      AddBouble(plBubble.pl_vPosition, vSpeed);
    }
  }

  // Cheats act only outside automatic actions, where the session allows them.
  BOOL CheatsEnabled(void)
  {
    return m_penActionMarker == NULL && (GetSessionWord(SESSION_CHEATS) == 1 || GetSessionWord(SESSION_QUICKTEST));
  }

  void *GetEntityInfo(void)
  {
    switch (m_psState) {
      case PS_CROUCH: return (EntityInfo *)&eiPlayerCrouch;
      case PS_SWIM: case PS_DIVE: return (EntityInfo *)&eiPlayerSwim;
      default: { return (EntityInfo *)&eiPlayerGround; }
    }
  }

  /*------------------------------------------------------------------ items and messages */

  // Whether the player takes what an item offers.
  BOOL ReceiveItem(const CEntityEvent &ee)
  {
    const SLONG slEvent = ee.ee_slEvent;
    if (slEvent == EVENTCODE_EHealth) {
      const EHealth &eHealth = (const EHealth &)ee;
      return ReceivePoints(en_fHealth, eHealth.fHealth, eHealth.bOverTopHealth ? MaxHealth() : TopHealth(),
                           Translate("ETRSHealth", 4));
    }
    if (slEvent == EVENTCODE_EArmor) {
      const EArmor &eArmor = (const EArmor &)ee;
      return ReceivePoints(m_fArmor, eArmor.fArmor, eArmor.bOverTopArmor ? MaxArmor() : TopArmor(),
                           Translate("ETRSArmor", 4));
    }
    // weapons and ammunition are the weapons' to take
    CPlayerWeapons *pwpn = GetPlayerWeapons();
    if (slEvent == EVENTCODE_EWeaponItem) {
      return pwpn != NULL && pwpn->ReceiveWeapon(ee);
    }
    if (slEvent == EVENTCODE_EAmmoItem) {
      return pwpn != NULL && pwpn->ReceiveAmmo(ee);
    }
    if (slEvent == EVENTCODE_EAmmoPackItem) {
      return pwpn != NULL && pwpn->ReceivePackAmmo(ee);
    }
    if (slEvent == EVENTCODE_EKey) {
      return ReceiveKey(((const EKey &)ee).kitType);
    }
    if (slEvent == EVENTCODE_EMessageItem) {
      ReceiveComputerMessage(((const EMessageItem &)ee).fnmMessage, CMM_INCOMING);
      ItemPicked(Translate("ETRSAncient papyrus", 4), 0.0f);
      return TRUE;
    }
    if (slEvent == EVENTCODE_EPowerUp) {
      return ReceivePowerUp(((const EPowerUp &)ee).puitType);
    }
    return FALSE;
  }

  // Health or armour up to a limit: taken only when it comes to more (at 99.5 health a health item
  // still gives the half point that is missing); each point given is also mana.
  BOOL ReceivePoints(FLOAT &fValue, FLOAT fAmount, FLOAT fLimit, const CTString &strName)
  {
    if (!std::isfinite(fAmount)) {
      return FALSE;
    }
    const FLOAT fNew = fValue + fAmount < fLimit ? fValue + fAmount : fLimit;
    if (!(fNew > fValue)) {
      return FALSE;
    }
    fValue = fNew;
    ItemPicked(strName, fAmount);
    // the mana saturates at its largest value
    const FLOAT fMana = Clamp(fAmount, -2147483520.0f, 2147483520.0f);
    const SQUAD llMana = SQUAD(m_iMana) + SQUAD(INDEX(fMana));
    m_iMana = INDEX(Clamp(llMana, SQUAD(-2147483647 - 1), SQUAD(2147483647)));
    m_fPickedMana += fAmount;
    return TRUE;
  }

  // A key the player does not hold yet; four kinds open nothing and are never held, nor does a
  // kind past the 32 bits of the keys.
  BOOL ReceiveKey(INDEX iKey)
  {
    if (m_penActionMarker != NULL) {
      return FALSE;
    }
    ULONG ulKey = 0;
    if (iKey >= 0 && iKey < 32 && iKey != 4 && iKey != 5 && iKey != 6 && iKey != 8) {
      ulKey = ULONG(1) << iKey;
    }
    if (ULONG(m_ulKeys) & ulKey) {
      return FALSE;
    }
    m_ulKeys = INDEX(ULONG(m_ulKeys) | ulKey);
    const CTString strKey = GetKeyName(iKey);
    ItemPicked(strKey, 0.0f);
    if (GetSessionWord(SESSION_COOPERATIVE) && !GetSessionWord(SESSION_SINGLEPLAYER)) {
      CPrintF(TranslateConst("^cFFFFFF%s - %s^r\n", 0), (const char *)en_pcCharacter.GetNameForConsole(),
              (const char *)strKey);
    }
    return TRUE;
  }

  // The five power-ups; any other type gives nothing.
  BOOL ReceivePowerUp(INDEX iType)
  {
    const FLOAT tmNow = _pTimer->CurrentTick();
    switch (iType) {
      case PUIT_INVISIB:
        m_tmInvisibility = tmNow + m_tmInvisibilityMax;
        ItemPicked(Translate("ETRS^cABE3FFInvisibility", 4), 0.0f);
        return TRUE;
      case PUIT_INVULNER:
        m_tmInvulnerability = tmNow + m_tmInvulnerabilityMax;
        ItemPicked(Translate("ETRS^c00B440Invulnerability", 4), 0.0f);
        return TRUE;
      case PUIT_DAMAGE:
        m_tmZelkorDamage = tmNow + m_tmZelkorDamageMax;
        ItemPicked(Translate("ETRS^cFF0000Zelkor Damage!", 4), 0.0f);
        return TRUE;
      case PUIT_SPEED:
        m_tmZelkorSpeed = tmNow + m_tmZelkorSpeedMax;
        ItemPicked(Translate("ETRS^cFF9400Zelkor Speed", 4), 0.0f);
        return TRUE;
      case PUIT_BOMB: {
        m_iZelkorBombCount += 1;
        ItemPicked(Translate("ETRS^cFF0000Zelkor Bomb!", 4), 0.0f);
        if (GetSessionWord(SESSION_COOPERATIVE)) {
          EComputerMessage eMessage;
          eMessage.fnmMessage = ComputerMessageFile("DataMP\\Messages\\Weapons\\zelkorbomb.txt");
          SendEvent(eMessage);
        }
        return TRUE;
      }
      // a type above the five is refused; one below them (a world file's) is taken and gives nothing
      default: { return iType < 0; }
    }
  }

  BOOL HasMessage(const CTFileName &fnmMessage)
  {
    const ULONG ulHash = fnmMessage.GetHash();
    for (INDEX iMsg = 0; iMsg < m_acmiMessages.Count(); iMsg++) {
      if (m_acmiMessages[iMsg].cmi_ulHash == ulHash && m_acmiMessages[iMsg].cmi_fnmFileName == fnmMessage) {
        return TRUE;
      }
    }
    return FALSE;
  }

  // A new message for the computer: counted unread unless it arrives read, and announced when asked.
  void ReceiveComputerMessage(const CTFileName &fnmMessage, ULONG ulFlags)
  {
    if (HasMessage(fnmMessage)) {
      return;
    }
    CCompMessageID &cmi = m_acmiMessages.Push();
    cmi.NewMessage(fnmMessage);
    cmi.cmi_bRead = (ulFlags & CMM_READ) != 0;
    if (cmi.cmi_bRead) {
      return;
    }
    m_ctUnreadMessages++;
    cmp_bUpdateInBackground = TRUE;
    if (ulFlags & CMM_INCOMING) {
      m_tmMessageArrivalEnd = _pTimer->CurrentTick() + 2.0f;
      m_soMessage.Set3DParameters(25.0f, 5.0f, 1.0f, 1.0f);
      PlaySound(m_soMessage, SOUND_INFO, SPF_3D | SPF_VOLUMETRIC | SPF_LOCAL);
    }
  }

  void SayVoiceMessage(const CTFileName &fnmMessage)
  {
    if (GetSettings()->ps_ulFlags & PSF_NOQUOTES) {
      return;
    }
    SetSpeakMouthPitch();
    PlaySound(m_soVoiceMessage, fnmMessage, SPF_3D | SPF_VOLUMETRIC);
  }
  void SetSpeakMouthPitch(void)
  {
    m_soVoiceMessage.Set3DParameters(50.0f, 10.0f, 2.0f, 1.0f);
  }
  void SetDefaultMouthPitch(void)
  {
    m_soVoice.Set3DParameters(50.0f, 10.0f, 1.0f, 1.0f);
  }
  void SetRandomMouthPitch(FLOAT fMin, FLOAT fMax)
  {
    m_soVoice.Set3DParameters(50.0f, 10.0f, 1.0f, fMin + (fMax - fMin) * FRnd());
  }

  // Every message file below a folder.
  void CheatAllMessagesDir(const CTString &strDir, ULONG ulFlags)
  {
    CDynamicStackArray<CTFileName> afnmDir;
    MakeDirList(afnmDir, CTString(CTFileName::convertFromWin32(strDir.str_String)), "*.txt", DIRLIST_RECURSIVE);
    for (INDEX i = 0; i < afnmDir.Count(); i++) {
      ReceiveComputerMessage(afnmDir[i], ulFlags);
    }
  }
  void CheatAllMessages(void)
  {
    for (INDEX iDir = 0; iDir < 7; iDir++) {
      CheatAllMessagesDir(_astrCheatMessageDirs[iDir], 0);
    }
  }

  void PlayLightAnim(INDEX iAnim, ULONG ulFlags)
  {
    if (m_aoLightAnimation.GetData() != NULL) {
      m_aoLightAnimation.PlayAnim(iAnim, ulFlags);
    }
  }

  // The level's music holder, looked up once.
  void FindMusicHolder(void)
  {
    if (m_penMusicHolder == NULL) {
      m_penMusicHolder = _pNetwork->GetEntityWithName("MusicHolder", 0);
    }
  }

  // A level's statistics start empty; what it offers is counted into the level's and the game's totals.
  void UpdateLevelStats(void)
  {
    memset(&m_stLevel, 0, sizeof(m_stLevel));
    CMusicHolder *pmh = MusicHolderOf(m_penMusicHolder);
    if (pmh == NULL) {
      return;
    }
    if (pmh->m_ctLevelEnemies == 0) {
      pmh->CountEnemies();
    }
    m_stLevelTotal.ps_iKills = pmh->m_ctLevelEnemies;
    m_stGameTotal.ps_iKills += pmh->m_ctLevelEnemies;
    m_stLevelTotal.ps_iSecrets = pmh->m_ctLevelSecrets;
    m_stGameTotal.ps_iSecrets += pmh->m_ctLevelSecrets;
  }

  // Enemies are fighting a player now.
  BOOL IsFuss(void)
  {
    CMusicHolder *pmh = MusicHolderOf(m_penMusicHolder);
    return pmh != NULL && pmh->m_cenFightingEnemies.Count() > 0;
  }

  CEntity *GetActionMarker(void)
  {
    return m_penActionMarker;
  }

  /*------------------------------------------------------------------ moving */

  void PreMoving(void)
  {
    if (GetPlayerAnimator() != NULL) {
      GetPlayerAnimator()->StoreLast();
    }
    CPlayerEntity::PreMoving();
  }

  void DoMoving(void)
  {
    CPlayerEntity::DoMoving();
    if (GetPlayerAnimator() != NULL) {
      GetPlayerAnimator()->AnimateBanking();
    }
    if (m_penView != NULL) {
      ((CMovableEntity &)*m_penView).DoMoving();
    }
    if (m_pen3rdPersonView != NULL) {
      ((CMovableEntity &)*m_pen3rdPersonView).DoMoving();
    }
  }

  // Mana for standing still, health for tourists, and a tick without an action leaves the
  // player unconnected.
  void PostMoving(void)
  {
    CPlayerEntity::PostMoving();
    SetFlags(GetFlags() & ~ENF_ATREST);
    if (GetPlayerAnimator() != NULL) {
      GetPlayerAnimator()->AnimateSoftEyes();
    }
    if (GetFlags() & ENF_ALIVE) {
      const FLOAT fSpeed = en_vCurrentTranslation.Length();
      const FLOAT fMana = Clamp(1.0f - fSpeed / 20.0f, 0.0f, 1.0f) * 20.0f * _pTimer->TickQuantum + m_fManaFraction;
      const INDEX iMana = (INDEX)fMana;
      m_iMana += iMana;
      m_fManaFraction = fMana - iMana;
      if (GetSessionWord(SESSION_DIFFICULTY) == -1 && en_fHealth < TopHealth()) {
        en_fHealth = Clamp(en_fHealth + _pTimer->TickQuantum, 0.0f, TopHealth());
      }
    }
    CPlayerWeapons *pwpn = GetPlayerWeapons();
    if (pwpn != NULL) {
      pwpn->UpdateTargetingInfo();
    }
    if (m_pen3rdPersonView != NULL) {
      ((CMovableEntity &)*m_pen3rdPersonView).PostMoving();
    }
    if (m_penView != NULL) {
      ((CMovableEntity &)*m_penView).PostMoving();
    }
    if (!(m_ulFlags & PLF_APPLIEDACTION)) {
      SetUnconnected();
    }
    m_ulFlags &= ~PLF_APPLIEDACTION;
  }

  /*------------------------------------------------------------------ actions */

  void PreapplyAction(const CPlayerAction &paAction)
  {
  }

  void ApplyAction(const CPlayerAction &paOriginal, FLOAT tmLatency)
  {
    if (!(m_ulFlags & PLF_INITIALIZED)) {
      return;
    }
    SetConnected();
    m_ulFlags |= PLF_APPLIEDACTION;

    // the action comes from the network: what is not a number moves and turns nothing
    CPlayerAction paAction = paOriginal;
    for (INDEX i = 1; i <= 3; i++) {
      FiniteOrZero(paAction.pa_vTranslation(i));
      FiniteOrZero(paAction.pa_aRotation(i));
      FiniteOrZero(paAction.pa_aViewRotation(i));
    }
    // absolute angles to this tick's turn, in degrees a second; the raised scope slows it
    ANGLE3D aDelta = paAction.pa_aRotation - m_aLastRotation;
    ANGLE3D aDeltaView = paAction.pa_aViewRotation - m_aLastViewRotation;
    if (m_ulFlags & PLF_ISZOOMING) {
      const FLOAT fRatio = SniperTurnRatio();
      aDelta *= fRatio;
      aDeltaView *= fRatio;
    }
    m_aLastRotation = paAction.pa_aRotation;
    m_aLastViewRotation = paAction.pa_aViewRotation;
    paAction.pa_aRotation = aDelta / _pTimer->TickQuantum;
    paAction.pa_aViewRotation = aDeltaView / _pTimer->TickQuantum;

    CEntity *penMe = IsPredictor() ? GetPredicted() : this;
    if (!_pNetwork->IsPlayerLocal(penMe)) {
      SetPredictable(TRUE);
    }
    if (!IsPredictor()) {
      CheckGameEnd();
    }
    ClampTranslation(paAction.pa_vTranslation);

    m_ulButtonsNow = paAction.pa_ulButtons;
    m_ulButtonsBefore = m_ulLastButtons;
    m_ulButtonsPressed = m_ulButtonsNow & ~m_ulButtonsBefore;
    m_ulButtonsReleased = ~m_ulButtonsNow & m_ulButtonsBefore;
    m_ulLastButtons = m_ulButtonsNow;
    en_plLastViewpoint = en_plViewpoint;

    ZoomSniperWhileHeld();
    if (GetFlags() & ENF_ALIVE) {
      if (m_penActionMarker != NULL) {
        AutoActions(paAction);
      } else {
        AliveActions(paAction);
      }
    } else {
      DeathActions(paAction);
    }
    CheckMessageHint();
    if (CheatsAllowed()) {
      Cheats();
    }
    GoToMarkerCheat();
    UpdateLatency(tmLatency);
    CheckHighScore();
  }

  // A component that is not a finite number becomes 0.
  void FiniteOrZero(FLOAT &f)
  {
    if (!std::isfinite(f)) {
      f = 0.0f;
    }
  }

  // The scope's share of the unzoomed view; 1 without weapons or a sensible largest view angle.
  FLOAT SniperTurnRatio(void)
  {
    CPlayerWeapons *pwpn = GetPlayerWeapons();
    if (pwpn == NULL || !(pwpn->m_fSniperMaxFOV > 0.0f)) {
      return 1.0f;
    }
    return pwpn->m_fSniperFOV / pwpn->m_fSniperMaxFOV;
  }

  // The limits of a wanted translation; a walk has the would-fall test, a run none.
  void ClampTranslation(FLOAT3D &vTranslation)
  {
    vTranslation(1) = Clamp(vTranslation(1), -10.0f, 10.0f);
    vTranslation(2) = Clamp(vTranslation(2), -11.0f, 11.0f);
    vTranslation(3) = Clamp(vTranslation(3), -10.0f, 10.0f);
    const BOOL bWalking = fabsf(vTranslation(1)) < 5.0251255f && fabsf(vTranslation(3)) < 5.0251255f;
    en_fStepDnHeight = bWalking ? 1.5f : -1.0f;
    const FLOAT fLength = sqrtf(vTranslation(1) * vTranslation(1) + vTranslation(3) * vTranslation(3));
    if (fLength > 0.01f) {
      const FLOAT fScale = fLength > 10.0f ? 10.0f / fLength : 1.0f;
      vTranslation(1) *= fScale;
      vTranslation(3) *= fScale;
    }
  }

  // Cheats count in a game that allows them or a quick test, never during an automatic action.
  BOOL CheatsAllowed(void)
  {
    return (GetSessionWord(SESSION_CHEATS) == 1 || GetSessionWord(SESSION_QUICKTEST) != 0) && m_penActionMarker == NULL;
  }

  // The weapon in hand; WEAPON_NONE without weapons.
  INDEX WeaponInHand(void)
  {
    CPlayerWeapons *pwpn = GetPlayerWeapons();
    return pwpn == NULL ? WEAPON_NONE : (INDEX)pwpn->m_iCurrentWeapon;
  }

  BOOL SniperInHand(void)
  {
    return WeaponInHand() == WEAPON_SNIPER;
  }

  // The zoom sound on the scope, and the force feedback's zoom stopped for a local player.
  void EndSniperZoom(SLONG idSound)
  {
    PlaySound(m_soSniperZoom, idSound, SPF_3D);
    if (_pNetwork->IsPlayerLocal(this)) {
      IFeel_StopEffect("SniperZoom");
    }
  }

  // A held zoom button zooms the raised scope in until its smallest view angle.
  void ZoomSniperWhileHeld(void)
  {
    CPlayerWeapons *pwpn = GetPlayerWeapons();
    if (pwpn == NULL || !SniperInHand()) {
      return;
    }
    if (m_bSniperZoomHeld && (m_ulFlags & PLF_ISZOOMING)) {
      pwpn->m_fSniperFOVLast = pwpn->m_fSniperFOV;
      pwpn->m_fSniperFOV -= pwpn->m_fSniperZoomSpeed;
      if (pwpn->m_fSniperFOV < pwpn->m_fSniperMinFOV) {
        pwpn->m_fSniperFOVLast = pwpn->m_fSniperMinFOV;
        pwpn->m_fSniperFOV = pwpn->m_fSniperMinFOV;
        EndSniperZoom(SOUND_SILENCE);
      }
    }
    if (m_ulButtonsReleased & PLACT_SNIPER_ZOOM) {
      pwpn->m_fSniperFOVLast = pwpn->m_fSniperFOV;
      EndSniperZoom(SOUND_SILENCE);
    }
  }

  // Whether the time lies within two ticks of the moment, before or after it.
  BOOL IsDue(FLOAT tmMoment)
  {
    return fabsf(_pTimer->CurrentTick() - tmMoment) <= 2.0f * _pTimer->TickQuantum;
  }

  // A message that has arrived is announced a second later, once no enemy fights the player.
  void CheckMessageHint(void)
  {
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (IsDue(m_tmMessageArrivalEnd)) {
      m_tmMessageArrivalEnd = MESSAGE_NOTDUE;
      m_bMessageWaiting = TRUE;
      m_tmMessageHint = MESSAGE_NOTDUE;
    }
    if (m_bMessageWaiting && (m_penMusicHolder == NULL || !IsFuss())) {
      m_bMessageWaiting = FALSE;
      m_tmMessageHint = tmNow + 1.0f;
      m_tmMessageAnnounced = tmNow;
    }
    if (IsDue(m_tmMessageHint)) {
      m_bMessageWaiting = FALSE;
      m_tmMessageArrivalEnd = MESSAGE_NOTDUE;
      if (!m_bComputerOpened && GetSessionWord(SESSION_SINGLEPLAYER)) {
        PrintCenterMessage(this, this, TRANS("Press USE to read the message!"), 5.0f, MS_NONE);
      }
    }
  }

  // Rebirth at the start markers of the cheat's group; none there ends the cheat.
  void GoToMarkerCheat(void)
  {
    if (cht_iGoToMarker <= 0 || !(GetFlags() & ENF_ALIVE)) {
      return;
    }
    CTString strGroup;
    strGroup.PrintF("%d", cht_iGoToMarker);
    BOOL bFound = FALSE;
    CWorld *pwo = GetWorld();
    for (INDEX i = 0; pwo != NULL && i < pwo->wo_cenEntities.Count(); i++) {
      CEntity *pen = pwo->wo_cenEntities.Pointer(i);
      if (!IsOfClass(pen, "Player Marker")) {
        continue;
      }
      const CTString *pstrGroup = PropertyByID<CTString>(pen, CEntityProperty::EPT_STRING, PROPERTYID_PLAYERMARKER_GROUP);
      if (pstrGroup != NULL && *pstrGroup == strGroup) {
        bFound = TRUE;
        m_iLastViewState = m_iViewState;
        SendEvent(ERebirth());
      }
    }
    // without cooperative rules nothing else ends it
    if (!bFound || !GetSessionWord(SESSION_COOPERATIVE)) {
      cht_iGoToMarker = -1;
    }
  }

  void AliveActions(const CPlayerAction &paOriginal)
  {
    CPlayerAction paAction = paOriginal;
    if (m_penCamera != NULL) {
      paAction.pa_vTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
      paAction.pa_aRotation = ANGLE3D(0.0f, 0.0f, 0.0f);
      paAction.pa_aViewRotation = ANGLE3D(0.0f, 0.0f, 0.0f);
      if (m_ulButtonsPressed & (PLACT_FIRE | PLACT_USE)) {
        m_penCamera = NULL;
      }
    } else {
      ButtonsActions(paAction);
    }
    ActiveActions(paAction);
    const FLOAT tmSinceWounded = _pTimer->CurrentTick() - m_tmLastWounded;
    if (tmSinceWounded < 4.0f) {
      m_fDamageAmount *= 1.0f - 0.25f * tmSinceWounded;
    } else {
      m_fDamageAmount = 0.0f;
    }
  }

  void SelectWeapon(INDEX iWeapon)
  {
    if (m_penWeapons != NULL) {
      ESelectWeapon eSelect;
      eSelect.iWeapon = iWeapon;
      m_penWeapons->SendEvent(eSelect);
    }
  }

  void SendToWeapons(const CEntityEvent &ee)
  {
    if (m_penWeapons != NULL) {
      m_penWeapons->SendEvent(ee);
    }
  }

  void ButtonsActions(CPlayerAction &paAction)
  {
    const ULONG ulPressed = m_ulButtonsPressed;
    const ULONG ulReleased = m_ulButtonsReleased;
    // the scope is asked for at each button: the one before may have lowered it
    CPlayerWeapons *pwpn = GetPlayerWeapons();
    const INDEX iSelect = (ulPressed & PLACT_SELECT_WEAPON_MASK) >> PLACT_SELECT_WEAPON_SHIFT;
    if (iSelect != 0) {
      SelectWeapon(iSelect);
    }
    if (ulPressed & PLACT_WEAPON_NEXT) {
      if (pwpn != NULL && pwpn->m_bSniping) {
        ApplySniperZoom(0);
      } else {
        SelectWeapon(-1);
      }
    }
    if (ulPressed & PLACT_WEAPON_PREV) {
      if (pwpn != NULL && pwpn->m_bSniping) {
        ApplySniperZoom(1);
      } else {
        SelectWeapon(-2);
      }
    }
    if (ulPressed & PLACT_WEAPON_FLIP) {
      SelectWeapon(-3);
    }
    if (ulPressed & PLACT_FIRE) {
      SendToWeapons(EFireWeapon());
    }
    if (ulReleased & PLACT_FIRE) {
      SendToWeapons(EReleaseWeapon());
    }
    if (ulReleased & PLACT_RELOAD) {
      SendToWeapons(EReloadWeapon());
    }
    if (ulPressed & PLACT_FIREBOMB) {
      FireBomb();
    }
    if (ulPressed & PLACT_USE) {
      UsePressed(SniperInHand() ? FALSE : (ulPressed & PLACT_COMPUTER) != 0);
    } else if ((ulPressed & PLACT_USE_HELD) && SniperInHand()) {
      UsePressed(FALSE);
    } else if (ulPressed & PLACT_COMPUTER) {
      ComputerPressed();
    }
    if (ulPressed & PLACT_SNIPER_ZOOM) {
      m_bSniperZoomHeld = TRUE;
    }
    if (ulReleased & PLACT_SNIPER_ZOOM) {
      m_bSniperZoomHeld = FALSE;
    }
    if (ulPressed & PLACT_SNIPER_ZOOMIN) {
      ApplySniperZoom(1);
    }
    if (ulPressed & PLACT_SNIPER_ZOOMOUT) {
      ApplySniperZoom(0);
    }
    if (ulPressed & PLACT_3RD_PERSON_VIEW) {
      ChangePlayerView();
    }
    if (m_ulButtonsNow & PLACT_CENTER_VIEW) {
      const FLOAT fSpeed = -en_plViewpoint.pl_aOrientation(2) / _pTimer->TickQuantum;
      paAction.pa_aRotation(2) += Clamp(fSpeed, -900.0f, 900.0f);
    }
  }

  // The bomb power-up, at most once in 4 seconds.
  void FireBomb(void)
  {
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (m_iZelkorBombCount <= 0 || tmNow - m_tmZelkorBombFired <= 4.0f) {
      return;
    }
    m_iLastZelkorBombCount = m_iZelkorBombCount;
    m_iZelkorBombCount--;
    m_tmZelkorBombFired = tmNow;
    CEntity *penBomb = CreateEntity(GetPlacement(), CLASS_ZELKORBOMB);
    EZelkorBomb eBomb;
    eBomb.penOwner = this;
    penBomb->Initialize(eBomb);
  }

  // What lies under the crosshair: a switch, a message, or else the scope or the computer.
  void UsePressed(BOOL bOrComputer)
  {
    CPlayerWeapons *pwpn = GetPlayerWeapons();
    CEntity *penHit = pwpn != NULL ? (CEntity *)pwpn->m_penRayHit : NULL;
    const FLOAT fDistance = pwpn != NULL ? pwpn->m_fRayHitDistance : 0.0f;
    BOOL bSomethingUsed = FALSE;
    if (penHit != NULL && IsOfClass(penHit, "Moving Brush")) {
      CEntityPointer *ppenSwitch = PropertyByID<CEntityPointer>(penHit, CEntityProperty::EPT_ENTITYPTR, PROPERTYID_MOVINGBRUSH_SWITCH);
      if (ppenSwitch != NULL && *ppenSwitch != NULL) {
        penHit = *ppenSwitch;
      }
    }
    if (penHit != NULL && IsOfClass(penHit, "Switch") && fDistance < 2.0f &&
        PropertyValue<BOOL>(penHit, CEntityProperty::EPT_BOOL, PROPERTYID_SWITCH_USEABLE, FALSE)) {
      SendToTarget(penHit, EET_TRIGGER_EVENT, this);
      bSomethingUsed = TRUE;
    }
    if (penHit != NULL && IsOfClass(penHit, "MessageHolder") &&
        fDistance < PropertyValue<FLOAT>(penHit, CEntityProperty::EPT_FLOAT, PROPERTYID_MESSAGEHOLDER_DISTANCE, 0.0f) &&
        PropertyValue<BOOL>(penHit, CEntityProperty::EPT_BOOL, PROPERTYID_MESSAGEHOLDER_ACTIVE, FALSE)) {
      const CTFileName fnmMessage = PropertyValue<CTFileName>(penHit, CEntityProperty::EPT_FILENAME,
                                                              PROPERTYID_MESSAGEHOLDER_MESSAGE, CTFileName(CTString("")));
      if (!HasMessage(fnmMessage)) {
        ReceiveComputerMessage(fnmMessage, CMM_INCOMING);
        return;
      }
    }
    if (!bOrComputer || bSomethingUsed) {
      if (!bSomethingUsed && pwpn != NULL && pwpn->m_iCurrentWeapon == WEAPON_SNIPER &&
          pwpn->m_iWantedWeapon == WEAPON_SNIPER) {
        ToggleSniperScope(*pwpn);
      }
      return;
    }
    ComputerPressed();
  }

  void ToggleSniperScope(CPlayerWeapons &wpn)
  {
    if (wpn.m_bSniping) {
      m_ulFlags &= ~PLF_ISZOOMING;
      wpn.m_bSniping = FALSE;
      wpn.m_fSniperFOV = wpn.m_fSniperFOVLast = wpn.m_fSniperMaxFOV;
      EndSniperZoom(SOUND_SILENCE);
    } else {
      wpn.m_bSniping = TRUE;
      m_ulFlags |= PLF_ISZOOMING;
      wpn.m_fSniperFOV = wpn.m_fSniperFOVLast = wpn.m_fMinimumZoomFOV;
      PlaySound(m_soSniperZoom, SOUND_SNIPER_ZOOM, SPF_LOOP | SPF_3D);
      if (_pNetwork->IsPlayerLocal(this)) {
        IFeel_PlayEffect("SniperZoom");
      }
    }
  }

  void ComputerPressed(void)
  {
    if (cmp_ppenPlayer == NULL && _pNetwork->IsPlayerLocal(this)) {
      cmp_ppenPlayer = this;
    }
    m_bComputerOpened = TRUE;
    m_tmMessageArrivalEnd = MESSAGE_NOTDUE;
    m_bMessageWaiting = FALSE;
    m_tmMessageHint = MESSAGE_NOTDUE;
  }

  // One step of the raised scope's zoom: 1 in, 0 out.
  void ApplySniperZoom(BOOL bZoomIn)
  {
    CPlayerWeapons *pwpn = GetPlayerWeapons();
    if (pwpn == NULL || !SniperInHand() || !pwpn->m_bSniping) {
      return;
    }
    BOOL bChanged = FALSE;
    if (pwpn->SniperZoomDiscrete(bZoomIn, bChanged)) {
      m_ulFlags |= PLF_ISZOOMING;
      if (bChanged) {
        PlaySound(m_soSniperZoom, SOUND_SNIPER_QZOOM, SPF_3D);
      }
    } else {
      m_ulFlags &= ~PLF_ISZOOMING;
      EndSniperZoom(SOUND_SILENCE);
    }
  }

  // Between the eyes and the third-person view.
  void ChangePlayerView(void)
  {
    if (m_iViewState == PVT_3RDPERSONVIEW) {
      if (m_pen3rdPersonView != NULL) {
        m_pen3rdPersonView->SendEvent(EEnd());
      }
      m_pen3rdPersonView = NULL;
      m_iViewState = PVT_PLAYEREYES;
    } else if (m_iViewState == PVT_PLAYEREYES) {
      if (m_pen3rdPersonView == NULL) {
        m_pen3rdPersonView = CreateEntity(GetPlacement(), CLASS_PLAYER_VIEW);
        EViewInit eInit;
        eInit.penOwner = this;
        eInit.penCamera = NULL;
        eInit.vtView = VT_THIRDPERSON;
        eInit.bFixed = FALSE;
        m_pen3rdPersonView->Initialize(eInit);
      }
      m_iViewState = PVT_3RDPERSONVIEW;
    }
  }

  // The beep of a power-up running out.
  void PlayPowerUpSound(void)
  {
    m_soPowerUpBeep.Set3DParameters(50.0f, 10.0f, 4.0f, 1.0f);
    PlaySound(m_soPowerUpBeep, SOUND_POWERUP_BEEP, SPF_3D | SPF_VOLUMETRIC | SPF_LOCAL);
  }

  void RoundViewAngle(ANGLE &aViewAngle, ANGLE aRound)
  {
    aViewAngle = Clamp(aViewAngle, -aRound, aRound);
  }

  /*------------------------------------------------------------------ movement */

  // A move into a state takes place only when its collision box fits now.
  BOOL ChangeState(PlayerState psNew, INDEX iBox, FLOAT fEyeHeight)
  {
    if (!ChangeCollisionBoxIndexNow(iBox)) {
      return FALSE;
    }
    m_psState = psNew;
    en_plViewpoint.pl_vPosition(2) = fEyeHeight;
    return TRUE;
  }

  void DoStand(void)
  {
    const PlayerState psOld = m_psState;
    if (ChangeState(PS_STAND, 0, 1.9f) && GetPlayerAnimator() != NULL) {
      if (psOld == PS_CROUCH) {
        GetPlayerAnimator()->Rise();
      } else {
        GetPlayerAnimator()->Stand();
      }
    }
  }

  // In water, standing up instead.
  void DoCrouch(void)
  {
    if (m_psState == PS_SWIM || m_psState == PS_DIVE) {
      DoStand();
      return;
    }
    if (ChangeState(PS_CROUCH, 1, 0.7f) && GetPlayerAnimator() != NULL) {
      GetPlayerAnimator()->Crouch();
    }
  }

  void DoSwim(void)
  {
    if (ChangeState(PS_SWIM, 3, 0.4f)) {
      ChangeCollisionBoxIndexWhenPossible(2);
      m_tmSwimStart = _pTimer->CurrentTick();
      if (GetPlayerAnimator() != NULL) {
        GetPlayerAnimator()->Swim();
      }
    }
  }

  void DoDive(void)
  {
    if (ChangeState(PS_DIVE, 3, 0.0f)) {
      ChangeCollisionBoxIndexWhenPossible(2);
      if (GetPlayerAnimator() != NULL) {
        GetPlayerAnimator()->Swim();
      }
    }
  }

  void DoFall(void)
  {
    if (ChangeState(PS_FALL, 0, 1.9f) && GetPlayerAnimator() != NULL) {
      GetPlayerAnimator()->Fall();
    }
  }

  // Whether a content type of the world is one to swim in; the index, which a saved game holds
  // until the next move finds it anew, is checked against the table.
  BOOL IsSwimmable(INDEX iContent)
  {
    CWorld *pwo = GetWorld();
    if (iContent < 0 || iContent >= pwo->wo_actContentTypes.Count()) {
      return FALSE;
    }
    return (pwo->wo_actContentTypes[iContent].ct_ulFlags & CTF_SWIMABLE) != 0;
  }

  // The state the contents around the player and the up control ask for.
  PlayerState WantedState(const FLOAT3D &vTranslation)
  {
    const BOOL bTopInWater = IsSwimmable(en_iUpContent) && en_fImmersionFactor <= 0.99f;
    const BOOL bBottomInWater = IsSwimmable(en_iDnContent) && en_fImmersionFactor >= 0.5f;
    if (bTopInWater || bBottomInWater) {
      m_ulFlags |= PLF_JUMPALLOWED;
      return bTopInWater || en_fImmersionFactor >= 0.99f ? PS_DIVE : PS_SWIM;
    }
    if (en_penReference != NULL) {
      m_fFallTime = 0.0f;
    } else {
      m_fFallTime += _pTimer->TickQuantum;
    }
    if (vTranslation(2) < 0.1f) {
      m_ulFlags |= PLF_JUMPALLOWED;
    }
    if (m_fFallTime >= 0.5f) {
      return PS_FALL;
    }
    return vTranslation(2) < -0.01f ? PS_CROUCH : PS_STAND;
  }

  void ChangeToState(PlayerState psWanted)
  {
    switch (psWanted) {
      case PS_STAND: DoStand(); break;
      case PS_CROUCH: DoCrouch(); break;
      case PS_SWIM: DoSwim(); break;
      case PS_DIVE: DoDive(); break;
      case PS_FALL: DoFall(); break;
      default: break;
    }
  }

  BOOL IsInWater(PlayerState ps)
  {
    return ps == PS_SWIM || ps == PS_DIVE;
  }

  // The sounds of a state that really changed.
  void StateChangeSounds(PlayerState psOld)
  {
    const FLOAT tmNow = _pTimer->CurrentTick();
    const BOOL bLocal = _pNetwork->IsPlayerLocal(this);
    if (!IsInWater(psOld) && IsInWater(m_psState)) {
      PlaySound(m_soWater, GenderSound(SOUND_WATER_ENTER), SPF_3D);
    } else if (IsInWater(psOld) && !IsInWater(m_psState)) {
      PlaySound(m_soWater, GenderSound(SOUND_WATER_LEAVE), SPF_3D);
      m_tmOutOfWater = tmNow;
    } else if (psOld == PS_SWIM && m_psState == PS_DIVE) {
      PlaySound(m_soFootLeft, GenderSound(SOUND_DIVEIN), SPF_3D);
      if (bLocal) {
        IFeel_PlayEffect("DiveIn");
      }
      RestartSteps(tmNow);
    } else if (psOld == PS_DIVE && m_psState == PS_SWIM) {
      PlaySound(m_soFootLeft, GenderSound(SOUND_DIVEOUT), SPF_3D);
      RestartSteps(tmNow);
    } else if (psOld == PS_FALL && (m_psState == PS_STAND || m_psState == PS_CROUCH)) {
      PlaySound(m_soFootLeft, GenderSound(SOUND_LAND), SPF_3D);
      if (bLocal) {
        IFeel_PlayEffect("Land");
      }
    }
    if (m_psState == PS_DIVE) {
      m_soUnderwater.Set3DParameters(50.0f, 10.0f, 0.25f, 1.0f);
      PlaySound(m_soUnderwater, SOUND_WATERAMBIENT, SPF_LOOP | SPF_3D | SPF_VOLUMETRIC | SPF_LOCAL);
    } else if (psOld == PS_DIVE) {
      m_soUnderwater.Stop();
    }
  }

  // The forward speed turned up or down by the view's pitch.
  void TurnForwardByPitch(FLOAT3D &vTranslation, ANGLE aPitch)
  {
    FLOATmatrix3D m;
    MakeRotationMatrixFast(m, ANGLE3D(0.0f, aPitch, 0.0f));
    const FLOAT3D vForward = m * FLOAT3D(0.0f, 0.0f, vTranslation(3));
    vTranslation(1) += vForward(1);
    vTranslation(2) += vForward(2);
    vTranslation(3) = vForward(3);
  }

  void ActiveActions(const CPlayerAction &paAction)
  {
    const FLOAT tmNow = _pTimer->CurrentTick();
    const FLOAT tmTick = _pTimer->TickQuantum;
    FLOAT3D vTranslation = paAction.pa_vTranslation;
    if (CheatsAllowed() && cht_fTranslationMultiplier != 0.0f) {
      vTranslation *= cht_fTranslationMultiplier;
    }
    const BOOL bCooperative = GetSessionWord(SESSION_COOPERATIVE) != 0;
    const INDEX iWeapon = WeaponInHand();
    if (!bCooperative && (iWeapon == WEAPON_NONE || iWeapon == WEAPON_KNIFE)) {
      vTranslation *= 1.3f;
    }
    if (m_tmZelkorSpeed > tmNow && m_fAutoWalkSpeed == 0.0f) {
      vTranslation(1) *= 2.0f;
      vTranslation(3) *= 2.0f;
    }
    if (!bCooperative) {
      vTranslation(1) *= 1.35f;
      vTranslation(3) *= 1.35f;
    }
    en_fAcceleration = 100.0f;
    en_fDeceleration = 60.0f;

    const PlayerState psWanted = WantedState(vTranslation);
    // flying and ghosts turn and move as they are told
    if (!(GetPhysicsFlags() & EPF_FOLLOWSGRAVITY)) {
      SetDesiredRotation(paAction.pa_aRotation);
      StartModelAnim(PLAYER_ANIM_STAND, APF_LOOPING | APF_NORESTART);
      SetDesiredTranslation(vTranslation);
      return;
    }

    const PlayerState psOld = m_psState;
    if (psWanted != m_psState) {
      ChangeToState(psWanted);
    }
    if (m_psState != psOld) {
      StateChangeSounds(psOld);
    }
    // a jump the engine made in the last tick
    if (en_penReference == NULL && en_tmJumped > 0.0f && tmNow - en_tmJumped <= tmTick + 0.001f) {
      m_soVoice.Set3DParameters(50.0f, 10.0f, 1.0f, 1.0f);
      PlaySound(m_soVoice, GenderSound(SOUND_JUMP), SPF_3D);
      if (_pNetwork->IsPlayerLocal(this)) {
        IFeel_PlayEffect("Jump");
      }
      m_ulFlags &= ~PLF_JUMPALLOWED;
    }
    if (psWanted == PS_SWIM || m_psState == PS_SWIM) {
      en_fDensity = 500.0f;
    } else if (psWanted == PS_DIVE) {
      en_fDensity = psOld == PS_DIVE ? 1000.0f : 500.0f;
    } else {
      en_fDensity = 1000.0f;
    }
    if (tmNow >= m_tmNextBubbles) {
      if (m_psState == PS_DIVE) {
        m_soBubbles.Set3DParameters(25.0f, 5.0f, 2.0f, 0.5f + FRnd());
        PlaySound(m_soBubbles, SOUND_WATERBUBBLES, SPF_3D | SPF_VOLUMETRIC | SPF_LOCAL);
        SpawnBubbles(5 + INDEX(FRnd() * 5));
      }
      m_tmNextBubbles = tmNow + 5.0f + FRnd();
    }

    const ANGLE aPitch = en_plViewpoint.pl_aOrientation(2);
    if (m_psState == PS_CROUCH) {
      vTranslation(1) *= 0.4f;
      vTranslation(3) *= 0.4f;
      vTranslation(2) = 0.0f;
    } else if (m_psState == PS_DIVE) {
      TurnForwardByPitch(vTranslation, aPitch);
    } else if (m_psState == PS_SWIM) {
      TurnForwardByPitch(vTranslation, aPitch < -30.0f ? aPitch : 0.0f);
    }
    if (IsInWater(m_psState)) {
      vTranslation(2) *= 0.5f;
    }
    if ((m_psState == PS_SWIM && tmNow - m_tmSwimStart < 0.5f) || tmNow - m_tmOutOfWater < 0.5f) {
      vTranslation(2) = 0.0f;
    }
    if (!(m_ulFlags & PLF_JUMPALLOWED) && vTranslation(2) > 0.0f) {
      vTranslation(2) = 0.0f;
    }
    SetDesiredTranslation(vTranslation);

    ANGLE3D &aView = en_plViewpoint.pl_aOrientation;
    aView += paAction.pa_aRotation * tmTick;
    RoundViewAngle(aView(2), 90.0f);
    RoundViewAngle(aView(3), 45.0f);
    TurnBody(vTranslation);
    StepSounds();
    GaspForBreath();
    if (GetPlayerAnimator() != NULL) {
      GetPlayerAnimator()->AnimatePlayer();
    }
  }

  // A body animation: of the body the weapons hang on.
  void StartBodyAnim(INDEX iAnim, ULONG ulFlags)
  {
    CModelObject *pmo = en_pmoModelObject;
    CAttachmentModelObject *pamo = pmo != NULL ? pmo->GetAttachmentModel(0) : NULL;
    if (pamo != NULL) {
      pamo->amo_moModelObject.PlayAnim(iAnim, ulFlags);
    }
  }

  // A moving body takes the view's heading in one tick; a still one only what passes 45 degrees.
  void TurnBody(const FLOAT3D &vTranslation)
  {
    const FLOAT tmTick = _pTimer->TickQuantum;
    ANGLE &aHeading = en_plViewpoint.pl_aOrientation(1);
    if (vTranslation.Length() > 0.1f) {
      SetDesiredRotation(ANGLE3D(aHeading / tmTick, 0.0f, 0.0f));
      if (m_ulFlags & PLF_VIEWROTATIONCHANGED) {
        m_ulFlags &= ~PLF_VIEWROTATIONCHANGED;
        FLOATmatrix3D m;
        MakeRotationMatrixFast(m, ANGLE3D(aHeading, 0.0f, 0.0f));
        SetDesiredTranslation(m * en_vDesiredTranslation);
      }
      aHeading = 0.0f;
      return;
    }
    m_ulFlags |= PLF_VIEWROTATIONCHANGED;
    ANGLE aTurn = 0.0f;
    if (aHeading > 45.0f) {
      aTurn = aHeading - 45.0f;
    } else if (aHeading < -45.0f) {
      aTurn = aHeading + 45.0f;
    }
    SetDesiredRotation(ANGLE3D(aTurn / tmTick, 0.0f, 0.0f));
    RoundViewAngle(aHeading, 45.0f);
  }

  // The pair of step sounds for the ground the player stands on.
  void StepPair(SLONG &idLeft, SLONG &idRight)
  {
    idLeft = SOUND_WALK_L;
    idRight = SOUND_WALK_R;
    CWorld *pwo = GetWorld();
    if (IsSwimmable(en_iDnContent) && en_fImmersionFactor >= 0.1f) {
      idLeft = SOUND_WATERWALK_L;
      idRight = SOUND_WATERWALK_R;
    } else if (en_penReference != NULL && en_iReferenceSurface >= 0 &&
               en_iReferenceSurface < pwo->wo_astSurfaceTypes.Count()) {
      const CTString &strSurface = pwo->wo_astSurfaceTypes[en_iReferenceSurface].st_strName;
      if (strSurface == "Sand" || strSurface == "Red sand") {
        idLeft = SOUND_WALK_SAND_L;
        idRight = SOUND_WALK_SAND_R;
      } else if (strSurface == "Grass" || strSurface == "Grass sliding" || strSurface == "Grass no impact") {
        idLeft = SOUND_WALK_GRASS_L;
        idRight = SOUND_WALK_GRASS_R;
      } else if (strSurface == "Wood") {
        idLeft = SOUND_WALK_WOOD_L;
        idRight = SOUND_WALK_WOOD_R;
      } else if (strSurface == "Snow") {
        idLeft = SOUND_WALK_SNOW_L;
        idRight = SOUND_WALK_SNOW_R;
      }
    }
  }

  // A new rhythm of steps, the left one first: the one every machine keeps and this machine's.
  void RestartSteps(FLOAT tmNow)
  {
    m_bLastStepLeft = TRUE;
    m_tmLastStepSound = tmNow;
    m_bLocalStepLeft = TRUE;
    m_tmLocalStep = tmNow;
  }
  // One step of a rhythm when its delay has passed since its last: the delay in whole ticks, half
  // a tick of rounding never skips one. TRUE when it stepped.
  BOOL Step(FLOAT tmNow, FLOAT tmDelay, FLOAT &tmLast, BOOL &bLastLeft)
  {
    if (tmNow - tmLast < tmDelay - 0.5f * CTimer::TickQuantum) {
      return FALSE;
    }
    tmLast = tmNow;
    bLastLeft = !bLastLeft;
    return TRUE;
  }
  // Steps, strokes and kicks, left and right in turn, as often as the pace asks. The rhythm in
  // the player's properties, which every machine keeps, goes at the delays' defaults; the sounds
  // this machine plays go at its own delays.
  void StepSounds(void)
  {
    const FLOAT fWanted = en_vDesiredTranslation.Length();
    const FLOAT fCurrent = en_vCurrentTranslation.Length();
    const BOOL bOnFeet = (m_psState == PS_STAND || m_psState == PS_CROUCH) && en_penReference != NULL;
    SLONG idLeft, idRight;
    StepPair(idLeft, idRight);
    FLOAT tmShared, tmOwn;
    if (bOnFeet && fWanted > 5.0f && fCurrent > 5.0f) {
      tmShared = PLR_RUNSOUNDDELAY_DEFAULT;
      tmOwn = plr_fRunSoundDelay;
    } else if (bOnFeet && fWanted > 2.0f && fCurrent > 2.0f) {
      tmShared = PLR_WALKSOUNDDELAY_DEFAULT;
      tmOwn = plr_fWalkSoundDelay;
    } else if (m_psState == PS_DIVE && fWanted > 2.0f && fCurrent > 2.0f) {
      idLeft = SOUND_DIVE_L;
      idRight = SOUND_DIVE_R;
      tmShared = PLR_DIVESOUNDDELAY_DEFAULT;
      tmOwn = plr_fDiveSoundDelay;
    } else if (m_psState == PS_SWIM && fWanted > 2.0f && fCurrent > 2.0f) {
      idLeft = SOUND_SWIM_L;
      idRight = SOUND_SWIM_R;
      tmShared = PLR_SWIMSOUNDDELAY_DEFAULT;
      tmOwn = plr_fSwimSoundDelay;
    } else {
      return;
    }
    const FLOAT tmNow = _pTimer->CurrentTick();
    Step(tmNow, tmShared, m_tmLastStepSound, m_bLastStepLeft);
    if (!Step(tmNow, tmOwn, m_tmLocalStep, m_bLocalStepLeft)) {
      return;
    }
    if (m_bLocalStepLeft) {
      PlaySound(m_soFootLeft, GenderSound(idLeft), SPF_3D);
    } else {
      PlaySound(m_soFootRight, GenderSound(idRight), SPF_3D);
    }
  }

  // Gasps when the breath runs short.
  void GaspForBreath(void)
  {
    const FLOAT tmNow = _pTimer->CurrentTick();
    const FLOAT tmBreathLeft = en_tmMaxHoldBreath - (tmNow - en_tmLastBreathed);
    if (tmBreathLeft < 20.0f && tmNow - m_tmLastGaspSound > 2.0f) {
      m_tmLastGaspSound = tmNow;
      m_soVoice.Set3DParameters(50.0f, 10.0f, 1.0f, 0.9f + 0.2f * FRnd());
      PlaySound(m_soVoice, GenderSound(SOUND_DROWN), SPF_3D);
    }
  }

  /*------------------------------------------------------------------ death and cheats */

  void DeathActions(const CPlayerAction &paAction)
  {
    if (m_penView != NULL) {
      en_plViewpoint.pl_vPosition = FLOAT3D(0.0f, 1.0f, 0.0f);
      en_plViewpoint.pl_aOrientation += paAction.pa_aRotation * _pTimer->TickQuantum;
    }
    if (m_iRespawnStage == 2 && (m_ulButtonsReleased & PLACT_FIRE) && !IsPredictor()) {
      if (GetSessionWord(SESSION_SINGLEPLAYER)) {
        _pShell->Execute("gam_bQuickLoad=1;");
      } else if (GetSessionWord(SESSION_COOPERATIVE)) {
        if (m_ulLastButtons & PLACT_RELOAD) {
          m_ulFlags &= ~PLF_RESPAWNINPLACE;
        }
        RespawnOnCredit();
      } else {
        SendEvent(EEnd());
      }
    } else if (m_iRespawnStage == 1 && !(m_ulButtonsNow & PLACT_FIRE)) {
      m_iRespawnStage = 2;
    }
  }

  // A cooperative respawn takes a credit, unless they are unlimited; none: none at all.
  void RespawnOnCredit(void)
  {
    const INDEX iCredits = GetSessionWord(SESSION_CREDITS);
    if (iCredits == 0) {
      return;
    }
    INDEX iLeft = GetSessionWord(SESSION_CREDITS_LEFT);
    if (iCredits != -1 && iLeft <= 0) {
      CPrintF(TRANS("%s rests in peace - out of credits\n"), (const char *)en_pcCharacter.GetNameForConsole());
      return;
    }
    if (iCredits != -1) {
      iLeft--;
      SetSessionINDEX(SESSION_CREDITS_LEFT, iLeft);
    }
    CPrintF(TRANS("%s is riding the gun again\n"), (const char *)en_pcCharacter.GetNameForConsole());
    SendEvent(EEnd());
    if (iCredits > 0) {
      if (iLeft > 0) {
        CPrintF(TRANS("  %d credits left\n"), iLeft);
      } else {
        CPrintF(TRANS("  no more credits left!\n"));
      }
    }
  }

  void Cheats(void)
  {
    const ULONG ulPhysics = GetPhysicsFlags();
    if (cht_bGhost || cht_bFly) {
      if (ulPhysics & EPF_FOLLOWSGRAVITY) {
        SetPhysicsFlags(ulPhysics & ~PLAYER_PHYSICS_CONNECTED);
        en_plViewpoint.pl_aOrientation = ANGLE3D(0.0f, 0.0f, 0.0f);
      }
    } else if (!(ulPhysics & EPF_FOLLOWSGRAVITY)) {
      SetPhysicsFlags(ulPhysics | PLAYER_PHYSICS_CONNECTED);
      en_plViewpoint.pl_aOrientation = ANGLE3D(0.0f, 0.0f, 0.0f);
    }
    const ULONG ulCollision = GetCollisionFlags();
    if (cht_bGhost) {
      if (ulCollision & PLAYER_COLLISION_CONNECTED) {
        SetCollisionFlags(ulCollision & ~PLAYER_COLLISION_CONNECTED);
      }
    } else if (!(ulCollision & PLAYER_COLLISION_CONNECTED)) {
      SetCollisionFlags(ulCollision | PLAYER_COLLISION_CONNECTED);
    }
    if (cht_bInvisible || m_tmInvisibility > _pTimer->CurrentTick()) {
      SetFlags(GetFlags() | ENF_INVISIBLE);
    } else {
      SetFlags(GetFlags() & ~ENF_INVISIBLE);
    }
    CPlayerWeapons *pwpn = GetPlayerWeapons();
    if (cht_bGiveAll) {
      cht_bGiveAll = 0;
      if (pwpn != NULL) {
        pwpn->CheatGiveAll();
      }
    }
    if (cht_bKillAll) {
      cht_bKillAll = 0;
      KillAllEnemies();
    }
    if (cht_bOpen) {
      cht_bOpen = 0;
      if (pwpn != NULL) {
        pwpn->CheatOpen();
      }
    }
    if (cht_bAllMessages) {
      cht_bAllMessages = 0;
      CheatAllMessages();
    }
    if (cht_bRefresh) {
      cht_bRefresh = 0;
      en_fHealth = TopHealth();
    }
  }

  // Every creature with a target, but the devil, dies of bullets.
  void KillAllEnemies(void)
  {
    CWorld *pwo = GetWorld();
    for (INDEX i = 0; pwo != NULL && i < pwo->wo_cenEntities.Count(); i++) {
      CEntity *pen = pwo->wo_cenEntities.Pointer(i);
      if (!IsDerivedFromClass(pen, "Enemy Base") || IsOfClass(pen, "Devil")) {
        continue;
      }
      CEntityPointer *ppenEnemy = PropertyByID<CEntityPointer>(pen, CEntityProperty::EPT_ENTITYPTR, PROPERTYID_ENEMYBASE_ENEMY);
      if (ppenEnemy == NULL || *ppenEnemy == NULL) {
        continue;
      }
      InflictDirectDamage(pen, this, DMT_BULLET, ((CLiveEntity *)pen)->en_fHealth + 1.0f, pen->GetPlacement().pl_vPosition,
                          FLOAT3D(0.0f, 1.0f, 0.0f));
    }
  }

  /*------------------------------------------------------------------ forward members */

  // A sequence's tick: the player's input gives way to the walk to the marker, a step back, or the
  // view's shaking while the minigun fires at the logo; three buttons still break a cut-scene.
  void AutoActions(const CPlayerAction &paAction)
  {
    if ((m_ulButtonsPressed & (PLACT_FIRE | PLACT_USE | PLACT_COMPUTER)) && m_penCamera != NULL) {
      CEntityPointer *ppenOnBreak = PropertyByID<CEntityPointer>(m_penCamera, CEntityProperty::EPT_ENTITYPTR, PROPERTYID_CAMERA_ONBREAK);
      if (ppenOnBreak != NULL && *ppenOnBreak != NULL) {
        SendToTarget(*ppenOnBreak, EET_TRIGGER_EVENT, this);
      }
    }
    CPlayerAction paAuto = paAction;
    paAuto.pa_vTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
    paAuto.pa_aRotation = ANGLE3D(0.0f, 0.0f, 0.0f);
    paAuto.pa_aViewRotation = ANGLE3D(0.0f, 0.0f, 0.0f);
    const INDEX iAction = AutoAction();
    if (m_fAutoWalkSpeed > 0.0f) {
      const FLOAT3D vToMarker = m_penActionMarker->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition;
      const FLOAT fDistance = vToMarker.Length();
      if (fDistance > 0.1f) {
        ANGLE aHeading = GetRelativeHeading(vToMarker / fDistance);
        FLOAT fSpeed = m_fAutoWalkSpeed;
        if (iAction == PAA_RUNANDSTOP) {
          fSpeed = std::min(fDistance / _pTimer->TickQuantum, m_fAutoWalkSpeed);
        }
        if (fabsf(aHeading) > 5.0f) {
          if (fSpeed > m_fAutoWalkSpeed - 0.1f) {
            aHeading = Clamp(aHeading, -30.0f, 30.0f);
          }
          paAuto.pa_aRotation = ANGLE3D(aHeading / _pTimer->TickQuantum, 0.0f, 0.0f);
        }
        paAuto.pa_vTranslation = FLOAT3D(0.0f, 0.0f, -fSpeed);
      }
    } else {
      paAuto.pa_vTranslation = m_vAutoTranslation;
    }
    if ((iAction == PAA_ZELOGOFIRE || iAction == PAA_LOGOFIREMINIGUN) && m_tmLogoFireStart != -1.0f) {
      const DOUBLE t = _pTimer->CurrentTick() - m_tmLogoFireStart;
      DOUBLE h = 0.0, p = 0.0;
      if (t > 0.75) {
        h = cos(t - 0.75 + 1.5707964);
        p = 0.5 * cos(t - 0.75);
      }
      if (iAction == PAA_ZELOGOFIRE) {
        DOUBLE r = 0.0;
        if (t > 0.25 && t < 5.0) {
          const DOUBLE f = (t - 0.25) / 4.75;
          if (f < 0.1) {
            r = Clamp(f / 0.1, 0.0, 1.0);
          } else if (f > 0.9) {
            r = Clamp((1.0 - f) / 0.1, 0.0, 1.0);
          } else {
            r = 1.0;
          }
        }
        p = r * 2.0 * sin(200.0 * t);
        if (t > 2.5) {
          p += (t - 2.5) * 4.0;
        }
      }
      paAuto.pa_aRotation = ANGLE3D(FLOAT(h / _pTimer->TickQuantum), FLOAT(p / _pTimer->TickQuantum), 0.0f);
    }
    if (!(m_ulFlags & PLF_AUTOMOVEMENTS)) {
      ActiveActions(paAuto);
    }
  }

  /*------------------------------------------------------------------ the player entity */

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
      CPrintF(TRANS("%s is now known as %s\n"), (const char *)pcOrg.GetNameForConsole(),
              (const char *)pcNew.GetNameForConsole());
    }
    if (pcOrg.GetTeam() != pcNew.GetTeam()) {
      CPrintF(TRANS("%s switched to team %s\n"), (const char *)pcNew.GetNameForConsole(),
              (const char *)pcNew.GetTeamForConsole());
    }
    const CPlayerSettings *psOrg = (const CPlayerSettings *)pcOrg.pc_aubAppearance;
    const CPlayerSettings *psNew = (const CPlayerSettings *)pcNew.pc_aubAppearance;
    if (memcmp(psOrg->ps_achModelFile, psNew->ps_achModelFile, sizeof(psOrg->ps_achModelFile)) != 0) {
      CTString strNewLook;
      if (AppearanceAvailable(*psNew) && SetPlayerAppearance(&m_moAppearance, &en_pcCharacter, strNewLook, FALSE)) {
        ParseGenderOfChoice(strNewLook, TRUE);
        CPrintF(TRANS("%s now appears as %s\n"), (const char *)pcNew.GetNameForConsole(), (const char *)strNewLook);
      } else {
        CPrintF(TRANS("Cannot change appearance for %s: setting '%s' is unavailable\n"),
                (const char *)pcNew.GetNameForConsole(), (const char *)RemoteText(psNew->GetModelFilename()));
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

  /*--------------------------------------------------------------------- statistics texts */

  // Seconds of this level in the game's time; frozen at its end.
  FLOAT GetStatsInGameTimeLevel(void)
  {
    if (m_bEndOfLevel) {
      return m_stLevel.ps_tmTime;
    }
    return _pNetwork->GetGameTime() - m_tmLevelStarted;
  }

  // Seconds of the whole game, this level's so far included.
  FLOAT GetStatsInGameTimeGame(void)
  {
    if (m_bEndOfLevel) {
      return m_stGame.ps_tmTime;
    }
    return m_stGame.ps_tmTime + _pNetwork->GetGameTime() - m_tmLevelStarted;
  }

  // Seconds of the real world the level has been played.
  FLOAT GetStatsRealWorldTime(void)
  {
    const time_t tmEnd = m_bEndOfLevel ? (time_t)m_iRealEndTime : time(NULL);
    return (FLOAT)difftime(tmEnd, (time_t)m_iRealStartTime);
  }

  // The date and time the level was started, in the user's format: the locale is the user's
  // while it is written, and "C" again after. A start time that cannot be converted (from a
  // saved game) gives nothing.
  CTString GetStatsRealWorldStarted(void)
  {
    const time_t tmStart = (time_t)m_iRealStartTime;
    struct tm tmLocal;
    if (localtime_r(&tmStart, &tmLocal) == NULL) {
      return "";
    }
    setlocale(LC_ALL, "");
    char achTime[256];
    const size_t ctWritten = strftime(achTime, 255, "%x %H:%M", &tmLocal);
    setlocale(LC_ALL, "C");
    if (ctWritten == 0) {
      return "";
    }
    return achTime;
  }

  // The host's statistics: the short line, or the pages of the kind of game for that many
  // characters a row (60 at most).
  export void GetStats(CTString &strStats, const CompStatType csType, INDEX ctCharsPerRow)
  {
    if (csType == CST_SHORT) {
      GetShortStats(strStats);
      return;
    }
    strStats = "\n";
    SetStatsAlignWidth(std::min(ctCharsPerRow, (INDEX)60));
    if (!GetSessionWord(SESSION_COOPERATIVE)) {
      GetDetailStatsDM(strStats);
    } else if (GetSessionWord(SESSION_SINGLEPLAYER)) {
      GetDetailStatsSP(strStats, 0);
    } else {
      GetDetailStatsCoop(strStats);
    }
  }

  export void GetShortStats(CTString &strStats)
  {
    strStats.PrintF(TRANS("%s %s Score: %d Kills: %d/%d"), GetDifficultyString().str_String,
                    TimeToString(GetStatsInGameTimeLevel()).str_String, m_stLevel.ps_iScore, m_stLevel.ps_iKills,
                    m_stLevelTotal.ps_iKills);
  }

  // One player's page: 0 a single-player game, 1 the player's own page in a cooperative game,
  // 2 another player's page there.
  export void GetDetailStatsSP(CTString &strStats, INDEX iCoopType)
  {
    const BOOL bOwn = iCoopType <= 1;
    if (bOwn) {
      if (m_bEndOfGame) {
        if (GetSessionWord(SESSION_DIFFICULTY) == 3) {
          strStats += TRANS("^f4ZELKOR GAME FINISHED,\nMENTAL MODE IS NOW ENABLED!^F\n\n");
        } else if (GetSessionWord(SESSION_MENTAL_MODE)) {
          strStats += TRANS("^f4YOU HAVE MASTERED THE GAME!^F\n\n");
        }
      }
      strStats += StatsRow("^cFFFFFF%s:^r\n%d", TRANS("TOTAL SCORE"), m_stGame.ps_iScore);
      strStats += StatsRow("^cFFFFFF%s:^r\n%s", TRANS("DIFFICULTY"), GetDifficultyString().str_String);
      strStats += StatsRow("^cFFFFFF%s:^r\n%s", TRANS("STARTED"), GetStatsRealWorldStarted().str_String);
      strStats += StatsRow("^cFFFFFF%s:^r\n%s", TRANS("PLAYING TIME"), TimeToString(GetStatsRealWorldTime()).str_String);
      if (m_stGame.ps_iScore > plr_iHiScore) {
        strStats += TRANS("YOU BEAT THE HI-SCORE!");
      } else {
        strStats += StatsRow("^cFFFFFF%s:^r\n%d", TRANS("HI-SCORE"), plr_iHiScore);
      }
      strStats += "\n\n";
    }
    strStats += CTString(0, "^cFFFFFF%s^r", TranslateConst(GetWorld()->GetName(), 0));
    strStats += "\n";
    if (bOwn && m_bEndOfLevel) {
      strStats += StatsRow("  %s:\n%s", TRANS("ESTIMATED TIME"), TimeToString(m_tmLevelParTime).str_String);
      strStats += StatsRow("  %s:\n%d", TRANS("TIME BONUS"), m_iTimeBonus);
      strStats += "\n";
    }
    strStats += StatsRow("  %s:\n%d", TRANS("SCORE"), m_stLevel.ps_iScore);
    strStats += StatsRow("  %s:\n%d/%d", TRANS("KILLS"), m_stLevel.ps_iKills, m_stLevelTotal.ps_iKills);
    if (iCoopType > 0) {
      strStats += StatsRow("  %s:\n%d", TRANS("DEATHS"), m_stLevel.ps_iDeaths);
    }
    strStats += StatsRow("  %s:\n%d/%d", TRANS("SECRETS"), m_stLevel.ps_iSecrets, m_stLevelTotal.ps_iSecrets);
    if (bOwn) {
      strStats += StatsRow("  %s:\n%s", TRANS("TIME"), TimeToString(GetStatsInGameTimeLevel()).str_String);
    }
    strStats += "\n";
    strStats += CTString("^cFFFFFF") + TRANS("TOTAL") + "^r";
    strStats += "\n";
    strStats += StatsRow("  %s:\n%d", TRANS("SCORE"), m_stGame.ps_iScore);
    strStats += StatsRow("  %s:\n%d/%d", TRANS("KILLS"), m_stGame.ps_iKills, m_stGameTotal.ps_iKills);
    if (iCoopType > 0) {
      strStats += StatsRow("  %s:\n%d", TRANS("DEATHS"), m_stGame.ps_iDeaths);
    }
    strStats += StatsRow("  %s:\n%d/%d", TRANS("SECRETS"), m_stGame.ps_iSecrets, m_stGameTotal.ps_iSecrets);
    if (bOwn) {
      strStats += StatsRow("  %s:\n%s", TRANS("GAME TIME"), TimeToString(GetStatsInGameTimeGame()).str_String);
    }
    strStats += "\n";
    if (iCoopType == 0 && m_strFinishedLevels != "") {
      strStats += CTString("^cFFFFFF") + TRANS("Per level statistics") + "^r\n\n" + m_strFinishedLevels;
    }
  }

  // The own page, the squad's totals and every other player's page.
  export void GetDetailStatsCoop(CTString &strStats)
  {
    strStats += CTString("^b") + CenterString(TRANS("YOUR STATS")) + "^r\n";
    strStats += "\n";
    GetDetailStatsSP(strStats, 1);
    const INDEX ctPlayers = SetAllPlayersStats(3);
    PlayerStats stLevel, stGame;
    memset(&stLevel, 0, sizeof(stLevel));
    memset(&stGame, 0, sizeof(stGame));
    for (INDEX i = 0; i < ctPlayers; i++) {
      const CPlayer *ppl = _apenPlayers[i];
      stLevel.ps_iScore += ppl->m_stLevel.ps_iScore;
      stLevel.ps_iKills += ppl->m_stLevel.ps_iKills;
      stLevel.ps_iDeaths += ppl->m_stLevel.ps_iDeaths;
      stLevel.ps_iSecrets += ppl->m_stLevel.ps_iSecrets;
      stGame.ps_iScore += ppl->m_stGame.ps_iScore;
      stGame.ps_iKills += ppl->m_stGame.ps_iKills;
      stGame.ps_iDeaths += ppl->m_stGame.ps_iDeaths;
      stGame.ps_iSecrets += ppl->m_stGame.ps_iSecrets;
    }
    strStats += "\n";
    strStats += CTString("^b") + CenterString(TRANS("SQUAD TOTAL")) + "^r\n";
    strStats += "\n";
    strStats += CTString(0, "^cFFFFFF%s^r", TranslateConst(GetWorld()->GetName(), 0));
    strStats += "\n";
    strStats += StatsRow("  %s:\n%d", TRANS("SCORE"), stLevel.ps_iScore);
    strStats += StatsRow("  %s:\n%d", TRANS("DEATHS"), stLevel.ps_iDeaths);
    strStats += StatsRow("  %s:\n%d/%d", TRANS("KILLS"), stLevel.ps_iKills, m_stLevelTotal.ps_iKills);
    strStats += StatsRow("  %s:\n%d/%d", TRANS("SECRETS"), stLevel.ps_iSecrets, m_stLevelTotal.ps_iSecrets);
    strStats += "\n";
    strStats += CTString("^cFFFFFF") + TRANS("TOTAL") + "^r\n";
    strStats += StatsRow("  %s:\n%d", TRANS("SCORE"), stGame.ps_iScore);
    strStats += StatsRow("  %s:\n%d", TRANS("DEATHS"), stGame.ps_iDeaths);
    strStats += StatsRow("  %s:\n%d/%d", TRANS("KILLS"), stGame.ps_iKills, m_stGameTotal.ps_iKills);
    strStats += StatsRow("  %s:\n%d/%d", TRANS("SECRETS"), stGame.ps_iSecrets, m_stGameTotal.ps_iSecrets);
    strStats += "\n\n";
    strStats += CTString("^b") + CenterString(TRANS("OTHER PLAYERS")) + "^r\n";
    strStats += "\n";
    for (INDEX i = 0; i < ctPlayers; i++) {
      CPlayer *ppl = _apenPlayers[i];
      if (ppl == this) {
        continue;
      }
      strStats += CTString("^cFFFFFF") + CenterString(ppl->GetPlayerName()) + "^r\n\n";
      ppl->GetDetailStatsSP(strStats, 2);
      strStats += "\n";
    }
  }

  // The time, what is left of the limits, and the table of the players.
  export void GetDetailStatsDM(CTString &strStats)
  {
    const BOOL bFrags = GetSessionWord(SESSION_KILLS_FOR_FRAGS) != 0;
    const INDEX ctPlayers = SetAllPlayersStats(bFrags ? 5 : 3);
    const FLOAT tmGame = _pNetwork->GetGameTime();
    strStats += StatsRow("^cFFFFFF%s:^r\n%s", TRANS("TIME"), TimeToString(tmGame).str_String);
    INDEX iMaxScore = STATS_SMALLEST_INDEX;
    INDEX iMaxFrags = STATS_SMALLEST_INDEX;
    for (INDEX i = 0; i < ctPlayers; i++) {
      iMaxScore = std::max(iMaxScore, _apenPlayers[i]->m_stLevel.ps_iScore);
      iMaxFrags = std::max(iMaxFrags, _apenPlayers[i]->m_stLevel.ps_iKills);
    }
    const INDEX iTimeLimit = GetSessionWord(SESSION_TIME_LIMIT);
    if (iTimeLimit > 0) {
      const FLOAT tmLeft = std::max(iTimeLimit * 60.0f - tmGame, 0.0f);
      strStats += StatsRow("^cFFFFFF%s:^r\n%s", TRANS("TIME LEFT"), TimeToString(tmLeft).str_String);
    }
    if (bFrags && GetSessionWord(SESSION_FRAG_LIMIT) > 0) {
      strStats += StatsRow("^cFFFFFF%s:^r\n%d", TRANS("FRAGS LEFT"), std::max(GetSessionWord(SESSION_FRAG_LIMIT) - iMaxFrags, (INDEX)0));
    }
    if (!bFrags && GetSessionWord(SESSION_SCORE_LIMIT) > 0) {
      strStats += StatsRow("^cFFFFFF%s:^r\n%d", TRANS("SCORE LEFT"), std::max(GetSessionWord(SESSION_SCORE_LIMIT) - iMaxScore, (INDEX)0));
    }
    strStats += "\n";
    const CTString strNo = TRANS("NO.");
    const CTString strValue = bFrags ? TRANS("FRAGS") : TRANS("SCORE");
    const CTString strPing = TRANS("PING");
    const CTString strName = TRANS("PLAYER");
    const INDEX ctNo = std::max((INDEX)strlen(strNo), (INDEX)3);
    const INDEX ctValue = std::max((INDEX)strlen(strValue), (INDEX)7);
    const INDEX ctPing = std::max((INDEX)strlen(strPing), (INDEX)5);
    const INDEX ctName = std::max((INDEX)strlen(strName), (INDEX)20);
    strStats += CTString("^cFFFFFF") + PadStringRight(strNo, ctNo) + " " + PadStringLeft(strValue, ctValue) + " " +
                PadStringLeft(strPing, ctPing) + " " + PadStringRight(strName, ctName) + " " + "^r" + "\n\n";
    for (INDEX i = 0; i < ctPlayers; i++) {
      CPlayer *ppl = _apenPlayers[i];
      const INDEX iValue = bFrags ? ppl->m_stLevel.ps_iKills : ppl->m_stLevel.ps_iScore;
      strStats += PadStringRight(CTString(0, "%d", i + 1), ctNo) + " " + PadStringLeft(CTString(0, "%d", iValue), ctValue) +
                  " " + PadStringLeft(CTString(0, "%d", ppl->PingMilliseconds()), ctPing) + " " +
                  PadStringRight(ppl->GetPlayerName(), ctName) + " " + "\n";
    }
  }

  // The ping in whole milliseconds, rounded up.
  INDEX PingMilliseconds(void)
  {
    return (INDEX)ceil(en_tmPing * 1000.0f);
  }

  // What the lists of the servers show: frags in a game of frags, else the score.
  INDEX ScoreForServerLists(void)
  {
    return GetSessionWord(SESSION_KILLS_FOR_FRAGS) ? m_stLevel.ps_iKills : m_stLevel.ps_iScore;
  }

  // The player's line of a game agent's reply: keys and values framed by the bytes 2 and 3. A
  // name the reply cannot carry (a line break, a control or a byte past ASCII) is sent as one
  // byte that says which.
  void GetGameAgentPlayerInfo(INDEX iPlayer, CTString &strOut)
  {
    CTString strName = GetPlayerName();
    for (const UBYTE *pub = (const UBYTE *)strName.str_String; *pub != 0; pub++) {
      if (*pub == '\r' || *pub == '\n') {
        strName = "\x11";
        break;
      }
      if (*pub <= 0x1F || *pub >= 0x80) {
        strName = "\x12";
        break;
      }
    }
    strOut += CTString(0, "player_%d\x02%s\x03", iPlayer, strName.str_String);
    strOut += CTString(0, "frags_%d\x02%d\x03", iPlayer, ScoreForServerLists());
    strOut += CTString(0, "ping_%d\x02%d\x03", iPlayer, PingMilliseconds());
  }

  // The player's keys of a legacy reply, whose fields are split at backslashes: a backslash of
  // the name is sent as a slash, so that the name cannot add keys of its own.
  void GetMSLegacyPlayerInf(INDEX iPlayer, CTString &strOut)
  {
    CTString strName = GetPlayerName();
    for (char *pch = strName.str_String; *pch != 0; pch++) {
      if (*pch == '\\') {
        *pch = '/';
      }
    }
    strOut += CTString(0, "\\player_%d\\%s", iPlayer, strName.str_String);
    strOut += CTString(0, "\\frags_%d\\%d", iPlayer, ScoreForServerLists());
    strOut += CTString(0, "\\ping_%d\\%d", iPlayer, PingMilliseconds());
  }

  // A blood stain on the floor right below the player, away from the last one; a growing one is larger.
  virtual void LeaveStain(BOOL bGrow)
  {
    FLOATaabbox3D boxBody;
    GetBoundingBox(boxBody);
    FLOAT3D vPoint;
    FLOATplane3D plPlane;
    FLOAT fDistanceToEdge;
    if (GetNearestPolygon(vPoint, plPlane, fDistanceToEdge) == NULL) {
      return;
    }
    if ((vPoint - GetPlacement().pl_vPosition).Length() >= 0.5f || (vPoint - m_vLastStain).Length() <= 1.0f) {
      return;
    }
    m_vLastStain = vPoint;
    ESpawnEffect ese;
    ese.colMultiplyColor = 0xFFFFFFFF;
    ese.betType = bGrow ? BET_BLOOD_STAINGROW : BET_BLOOD_STAIN;
    const FLOAT fSize = boxBody.Size().Length() * (bGrow ? 1.5f : 0.75f);
    ese.vStretch = FLOAT3D(fSize, fSize, 1.0f);
    ese.vNormal = FLOAT3D(plPlane);
    ese.vDirection = FLOAT3D(0.0f, 0.0f, 0.0f);
    const FLOAT3D vPos = vPoint + ese.vNormal * 0.02f * (FRnd() + 0.5f);
    CEntityPointer penStain = CreateEntity(CPlacement3D(vPos, ANGLE3D(0.0f, 0.0f, 0.0f)), CLASS_BASIC_EFFECT);
    penStain->Initialize(ese);
  }

  /*------------------------------------------------------------------ members of the player */

  // The companions; NULL before the player starts (or in place of one of another class).
  CPlayerWeapons *GetPlayerWeapons(void)
  {
    CEntity *pen = m_penWeapons;
    return pen != NULL && IsOfClass(pen, "Player Weapons") ? (CPlayerWeapons *)pen : NULL;
  }
  CPlayerAnimator *GetPlayerAnimator(void)
  {
    CEntity *pen = m_penAnimator;
    return pen != NULL && IsOfClass(pen, "Player Animator") ? (CPlayerAnimator *)pen : NULL;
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
    bsld.bsld_eptType = eptType;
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

  // The absolute placement of a point given in the frame of the player's interpolated eyes, with
  // zero angles: while a view entity shows the player, the view asked for discards it.
  void GetLerpedWeaponPosition(FLOAT3D vRelative, CPlacement3D &plResult)
  {
    CEntity *penView = GetViewEntity();
    _bDiscard3rdView = penView != NULL && penView != this;
    CPlacement3D plView;
    GetLerpedAbsoluteViewPlacement(plView);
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
    if (GetSessionWord(SESSION_SINGLEPLAYER)) {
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
  // The gender, which every machine keeps alike, from the appearance the character chose, even
  // where this machine shows every player in the default one (plr_bOnlyVrem): the choice is then
  // read aside. strShown, the name of the appearance shown, loses its prefix. A choice that cannot
  // be read gives the default appearance's gender, as a machine that shows the choice falls back
  // to the default; with bKeep a choice that is not there at all, which such a machine refuses
  // to change to, leaves the gender as it was.
  void ParseGenderOfChoice(CTString &strShown, BOOL bKeep)
  {
    const INDEX iGender = m_iGender;
    ParseGender(strShown);
    if (!plr_bOnlyVrem) {
      return;
    }
    CTString strChosen;
    if (GetChosenAppearanceName(en_pcCharacter, strChosen)) {
      ParseGender(strChosen);
    } else if (bKeep && !ChosenAppearanceExists(*GetSettings())) {
      m_iGender = iGender;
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

  // Where the player starts and with what: the start marker the session's rules choose (or where
  // it died, or relative to the world link that brought it), its health, armour, weapons and
  // messages; whatever stands there is frightened away and the appearance is made again.
  void TeleportPlayer(INDEX iLinkType)
  {
    // the levels visited in this session
    INDEX iLevel = LevelNumberOf(GetWorld()->wo_fnmFileName.FileName());
    RemapLevelNames(iLevel);
    if (iLevel >= 1) {
      SetSessionINDEX(SESSION_VISITED_LEVELS, GetSessionWord(SESSION_VISITED_LEVELS) | (1 << (iLevel - 1)));
    }

    // far outside the level first, so that its own body does not count as standing at a marker
    const CPlacement3D plOld = GetPlacement();
    const INDEX iPlayer = GetMyPlayerIndex();
    Teleport(CPlacement3D(FLOAT3D(32000.0f + 100.0f * iPlayer, 32000.0f, 0.0f), ANGLE3D(0.0f, 0.0f, 0.0f)), TRUE);
    ForceCollisionBoxIndexChange(0);
    en_plViewpoint.pl_vPosition(2) = 1.9f;
    if (m_penAnimator != NULL) {
      SetAnimatorFlag(PROPERTYID_ANIMATOR_DISABLEANIMATING, FALSE);
      ((CPlayerAnimator &)*m_penAnimator).Stand();
    }
    m_psState = PS_STAND;

    const FLOAT3D vOffset = GetTeleportingOffset();
    const FLOAT fOffsetX = vOffset(1);
    const FLOAT fOffsetZ = vOffset(3);

    CPlayerMarker *pplm = NULL;
    BOOL bFresh = TRUE;
    BOOL bTopUp = FALSE;
    const BOOL bCoop = GetSessionWord(SESSION_COOPERATIVE) != 0;
    CMusicHolder *pmh = MusicHolderOf(m_penMusicHolder);
    CEntityPointer *ppenRespawn =
        pmh == NULL ? NULL : PropertyByID<CEntityPointer>(pmh, CEntityProperty::EPT_ENTITYPTR, PROPERTYID_MUSICHOLDER_RESPAWNMARKER);
    if (!bCoop) {
      pplm = GetDeathmatchStartMarker();
      if (pplm != NULL) {
        pplm->m_tmLastSpawned = _pTimer->CurrentTick();
      }
    } else {
      if (cht_iGoToMarker >= 0) {
        CTString strCheat;
        strCheat.PrintF("Player Start - %d", cht_iGoToMarker);
        CEntity *penCheat = _pNetwork->GetEntityWithName(strCheat, 0);
        if (penCheat != NULL) {
          penCheat->SendEvent(ETrigger());
        }
        pplm = PlayerMarkerOf(penCheat);
        cht_iGoToMarker = -1;
      } else if (ppenRespawn != NULL && !(m_ulFlags & PLF_CHANGINGLEVEL)) {
        pplm = PlayerMarkerOf(*ppenRespawn);
      }
      if (pplm == NULL && GetSessionWord(SESSION_QUICKTEST) && m_strStartGroup == "") {
        pplm = StartMarkerNamed("Player Quick Start");
      }
      if (pplm == NULL) {
        pplm = StartMarkerNamed(CTString("Player Start - ") + m_strStartGroup);
        if (pplm != NULL) {
          bFresh = m_strStartGroup == "";
          bTopUp = iLinkType == WLT_FIXED && m_strStartGroup != "";
        }
      }
      if (pplm == NULL) {
        pplm = StartMarkerNamed("Player Start - ");
      }
    }

    if (pplm != NULL && (m_ulFlags & PLF_RESPAWNINPLACE) && !pplm->m_bNoRespawnInPlace) {
      // back where it died
      m_ulFlags &= ~PLF_RESPAWNINPLACE;
      en_fHealth = TopHealth();
      m_iMana = GetSessionWord(SESSION_START_MANA);
      m_fArmor = 0.0f;
      const ANGLE3D aDeath(m_aDeathOrientation(1), m_aDeathOrientation(2), m_aDeathOrientation(3));
      Teleport(CPlacement3D(m_vDeathPosition, aDeath), TRUE);
    } else if (pplm != NULL) {
      if (ppenRespawn != NULL && *ppenRespawn == NULL) {
        *ppenRespawn = pplm;
      }
      if (bFresh) {
        en_fHealth = pplm->m_fHealth / 100.0f * TopHealth();
        m_iMana = GetSessionWord(SESSION_START_MANA);
        m_fArmor = pplm->m_fShield;
      } else if (bTopUp && en_fHealth < TopHealth()) {
        en_fHealth = std::min(en_fHealth + TopHealth() / 2.0f, TopHealth());
      }
      if (pplm->m_bStartInComputer && GetSessionWord(SESSION_SINGLEPLAYER)) {
        cmp_bInitialStart = TRUE;
        if (_pNetwork->IsPlayerLocal(this)) {
          cmp_ppenPlayer = this;
        }
      }
      ReceiveMarkerMessages(pplm->m_penMessage);
      if (m_penWeapons != NULL) {
        const INDEX iTakeWeapons = bCoop ? pplm->m_iTakeWeapons : 0;
        const INDEX iTakeAmmo = bCoop && !GetSessionWord(SESSION_INFINITE_AMMO) ? pplm->m_iTakeAmmo : 0;
        ((CPlayerWeapons &)*m_penWeapons).InitializeWeapons(pplm->m_iGiveWeapons, iTakeWeapons, iTakeAmmo,
                                                            pplm->m_fMaxAmmoRatio);
      }
      const FLOAT3D vLocal(fOffsetX, 0.1f, fOffsetZ);
      CPlacement3D plNew;
      if (iLinkType == WLT_FIXED) {
        plNew = pplm->GetPlacement();
        plNew.pl_vPosition += pplm->GetRotationMatrix() * vLocal;
      } else if (iLinkType == WLT_RELATIVE) {
        plNew = plOld;
        plNew.AbsoluteToRelative(_SwcWorldChange.wc_plLink);
        plNew.RelativeToAbsolute(pplm->GetPlacement());
      } else {
        plNew = CPlacement3D(vLocal, ANGLE3D(0.0f, 0.0f, 0.0f));
      }
      Teleport(plNew, TRUE);
      if (pplm->m_penTarget != NULL) {
        SendToTarget(pplm->m_penTarget, EET_TRIGGER_EVENT, this);
      }
    } else {
      // no marker of any kind: near the world's origin, with what a start without one gives
      en_fHealth = TopHealth();
      m_iMana = GetSessionWord(SESSION_START_MANA);
      m_fArmor = 0.0f;
      if (m_penWeapons != NULL) {
        ((CPlayerWeapons &)*m_penWeapons).InitializeWeapons(0, 0, 0, 0.0f);
      }
      Teleport(CPlacement3D(FLOAT3D(fOffsetX, 0.1f, fOffsetZ), ANGLE3D(0.0f, 0.0f, 0.0f)), TRUE);
    }

    // whatever stands near the start is told
    const FLOAT3D vNow = GetPlacement().pl_vPosition;
    SendEventInRange(ETeleport(), FLOATaabbox3D(vNow, 200.0f));
    ForceFullStop();
    m_fTopHealth = TopHealth();

    if (GetSessionWord(SESSION_SINGLEPLAYER) && GetSessionWord(SESSION_GAME_MODE) != -1) {
      CWorldSettingsController *pwsc = GetWSC(this);
      if (pwsc == NULL || !pwsc->m_bNoQuickSaveOnLevelStart) {
        _pShell->Execute("gam_bQuickSave=1;");
      }
    }
    if (!(m_ulFlags & PLF_LEVELSTARTED)) {
      m_ulFlags |= PLF_LEVELSTARTED;
      m_tmLevelStarted = _pNetwork->GetGameTime();
    }

    // the appearance made again: the default model on the entity, the character's look on top
    CTString strDummy;
    SetPlayerAppearance(en_pmoModelObject, NULL, strDummy, FALSE);
    ValidateCharacter();
    CTString strLook;
    SetPlayerAppearance(&m_moAppearance, &en_pcCharacter, strLook, FALSE);
    ParseGenderOfChoice(strLook, FALSE);

    if (m_penAnimator != NULL) {
      ((CPlayerAnimator &)*m_penAnimator).SetWeapon();
    }
    m_ulFlags |= PLF_SYNCWEAPON;
    SpawnTeleport();
    SwitchToModel();
    m_tmSpawned = _pTimer->CurrentTick();
    en_tmLastBreathed = _pTimer->CurrentTick() + 0.1f;
  }

  // A level number made the ordinal of the game's thirteen levels, from 1; -1 for any other.
  void RemapLevelNames(INDEX &iLevel)
  {
    if (iLevel >= 10 && iLevel <= 15) {
      iLevel = iLevel - 10 + 1;
    } else if (iLevel >= 21 && iLevel <= 24) {
      iLevel = iLevel - 21 + 7;
    } else if (iLevel >= 31 && iLevel <= 33) {
      iLevel = iLevel - 31 + 11;
    } else {
      iLevel = -1;
    }
  }

  // A BOOL of the animator, by its id: movement animations off or on, a fire animation ended.
  void SetAnimatorFlag(ULONG ulID, BOOL bValue)
  {
    BOOL *pb = m_penAnimator == NULL ? NULL : PropertyByID<BOOL>(m_penAnimator, CEntityProperty::EPT_BOOL, ulID);
    if (pb != NULL) {
      *pb = bValue;
    }
  }

  // The start marker of that name, when the entity of that name is one.
  CPlayerMarker *StartMarkerNamed(const CTString &strName)
  {
    return PlayerMarkerOf(_pNetwork->GetEntityWithName(strName, 0));
  }

  // The messages of a chain of message holders, received silently; the chain ends at an entity
  // that is not a holder, or at a holder it has already passed.
  void ReceiveMarkerMessages(CEntity *penFirst)
  {
    CDynamicContainer<CEntity> cenVisited;
    CEntity *pen = penFirst;
    while (IsOfClass(pen, "MessageHolder") && !cenVisited.IsMember(pen)) {
      cenVisited.Add(pen);
      const CTFileName fnm = PropertyValue<CTFileName>(pen, CEntityProperty::EPT_FILENAME, PROPERTYID_MESSAGEHOLDER_MESSAGE,
                                                       CTFileName(CTString("")));
      if (!HasMessage(fnm)) {
        ReceiveComputerMessage(fnm, 0);
      }
      CEntityPointer *ppenNext = PropertyByID<CEntityPointer>(pen, CEntityProperty::EPT_ENTITYPTR, PROPERTYID_MESSAGEHOLDER_NEXT);
      pen = ppenNext == NULL ? NULL : (CEntity *)*ppenNext;
    }
  }

  // A deathmatch start: the only unnamed marker, or of several the one farthest from every
  // player that no player took within the last second.
  CPlayerMarker *GetDeathmatchStartMarker(void)
  {
    const CTString strName = "Player Start - ";
    INDEX ctMarkers = 0;
    CDynamicContainer<CEntity> &cen = GetWorld()->wo_cenEntities;
    for (INDEX i = 0; i < cen.Count(); i++) {
      if (cen[i].GetName() == strName) {
        ctMarkers++;
      }
    }
    if (ctMarkers == 0) {
      return NULL;
    }
    if (ctMarkers == 1) {
      return PlayerMarkerOf(_pNetwork->GetEntityWithName(strName, 0));
    }
    MarkerDistance *amd = new MarkerDistance[ctMarkers];
    for (INDEX iMarker = 0; iMarker < ctMarkers; iMarker++) {
      CEntity *pen = _pNetwork->GetEntityWithName(strName, iMarker);
      amd[iMarker].md_penMarker = pen;
      amd[iMarker].md_fMinD = 3e38f;
      for (INDEX iPlayer = 0; iPlayer < GetMaxPlayers(); iPlayer++) {
        CEntity *penPlayer = GetPlayerEntity(iPlayer);
        if (penPlayer == NULL) {
          continue;
        }
        const FLOAT fD = (pen->GetPlacement().pl_vPosition - penPlayer->GetPlacement().pl_vPosition).Length();
        amd[iMarker].md_fMinD = std::min(amd[iMarker].md_fMinD, fD);
      }
    }
    qsort(amd, ctMarkers, sizeof(MarkerDistance), qsort_CompareMarkerDistance);
    const INDEX iBase = (INDEX)(IRnd() % (ctMarkers / 2));
    const FLOAT tmNow = _pTimer->CurrentTick();
    INDEX iChosen = iBase;
    INDEX i = iBase;
    while (TRUE) {
      CPlayerMarker *pplm = PlayerMarkerOf(amd[i].md_penMarker);
      if (pplm != NULL && pplm->m_tmLastSpawned + 1.0f < tmNow) {
        iChosen = i;
        break;
      }
      i = (i + 1) % ctMarkers;
      if (i == iBase) {
        break;
      }
    }
    CPlayerMarker *pplmChosen = PlayerMarkerOf(amd[iChosen].md_penMarker);
    delete[] amd;
    return pplmChosen;
  }

  // The player's offset from its start: on a 4 x 4 grid 2 m apart in a cooperative game of
  // several players, else none.
  FLOAT3D GetTeleportingOffset(void)
  {
    if (!GetSessionWord(SESSION_COOPERATIVE) || GetSessionWord(SESSION_SINGLEPLAYER)) {
      return FLOAT3D(0.0f, 0.1f, 0.0f);
    }
    const INDEX iPlayer = GetMyPlayerIndex();
    return FLOAT3D((iPlayer % 4) * 2.0f - 3.0f, 0.1f, (iPlayer / 4) * 2.0f - 3.0f);
  }

  // The teleport effect at the player, sized by its body; none in a single-player game.
  void SpawnTeleport(void)
  {
    if (GetSessionWord(SESSION_SINGLEPLAYER)) {
      return;
    }
    FLOATaabbox3D box;
    GetBoundingBox(box);
    const FLOAT3D vSize = box.Size();
    const FLOAT fStretch = 2.0f * std::max(vSize(1), std::max(vSize(2), vSize(3)));
    ESpawnEffect ese;
    ese.colMultiplyColor = 0xFFFFFFFF;
    ese.betType = BET_TELEPORT;
    ese.vNormal = FLOAT3D(0.0f, 1.0f, 0.0f);
    ese.vStretch = FLOAT3D(fStretch, fStretch, fStretch);
    CEntityPointer penEffect = CreateEntity(GetPlacement(), CLASS_BASIC_EFFECT);
    penEffect->Initialize(ese);
  }
  // A sequence's teleport: in a cooperative game of several players every player onto the 4 x 4
  // grid around the marker, the spot kept as its respawn point; else only this player, just above it.
  void TeleportToAutoMarker(CEntity *penMarker)
  {
    const CPlacement3D plMarker = penMarker->GetPlacement();
    const FLOATmatrix3D &mMarker = penMarker->GetRotationMatrix();
    if (GetSessionWord(SESSION_COOPERATIVE) && !GetSessionWord(SESSION_SINGLEPLAYER)) {
      for (INDEX iPlayer = 0; iPlayer < GetMaxPlayers(); iPlayer++) {
        CEntity *penPlayer = GetPlayerEntity(iPlayer);
        if (!IsOfClass(penPlayer, "Player")) {
          continue;
        }
        CPlayer *pplr = (CPlayer *)penPlayer;
        const INDEX i = pplr->GetMyPlayerIndex();
        CPlacement3D pl = plMarker;
        pl.pl_vPosition += mMarker * FLOAT3D((i % 4) * 2.0f - 3.0f, 0.1f, (i / 4) * 2.0f - 3.0f);
        pplr->Teleport(pl, FALSE);
        pplr->m_vDeathPosition = pl.pl_vPosition;
        pplr->m_aDeathOrientation = FLOAT3D(pl.pl_aOrientation(1), pl.pl_aOrientation(2), pl.pl_aOrientation(3));
      }
    } else {
      CPlacement3D pl = plMarker;
      pl.pl_vPosition += mMarker * FLOAT3D(0.0f, 0.1f, 0.0f);
      Teleport(pl, FALSE);
    }
  }

  // The level's end for the statistics: its time, the bonus for the seconds under par, and a line
  // in the list of finished levels.
  void RecordEndOfLevelData(void)
  {
    m_tmMessageArrivalEnd = MESSAGE_NOTDUE;
    m_bMessageWaiting = FALSE;
    m_tmMessageHint = MESSAGE_NOTDUE;
    m_iRespawnStage = 0;
    m_bEndOfLevel = TRUE;
    m_iRealEndTime = (INDEX)time(NULL);
    const FLOAT tmLevel = _pTimer->CurrentTick() - m_tmLevelStarted;
    m_stLevel.ps_tmTime = tmLevel;
    m_stGame.ps_tmTime += tmLevel;
    m_iTimeBonus = (INDEX)floor(std::max(floorf(m_tmLevelParTime) - floorf(tmLevel), 0.0f) * 100.0f);
    m_stLevel.ps_iScore += m_iTimeBonus;
    m_stGame.ps_iScore += m_iTimeBonus;
    CTString strLevel;
    strLevel.PrintF(TRANS("%s\n  Time:   %s\n  Score: %9d\n  Kills:   %03d/%03d\n  Secrets:   %02d/%02d\n"),
                    TranslateConst(GetWorld()->GetName(), 0), (const char *)TimeToString(tmLevel), m_stLevel.ps_iScore,
                    m_stLevel.ps_iKills, m_stLevelTotal.ps_iKills, m_stLevel.ps_iSecrets, m_stLevelTotal.ps_iSecrets);
    m_strFinishedLevels = m_strFinishedLevels + strLevel;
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

  // The high score this machine keeps (plr_iHiScore) is its own: it reaches the player only in a
  // game no other machine plays along, as every machine keeps the player's properties alike. The
  // HUD shows the player's high score, or the game's score once that is higher.
  void CheckHighScore(void)
  {
    if (_pNetwork->IsPlayingDemo()) {
      return;
    }
    if (plr_iHiScore > m_iHighScore && !CNetworkLibrary::IsNetworkEnabled()) {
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
    if (!GetSessionWord(SESSION_RESPAWN_IN_PLACE)) {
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
    const INDEX iTimeLimit = GetSessionWord(SESSION_TIME_LIMIT);
    const INDEX iFragLimit = GetSessionWord(SESSION_FRAG_LIMIT);
    const INDEX iScoreLimit = GetSessionWord(SESSION_SCORE_LIMIT);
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
    if (GetSessionWord(SESSION_COOPERATIVE)) {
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
      if (!GetSessionWord(SESSION_KILLS_FOR_FRAGS)) {
        if (pplKiller != NULL) {
          CPrintF(TRANS("  %s: +%d points\n"), (const char *)pplKiller->en_pcCharacter.GetNameForConsole(), m_iMana);
        } else {
          CPrintF(TRANS("  %s: -%d points\n"), (const char *)en_pcCharacter.GetNameForConsole(), m_iMana);
        }
      }
    }
    m_stLevel.ps_iDeaths++;
    m_stGame.ps_iDeaths++;
  }

  // A body hit hard enough bursts, where the session wants bodies to.
  BOOL ShouldBlowUp(void)
  {
    return GetSessionWord(SESSION_GIBS) && en_fHealth <= 0.0f && m_vDamage.Length() > 70.0f && en_RenderType == RT_MODEL;
  }

  // The body bursts into flesh, or fruit, along its last burst of damage; it leaves a stain and
  // disappears.
  void BlowUp(void)
  {
    FLOAT3D vDebris = m_vDamage * (1.0f - 70.0f / m_vDamage.Length());
    const FLOAT fDebris = vDebris.Length();
    vDebris = fDebris > 0.0f ? vDebris / sqrtf(fDebris) * 0.75f : FLOAT3D(0.0f, 0.0f, 0.0f);
    const FLOAT3D vBodySpeed = en_vCurrentTranslation - en_vGravityDir * (en_vGravityDir % en_vCurrentTranslation);
    const INDEX iBloodType = GetSessionWord(SESSION_BLOOD);
    const SLONG idFleshTexture = iBloodType == 2 ? TEXTURE_FLESH_RED : TEXTURE_FLESH_GREEN;
    Debris_Begin(EIBT_FLESH, DPT_BLOOD_TRAIL, BET_BLOOD_STAIN, 2.0f, vDebris, vBodySpeed, 1.0f, 0.0f, 0xFFFFFF00);
    for (INDEX iDebris = 0; iDebris < 4; iDebris++) {
      SLONG idModel = MODEL_FLESH;
      SLONG idTexture = idFleshTexture;
      if (iBloodType == 3) {
        const INDEX iFruit = IRnd() % 5;
        idModel = _aslFruits[iFruit][0];
        idTexture = _aslFruits[iFruit][1];
      }
      const INDEX iAnim = IRnd() & 3;
      FLOAT3D vPosRatio;
      for (INDEX i = 1; i <= 3; i++) {
        vPosRatio(i) = FRnd() * 0.6f + 0.2f;
      }
      Debris_Spawn(this, this, idModel, idTexture, 0, 0, 0, iAnim, 0.5f, vPosRatio);
    }
    LeaveStain(FALSE);
    PlaySound(m_soWater, SOUND_BLOWUP, SPF_3D);
    SwitchToEditorModel();
    const FLOAT fSpeed = en_vCurrentTranslation.Length();
    if (fSpeed > 30.0f) {
      en_vCurrentTranslation *= 30.0f / fSpeed;
    }
  }

  void BlowUpOrStain(void)
  {
    if (ShouldBlowUp()) {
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

  // The light's colour animation, played once; the player works without it.
  void StartLightAnimation(void)
  {
    try {
      m_aoLightAnimation.SetData_t(CTString(CTFileName::convertFromWin32("Animations\\BasicEffects.ani")));
    } catch (char *strError) {
      WarningMessage(TRANS("Cannot load Animations\\BasicEffects.ani: %s"), strError);
    }
    if (m_aoLightAnimation.GetData() != NULL) {
      m_aoLightAnimation.PlayAnim(BASIC_EFFECTS_ANIM_PLAYER_LIGHT, 0);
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
    // the name kept at the disconnect, decorated, shown as the console shows another machine's
    CPrintF(TRANS("%s leaving, all keys transfered to %s\n"), (const char *)("^o" + RemoteText(m_strName) + "^r"),
            (const char *)pplReceiver->en_pcCharacter.GetNameForConsole());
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

  INDEX AutoAction(void)
  {
    CPlayerActionMarker *ppam = ActionMarkerOf(m_penActionMarker);
    return ppam == NULL ? 0 : (INDEX)ppam->m_paaAction;
  }
  FLOAT AutoWait(void)
  {
    CPlayerActionMarker *ppam = ActionMarkerOf(m_penActionMarker);
    return ppam == NULL ? 0.0f : ppam->m_tmWait;
  }
  FLOAT AutoMarkerDistance(void)
  {
    if (m_penActionMarker == NULL) {
      return 0.0f;
    }
    return (m_penActionMarker->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition).Length();
  }

  // The view straight ahead and the animator's own choice of movements off, for a sequence.
  void BeginAutoActions(void)
  {
    en_plViewpoint.pl_aOrientation = ANGLE3D(0.0f, 0.0f, 0.0f);
    SetAnimatorFlag(PROPERTYID_ANIMATOR_DISABLEANIMATING, TRUE);
    m_ctAutoActionsAtOnce = 0;
    m_tmAutoActionsAtOnce = -1.0f;
  }
  // The player back in control.
  void EndAutoActions(void)
  {
    m_fAutoWalkSpeed = 0.0f;
    m_penActionMarker = NULL;
    SetAnimatorFlag(PROPERTYID_ANIMATOR_DISABLEANIMATING, FALSE);
  }
  // TRUE when the sequence has passed too many markers in this tick: a chain of markers that
  // take no time and point back at each other would otherwise never let the tick end.
  BOOL TooManyAutoActionsAtOnce(void)
  {
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (m_tmAutoActionsAtOnce != tmNow) {
      m_tmAutoActionsAtOnce = tmNow;
      m_ctAutoActionsAtOnce = 0;
    }
    m_ctAutoActionsAtOnce++;
    return m_ctAutoActionsAtOnce > MAX_AUTOACTIONS_AT_ONCE;
  }
  // The marker's trigger (except for a pick-up, which triggers its own) and on to the next marker.
  void NextAutoAction(void)
  {
    CPlayerActionMarker *ppam = ActionMarkerOf(m_penActionMarker);
    if (ppam == NULL) {
      m_penActionMarker = NULL;
      return;
    }
    if (ppam->m_penTrigger != NULL && ppam->m_paaAction != PAA_PICKITEM) {
      SendToTarget(ppam->m_penTrigger, EET_TRIGGER_EVENT, this);
    }
    m_penActionMarker = ppam->m_penTarget;
  }

  // The actions that take no time.
  void InstantAutoAction(INDEX iAction)
  {
    CPlayerActionMarker *ppam = ActionMarkerOf(m_penActionMarker);
    switch (iAction) {
      case PAA_DRAWWEAPON:
      case PAA_ZELOGODRAWWEAPON: {
        if (m_penWeapons != NULL) {
          ESelectWeapon eSelect;
          eSelect.iWeapon = iAction == PAA_DRAWWEAPON ? -4 : 1;
          m_penWeapons->SendEvent(eSelect);
        }
        break;
      }
      case PAA_RECORDSTATS: {
        if (GetSessionWord(SESSION_SINGLEPLAYER) || GetSessionWord(SESSION_RECORD_STATS)) {
          m_tmLevelParTime = ppam != NULL ? ppam->m_tmWait : 0.0f;
          RecordEndOfLevelData();
        } else {
          _pNetwork->SetGameFinished();
          for (INDEX iPlayer = 0; iPlayer < GetMaxPlayers() && cmp_ppenPlayer == NULL; iPlayer++) {
            CEntity *pen = GetPlayerEntity(iPlayer);
            if (IsOfClass(pen, "Player") && _pNetwork->IsPlayerLocal(pen)) {
              cmp_ppenPlayer = (CPlayer *)pen;
            }
          }
        }
        break;
      }
      case PAA_RELEASEPLAYER: {
        if (m_penCamera != NULL) {
          BOOL *pbStop = PropertyByID<BOOL>(m_penCamera, CEntityProperty::EPT_BOOL, PROPERTYID_CAMERA_STOPMOVING);
          if (pbStop != NULL) {
            *pbStop = TRUE;
          }
        }
        m_penCamera = NULL;
        if (m_penWeapons != NULL && ((CPlayerWeapons &)*m_penWeapons).m_iCurrentWeapon == 0) {
          ESelectWeapon eSelect;
          eSelect.iWeapon = -4;
          m_penWeapons->SendEvent(eSelect);
        }
        m_ulFlags |= PLF_SYNCWEAPON;
        m_tmAppearParticlesStart = 0.0f;
        break;
      }
      case PAA_STARTCOMPUTER: {
        if (_pNetwork->IsPlayerLocal(this) && GetSessionWord(SESSION_SINGLEPLAYER)) {
          cmp_ppenPlayer = this;
          cmp_bInitialStart = TRUE;
        }
        break;
      }
      case PAA_STARTCREDITS: _pShell->Execute("vrem_iStartCredits=2;"); break;
      case PAA_STARTINTROSCROLL: _pShell->Execute("vrem_iStartCredits=1;"); break;
      case PAA_STOPSCROLLER: _pShell->Execute("vrem_iStartCredits=-1;"); break;
      case PAA_NOGRAVITY: {
        SetPhysicsFlags(GetPhysicsFlags() & ~(EPF_ALIGNTOGRAVITY | EPF_FOLLOWSGRAVITY));
        if (ppam != NULL && ppam->GetParent() != NULL) {
          SetParent(ppam->GetParent());
        }
        break;
      }
      case PAA_TURNONGRAVITY: {
        SetPhysicsFlags(GetPhysicsFlags() | EPF_ALIGNTOGRAVITY | EPF_FOLLOWSGRAVITY);
        SetParent(NULL);
        break;
      }
      default: break;
    }
  }

  // ShowStats opens the statistics of the local player of a single-player game, when no other
  // computer is open.
  BOOL StartShowStats(void)
  {
    if (cmp_ppenPlayer != NULL || !_pNetwork->IsPlayerLocal(this) || !GetSessionWord(SESSION_SINGLEPLAYER)) {
      return FALSE;
    }
    m_bEndOfLevel = TRUE;
    cmp_ppenPlayer = this;
    m_ulFlags |= PLF_DONTRENDER;
    return TRUE;
  }

  // The walk to a marker begins: the legs run or walk by the speed.
  void StartAutoWalk(BOOL bStopAttacking)
  {
    ULONG ulFlags = APF_LOOPING | APF_NORESTART;
    if (en_pmoModelObject == NULL || en_pmoModelObject->GetAnim() != PLAYER_ANIM_STAND) {
      ulFlags |= APF_SMOOTHCHANGE;
    }
    if (bStopAttacking) {
      SetAnimatorFlag(PROPERTYID_ANIMATOR_ATTACKING, FALSE);
    }
    CPlayerAnimator *pan = GetPlayerAnimator();
    if (pan != NULL) {
      pan->BodyWalkAnimation();
    }
    StartModelAnim(m_fAutoWalkSpeed > 5.0f ? PLAYER_ANIM_RUN : PLAYER_ANIM_NORMALWALK, ulFlags);
  }

  // A screen shake in the background viewer's controller while the minigun fires at the logo.
  void LogoFireShake(void)
  {
    const ScreenShake ss = MakeScreenShake(250.0f, 3.0f, 0.0f, 5.0f, 0.0f, 5.0f, 0.2f, 5.0f, FALSE);
    StartScreenShake(this, _pTimer->CurrentTick(), ss);
  }

  // The weapon is put away for a sequence: the weapons hold none, the animator shows none.
  void StoreWeaponForAutoAction(void)
  {
    if (m_penWeapons == NULL) {
      return;
    }
    CPlayerWeapons &plw = (CPlayerWeapons &)*m_penWeapons;
    m_iWeaponBeforeAutoAction = plw.m_iCurrentWeapon;
    plw.m_iCurrentWeapon = WEAPON_NONE;
    plw.m_iWantedWeapon = WEAPON_NONE;
    m_soWeaponAmbient.Stop();
    if (m_penAnimator != NULL) {
      CPlayerAnimator &pa = (CPlayerAnimator &)*m_penAnimator;
      pa.SyncWeapon();
      INDEX *piLast = PropertyByID<INDEX>(m_penAnimator, CEntityProperty::EPT_INDEX, PROPERTYID_ANIMATOR_WEAPONLAST);
      if (piLast != NULL) {
        *piLast = m_iWeaponBeforeAutoAction;
      }
      pa.RemoveWeapon();
      pa.SyncWeapon();
      plw.m_iCurrentWeapon = (WeaponType)m_iWeaponBeforeAutoAction;
      pa.BodyAnimationTemplate(48, 41, 43, 45, APF_SMOOTHCHANGE);
      plw.m_iCurrentWeapon = WEAPON_NONE;
    }
  }
  FLOAT AnimatorBodyAnimTime(void)
  {
    return m_penAnimator == NULL
               ? 0.0f
               : PropertyValue<FLOAT>(m_penAnimator, CEntityProperty::EPT_FLOAT, PROPERTYID_ANIMATOR_BODYANIMTIME, 0.0f);
  }

  // The length of the body's current animation.
  FLOAT BodyAnimLength(void)
  {
    CAttachmentModelObject *pamo = en_pmoModelObject != NULL ? en_pmoModelObject->GetAttachmentModel(0) : NULL;
    return pamo != NULL ? pamo->amo_moModelObject.GetCurrentAnimLength() : 0.0f;
  }

  // UseItem's middle: the trigger triggered and the door passed.
  void UseItemOnDoor(void)
  {
    CPlayerActionMarker *ppam = ActionMarkerOf(m_penActionMarker);
    if (ppam == NULL) {
      return;
    }
    if (ppam->m_penTrigger != NULL) {
      SendToTarget(ppam->m_penTrigger, EET_TRIGGER_EVENT, this);
    }
    if (ppam->m_penDoorForItem != NULL) {
      EPass ePass;
      ePass.penOther = this;
      ppam->m_penDoorForItem->SendEvent(ePass);
    }
  }

  // PickItem's middle: the trigger triggered, a key taken.
  void PickItemOfMarker(void)
  {
    CPlayerActionMarker *ppam = ActionMarkerOf(m_penActionMarker);
    if (ppam == NULL) {
      return;
    }
    if (ppam->m_penTrigger != NULL) {
      SendToTarget(ppam->m_penTrigger, EET_TRIGGER_EVENT, this);
    }
    if (IsOfClass(ppam->m_penItem, "KeyItem")) {
      HoldItem(ppam->m_penItem);
      EPass ePass;
      ePass.penOther = this;
      ppam->m_penItem->SendEvent(ePass);
    }
  }

  // The item of the current action marker.
  CEntity *AutoItem(void)
  {
    CPlayerActionMarker *ppam = ActionMarkerOf(m_penActionMarker);
    return ppam == NULL ? NULL : (CEntity *)ppam->m_penItem;
  }
  // The item shown in the player's hand: the model the item itself shows (the default held item
  // when it shows none).
  void HoldItem(CEntity *penItem)
  {
    CPlayerAnimator *pan = GetPlayerAnimator();
    if (pan == NULL) {
      return;
    }
    CModelObject *pmoItem = penItem != NULL && (penItem->GetRenderType() == RT_MODEL ||
                                                penItem->GetRenderType() == RT_EDITORMODEL)
                                ? penItem->en_pmoModelObject
                                : NULL;
    CAttachmentModelObject *pamo = pmoItem != NULL ? pmoItem->GetAttachmentModel(0) : NULL;
    pan->SetItem(pamo != NULL ? &pamo->amo_moModelObject : NULL);
  }
  void RemoveHeldItem(void)
  {
    CPlayerAnimator *pan = GetPlayerAnimator();
    if (pan != NULL) {
      pan->BodyRemoveItem();
    }
  }

procedures:
  // The damage itself is applied by ReceiveDamage.
  Wounded(EDamage eDamage) {
    return;
  }

  // After a level change, alive or in a single-player game.
  WorldChange() {
    if (GetSessionWord(SESSION_SINGLEPLAYER)) {
      // the level is marked visited; a file that cannot be written is reported on the console
      // and the change goes on
      CTString strVisited = "1";
      SaveStringVar(GetWorld()->wo_fnmFileName.NoExt() + ".vis", strVisited);
    }
    FindMusicHolder();
    m_strStartGroup = _SwcWorldChange.wc_strGroup;
    TeleportPlayer(_SwcWorldChange.wc_iType);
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
    if (_pNetwork->IsPlayerLocal(this)) {
      IFeel_StopEffect("ChainsawFire");
      IFeel_StopEffect("FlamethrowerFire");
      IFeel_StopEffect("ChainsawIdle");
      IFeel_StopEffect("SniperZoom");
      IFeel_StopEffect("Minigun_rotate");
    }
    LowerSniperScope();
    PlaySound(m_soWeaponAmbient, SOUND_SILENCE, SPF_3D);
    if (m_penWeapons != NULL) {
      CPlayerWeapons &wpn = (CPlayerWeapons &)*m_penWeapons;
      wpn.m_fMiniGunAngleLast = wpn.m_fMiniGunAngle;
    }
    if (!GetSessionWord(SESSION_SINGLEPLAYER) && !IsPredictor()) {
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
      if (!GetSessionWord(SESSION_COOPERATIVE)) {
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
      if (_pNetwork->IsPlayerLocal(this)) {
        IFeel_PlayEffect("DeathWater");
      }
    } else {
      PlaySound(m_soVoice, GenderSound(SOUND_DEATH), SPF_3D);
      if (_pNetwork->IsPlayerLocal(this)) {
        IFeel_PlayEffect("Death");
      }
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
        if (GetSessionWord(SESSION_COOPERATIVE) && !GetSessionWord(SESSION_SINGLEPLAYER) &&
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
      if (GetSessionWord(SESSION_SINGLEPLAYER)) {
        _pShell->Execute("gam_iRecordHighScore=0;");
      }
      if (GetSessionWord(SESSION_DIFFICULTY) == 3) {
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
    ReceiveComputerMessage(ComputerMessageFile("Data\\Messages\\Statistics\\Statistics.txt"), CMM_READ);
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

  // The walk to the marker; AutoActions steers meanwhile.
  AutoGoToMarker() {
    StartAutoWalk(TRUE);
    while (AutoMarkerDistance() > 1.0f) {
      wait(_pTimer->TickQuantum) {
        on (EBegin) : { resume; }
        on (ETimer) : { stop; }
        otherwise () : { pass; }
      }
    }
    return EReturn();
  }

  // The walk that stops on the marker: the last tick's step is shortened.
  AutoGoToMarkerAndStop() {
    StartAutoWalk(FALSE);
    while (AutoMarkerDistance() > m_fAutoWalkSpeed * _pTimer->TickQuantum * 2.0f) {
      wait(_pTimer->TickQuantum) {
        on (EBegin) : { resume; }
        on (ETimer) : { stop; }
        otherwise () : { pass; }
      }
    }
    m_fAutoWalkSpeed = 0.0f;
    if (GetPlayerAnimator() != NULL) {
      GetPlayerAnimator()->BodyStillAnimation();
    }
    StartModelAnim(PLAYER_ANIM_STAND, APF_LOOPING | APF_NORESTART);
    ForceFullStop();
    return EReturn();
  }

  // A key used on a door: the trigger and the door are told when the key has been shown.
  AutoUseItem() {
    if (GetPlayerAnimator() != NULL) {
      GetPlayerAnimator()->BodyPullItemAnimation();
    }
    wait(0.2f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    if (IsOfClass(AutoItem(), "KeyItem")) {
      HoldItem(AutoItem());
    }
    wait(2.0f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    RemoveHeldItem();
    UseItemOnDoor();
    wait(1.05f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    RemoveHeldItem();
    return EReturn();
  }

  // An item picked up: the trigger is told, a key is taken.
  AutoPickItem() {
    if (GetPlayerAnimator() != NULL) {
      GetPlayerAnimator()->BodyPickItemAnimation();
    }
    StartModelAnim(PLAYER_ANIM_PICKUP, 0);
    wait(1.2f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    PickItemOfMarker();
    wait(AutoWait() + 2.4f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    RemoveHeldItem();
    return EReturn();
  }

  AutoFallDown() {
    StartModelAnim(PLAYER_ANIM_FALLDOWN, 0);
    StartBodyAnim(BODY_ANIM_FALLDOWN, 0);
    wait(AutoWait()) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    return EReturn();
  }

  // A fall into an abyss; a marker's FallToAbyss only triggers and passes on.
  AutoFallToAbys() {
    StartModelAnim(PLAYER_ANIM_FALLTOABYSS, APF_LOOPING);
    StartBodyAnim(BODY_ANIM_FALLTOABYSS, APF_LOOPING);
    wait(AutoWait()) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    return EReturn();
  }

  // A step back and a look around.
  AutoLookAround() {
    StartModelAnim(PLAYER_ANIM_BACKPEDAL, 0);
    m_vAutoTranslation = FLOAT3D(0.0f, 0.0f, 10.0f / 3.0f);
    StartBodyAnim(BODY_ANIM_LOOKAROUND1, 0);
    wait(en_pmoModelObject->GetCurrentAnimLength() / 2.0f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    m_vAutoTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
    StartModelAnim(PLAYER_ANIM_STAND, 0);
    StartBodyAnim(BODY_ANIM_LOOKAROUND2, 0);
    wait(BodyAnimLength() + 0.1f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    return EReturn();
  }

  AutoTeleport() {
    TeleportToAutoMarker(m_penActionMarker);
    return EReturn();
  }

  // Out of thin air: unseen and turning above the marker, fading in, then landing.
  AutoAppear() {
    SwitchToEditorModel();
    Teleport(m_penActionMarker->GetPlacement(), TRUE);
    SetPhysicsFlags(GetPhysicsFlags() & ~(EPF_ALIGNTOGRAVITY | EPF_FOLLOWSGRAVITY));
    m_ulFlags |= PLF_AUTOMOVEMENTS;
    SetDesiredRotation(ANGLE3D(60.0f, 0.0f, 0.0f));
    StartModelAnim(PLAYER_ANIM_FLOAT, APF_LOOPING);
    StartBodyAnim(BODY_ANIM_FLOAT, APF_LOOPING);
    m_tmAppearParticlesStart = _pTimer->CurrentTick();
    wait(5.0f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    SwitchToModel();
    m_tmAppearFadeStart = _pTimer->CurrentTick();
    wait(5.0f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    en_pmoModelObject->mo_colBlendColor |= 0xFF;
    SetPhysicsFlags(GetPhysicsFlags() | EPF_ALIGNTOGRAVITY | EPF_FOLLOWSGRAVITY);
    SetDesiredRotation(ANGLE3D(0.0f, 0.0f, 0.0f));
    m_ulFlags &= ~PLF_AUTOMOVEMENTS;
    StartModelAnim(PLAYER_ANIM_LAND1, 0);
    StartBodyAnim(BODY_ANIM_LAND1, 0);
    wait(en_pmoModelObject->GetCurrentAnimLength()) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    StartModelAnim(PLAYER_ANIM_LAND2, APF_SMOOTHCHANGE);
    StartBodyAnim(BODY_ANIM_LAND2, APF_SMOOTHCHANGE);
    wait(en_pmoModelObject->GetCurrentAnimLength()) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    return EReturn();
  }

  // Carried up in a beam until it vanishes; weightless and unseen until a later action.
  TravellingInBeam() {
    Teleport(m_penActionMarker->GetPlacement(), TRUE);
    SetPhysicsFlags(GetPhysicsFlags() & ~(EPF_ALIGNTOGRAVITY | EPF_FOLLOWSGRAVITY));
    m_ulFlags |= PLF_AUTOMOVEMENTS;
    SetDesiredRotation(ANGLE3D(60.0f, 0.0f, 0.0f));
    SetDesiredTranslation(FLOAT3D(0.0f, 20.0f, 0.0f));
    StartModelAnim(PLAYER_ANIM_FLOAT, APF_LOOPING);
    StartBodyAnim(BODY_ANIM_FLOAT, APF_LOOPING);
    wait(8.0f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    SwitchToEditorModel();
    return EReturn();
  }

  // The minigun fired at the title logo, the view shaking with it.
  LogoFireMinigun() {
    CPlacement3D plMarker = m_penActionMarker->GetPlacement();
    plMarker.pl_vPosition += m_penActionMarker->GetRotationMatrix() * FLOAT3D(0.0f, 0.01f, 0.0f);
    Teleport(plMarker, TRUE);
    en_plViewpoint.pl_aOrientation(1) = 20.0f;
    en_plLastViewpoint.pl_aOrientation = en_plViewpoint.pl_aOrientation;
    StartModelAnim(PLAYER_ANIM_INTRO, APF_LOOPING);
    m_tmLogoFireStart = _pTimer->CurrentTick();
    if (m_penWeapons != NULL) {
      m_penWeapons->SendEvent(EFireWeapon());
    }
    wait(2.5f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    if (m_penWeapons != NULL) {
      m_penWeapons->SendEvent(EReleaseWeapon());
    }
    StartBodyAnim(BODY_ANIM_MINIGUNSTOP, 0);
    wait(0.5f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    LogoFireShake();
    m_tmLogoFireStart = -1.0f;
    wait(5.0f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    IFeel_StopEffect(NULL);
    wait(5.0f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    return EReturn();
  }

  // The weapon put away with its animation.
  AutoStoreWeapon() {
    if (m_penAnimator != NULL) {
      ((CPlayerAnimator &)*m_penAnimator).BodyAnimationTemplate(48, 40, 42, 44, 0);
    }
    wait(AnimatorBodyAnimTime()) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    StoreWeaponForAutoAction();
    wait(AnimatorBodyAnimTime()) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    return EReturn();
  }

  // A chain of action markers, one action after another, until the chain runs out or reaches
  // an entity that is not an action marker. The actions are told apart one by one, for most of
  // them wait.
  DoAutoActions() {
    BeginAutoActions();
    while (ActionMarkerOf(m_penActionMarker) != NULL) {
      if (TooManyAutoActionsAtOnce()) {
        wait(_pTimer->TickQuantum) {
          on (EBegin) : { resume; }
          on (ETimer) : { stop; }
          otherwise () : { pass; }
        }
      }
      if (AutoAction() == PAA_RUN) {
        m_fAutoWalkSpeed = 10.0f * ActionMarkerOf(m_penActionMarker)->m_fSpeed;
        autocall AutoGoToMarker() EReturn;
      } else if (AutoAction() == PAA_WAIT) {
        StartBodyAnim(BODY_ANIM_WAIT, APF_LOOPING | APF_NORESTART);
        wait(AutoWait()) {
          on (EBegin) : { resume; }
          on (ETimer) : { stop; }
          otherwise () : { pass; }
        }
      } else if (AutoAction() == PAA_USEITEM) {
        autocall AutoUseItem() EReturn;
      } else if (AutoAction() == PAA_STOREWEAPON) {
        autocall AutoStoreWeapon() EReturn;
      } else if (AutoAction() == PAA_LOOKAROUND) {
        autocall AutoLookAround() EReturn;
      } else if (AutoAction() == PAA_RUNANDSTOP) {
        m_fAutoWalkSpeed = 10.0f * ActionMarkerOf(m_penActionMarker)->m_fSpeed;
        autocall AutoGoToMarkerAndStop() EReturn;
      } else if (AutoAction() == PAA_ENDOFGAME) {
        jump TheEnd();
      } else if (AutoAction() == PAA_SHOWSTATS) {
        if (StartShowStats()) {
          while (m_bEndOfLevel) {
            wait(_pTimer->TickQuantum) {
              on (EBegin) : { resume; }
              on (EReceiveScore) : { pass; }
              on (EKilledEnemy) : { pass; }
              on (ECenterMessage) : { pass; }
              on (EPostLevelChange) : {
                m_ulFlags = 0;
                m_bEndOfLevel = FALSE;
                pass;
              }
              on (ETimer) : { stop; }
              otherwise () : { resume; }
            }
          }
          m_ulFlags = 0;
        }
      } else if (AutoAction() == PAA_APPEARING) {
        autocall AutoAppear() EReturn;
      } else if (AutoAction() == PAA_WAITFOREVER) {
        UnsetTimer();
        wait() {
          on (EBegin) : { resume; }
          otherwise () : { pass; }
        }
      } else if (AutoAction() == PAA_TELEPORT) {
        autocall AutoTeleport() EReturn;
      } else if (AutoAction() == PAA_PICKITEM) {
        autocall AutoPickItem() EReturn;
      } else if (AutoAction() == PAA_FALLDOWN) {
        autocall AutoFallDown() EReturn;
      } else if (AutoAction() == PAA_TRAVELINGINBEAM) {
        autocall TravellingInBeam() EReturn;
      } else if (AutoAction() == PAA_LOGOFIREMINIGUN || AutoAction() == PAA_ZELOGOFIRE) {
        autocall LogoFireMinigun() EReturn;
      } else if (AutoAction() == PAA_STOPANDWAIT) {
        StartModelAnim(PLAYER_ANIM_STAND, 0);
        StartBodyAnim(BODY_ANIM_WAIT, APF_LOOPING | APF_NORESTART);
        wait(AutoWait()) {
          on (EBegin) : { resume; }
          on (ETimer) : { stop; }
          otherwise () : { pass; }
        }
      } else {
        InstantAutoAction(AutoAction());
      }
      NextAutoAction();
    }
    EndAutoActions();
    return;
    // never reached: the ids the state's continuations keep in saved games
    if (FALSE) {
      autowait(0.0f);
      autowait(0.0f);
      autowait(0.0f);
      autowait(0.0f);
      autowait(0.0f);
      autowait(0.0f);
      autowait(0.0f);
    }
  }

  // its continuations follow the sequences' states
  Main() {
    m_iRealStartTime = (INDEX)time(NULL);
    m_ctUnreadMessages = 0;
    SetFlags(GetFlags() | ENF_NOTIFYLEVELCHANGE | ENF_CROSSESLEVELS);
    InitAsEditorModel();
    CTString strDummy;
    SetPlayerAppearance(en_pmoModelObject, NULL, strDummy, FALSE);
    ValidateCharacter();
    SetPlayerAppearance(&m_moAppearance, &en_pcCharacter, strDummy, FALSE);
    ParseGenderOfChoice(strDummy, FALSE);
    // a player without a model never acts
    if (en_pmoModelObject->GetData() == NULL) {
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
        m_iMana += (INDEX)(eScore.iPoints * GetSessionFloat(SESSION_MANA_PER_POINT));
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
        SayVoiceMessage(eMessage.fnmMessage);
        resume;
      }
      on (ETouch eTouch) : {
        if (IsOfClass(eTouch.penOther, "Bouncer")) {
          JumpFromBouncer(this, eTouch.penOther);
          m_soVoice.Set3DParameters(50.0f, 10.0f, 1.0f, 1.0f);
          PlaySound(m_soVoice, GenderSound(SOUND_JUMP), SPF_3D);
          if (_pNetwork->IsPlayerLocal(this)) {
            IFeel_PlayEffect("Jump");
          }
        }
        resume;
      }
      on (EPreLevelChange) : {
        m_ulFlags &= ~(PLF_INITIALIZED | PLF_CHANGINGLEVEL | PLF_LEVELSTARTED);
        m_ulFlags |= PLF_CHANGINGLEVEL;
        resume;
      }
      on (EPostLevelChange) : {
        if (GetSessionWord(SESSION_SINGLEPLAYER) || (GetFlags() & ENF_ALIVE)) {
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
        call DoAutoActions();
      }
      on (EWeaponChanged) : {
        if (m_penWeapons != NULL) {
          ((CPlayerWeapons &)*m_penWeapons).m_bSniping = FALSE;
        }
        m_ulFlags &= ~PLF_ISZOOMING;
        EndSniperZoom(SOUND_SILENCE);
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
