603
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Ska/ModelInstance.h>

#include <cmath>
%}

uses "Felmor/World/Global";
uses "Felmor/Effects/Particles/Particles";

// Creates a spray bursting from the owner, sized by the owner's box times the multiplier.
event ESpawnSpray {   // 0x25B0000
  enum SprayParticlesType sptType,
  FLOAT fDamagePower,
  FLOAT fSizeMultiplier,
  FLOAT3D vDirection,
  CEntityPointer penOwner,
  COLOR colTintColor,
  FLOAT fLeavesPower,
  COLOR colSprayColor,
};

%{
// A box with each axis's ends multiplied by the absolute value of that axis of vScale.
static FLOATaabbox3D ScaledBox(const FLOATaabbox3D &box, const FLOAT3D &vScale)
{
  FLOAT3D vMin, vMax;
  for (INDEX i = 1; i <= 3; i++) {
    const FLOAT f = std::fabs(vScale(i));
    vMin(i) = box.Min()(i) * f;
    vMax(i) = box.Max()(i) * f;
  }
  return FLOATaabbox3D(vMin, vMax);
}
%}

class CBloodSpray : CRationalEntity {
name "Blood Spray";
thumbnail "";
features "CanBePredictable";

properties:
  1 enum SprayParticlesType m_sptType = SPT_NONE,                                     // 0x25B01
  2 FLOAT m_tmSpawn = 0.0f,                                                           // 0x25B02
  3 FLOAT3D m_vSprayDirection = FLOAT3D(0, 0, 0),                                     // 0x25B03
  5 CEntityPointer m_penOwner,                                                        // 0x25B05
  6 FLOAT m_fDamagePower = 1.0f,                                                      // 0x25B06
  8 FLOATaabbox3D m_boxOwnerSized = FLOATaabbox3D(FLOAT3D(-0.01f, -0.01f, -0.01f), FLOAT3D(0.01f, 0.01f, 0.01f)),     // 0x25B08
  9 FLOAT3D m_vGravityDir = FLOAT3D(0, 0, 0),                                         // 0x25B09
 10 FLOAT m_fGravityAcc = 0.0f,                                                       // 0x25B0A
 11 FLOAT m_fLeavesPower = 1.0f,                                                      // 0x25B0B: tree only
 12 COLOR m_colTintColor = 0xFFFFFFFF,                                                // 0x25B0C
 13 FLOATaabbox3D m_boxOwnerOriginal = FLOATaabbox3D(FLOAT3D(-0.01f, -0.01f, -0.01f), FLOAT3D(0.01f, 0.01f, 0.01f)),  // 0x25B0D: tree only
 14 COLOR m_colSprayColor = 0xFFFFFFFF,                                               // 0x25B0E

components:
  1 model   MODEL_MARKER     "Models\\Editor\\Axis.mdl",
  2 texture TEXTURE_MARKER   "Models\\Editor\\Vector.tex",

functions:
  // One spray of the type given, from the entity's lerped position with the common arguments.
  void DrawSpray(INDEX iType, FLOAT fGravity, FLOAT fPower, COLOR col)
  {
    Particles_BloodSpray(iType, GetLerpedPlacement().pl_vPosition, m_vGravityDir, fGravity, m_boxOwnerSized,
                         m_vSprayDirection, m_tmSpawn, fPower, col);
  }

