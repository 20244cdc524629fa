#pragma once
// The weapons tests' rig: a started player in slot 0 with its weapons and animator, the colt in
// hand, after a fifth of a second.

#include "../Support/GameSession.h"

#include <Felmor/Player/Player.h>
#include <Felmor/Weapons/PlayerWeapons.h>

namespace felmortest {

class PlayerWeaponsTest : public GameTest {
protected:
  CPlayer *pplr = NULL;
  CPlayerWeapons *pwpn = NULL;
  CEntity *penAnimator = NULL;

  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    pplr = (CPlayer *)Create("Player");
    pplr->en_pcCharacter = CPlayerCharacter("Bo");
    PlacePlayer(0, pplr);
    pplr->Initialize(EVoid());
    Ticks(4);   // started after a fifth of a second, with its weapons
    pwpn = (CPlayerWeapons *)(CEntity *)Property<CEntityPointer>(pplr, 0x19110);
    penAnimator = (CEntity *)Property<CEntityPointer>(pplr, 0x19111);
    ASSERT_NE(pwpn, nullptr);
  }
  // A weapon in hand at once, as a start marker gives it, with its models.
  void Hold(INDEX iWeapon)
  {
    pwpn->m_iCurrentWeapon = (WeaponType)iWeapon;
    pwpn->m_iWantedWeapon = (WeaponType)iWeapon;
    pwpn->SetCurrentWeaponModel();
  }
};

}  // namespace felmortest
