307
%{
#include <Engine/Entities/Entity.h>
%}

// A zoning brush whose sectors are rooms with a strong pull downwards; the room builder fills
// its brush with box sectors.
class CZRoom : CEntity {
name "ZRoom";
thumbnail "";

properties:

components:

functions:
  void GetForce(INDEX iForce, const FLOAT3D &vPoint, CForceStrength &fsGravity, CForceStrength &fsField)
  {
    fsGravity.fs_vDirection = FLOAT3D(0.0f, -1.0f, 0.0f);
    fsGravity.fs_fAcceleration = 30.0f;
    fsGravity.fs_fVelocity = 100.0f;
    fsField.fs_fAcceleration = 0.0f;
    fsField.fs_fVelocity = 0.0f;
  }

procedures:
  Main() {
    SetFlags(GetFlags() | ENF_ZONING);
    InitAsBrush();
    return;
  }
};
