#pragma once
// The game's common helpers, which every game class may use; each concern in a file of its own:
//   Flags.h            the physics and collision flag words the game's classes set
//   Properties.h       another entity's property by its id, with a neutral value for none, and
//                      a class's own member through a table of member pointers
//   Routing.cpp        the editor's event types sent to a target, into a box or to the
//                      children, reminders, the player to credit, centre messages, the world
//                      settings controller, the damage multipliers, kicks, the bouncer's throw,
//                      and two debugging hooks
//   ScreenShake.cpp    a shake of every player's view, started on the world settings controller
//   Placement.cpp      eye and aiming points from an entity's information, and the precise
//                      interpolation of placements for cameras and views
//   EntityInfo.cpp     the body record of a hittable entity, the standard records and the damage
//                      table by body material
//   CompMessageID.cpp  an entry of the player's list of computer messages, with its stream form,
//                      and the file name of a message
//   ModelSetup.cpp     a model object dressed from the components of an entity's class, or from
//                      files by name
//   PlayerAppearance.cpp  a player's look read from an appearance file (".amc"): a name line and
//                      one block of statements, with includes, preview-only blocks and nested
//                      attachments; an error is reported with the file and line it was found at
//   WorldBase.h        the lightning's colour animation and the sectors' fixed forces, which
//                      the world base's source defines
//   LensFlares.cpp     the sixteen lens-flare types light sources point to
//   Debris.cpp         bursts of debris pieces: the parameters a burst shares and the pieces
//                      thrown from a body, from a placement or copied from a template holder
//   HitEffects.cpp     what a bullet hit leaves on a surface or behind a creature, fire set on
//                      an entity, and a player's noise heard by the enemies around

#include <Felmor/World/Common/Flags.h>
#include <Felmor/World/Common/Properties.h>
#include <Felmor/World/Common/WorldBase.h>

#include <Engine/Base/FileName.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Placement.h>
#include <Engine/Rendering/LensFlareType.h>
#include <Felmor/World/Global.h>

class CModelObject;
class CPlayerCharacter;
class CTStream;
class CWorldSettingsController;

/*---------------------------------------------------------------------------------- Routing */

// Events are queued: the target gets them at the tick's next delivery point, never inside the call.
DECL_DLL void SendToTarget(CEntity *penTarget, enum EventEType eetEventType, CEntity *penCaused = NULL); // NULL target: nothing
DECL_DLL void SendInRange(CEntity *penSender, enum EventEType eetEventType, const FLOATaabbox3D &boxRange); // to each entity in the box; no caused-by, no teleport
DECL_DLL void SendToChildren(CEntity *penParent, const CEntityEvent &ee);               // to each child of the entity
DECL_DLL CEntityPointer SpawnReminder(CEntity *penOwner, FLOAT fWaitTime, INDEX iValue); // EReminder with iValue to the owner after the wait
DECL_DLL void SetBoolFromBoolEType(BOOL &bSet, enum BoolEType betSet);                  // True, False, or left alone
DECL_DLL CEntity *FixupCausedToPlayer(CEntity *penThis, CEntity *penCaused, BOOL bWarning = TRUE); // the player to credit, or NULL
DECL_DLL void PrintCenterMessage(CEntity *penThis, CEntity *penCaused, const CTString &strMessage, FLOAT tmLength,
                                 enum MessageSound msSound);                            // ECenterMessage to that player
