217
%{
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Functions.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/World/World.h>
#include <Felmor/World/Common/Common.h>
#include <Felmor/Effects/BasicEffects.h>
#include <Felmor/Level/ModelHolder2.h>

#include <algorithm>

// A palm breaks into seven pieces: their animations and heights on the trunk, from the root up.
static const INDEX _aiPalmAnims[7] = {0, 1, 2, 3, 1, 2, 1};
static const FLOAT _afPalmHeights[7] = {0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.8f, 0.9f};
%}

uses "Felmor/World/Global";
uses "Felmor/Level/ModelHolder2Forward";

// The receiver's parent has been destroyed.
event ERangeModelDestruction {};   // 0xD90000

enum DestructionDebrisType {
  1 DDT_STONE "Stone",
  2 DDT_WOOD "Wood",
  3 DDT_PALM "Palm",
  4 DDT_CHILDREN_CUSTOM "Custom (children)",
};

// How a model holder bursts when destroyed: its health, its sprays, its debris and dust, and the
// model holders elsewhere in the level that serve as templates of its next phase.
class CModelDestruction : CEntity {
name "ModelDestruction";
thumbnail "Thumbnails\\ModelDestruction.tbn";
features "HasName", "IsImportant";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "ModelDestruction",   // 0xD901
  2 CTString m_strDescription = "",
 10 CEntityPointer m_penModel0 "Model 0" 'M' COLOR(0xFF000080),
 11 CEntityPointer m_penModel1 "Model 1" COLOR(0xFF000080),
 12 CEntityPointer m_penModel2 "Model 2" COLOR(0xFF000080),
 13 CEntityPointer m_penModel3 "Model 3" COLOR(0xFF000080),
 14 CEntityPointer m_penModel4 "Model 4" COLOR(0xFF000080),
 20 FLOAT m_fHealth "Health" 'H' COLOR(0x7F0000FF) = 50.0f,
 22 enum DestructionDebrisType m_ddtDebris "Debris" 'D' COLOR(0x7F0000FF) = DDT_STONE,
 23 INDEX m_ctDebris "Debris Count" COLOR(0x7F0000FF) = 3,
 24 FLOAT m_fDebrisSize "Debris Size" COLOR(0x7F0000FF) = 1.0f,
 25 enum EntityInfoBodyType m_eibtBodyType "Body Type" COLOR(0x7F0000FF) = EIBT_ROCK,
 26 enum SprayParticlesType m_sptType "Particle Type" COLOR(0x7F0000FF) = SPT_NONE,
 27 FLOAT m_fParticleSize "Particle Size" 'Z' COLOR(0x7F0000FF) = 1.0f,
 28 BOOL m_bRequiresExplosion "Requires Explosion" COLOR(0x7F0000FF) = FALSE,
 29 FLOAT m_fDebrisLaunchPower "CC: Debris Launch Power" 'L' COLOR(0x7F0000FF) = 1.0f,
 30 INDEX m_iTrailParticles "CC: Trail particles" COLOR(0x7F0000FF) = 0,
 31 INDEX m_iLeaveStain "CC: Leave stain" COLOR(0x7F0000FF) = 0,
 32 FLOAT m_fLaunchCone "CC: Launch cone" COLOR(0x7F0000FF) = 45.0f,
 33 FLOAT m_fRndRotH "CC: Rotation heading" COLOR(0x7F0000FF) = 720.0f,
 34 FLOAT m_fRndRotP "CC: Rotation pitch" COLOR(0x7F0000FF) = 720.0f,
 35 FLOAT m_fRndRotB "CC: Rotation banking" COLOR(0x7F0000FF) = 720.0f,
 36 FLOAT m_fParticleLaunchPower "Particle Launch Power" 'P' COLOR(0x7F0000FF) = 1.0f,
 37 COLOR m_colParticles "Central Particle Color" 'C' COLOR(0x7F0000FF) = 0xFFFFFFFF,
 40 ANIMATION m_iStartAnim "Start anim" COLOR(0x7F0000FF) = -1,
 41 BOOL m_bDebrisImmaterialASAP "Immaterial ASAP" COLOR(0x7F0000FF) = TRUE,
 50 INDEX m_ctDustFall "Dusts Count" COLOR(0x7F0000FF) = 1,
 51 FLOAT m_fMinDustFallHeightRatio "Dust Min Height Ratio" COLOR(0x7F0000FF) = 0.1f,
 52 FLOAT m_fMaxDustFallHeightRatio "Dust Max Height Ratio" COLOR(0x7F0000FF) = 0.6f,
 53 FLOAT m_fDustStretch "Dust Stretch" COLOR(0x7F0000FF) = 1.0f,
 54 FLOAT m_fDebrisDustRandom "Dust Debris Random" COLOR(0x7F0000FF) = 0.25f,
 55 FLOAT m_fDebrisDustStretch "Dust Debris Stretch" COLOR(0x7F0000FF) = 1.0f,
 56 CEntityPointer m_penShake "Shake marker" 'A' COLOR(0x7F0000FF),

components:
  1 model MODEL_MODELDESTRUCTION "Models\\Editor\\ModelDestruction.mdl",
  2 texture TEXTURE_MODELDESTRUCTION "Models\\Editor\\ModelDestruction.tex",
  3 class CLASS_BASIC_EFFECT "Classes\\BasicEffect.ecl",
 10 model MODEL_WOOD "Models\\Effects\\Debris\\Wood01\\Wood.mdl",
 11 texture TEXTURE_WOOD "Models\\Effects\\Debris\\Wood01\\Wood.tex",
 12 model MODEL_BRANCH "ModelsMP\\Effects\\Debris\\Tree\\Tree.mdl",
 13 texture TEXTURE_BRANCH "ModelsMP\\Plants\\Tree01\\Tree01.tex",
 14 model MODEL_STONE "Models\\Effects\\Debris\\Stone\\Stone.mdl",
 15 texture TEXTURE_STONE "Models\\Effects\\Debris\\Stone\\Stone.tex",

functions:
  void Precache(void)
  {
    PrecacheClass(CLASS_BASIC_EFFECT, BET_EXPLOSIONSTAIN);
    if (m_ddtDebris == DDT_STONE) {
      PrecacheModel(MODEL_STONE);
      PrecacheTexture(TEXTURE_STONE);
    } else if (m_ddtDebris == DDT_WOOD || m_ddtDebris == DDT_PALM) {
      PrecacheModel(MODEL_WOOD);
      PrecacheTexture(TEXTURE_WOOD);
    }
  }

