406
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";

// The player to its new animator.
event EAnimatorInit {   // 0x1960000
  CEntityPointer penPlayer,
};

// Animates the player's model. So far its owner and the members the player calls.
class export CPlayerAnimator : CRationalEntity {
name "Player Animator";
thumbnail "";
features "CanBePredictable";

properties:
  1 CEntityPointer m_penPlayer,       // 0x19601: the owning player

components:

functions:
  // A (re)born player's animations; so far nothing.
  void Initialize(void)
  {
  }
  // The weapon models taken off the body; so far nothing.
  void RemoveWeapon(void)
  {
  }
  // The weapon in hand put on the body; so far nothing.
  void SetWeapon(void)
  {
  }
  // The weapon models set again after the appearance changed; so far nothing.
  void SyncWeapon(void)
  {
  }
  // A body animation for the weapon in hand; so far nothing.
  void BodyAnimationTemplate(INDEX iNone, INDEX iTwoHanded, INDEX iOneHanded, INDEX iOneHandedLong, ULONG ulFlags)
  {
  }
  // The player's movement states and the moving hooks; so far nothing.
  void Stand(void)
  {
  }
  void Rise(void)
  {
  }
  void Crouch(void)
  {
  }
  void Swim(void)
  {
  }
  void Fall(void)
  {
  }
  void AnimatePlayer(void)
  {
  }
  void StoreLast(void)
  {
  }
  void AnimateBanking(void)
  {
  }
  void AnimateSoftEyes(void)
  {
  }

procedures:
  Main(EAnimatorInit eai) {
    m_penPlayer = eai.penPlayer;
    InitAsVoid();
    SetFlags(GetFlags() | ENF_CROSSESLEVELS);
    SetPhysicsFlags(0);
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
