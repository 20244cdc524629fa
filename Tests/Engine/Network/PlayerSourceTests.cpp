// Player sources against the server of this machine on the fake clock: registering a player,
// its refusals and time-outs, changing its character, and the parts of the action message
// that carry its actions, read back bit by bit and by the server itself.

#include "ServerTestSupport.h"
#include "../Entities/EntityTestSupport.h"

#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/PlayerBuffer.h>
#include <Engine/Network/PlayerSource.h>
#include <Engine/Physics/Movable.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using servertest::Character;
using streamtest::Thrown;

// Fields other than the x translation and the stamp stay as the CPlayerAction constructor leaves
// them.
CPlayerAction Action(FLOAT fX, SQUAD llStamp)
{
  CPlayerAction pa;
  pa.pa_vTranslation = FLOAT3D(fX, 0, 0);
  pa.pa_llTimeStamp = llStamp;
  return pa;
}

// One source's part of an action message, read back.
struct Part {
  // When this bit is 0 the part ends there, and the other fields keep these defaults.
  INDEX iPresent = 0;
  INDEX iPlayer = 0;
  INDEX iPing = 0;
  CPlayerAction pa;
  // In the order sent, which is newest first.
  std::vector<CPlayerAction> apaResent;
};

// Reads in the order the part is laid out: 1 bit for presence, then 4 bits of slot, 10 bits of
// ping, the action, a 2-bit count and that many older actions. A change to the layout in
// WriteActionPacket has to be made here too.
Part ReadPart(const CNetworkMessage &nmWritten)
{
  // Reading moves the position within a message, so a copy is read and the caller's stays
  // untouched.
  CNetworkMessage nm(nmWritten);
  nm.Rewind();
  Part p;
  nm.ReadBits(&p.iPresent, 1);
  if (p.iPresent) {
    nm.ReadBits(&p.iPlayer, 4);
    nm.ReadBits(&p.iPing, 10);
    nm >> p.pa;
    INDEX ctResent = 0;
    // Two bits hold 0 to 3, which bounds the number of resent actions.
    nm.ReadBits(&ctResent, 2);
    p.apaResent.resize(ctResent);
    for (CPlayerAction &pa : p.apaResent) nm >> pa;
  }
  // Checked for an absent part as well: nothing may follow its single bit.
  EXPECT_TRUE(nm.EndOfMessage());
  return p;
}

// The type of the last reliable message this machine's client has queued, or -1.
INDEX LastQueuedType(void)
{
  CPacketBuffer &pb = cm_ciLocalClient.ci_pbOutputBuffer;
  if (pb.IsEmpty()) {
    return -1;
  }
  // The tail is the packet queued last, and the low six bits of its first payload byte are the
  // message type. This names the type only while that packet begins its message.
  return PacketOfNode(pb.pb_lhPacketStorage.IterationTail()).GetPayload()[0] & 0x3F;
}

class PlayerSource : public servertest::ServerTest {
protected:
  // Separate from the library's own nl_aplsLocal sources, so a test can drive it by hand.
  CPlayerSource m_pls;
  INDEX m_ctSleeps = 0;

  void SetUp() override
  {
    // Has to come first: it creates the network library and starts the server that the lines below
    // rely on.
    ServerTest::SetUp();
    enttest::StartEntityParts();
    // this machine's own player, served in memory through slot 0
    _cmiComm.Client_Init_t(nettest::LOOPBACK);
    // Counts the waits, so that a time-out can be measured without real time passing.
    nettest::OnSleep() = [this] { m_ctSleeps++; };
    cli_iSendBehind = 3;
  }
  void TearDown() override
  {
    // The targets were attached to entities of the world, so they let go before the world is
    // cleared. Both steps need _pNetwork, which the base TearDown deletes.
    for (INDEX i = 0; i < 16; i++) {
      _pNetwork->nl_psesState->sst_aptTargets[i].Deactivate();
    }
    _pNetwork->nl_wldGame.Clear();
    // A global that ResetSettings does not cover, so it is put back here for the next test.
    cli_iSendBehind = 3;
    cli_bPredictIfServer = 0;
    ServerTest::TearDown();
  }