DECL_DLL CWorldSettingsController *GetWSC(CEntity *pen);        // the background viewer's controller, or NULL
DECL_DLL FLOAT GetGameDamageMultiplier(void);                   // damage to enemies, by the game's rules
DECL_DLL INDEX GetSessionWord(INDEX iWord);                     // a 32-bit word of the session properties
DECL_DLL FLOAT GetSessionFloat(INDEX iWord);                    // a FLOAT word of them, as it stands
DECL_DLL FLOAT GetZelkorDamageMultiplier(CEntity *penAttacker); // 4 while a player's damage power-up runs, else 1
DECL_DLL void KickEntity(CEntity *penTarget, FLOAT3D vSpeed);   // a movable body's speed, scaled by 100 / its mass
// A movable model standing on something, thrown the bouncer's way at its speed: the part of its
// speed across that way kept by the normal multiplier, the part along it reflected by the
// parallel one, the whole limited to the exit speed. Anything but a "Bouncer" throws nothing.
DECL_DLL void JumpFromBouncer(CEntity *pen, CEntity *penBouncer);
DECL_DLL INDEX PrintConsole(void);                              // the console for a debugger; 0
DECL_DLL void PrintStack(CEntity *pen);                         // the entity's state stack for a debugger

// Where the players left the last level, written by the world link that sent them on and read by
// each player after the change: the link's group, its placement and its WorldLinkType. Not saved.
struct WorldChange {
  CTString wc_strGroup;
  CPlacement3D wc_plLink;
  INDEX wc_iType;
};
DECL_DLL extern WorldChange _SwcWorldChange;

/*------------------------------------------------------------------------------ ScreenShake */

// The shake of every player's view near its centre: each axis's intensity and frequency (Hz),
// banking in degrees.
struct ScreenShake {
  FLOAT ss_fFalloff;                      // the distance where it has faded to nothing
  FLOAT ss_fFade;                         // how fast it decays
  FLOAT ss_fIntensityY, ss_fFrequencyY;
  FLOAT ss_fIntensityB, ss_fFrequencyB;
  FLOAT ss_fIntensityZ, ss_fFrequencyZ;
  BOOL ss_bFadeIn;                        // it builds up before it decays
};
// A shake of the given fields, in their order.
inline ScreenShake MakeScreenShake(FLOAT fFalloff, FLOAT fFade, FLOAT fIntensityY, FLOAT fFrequencyY,
                                   FLOAT fIntensityB, FLOAT fFrequencyB, FLOAT fIntensityZ,
                                   FLOAT fFrequencyZ, BOOL bFadeIn)
{
  ScreenShake ss = {fFalloff, fFade, fIntensityY, fFrequencyY, fIntensityB, fFrequencyB,
                    fIntensityZ, fFrequencyZ, bFadeIn};
  return ss;
}

// From that time, centred on the entity; nothing in a world without the controller (GetWSC).
DECL_DLL void StartScreenShake(CEntity *pen, FLOAT tmStart, const ScreenShake &ss);
// The shake of the creatures, the bosses and the bomb: 0.1 up and down and 2.5 degrees of banking
// for each unit of power, at 5 and 7.2 Hz.
DECL_DLL ScreenShake PoweredShake(FLOAT fPower, FLOAT fFalloff, FLOAT fFade, BOOL bFadeIn);

/*-------------------------------------------------------------------------------- Placement */

// pfOffset: three FLOATs in the entity's own frame (an EntityInfo centre), or NULL for the position.
DECL_DLL void GetEntityInfoPosition(CEntity *pen, const FLOAT *pfOffset, FLOAT3D &vPos);
DECL_DLL void GetPositionCastRay(CEntity *penSource, CEntity *penTarget, FLOAT3D &vSource, FLOAT3D &vTarget); // the ends of a sight ray
DECL_DLL CPlacement3D LerpPlacementsPrecise(const CPlacement3D &pl0, const CPlacement3D &pl1, FLOAT fRatio); // along the shorter arc

/*------------------------------------------------------------------------------- EntityInfo */

// What a hittable entity is made of, how heavy it is, and where its eyes and its aiming point are;
// a class returns one of its records from GetEntityInfo, NULL when it has none.
struct EntityInfo {
  INDEX Eeibt;             // an EntityInfoBodyType
  FLOAT fMass;             // KickEntity scales a kick by 100 / mass
  FLOAT3D vSourceCenter;   // where its sight rays and shots start, in its own frame
  FLOAT3D vTargetCenter;   // where others aim, in its own frame
};
static_assert(sizeof(EntityInfo) == 32, "body, mass and two centres");