  BOOL IsTargetable(void) const
  {
    return TRUE;
  }

  // The set pointers from "Model 0" on, up to the first empty one.
  INDEX GetPhaseCount(void)
  {
    INDEX ct = 0;
    while (ct < 5 && (CEntity *)Model(ct) != NULL) {
      ct++;
    }
    return ct;
  }

  // "Model 0" to "Model 4" by number.
  CEntityPointer &Model(INDEX i)
  {
    if (i == 0) {
      return m_penModel0;
    } else if (i == 1) {
      return m_penModel1;
    } else if (i == 2) {
      return m_penModel2;
    } else if (i == 3) {
      return m_penModel3;
    }
    return m_penModel4;
  }

  const CTString &GetDescription(void) const
  {
    CModelDestruction *pmd = (CModelDestruction *)this;
    const INDEX ctPhases = pmd->GetPhaseCount();
    if (ctPhases == 0) {
      pmd->m_strDescription.PrintF("(%g): no more", m_fHealth);
    } else if (ctPhases == 1) {
      pmd->m_strDescription.PrintF("(%g): %s", m_fHealth, m_penModel0->GetName().str_String);
    } else {
      pmd->m_strDescription.PrintF("(%g): %s,...(%d)", m_fHealth, m_penModel0->GetName().str_String, ctPhases);
    }
    return m_strDescription;
  }

  CAnimData *GetAnimData(SLONG slPropertyOffset)
  {
    if (slPropertyOffset == _offsetof(CModelDestruction, m_iStartAnim) && m_penModel0 != NULL
        && m_penModel0->en_pmoModelObject != NULL) {
      return m_penModel0->en_pmoModelObject->GetData();
    }
    return CEntity::GetAnimData(slPropertyOffset);
  }