  // A registered source whose player has an entity with a ping.
  CEntity *Playing(INDEX iSlot, FLOAT tmPing = 0.0234f)
  {
    return Playing(m_pls, iSlot, tmPing);
  }
  // Sets slot and active flag directly instead of going through Start_t, so parts can be written
  // without a registration. The default ping of 0.0234 s is 23.4 ms and is expected in messages as
  // 24.
  CEntity *Playing(CPlayerSource &pls, INDEX iSlot, FLOAT tmPing)
  {
    CEntity *pen = enttest::Create(_pNetwork->nl_wldGame, "Player");
    pen->Initialize(EVoid());
    ((CPlayerEntity *)pen)->en_tmPing = tmPing;
    CPlayerTarget &pt = _pNetwork->nl_psesState->sst_aptTargets[iSlot];
    pt.Activate();
    pt.AttachEntity((CPlayerEntity *)pen);
    pls.ps_iPlayer = iSlot;
    pls.ps_bActive = TRUE;
    return pen;
  }
  // Puts the action straight into the source, bypassing SetAction, so the stamp chosen by the test
  // survives. Successive calls build up the history from which later parts resend.
  Part Send(const CPlayerAction &pa)
  {
    CNetworkMessage nm(MSG_ACTION);
    m_pls.ps_paAction = pa;
    m_pls.WriteActionPacket(nm);
    return ReadPart(nm);
  }
  // Timer passes of this machine, its server included.
  void TimerPasses(INDEX ct)
  {
    for (INDEX i = 0; i < ct; i++) {
      Advance(0.05);
      _pNetwork->TimerLoop();
    }
  }
};

TEST_F(PlayerSource, RegistersItsPlayerWithTheServerAndSendsItsActionsThere)
{
  CPlayerSource &pls = _pNetwork->nl_aplsLocal[0];
  ASSERT_EQ(Thrown([&] { pls.Start_t(Character("Ann", 1)); }), "");
  EXPECT_EQ(pls.ps_iPlayer, 0);
  EXPECT_TRUE(pls.ps_bActive);
  EXPECT_EQ(std::string(pls.ps_pcCharacter.GetName().str_String), "Ann");
  CPlayerBuffer &plb = st_psrv->srv_aPlayerBuffers[0];
  EXPECT_TRUE(plb.pbf_bActive);
  EXPECT_EQ(plb.pbf_iClient, 0);
  // The mask has the bit of the player's slot set: slot 0 gives 1, slot 5 gives 32.
  EXPECT_EQ(pls.GetChatMask(), 1u);

  ASSERT_EQ(Thrown([&] { m_pls.Start_t(Character("Bob", 2)); }), "");
  EXPECT_EQ(m_pls.ps_iPlayer, 1);

  // the library's action message reaches the server's reader of it
  Playing(pls, 0, 0.0234f);
  pls.ps_paAction = Action(2, 0);
  pls.ps_paAction.pa_ulButtons = 0x9;
  TimerPasses(2);
  EXPECT_EQ(plb.pbf_iPing, 24);
  ASSERT_EQ(plb.pbf_abActions.GetCount(), 1);
  CPlayerAction paQueued;
  plb.pbf_abActions.GetActionByIndex(0, paQueued);
  EXPECT_EQ(paQueued.pa_ulButtons, 0x9u);

  pls.Stop();
  // A stopped source has -2, whereas a failed registration leaves -1.
  EXPECT_EQ(pls.ps_iPlayer, -2);
  EXPECT_FALSE(pls.ps_bActive);
}

// A refused registration throws the server's reason, keeps it as the disconnection reason and
// tells the server that this client leaves.
void ExpectRefusal(CPlayerSource &pls, const CPlayerCharacter &pc, const std::string &strReason)
{
  // The exception wraps the reason in a prefix and a line end; the session keeps the bare reason.
  EXPECT_EQ(Thrown([&] { pls.Start_t(pc); }), "Cannot add player because: " + strReason + "\n");
  EXPECT_EQ(std::string(_pNetwork->nl_psesState->sst_strDisconnected.str_String), strReason);
  EXPECT_EQ(pls.ps_iPlayer, -1);
  EXPECT_FALSE(pls.ps_bActive);
  EXPECT_EQ(LastQueuedType(), MSG_INF_CLIENTLEAVES);
}

// the server's checks refuse in the stream form of the order to disconnect
TEST_F(PlayerSource, ARefusalInStreamFormThrowsTheServersReason)
{
  // With ser_bInverseBanning at 0, a name that matches the mask is banned.
  ser_strNameMask = "Ann";
  ExpectRefusal(m_pls, Character("Ann", 1), "You are banned from this server");
}

TEST_F(PlayerSource, ARefusalInMessageFormThrowsTheServersReason)
{
  // Both characters carry GUID 1 under different names, so it is the GUID that makes the second a
  // duplicate.
  ASSERT_EQ(Thrown([&] { _pNetwork->nl_aplsLocal[1].Start_t(Character("Ann", 1)); }), "");
  ExpectRefusal(m_pls, Character("Anna", 1), "Player character 'Anna' already exists in this session.");
}