// One record for each body type, with mass 0 and both centres 0: for entities that take their
// body from a property (debris, model holders).
DECL_DLL extern const EntityInfo eiFlesh, eiWater, eiRock, eiFire, eiAir, eiBones, eiWood, eiMetal, eiRobot, eiIce;

DECL_DLL const EntityInfo *GetStdEntityInfo(enum EntityInfoBodyType eibt);              // NULL outside 1 .. 10
DECL_DLL FLOAT DamageStrength(enum EntityInfoBodyType eibt, enum DamageType dmtType);   // the factor of that damage on that body

/*---------------------------------------------------------------------------- CompMessageID */

// The kind of a computer message, from the folder its file lies in.
enum CompMsgType : INDEX {
  CMT_INFORMATION = 0,
  CMT_BACKGROUND = 1,
  CMT_WEAPONS = 2,
  CMT_ENEMIES = 3,
  CMT_STATISTICS = 4,
};

// An entry of the player's list of computer messages: stored as the file name, then the type and
// the read flag as 4-byte INDEX values; the hash is made again from the name when it is read.
class DECL_DLL CCompMessageID {
public:
  CompMsgType cmi_cmtType = CMT_INFORMATION;   // the kind of message
  CTFileName cmi_fnmFileName;                  // the message file
  INDEX cmi_bRead = FALSE;                     // TRUE once the message counts as read
  ULONG cmi_ulHash = 0;                        // hash of the file name: lists compare it before names

  void Clear(void);                            // no name, hash 0; type and read flag kept
  void NewMessage(const CTFileName &fnm);      // a newly received file, its type by its path, unread
  void Read_t(CTStream &strm);                 // throws the stream's errors
  void Write_t(CTStream &strm);
};

// A message's file as the game names it, from the backslash name the game's sources write
// ("Data\\Messages\\Enemies\\Gizmo.txt"): one name for one file, whoever sends it.
DECL_DLL CTFileName ComputerMessageFile(const char *strWin32Name);

/*------------------------------------------------------------------------------------- Debris */

// The burst's parameters, kept until the next Debris_Begin; zero at load.
enum DebrisParticlesType : INDEX;   // the debris' trail
enum BasicEffectType : INDEX;       // a basic effect, here the stain
DECL_DLL extern EntityInfoBodyType _Eeibt;
DECL_DLL extern DebrisParticlesType _dptParticles;
DECL_DLL extern BasicEffectType _betStain;
DECL_DLL extern FLOAT3D _vSpeed;          // base launch speed, absolute
DECL_DLL extern FLOAT3D _vSpawnerSpeed;   // the destroyed entity's speed, added to every launch
DECL_DLL extern FLOAT _fEntitySize;       // scales each piece and the spread
DECL_DLL extern FLOAT _fConeSize;         // width of the spread
DECL_DLL extern FLOAT _fSpeedUp;          // along the spawner's up axis
DECL_DLL extern COLOR _colDebris;

DECL_DLL void Debris_Begin(EntityInfoBodyType eibt, INDEX dptParticles, INDEX betStain, FLOAT fEntitySize,
                           const FLOAT3D &vSpeed, const FLOAT3D &vSpawnerSpeed, FLOAT fConeSize, FLOAT fSpeedUp,
                           COLOR colDebris);
// Each returns the piece; when the debris class cannot be loaded, the loader's error is thrown on.
DECL_DLL CEntityPointer Debris_Spawn(CEntity *penSpawner, CEntity *penComponents, SLONG idModelComponent,
                                     SLONG idTextureComponent, SLONG idReflectionTextureComponent,
                                     SLONG idSpecularTextureComponent, SLONG idBumpTextureComponent, INDEX iModelAnim,
                                     FLOAT fSize, const FLOAT3D &vPosRatio);
