#pragma once
// Shared set-up of the transport tests: a clock the tests move by hand, packets taken out of an
// interface's output the way the communication interface takes them, and a seeded lossy link
// that drops, duplicates and reorders what two interfaces send each other.

#include <Engine/Base/Timer.h>
#include <Engine/Network/ClientInterface.h>
#include <Engine/Network/Network.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace nettest {

const SQUAD FREQUENCY = 1000000;   // 1 MHz: 0.5 s is exactly 500000 counts

inline SQUAD &Counter(void) { static SQUAD llCounter = 0; return llCounter; }
inline SQUAD ReadCounter(void) { return Counter(); }
inline void Advance(DOUBLE dSeconds) { Counter() += SQUAD(dSeconds * FREQUENCY); }
inline DOUBLE Seconds(void) { return DOUBLE(Counter()) / FREQUENCY; }

// A fresh timer on the hand-moved clock, the transport settings at their defaults, rand seeded.
class TransportTest : public ::testing::Test {
protected:
  CTimer *tt_ptm = NULL;
  void SetUp() override {
    Counter() = 0;
    tt_ptm = new CTimer(CTimerCounter{&ReadCounter, FREQUENCY});
    net_iMaxSendRetries = 10;
    net_fSendRetryWait = 0.5f;
    net_bReportPackets = 0;
    srand(1);
  }
  void TearDown() override { delete tt_ptm; }
};

// The due head packets of an interface's output, in order, as they go to the socket; each
// reliable one leaves a copy awaiting its acknowledgement (broadcast traffic is sent once).
inline std::vector<CPacket *> TakeOutput(CClientInterface &ci, BOOL bKeepForResend = TRUE)
{
  std::vector<CPacket *> appkt;
  const CTimerValue tvNow = _pTimer->GetHighPrecisionTimer();
  while (!ci.ci_pbOutputBuffer.IsEmpty() && ci.ci_pbOutputBuffer.PeekFirstPacket()->pkt_tvSendTime < tvNow) {
    CPacket *ppkt = ci.ci_pbOutputBuffer.GetFirstPacket();
    if (bKeepForResend && (ppkt->pkt_ubFlags & PKT_RELIABLE)) {
      ci.ci_pbWaitAckBuffer.AppendPacket(*new CPacket(*ppkt), FALSE);
    }
    appkt.push_back(ppkt);
  }
  return appkt;
}

inline void DeleteAll(const std::vector<CPacket *> &appkt)
{
  for (CPacket *ppkt : appkt) delete ppkt;
}

// A received datagram, filed into an interface's input as the communication interface files it.
inline void Deliver(CClientInterface &ci, CPacket *ppkt)
{
  ci.ci_pbInputBuffer.AppendPacket(*ppkt, FALSE);
}

// A packet as a peer would have sent it.
inline CPacket *MakePacket(UBYTE ubFlags, ULONG ulSequence, UWORD uwID, const std::vector<UBYTE> &aubPayload,
                           SLONG slTransferSize = -1)
{
  CPacket *ppkt = new CPacket;
  ppkt->WriteToPacket(aubPayload.data(), SLONG(aubPayload.size()), ubFlags, ulSequence, uwID,
                      slTransferSize < 0 ? SLONG(aubPayload.size()) : slTransferSize);
  return ppkt;
}

// A server's slot and its client: both used, with one client id, each addressed to the other.
inline void Connect(CClientInterface &ciA, CClientInterface &ciB, UWORD uwID)
{
  ciA.Clear();
  ciB.Clear();
  ciA.ci_bUsed = ciB.ci_bUsed = TRUE;
  ciA.ci_bClientLocal = ciB.ci_bClientLocal = FALSE;
  ciA.ci_adrAddress = CAddress{0x7F000001, 25601, uwID};
  ciB.ci_adrAddress = CAddress{0x7F000001, 25600, uwID};
}

// Payload of a message: its number, then bytes that depend on both number and position.
inline std::vector<UBYTE> Message(ULONG ulNumber, SLONG slSize)
{
  std::vector<UBYTE> aub(slSize);
  for (SLONG i = 0; i < slSize; i++) {
    aub[i] = i < 4 ? UBYTE(ulNumber >> (8 * i)) : UBYTE(ulNumber * 31 + i * 7);
  }
  return aub;
}

// Payloads of the acknowledgements among some packets, as sequence numbers, in order.
inline std::vector<ULONG> Acknowledged(const std::vector<CPacket *> &appkt)
{
  std::vector<ULONG> aul;
  for (const CPacket *ppkt : appkt) {
    if (ppkt->pkt_ubFlags & PKT_ACKNOWLEDGE) {
      for (SLONG i = 0; i + 4 <= ppkt->GetPayloadSize(); i += 4) {
        const UBYTE *pub = ppkt->GetPayload() + i;
        aul.push_back(ULONG(pub[0]) | ULONG(pub[1]) << 8 | ULONG(pub[2]) << 16 | ULONG(pub[3]) << 24);
      }
    }
  }
  return aul;
}

// Random fraction in [0, 1) from the C library's generator, which the tests seed.
inline DOUBLE Random(void) { return DOUBLE(rand()) / (DOUBLE(RAND_MAX) + 1.0); }

// Two interfaces talking over a bad line: each datagram, acknowledgements included, is lost
// with ll_fDrop, sent twice with ll_fDuplicate, and delayed by up to ll_fMaxDelay seconds at
// random, so that later ones overtake earlier ones.
class LossyLink {
public:
  DOUBLE ll_fDrop = 0.1;
  DOUBLE ll_fDuplicate = 0.05;
  DOUBLE ll_fMaxDelay = 0.3;

  ~LossyLink() { for (InFlight &f : ll_aFlying) delete f.ppkt; }

  // Takes out what one side sends and puts it on the line to the other.
  void Carry(CClientInterface &ciFrom, CClientInterface &ciTo) {
    for (CPacket *ppkt : TakeOutput(ciFrom)) {
      if (Random() < ll_fDrop) {
        delete ppkt;
        continue;
      }
      if (Random() < ll_fDuplicate) {
        Fly(new CPacket(*ppkt), ciTo);
      }
      Fly(ppkt, ciTo);
    }
  }

  // Files every datagram whose time has come, in the order they arrive.
  void Arrive(void) {
    std::stable_sort(ll_aFlying.begin(), ll_aFlying.end(),
                     [](const InFlight &a, const InFlight &b) { return a.llArrival < b.llArrival; });
    size_t ctDue = 0;
    while (ctDue < ll_aFlying.size() && ll_aFlying[ctDue].llArrival <= Counter()) {
      Deliver(*ll_aFlying[ctDue].pciTo, ll_aFlying[ctDue].ppkt);
      ctDue++;
    }
    ll_aFlying.erase(ll_aFlying.begin(), ll_aFlying.begin() + ctDue);
  }

  BOOL IsEmpty(void) const { return ll_aFlying.empty(); }

private:
  struct InFlight { SQUAD llArrival; CPacket *ppkt; CClientInterface *pciTo; };
  std::vector<InFlight> ll_aFlying;

  void Fly(CPacket *ppkt, CClientInterface &ciTo) {
    ll_aFlying.push_back({Counter() + SQUAD(Random() * ll_fMaxDelay * FREQUENCY), ppkt, &ciTo});
  }
};

}  // namespace nettest
