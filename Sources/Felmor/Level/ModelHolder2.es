210
%{
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Math/Functions.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/World/World.h>
#include <Felmor/Level/ModelShading.h>

#include <algorithm>
#include <cmath>

%}

uses "Felmor/World/Global";
uses "Felmor/World/WorldSettingsController";
uses "Felmor/World/Common/Common";
uses "Felmor/Level/ModelDestruction";
uses "Felmor/Level/AnimationChanger";
uses "Felmor/Effects/BloodSpray";

enum ShadowType {
  0 SHT_NONE "None",
  1 SHT_CLUSTER "Cluster shadows",
  2 SHT_POLYGONAL "Polygonal",
};

enum CustomShadingType {
  0 CSHT_NONE "None",
  1 CST_FULL_CUSTOMIZED "Full customized",
  2 CST_CONSTANT_SHADING "Constant shading",
};

%{
// A chain-saw kill breaks the next phases at once; a destruction whose phases lead back to
// themselves stops after this many copies.
#define MAX_CHAINSAW_PHASES 16

// The file of the texture an object shows; "" when none.
static CTFileName BoundTextureName(CTextureObject &to)
{
  return to.GetData() == NULL ? CTFileName(CTString("")) : to.GetName();
}

// The standard record of the destruction's body, as the entity's information.
static void *HolderEntityInfo(enum EntityInfoBodyType eibt)
{
  return (void *)GetStdEntityInfo(eibt);
}

// Between 0.01 and 1000 by size, with its sign.
static void ClampAxisStretch(FLOAT &f)
{
  if (std::fabs(f) < 0.01f) {
    f = 0.01f;
  } else if (std::fabs(f) > 1000.0f) {
    f = 1000.0f * Sgn(f);
  }
}
%}