  void RenderParticles(void)
  {
    const INDEX iType = m_sptType;
    if (iType == SPT_ELECTRICITY_SPARKS || iType == SPT_ELECTRICITY_WO_BLOOD) {
      Particles_MetalParts(this, m_tmSpawn, m_boxOwnerSized, m_fDamagePower);
      Particles_DamageSmoke(this, m_tmSpawn, m_boxOwnerSized, m_fDamagePower);
      if (iType == SPT_ELECTRICITY_SPARKS) {
        DrawSpray(SPT_BLOOD, m_fGravityAcc, m_fDamagePower * 0.5f, 0xFFFFFFFF);
      }
      Particles_ElectricitySparks(this, m_tmSpawn, 5.0f, 0.0f, 32);
    } else if (iType == SPT_PLASMA) {
      DrawSpray(SPT_PLASMA, m_fGravityAcc, m_fDamagePower, 0xFFFFFFFF);
      Particles_DamageSmoke(this, m_tmSpawn, m_boxOwnerSized, m_fDamagePower);
      Particles_ElectricitySparks(this, m_tmSpawn, 5.0f, 0.0f, 32);
    } else if (iType == SPT_TREE_01) {
      DrawSpray(SPT_WOOD, m_fGravityAcc / 1.5f, m_fDamagePower * 0.5f, m_colSprayColor);
      if (m_penOwner != NULL) {
        Particles_Leaves(m_penOwner, m_boxOwnerOriginal, GetLerpedPlacement().pl_vPosition, m_fDamagePower,
                         m_fLeavesPower * m_fDamagePower, m_vGravityDir, m_fGravityAcc * 0.5f, m_tmSpawn,
                         MulColors(m_colTintColor, m_colSprayColor));
      }
    } else if (iType == SPT_COLORED_STONE) {
      DrawSpray(SPT_COLORED_STONE, m_fGravityAcc, m_fDamagePower, MulColors(m_colTintColor, m_colSprayColor));
    } else if (iType > SPT_NONE && iType < SPT_COLORED_STONE) {
      // the rest are sprays of their own; none and values outside the types draw nothing
      DrawSpray(iType, m_fGravityAcc, m_fDamagePower, m_colSprayColor);
    }
  }

  // The owner's box (sized by its stretch and the multiplier) and its gravity, taken once.
  void TakeOwnerShape(FLOAT fSizeMultiplier)
  {
    CEntity *penOwner = m_penOwner;
    if (IsSkaModelRenderType(penOwner->GetRenderType())) {
      FLOATaabbox3D box;
      m_boxOwnerSized = penOwner->en_pmiModelInstance->GetCurrentColisionBox(box);
    } else {
      CModelObject *pmo = penOwner->en_pmoModelObject;
      FLOATaabbox3D box;
      pmo->GetCurrentFrameBBox(box);
      m_boxOwnerOriginal = ScaledBox(box, pmo->mo_Stretch);
      m_boxOwnerSized = ScaledBox(box, pmo->mo_Stretch * fSizeMultiplier);
    }
    if (penOwner->GetPhysicsFlags() & EPF_ISMOVABLE) {
      const CMovableEntity &men = *(CMovableEntity *)penOwner;
      m_vGravityDir = men.en_vGravityDir;
      m_fGravityAcc = men.en_fGravityAcceleration;
    } else {
      const FLOATmatrix3D &m = penOwner->GetRotationMatrix();
      m_vGravityDir = -FLOAT3D(m(1, 2), m(2, 2), m(3, 2));
      m_fGravityAcc = 30.0f;
    }
  }

  // An owner drawn as a model of either kind, with its model.
  BOOL OwnerHasModel(void)
  {
    CEntity *penOwner = m_penOwner;
    if (penOwner == NULL) {
      return FALSE;
    }
    const CEntity::RenderType rt = penOwner->GetRenderType();
    if (IsSkaModelRenderType(rt)) {
      return penOwner->en_pmiModelInstance != NULL;
    }
    return (rt == CEntity::RT_MODEL || rt == CEntity::RT_EDITORMODEL) && penOwner->en_pmoModelObject != NULL;
  }

procedures:
  Main(ESpawnSpray eSpawn) {
    // 1. seen only in the editor
    InitAsEditorModel();
    SetModel(MODEL_MARKER);
    SetModelMainTexture(TEXTURE_MARKER);
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetPredictable(TRUE);
    // 2.
    m_sptType = eSpawn.sptType;
    m_vSprayDirection = eSpawn.vDirection;
    m_penOwner = eSpawn.penOwner;
    m_fDamagePower = eSpawn.fDamagePower;
    m_fLeavesPower = eSpawn.fLeavesPower;
    m_colSprayColor = eSpawn.colSprayColor;
    m_colTintColor = eSpawn.colTintColor;
    m_tmSpawn = _pTimer->CurrentTick();
    // 3.
    if (!OwnerHasModel()) {
      Destroy();
      return;
    }
    // 4. and 5.
    TakeOwnerShape(eSpawn.fSizeMultiplier);
    // 6.
    wait(4.0f) {
      on (EBegin) : { resume; }
      on (ETimer) : { stop; }
      otherwise () : { pass; }
    }
    Destroy();
    return;
  }
};
