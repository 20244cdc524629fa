203
%{
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Translation.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Entities/Entity.h>
#include <Felmor/Level/ModelShading.h>
%}

uses "Felmor/World/Global";


// The older, simpler holder of a model: one texture, stretch, looping animations, collision,
// cluster shadows and a light of its own. It has no states and takes no events.
class CModelHolder : CEntity {
name "ModelHolder";
thumbnail "";
features "HasName", "HasDescription";

properties:
  1 CTFileName m_fnModel "Model" 'M' COLOR(0x7F0000FF) = CTString(CTFileName::convertFromWin32("Models\\Editor\\Axis.mdl")),      // 0xCB01
  2 CTFileName m_fnTexture "Texture" 'T' COLOR(0x7F0000FF) = CTString(CTFileName::convertFromWin32("Models\\Editor\\Vector.tex")), // 0xCB02
  3 FLOAT m_fStretchAll "StretchAll" 'S' COLOR(0x7F0000FF) = 1.0f,
  4 FLOAT m_fStretchX "StretchX" 'X' COLOR(0x7F0000FF) = 1.0f,
  5 FLOAT m_fStretchY "StretchY" 'Y' COLOR(0x7F0000FF) = 1.0f,
  6 FLOAT m_fStretchZ "StretchZ" 'Z' COLOR(0x7F0000FF) = 1.0f,
  7 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "",
 12 CTString m_strDescription = "",
  8 BOOL m_bColliding "Colliding" 'C' COLOR(0x7F0000FF) = FALSE,
  9 ANIMATION m_iModelAnimation "Model animation" 'A' COLOR(0x7F0000FF) = 0,
 10 ANIMATION m_iTextureAnimation "Texture animation" COLOR(0x7F0000FF) = 0,
 11 BOOL m_bClusterShadows "Cluster shadows" COLOR(0x7F0000FF) = FALSE,
 13 BOOL m_bBackground "Background" COLOR(0x7F0000FF) = FALSE,
 14 BOOL m_bCustomShading "Custom shading" 'H' COLOR(0x7F0000FF) = FALSE,
 15 ANGLE3D m_aShadingDirection "Light direction" COLOR(0x7F0000FF) = ANGLE3D(45.0f, 45.0f, 45.0f),
 16 COLOR m_colLight "Light color" COLOR(0x7F0000FF) = 0xFFFFFF00,
 17 COLOR m_colAmbient "Ambient color" COLOR(0x7F0000FF) = 0x00000000,
 18 CTFileName m_fnmLightAnimation "Light animation file" COLOR(0x7F0000FF) = CTString(""),
 19 ANIMATION m_iLightAnimation "Light animation" COLOR(0x7F0000FF) = 0,
 20 CAnimObject m_aoLightAnimation,

  {
    CTFileName m_fnmLastModel;   // the model at the last set-up: a new one renames the texture
  }

components:

functions:
  CAnimData *GetAnimData(SLONG slPropertyOffset)
  {
    CModelObject *pmo = en_pmoModelObject;
    if (slPropertyOffset == _offsetof(CModelHolder, m_iModelAnimation)) {
      return pmo->GetData();
    }
    if (slPropertyOffset == _offsetof(CModelHolder, m_iTextureAnimation)) {
      return pmo->mo_toTexture.GetData();
    }
    if (slPropertyOffset == _offsetof(CModelHolder, m_iLightAnimation)) {
      return m_aoLightAnimation.GetData();
    }
    return CEntity::GetAnimData(slPropertyOffset);
  }

  // A custom light, tinted by the light animation when there is one.
  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    if (!m_bCustomShading) {
      return TRUE;
    }
    if (m_aoLightAnimation.GetData() != NULL) {
      const COLOR colShade = LightAnimationShade(m_aoLightAnimation);
      colLight = ScaleByShade(m_colLight, colShade);
      colAmbient = ScaleByShade(m_colAmbient, colShade);
    } else {
      colLight = m_colLight;
      colAmbient = m_colAmbient;
    }
    AnglesToDirectionVector(m_aShadingDirection, vLightDirection);
    vLightDirection = -vLightDirection;
    return TRUE;
  }

  void InitModelHolder(void)
  {
    // 1. stretches into their range
    m_fStretchX = Clamp(m_fStretchX, 0.01f, 100.0f);
    m_fStretchY = Clamp(m_fStretchY, 0.01f, 100.0f);
    m_fStretchZ = Clamp(m_fStretchZ, 0.01f, 100.0f);
    m_fStretchAll = Clamp(m_fStretchAll, 0.01f, 100.0f);

    // 2. a new model takes the texture named like it, beside it; a loaded world keeps its own
    if (m_fnmLastModel == "") {
      m_fnmLastModel = m_fnModel;
    }
    if (m_fnmLastModel != m_fnModel) {
      m_fnTexture = m_fnModel.FileDir() + m_fnModel.FileName() + ".tex";
      m_fnmLastModel = m_fnModel;
    }

    // 3. a model, always
    InitAsModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(m_bColliding ? 0x0003F840 : 0);
    if (m_bClusterShadows) {
      SetFlags(GetFlags() | 0x00000100);
    } else {
      SetFlags(GetFlags() & ~0x00000100);
    }
    if (m_bBackground) {
      SetFlags(GetFlags() | 0x00000200);
    } else {
      SetFlags(GetFlags() & ~0x00000200);
    }

    // 4. and 5. stretched, its animations looping
    en_pmoModelObject->mo_Stretch = FLOAT3D(m_fStretchX * m_fStretchAll, m_fStretchY * m_fStretchAll, m_fStretchZ * m_fStretchAll);
    SetModel(m_fnModel);
    SetModelMainTexture(m_fnTexture);
    en_pmoModelObject->PlayAnim(m_iModelAnimation, APF_LOOPING);
    en_pmoModelObject->mo_toTexture.PlayAnim(m_iTextureAnimation, APF_LOOPING);

    // 6. the light animation
    try {
      m_aoLightAnimation.SetData_t(m_fnmLightAnimation);
    } catch (char *strError) {
      WarningMessage(TRANS("Cannot load '%s': %s"), m_fnmLightAnimation.str_String, strError);
      m_fnmLightAnimation = CTString("");
    }
    if (m_aoLightAnimation.GetData() != NULL) {
      m_aoLightAnimation.PlayAnim(m_iLightAnimation, APF_LOOPING);
    }

    // 7.
    m_strDescription.PrintF("%s,%s", m_fnModel.FileName().str_String, m_fnTexture.FileName().str_String);
  }

procedures:
  Main() {
    InitModelHolder();
    return;
  }
};
