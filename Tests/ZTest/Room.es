307
%{
#include <Engine/Entities/Entity.h>

// How often rooms were asked for their forces, so that a test sees how many it needs.
static INDEX _ctForceQueries = 0;
extern "C" DECL_DLL INDEX *ZTest_ForceQueries(void)
{
  return &_ctForceQueries;
}
%}

// A zoning brush whose sectors are rooms with a strong pull downwards, and force 1 also a
// push along +x, which its controller, when it has one, controls; the room builder fills its
// brush with box sectors. Its walls stop players.
class CZRoom : CEntity {
name "ZRoom";
thumbnail "";

properties:
  1 CEntityPointer m_penController "Controller",

components:

functions:
  void GetForce(INDEX iForce, const FLOAT3D &vPoint, CForceStrength &fsGravity, CForceStrength &fsField)
  {
    fsGravity.fs_vDirection = FLOAT3D(0.0f, -1.0f, 0.0f);
    fsGravity.fs_fAcceleration = 30.0f;
    fsGravity.fs_fVelocity = 100.0f;
    fsField.fs_vDirection = FLOAT3D(1.0f, 0.0f, 0.0f);
    fsField.fs_fAcceleration = (iForce == 1) ? 10.0f : 0.0f;
    fsField.fs_fVelocity = (iForce == 1) ? 5.0f : 0.0f;
    _ctForceQueries++;
  }
  CEntity *GetForceController(INDEX iForce)
  {
    return (iForce == 1) ? (CEntity *)m_penController : NULL;
  }

procedures:
  Main() {
    SetFlags(GetFlags() | ENF_ZONING);
    InitAsBrush();
    // solid to what tests for brushes, as players do (the test library's player tests 0x3 and 0x800)
    SetCollisionFlags(0x801);
    return;
  }
};
