354
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";

// The player who set the bomb off.
event EZelkorBomb {   // 0x1620000
  CEntityPointer penOwner,
};

// The blast of the bomb power-up. So far it takes its owner and ends.
class export CZelkorBomb : CRationalEntity {
name "Zelkor Bomb";
thumbnail "";

properties:
  1 CEntityPointer m_penOwner,   // 0x16201: the player who set it off
 20 CSoundObject m_soBlow,       // 0x16214: the blast's channel

components:
100 sound SOUND_BLOW "SoundsMP\\Weapons\\ZelkorBombBlow.wav",

functions:

procedures:
  Main(EZelkorBomb ezb) {
    m_penOwner = ezb.penOwner;
    InitAsVoid();
    Destroy();
    return;
  }
};