DECL_DLL CEntityPointer Debris_Spawn_Independent(CEntity *penSpawner, CEntity *penComponents, SLONG idModelComponent,
                                                 SLONG idTextureComponent, SLONG idReflectionTextureComponent,
                                                 SLONG idSpecularTextureComponent, SLONG idBumpTextureComponent,
                                                 INDEX iModelAnim, FLOAT fSize, const CPlacement3D &plAbsolute,
                                                 const FLOAT3D &vTranslation, const ANGLE3D &aRotation);
// NULL for a template holder that is NULL, destroyed or without a model, or a destroyed holder
// that is NULL or destroyed.
DECL_DLL CEntityPointer Debris_Spawn_Template(EntityInfoBodyType eibt, INDEX dptParticles, INDEX betStain,
                                              CEntity *penmhDestroyed, CEntity *penComponents, CEntity *penmhTemplate,
                                              FLOAT3D vStretch, FLOAT fSize, const CPlacement3D &plAbsolute,
                                              const FLOAT3D &vTranslation, const ANGLE3D &aRotation,
                                              BOOL bDebrisOnTouch, FLOAT fDustStretch, COLOR colDebris);

// The most pieces, or dust clouds, one burst makes from a count that a world, a saved game or the
// state a server sends a joining client holds: each is an entity made within the tick, so that a
// count far too high would hold the game in that tick and take the memory of as many entities.
#define DEBRIS_MAX_COUNT 100
// The count of the entity's property of that name, at most DEBRIS_MAX_COUNT; a larger one is told.
DECL_DLL INDEX Debris_Count(CEntity *pen, const char *strProperty, INDEX ct);

/*--------------------------------------------------------------------------------- ModelSetup */

// The model and main texture from their components, and each of the reflection, specular and bump
// textures from its own, unbound where its id is 0. A component whose file does not load ends the
// program with the loader's message, as every lookup of a component does.
DECL_DLL void SetComponents(CEntity *pen, CModelObject &mo, ULONG ulIDModel, ULONG ulIDTexture,
                            ULONG ulIDReflectionTexture, ULONG ulIDSpecularTexture, ULONG ulIDBumpTexture);
// A new attachment at that position, dressed as SetComponents does; none on a model without positions.
DECL_DLL void AddAttachmentToModel(CEntity *pen, CModelObject &mo, INDEX iAttachment, ULONG ulIDModel,
                                   ULONG ulIDTexture, ULONG ulIDReflectionTexture, ULONG ulIDSpecularTexture,
                                   ULONG ulIDBumpTexture);
DECL_DLL void RemoveAttachmentFromModel(CModelObject &mo, INDEX iAttachment);           // the first at the position
// By file name; each throws the loader's error when a file cannot be loaded.
DECL_DLL void SetModelData_t(CModelObject *pmo, const CTFileName &fnmModel);             // the model, attachments gone
DECL_DLL void SetTextureData_t(CModelObject *pmo, const CTFileName &fnmTexture);         // the main texture
DECL_DLL void SetModel_t(CModelObject *pmo, const CTFileName &fnmModel, const CTFileName &fnmTexture);
DECL_DLL void ModelAddAttachment_t(CModelObject *pmo, INDEX iAttachment, const CTFileName &fnmModel,
                                   const CTFileName &fnmTexture);                        // nothing for NULL or ""

/*--------------------------------------------------------------------------- PlayerAppearance */

// The file being read (an included file while it is read) and the lines read from it so far, for
// the report of an error.
DECL_DLL extern CTString _strFile;
DECL_DLL extern INDEX _ctLines;

DECL_DLL CTString GetNonEmptyLine_t(CTStream &strm);    // trimmed, comments and empty lines skipped
DECL_DLL void FixupFileName_t(CTString &strFnm);        // leading blanks and the file-name marker removed
DECL_DLL void SkipBlock_t(CTStream &strm);              // one block and the blocks inside it, unapplied
DECL_DLL void ParseAMC_t(CModelObject *pmo, CTStream &strm, BOOL bPreview); // one block applied to the model
// A whole appearance file into the model (what it applied before an error stays) and its display
// name; FALSE, with the report on the console, on any error.
DECL_DLL BOOL SetPlayerAppearance_internal(CModelObject *pmo, const CTFileName &fnmAMC, CTString &strName,
                                           BOOL bPreview);
