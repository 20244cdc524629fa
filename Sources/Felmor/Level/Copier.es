225
%{
#include <Engine/Entities/Entity.h>
#include <Engine/World/World.h>
%}

uses "Felmor/World/Global";
uses "Felmor/Effects/BasicEffects";

// Copies its target to its own place each time it is triggered, killing what stands there if
// asked, with a flash as big as the copy.
class CCopier : CRationalEntity {
name "Copier";
thumbnail "Thumbnails\\Copier.tbn";
features "HasName", "HasTarget", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "Copier",              // 0xE101
  3 CTString m_strDescription = "",                                          // 0xE103
  2 CEntityPointer m_penTarget "Target" 'T' COLOR(0x8C2717FF),               // 0xE102
  4 BOOL m_bSpawnEffect "Spawn Effect" 'X' COLOR(0x7F0000FF) = TRUE,         // 0xE104
  5 BOOL m_bTelefrag "Telefrag" 'F' COLOR(0x7F0000FF) = TRUE,                // 0xE105

components:
  1 model   MODEL_COPIER       "Models\\Editor\\Copier.mdl",
  2 texture TEXTURE_COPIER     "Models\\Editor\\Copier.tex",
  3 class   CLASS_BASIC_EFFECT "Classes\\BasicEffect.ecl",

functions:
  const CTString &GetDescription(void) const
  {
    CTString &strDescription = ((CCopier *)this)->m_strDescription;
    if (m_penTarget == NULL) {
      strDescription = "-><none>";
    } else {
      strDescription.PrintF("->%s", m_penTarget->GetName().str_String);
    }
    return m_strDescription;
  }

  // One copy of the target: made far outside the level, then moved here, raised a little along
  // the copier's up axis so that it does not stand in the floor.
  void TeleportEntity(void)
  {
    if (m_penTarget == NULL || (m_penTarget->GetFlags() & ENF_DELETED)) {
      return;
    }
    CPlacement3D plOutside;
    plOutside.pl_vPosition(1) = 200.0f * FRnd() - 32000.0f;
    plOutside.pl_vPosition(2) = 200.0f * FRnd() - 32000.0f;
    plOutside.pl_vPosition(3) = 0.0f;
    plOutside.pl_aOrientation = ANGLE3D(0.0f, 0.0f, 0.0f);
    CEntity *penCopy = NULL;
    try {
      penCopy = GetWorld()->CopyEntityInWorld(*m_penTarget, plOutside, TRUE);
    } catch (char *strError) {
      // a target whose copy cannot start (a file it names does not load) gives no copy, and the
      // game goes on
      CPrintF("%s\n", strError);
      return;
    }

    const FLOATmatrix3D &m = GetRotationMatrix();
    CPlacement3D plHere = GetPlacement();
    plHere.pl_vPosition += FLOAT3D(m(1, 2), m(2, 2), m(3, 2)) * 0.05f;
    penCopy->Teleport(plHere, m_bTelefrag);

    if (!m_bSpawnEffect) {
      return;
    }
    FLOATaabbox3D box;
    penCopy->GetBoundingBox(box);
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
    CEntityPointer penEffect = CreateEntity(GetPlacement(), CLASS_BASIC_EFFECT);
    penEffect->Initialize(ese);
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0x00200810);
    SetModel(MODEL_COPIER);
    SetModelMainTexture(TEXTURE_COPIER);

    while (TRUE) {
      wait() {
        on (EBegin) : { resume; }
        on (ETrigger) : {
          if (m_penTarget != NULL) {
            TeleportEntity();
          }
          stop;
        }
        otherwise () : { resume; }
      }
      // triggers arriving meanwhile are lost
      autowait(0.1f);
    }
  }
};
