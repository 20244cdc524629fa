// The server's player buffers: what a client's action message queues, and the differences
// handed out, which the clients' player targets turn back into the actions.

#include "NetworkTestSupport.h"
#include "PlayerBufferTestSupport.h"

#include <Engine/Network/Network.h>
#include <Engine/Network/PlayerBuffer.h>
#include <Engine/Network/PlayerTarget.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

CPlayerAction Stamped(SQUAD llStamp)
{
  CPlayerAction pa;
  pa.pa_vTranslation = FLOAT3D(FLOAT(llStamp), 1, 0);
  pa.pa_ulButtons = ULONG(llStamp);
  pa.pa_llTimeStamp = llStamp;
  return pa;
}

// A client's part of an action message: the newest action, then up to three earlier ones.
CNetworkMessage ActionMessage(SQUAD llNewest, const std::vector<SQUAD> &allResent)
{
  CNetworkMessage nm(MSG_ACTION);
  nm << Stamped(llNewest);
  INDEX ctResent = (INDEX)allResent.size();
  nm.WriteBits(&ctResent, 2);
  for (SQUAD ll : allResent) {
    nm << Stamped(ll);
  }
  nm.Rewind();
  return nm;
}

std::vector<SQUAD> Queued(CPlayerBuffer &pbf)
{
  std::vector<SQUAD> all;
  for (INDEX i = 0; i < pbf.pbf_abActions.GetCount(); i++) {
    CPlayerAction pa;
    pbf.pbf_abActions.GetActionByIndex(i, pa);
    all.push_back(pa.pa_llTimeStamp);
  }
  return all;
}

class PlayerBufferTest : public ::testing::Test {
protected:
  CPlayerBuffer m_pbf;
  void SetUp() override
  {
    nettest::CaptureConsole();
    _pNetwork = new CNetworkLibrary;
    m_pbf.Activate(1);
  }
  void TearDown() override
  {
    delete _pNetwork;
    _pNetwork = NULL;
    con_bCapture = 0;
  }
};

TEST_F(PlayerBufferTest, ResentActionsAlreadyHandedOutStayOut)
{
  CNetworkMessage nm = ActionMessage(200, {100});
  m_pbf.ReceiveActionPacket(nm, 10);
  m_pbf.AdvanceActionBuffer();
  m_pbf.AdvanceActionBuffer();
  EXPECT_EQ(m_pbf.pbf_paLastAction.pa_llTimeStamp, 200);

  // three resends, two of which went out already
  CNetworkMessage nmResent = ActionMessage(400, {300, 200, 100});
  m_pbf.ReceiveActionPacket(nmResent, 10);
  EXPECT_EQ(Queued(m_pbf), std::vector<SQUAD>({300, 400}));
  EXPECT_EQ(nettest::OverReadings(), 0);
}

TEST_F(PlayerBufferTest, TheLimitKeepsTheNewestActions)
{
  CNetworkMessage nmFirst = ActionMessage(10, {});
  m_pbf.ReceiveActionPacket(nmFirst, 10);
  CNetworkMessage nm = ActionMessage(50, {40, 30, 20});
  m_pbf.ReceiveActionPacket(nm, 2);
  EXPECT_EQ(Queued(m_pbf), std::vector<SQUAD>({40, 50}));
}

// Numbers that are no finite numbers, new or resent, are queued as 0; the others as they came.
TEST_F(PlayerBufferTest, ActionsKeepOnlyFiniteNumbers)
{
  CPlayerAction pa = Stamped(10);
  pa.pa_vTranslation = FLOAT3D(NAN, INFINITY, 2.5f);
  pa.pa_aRotation = ANGLE3D(-INFINITY, 1e38f, -NAN);
  pa.pa_aViewRotation = ANGLE3D(3.0f, NAN, 0.0f);
  CNetworkMessage nm(MSG_ACTION);
  nm << pa;
  INDEX ctResent = 1;
  nm.WriteBits(&ctResent, 2);
  pa.pa_llTimeStamp = 5;
  nm << pa;
  nm.Rewind();
  m_pbf.ReceiveActionPacket(nm, 10);
  ASSERT_EQ(Queued(m_pbf), std::vector<SQUAD>({5, 10}));
  for (INDEX i = 0; i < 2; i++) {
    CPlayerAction paQueued;
    m_pbf.pbf_abActions.GetActionByIndex(i, paQueued);
    EXPECT_EQ(paQueued.pa_vTranslation, FLOAT3D(0.0f, 0.0f, 2.5f));
    EXPECT_EQ(paQueued.pa_aRotation, ANGLE3D(0.0f, 1e38f, 0.0f));
    EXPECT_EQ(paQueued.pa_aViewRotation, ANGLE3D(3.0f, 0.0f, 0.0f));
  }
}