// The model cleared, then the character's chosen appearance, or the default one in its place; TRUE
// when a file was applied. Without a character the default is read, FALSE is returned, and a
// broken default ends the program.
DECL_DLL BOOL SetPlayerAppearance(CModelObject *pmo, CPlayerCharacter *ppc, CTString &strName, BOOL bPreview);
// The display name of the character's chosen appearance, read into a model of its own whatever
// this machine shows (plr_bOnlyVrem); FALSE when the choice cannot be read whole, which is not
// reported, as nothing of it is shown.
DECL_DLL BOOL GetChosenAppearanceName(const CPlayerCharacter &pc, CTString &strName);

/*------------------------------------------------------------------------------- LensFlares */

// Built by the light class when it loads, released when it goes; a light source or a projectile's
// light points to one of them.
DECL_DLL extern CLensFlareType _lftStandard;
DECL_DLL extern CLensFlareType _lftStandardReflections;
DECL_DLL extern CLensFlareType _lftYellowStarRedRing;
DECL_DLL extern CLensFlareType _lftYellowStarRedRingFar;
DECL_DLL extern CLensFlareType _lftWhiteGlowStarRedRing;
DECL_DLL extern CLensFlareType _lftWhiteGlowStar;
DECL_DLL extern CLensFlareType _lftWhiteGlowStarNG;          // _lftWhiteGlowStar without glare
DECL_DLL extern CLensFlareType _lftWhiteStarRedRingStreaks;
DECL_DLL extern CLensFlareType _lftWhiteStarRedReflections;
DECL_DLL extern CLensFlareType _lftBlueStarBlueReflections;
DECL_DLL extern CLensFlareType _lftProjectileStarGlow;
DECL_DLL extern CLensFlareType _lftProjectileWhiteBubbleGlow;
DECL_DLL extern CLensFlareType _lftProjectileYellowBubbleGlow;
DECL_DLL extern CLensFlareType _lftPVSpaceShipWindowFlare;
DECL_DLL extern CLensFlareType _lftCatmanFireGlow;
DECL_DLL extern CLensFlareType _lftWhiteGlowFar;
DECL_DLL extern BOOL _bLensFlaresLoaded;                      // TRUE once the types are built

DECL_DLL void InitLensFlares(void);   // builds every type once; throws a texture's error, leaving none built
DECL_DLL void CloseLensFlares(void);  // every type without pieces, their textures released

/*------------------------------------------------------------------------------- HitEffects */

DECL_DLL enum BulletHitType GetBulletHitTypeForSurface(INDEX iSurfaceType);            // stone for any unknown one
DECL_DLL enum EffectParticlesType GetParticleEffectTypeForSurface(INDEX iSurfaceType); // stone for any unknown one
// The stain, or the blood spill of a creature's hit, as a basic effect in the owner's world, 0.1
// back along the bullet and turned as the owner; vSpill sets a spill's size and direction.
DECL_DLL void SpawnHitTypeEffect(CEntity *penOwner, enum BulletHitType bhtType, BOOL bSound, FLOAT3D vHitNormal,
                                 FLOAT3D vHitPoint, FLOAT3D vDirection, FLOAT3D vSpill);
// The flame that now burns on the entity: the one it has, refreshed, or a new one. NULL when
// the owner is the entity itself.
DECL_DLL CEntityPointer SpawnFlame(CEntity *penOwner, CEntity *penAttach, const FLOAT3D &vPos);
// ESound from a player to every entity in the box of that range around the source; nothing
// when the first is no player.
DECL_DLL void SpawnRangeSound(CEntity *penPlayer, CEntity *penSource, enum SoundType stType, FLOAT fRange);
