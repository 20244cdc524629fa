219
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
%}

uses "Felmor/World/Global";
uses "Felmor/Effects/BasicEffects";

// An invisible box that sends whoever passes through it (players, or anything if asked) to the
// placement of its target, killing what stands there, with a flash where it lands.
class CTeleport : CRationalEntity {
name "Teleport";
thumbnail "Thumbnails\\Teleport.tbn";
features "HasName", "HasTarget", "IsTargetable", "IsImportant";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7f0000ff) = "Teleport",           // 0xDB01
  3 CTString m_strDescription = "",
  2 CEntityPointer m_penTarget "Target" 'T' COLOR(0x8c2717ff),
  4 FLOAT m_fWidth "Width" 'W' COLOR(0x7f0000ff) = 2.0f,
  5 FLOAT m_fHeight "Height" 'H' COLOR(0x7f0000ff) = 3.0f,
  6 BOOL m_bActive "Active" 'A' COLOR(0x7f0000ff) = TRUE,
  7 BOOL m_bPlayersOnly "Players only" 'P' COLOR(0x7f0000ff) = TRUE,
  8 BOOL m_bForceStop "Force stop" 'F' COLOR(0x7f0000ff) = FALSE,          // 0xDB08

components:
  1 model   MODEL_TELEPORT     "Models\\Editor\\Teleport.mdl",
  2 texture TEXTURE_TELEPORT   "Models\\Editor\\Teleport.tex",
  3 class   CLASS_BASIC_EFFECT "Classes\\BasicEffect.ecl",

functions:
  const CTString &GetDescription(void) const
  {
    CTString &strDescription = ((CTeleport *)this)->m_strDescription;
    if (m_penTarget == NULL) {
      strDescription = "-><none>";
    } else {
      strDescription.PrintF("->%s", m_penTarget->GetName().str_String);
    }
    return m_strDescription;
  }

  // There with telefrag, and a flash as big as what arrived.
  void TeleportEntity(CEntity *pen, const CPlacement3D &pl)
  {
    pen->Teleport(pl, TRUE);

    FLOATaabbox3D box;
    pen->GetBoundingBox(box);
    const FLOAT3D vSize = box.Size();
    FLOAT fSize = vSize(1);
    if (vSize(2) > fSize) {
      fSize = vSize(2);
    }
    if (vSize(3) > fSize) {
      fSize = vSize(3);
    }
    fSize *= 2.0f;

    ESpawnEffect ese;
    ese.betType = BET_TELEPORT;
    ese.vNormal = FLOAT3D(0.0f, 1.0f, 0.0f);
    ese.vStretch = FLOAT3D(fSize, fSize, fSize);
    ese.colMultiplyColor = 0xFFFFFFFF;
    CEntityPointer penEffect = CreateEntity(pl, CLASS_BASIC_EFFECT);
    penEffect->Initialize(ese);
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0x00200810);
    if (m_fHeight < m_fWidth) {
      m_fHeight = m_fWidth;
    }
    SetModel(MODEL_TELEPORT);
    SetModelMainTexture(TEXTURE_TELEPORT);
    en_pmoModelObject->StretchModel(FLOAT3D(m_fWidth, m_fHeight, m_fWidth));
    ModelChangeNotify();

    while (TRUE) {
      wait() {
        on (EBegin) : {
          resume;
        }
        on (EActivate) : {
          m_bActive = TRUE;
          resume;
        }
        on (EDeactivate) : {
          m_bActive = FALSE;
          resume;
        }
        on (EPass ePass) : {
          CEntity *penOther = ePass.penOther;
          if (m_penTarget == NULL || !m_bActive) {
            resume;
          }
          if (m_bPlayersOnly && !IsOfClass(penOther, "Player")) {
            resume;
          }
          TeleportEntity(penOther, m_penTarget->GetPlacement());
          if (m_bForceStop && (penOther->GetPhysicsFlags() & EPF_ISMOVABLE)) {
            ((CMovableEntity *)penOther)->ForceFullStop();
          }
          stop;
        }
        otherwise () : {
          resume;
        }
      }
      // what arrives meanwhile is lost
      autowait(0.1f);
    }
  }
};
