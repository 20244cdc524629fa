// Times ProcessGameTick over hand-built all-actions blocks: 16 players whose actions change
// every few ticks, in a room with 10, 100 and 1000 movable boxes walking at seeded random
// speeds. Reports the median and 99th-percentile milliseconds per tick, and what share of a
// tick a synchronisation check of depth 2 would take.
// Usage: GameTickBenchmark [ticks]   (default 10000)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "Physics/MoverTestSupport.h"

#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/SessionState.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

static double Milliseconds(std::chrono::steady_clock::time_point t0, std::chrono::steady_clock::time_point t1)
{
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// A closed room of 200 x 10 x 200 around the origin, its floor at 0.
static void BuildRoom(CWorld &wo)
{
  CEntity *penRoom = enttest::Create(wo, "Room");
  penRoom->Initialize(EVoid());
  roomtest::AddBox(penRoom->en_pbrBrush, FLOAT3D(-100, 0, -100), FLOAT3D(100, 10, 100));
  penRoom->en_pbrBrush->CalculateBoundingBoxes();
}

static void BenchTicks(INDEX ctBoxes, INDEX ctTicks)
{
  _pNetwork = new CNetworkLibrary;
  CWorld &wo = _pNetwork->nl_wldGame;
  CSessionState &ses = *_pNetwork->nl_psesState;
  BuildRoom(wo);
  std::mt19937 rng(11);
  std::uniform_real_distribution<FLOAT> distPlace(-95.0f, 95.0f), distSpeed(-3.0f, 3.0f);
  CEntity *penFirstBox = NULL;
  for (INDEX i = 0; i < ctBoxes; i++) {
    CEntity *pen = enttest::Create(wo, "Mover");
    if (penFirstBox == NULL) {
      penFirstBox = pen;
    }
    pen->SetPlacement(CPlacement3D(FLOAT3D(distPlace(rng), 0.01f, distPlace(rng)), ANGLE3D(0, 0, 0)));
    pen->Initialize(EVoid());
    physicstest::SetModelBox(pen, streamtest::Fnm("Models/Body.mdl"),
                             FLOATaabbox3D(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 1, 0.5f)));
    pen->FindSectorsAroundEntity();
    ((CMovableEntity *)pen)->en_ulPhysicsFlags |= EPF_BLOCKREACT_SLIDE;
    ((CMovableEntity *)pen)->SetDesiredTranslation(FLOAT3D(distSpeed(rng), 0, distSpeed(rng)));
  }
  for (INDEX iPlayer = 0; iPlayer < 16; iPlayer++) {
    CEntity *pen = NULL;
    pen = wo.CreateEntity_t(CPlacement3D(FLOAT3D(iPlayer * 2.0f - 16.0f, 1, 0), ANGLE3D(0, 0, 0)),
                            streamtest::Fnm("Classes/Player.ecl"));
    pen->Initialize(EVoid());
    ses.sst_aptTargets[iPlayer].Activate();
    ses.sst_aptTargets[iPlayer].AttachEntity((CPlayerEntity *)pen);
  }
  // the client side is open and checks go out once a second, as in a game
  _cmiComm.cci_bClientInitialized = TRUE;
  ses.sst_tmSyncCheckFrequency = 1.0f;

  // the blocks: each player changes its wanted speed every few ticks
  std::vector<CNetworkMessage> anmBlocks;
  std::vector<CPlayerAction> apaLast(16);
  FLOAT tmTick = 0.0f;
  std::vector<FLOAT> atmTicks;
  for (INDEX iTick = 0; iTick < ctTicks; iTick++) {
    tmTick += CTimer::TickQuantum;
    atmTicks.push_back(tmTick);
    CNetworkMessage nm(MSG_SEQ_ALLACTIONS);
    for (INDEX iPlayer = 0; iPlayer < 16; iPlayer++) {
      CPlayerAction paNew = apaLast[iPlayer];
      if ((iTick + iPlayer) % 8 == 0) {
        paNew.pa_vTranslation = FLOAT3D(distSpeed(rng), 0, distSpeed(rng));
        paNew.pa_ulButtons = ULONG(rng() & 3);
      }
      CPlayerAction paDelta;
      paDelta.MakeDifference(apaLast[iPlayer], paNew, FALSE);
      nm << paDelta;
      apaLast[iPlayer] = paNew;
    }
    anmBlocks.push_back(nm);
  }

  // the test library's boxes and players log every step they take: the logs are emptied
  // between ticks
  CTString *pstrMoverLog = movertest::ZTestSymbol<CTString *(void)>(penFirstBox, "ZTest_MoverLog")();
  CTString *pstrPlayerLog = movertest::ZTestSymbol<CTString *(void)>(penFirstBox, "ZTest_PlayerLog")();
  std::vector<double> adTicks, adChecks;
  for (INDEX iTick = 0; iTick < ctTicks; iTick++) {
    *pstrMoverLog = "";
    *pstrPlayerLog = "";
    CNetworkMessage &nm = anmBlocks[iTick];
    nm.Rewind();
    ses.sst_iLastProcessedSequence = iTick;
    ses.sst_tmLastProcessedTick = atmTicks[iTick];
    const auto t0 = std::chrono::steady_clock::now();
    ses.ProcessGameTick(nm, atmTicks[iTick]);
    const auto t1 = std::chrono::steady_clock::now();
    ULONG ulCRC = 0xFFFFFFFFUL;
    ses.ChecksumForSync(ulCRC, 2);
    const auto t2 = std::chrono::steady_clock::now();
    adTicks.push_back(Milliseconds(t0, t1));
    adChecks.push_back(Milliseconds(t1, t2));
  }
  double dTicks = 0.0, dChecks = 0.0;
  for (INDEX i = 0; i < ctTicks; i++) {
    dTicks += adTicks[i];
    dChecks += adChecks[i];
  }
  std::vector<double> adSorted = adTicks;
  std::sort(adSorted.begin(), adSorted.end());
  INDEX ctMoving = 0;
  FOREACHINLIST(CMovableEntity, en_lnInMovers, wo.wo_lhMovers, iten) {
    ctMoving++;
  }
  printf("%5d boxes, 16 players, %d ticks: median %.4f ms, 99th percentile %.4f ms per tick; "
         "a depth-2 check %.4f ms (%.1f%% of a tick); %d movers at the end\n",
         ctBoxes, ctTicks, adSorted[ctTicks / 2], adSorted[(ctTicks * 99) / 100], dChecks / ctTicks,
         100.0 * dChecks / dTicks, ctMoving);

  for (INDEX iPlayer = 0; iPlayer < 16; iPlayer++) {
    ses.sst_aptTargets[iPlayer].Deactivate();
  }
  _cmiComm.cci_bClientInitialized = FALSE;
  delete _pNetwork;
  _pNetwork = NULL;
}

int main(int argc, char **argv)
{
  const char *strUsage = "Usage: GameTickBenchmark [ticks]   (default 10000)\n";
  CheckCommandLine(argc, argv, 1, strUsage);
  PrintReportHead("GameTickBenchmark", 1);
  const INDEX ctTicks = argc > 1 ? CountArgument(argv[1], strUsage) : 10000;
  enttest::StartEntityParts();
  restest::WriteInstallFile("Models/Body.mdl", restest::ModelBytes({}));
  restest::WriteInstallFile("Classes/Player.ecl", "Package: TFNM Bin\\ZTest.dll\nClass: CZPlayer\n");
  delete _pNetwork;
  _pNetwork = NULL;
  for (INDEX ctBoxes : {10, 100, 1000}) {
    BenchTicks(ctBoxes, ctTicks);
  }
  return 0;
}