// A model placed in the level: up to four textures, attachments, animations, stretch, shadows,
// custom shading and distance fading. With a model destruction it breaks under hits that add up,
// spraying particles, throwing debris and leaving its next phase in its place.
class CModelHolder2 : CRationalEntity {
name "ModelHolder2";
thumbnail "Thumbnails\\ModelHolder.tbn";
features "HasName", "HasDescription";

properties:
  1 CTFileName m_fnModel "Model" 'M' COLOR(0x7F0000FF) = CTString(CTFileName::convertFromWin32("Models\\Editor\\Axis.mdl")),     // 0xD201
  2 CTFileName m_fnTexture "Texture" 'T' COLOR(0x7F0000FF) = CTString(CTFileName::convertFromWin32("Models\\Editor\\Vector.tex")),
 22 CTFileName m_fnReflection "Reflection" COLOR(0x7F0000FF) = CTString(""),
 23 CTFileName m_fnSpecular "Specular" COLOR(0x7F0000FF) = CTString(""),
 24 CTFileName m_fnBump "Bump" COLOR(0x7F0000FF) = CTString(""),
  3 FLOAT m_fStretchAll "StretchAll" 'S' COLOR(0x7F0000FF) = 1.0f,
  4 FLOAT m_fStretchX "StretchX" 'X' COLOR(0x7F0000FF) = 1.0f,
  5 FLOAT m_fStretchY "StretchY" 'Y' COLOR(0x7F0000FF) = 1.0f,
  6 FLOAT m_fStretchZ "StretchZ" 'Z' COLOR(0x7F0000FF) = 1.0f,
  7 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "",
 12 CTString m_strDescription = "",
  8 BOOL m_bColliding "Colliding" 'L' COLOR(0x7F0000FF) = FALSE,
  9 ANIMATION m_iModelAnimation "Model animation" COLOR(0x7F0000FF) = 0,
 10 ANIMATION m_iTextureAnimation "Texture animation" COLOR(0x7F0000FF) = 0,
 11 enum ShadowType m_stClusterShadows "Shadows" 'W' COLOR(0x7F0000FF) = SHT_CLUSTER,
 13 BOOL m_bBackground "Background" 'B' COLOR(0x7F0000FF) = FALSE,
 21 BOOL m_bTargetable "Targetable" COLOR(0x7F0000FF) = FALSE,
 14 enum CustomShadingType m_cstCustomShading "Custom shading" 'H' COLOR(0x7F0000FF) = CSHT_NONE,
 15 ANGLE3D m_aShadingDirection "Light direction" 'D' COLOR(0x7F0000FF) = ANGLE3D(45.0f, 45.0f, 45.0f),
 16 COLOR m_colLight "Light color" 'O' COLOR(0x7F0000FF) = 0xFFFFFF00,
 17 COLOR m_colAmbient "Ambient color" 'A' COLOR(0x7F0000FF) = 0x00000000,
 18 CTFileName m_fnmLightAnimation "Light animation file" COLOR(0x7F0000FF) = CTString(""),
 19 ANIMATION m_iLightAnimation "Light animation" COLOR(0x7F0000FF) = 0,
 20 CAnimObject m_aoLightAnimation,
 25 BOOL m_bAttachments "Attachments" COLOR(0x7F0000FF) = TRUE,
 26 BOOL m_bActive "Active" COLOR(0x7F0000FF) = TRUE,
 31 FLOAT m_fMipAdd "Mip Add" COLOR(0x7F0000FF) = 0.0f,
 32 FLOAT m_fMipMul "Mip Mul" COLOR(0x7F0000FF) = 1.0f,
 33 FLOAT m_fMipFadeStart = 0.0f,
 34 FLOAT m_fMipFadeLength = 0.0f,
 35 RANGE m_rMipFadeDistMetric "Mip Fade Dist (Metric)" COLOR(0x7F0000FF) = -1.0f,
 36 FLOAT m_fMipFadeLenMetric "Mip Fade Len (Metric)" COLOR(0x7F0000FF) = -1.0f,
 50 BOOL m_bRandomStretch "Apply RND stretch" COLOR(0x7F0000FF) = FALSE,
 52 FLOAT m_fStretchRndX "Stretch RND X (%)" COLOR(0x7F0000FF) = 0.2f,
 51 FLOAT m_fStretchRndY "Stretch RND Y (%)" COLOR(0x7F0000FF) = 0.2f,
 53 FLOAT m_fStretchRndZ "Stretch RND Z (%)" COLOR(0x7F0000FF) = 0.2f,
 54 FLOAT m_fStretchRndAll "Stretch RND All (%)" COLOR(0x7F0000FF) = 0.0f,
 55 FLOAT3D m_vRandomStretch = FLOAT3D(1.0f, 1.0f, 1.0f),
 60 CEntityPointer m_penDestruction "Destruction" 'Q' COLOR(0x00000020),   // 0xD23C
 61 FLOAT3D m_vDamageImpulse = FLOAT3D(0.0f, 0.0f, 0.0f),
 62 FLOAT m_tmLastHit = -1000.0f,
 63 CEntityPointer m_penDestroyTarget "Destruction Target" COLOR(0xFFFFFFFF),
 64 CEntityPointer m_penLastInflictor,
 65 FLOAT m_tmLastSpray = 0.0f,
 66 FLOAT m_fDamageSinceSpray = 0.0f,
 67 CEntityPointer m_penSprayEffect,
 68 FLOAT m_fLargestHit = 0.0f,
 70 FLOAT m_fClassificationStretch "Classification stretch" COLOR(0x7F0000FF) = 1.0f,
 80 COLOR m_colModelTint = 0xFFFFFFFF,
 90 enum DamageType m_dmtKillingDamage = DMT_CHAINSAW,
 91 FLOAT m_fChainSawCutDamage "Chain saw cut dammage" 'C' COLOR(0x7F0000FF) = 300.0f,
 93 INDEX m_iFirstRandomAnimation "First random animation" 'R' COLOR(0x7F0000FF) = -1,
100 FLOAT m_fMaxTessellationLevel "Max tessellation level" COLOR(0x7F0000FF) = 0.0f,

  {
    CTFileName m_fnmAutoTexturedModel;   // the model the four textures were last taken from
    INDEX m_ctChainSawPhases;        // next phases a chain-saw kill broke before this one
  }

components:
  1 class CLASS_BLOOD_SPRAY "Classes\\BloodSpray.ecl",

functions:
  // A new entity's unsaved members, before anything reads them.
  void CModelHolder2(void)
  {
    m_ctChainSawPhases = 0;
  }

  void Precache(void)
  {
    PrecacheClass(CLASS_BLOOD_SPRAY, 0);
  }

  BOOL IsTargetable(void) const
  {
    return m_bTargetable;
  }

  FLOAT3D GetClassificationBoxStretch(void)
  {
    return FLOAT3D(m_fClassificationStretch, m_fClassificationStretch, m_fClassificationStretch);
  }

