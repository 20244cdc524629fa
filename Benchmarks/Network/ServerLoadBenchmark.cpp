// The server with its own slot and fifteen scripted clients on loopback, every client with one
// player, for 400 ticks with every player idle and then with half of them moving. Reports the
// game stream's bytes per client per tick, packed as sent and unpacked, datagrams per second
// each way, the server pass time (median and 99th percentile, wall clock) and the share of
// passes that keep up with the 0.05 s pass rate. The clients run on the server's fake clock,
// so the rates are per second of game time.
//
// Usage: ServerLoadBenchmark

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"

#include "Network/ServerTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace servertest;

namespace {

class Bench : public ServerTest {
public:
  void TestBody() override {}
  void Start(void) { SetUp(); }
  void End(void) { TearDown(); }

  void Run(const char *strCase, INDEX ctMoving) {
    const INDEX ctClients = 15;
    const INDEX ctTicks = 400;
    std::vector<ScriptedClient *> apsc;
    for (auto &psc : st_apsc) apsc.push_back(psc.get());
    while (INDEX(apsc.size()) < ctClients) {
      ScriptedClient &sc = Streaming(1);
      Register(sc, Character("P", UBYTE(apsc.size() + 1)));
      apsc.push_back(&sc);
    }
    CSessionState &ses = *_pNetwork->nl_psesState;
    ses.sst_bKeepingUp = TRUE;
    st_psrv->srv_bPaused = FALSE;
    for (ScriptedClient *psc : apsc) {
      psc->sc_aaubUnreliable.clear();
      psc->sc_peer.sp_aaubReceived.clear();
    }
    std::vector<ULONG> aulSentBefore;
    for (ScriptedClient *psc : apsc) aulSentBefore.push_back(psc->sc_peer.sp_ci.ci_ulSequence);

    std::vector<double> adPass;
    for (INDEX iTick = 0; iTick < ctTicks; iTick++) {
      for (INDEX i = 0; i < ctClients; i++) {
        CNetworkMessage nm(MSG_ACTION);
        INDEX iPresent = 1, iSlot = i, iPing = 20, iZero = 0;
        nm.WriteBits(&iPresent, 1);
        nm.WriteBits(&iSlot, 4);
        nm.WriteBits(&iPing, 10);
        CPlayerAction pa;
        pa.pa_llTimeStamp = 1000 + iTick * 50;
        if (i < ctMoving) {
          pa.pa_vTranslation = FLOAT3D(FLOAT(iTick % 3) - 1.0f, 0.0f, -10.0f * (iTick % 2));
          pa.pa_aRotation = ANGLE3D(FLOAT((iTick * 37) % 1000) / 100.0f, 0.0f, 0.0f);
          pa.pa_ulButtons = ULONG(iTick % 4);
        }
        nm << pa;
        nm.WriteBits(&iZero, 2);
        for (INDEX iEntry = 1; iEntry < 4; iEntry++) nm.WriteBits(&iZero, 1);
        apsc[i]->Send(nm, FALSE);
      }
      Advance(0.05);
      for (ScriptedClient *psc : apsc) psc->sc_peer.Pump();
      ses.sst_tmLastRealTick = _pTimer->GetRealTimeTick();
      const auto t0 = std::chrono::steady_clock::now();
      _cmiComm.Server_Update();
      st_psrv->ServerLoop();
      _cmiComm.Server_Update();
      adPass.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      for (ScriptedClient *psc : apsc) psc->Pump();
    }

    double dPacked = 0, dUnpacked = 0, dDatagramsIn = 0, dDatagramsOut = 0;
    for (INDEX i = 0; i < ctClients; i++) {
      for (const auto &aub : apsc[i]->Unreliable(MSG_GAMESTREAMBLOCKS)) {
        CNetworkMessage nm, nmUnpacked(MSG_GAMESTREAMBLOCKS);
        nettest::Receive(nm, aub);
        nm.UnpackDefault(nmUnpacked);
        dPacked += nm.nm_slUsed;
        dUnpacked += nmUnpacked.nm_slUsed;
      }
      dDatagramsOut += apsc[i]->sc_peer.sp_aaubReceived.size();
      dDatagramsIn += apsc[i]->sc_peer.sp_ci.ci_ulSequence - aulSentBefore[i];
    }
    const double dSeconds = ctTicks * 0.05;
    std::sort(adPass.begin(), adPass.end());
    const double dMedian = adPass[adPass.size() / 2] * 1000.0;
    const double dP99 = adPass[adPass.size() * 99 / 100] * 1000.0;
    const double dKeepingUp = 100.0 * std::count_if(adPass.begin(), adPass.end(), [](double d) { return d < 0.05; })
                            / adPass.size();
    printf("%s: %d clients, %d ticks\n", strCase, ctClients, ctTicks);
    printf("  game stream per client and tick: %.1f bytes packed, %.1f unpacked\n",
           dPacked / (ctClients * ctTicks), dUnpacked / (ctClients * ctTicks));
    printf("  datagrams per second: %.0f server to clients, %.0f clients to server\n",
           dDatagramsOut / dSeconds, dDatagramsIn / dSeconds);
    printf("  server pass: median %.3f ms, 99th percentile %.3f ms, %.1f %% keeping up\n", dMedian, dP99, dKeepingUp);
  }
};

}  // namespace

int main(int argc, char **argv)
{
  CheckCommandLine(argc, argv, 0, "Usage: ServerLoadBenchmark   (no arguments; the server with 15 scripted clients)\n");
  PrintReportHead("ServerLoadBenchmark", 1);
  Bench bench;
  bench.Start();
  bench.Run("idle", 0);
  bench.Run("half moving", 8);
  bench.End();
  return 0;
}