TEST_F(PlayerSource, ASilentServerTimesOutAfterTheConnectionTimeout)
{
  // the server of this machine does not run: nothing answers
  _pNetwork->nl_bServing = FALSE;
  struct Case {
    FLOAT tmTimeout;
    INDEX ctSleeps;   // of 50 ms each
  };
  // One second of 50 ms waits makes 20 sleeps; a timeout of zero or less gives up without
  // sleeping.
  for (const Case &c : {Case{0.0f, 0}, Case{-1.0f, 0}, Case{1.0f, 20}}) {
    net_tmConnectionTimeout = c.tmTimeout;
    m_ctSleeps = 0;
    EXPECT_EQ(Thrown([&] { m_pls.Start_t(Character("Ann", 1)); }), "Timeout while waiting for player registration")
        << c.tmTimeout;
    EXPECT_EQ(m_ctSleeps, c.ctSleeps) << c.tmTimeout;
    EXPECT_EQ(LastQueuedType(), MSG_INF_CLIENTLEAVES) << c.tmTimeout;
    EXPECT_EQ(m_pls.ps_iPlayer, -1);
  }
}

TEST_F(PlayerSource, AnyOtherAnswerIsAnInvalidMessage)
{
  // One answer of the wrong type, and two of the right type whose slots, 16 and -1, lie just
  // outside 0 to 15.
  CNetworkMessage nmChat(MSG_INF_CHATLINE);
  nmChat << ULONG(1) << CTString("hello");
  CNetworkMessage nmNoSlot(MSG_REP_CONNECTPLAYER);
  nmNoSlot << INDEX(16);
  CNetworkMessage nmNegative(MSG_REP_CONNECTPLAYER);
  nmNegative << INDEX(-1);
  for (const CNetworkMessage *pnm : {&nmChat, &nmNoSlot, &nmNegative}) {
    // queued before the server handles the request, so it arrives first
    _pNetwork->SendToClientReliable(0, *pnm);
    EXPECT_EQ(Thrown([&] { m_pls.Start_t(Character("Ann", 1)); }),
              "Invalid message while waiting for player registration");
    EXPECT_FALSE(m_pls.ps_bActive);
    // Lets the server deal with the request still pending, then drains its answers; otherwise a
    // leftover would arrive ahead of the next case's planted message.
    TimerPasses(4);
    CNetworkMessage nm;
    while (_pNetwork->ReceiveFromServerReliable(nm)) {
    }
  }
}

TEST_F(PlayerSource, TheCharacterChangesOnlyUnderTheSameGUID)
{
  ASSERT_EQ(Thrown([&] { m_pls.Start_t(Character("Ann", 1)); }), "");
  // Tells whether a change reached the game stream: the refused one must leave it alone, the
  // accepted one must add exactly one block.
  const INDEX iSequence = st_psrv->srv_iSequence;

  con_strCapture = "";
  m_pls.ChangeCharacter(Character("Bob", 2));
  EXPECT_EQ(std::string(con_strCapture.str_String), "Cannot update character - different GUID\n");
  TimerPasses(4);
  EXPECT_EQ(st_psrv->srv_iSequence, iSequence);
  EXPECT_EQ(std::string(m_pls.ps_pcCharacter.GetName().str_String), "Ann");

  m_pls.ChangeCharacter(Character("Annie", 1));
  // The local copy changes at once, the server's only after the passes below.
  EXPECT_EQ(std::string(m_pls.ps_pcCharacter.GetName().str_String), "Annie");
  TimerPasses(4);
  EXPECT_EQ(st_psrv->srv_iSequence, iSequence + 1);
  EXPECT_EQ(std::string(st_psrv->srv_aPlayerBuffers[0].pbf_pcCharacter.GetName().str_String), "Annie");
}

TEST_F(PlayerSource, AnIdleSourceOrOneWithoutAnEntitySendsOneZeroBit)
{
  for (BOOL bActive : {FALSE, TRUE}) {
    // First an inactive source, then an active one whose slot 2 has no entity attached.
    m_pls.ps_bActive = bActive;
    m_pls.ps_iPlayer = bActive ? 2 : -2;
    CNetworkMessage nm(MSG_ACTION);
    m_pls.WriteActionPacket(nm);
    // One byte for the message type and one that holds the single bit.
    EXPECT_EQ(nm.nm_slUsed, 2) << bActive;
    EXPECT_EQ(nm.nm_pBuffer[1], 0) << bActive;
  }
}

