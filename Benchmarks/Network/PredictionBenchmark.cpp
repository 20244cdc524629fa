// Times a prediction pass as a client runs it when a new block has come: the entities marked,
// the predictors made anew, and 10 predicted ticks fed with the local players' buffered
// actions. The level is 10 x 10 joined rooms with 10, 100 and 1000 of the test library's
// movable boxes walking in them, and 1 or 4 local walkers. The boxes are passed over by the
// predicted ticks, or, in the last case, all 100 of them predicted as well, as predictable
// entities near the players are. Reports the median milliseconds of a pass; the target is under
// 10 ms with 100 predicted movers.
// Usage: PredictionBenchmark [passes]   (timed passes per line, default 5)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "RoomGrid.h"
#include "Brushes/RoomTestSupport.h"
#include "Physics/MoverTestSupport.h"

#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Physics/Movable.h>

#include <cstdio>
#include <vector>

static const INDEX _ctSide = 10;          // rooms along each side of the level
static const FLOAT _fRoom = 10.0f;        // their size
static const INDEX _ctSteps = 10;         // predicted ticks in a pass

static CMovableEntity *Body(CWorld &wo, CEntity *pen, const FLOAT3D &vPosition)
{
  pen->SetPlacement(CPlacement3D(vPosition, ANGLE3D(0, 0, 0)));
  pen->Initialize(_eVoidEvent);
  physicstest::SetModelBox(pen, streamtest::Fnm("Models/Body.mdl"),
                           FLOATaabbox3D(FLOAT3D(-0.4f, 0, -0.4f), FLOAT3D(0.4f, 1.6f, 0.4f)));
  pen->FindSectorsAroundEntity();
  return (CMovableEntity *)pen;
}

