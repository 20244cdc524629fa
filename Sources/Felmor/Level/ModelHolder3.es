242
%{
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Translation.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Math/Functions.h>

#include <cmath>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Ska/ModelInstance.h>
#include <Felmor/Level/ModelShading.h>
#include <Felmor/World/Common/Common.h>
%}

uses "Felmor/World/Global";
uses "Felmor/Level/ModelDestruction";

enum SkaShadowType {
  0 SST_NONE "None",
  1 SST_CLUSTER "Cluster shadows",
  2 SST_POLYGONAL "Polygonal",
};

enum SkaCustomShadingType {
  0 SCST_NONE "Automatic shading",
  1 SCST_CONSTANT_SHADING "Constant shading",
  2 SCST_FULL_CUSTOMIZED "Customized shading",
};

// Holds a skeletal model set up by a ".smc" file: stretch, shadows, three ways of shading, and
// activation. It takes no damage; its parent's destruction removes it.
class CModelHolder3 : CRationalEntity {
name "ModelHolder3";
thumbnail "Thumbnails\\ModelHolder3.tbn";
features "HasName", "HasDescription";

properties:
  1 CTFileName m_fnModel "Model file (.smc)" 'M' COLOR(0x7F0000FF) = CTString(""),             // 0xF201
  3 FLOAT m_fStretchAll "StretchAll" 'S' COLOR(0x7F0000FF) = 1.0f,
  4 ANGLE3D m_vStretchXYZ "StretchXYZ" 'X' COLOR(0x7F0000FF) = ANGLE3D(1.0f, 1.0f, 1.0f),
  7 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "",
 12 CTString m_strDescription = "",
  8 BOOL m_bColliding "Collision" 'L' COLOR(0x7F0000FF) = FALSE,
 11 enum SkaShadowType m_stClusterShadows "Shadows" 'W' COLOR(0x7F0000FF) = SST_CLUSTER,
 13 BOOL m_bBackground "Background" 'B' COLOR(0x7F0000FF) = FALSE,
 21 BOOL m_bTargetable "Targetable" COLOR(0x7F0000FF) = FALSE,
 14 enum SkaCustomShadingType m_cstCustomShading "Shading mode" 'H' COLOR(0x7F0000FF) = SCST_NONE,
 15 ANGLE3D m_aShadingDirection "Shade. Light direction" 'D' COLOR(0x7F0000FF) = ANGLE3D(45.0f, 45.0f, 45.0f),
 16 COLOR m_colLight "Shade. Light color" 'O' COLOR(0x7F0000FF) = 0xFFFFFF00,
 17 COLOR m_colAmbient "Shade. Ambient color" 'A' COLOR(0x7F0000FF) = 0x00000000,
 26 BOOL m_bActive "Active" COLOR(0x7F0000FF) = TRUE,
 70 FLOAT m_fClassificationStretch "Classification stretch" COLOR(0x7F0000FF) = 1.0f,
100 FLOAT m_fMaxTessellationLevel "Max tessellation level" COLOR(0x7F0000FF) = 0.0f,

components:

functions:
  BOOL IsTargetable(void) const
  {
    return m_bTargetable;
  }

  FLOAT3D GetClassificationBoxStretch(void)
  {
    return FLOAT3D(m_fClassificationStretch, m_fClassificationStretch, m_fClassificationStretch);
  }

  INDEX GetMaxTessellationLevel(void)
  {
    return (INDEX)m_fMaxTessellationLevel;
  }

  // Scenery takes no damage.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
  }

  BOOL FillEntityStatistics(EntityStats *pes)
  {
    pes->es_strName = m_fnModel.FileName();
    pes->es_ctCount = 1;
    pes->es_ctAmmount = 1;
    pes->es_fValue = 0.0f;
    pes->es_iScore = 0;
    return TRUE;
  }

  void MirrorAndStretch(FLOAT fStretch, BOOL bMirrorX)
  {
    m_fStretchAll *= fStretch;
    if (bMirrorX) {
      m_vStretchXYZ(1) = -m_vStretchXYZ(1);
    }
  }

  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    if (m_cstCustomShading == SCST_CONSTANT_SHADING) {
      colAmbient = SaturatedColorSum(colLight, colAmbient);
      colLight = 0;
    } else if (m_cstCustomShading == SCST_FULL_CUSTOMIZED) {
      colLight = m_colLight;
      colAmbient = m_colAmbient;
      AnglesToDirectionVector(m_aShadingDirection, vLightDirection);
      vLightDirection = -vLightDirection;
    }
    return m_stClusterShadows != SST_NONE;
  }

  // Each axis kept between 0.01 and 1000 by size, with its sign; the uniform stretch positive.
  void StretchModel(void)
  {
    for (INDEX i = 1; i <= 3; i++) {
      FLOAT &f = m_vStretchXYZ(i);
      if (std::fabs(f) < 0.01f) {
        f = 0.01f;
      } else if (std::fabs(f) > 1000.0f) {
        f = 1000.0f * Sgn(f);
      }
    }
    m_fStretchAll = Clamp(m_fStretchAll, 0.01f, 1000.0f);
    en_pmiModelInstance->StretchModel(FLOAT3D(m_vStretchXYZ(1) * m_fStretchAll, m_vStretchXYZ(2) * m_fStretchAll,
                                             m_vStretchXYZ(3) * m_fStretchAll));
  }

  void InitModelHolder(void)
  {
    if (m_fnModel == "") {
      m_fnModel = CTString(CTFileName::convertFromWin32("Models\\Editor\\Ska\\Axis.smc"));
    }
    if (m_bActive) {
      InitAsSkaModel();
    } else {
      InitAsSkaEditorModel();
    }
    try {
      SetSkaModel_t(m_fnModel);
    } catch (char *strError) {
      WarningMessage(TRANS("Cannot load ska model '%s':\n%s"), m_fnModel.str_String, strError);
      SetSkaModel(CTString(CTFileName::convertFromWin32("Models\\Editor\\Ska\\Axis.smc")));
    }
    StretchModel();
    ModelChangeNotify();

    SetPhysicsFlags(0);
    SetCollisionFlags(m_bColliding && m_bActive ? 0x0003F840 : 0);
    if (m_stClusterShadows == SST_CLUSTER) {
      SetFlags(GetFlags() | 0x00000100);
    } else {
      SetFlags(GetFlags() & ~0x00000100);
    }
    if (m_bBackground) {
      SetFlags(GetFlags() | 0x00000200);
    } else {
      SetFlags(GetFlags() & ~0x00000200);
    }
    m_strDescription.PrintF("%s", m_fnModel.FileName().str_String);
  }

procedures:
  Main() {
    InitModelHolder();
    wait() {
      on (EBegin) : { resume; }
      // destroyed with its parent, and its children with it
      on (ERangeModelDestruction) : {
        SendToChildren(this, ERangeModelDestruction());
        Destroy();
        stop;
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
      otherwise () : { resume; }
    }
  }
};
