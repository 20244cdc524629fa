401
%{
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Math/Projection.h>

#include <cstring>
%}

uses "Engine/Physics/PlayerEntity";
uses "Felmor/World/Global";
uses "Felmor/Effects/Particles/Particles";
uses "Felmor/Player/PlayerSettings";

%{
// The player's shell settings, declared when its class loads.
static CShellDeclarations _sdsPlayer;
SHELL_SETTING(_sdsPlayer, "persistent user ", INDEX, plr_bOnlyVrem, 0);
SHELL_SETTING(_sdsPlayer, "persistent user ", INDEX, ent_bReportBrokenChains, 0);
SHELL_SETTING(_sdsPlayer, "persistent user ", FLOAT, gfx_fEnvParticlesDensity, 1.0f);
SHELL_SETTING(_sdsPlayer, "persistent user ", FLOAT, gfx_fEnvParticlesRange, 1.0f);
CPerspectiveProjection3D prPlayerProjection;

CTFileName CPlayerSettings::GetModelFilename(void) const
{
  char achName[sizeof(ps_achModelFile) + 1];
  memcpy(achName, ps_achModelFile, sizeof(ps_achModelFile));
  achName[sizeof(ps_achModelFile)] = 0;
  CTFileName fnm = CTString(CTFileName::convertFromWin32((CTString("ModelsMP\\Player\\") + achName + ".amc").str_String));
  if (FileExists(fnm)) {
    return fnm;
  }
  return CTString(CTFileName::convertFromWin32((CTString("Models\\Player\\") + achName + ".amc").str_String));
}

void CPlayer_OnInitClass(void)
{
  _pShell->DeclareSymbols(_sdsPlayer);
}

void CPlayer_OnEndClass(void)
{
}
%}

// The avatar of a player. So far what the world and the effects read of it: its armour, the end
// of its damage power-up, the ring of its ejected shells and bubbles, which it draws, and where
// its weapon view places a point. It takes its events and does nothing else.
class export CPlayer : CPlayerEntity {
name "Player";
thumbnail "";
features "ImplementsOnInitClass", "ImplementsOnEndClass", "CanBePredictable";

properties:
  1 CTString m_strName "Name" = "<unnamed player>",   // 0x19101
  3 FLOAT m_fArmor = 0.0f,                            // 0x19103
  162 FLOAT m_tmZelkorDamage = 0.0f,                  // 0x191A2: end of the damage power-up
  {
    ShellLaunchData m_aShellLaunch[MAX_FLYING_SHELLS];  // the ring of shells, bubbles and smoke
    INDEX m_iShellLaunchNext = 0;                       // the record to write next
  }

components:

functions:
  // Every record empty, the next one the first: when the player starts and when it is loaded.
  void ClearShellLaunchData(void)
  {
    m_iShellLaunchNext = 0;
    for (INDEX i = 0; i < MAX_FLYING_SHELLS; i++) {
      m_aShellLaunch[i].sld_tmStart = SHELL_EMPTY_TIME;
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

  // Every rendering of the player, its own view included, draws the ring of shells.
  void RenderParticles(void)
  {
    Particles_EmptyShells(this, m_aShellLaunch);
  }

  // A predictor takes the ring with the player; the ring is not saved.
  void Copy(CEntity &enOther, ULONG ulFlags)
  {
    CPlayerEntity::Copy(enOther, ulFlags);
    if (ulFlags & COPY_PREDICTOR) {
      CPlayer &plOther = (CPlayer &)enOther;
      for (INDEX i = 0; i < MAX_FLYING_SHELLS; i++) {
        m_aShellLaunch[i] = plOther.m_aShellLaunch[i];
      }
      m_iShellLaunchNext = plOther.m_iShellLaunchNext;
    }
  }

  void Read_t(CTStream *istr)
  {
    CPlayerEntity::Read_t(istr);
    ClearShellLaunchData();
  }

procedures:
  Main() {
    ClearShellLaunchData();
    wait() {
      on (EBegin) : { resume; }
      otherwise () : { resume; }
    }
  }
};
