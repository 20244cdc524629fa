223
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Functions.h>
#include <Engine/Models/ModelObject.h>

#include <algorithm>
#include <cmath>
#include <cstring>
%}

uses "Engine/Physics/Movable";
uses "Felmor/World/Global";
uses "Felmor/Effects/Particles/Particles";

enum ParticlesHolderType {
  1 PHT_SPIRAL "Spiral",
  2 PHT_EMANATE "Emanate",
  3 PHT_STARDUST "Stardust",
  4 PHT_ATOMIC "Atomic",
  5 PHT_RISING "Rising",
  6 PHT_FOUNTAIN "Fountain",
  7 PHT_SMOKE "Smoke",
  8 PHT_BLOOD "Blood",
  9 PHT_EMANATEPLANE "EmanatePlane",
  10 PHT_SANDFLOW "SandFlow",
  11 PHT_WATERFLOW "WaterFlow",
  12 PHT_LAVAFLOW "Lava Flow",
  13 PHT_LAVAERUPTING "Lava Erupting",
  14 PHT_WATERFALLFOAM "Waterfall foam",
  15 PHT_CHIMNEYSMOKE "Chimney smoke",
  16 PHT_WATERFALL "Waterfall",
  17 PHT_TWISTER "Twister",
  18 PHT_ROCKETMOTOR "Rocket motor",
  19 PHT_COLLECTENERGY "Collect energy",
};

%{
// A stretch's magnitude kept within 0.01 .. 100, its sign kept; a magnitude below the least
// becomes +0.01.
static void ClampStretch(FLOAT &fStretch)
{
  if (std::fabs(fStretch) < 0.01f) {
    fStretch = 0.01f;
  }
  if (std::fabs(fStretch) > 100.0f) {
    fStretch = 100.0f * Sgn(fStretch);
  }
}
%}

// A point that draws one of nineteen particle effects, switched on and off by events. It keeps
// the effect's parameters and the times it was switched; the effect drawers draw.
class CParticlesHolder : CMovableModelEntity {
name "ParticlesHolder";
thumbnail "Thumbnails\\ParticlesHolder.tbn";
features "HasName", "HasDescription";

properties:
  1 enum ParticlesHolderType m_phtType "Type" 'Y' COLOR(0x7F0000FF) = PHT_SPIRAL,   // 0xDF01
  2 enum ParticleTexture m_ptTexture "Texture" 'T' COLOR(0x7F0000FF) = PT_STAR01,   // 0xDF02
  3 INDEX m_ctCount "Count" 'C' COLOR(0x7F0000FF) = 16,                           // 0xDF03
  4 FLOAT m_fStretchAll "StretchAll" 'S' COLOR(0x7F0000FF) = 1.0f,                // 0xDF04
  5 FLOAT m_fStretchX "StretchX" 'X' COLOR(0x7F0000FF) = 1.0f,                    // 0xDF05
  6 FLOAT m_fStretchY "StretchY" 'Y' COLOR(0x7F0000FF) = 1.0f,                    // 0xDF06
  7 FLOAT m_fStretchZ "StretchZ" 'Z' COLOR(0x7F0000FF) = 1.0f,                    // 0xDF07
  8 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "",                         // 0xDF08
 12 CTString m_strDescription = "",                                               // 0xDF0C
 13 BOOL m_bBackground "Background" 'B' COLOR(0x7F0000FF) = FALSE,                // 0xDF0D
 21 BOOL m_bTargetable "Targetable" = FALSE,                                      // 0xDF15
 30 FLOAT m_fSize "Size" = 0.1f,                                                  // 0xDF1E
 31 FLOAT m_fParam1 "Param1" 'P' COLOR(0x7F0000FF) = 1.0f,                        // 0xDF1F
 32 FLOAT m_fParam2 "Param2" = 1.0f,                                              // 0xDF20: and the eruption's fixed wait
 33 FLOAT m_fParam3 "Param3" = 1.0f,                                              // 0xDF21: and its random wait
 34 BOOL m_bActive "Active" 'A' COLOR(0x7F0000FF) = TRUE,                         // 0xDF22
 35 FLOAT m_tmActivated = 0.0f,                                                   // 0xDF23: also the last eruption
 36 FLOAT m_tmDeactivated = -10000.0f,                                            // 0xDF24
 37 FLOAT m_fDisappearMip "Disappear mip factor" = 8.0f,                          // 0xDF25

components:
  1 model   MODEL_TELEPORT      "Models\\Editor\\Teleport.mdl",
  2 texture TEXTURE_BOUNDINGBOX "Models\\Editor\\BoundingBox.tex",

functions:
  BOOL IsTargetable(void) const
  {
    return m_bTargetable;
  }

  void MirrorAndStretch(FLOAT fStretch, BOOL bMirrorX)
  {
    m_fStretchAll *= fStretch;
    if (bMirrorX) {
      m_fStretchX = -m_fStretchX;
    }
  }

  // The placement as it is: the effects follow no interpolated movement.
  CPlacement3D GetLerpedPlacement(void) const
  {
    return CEntity::GetLerpedPlacement();
  }

  SLONG GetUsedMemory(void)
  {
    SLONG slUsedMemory = CMovableModelEntity::GetUsedMemory();
    slUsedMemory += sizeof(CParticlesHolder) - sizeof(CMovableModelEntity);
    slUsedMemory += (SLONG)(strlen(m_strName) + strlen(m_strDescription));
    return slUsedMemory;
  }

