#pragma once
// What the bosses' tests share, on the explosives' rig (bodies that log their damage, a stand-in
// "Twister", hearers, the basic effects in the world): a hall of 600 x 300 x 600 with its floor
// at y = 0, the synchronised generator seeded, the test enemy as a launcher that hunts a body,
// and the draws that generator will make next.

#include "../Effects/ExplosiveTestSupport.h"

#include <Engine/Base/Timer.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Felmor/World/Common/Properties.h>

#include <vector>

namespace felmortest {

const ULONG ENEMY_TARGET = 0x13603;   // the enemy base's m_penEnemy

class BossTest : public ExplosiveTest {
protected:
  void SetUp(void) override
  {
    ExplosiveTest::SetUp();
    _pNetwork->nl_psesState->sst_ulRandomSeed = 0x13572468UL;
    MakeHall();
  }
  // The test enemy, started, hunting penEnemy.
  CEntity *EnemyLauncher(const FLOAT3D &vPos, CEntity *penEnemy)
  {
    CEntity *pen = Create("Test\\TestEnemy", CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
    pen->Initialize(EVoid());
    Property<CEntityPointer>(pen, ENEMY_TARGET) = penEnemy;
    return pen;
  }
  // The next ct values FRnd gives, the generator left as it is.
  static std::vector<FLOAT> NextDraws(INDEX ct)
  {
    CSessionState &ses = *_pNetwork->nl_psesState;
    const ULONG ulNow = ses.sst_ulRandomSeed;
    std::vector<FLOAT> afDraws;
    for (INDEX i = 0; i < ct; i++) {
      afDraws.push_back(((ses.Rnd() >> 7) & 0xFFFFFF) / FLOAT(0xFFFFFF));
    }
    ses.sst_ulRandomSeed = ulNow;
    return afDraws;
  }
  // The seed after ct draws from now.
  static ULONG SeedAfter(INDEX ct)
  {
    CSessionState &ses = *_pNetwork->nl_psesState;
    const ULONG ulNow = ses.sst_ulRandomSeed;
    for (INDEX i = 0; i < ct; i++) {
      ses.Rnd();
    }
    const ULONG ulAfter = ses.sst_ulRandomSeed;
    ses.sst_ulRandomSeed = ulNow;
    return ulAfter;
  }
  static ULONG Seed(void) { return _pNetwork->nl_psesState->sst_ulRandomSeed; }
  static void Damage(CEntity *pen, CEntity *penInflictor, INDEX iType, FLOAT fAmount,
                     const FLOAT3D &vHitPoint = FLOAT3D(0, 0, 0))
  {
    pen->ReceiveDamage(penInflictor, (DamageType)iType, fAmount, vHitPoint, FLOAT3D(0, 0, -1));
  }
  // penPasser flew through pen: delivered in the next tick
  void Pass(CEntity *pen, CEntity *penPasser)
  {
    EPass ePass;
    ePass.penOther = penPasser;
    Send(pen, ePass);
  }
  // Ticks until it is gone, at most ctMax; the ticks it took, or -1.
  INDEX TicksUntilGone(CEntity *pen, INDEX ctMax)
  {
    for (INDEX i = 0; i <= ctMax; i++) {
      if (Gone(pen)) {
        return i;
      }
      if (i < ctMax) {
        Tick();
      }
    }
    return -1;
  }
  FLOAT Now(void) const { return _pTimer->CurrentTick(); }
};

}  // namespace felmortest
