218
%{
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Entities/Entity.h>
#include <Felmor/World/Common/Properties.h>
%}

uses "Felmor/World/Global";

// The animations and colours a model holder or a light takes; every field is 32 bits. Class id
// 218 is also the mirror marker's, which declares no event and does not wait in its Main, so
// that this code and the changer's state ids stay the changer's own.
event EChangeAnim {   // 0xDA0000
  INDEX iModelAnim,
  BOOL bModelLoop,
  INDEX iTextureAnim,
  BOOL bTextureLoop,
  INDEX iDiffuseLightAnim,
  INDEX iAmbientLightAnim,
  BOOL bDiffuseLightLoop,
  BOOL bAmbientLightLoop,
  COLOR colAmbientLight,
  COLOR colDiffuseLight,
};

%{
// the light animation objects of the model holder and the light, read by id
static const ULONG _ulHolderLightAnimID = (210UL << 8) + 20;
static const ULONG _ulLightAnimID = (200UL << 8) + 22;
static const ULONG _ulLightAmbientAnimID = (200UL << 8) + 32;
// the hub's first target
static const ULONG _ulHubTarget0ID = (228UL << 8) + 10;

static CAnimData *AnimObjectData(CEntity *pen, ULONG ulID)
{
  CAnimObject *pao = PropertyByID<CAnimObject>(pen, CEntityProperty::EPT_ANIMOBJECT, ulID);
  return pao == NULL ? NULL : pao->GetData();
}
%}

// Sends its target, a model holder, a light or an animation hub, one set of animations and
// light colours on EStart.
class CAnimationChanger : CRationalEntity {
name "AnimationChanger";
thumbnail "Thumbnails\\AnimationChanger.tbn";
features "HasName", "HasTarget", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "Animation changer",             // 0xDA01
  2 CTString m_strDescription = "",                                                    // 0xDA02
  3 CEntityPointer m_penTarget "Target" 'T' COLOR(0x00FF00FF),                         // 0xDA03
  4 ANIMATION m_iModelAnim "Model Animation" 'M' COLOR(0x7F0000FF) = 0,                // 0xDA04
  5 BOOL m_bModelLoop "Model Looping" COLOR(0x7F0000FF) = FALSE,                       // 0xDA05
  6 ANIMATION m_iTextureAnim "Texture Animation" 'X' COLOR(0x7F0000FF) = 0,            // 0xDA06
  7 BOOL m_bTextureLoop "Texture Looping" COLOR(0x7F0000FF) = FALSE,                   // 0xDA07
  8 ANIMATION m_iLightAnim "Diffuse Light Animation" 'L' COLOR(0x7F0000FF) = 0,        // 0xDA08
  9 BOOL m_bLightLoop "Diffuse Light Looping" COLOR(0x7F0000FF) = FALSE,               // 0xDA09
 10 ANIMATION m_iAmbientLightAnim "Ambient Light Animation" 'B' COLOR(0x7F0000FF) = 0, // 0xDA0A
 11 BOOL m_bAmbientLightLoop "Ambient Light Looping" COLOR(0x7F0000FF) = FALSE,        // 0xDA0B
 12 COLOR m_colAmbient "Ambient Light Color" 'A' COLOR(0x7F0000FF) = 0x00007F00,       // 0xDA0C
 13 COLOR m_colDiffuse "Diffuse Light Color" 'C' COLOR(0x7F0000FF) = 0x7F7F7F00,       // 0xDA0D

components:
  1 model   MODEL_CHANGER   "Models\\Editor\\AnimationChanger.mdl",
  2 texture TEXTURE_CHANGER "Models\\Editor\\AnimationChanger.tex",

functions:
  const CTString &GetDescription(void) const
  {
    CTString &strDescription = ((CAnimationChanger *)this)->m_strDescription;
    if (m_penTarget == NULL) {
      strDescription = "-><none>";
    } else {
      strDescription.PrintF("->%s", m_penTarget->GetName().str_String);
    }
    return m_strDescription;
  }

  // The editor lists the animations of the model holder or light that will take them; a hub
  // stands for its first target.
  CAnimData *GetAnimData(SLONG slPropertyOffset)
  {
    CEntity *penTarget = m_penTarget;
    if (penTarget == NULL) {
      return NULL;
    }
    if (IsOfClass(penTarget, "AnimationHub")) {
      penTarget = PropertyValue<CEntityPointer>(penTarget, CEntityProperty::EPT_ENTITYPTR, _ulHubTarget0ID, CEntityPointer());
      if (penTarget == NULL) {
        return NULL;
      }
    }
    if (IsOfClass(penTarget, "ModelHolder2")) {
      CModelObject *pmo = penTarget->en_pmoModelObject;
      if (slPropertyOffset == _offsetof(CAnimationChanger, m_iModelAnim)) {
        return pmo->GetData();
      }
      if (slPropertyOffset == _offsetof(CAnimationChanger, m_iTextureAnim)) {
        return pmo->mo_toTexture.GetData();
      }
      if (slPropertyOffset == _offsetof(CAnimationChanger, m_iLightAnim)) {
        return AnimObjectData(penTarget, _ulHolderLightAnimID);
      }
    } else if (IsOfClass(penTarget, "Light")) {
      if (slPropertyOffset == _offsetof(CAnimationChanger, m_iAmbientLightAnim)) {
        return AnimObjectData(penTarget, _ulLightAmbientAnimID);
      }
      if (slPropertyOffset == _offsetof(CAnimationChanger, m_iLightAnim)) {
        return AnimObjectData(penTarget, _ulLightAnimID);
      }
    }
    return CEntity::GetAnimData(slPropertyOffset);
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_CHANGER);
    SetModelMainTexture(TEXTURE_CHANGER);

    if (m_penTarget != NULL && !IsOfClass(m_penTarget, "AnimationHub") && !IsOfClass(m_penTarget, "ModelHolder2")
        && !IsOfClass(m_penTarget, "Light")) {
      WarningMessage("Target must be AnimationHub ModelHolder2 or Light!");
      m_penTarget = NULL;
    }
    if (m_penTarget == NULL) {
      return;
    }

    wait() {
      on (EBegin) : { resume; }
      on (EStart) : {
        EChangeAnim eChange;
        eChange.iModelAnim = m_iModelAnim;
        eChange.bModelLoop = m_bModelLoop;
        eChange.iTextureAnim = m_iTextureAnim;
        eChange.bTextureLoop = m_bTextureLoop;
        eChange.iDiffuseLightAnim = m_iLightAnim;
        eChange.iAmbientLightAnim = m_iAmbientLightAnim;
        eChange.bDiffuseLightLoop = m_bLightLoop;
        eChange.bAmbientLightLoop = m_bAmbientLightLoop;
        eChange.colAmbientLight = m_colAmbient;
        eChange.colDiffuseLight = m_colDiffuse;
        m_penTarget->SendEvent(eChange);
        resume;
      }
      otherwise () : { pass; }
    }
  }
};
