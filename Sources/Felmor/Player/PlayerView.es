403
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/Particles.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Physics/CastRay.h>
#include <Engine/Physics/Movable.h>
#include <Engine/World/World.h>
#include <Engine/Brushes/Brush.h>

#include <cmath>
%}

uses "Engine/Physics/Movable";
uses "Engine/Physics/PlayerEntity";
uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";
uses "Felmor/Effects/Particles/Particles";

// Kinds of the player's views.
enum ViewType {
  0 VT_DEATHVIEW "",
  1 VT_1 "",
  2 VT_2 "",
  3 VT_THIRDPERSON "",
};

// The player to its new view: the owner, a camera (never read), the kind, and a fixed camera.
event EViewInit {   // 0x1930000
  CEntityPointer penOwner,
  CEntityPointer penCamera,
  enum ViewType vtView,
  BOOL bFixed,
};

%{
#include <Felmor/Player/PlayerGlobals.h>
#include <Felmor/World/Common/Properties.h>

// Properties of the owner and its weapons the view reads.
#define PROPERTYID_PLAYER_WEAPONS 0x19110
#define PROPERTYID_WEAPONS_RAYHIT 0x19221

// What the player's views need, obtained when the player class loads.
void CPlayerView_Precache(void)
{
  CPlayerView_DLLClass.PrecacheModel(MODEL_MARKER);
  CPlayerView_DLLClass.PrecacheTexture(TEXTURE_MARKER);
}

// The entity, unless it is gone.
static CEntity *Existing(CEntity *pen)
{
  return pen == NULL || (pen->GetFlags() & ENF_DELETED) ? NULL : pen;
}
%}

// The camera of a player's death view and third-person view: behind the owner's eyes, pulled in
// before any wall between them, and in the third-person view turned toward what the owner aims at.
class export CPlayerView : CMovableEntity {
name "Player View";
thumbnail "";
features "CanBePredictable";

properties:
  1 CEntityPointer m_penOwner,                                   // 0x19301: the player
  2 INDEX m_iViewType = 0,                                       // 0x19302: a ViewType
  3 FLOAT m_fDistance = 1.0f,                                    // 0x19303: of the camera from its base point
  4 FLOAT3D m_vTargetToCamera = FLOAT3D(0.0f, 0.0f, 0.0f),       // 0x19304: from the aimed point to the camera
  5 FLOAT3D m_vStartTarget = FLOAT3D(0.0f, 0.0f, 0.0f),          // 0x19305: the aimed point at the start
  6 BOOL m_bFixed = FALSE,                                       // 0x19306: stays where it was made, looking down

components:
  1 model MODEL_MARKER "Models\\Editor\\Axis.mdl",
  2 texture TEXTURE_MARKER "Models\\Editor\\Vector.tex",

functions:
  // Between the last tick's placement and this one: a predictor by the frame's lerp factor, the
  // rest by the movers' own.
  CPlacement3D GetLerpedPlacement(void) const
  {
    const FLOAT fLerp = IsPredictor() ? _pTimer->tm_fLerp : _pTimer->tm_fLerp2;
    return LerpPlacementsPrecise(en_plLastPlacement, en_plPlacement, fLerp);
  }

  // The environment's particles around the camera the world is seen from.
  void RenderParticles(void)
  {
    if (Particle_GetViewer() == this) {
      Particles_ViewerLocal(this);
    }
  }

  void AddDependentsToPrediction(void)
  {
    if (m_penOwner != NULL) {
      m_penOwner->AddToPrediction();
    }
  }

  // Physics never moves the camera.
  void PreMoving(void)
  {
  }
  void DoMoving(void)
  {
    en_plLastPlacement = GetPlacement();
  }
  void PostMoving(void)
  {
    SetCameraPosition();
  }

  // The point the owner aims at; NULL while the owner or its weapons are gone.
  const FLOAT3D *OwnerRayHit(void)
  {
    CEntity *penOwner = Existing(m_penOwner);
    CEntityPointer *ppenWeapons = PropertyByID<CEntityPointer>(penOwner, CEntityProperty::EPT_ENTITYPTR, PROPERTYID_PLAYER_WEAPONS);
    CEntity *penWeapons = ppenWeapons == NULL ? NULL : Existing(*ppenWeapons);
    return PropertyByID<FLOAT3D>(penWeapons, CEntityProperty::EPT_FLOAT3D, PROPERTYID_WEAPONS_RAYHIT);
  }