  // One of the consecutive templates, each as likely; NULL without any.
  CEntity *GetNextPhase(void)
  {
    const INDEX ctPhases = GetPhaseCount();
    if (ctPhases == 0) {
      return NULL;
    }
    return Model((INDEX)(IRnd() % (ULONG)ctPhases));
  }

  // Pieces from the model's own children: each template holder thrown from where it lies
  // relative to the destruction, each sound holder copied to play where the model broke.
  void SpawnCustomDebris(CModelHolder2 *penmh)
  {
    Debris_Begin(EIBT_WOOD, 0, BET_NONE, 1.0f, FLOAT3D(10.0f, 10.0f, 10.0f), FLOAT3D(0.0f, 0.0f, 0.0f), 5.0f,
                 2.0f, 0xFFFFFF00);
    const FLOAT3D vStretch = penmh->en_pmoModelObject->mo_Stretch;
    CDynamicContainer<CEntity> cenChildren;
    FOREACHINLIST(CEntity, en_lnInParent, en_lhChildren, itenChild) {
      cenChildren.Add(&*itenChild);
    }
    for (INDEX i = 0; i < cenChildren.Count(); i++) {
      CEntity *penChild = cenChildren.Pointer(i);
      if (IsOfClass(penChild, "ModelHolder2")) {
        if (penChild->en_pmoModelObject == NULL || penmh->en_pmoModelObject == NULL) {
          continue;
        }
        CPlacement3D plPiece = penChild->GetPlacement();
        plPiece.AbsoluteToRelative(GetPlacement());
        for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
          plPiece.pl_vPosition(iAxis) *= vStretch(iAxis);
        }
        plPiece.RelativeToAbsolute(penmh->GetPlacement());

        const FLOAT fHeading = FRnd() * 360.0f;
        const FLOAT fPitch = (FRnd() - 0.5f) * m_fLaunchCone + 90.0f;
        FLOAT3D vLaunch;
        AnglesToDirectionVector(ANGLE3D(fHeading, fPitch, 0.0f), vLaunch);
        vLaunch.Normalize();
        vLaunch *= m_fDebrisLaunchPower;
        const FLOAT fRotH = (FRnd() - 0.5f) * 2.0f * m_fRndRotH;
        const FLOAT fRotP = (FRnd() - 0.5f) * m_fRndRotP;
        const FLOAT fRotB = (FRnd() - 0.5f) * m_fRndRotB;
        const FLOAT fDustStretch = FRnd() < m_fDebrisDustRandom ? m_fDebrisDustStretch : 0.0f;

        CModelHolder2 *pmhChild = (CModelHolder2 *)penChild;
        const FLOAT3D vChildStretch = pmhChild->en_pmoModelObject->mo_Stretch;
        const FLOAT3D vPieceStretch(vStretch(1) * vChildStretch(1), vStretch(2) * vChildStretch(2),
                                    vStretch(3) * vChildStretch(3));
        Debris_Spawn_Template(m_eibtBodyType, m_iTrailParticles, m_iLeaveStain, penmh, this, penChild, vPieceStretch,
                              pmhChild->m_fStretchAll, plPiece, vLaunch, ANGLE3D(fRotH, fRotP, fRotB),
                              m_bDebrisImmaterialASAP, fDustStretch, penmh->m_colModelTint);
      } else if (IsOfClass(penChild, "SoundHolder")) {
        CEntity *penSound = GetWorld()->CopyEntityInWorld(*penChild, penmh->GetPlacement(), TRUE);
        penSound->SetParent(NULL);
        penSound->SendEvent(EStart());
      }
    }
  }

  // The destroyed holder's debris by kind, then its dust clouds.
  void SpawnDebris(CModelHolder2 *penmh)
  {
    FLOATaabbox3D box;
    penmh->GetBoundingBox(box);
    const FLOAT3D vSize = box.Size();
    const FLOAT fEntitySize = std::max(std::max(std::max(vSize(1), vSize(2)), vSize(3)), 0.0f);
    const BOOL bCounted = m_ddtDebris == DDT_STONE || m_ddtDebris == DDT_WOOD;
    const INDEX ctDebris = bCounted ? Debris_Count(this, "Debris Count", m_ctDebris) : 0;

    if (m_ddtDebris == DDT_STONE) {
      Debris_Begin(EIBT_ROCK, 0, BET_NONE, fEntitySize, FLOAT3D(0.0f, 0.0f, 0.0f), FLOAT3D(0.0f, 0.0f, 0.0f),
                   1.0f, 0.0f, 0xFFFFFF00);
      for (INDEX i = 0; i < ctDebris; i++) {
        const INDEX iAnim = IRnd() & 3;
        const FLOAT fX = 0.1f + 0.8f * FRnd();
        const FLOAT fY = 0.1f + 0.8f * FRnd();
        const FLOAT fZ = 0.1f + 0.8f * FRnd();
        Debris_Spawn(penmh, this, MODEL_STONE, TEXTURE_STONE, 0, 0, 0, iAnim, m_fDebrisSize, FLOAT3D(fX, fY, fZ));
      }
    } else if (m_ddtDebris == DDT_WOOD) {
      Debris_Begin(EIBT_WOOD, 0, BET_NONE, fEntitySize, FLOAT3D(0.0f, 0.0f, 0.0f), FLOAT3D(0.0f, 0.0f, 0.0f),
                   1.0f, 0.0f, 0xFFFFFF00);
      for (INDEX i = 0; i < ctDebris; i++) {
        Debris_Spawn(penmh, this, MODEL_WOOD, TEXTURE_WOOD, 0, 0, 0, 0, m_fDebrisSize, FLOAT3D(0.5f, 0.5f, 0.5f));
      }
    } else if (m_ddtDebris == DDT_PALM) {
      Debris_Begin(EIBT_WOOD, 0, BET_NONE, fEntitySize, penmh->m_vDamageImpulse * 0.3f, FLOAT3D(0.0f, 0.0f, 0.0f), 1.0f, 0.0f,
                   0xFFFFFF00);
      for (INDEX i = 0; i < 7; i++) {
        Debris_Spawn(penmh, this, MODEL_WOOD, TEXTURE_WOOD, 0, 0, 0, _aiPalmAnims[i], m_fDebrisSize,
                     FLOAT3D(0.5f, _afPalmHeights[i], 0.5f));
      }
    } else if (m_ddtDebris == DDT_CHILDREN_CUSTOM) {
      SpawnCustomDebris(penmh);
    }

    if (m_ctDustFall <= 0) {
      return;
    }
    const INDEX ctDust = Debris_Count(this, "Dusts Count", m_ctDustFall);
    const FLOAT fHeight = vSize(2);
    const FLOAT fLowest = m_fMinDustFallHeightRatio * fHeight;
    const FLOAT fStep = (fHeight * m_fMaxDustFallHeightRatio - fLowest) / ctDust;
    for (INDEX i = 0; i < ctDust; i++) {
      CPlacement3D plDust = penmh->GetPlacement();
      plDust.pl_vPosition(2) += fLowest + i * fStep;
      CEntityPointer penDust = CreateEntity(plDust, CLASS_BASIC_EFFECT);
      ESpawnEffect eSpawnEffect;
      eSpawnEffect.betType = BET_DUST_FALL;
      eSpawnEffect.vNormal = FLOAT3D(0.0f, 1.0f, 0.0f);
      eSpawnEffect.vStretch = FLOAT3D(m_fDustStretch, m_fDustStretch, m_fDustStretch);
      eSpawnEffect.colMultiplyColor = 0xFFFFFFFF;
      penDust->Initialize(eSpawnEffect);
    }
  }

  // A template of another class is no phase.
  void CheckTemplate(CEntityPointer &penModel)
  {
    if (penModel != NULL && !IsOfClass(penModel, "ModelHolder2")) {
      WarningMessage("Model '%s' is not ModelHolder2!", penModel->GetName().str_String);
      penModel = NULL;
    }
  }

procedures:
  Main() {
    CheckTemplate(m_penModel0);
    CheckTemplate(m_penModel1);
    CheckTemplate(m_penModel2);
    CheckTemplate(m_penModel3);
    CheckTemplate(m_penModel4);
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_MODELDESTRUCTION);
    SetModelMainTexture(TEXTURE_MODELDESTRUCTION);
    return;
  }
};
