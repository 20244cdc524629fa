// Datagrams from anyone into the master-server agent, each input one datagram: to the server
// side's query handling (legacy when it starts with a backslash, else GameAgent) from a
// querying address, to the GameAgent list handling from the master and from the querying
// address, and as a legacy probe answer of a queried server. Every send is recorded and must go
// where its query allows and stay within the size of its reply's form.

#include "GameAgentFuzzInput.h"

#include <Engine/Network/MessageDispatcher.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace gameagentfuzz;

static void Check(bool b, const char *strWhat)
{
  if (!b) {
    fprintf(stderr, "GameAgentFuzz: %s\n", strWhat);
    abort();
  }
}

static bool SameAddress(const sockaddr_in &sin1, const sockaddr_in &sin2)
{
  return sin1.sin_addr.s_addr == sin2.sin_addr.s_addr && sin1.sin_port == sin2.sin_port;
}

static void ForgetFound(void)
{
  CListHead &lh = _pNetwork->nl_lhFoundSessions;
  while (!lh.IsEmpty()) {
    delete (CNetworkSession *)((UBYTE *)&lh.RemHead() - offsetof(CNetworkSession, ns_lnNode));
  }
  ga_asrRequests.PopAll();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pubInput, size_t ctInput)
{
  SetUpOnce();
  if (ctInput > 2048) {
    return 0;   // more than the agent receives in one datagram
  }
  const UBYTE *pub = (const UBYTE *)pubInput;
  const INDEX ct = INDEX(ctInput);
  const sockaddr_in sinQuerier = Address(QUERIER, 40000);

  // the server side: replies go to the querier, a challenge's heartbeat to the master, once
  Recorded().clear();
  Defence_Forget();
  ga_bMSLegacy = ct > 0 && pub[0] == '\\';
  _sinFrom = sinQuerier;
  GameAgent_HandleQuery(pub, ct);
  GameAgent_HandleQuery(pub, ct);   // at once again: no answer
  for (const Sent &s : Recorded()) {
    const bool bHeartbeat = !ga_bMSLegacy && pub[0] == 1;
    Check(SameAddress(s.s_sinTo, bHeartbeat ? *_sin : sinQuerier), "a reply to someone else");
    Check(s.s_strData.size() <= 1024, "a reply larger than one datagram's bound");
  }
  const size_t ctServerSends = Recorded().size();
  Check(ctServerSends <= 1, "more than one answer within 100 ms");

  // the GameAgent lists: from the master it queries the listed servers, from anyone else nobody
  ga_bMSLegacy = 0;
  for (const sockaddr_in &sinFrom : {*_sin, sinQuerier}) {
    Recorded().clear();
    ForgetFound();
    _sinFrom = sinFrom;
    GameAgent_HandleEnumPacket(pub, ct);
    Check(ga_asrRequests.Count() <= GA_MAXPENDING, "too many pending queries");
    for (const Sent &s : Recorded()) {
      Check(SameAddress(sinFrom, *_sin), "a list from someone else queried a server");
      Check(s.s_strData == std::string("\x02", 1), "a query of another form");
    }
  }

  // an answer to a pending status query, as a probe thread hands it over
  for (BOOL bLocal : {FALSE, TRUE}) {
    ForgetFound();
    CServerRequest &sr = ga_asrRequests.Push();
    sr.sr_ulAddress = sinQuerier.sin_addr.s_addr;
    sr.sr_uwPort = sinQuerier.sin_port;
    sr.sr_llRequestTime = 5;
    GameAgent_HandleProbeAnswer(pub, ct, sinQuerier, 17, bLocal);
  }
  ForgetFound();
  return 0;
}