static void BenchPasses(INDEX ctMovers, BOOL bPredictMovers, INDEX ctPlayers, INDEX ctPasses)
{
  CWorld &wo = _pNetwork->nl_wldGame;
  CSessionState &ses = *_pNetwork->nl_psesState;
  wo.Clear();
  CEntity *penRooms = enttest::Create(wo, "Room");
  penRooms->Initialize(_eVoidEvent);
  penRooms->SetCollisionFlags(0x801);
  BuildRoomGrid(wo, penRooms->en_pbrBrush->GetFirstMip(), _ctSide, _fRoom, 5.0f, 3.0f, 3.0f);

  ses.sst_ulRandomSeed = 0x12345678;
  _pTimer->SetCurrentTick(10.0f);
  const FLOAT fLevel = _ctSide * _fRoom;
  CEntity *penFirstMover = NULL;
  std::vector<CEntity *> apenMovers;
  for (INDEX i = 0; i < ctMovers; i++) {
    CEntity *pen = enttest::Create(wo, "Mover");
    const FLOAT fX = pen->FRnd() * (fLevel - 2.0f) + 1.0f, fZ = pen->FRnd() * (fLevel - 2.0f) + 1.0f;
    CMovableEntity *penMover = Body(wo, pen, FLOAT3D(fX, 0.01f, fZ));
    penMover->SetCollisionFlags(0xC02);
    penMover->en_ulPhysicsFlags = EPF_ISMOVABLE | EPF_FOLLOWSGRAVITY | EPF_ABSOLUTEDESIREDTRANSLATION |
                                  EPF_BLOCKREACT_SLIDE;
    penMover->SetDesiredTranslation(FLOAT3D(pen->FRnd() * 6.0f - 3.0f, 0.0f, pen->FRnd() * 6.0f - 3.0f));
    if (penFirstMover == NULL) {
      penFirstMover = pen;
    }
    apenMovers.push_back(pen);
  }
  if (penFirstMover != NULL) {
    *movertest::ZTestSymbol<BOOL *(void)>(penFirstMover, "ZTest_MoverLogSteps")() = FALSE;
  }

  // local walkers in the middle rooms, each with a pass's worth of actions not yet answered
  CTString *pstrWalkerLog = NULL, *pstrPlayerLog = NULL;
  for (INDEX iPlayer = 0; iPlayer < ctPlayers; iPlayer++) {
    CEntity *pen = wo.CreateEntity_t(CPlacement3D(), streamtest::Fnm("Classes/Walker.ecl"));
    enttest::Property<INDEX>(pen, "Label") = iPlayer;
    Body(wo, pen, FLOAT3D(fLevel / 2 + iPlayer * 2.0f, 0.01f, fLevel / 2));
    CPlayerTarget &pt = ses.sst_aptTargets[iPlayer];
    pt.Activate();
    pt.AttachEntity((CPlayerEntity *)pen);
    _pNetwork->nl_aplsLocal[iPlayer].ps_iPlayer = iPlayer;
    for (INDEX iStep = 0; iStep < _ctSteps; iStep++) {
      CPlayerAction pa;
      pa.pa_vTranslation = FLOAT3D(2.0f, 0.0f, FLOAT(iStep % 3) - 1.0f);
      pa.pa_ulButtons = iStep % 2;
      pa.pa_llTimeStamp = 1000 + iStep * 50;
      pt.PrebufferActionPacket(pa);
    }
    pstrWalkerLog = movertest::ZTestSymbol<CTString *(void)>(pen, "ZTest_WalkerLog")();
    pstrPlayerLog = movertest::ZTestSymbol<CTString *(void)>(pen, "ZTest_PlayerLog")();
  }
  // the movers get going in a few real ticks, as a game would have them
  for (INDEX iTick = 0; iTick < 5; iTick++) {
    ses.sst_tmLastProcessedTick += CTimer::TickQuantum;
    _pTimer->SetCurrentTick(ses.sst_tmLastProcessedTick);
    ses.HandleMovers();
  }

  const double dSeconds = MedianTime(ctPasses, [&] {
    // a new block has come: the predictors stand nowhere
    ses.sst_tmPredictedUntil = -1.0f;
    wo.MarkForPrediction();
    if (bPredictMovers) {
      for (CEntity *pen : apenMovers) {
        pen->AddToPrediction();
      }
    }
    ses.ProcessPrediction();
    *pstrWalkerLog = "";
    *pstrPlayerLog = "";
  });
  // how far the first player's predictor walked ahead: the pass did the work it was timed for
  CEntity *penPlayer = ses.sst_aptTargets[0].pt_penPlayerEntity;
  const FLOAT fAhead = (penPlayer->GetPredictor()->en_plPlacement.pl_vPosition - penPlayer->en_plPlacement.pl_vPosition).Length();
  char ach[200];
  snprintf(ach, sizeof(ach), "%d movers%s, %d player%s, %d predictors, the first player's %.2f m ahead, %d-step pass",
           ctMovers, bPredictMovers ? " predicted" : "", ctPlayers, ctPlayers == 1 ? "" : "s", wo.wo_cenPredictor.Count(),
           fAhead, _ctSteps);
  PrintFigure(ach, dSeconds * 1000.0, "ms", 3);

  wo.DeletePredictors();
  for (INDEX iPlayer = 0; iPlayer < ctPlayers; iPlayer++) {
    ses.sst_aptTargets[iPlayer].Deactivate();
    _pNetwork->nl_aplsLocal[iPlayer].ps_iPlayer = -2;
  }
  wo.Clear();
}

int main(int argc, char **argv)
{
  const char *strUsage = "Usage: PredictionBenchmark [passes]   (timed passes per line, default 5)\n";
  CheckCommandLine(argc, argv, 1, strUsage);
  const INDEX ctPasses = argc > 1 ? CountArgument(argv[1], strUsage) : 5;
  enttest::StartEntityParts();
  restest::WriteInstallFile("Models/Body.mdl", restest::ModelBytes({}));
  restest::WriteInstallFile("Classes/Walker.ecl", "Package: TFNM Bin\\ZTest.dll\nClass: CZWalker\n");
  cli_iMaxPredictionSteps = _ctSteps;
  cli_bPredictLocalPlayers = 1;
  PrintReportHead("PredictionBenchmark", 1);
  printf("medians of %d passes\n", ctPasses);
  for (INDEX ctMovers : {10, 100, 1000}) {
    for (INDEX ctPlayers : {1, 4}) {
      BenchPasses(ctMovers, FALSE, ctPlayers, ctPasses);
    }
  }
  BenchPasses(100, TRUE, 1, ctPasses);
  return 0;
}
