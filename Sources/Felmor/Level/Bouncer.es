105
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";

// A jump pad: a brush that throws a player or a creature standing on it the way it points. The one
// that touches it calls JumpFromBouncer (the common helpers), which reads the bouncer's settings
// by their property ids; the bouncer itself only sets up.
class CBouncer : CRationalEntity {
name "Bouncer";
thumbnail "Thumbnails\\Bouncer.tbn";
features "HasName";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7f0000ff) = "Bouncer",                        // 0x6901
  2 CTString m_strDescription = "",
  4 FLOAT m_fSpeed "Speed [m/s]" 'S' COLOR(0x7f0000ff) = 20.0f,
  5 ANGLE3D m_aDirection "Direction" 'D' COLOR(0x7f0000ff) = ANGLE3D(0, 90, 0),
  6 FLOAT m_tmControl "Control time" 'T' COLOR(0x7f0000ff) = 5.0f,
  7 BOOL m_bNormalMultiplierSet = TRUE,
 10 FLOAT m_fMaxExitSpeed "Max exit speed" 'M' COLOR(0x7f0000ff) = 200.0f,
 12 FLOAT m_fNormalMultiplier "Normal component multiplier" 'O' COLOR(0x7f0000ff) = 1.0f,
 13 FLOAT m_fParallelMultiplier "Parallel component multiplier" 'P' COLOR(0x7f0000ff) = 0.0f,  // 0x690D

components:

functions:

procedures:
  Main() {
    InitAsBrush();
    SetPhysicsFlags(0x400);
    SetCollisionFlags(0x0002F801);
    if (!m_bNormalMultiplierSet) {
      m_fNormalMultiplier = 0.0f;
      m_bNormalMultiplierSet = TRUE;
    }
    return;
  }
};
