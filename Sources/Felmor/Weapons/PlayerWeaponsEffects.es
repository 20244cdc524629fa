405
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>

// A shell bounces off what it hits, under gravity.
#define SHELL_PHYSICS (EPF_BLOCKREACT_BOUNCE | EPF_ISMOVABLE | EPF_FOLLOWSGRAVITY)
// The collision word of a flying cartridge.
#define SHELL_COLLISION 0x00010420UL
%}

uses "Engine/Physics/MovableEntity";
uses "Felmor/World/Global";

enum WeaponEffectType {
  0 WET_SHOTGUNSHELL "",
  1 WET_MACHINEGUNSHELL "",
};

// The player that ejects the shell and which shell.
event EWeaponEffectInit {   // 0x1950000
  CEntityPointer penOwner,
  enum WeaponEffectType wetEffect,
};

%{
// The shells' models and textures, for a player's precache.
void CPlayerWeaponsEffects_Precache(void)
{
  CDLLEntityClass &dec = CPlayerWeaponsEffects_DLLClass;
  dec.PrecacheModel(MODEL_SHOTGUNSHELL);
  dec.PrecacheTexture(TEXTURE_SHOTGUNSHELL);
  dec.PrecacheModel(MODEL_MACHINEGUNSHELL);
  dec.PrecacheTexture(TEXTURE_MACHINEGUNSHELL);
}
%}

// An empty cartridge thrown from a player: a bouncing model that goes away after a moment.
class export CPlayerWeaponsEffects : CMovableEntity {
name "Player Weapons Effects";
thumbnail "";
features "CanBePredictable";

properties:
  1 CEntityPointer m_penOwner,                                // 0x19501: the player that ejects it
  2 enum WeaponEffectType m_wetEffect = WET_SHOTGUNSHELL,     // 0x19502: which shell

components:
  1 model   MODEL_SHOTGUNSHELL        "Models\\Weapons\\SingleShotgun\\Shell\\Shell.mdl",
  2 texture TEXTURE_SHOTGUNSHELL      "Models\\Weapons\\SingleShotgun\\Shell\\Shell.tex",
  3 model   MODEL_MACHINEGUNSHELL     "Models\\Weapons\\Minigun\\Shell\\Shell.mdl",
  4 texture TEXTURE_MACHINEGUNSHELL   "Models\\Weapons\\Minigun\\Shell\\Shell.tex",

functions:
  // Thrown to the right, up and forward in its own frame, away from its owner.
  void LaunchShell(ULONG ulModel, ULONG ulTexture)
  {
    InitAsModel();
    SetPhysicsFlags(SHELL_PHYSICS);
    SetCollisionFlags(SHELL_COLLISION);
    en_pmoModelObject->StretchModel(FLOAT3D(0.5f, 0.5f, 0.5f));
    SetModel(ulModel);
    SetModelMainTexture(ulTexture);
    // the draws in the order x, y, z
    const FLOAT fX = FRnd() + 2.0f;
    const FLOAT fY = FRnd() + 5.0f;
    const FLOAT fZ = -2.0f - FRnd();
    CEntity *penOwner = m_penOwner;
    LaunchAsFreeProjectile(FLOAT3D(fX, fY, fZ), dynamic_cast<CMovableEntity *>(penOwner));
  }

procedures:
  ShotgunShell(EVoid) {   // 0x1950001
    LaunchShell(MODEL_SHOTGUNSHELL, TEXTURE_SHOTGUNSHELL);
    wait(1.5f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
    }
    return EEnd();
  }

  MachinegunShell(EVoid) {   // 0x1950004
    LaunchShell(MODEL_MACHINEGUNSHELL, TEXTURE_MACHINEGUNSHELL);
    wait(0.5f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
    }
    return EEnd();
  }

  Main(EWeaponEffectInit eInit) {
    m_penOwner = eInit.penOwner;
    m_wetEffect = eInit.wetEffect;
    SetFlags(GetFlags() | ENF_TRANSPARENTTORAYS);
    SetPredictable(TRUE);
    if (m_wetEffect == WET_SHOTGUNSHELL) {
      autocall ShotgunShell() EEnd;
      Destroy();
      return;
    } else if (m_wetEffect == WET_MACHINEGUNSHELL) {
      autocall MachinegunShell() EEnd;
      Destroy();
      return;
    } else {
      Destroy();
      return;
    }
  }
};