TEST_F(PlayerBufferTest, AnEmptyQueueRepeatsTheLastAction)
{
  CNetworkMessage nmAction = ActionMessage(70, {});
  m_pbf.ReceiveActionPacket(nmAction, 10);
  m_pbf.AdvanceActionBuffer();
  m_pbf.AdvanceActionBuffer();
  EXPECT_EQ(m_pbf.pbf_paLastAction.pa_llTimeStamp, 70);

  CNetworkMessage nmBlock(MSG_SEQ_ALLACTIONS), nmZero(MSG_SEQ_ALLACTIONS);
  m_pbf.CreateActionPacket(nmBlock, 1);
  nmZero << CPlayerAction();
  EXPECT_EQ(nettest::Content(nmBlock), nettest::Content(nmZero));
}

// Every client rebuilds the actions the server handed out; only the owner gets their stamps.
TEST_F(PlayerBufferTest, TheOwnerRebuildsItsStampsAndOthersSeeZero)
{
  CPlayerTarget ptOwner, ptOther;
  ptOwner.Activate();
  ptOther.Activate();
  for (SQUAD ll : {1000, 1050, 1100}) {
    CNetworkMessage nm = ActionMessage(ll, {});
    m_pbf.ReceiveActionPacket(nm, 10);
  }
  std::vector<SQUAD> allOwner, allOther;
  for (INDEX iTick = 0; iTick < 4; iTick++) {
    playerbuffertest::ShipOneTick(m_pbf, ptOwner, ptOther);
    allOwner.push_back(ptOwner.pt_paLastAction.pa_llTimeStamp);
    allOther.push_back(ptOther.pt_paLastAction.pa_llTimeStamp);
    EXPECT_EQ(ptOther.pt_paLastAction.pa_vTranslation, m_pbf.pbf_paLastAction.pa_vTranslation) << iTick;
    EXPECT_EQ(ptOther.pt_paLastAction.pa_ulButtons, m_pbf.pbf_paLastAction.pa_ulButtons) << iTick;
  }
  // the fourth tick found the queue empty and repeated the third action
  EXPECT_EQ(allOwner, std::vector<SQUAD>({1000, 1050, 1100, 1100}));
  EXPECT_EQ(allOther, std::vector<SQUAD>({0, 0, 0, 0}));
  EXPECT_EQ(ptOwner.pt_paPreLastAction.pa_llTimeStamp, 1100);
}

// A client may stamp its actions as it likes: steps between stamps at the ends of the range
// wrap around and still rebuild the stamps (found by fuzzing).
TEST_F(PlayerBufferTest, StampsAtTheEndsOfTheRangeStillRebuild)
{
  CPlayerTarget ptOwner;
  ptOwner.Activate();
  for (SQUAD ll : {SQUAD(-0x7FFFFFFFFFFFFFFFLL - 1), SQUAD(0x7FFFFFFFFFFFFFFFLL), SQUAD(-5)}) {
    m_pbf.pbf_abActions.Clear();
    m_pbf.pbf_abActions.AddAction(Stamped(ll));
    CNetworkMessage nm(MSG_SEQ_ALLACTIONS);
    m_pbf.CreateActionPacket(nm, 1);
    m_pbf.AdvanceActionBuffer();
    nm.Rewind();
    CPlayerAction paDelta;
    nm >> paDelta;
    ptOwner.ApplyActionPacket(paDelta);
    EXPECT_EQ(ptOwner.pt_paLastAction.pa_llTimeStamp, ll);
  }
}

TEST_F(PlayerBufferTest, ActivationClearsAndDeactivationKeepsTheQueue)
{
  CNetworkMessage nm = ActionMessage(5, {});
  m_pbf.ReceiveActionPacket(nm, 10);
  m_pbf.Deactivate();
  EXPECT_FALSE(m_pbf.pbf_bActive);
  EXPECT_EQ(m_pbf.pbf_iClient, -1);
  EXPECT_EQ(Queued(m_pbf), std::vector<SQUAD>({5}));
  m_pbf.Activate(3);
  EXPECT_EQ(m_pbf.pbf_iClient, 3);
  EXPECT_EQ(Queued(m_pbf), std::vector<SQUAD>());
}

}  // namespace
