403
%{
#include <Engine/Entities/Entity.h>
%}

uses "Engine/Physics/Movable";
uses "Felmor/World/Global";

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

// What the player's views need, obtained when the player class loads.
void CPlayerView_Precache(void)
{
}
%}

// The camera of a player's death view and third-person view. So far it keeps what it was
// started with and ends at EEnd.
class export CPlayerView : CMovableEntity {
name "Player View";
thumbnail "";
features "CanBePredictable";

properties:
  1 CEntityPointer m_penOwner,                                   // 0x19301: the player
  2 INDEX m_iViewType = 0,                                       // 0x19302: a ViewType
  3 FLOAT m_fDistance = 1.0f,                                    // 0x19303
  4 FLOAT3D m_vTargetToCamera = FLOAT3D(0.0f, 0.0f, 0.0f),       // 0x19304
  5 FLOAT3D m_vStartTarget = FLOAT3D(0.0f, 0.0f, 0.0f),          // 0x19305
  6 BOOL m_bFixed = FALSE,                                       // 0x19306: stays where it was made

components:
  1 model MODEL_MARKER "Models\\Editor\\Axis.mdl",
  2 texture TEXTURE_MARKER "Models\\Editor\\Vector.tex",

functions:
procedures:
  Main(EViewInit eInit) {
    m_penOwner = eInit.penOwner;
    m_iViewType = (INDEX)eInit.vtView;
    m_bFixed = eInit.bFixed;
    InitAsVoid();
    SetFlags(GetFlags() | ENF_CROSSESLEVELS);
    SetPhysicsFlags(EPF_ISMOVABLE);
    SetCollisionFlags(0);
    wait() {
      on (EBegin) : { resume; }
      on (EEnd) : { stop; }
      otherwise () : { resume; }
    }
    Destroy();
    return;
  }
};
