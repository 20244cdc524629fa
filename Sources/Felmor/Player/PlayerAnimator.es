406
%{
#include <Engine/Entities/Entity.h>

// The resources of the third-person weapon models in that owned-weapons mask; so far none.
void CPlayerAnimator_Precache(ULONG ulAvailable)
{
}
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
  6 FLOAT m_tmLastActivity = 0.0f,    // 0x19606: the last movement, jump or weapon activity
 14 INDEX m_iFlare = 1,               // 0x1960E: the weapon's muzzle flare: 1 hidden, 2 shown
 15 INDEX m_iSecondFlare = 1,         // 0x1960F: the left colt's
 22 FLOAT m_fEyesYOffset = 0.0f,      // 0x19616: damped eye height offset
 27 FLOAT m_fWeaponYLastOffset = 0.0f,   // 0x1961B: weapon height offset of the tick before
 28 FLOAT m_fWeaponYOffset = 0.0f,    // 0x1961C: damped weapon height offset
 31 FLOAT m_fMoveLastBanking = 0.0f,  // 0x1961F: walking sway of the tick before
 32 FLOAT m_fMoveBanking = 0.0f,      // 0x19620: walking sway, -1 to 1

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
  // The body's animations around a weapon change and a shot; so far nothing.
  void BodyPushAnimation(void)
  {
  }
  void BodyPullAnimation(void)
  {
  }
  void FireAnimation(INDEX iAnim, ULONG ulFlags)
  {
  }
  void FireAnimationOff(void)
  {
  }
  // The interpolated view bobbed and banked, and the body and head turned by it; so far nothing.
  void ChangeView(CPlacement3D &plView)
  {
  }
  void BodyAndHeadOrientation(CPlacement3D &plView)
  {
  }
  // The flares and attachments readied for the frame; so far nothing.
  void OnPreRender(void)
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