  // The stretches within their bounds, and the editor model stretched by them.
  void StretchModel(void)
  {
    ClampStretch(m_fStretchX);
    ClampStretch(m_fStretchY);
    ClampStretch(m_fStretchZ);
    if (m_fStretchAll < 0.01f) {
      m_fStretchAll = 0.01f;
    }
    if (m_fStretchAll > 100.0f) {
      m_fStretchAll = 100.0f;
    }
    en_pmoModelObject->StretchModel(FLOAT3D(m_fStretchX * m_fStretchAll, m_fStretchY * m_fStretchAll,
                                            m_fStretchZ * m_fStretchAll));
    ModelChangeNotify();
  }

  void RenderParticles(void)
  {
    if (!m_bActive) {
      return;
    }
    const FLOAT fAll = m_fStretchAll;
    const ParticleTexture pt = m_ptTexture;
    // a level may hold a type outside the enumeration: it draws nothing
    switch ((INDEX)m_phtType) {
    case PHT_SPIRAL: Particles_Spiral(this, fAll, 0.5f * fAll, pt, m_ctCount); break;
    case PHT_EMANATE: Particles_Emanate(this, fAll, 0.5f * fAll, pt, m_ctCount, m_fDisappearMip); break;
    case PHT_STARDUST: Particles_Stardust(this, fAll, 0.5f * fAll, pt, m_ctCount); break;
    case PHT_ATOMIC: Particles_Atomic(this, fAll, 0.5f * fAll, pt, m_ctCount); break;
    case PHT_RISING:
      Particles_Rising(this, m_tmActivated, m_tmDeactivated, fAll, m_fStretchX, m_fStretchY, m_fStretchZ, m_fSize, pt,
                       m_ctCount);
      break;
    case PHT_FOUNTAIN: Particles_Fountain(this, fAll, 0.5f * fAll, pt, m_ctCount); break;
    case PHT_SMOKE: Particles_GrenadeTrail(this); break;
    case PHT_BLOOD: Particles_BloodTrail(this); break;
    case PHT_EMANATEPLANE:
      Particles_EmanatePlane(this, m_fStretchX, m_fStretchY, m_fStretchZ, m_fSize, m_fParam1, m_fParam2, pt, m_ctCount,
                             m_fDisappearMip);
      break;
    case PHT_SANDFLOW:
      Particles_SandFlow(this, fAll, m_fSize, m_fParam1, m_tmActivated, m_tmDeactivated, m_ctCount);
      break;
    case PHT_WATERFLOW:
      Particles_WaterFlow(this, fAll, m_fSize, m_fParam1, m_tmActivated, m_tmDeactivated, m_ctCount);
      break;
    case PHT_LAVAFLOW:
      Particles_LavaFlow(this, fAll, m_fSize, m_fParam1, m_tmActivated, m_tmDeactivated, m_ctCount);
      break;
    case PHT_LAVAERUPTING:
      Particles_LavaErupting(this, fAll, m_fSize, m_fStretchX, m_fStretchY, m_fStretchZ, m_tmActivated);
      break;
    case PHT_WATERFALLFOAM:
      Particles_WaterfallFoam(this, m_fStretchX, m_fStretchY, m_fStretchZ, m_fSize, m_fParam1, m_fParam2, m_fParam3,
                              m_ctCount);
      break;
    case PHT_CHIMNEYSMOKE: Particles_ChimneySmoke(this, m_ctCount, fAll, m_fDisappearMip); break;
    case PHT_WATERFALL:
      Particles_Waterfall(this, m_ctCount, fAll, m_fStretchX, m_fStretchY, m_fStretchZ, m_fSize, m_fDisappearMip,
                          m_fParam1);
      break;
    case PHT_TWISTER: Particles_Twister(this, 1.0f, 0.0f, 1000000.0f, 1.0f); break;
    case PHT_ROCKETMOTOR:
      Particles_RocketMotorBurning(this, (FLOAT)m_ctCount, FLOAT3D(m_fStretchX, m_fStretchY, m_fStretchZ), m_fSize,
                                   (FLOAT)m_ctCount);
      break;
    case PHT_COLLECTENERGY: Particles_CollectEnergy(this, m_tmActivated, m_tmActivated + 2.0f); break;
    }
  }

  // The wait before the next eruption: at least a tick, so that it never restarts within one.
  FLOAT EruptionWait(void)
  {
    return std::max(m_fParam2 + FRnd() * m_fParam3, CTimer::TickQuantum);
  }

procedures:
  // Drawn; a lava eruption starts again after each wait.
  Active() {
    m_bActive = TRUE;
    while (TRUE) {
      wait(EruptionWait()) {
        on (EBegin) : { resume; }
        on (ETimer) : {
          if (m_phtType == PHT_LAVAERUPTING) {
            m_tmActivated = _pTimer->CurrentTick();
          }
          stop;
        }
        on (EDeactivate) : {
          m_tmDeactivated = _pTimer->CurrentTick();
          jump Inactive();
        }
      }
    }
  }

  // Not drawn; an activation fades the flows and the rising effect in from now.
  Inactive() {
    m_bActive = FALSE;
    wait() {
      on (EBegin) : { resume; }
      on (EActivate) : {
        m_tmActivated = _pTimer->CurrentTick();
        m_tmDeactivated = _pTimer->CurrentTick() + 10000.0f;
        jump Active();
      }
    }
  }

  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    StretchModel();
    SetModel(MODEL_TELEPORT);
    ModelChangeNotify();
    SetModelMainTexture(TEXTURE_BOUNDINGBOX);

    if (m_bBackground) {
      SetFlags(GetFlags() | ENF_BACKGROUND);
    } else {
      SetFlags(GetFlags() & ~ENF_BACKGROUND);
    }

    // the blood trail falls along the holder's own down
    en_fGravityAcceleration = 30.0f;
    GetPitchDirection(-90.0f, en_vGravityDir);

    m_tmActivated = 0.0f;
    m_tmDeactivated = -10000.0f;

    if (m_bActive) {
      jump Active();
    } else {
      jump Inactive();
    }
  }
};
