// Two client interfaces over a seeded bad line (loss, duplicates, packets overtaking each
// other, acknowledgements included) on the hand-moved clock: reliable messages arrive once,
// whole and in order, unreliable ones never twice nor out of order, and nobody gives up.

#include "TransportTestSupport.h"

#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace lossylinktests {

using namespace nettest;

namespace {

using LossyLinkTest = TransportTest;

typedef std::vector<UBYTE> Bytes;

// One direction of the conversation: what was sent and what came out at the other end.
struct Direction {
  CClientInterface *d_pciFrom;
  CClientInterface *d_pciTo;
  std::vector<Bytes> d_amsgSent;          // reliable messages, in send order
  std::vector<Bytes> d_amsgReceived;
  ULONG d_ulNextUnreliable = 1;
  std::vector<ULONG> d_aulUnreliable;     // numbers of the unreliable messages handed out

  void SendSome(void) {
    const INDEX ctReliable = Random() < 0.3 ? INDEX(Random() * 3) : 0;  // several at once at times
    for (INDEX i = 0; i < ctReliable && d_amsgSent.size() < 25; i++) {
      const SLONG slSize = Random() < 0.1 ? 0 : SLONG(Random() * 5001);
      d_amsgSent.push_back(Message(ULONG(d_amsgSent.size()), slSize));
      d_pciFrom->Send(d_amsgSent.back().data(), slSize, TRUE);
    }
    if (Random() < 0.5 && d_ulNextUnreliable < 400) {
      const Bytes msg = Message(d_ulNextUnreliable++, 4 + SLONG(Random() * 1000));
      d_pciFrom->Send(msg.data(), SLONG(msg.size()), FALSE);
    }
  }

  void ReceiveAll(void) {
    Bytes aub(6000);
    SLONG slSize = 6000;
    while (d_pciTo->Receive(aub.data(), slSize, TRUE)) {
      d_amsgReceived.push_back(Bytes(aub.begin(), aub.begin() + slSize));
      slSize = 6000;
    }
    while (d_pciTo->Receive(aub.data(), slSize, FALSE)) {
      ASSERT_GE(slSize, 4);
      const ULONG ulNumber = ULONG(aub[0]) | ULONG(aub[1]) << 8 | ULONG(aub[2]) << 16 | ULONG(aub[3]) << 24;
      ASSERT_EQ(Bytes(aub.begin(), aub.begin() + slSize), Message(ulNumber, slSize));
      d_aulUnreliable.push_back(ulNumber);
      slSize = 6000;
    }
  }

  BOOL IsDone(void) const { return d_amsgSent.size() == 25 && d_amsgReceived.size() == 25; }
};

TEST_F(LossyLinkTest, EverythingArrivesInOrderOverABadLine)
{
  for (unsigned uSeed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    srand(uSeed);
    CClientInterface ciServer, ciClient;
    Connect(ciServer, ciClient, 5);
    LossyLink ll;
    Direction adir[2] = {{&ciClient, &ciServer}, {&ciServer, &ciClient}};

    INDEX iPass = 0;
    for (; iPass < 20000 && !(adir[0].IsDone() && adir[1].IsDone()); iPass++) {
      Advance(0.005 + Random() * 0.04);
      for (Direction &dir : adir) dir.SendSome();
      ASSERT_TRUE(ciServer.UpdateOutputBuffers()) << "seed " << uSeed;
      ASSERT_TRUE(ciClient.UpdateOutputBuffers()) << "seed " << uSeed;
      ll.Carry(ciServer, ciClient);
      ll.Carry(ciClient, ciServer);
      ll.Arrive();
      ciServer.UpdateInputBuffers();
      ciClient.UpdateInputBuffers();
      for (Direction &dir : adir) dir.ReceiveAll();
    }
    for (Direction &dir : adir) {
      EXPECT_TRUE(dir.IsDone()) << "seed " << uSeed << " after " << iPass << " passes";
      EXPECT_EQ(dir.d_amsgReceived, dir.d_amsgSent) << "seed " << uSeed;
      EXPECT_GT(dir.d_aulUnreliable.size(), 100u) << "seed " << uSeed;
      for (size_t i = 1; i < dir.d_aulUnreliable.size(); i++) {
        ASSERT_LT(dir.d_aulUnreliable[i - 1], dir.d_aulUnreliable[i]) << "seed " << uSeed;
      }
    }
    EXPECT_TRUE(ciServer.ci_bUsed && ciClient.ci_bUsed);
  }
}

}  // namespace

}  // namespace lossylinktests