TEST_F(PlayerSource, EachPartResendsTheThreeActionsBeforeIt)
{
  // While serving, with cli_bPredictIfServer at 0, the part would carry no resends.
  _pNetwork->nl_bServing = FALSE;
  Playing(5);
  EXPECT_EQ(m_pls.GetChatMask(), 32u);
  // Four earlier actions, one more than fits: 1001 must drop out, leaving 1004, 1003 and 1002.
  for (INDEX i = 1; i <= 4; i++) {
    Send(Action(FLOAT(i), 1000 + i));
  }
  CPlayerAction paNegativeZero = Action(5, 1005);
  paNegativeZero.pa_aRotation(1) = -0.0f;
  const Part p = Send(paNegativeZero);
  EXPECT_EQ(p.iPresent, 1);
  EXPECT_EQ(p.iPlayer, 5);
  EXPECT_EQ(p.iPing, 24);
  EXPECT_EQ(p.pa.pa_llTimeStamp, 1005);
  // sent normalised: no negative zero
  EXPECT_EQ(p.pa.pa_aRotation(1), 0.0f);
  // The comparison above cannot tell -0.0 from 0.0; the sign bit can.
  EXPECT_FALSE(std::signbit(p.pa.pa_aRotation(1)));
  ASSERT_EQ(p.apaResent.size(), 3u);
  EXPECT_EQ(p.apaResent[0].pa_llTimeStamp, 1004);
  EXPECT_EQ(p.apaResent[1].pa_llTimeStamp, 1003);
  EXPECT_EQ(p.apaResent[2].pa_llTimeStamp, 1002);
}

TEST_F(PlayerSource, ResendsFollowTheClampedSettingAndTheServersOwnPlayerHasNone)
{
  struct Case {
    INDEX iSendBehind;
    BOOL bServing;
    INDEX bPredictIfServer;
    INDEX ctResent;
    // The setting after the send: it is written back clamped to 0 to 3, but serving leaves it
    // alone even when nothing is resent.
    INDEX iStored;
  };
  const Case acases[] = {
    {7, FALSE, 0, 3, 3},
    {-1, FALSE, 0, 0, 0},
    {2, FALSE, 0, 2, 2},
    {2, TRUE, 0, 0, 2},
    {2, TRUE, 1, 2, 2},
  };
  Playing(1);
  // Gives the first case the three earlier actions it needs. They are sent while serving, so
  // actions are kept even when none are resent.
  for (INDEX i = 0; i < 3; i++) {
    Send(Action(FLOAT(i), i));
  }
  for (const Case &c : acases) {
    cli_iSendBehind = c.iSendBehind;
    _pNetwork->nl_bServing = c.bServing;
    cli_bPredictIfServer = c.bPredictIfServer;
    EXPECT_EQ(INDEX(Send(Action(9, 9)).apaResent.size()), c.ctResent) << c.iSendBehind << " " << c.bServing;
    EXPECT_EQ(cli_iSendBehind, c.iStored) << c.iSendBehind;
  }
}

TEST_F(PlayerSource, PausedActionsAreSentButNotKeptForPrediction)
{
  _pNetwork->nl_bServing = FALSE;
  Playing(4);
  CPlayerTarget &pt = _pNetwork->nl_psesState->sst_aptTargets[4];
  struct Case {
    BOOL bPaused;
    BOOL bPausedLocally;
    INDEX ctKept;
  };
  // Either kind of pause alone is enough to keep the action out of the buffer.
  for (const Case &c : {Case{FALSE, FALSE, 1}, Case{TRUE, FALSE, 0}, Case{FALSE, TRUE, 0}}) {
    _pNetwork->nl_psesState->sst_bPause = c.bPaused;
    _pNetwork->nl_bPausedLocally = c.bPausedLocally;
    // Leaves only this case's action to be counted.
    pt.pt_abPrediction.Clear();
    EXPECT_EQ(Send(Action(1, 77)).iPresent, 1) << c.bPaused << c.bPausedLocally;
    EXPECT_EQ(pt.pt_abPrediction.GetCount(), c.ctKept) << c.bPaused << c.bPausedLocally;
  }
  _pNetwork->nl_psesState->sst_bPause = FALSE;
  _pNetwork->nl_bPausedLocally = FALSE;
}

// Global because the timer takes a plain function as its counter, which cannot capture a local.
SQUAD _llCounter = 0;
SQUAD ReadCounter(void) { return _llCounter; }

TEST_F(PlayerSource, ActionsAreStampedInWholeMillisecondsOfTheTimer)
{
  // a frequency that is no multiple of 1000: the stamp divides by its whole thousandth
  {
    // The whole thousandth of 3000000007 is 3000000, and 9000000000000 / 3000000 = 3000000 ms.
    // Dividing by the exact 3000000.007 would give just under that, 2999999 once truncated.
    CTimer tm(CTimerCounter{&ReadCounter, 3000000007LL});
    _llCounter = 9000000000000LL;
    CPlayerAction pa = Action(1, 5);
    m_pls.SetAction(pa);
    // SetAction replaces the stamp of 5 that came with the action and keeps its translation.
    EXPECT_EQ(m_pls.ps_paAction.pa_llTimeStamp, 3000000);
    EXPECT_EQ(m_pls.ps_paAction.pa_vTranslation, FLOAT3D(1, 0, 0));
  }
  // The scoped timer no longer exists here, so the fixture's own is put back before TearDown.
  _pTimer = st_ptm;
}

}  // namespace
