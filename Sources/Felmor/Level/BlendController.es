612
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Felmor/World/WorldSettingsController.h>

// An off time that lies far in the future: the plate stays on.
static const FLOAT BLEND_FOREVER = 1000000.0f;
%}

uses "Felmor/World/Global";
uses "Felmor/World/Marker";
uses "Felmor/World/Common/Common";

enum BlendControllerType {
  0 BCT_NONE "None",
  1 BCT_PYRAMID_PLATES "Appear pyramid plates",
  2 BCT_ACTIVATE_PLATE_1 "Activate plate 1",
  3 BCT_ACTIVATE_PLATE_2 "Activate plate 2",
  4 BCT_ACTIVATE_PLATE_3 "Activate plate 3",
  5 BCT_ACTIVATE_PLATE_4 "Activate plate 4",
  6 BCT_PYRAMID_MORPH_ROOM "Pyramid morph room",
};

%{
// The on and off times of plate 1 to 4 of the controller.
static void PlateTimes(CWorldSettingsController *pwsc, INDEX iPlate, FLOAT *&ptmOn, FLOAT *&ptmOff)
{
  switch (iPlate) {
  case 1:
    ptmOn = &pwsc->m_tmActivatedPlate1;
    ptmOff = &pwsc->m_tmDeactivatedPlate1;
    break;
  case 2:
    ptmOn = &pwsc->m_tmActivatedPlate2;
    ptmOff = &pwsc->m_tmDeactivatedPlate2;
    break;
  case 3:
    ptmOn = &pwsc->m_tmActivatedPlate3;
    ptmOff = &pwsc->m_tmDeactivatedPlate3;
    break;
  default:
    ptmOn = &pwsc->m_tmActivatedPlate4;
    ptmOff = &pwsc->m_tmDeactivatedPlate4;
    break;
  }
}
%}

// Stamps the game time into one of the world settings controller's blend timers when it is
// activated or deactivated: the pyramid's plates appearing, one of its four plates switched on
// or off, its morph room. The world's renderer fades by those times.
class CBlendController : CMarker {
name "Blend controller";
thumbnail "Thumbnails\\BlendController.tbn";
features "IsImportant";

properties:
  1 enum BlendControllerType m_bctType "Blend type" 'Y' COLOR(0x7F0000FF) = BCT_NONE,   // 0x26401

components:
  1 model   MODEL_BLENDCONTROLLER   "Models\\Editor\\BlendController.mdl",
  2 texture TEXTURE_BLENDCONTROLLER "Models\\Editor\\BlendController.tex",

functions:
  // No state machine: every event is looked at here, and none counts as handled.
  BOOL HandleEvent(const CEntityEvent &ee)
  {
    const BOOL bActivate = ee.ee_slEvent == EVENTCODE_EActivate;
    const BOOL bDeactivate = ee.ee_slEvent == EVENTCODE_EDeactivate;
    CWorldSettingsController *pwsc = GetWSC(this);
    if ((!bActivate && !bDeactivate) || pwsc == NULL) {
      return FALSE;
    }
    const FLOAT tmNow = _pTimer->CurrentTick();
    switch (m_bctType) {
    case BCT_PYRAMID_PLATES:
      if (bActivate) {
        pwsc->m_tmPyramidPlatesStart = tmNow;
      }
      break;
    case BCT_ACTIVATE_PLATE_1:
    case BCT_ACTIVATE_PLATE_2:
    case BCT_ACTIVATE_PLATE_3:
    case BCT_ACTIVATE_PLATE_4: {
      FLOAT *ptmOn, *ptmOff;
      PlateTimes(pwsc, m_bctType - BCT_ACTIVATE_PLATE_1 + 1, ptmOn, ptmOff);
      if (bActivate) {
        *ptmOn = tmNow;
        *ptmOff = BLEND_FOREVER;
      } else {
        *ptmOff = tmNow;
      }
      break;
    }
    case BCT_PYRAMID_MORPH_ROOM:
      if (bActivate) {
        pwsc->m_tmPyramidMorphRoomActivated = tmNow;
      }
      break;
    default:
      break;
    }
    return FALSE;
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_BLENDCONTROLLER);
    SetModelMainTexture(TEXTURE_BLENDCONTROLLER);
    return;
  }
};
