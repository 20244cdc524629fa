// The message dispatcher: its providers, whole messages and streams between the server's own
// player and slot 0, the traffic it counts into the network profile and prints, and the
// session records.

#include "NetworkTestSupport.h"

#include <Engine/Network/MessageDispatcher.h>
#include <Engine/Network/NetworkProfile.h>

// This file's names, apart from those of the files compiled with it.
namespace messagedispatchertests {

using namespace nettest;

namespace {

// The network profile, the traffic switch and _cmiComm are globals shared by all tests of the
// program, so the fixture zeroes the counters before each test and switches the traffic report off
// after it. Counts expected below are therefore those of one test alone.
class MessageDispatcher : public SocketTest {
protected:
  void SetUp() override {
    SocketTest::SetUp();
    EnableStreamsOnce();
    for (INDEX i = 0; i < _pfNetworkProfile->pfm_aCounters.Count(); i++) {
      _pfNetworkProfile->pfm_aCounters[i].pcn_ctCount = 0;
    }
  }
  void TearDown() override {
    net_bReportTraffic = 0;
    SocketTest::TearDown();
  }
  // Nine counters by index, as the traffic test below shows them: 1 and 2 are game-stream bytes
  // sent and received, 3 and 4 action bytes, 5 and 6 messages, 7 and 8 bytes in total. Index 0
  // stays 0 there.
  std::vector<INDEX> Counters(void) {
    std::vector<INDEX> act;
    for (INDEX i = 0; i < 9; i++) act.push_back(_pfNetworkProfile->GetCounterCount(i));
    return act;
  }
  // Passes of both sides of a serving process, the clock moving between them.
  void Exchange(void) {
    // The server updates before the client, so what the client sends in one pass is picked up by
    // the server in the next at the earliest; a single pass would not carry traffic both ways.
    for (int i = 0; i < 3; i++) {
      Advance(0.01);
      _cmiComm.Server_Update();
      _cmiComm.Client_Update();
    }
  }
};

static std::vector<std::string> Descriptions(CListHead &lh)
{
  std::vector<std::string> astr;
  FOREACHINLIST(CNetworkProvider, np_lnNode, lh, itnp) astr.push_back(itnp->GetDescription().str_String);
  return astr;
}

TEST_F(MessageDispatcher, ListsThreeProvidersAndStartsEachAsItsNameSays)
{
  CMessageDispatcher md;
  CListHead lh;
  // The providers come linked through their own np_lnNode and belong to the caller: the loop below
  // steps back from each node to the start of its provider to delete it.
  md.EnumNetworkProviders(lh);
  EXPECT_EQ(Descriptions(lh), std::vector<std::string>({"Local", "TCP/IP Server", "TCP/IP Client"}));
  while (!lh.IsEmpty()) delete (CNetworkProvider *)((UBYTE *)&lh.RemHead() - offsetof(CNetworkProvider, np_lnNode));

  struct Case { const char *strName; BOOL bSocket; BOOL bBound; const char *strOpening; };
  // The name is matched without regard to case, an unknown one such as "IPX" starts a client, and
  // "Local" opens no socket. Only the server binds to the port.
  const Case acases[] = {
    {"tcp/ip server", TRUE, TRUE, "  opening as server\n"},
    {"TCP/IP Client", TRUE, FALSE, "  opening as client\n"},
    {"IPX", TRUE, FALSE, "  opening as client\n"},
    {"Local", FALSE, FALSE, nullptr},
  };
  for (const Case &c : acases) {
    net_iPort = FreePort();
    // Emptied for each case, or the second client case would count the opening line of the first
    // as well.
    con_strCapture = "";
    CNetworkProvider np;
    np.np_strDescription = c.strName;
    md.StartProvider_t(np);
    EXPECT_EQ(_cmiComm.cci_hSocket >= 0, bool(c.bSocket)) << c.strName;
    EXPECT_EQ(_cmiComm.IsNetworkEnabled(), c.bSocket) << c.strName;
    EXPECT_EQ(_cmiComm.cci_bBound, c.bBound) << c.strName;
    if (c.strOpening != nullptr) {
      EXPECT_EQ(CountPrinted(c.strOpening), 1) << c.strName;
    }
    md.StopProvider();
    // Holds for "Local" too, which had no socket to close.
    EXPECT_EQ(_cmiComm.cci_hSocket, -1);
  }

  // a server whose port is taken fails to start
  ScriptedPeer peer;
  // The peer still holds this port, so the server cannot bind to it.
  net_iPort = peer.sp_uwPort;
  CNetworkProvider np;
  np.np_strDescription = "TCP/IP Server";
  EXPECT_THROW(md.StartProvider_t(np), char *);
}

TEST_F(MessageDispatcher, CountsMessagesByTypeAndPrintsTrafficButNotStreams)
{
  CMessageDispatcher md;
  _cmiComm.Server_Init_t();
  _cmiComm.Client_Init_t(LOOPBACK);
  net_bReportTraffic = 1;

  // Five bytes on the wire: the type byte and a four-byte ULONG.
  CNetworkMessage nmAction(MSG_ACTION);
  nmAction << ULONG(0x11223344);
  md.SendToServer(nmAction);
  // One message sent: 5 action bytes, 1 message, 5 bytes in total. Nothing counts as received
  // until the other side takes it.
  EXPECT_EQ(Counters(), std::vector<INDEX>({0, 0, 0, 5, 0, 1, 0, 5, 0}));
  EXPECT_EQ(CountPrinted("Sent: 5\n"), 1);

  // 0x5A: a game-stream message (type 26) with a packing flag
  std::vector<UBYTE> aubStream = {0x5A, 1, 2};
  CNetworkMessage nmStream(MSG_GAMESTREAMBLOCKS);
  nmStream.Write(aubStream.data() + 1, 2);
  // Only the first byte of the buffer is changed; nm_iType of the sent message stays
  // MSG_GAMESTREAMBLOCKS.
  nmStream.nm_pBuffer[0] = 0x5A;
  md.SendToClient(0, nmStream);

  CTMemoryStream strmOut, strmIn;
  strmOut.Write_t("stream!", 7);
  md.SendToClientReliable(0, strmOut);
  // A stream prints a line of its own, but its 7 bytes enter no counter: the totals below are 5 +
  // 3 = 8.
  EXPECT_EQ(CountPrinted("STREAM Sent: 7\n"), 1);
  Exchange();

  CNetworkMessage nmIn;
  ASSERT_TRUE(md.ReceiveFromClient(0, nmIn));
  EXPECT_EQ(nmIn.nm_slUsed, 5);
  EXPECT_EQ(nmIn.nm_iType, MSG_ACTION);
  // The read cursor stands just behind the type byte, ready for the ULONG.
  EXPECT_EQ(nettest::Offset(nmIn), 1);
  ASSERT_TRUE(md.ReceiveFromServerReliable(strmIn));
  EXPECT_EQ(CountPrinted("STREAM Rcvd: 7\n"), 1);
  ASSERT_TRUE(md.ReceiveFromServer(nmIn));
  EXPECT_EQ(nmIn.nm_slUsed, 3);
  // The received type keeps the packing flag, yet the 3 bytes are still counted as game stream
  // (index 2), so the counting looks past the flag.
  EXPECT_EQ(INDEX(nmIn.nm_iType), 0x5A);
  // sent: an action (5) and a game-stream message (3); received: both
  EXPECT_EQ(Counters(), std::vector<INDEX>({0, 3, 3, 5, 5, 2, 2, 8, 8}));
  EXPECT_EQ(CountPrinted("Rcvd: 5\n"), 1);
  EXPECT_EQ(CountPrinted("Rcvd: 3\n"), 1);
  EXPECT_FALSE(md.ReceiveFromServer(nmIn));
}

TEST_F(MessageDispatcher, ReliableMessagesBothWaysAndBroadcastsFromAnyone)
{
  CMessageDispatcher md;
  StartServer();
  _cmiComm.Client_Init_t(LOOPBACK);
  CNetworkMessage nmUp(MSG_REQ_CHATLINE), nmDown(MSG_INF_CHATLINE), nmIn;
  nmUp << ULONG(7);
  nmDown.Write("\x08\x00", 2);
  md.SendToServerReliable(nmUp);
  md.SendToClientReliable(0, nmDown);
  Exchange();
  ASSERT_TRUE(md.ReceiveFromClientReliable(0, nmIn));
  EXPECT_EQ(Content(nmIn), Content(nmUp));
  ASSERT_TRUE(md.ReceiveFromServerReliable(nmIn));
  EXPECT_EQ(Content(nmIn), Content(nmDown));

  // an unreliable datagram of the broadcast id from a stranger, and an answer to it
  ScriptedPeer peer;
  // The peer never connects as a client; it only needs to know the server's port.
  peer.sp_uwTo = UWORD(net_iPort);
  peer.SendRaw(Datagram(0, 1, BROADCAST_CLIENT_ID, {MSG_REQ_ENUMSERVERS, 'q'}));
  Exchange();
  ULONG ulAddr = 0;
  UWORD uwPort = 0;
  ASSERT_TRUE(md.ReceiveBroadcast(nmIn, ulAddr, uwPort));
  EXPECT_EQ(Content(nmIn), std::vector<UBYTE>({MSG_REQ_ENUMSERVERS, 'q'}));
  // Address and port are those of the sender, and they are all that SendBroadcast needs to answer
  // it.
  EXPECT_EQ(ulAddr, LOOPBACK);
  EXPECT_EQ(uwPort, peer.sp_uwPort);
  md.SendBroadcast(nmDown, ulAddr, uwPort);
  Exchange();
  const auto aaub = peer.Receive();
  ASSERT_EQ(aaub.size(), 1u);
  // The answer has the same header as the question, with the whole message, type byte included,
  // behind it.
  EXPECT_EQ(aaub[0], Datagram(0, 1, BROADCAST_CLIENT_ID, Content(nmDown)));
}

TEST_F(MessageDispatcher, ATemporaryLibrarysDispatcherLeavesTheTransportAlone)
{
  _cmiComm.cci_bInitialized = FALSE;
  _bTempNetwork = TRUE;
  CMessageDispatcher *pmd = new CMessageDispatcher;
  EXPECT_FALSE(_cmiComm.cci_bInitialized);
  // Set by hand: if the destructor closed the transport, the flag would be FALSE after the delete.
  _cmiComm.cci_bInitialized = TRUE;
  delete pmd;
  EXPECT_TRUE(_cmiComm.cci_bInitialized);
  _bTempNetwork = FALSE;

  pmd = new CMessageDispatcher;
  // Set by hand again, so that the FALSE below can only come from the destructor, whatever the
  // constructor left.
  _cmiComm.cci_bInitialized = TRUE;
  delete pmd;
  EXPECT_FALSE(_cmiComm.cci_bInitialized);
}

TEST_F(MessageDispatcher, SessionRecordsCopyEveryValueAndTheBufferIsAllocatedOnce)
{
  CNetworkSession nsFound("127.0.0.1:25600");
  nsFound.ns_strSession = "s";
  nsFound.ns_strWorld = "w";
  nsFound.ns_tmPing = 0.25f;
  nsFound.ns_ctPlayers = 3;
  nsFound.ns_ctMaxPlayers = 8;
  nsFound.ns_strGameType = "t";
  nsFound.ns_strMod = "m";
  nsFound.ns_strVer = "v";
  CNetworkSession ns;
  EXPECT_EQ(std::string(ns.ns_strAddress.str_String), "");
  ns.Copy(nsFound);
  EXPECT_EQ(std::string(ns.ns_strAddress.str_String), "127.0.0.1:25600");
  // Each string holds a different letter, so a field that is skipped or swapped changes the joined
  // text.
  EXPECT_EQ(std::string((ns.ns_strSession + ns.ns_strWorld + ns.ns_strGameType + ns.ns_strMod + ns.ns_strVer).str_String), "swtmv");
  EXPECT_EQ(ns.ns_tmPing, 0.25f);
  EXPECT_EQ(ns.ns_ctPlayers, 3);
  EXPECT_EQ(ns.ns_ctMaxPlayers, 8);

  CMessageBuffer mb;
  mb.Allocate();
  UBYTE *pub = mb.mb_pubBuffer;
  // A second call keeps the buffer already there, so pointers into it stay valid.
  mb.Allocate();
  EXPECT_EQ(mb.mb_pubBuffer, pub);
  EXPECT_EQ(mb.mb_slSize, 16000);
  mb.Free();
  EXPECT_EQ(mb.mb_pubBuffer, nullptr);
  EXPECT_EQ(mb.mb_slSize, 0);
}

}  // namespace

}  // namespace messagedispatchertests