  CAnimData *GetAnimData(SLONG slPropertyOffset)
  {
    CModelObject *pmo = en_pmoModelObject;
    if (slPropertyOffset == _offsetof(CModelHolder2, m_iModelAnimation)) {
      return pmo == NULL ? NULL : pmo->GetData();
    }
    if (slPropertyOffset == _offsetof(CModelHolder2, m_iTextureAnimation)) {
      return pmo == NULL ? NULL : pmo->mo_toTexture.GetData();
    }
    if (slPropertyOffset == _offsetof(CModelHolder2, m_iLightAnimation)) {
      return m_aoLightAnimation.GetData();
    }
    return CRationalEntity::GetAnimData(slPropertyOffset);
  }

  // The custom light or the constant shading, then the tint; whether the model casts shadows.
  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    if (m_cstCustomShading == CST_CONSTANT_SHADING) {
      colAmbient = SaturatedColorSum(colLight, colAmbient);
      colLight = 0;
    } else if (m_cstCustomShading == CST_FULL_CUSTOMIZED) {
      if (m_aoLightAnimation.GetData() != NULL) {
        const COLOR colShade = LightAnimationShade(m_aoLightAnimation);
        colLight = ScaleByShade(m_colLight, colShade);
        colAmbient = ScaleByShade(m_colAmbient, colShade);
      } else {
        colLight = m_colLight;
        colAmbient = m_colAmbient;
      }
      CWorldSettingsController *pwsc = GetWSC(this);
      if (pwsc != NULL && pwsc->m_bApplyShadingToModels) {
        const COLOR colShade = GetWorld()->wo_atbTextureBlendings[9].tb_colMultiply;
        colLight = MulColors(colLight, colShade);
        colAmbient = MulColors(colAmbient, colShade);
      }
      AnglesToDirectionVector(m_aShadingDirection, vLightDirection);
      vLightDirection = -vLightDirection;
    }
    if (m_colModelTint == 0xFFFFFFFF) {
      return m_stClusterShadows != SHT_NONE;
    }
    colAmbient = MulColors(colAmbient, m_colModelTint);
    colLight = MulColors(colLight, m_colModelTint);
    return TRUE;
  }

  // Fades the model out beyond its fade distance, then applies its own mip offsets.
  void AdjustMipFactor(FLOAT &fMipFactor)
  {
    if (m_fMipFadeStart > 0.0f) {
      CModelObject *pmo = en_pmoModelObject;
      if (pmo == NULL) {
        return;
      }
      if (fMipFactor > m_fMipFadeStart) {
        fMipFactor = 3.0e38f;
        return;
      }
      FLOAT fFade = m_fMipFadeStart - fMipFactor;
      if (m_fMipFadeLength > 0.0f) {
        fFade /= m_fMipFadeLength;
      } else if (fFade > 0.0f) {
        fFade = 1.0f;
      }
      const ULONG ulAlpha = fFade < 0.0f ? 0 : (ULONG)(std::min(fFade, 1.0f) * 255.0f);
      pmo->mo_colBlendColor = (pmo->mo_colBlendColor & 0xFFFFFF00) | ulAlpha;
    }
    fMipFactor = fMipFactor * m_fMipMul + m_fMipAdd;
  }

  void MirrorAndStretch(FLOAT fStretch, BOOL bMirrorX)
  {
    m_fStretchAll *= fStretch;
    if (bMirrorX) {
      m_fStretchX = -m_fStretchX;
    }
  }

  INDEX GetMaxTessellationLevel(void)
  {
    return (INDEX)m_fMaxTessellationLevel;
  }

  void *GetEntityInfo(void)
  {
    CModelDestruction *pmd = GetDestruction();
    if (pmd == NULL) {
      return CRationalEntity::GetEntityInfo();
    }
    return HolderEntityInfo(pmd->m_eibtBodyType);
  }

  BOOL FillEntityStatistics(EntityStats *pes)
  {
    pes->es_strName = m_fnModel.FileName() + ", " + m_fnTexture.FileName();
    pes->es_ctCount = 1;
    pes->es_ctAmmount = 1;
    pes->es_fValue = 0.0f;
    CModelDestruction *pmd = GetDestruction();
    if (pmd != NULL) {
      pes->es_strName += " (destroyable)";
      pes->es_fValue = pmd->m_fHealth;
    }
    pes->es_iScore = 0;
    return TRUE;
  }

  // How the model bursts; NULL when it cannot be destroyed, also for an entity of another class.
  CModelDestruction *GetDestruction(void)
  {
    if (!IsOfClass(m_penDestruction, "ModelDestruction")) {
      return NULL;
    }
    return (CModelDestruction *)(CEntity *)m_penDestruction;
  }

  // Hits less than three ticks apart add up as vectors; together stronger than the destruction's
  // health they break the model. The entity's own health never changes.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    CModelDestruction *pmd = GetDestruction();
    if (pmd == NULL) {
      return;
    }
    // burning greys and darkens the model, down to 32
    if (dmtType == DMT_BURNING) {
      const INDEX iRed = (INDEX)((m_colModelTint >> 24) & 0xFF) - 4;
      const ULONG ulGrey = iRed > 31 ? (ULONG)iRed : 32;
      m_colModelTint = (ulGrey << 24) | (ulGrey << 16) | (ulGrey << 8) | (m_colModelTint & 0xFF);
    }
    const FLOAT fDamage = DamageStrength(pmd->m_eibtBodyType, dmtType) * fDamageAmmount;
    if (fDamage == 0.0f) {
      return;
    }

    FLOAT fImpulse = fDamage;
    if (dmtType == DMT_EXPLOSION || dmtType == DMT_IMPACT || dmtType == DMT_CANNONBALL_EXPLOSION) {
      fImpulse = fDamage * 1.5f;
    }
    if (dmtType == DMT_CLOSERANGE || dmtType == DMT_CHAINSAW || dmtType == DMT_BURNING
        || (dmtType == DMT_BULLET && pmd->m_eibtBodyType == EIBT_ROCK)) {
      fImpulse = 0.0f;
    }

    const FLOAT tmNow = _pTimer->CurrentTick();
    const FLOAT tmSinceHit = tmNow - m_tmLastHit;
    m_tmLastHit = tmNow;
    m_penLastInflictor = penInflictor;
    if (tmSinceHit >= 3 * _pTimer->TickQuantum) {
      m_vDamageImpulse = FLOAT3D(0.0f, 0.0f, 0.0f);
    }
    if (std::fabs(vDirection(1)) + std::fabs(vDirection(2)) + std::fabs(vDirection(3)) > 0.5f) {
      m_vDamageImpulse += vDirection * fImpulse;
    } else {
      m_vDamageImpulse += FLOAT3D(0.0f, fImpulse, 0.0f);
    }

    if (m_vDamageImpulse.Length() > en_fHealth
        && (!pmd->m_bRequiresExplosion || dmtType == DMT_EXPLOSION || dmtType == DMT_CANNONBALL
            || dmtType == DMT_CANNONBALL_EXPLOSION)) {
      Kill(dmtType);
    }
    m_fLargestHit = std::max(m_fLargestHit, fDamageAmmount);

    if (dmtType != DMT_BURNING && dmtType != DMT_CHAINSAW
        && (tmNow - 8 * _pTimer->TickQuantum >= m_tmLastSpray || m_fDamageSinceSpray + fDamage > 50.0f)) {
      SpawnSpray(pmd, fDamage, vHitPoint, vDirection);
    }

    if (dmtType == DMT_CHAINSAW && m_fChainSawCutDamage > 0.0f) {
      m_fChainSawCutDamage -= fDamageAmmount;
      if (m_fChainSawCutDamage <= 0.0f) {
        Kill(DMT_CHAINSAW);
      }
    }
    m_fDamageSinceSpray += fDamage;
  }

  // A hit of its own breaks the model: the count of a chain-saw kill's phases starts here.
  void Kill(enum DamageType dmtType)
  {
    m_ctChainSawPhases = 0;
    SendEvent(EDeath());
    m_dmtKillingDamage = dmtType;
  }

  // Particles where the hit landed, thrown back off the model and up.
  void SpawnSpray(CModelDestruction *pmd, FLOAT fDamage, const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    CEntityPointer penSpray = CreateEntity(CPlacement3D(vHitPoint, ANGLE3D(0.0f, 0.0f, 0.0f)), CLASS_BLOOD_SPRAY);
    m_penSprayEffect = penSpray;
    penSpray->SetParent(this);

    ESpawnSpray eSpawnSpray;
    eSpawnSpray.sptType = pmd->m_sptType;
    if (m_fLargestHit > 10.0f) {
      eSpawnSpray.fDamagePower = 3.0f;
    } else if (m_fDamageSinceSpray + fDamage > 50.0f) {
      eSpawnSpray.fDamagePower = 2.0f;
    } else {
      eSpawnSpray.fDamagePower = 1.0f;
    }
    eSpawnSpray.fSizeMultiplier = pmd->m_fParticleSize;
    eSpawnSpray.penOwner = this;
    eSpawnSpray.colTintColor = pmd->m_colParticles;
    eSpawnSpray.fLeavesPower = pmd->m_fParticleLaunchPower;
    eSpawnSpray.colSprayColor = m_colModelTint;

    // the hit direction mirrored at the vertical plane through the hit point; on the model's own
    // axis there is no such plane and the direction stays as it is
    const FLOATmatrix3D &m = GetRotationMatrix();
    const FLOAT3D vUp(m(1, 2), m(2, 2), m(3, 2));
    const FLOAT3D vToHit = vHitPoint - GetPlacement().pl_vPosition;
    const FLOAT3D vHorizontal = vToHit - vUp * (vToHit % vUp);
    FLOAT3D vMirrored = vDirection;
    const FLOAT fHorizontal = vHorizontal.Length();
    if (fHorizontal >= 1e-6f) {
      const FLOAT3D vNormal = vHorizontal / fHorizontal;
      vMirrored = vDirection - vNormal * (2.0f * (vDirection % vNormal));
    }
    eSpawnSpray.vDirection = vMirrored + vUp * 0.5f;
    penSpray->Initialize(eSpawnSpray);

    m_tmLastSpray = _pTimer->CurrentTick();
    m_fDamageSinceSpray = 0.0f;
    m_fLargestHit = 0.0f;
  }

  // The stretch properties into their ranges and onto the model, with the stored random part.
  void StretchModel(void)
  {
    ClampAxisStretch(m_fStretchX);
    ClampAxisStretch(m_fStretchY);
    ClampAxisStretch(m_fStretchZ);
    m_fStretchAll = Clamp(m_fStretchAll, 0.01f, 1000.0f);

    if (m_bRandomStretch) {
      m_bRandomStretch = FALSE;
      m_fStretchRndX = Clamp(m_fStretchRndX, 0.0f, 1.0f);
      m_fStretchRndY = Clamp(m_fStretchRndY, 0.0f, 1.0f);
      m_fStretchRndZ = Clamp(m_fStretchRndZ, 0.0f, 1.0f);
      m_fStretchRndAll = Clamp(m_fStretchRndAll, 0.0f, 1.0f);
      const FLOAT fX = 1.0f + (2.0f * FRnd() - 1.0f) * m_fStretchRndX;
      const FLOAT fY = 1.0f + (2.0f * FRnd() - 1.0f) * m_fStretchRndY;
      const FLOAT fZ = 1.0f + (2.0f * FRnd() - 1.0f) * m_fStretchRndZ;
      const FLOAT fAll = 1.0f + (2.0f * FRnd() - 1.0f) * m_fStretchRndAll;
      m_vRandomStretch = FLOAT3D(fX, fY, fZ) * fAll;
    }

    en_pmoModelObject->StretchModel(FLOAT3D(m_fStretchX * m_fStretchAll * m_vRandomStretch(1),
                                            m_fStretchY * m_fStretchAll * m_vRandomStretch(2),
                                            m_fStretchZ * m_fStretchAll * m_vRandomStretch(3)));
    ModelChangeNotify();
  }

  // The model animation: the chosen one, or one drawn from the first random one to the last,
  // at a random phase.
  void StartModelAnimation(CModelObject *pmo)
  {
    if (m_iFirstRandomAnimation < 0) {
      pmo->PlayAnim(m_iModelAnimation, APF_LOOPING);
      pmo->OffsetPhase(0.0f);
      return;
    }
    const INDEX ctAnims = pmo->GetAnimsCt() - m_iFirstRandomAnimation;
    const INDEX iDrawn = (INDEX)(ctAnims * FRnd());
    const INDEX iAnim = iDrawn < 0 ? 0 : std::min(iDrawn, ctAnims);
    pmo->PlayAnim(m_iFirstRandomAnimation + iAnim, APF_LOOPING);
    pmo->OffsetPhase(FRnd() * 10.0f);
  }

  // A model changed since the textures were last taken from one takes its own textures.
  void TakeTexturesFromModel(CModelObject *pmo)
  {
    if (m_fnmAutoTexturedModel == "") {
      m_fnmAutoTexturedModel = m_fnModel;
      return;
    }
    if (m_fnmAutoTexturedModel == m_fnModel) {
      return;
    }
    m_fnmAutoTexturedModel = m_fnModel;
    pmo->AutoSetTextures();
    m_fnTexture = BoundTextureName(pmo->mo_toTexture);
    m_fnReflection = BoundTextureName(pmo->mo_toReflection);
    m_fnSpecular = BoundTextureName(pmo->mo_toSpecular);
    m_fnBump = BoundTextureName(pmo->mo_toBump);
  }

  void InitModelHolder(void)
  {
    const CTFileName fnmVector = CTString(CTFileName::convertFromWin32("Models\\Editor\\Vector.tex"));
    if (m_fnModel == "") {
      m_fnModel = CTString(CTFileName::convertFromWin32("Models\\Editor\\Axis.mdl"));
    }
    if (m_fnReflection == fnmVector) {
      m_fnReflection = CTString("");
    }
    if (m_fnSpecular == fnmVector) {
      m_fnSpecular = CTString("");
    }
    if (m_fnBump == fnmVector) {
      m_fnBump = CTString("");
    }

    if (m_bActive) {
      InitAsModel();
    } else {
      InitAsEditorModel();
    }
    SetModel(m_fnModel);
    CModelObject *pmo = en_pmoModelObject;
    StartModelAnimation(pmo);
    TakeTexturesFromModel(pmo);
    if (m_bAttachments) {
      pmo->AutoSetAttachments();
    } else {
      pmo->RemoveAllAttachmentModels();
    }

    // the first texture that cannot be loaded ends the step
    try {
      pmo->mo_toTexture.SetData_t(m_fnTexture);
      pmo->mo_toTexture.PlayAnim(m_iTextureAnimation, APF_LOOPING);
      pmo->mo_toReflection.SetData_t(m_fnReflection);
      pmo->mo_toSpecular.SetData_t(m_fnSpecular);
      pmo->mo_toBump.SetData_t(m_fnBump);
    } catch (char *strError) {
      WarningMessage("%s", strError);
    }

    StretchModel();
    ModelChangeNotify();

    SetPhysicsFlags(0);
    SetCollisionFlags(m_bColliding && m_bActive ? 0x0003F840 : 0);
    if (m_stClusterShadows == SHT_CLUSTER) {
      SetFlags(GetFlags() | 0x00000100);
    } else {
      SetFlags(GetFlags() & ~0x00000100);
    }
    if (m_bBackground) {
      SetFlags(GetFlags() | 0x00000200);
    } else {
      SetFlags(GetFlags() & ~0x00000200);
    }

    try {
      m_aoLightAnimation.SetData_t(m_fnmLightAnimation);
    } catch (char *strError) {
      WarningMessage(TRANS("Cannot load '%s': %s"), m_fnmLightAnimation.str_String, strError);
      m_fnmLightAnimation = CTString("");
    }
    if (m_aoLightAnimation.GetData() != NULL) {
      m_aoLightAnimation.PlayAnim(m_iLightAnimation, APF_LOOPING);
    }

    if (m_penDestruction != NULL) {
      m_strDescription.PrintF("%s,%s -> %s", m_fnModel.FileName().str_String, m_fnTexture.FileName().str_String,
                              m_penDestruction->GetName().str_String);
    } else {
      m_strDescription.PrintF("%s,%s undestroyable", m_fnModel.FileName().str_String,
                              m_fnTexture.FileName().str_String);
    }
  }

  // The fade distances in metres as mip factors.
  void ConvertMipFade(void)
  {
    if (m_fMipFadeLenMetric > m_rMipFadeDistMetric) {
      m_fMipFadeLenMetric = m_rMipFadeDistMetric;
    }
    if (m_rMipFadeDistMetric > 0.0f) {
      m_fMipFadeStart = std::log2(m_rMipFadeDistMetric * 1024.0f * 0.003125f);
      m_fMipFadeLength = std::log2((m_rMipFadeDistMetric + m_fMipFadeLenMetric) * 1024.0f * 0.003125f) - m_fMipFadeStart;
    } else {
      m_fMipFadeStart = 0.0f;
      m_fMipFadeLength = 0.0f;
    }
  }

  // The next phase in the model's place, dressed like it; a chain-saw kill breaks it at once.
  void SpawnNextPhase(CModelDestruction *pmd)
  {
    CEntity *penTemplate = pmd->GetNextPhase();
    if (!IsOfClass(penTemplate, "ModelHolder2")) {
      return;
    }
    CEntity *penCopy = GetWorld()->CopyEntityInWorld(*penTemplate, GetPlacement(), TRUE);
    CModelHolder2 *pmhCopy = (CModelHolder2 *)penCopy;
    CModelObject *pmoCopy = pmhCopy->en_pmoModelObject;
    pmoCopy->StretchModel(en_pmoModelObject->mo_Stretch);
    pmhCopy->ModelChangeNotify();
    pmhCopy->m_colModelTint = m_colModelTint;
    pmhCopy->m_fChainSawCutDamage = m_fChainSawCutDamage;
    if (pmd->m_iStartAnim != -1) {
      pmoCopy->PlayAnim(pmd->m_iStartAnim, 0);
    }
    pmhCopy->m_cstCustomShading = m_cstCustomShading;
    pmhCopy->m_colLight = m_colLight;
    pmhCopy->m_colAmbient = m_colAmbient;
    pmhCopy->m_fMipFadeStart = m_fMipFadeStart;
    pmhCopy->m_fMipFadeLength = m_fMipFadeLength;
    pmhCopy->m_fMipAdd = m_fMipAdd;
    pmhCopy->m_fMipMul = m_fMipMul;
    if (m_dmtKillingDamage == DMT_CHAINSAW) {
      pmhCopy->m_fChainSawCutDamage = 0.0f;
      pmhCopy->m_dmtKillingDamage = DMT_CHAINSAW;
      pmhCopy->m_ctChainSawPhases = m_ctChainSawPhases + 1;
      if (pmhCopy->m_ctChainSawPhases <= MAX_CHAINSAW_PHASES) {
        pmhCopy->SendEvent(EDeath());
      }
    }
  }

