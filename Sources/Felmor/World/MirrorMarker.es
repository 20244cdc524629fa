218
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Rendering/MirrorParameters.h>

#include <cmath>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Marker";

// How a warp portal's view turns while it is shown.
enum WarpRotation {
  0 WR_NONE "none",
  1 WR_BANKING "banking",
  2 WR_TWIRLING "twirling",
};

// A warp portal: the mirror polygons of its slot show the view from its Target, the portal's
// exit, instead of a reflection; without a Target the marker is an exit itself. Class id 218
// is also the animation changer's: this class declares no event and its Main does not wait, so
// that the changer keeps that event code and its state ids.
class CMirrorMarker : CMarker {
name "Mirror Marker";
thumbnail "Thumbnails\\WarpMarker.tbn";
features "IsImportant";

properties:
  1 enum WarpRotation m_wrRotationType "Rotation Type" 'R' = WR_NONE,   // 0xDA01
  2 FLOAT m_fRotationSpeed "Rotation Speed" 'S' = 90.0f,                // degrees a second of banking

components:
  1 model   MODEL_WARPENTRANCE   "Models\\Editor\\WarpEntrance.mdl",
  2 texture TEXTURE_WARPENTRANCE "Models\\Editor\\Warp.tex",
  3 model   MODEL_WARPEXIT       "Models\\Editor\\WarpExit.mdl",
  4 texture TEXTURE_WARPEXIT     "Models\\Editor\\Warp.tex",

functions:
  // the engine's queries by index, answered as by any entity, stay in sight beside the marker's own
  const CTString &GetMirrorName(INDEX iMirror)
  {
    return CEntity::GetMirrorName(iMirror);
  }
  BOOL GetMirror(INDEX iMirror, CMirrorParameters &mp)
  {
    return CEntity::GetMirror(iMirror, mp);
  }

  const CTString &GetMirrorName(void)
  {
    return m_strName;
  }

  // At the lerped time and placements of the frame being drawn.
  void GetMirror(CMirrorParameters &mp)
  {
    mp.mp_ulFlags = MPF_WARP;
    mp.mp_plWarpIn = GetLerpedPlacement();
    CEntity *penExit = m_penTarget != NULL ? (CEntity *)m_penTarget : (CEntity *)this;
    mp.mp_penWarpViewer = penExit;
    mp.mp_plWarpOut = penExit->GetLerpedPlacement();
    mp.mp_fWarpFOV = -1.0f;
    const FLOAT t = _pTimer->GetLerpedCurrentTick();
    const DOUBLE dT = t;
    switch (m_wrRotationType) {
    case WR_BANKING:
      mp.mp_plWarpOut.Rotate_Airplane(ANGLE3D(0.0f, 0.0f, t * m_fRotationSpeed));
      break;
    case WR_TWIRLING:
      mp.mp_plWarpOut.Rotate_Airplane(
          ANGLE3D((FLOAT)(5.0 * sin(3.9 * dT)), (FLOAT)(5.0 * sin(2.7 * dT)), (FLOAT)(5.0 * sin(4.5 * dT))));
      mp.mp_fWarpFOV = (FLOAT)(90.0 + 5.0 * sin(7.79 * dT));
      break;
    default:
      break;
    }
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    if (m_penTarget != NULL) {
      SetModel(MODEL_WARPENTRANCE);
      SetModelMainTexture(TEXTURE_WARPENTRANCE);
    } else {
      SetModel(MODEL_WARPEXIT);
      SetModelMainTexture(TEXTURE_WARPEXIT);
    }
    if (m_strName == "Marker") {
      m_strName = "Mirror marker";
    }
    return;
  }
};