  // The camera placed for this tick; without its owner it stays, and so does a view that follows
  // the crosshair while the owner's weapons are gone.
  void SetCameraPosition(void)
  {
    CEntity *penOwner = Existing(m_penOwner);
    if (penOwner == NULL || !IsDerivedFromClass(penOwner, "PlayerEntity")) {
      return;
    }
    // the eyes, and how far behind them the camera goes
    CPlacement3D pl = ((CPlayerEntity *)penOwner)->en_plViewpoint;
    FLOAT fDistance = 1.0f;
    BOOL bFollow = TRUE;
    if (m_iViewType == VT_DEATHVIEW) {
      fDistance = 3.5f;
      bFollow = FALSE;
    } else if (m_iViewType == VT_THIRDPERSON) {
      fDistance = 4.2f;
      pl.pl_aOrientation(2) -= 12.0f;
      pl.pl_vPosition(2) += 1.0f;
    }
    const FLOAT3D *pvRayHit = OwnerRayHit();
    if (bFollow && pvRayHit == NULL) {
      return;
    }
    pl.pl_aOrientation(3) = 0.0f;
    pl.RelativeToAbsolute(penOwner->GetPlacement());
    const EntityInfo *pei = (const EntityInfo *)penOwner->GetEntityInfo();
    FLOAT3D vBase;
    GetEntityInfoPosition(penOwner, pei == NULL ? NULL : pei->vSourceCenter.vector, vBase);
    FLOATmatrix3D m;
    MakeRotationMatrixFast(m, pl.pl_aOrientation);
    const FLOAT3D vRight(m(1, 1), m(2, 1), m(3, 1));
    const FLOAT3D vUp(m(1, 2), m(2, 2), m(3, 2));
    const FLOAT3D vBack(m(1, 3), m(2, 3), m(3, 3));

    // pulled in before what the five rays around the camera hit, and back from walls that face them
    const FLOAT3D vCenter = vBase + vBack * fDistance;
    FLOAT3D avTargets[5];
    avTargets[0] = vCenter + vUp;
    avTargets[1] = vCenter - vUp;
    avTargets[2] = vCenter + vRight;
    avTargets[3] = vCenter - vRight;
    avTargets[4] = vCenter;
    FLOAT fBack = 0.0f;
    for (INDEX iRay = 0; iRay < 5; iRay++) {
      CCastRay crRay(penOwner, vBase, avTargets[iRay]);
      crRay.cr_ttModelTest = CRT_COLLISIONBOX;
      crRay.cr_bStopAtTranslucentPassable = FALSE;
      penOwner->GetWorld()->CastRay(crRay);
      if (crRay.cr_penHit == NULL) {
        continue;
      }
      if (crRay.cr_fHitDistance - 0.5f < fDistance) {
        fDistance = crRay.cr_fHitDistance - 0.5f;
      }
      if (crRay.cr_pbpoHit != NULL) {
        const FLOAT3D vDirection = (avTargets[iRay] - vBase).SafeNormalize();
        const FLOAT3D vNormal = (const FLOAT3D &)crRay.cr_pbpoHit->bpo_pbplPlane->bpl_plAbsolute;
        const FLOAT fFacing = fabsf(vDirection % vNormal) * 0.25f;
        if (fFacing > fBack) {
          fBack = fFacing;
        }
      }
    }
    fDistance = fDistance - fBack > 0.0f ? fDistance - fBack : 0.0f;
    m_fDistance = fDistance;
    pl.pl_vPosition = vBase + vBack * fDistance;

    // turned toward the point aimed at
    if (bFollow) {
      FLOAT3D vDir = pl.pl_vPosition - *pvRayHit;
      if (vDir.Length() > 0.01f) {
        vDir.Normalize();
      } else {
        vDir = FLOAT3D(0.0f, 1.0f, 0.0f);
      }
      m_vTargetToCamera = vDir;
      const FLOAT3D vUpRef = fabsf(vDir % vUp) > 0.9f ? -vBack : vUp;
      FLOAT3D vNewRight = vUpRef * vDir;
      vNewRight.Normalize();
      FLOAT3D vNewUp = vDir * vNewRight;
      vNewUp.Normalize();
      m(1, 1) = vNewRight(1); m(1, 2) = vNewUp(1); m(1, 3) = vDir(1);
      m(2, 1) = vNewRight(2); m(2, 2) = vNewUp(2); m(2, 3) = vDir(2);
      m(3, 1) = vNewRight(3); m(3, 2) = vNewUp(3); m(3, 3) = vDir(3);
      DecomposeRotationMatrixNoSnap(pl.pl_aOrientation, m);
    }

    // a fixed camera stays where it was, looking straight down at the falling body
    if (m_bFixed) {
      pl.pl_vPosition = GetPlacement().pl_vPosition;
      pl.pl_aOrientation = ANGLE3D(0.0f, -90.0f, 0.0f);
      m_fDistance = (pl.pl_vPosition - penOwner->GetPlacement().pl_vPosition).Length();
      MakeRotationMatrixFast(m, pl.pl_aOrientation);
    }
    // placed with its matrix: of the eyes' angles, of the look at the point aimed at, or of the
    // fixed camera's angles
    SetPlacement_internal(pl, m, TRUE);
  }

procedures:
  Main(EViewInit eInit) {
    m_penOwner = eInit.penOwner;
    m_iViewType = (INDEX)eInit.vtView;
    m_bFixed = eInit.bFixed;
    InitAsEditorModel();
    SetFlags(GetFlags() | ENF_CROSSESLEVELS);
    SetPhysicsFlags(EPF_ISMOVABLE);
    SetCollisionFlags(0);
    SetModel(MODEL_MARKER);
    SetModelMainTexture(TEXTURE_MARKER);
    if (m_iViewType == VT_DEATHVIEW) {
      AddToMovers();
    }
    SendEvent(EStart());
    wait() {
      on (EStart) : {
        SetCameraPosition();
        en_plLastPlacement = GetPlacement();
        const FLOAT3D *pvRayHit = OwnerRayHit();
        if (pvRayHit != NULL) {
          m_vStartTarget = *pvRayHit;
        }
        resume;
      }
      on (EEnd) : { stop; }
      otherwise () : { resume; }
    }
    Destroy();
    return;
  }
};