procedures:
  Die() {
    CModelDestruction *pmd = GetDestruction();
    SendToChildren(this, ERangeModelDestruction());   // its children go with it
    pmd->SpawnDebris(this);
    SpawnNextPhase(pmd);
    if (m_penDestroyTarget != NULL) {
      SendToTarget(m_penDestroyTarget, EET_TRIGGER_EVENT, m_penLastInflictor);
    }
    Destroy();
    return;
  }

  Main() {
    InitModelHolder();
    ConvertMipFade();
    if (m_penDestruction != NULL && !IsOfClass(m_penDestruction, "ModelDestruction")) {
      WarningMessage("Destruction '%s' is wrong class!", GetName().str_String);
      m_penDestruction = NULL;
    }
    wait() {
      on (EBegin) : {
        if (GetDestruction() != NULL) {
          en_fHealth = GetDestruction()->m_fHealth;
        }
        resume;
      }
      on (EActivate) : {
        SwitchToModel();
        m_bActive = TRUE;
        if (m_bColliding) {
          SetPhysicsFlags(0);
          SetCollisionFlags(0x0003F840);
        }
        resume;
      }
      on (EDeactivate) : {
        SwitchToEditorModel();
        SetPhysicsFlags(0);
        SetCollisionFlags(0);
        m_bActive = FALSE;
        resume;
      }
      on (EDeath) : {
        if (GetDestruction() != NULL) {
          jump Die();
        }
        resume;
      }
      on (ERangeModelDestruction) : {
        SendToChildren(this, ERangeModelDestruction());
        Destroy();
        stop;
      }
      on (EChangeAnim eChange) : {
        m_iModelAnimation = eChange.iModelAnim;
        m_iTextureAnimation = eChange.iTextureAnim;
        m_iLightAnimation = eChange.iDiffuseLightAnim;
        CModelObject *pmo = en_pmoModelObject;
        if (m_aoLightAnimation.GetData() != NULL) {
          m_aoLightAnimation.PlayAnim(m_iLightAnimation, eChange.bDiffuseLightLoop ? APF_LOOPING : 0);
        }
        if (pmo->GetData() != NULL) {
          pmo->PlayAnim(m_iModelAnimation, eChange.bModelLoop ? APF_LOOPING : 0);
        }
        if (pmo->mo_toTexture.GetData() != NULL) {
          pmo->mo_toTexture.PlayAnim(m_iTextureAnimation, eChange.bTextureLoop ? APF_LOOPING : 0);
        }
        resume;
      }
      otherwise () : { resume; }
    }
  }
};
