// A joined client that sends malformed messages, on the server's real UDP socket under the fake
// clock: what the server's console says of them, and how long it keeps such a client.

#include "ServerTestSupport.h"

#include <functional>

namespace servermalformedtests {

using namespace servertest;
using nettest::CountPrinted;

class ServerMalformed : public ServerTest {};

// A thousand malformed messages in two seconds, read past their end or naming another client's
// player: each second's first is told, the client is ordered out in the first second and dropped
// in the second, and nothing else is printed of them.
TEST_F(ServerMalformed, AreToldOnceASecondAndAFloodIsOrderedOut)
{
  ScriptedClient &scOwner = Streaming();
  const INDEX iOwned = Register(scOwner, Character("Owner", 1));
  ASSERT_GE(iOwned, 0);
  const struct {
    const char *strCase;
    std::function<CNetworkMessage(INDEX)> fnMessage;   // the i-th message of the flood
    const char *strFault;
  } aCases[] = {
    {"cut short",
     [](INDEX i) {
       // the type alone, of messages whose handlers read more
       const NetworkMessageType aTypes[] = {MSG_INF_SYNCSTATE, MSG_ACTION, MSG_REQ_SETPAUSE, MSG_INF_CLIENTLIMITS};
       return CNetworkMessage(aTypes[i % 4]);
     },
     "Warning: Message over-reading!\n"},
    {"another client's player",
     [iOwned](INDEX) {
       CNetworkMessage nm(MSG_ACTION);
       INDEX iPresent = 1, iSlot = iOwned;
       nm.WriteBits(&iPresent, 1);
       nm.WriteBits(&iSlot, 4);
       return nm;
     },
     "Wrong Client!\n"},
  };
  for (const auto &c : aCases) {
    ScriptedClient &sc = Streaming();
    const INDEX iSlot = sc.sc_iSlot;
    nettest::CaptureConsole();
    Advance(2.0);
    INDEX iMessage = 0;
    for (INDEX iSecond = 0; iSecond < 2; iSecond++) {
      for (INDEX iPass = 0; iPass < 20; iPass++) {
        for (INDEX i = 0; i < 25; i++) {
          sc.Send(c.fnMessage(iMessage++), FALSE);
        }
        Pass();
      }
      if (iSecond == 0) {
        EXPECT_EQ(CountPrinted(c.strFault), 1) << c.strCase;
        EXPECT_EQ(sc.Disconnection(), "Protocol violation") << c.strCase;
        EXPECT_TRUE(st_psrv->srv_aSockets[iSlot].sso_bInUse) << c.strCase;
      }
    }
    Passes(2);
    EXPECT_EQ(CountPrinted(c.strFault), 2) << c.strCase;
    EXPECT_EQ(CountPrinted(std::string("Server: Client '127.0.0.1', ") + c.strFault), 0) << c.strCase;
    EXPECT_EQ(CountPrinted("Client '127.0.0.1' ordered to disconnect: Protocol violation\n"), 2) << c.strCase;
    EXPECT_EQ(CountPrinted("Forcing client '127.0.0.1' to disconnect\n"), 1) << c.strCase;
    EXPECT_FALSE(st_psrv->srv_aSockets[iSlot].sso_bInUse) << c.strCase;
    // the owner of the player named plays on
    EXPECT_TRUE(st_psrv->srv_aSockets[scOwner.sc_iSlot].sso_bInUse) << c.strCase;
    EXPECT_EQ(scOwner.Disconnection(), "") << c.strCase;
  }
}

// A client whose malformed messages are few stays: each is told when a second has passed since
// the last one told.
TEST_F(ServerMalformed, AFewAreToldAndTheClientStays)
{
  ScriptedClient &sc = Streaming();
  nettest::CaptureConsole();
  for (INDEX i = 0; i < 3; i++) {
    Advance(1.0);
    sc.Send(CNetworkMessage(MSG_INF_SYNCSTATE), FALSE);
    Passes(2);
  }
  EXPECT_EQ(CountPrinted("Warning: Message over-reading!\n"), 3);
  EXPECT_EQ(sc.Disconnection(), "");
  EXPECT_TRUE(st_psrv->srv_aSockets[sc.sc_iSlot].sso_bInUse);
}

}  // namespace servermalformedtests
