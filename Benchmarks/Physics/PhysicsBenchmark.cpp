// Times the collision grid's near-entity search over N filed entities, the placement of an
// entity with the full sector search in an N x N level of joined rooms, and the session's tick
// moving M box movers through an N x N level with doorways, steps and ledges under gravity.
// Usage: PhysicsBenchmark [repeats]  (best of the repeats is reported; the movers' figures
// are the median of the repeats, after a warm-up)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "RoomGrid.h"
#include "Brushes/RoomTestSupport.h"
#include "Physics/PhysicsTestSupport.h"

#include <Engine/Base/DynamicLoader.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Physics/ClipMove.h>
#include <Engine/Physics/CollisionGrid.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Physics/PhysicsProfile.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

static INDEX _ctRepeats = 5;
static volatile INDEX _ctSink;  // keeps results alive against the optimiser

// N bodies of 1 x 2 x 1 scattered over a square of 4 units per body, asked about 2 x 2 boxes.
static void BenchNearEntities(INDEX ctEntities)
{
  CWorld wo;
  std::vector<std::unique_ptr<CEntity>> apen;
  std::mt19937 rng(7);
  const FLOAT fSide = std::sqrt((FLOAT)ctEntities) * 2.0f;
  std::uniform_real_distribution<FLOAT> dist(-fSide, fSide);
  for (INDEX i = 0; i < ctEntities; i++) {
    apen.emplace_back(new CEntity);
    const FLOAT3D v(dist(rng), 0.0f, dist(rng));
    wo.AddEntityToCollisionGrid(apen.back().get(), FLOATaabbox3D(v - FLOAT3D(0.5f, 0, 0.5f), v + FLOAT3D(0.5f, 2, 0.5f)));
  }
  const INDEX ctQueries = 200000;
  std::vector<FLOAT3D> avQueries;
  for (INDEX i = 0; i < ctQueries; i++) {
    avQueries.push_back(FLOAT3D(dist(rng), 0.0f, dist(rng)));
  }
  CStaticStackArray<CEntity *> apenNear;
  const double dSeconds = BestTime(_ctRepeats, [&] {
    INDEX ctFound = 0;
    for (const FLOAT3D &v : avQueries) {
      wo.FindEntitiesNearBox(FLOATaabbox3D(v - FLOAT3D(1, 0, 1), v + FLOAT3D(1, 2, 1)), apenNear);
      ctFound += apenNear.Count();
    }
    _ctSink = ctFound;
  });
  printf("FindEntitiesNearBox, %6d entities: %12.0f queries/s\n", ctEntities, ctQueries / dSeconds);
  // the bodies go before the world: empty the grid that names them
  wo.ClearCollisionGrid();
}

// An N x N level of 10 x 10 x 10 rooms joined through their shared walls, and a body placed at
// random points of it.
static void BenchSetPlacement(INDEX ctSide)
{
  CWorld wo;
  CEntity *penLevel = new CEntity;
  penLevel->en_pwoWorld = &wo;
  penLevel->AddReference();
  penLevel->en_ulFlags |= ENF_ZONING;
  penLevel->InitAsBrush();
  std::vector<CBrushSector *> apbsc;
  for (INDEX iX = 0; iX < ctSide; iX++) {
    for (INDEX iZ = 0; iZ < ctSide; iZ++) {
      apbsc.push_back(&roomtest::AddBox(penLevel->en_pbrBrush, FLOAT3D(iX * 10.0f, 0, iZ * 10.0f),
                                        FLOAT3D(iX * 10.0f + 10, 10, iZ * 10.0f + 10)));
    }
  }
  for (INDEX iX = 0; iX < ctSide; iX++) {
    for (INDEX iZ = 0; iZ < ctSide; iZ++) {
      if (iX + 1 < ctSide) {
        roomtest::JoinBoxes(*apbsc[iX * ctSide + iZ], *apbsc[(iX + 1) * ctSide + iZ]);
      }
      if (iZ + 1 < ctSide) {
        roomtest::JoinBoxes(*apbsc[iX * ctSide + iZ], *apbsc[iX * ctSide + iZ + 1]);
      }
    }
  }
  penLevel->en_pbrBrush->CalculateBoundingBoxes();

  CEntity *penBody = new CEntity;
  penBody->en_pwoWorld = &wo;
  penBody->AddReference();
  penBody->en_boxSpatialClassification = FLOATaabbox3D(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f));
  penBody->en_fSpatialClassificationRadius = FLOAT3D(0.5f, 2, 0.5f).Length();
  std::mt19937 rng(11);
  std::uniform_real_distribution<FLOAT> dist(0.0f, ctSide * 10.0f);
  const INDEX ctPlacements = 20000;
  std::vector<CPlacement3D> apl;
  for (INDEX i = 0; i < ctPlacements; i++) {
    apl.push_back(CPlacement3D(FLOAT3D(dist(rng), 1.0f, dist(rng)), ANGLE3D((FLOAT)(i % 360), 0, 0)));
  }
  const double dSeconds = BestTime(_ctRepeats, [&] {
    for (const CPlacement3D &pl : apl) {
      penBody->SetPlacement(pl);
    }
    _ctSink = penBody->en_rdSectors.Count();
  });
  printf("SetPlacement, %3d x %-3d rooms: %12.0f placements/s\n", ctSide, ctSide, ctPlacements / dSeconds);
  penBody->en_rdSectors.Clear();
  penBody->RemReference();
  penLevel->en_pbrBrush->Clear();
  wo.wo_baBrushes->ba_abrBrushes.Clear();
  penLevel->en_RenderType = CEntity::RT_NONE;
  penLevel->RemReference();
}

// Rooms of 10 x 5 x 10 joined by doorways of 3 x 3; every third room has a step of 0.5 with
// stairs faces, every fifth a platform of 2 that only sliding movers walk off.
static void BuildMoverLevel(CWorld &wo, INDEX ctSide)
{
  CEntity *penRooms = enttest::Create(wo, "Room");
  penRooms->Initialize(_eVoidEvent);
  penRooms->SetCollisionFlags(0x801);
  BuildRoomGrid(wo, penRooms->en_pbrBrush->GetFirstMip(), ctSide, 10.0f, 5.0f, 3.0f, 3.0f);
  for (INDEX iRoom = 0; iRoom < ctSide * ctSide; iRoom++) {
    const BOOL bStep = iRoom % 3 == 1, bLedge = iRoom % 5 == 2;
    if (!bStep && !bLedge) {
      continue;
    }
    const FLOAT fX = (iRoom / ctSide) * 10.0f, fZ = (iRoom % ctSide) * 10.0f;
    CEntity *penBlock = roomtest::NewEntity(wo);
    CBrush3D *pbr = roomtest::AttachBrush(penBlock);
    const FLOAT fHeight = bStep ? 0.5f : 2.0f;
    CBrushSector &bsc = roomtest::AddBox(pbr, FLOAT3D(fX + 1, 0, fZ + 1), FLOAT3D(fX + 4, fHeight, fZ + 4), FALSE);
    for (INDEX i = 0; bStep && i < bsc.bsc_abpoPolygons.Count(); i++) {
      bsc.bsc_abpoPolygons[i].bpo_ulFlags |= BPOF_STAIRS;
    }
    pbr->CalculateBoundingBoxes();
    penBlock->UpdateSpatialRange();
    penBlock->SetCollisionFlags(0x801);
    penBlock->SetPlacement(penBlock->en_plPlacement);
  }
}

struct MoverRun {
  std::vector<double> adTickSeconds;
  INDEX actCounters[26];
  ULONG ulChecksum;
};

// One run: a fresh level and movers from the fixed seed, a warm-up, then the timed ticks.
static MoverRun RunMovers(INDEX ctSide, INDEX ctMovers, INDEX ctWarmUp, INDEX ctTicks)
{
  CWorld &wo = _pNetwork->nl_wldGame;
  wo.Clear();
  BuildMoverLevel(wo, ctSide);
  CSessionState &ses = *_pNetwork->nl_psesState;
  ses.sst_ulRandomSeed = 0x12345678;
  _pTimer->SetCurrentTick(0.0f);
  std::vector<CMovableEntity *> apen;
  for (INDEX i = 0; i < ctMovers; i++) {
    CMovableEntity *pen = (CMovableEntity *)enttest::Create(wo, "Mover");
    const FLOAT fX = pen->FRnd() * (ctSide * 10.0f - 2.0f) + 1.0f;
    const FLOAT fZ = pen->FRnd() * (ctSide * 10.0f - 2.0f) + 1.0f;
    pen->SetPlacement(CPlacement3D(FLOAT3D(fX, 2.5f + pen->FRnd(), fZ), ANGLE3D(pen->FRnd() * 360.0f, 0, 0)));
    pen->Initialize(_eVoidEvent);
    physicstest::SetModelBox(pen, streamtest::Fnm("Models/Body.mdl"), FLOATaabbox3D(FLOAT3D(-0.4f, 0, -0.4f), FLOAT3D(0.4f, 1.6f, 0.4f)));
    pen->SetCollisionFlags(0xC02);
    pen->en_ulPhysicsFlags = EPF_ISMOVABLE | EPF_FOLLOWSGRAVITY | EPF_ABSOLUTEDESIREDTRANSLATION |
                             ((i & 1) ? EPF_BLOCKREACT_SLIDE : EPF_BLOCKREACT_CLIMBORSLIDE);
    pen->en_fHealth = 1e9f;
    pen->FindSectorsAroundEntity();
    pen->SetDesiredTranslation(FLOAT3D(pen->FRnd() * 10.0f - 5.0f, 0.0f, pen->FRnd() * 10.0f - 5.0f));
    apen.push_back(pen);
  }
  *((BOOL *(*)(void))apen[0]->en_pecClass->ecl_pdlLibrary->FindSymbol("ZTest_MoverLogSteps"))() = FALSE;
  MoverRun run;
  for (INDEX iTick = 0; iTick < ctWarmUp + ctTicks; iTick++) {
    if (iTick == ctWarmUp) {
      ppPhysicsProfile.Reset();
    }
    _pTimer->SetCurrentTick(iTick * CTimer::TickQuantum);
    const auto t0 = std::chrono::steady_clock::now();
    ses.HandleMovers();
    CEntity::HandleSentEvents();
    const auto t1 = std::chrono::steady_clock::now();
    if (iTick >= ctWarmUp) {
      run.adTickSeconds.push_back(std::chrono::duration<double>(t1 - t0).count());
    }
    // the test library's movers log their contacts: empty the logs between ticks
    for (CMovableEntity *pen : apen) {
      enttest::Property<CTString>(pen, "Log") = "";
    }
  }
  for (INDEX i = 0; i < 26; i++) {
    run.actCounters[i] = ppPhysicsProfile.GetCounterCount(i);
  }
  run.ulChecksum = 0;
  for (CMovableEntity *pen : apen) {
    pen->ChecksumForSync(run.ulChecksum, 1);
  }
  wo.Clear();
  return run;
}

static void BenchMovers(INDEX ctSide, INDEX ctMovers, INDEX ctTicks)
{
  enttest::StartEntityParts();
  restest::WriteInstallFile("Models/Body.mdl", restest::ModelBytes({}));
  const INDEX ctWarmUp = 20;
  std::vector<double> adMedianMs, adP99Ms, adTicksPerSecond;
  MoverRun runFirst;
  for (INDEX iRun = 0; iRun < _ctRepeats; iRun++) {
    MoverRun run = RunMovers(ctSide, ctMovers, ctWarmUp, ctTicks);
    if (iRun == 0) {
      runFirst = run;
    } else if (run.ulChecksum != runFirst.ulChecksum || !std::equal(run.actCounters, run.actCounters + 26, runFirst.actCounters)) {
      fprintf(stderr, "PhysicsBenchmark: run %d differs from the first: the movers are not deterministic\n", iRun);
      exit(1);
    }
    std::vector<double> ad = run.adTickSeconds;
    std::sort(ad.begin(), ad.end());
    double dTotal = 0;
    for (double d : ad) {
      dTotal += d;
    }
    adMedianMs.push_back(ad[ad.size() / 2] * 1000.0);
    adP99Ms.push_back(ad[std::min(ad.size() - 1, (size_t)(ad.size() * 0.99))] * 1000.0);
    adTicksPerSecond.push_back(ad.size() / dTotal);
  }
  auto Median = [](std::vector<double> ad) { std::sort(ad.begin(), ad.end()); return ad[ad.size() / 2]; };
  const double dTicksPerSecond = Median(adTicksPerSecond);
  const INDEX *act = runFirst.actCounters;
  const double dClipMoves = act[2];
  printf("movers | %dx%d rooms, %d movers, %d ticks | %.0f ticks/s, median %.3f ms/tick, p99 %.3f ms/tick, "
         "%.0f clip moves/s, %.2f sphere-polygon and %.2f sphere-sphere tests per clip move | checksum %08X\n",
         ctSide, ctSide, ctMovers, ctTicks, dTicksPerSecond, Median(adMedianMs),
         Median(adP99Ms), dClipMoves / ctTicks * dTicksPerSecond, act[8] / dClipMoves, act[9] / dClipMoves,
         runFirst.ulChecksum);
}

int main(int argc, char **argv)
{
  const char *strUsage = "Usage: PhysicsBenchmark [repeats]   (default 5; the best is reported)\n";
  CheckCommandLine(argc, argv, 1, strUsage);
  PrintReportHead("PhysicsBenchmark", 1);
  if (argc > 1) {
    _ctRepeats = CountArgument(argv[1], strUsage);
  }
  for (INDEX ct : {100, 1000, 10000}) {
    BenchNearEntities(ct);
  }
  for (INDEX ct : {4, 16, 32}) {
    BenchSetPlacement(ct);
  }
  BenchMovers(8, 300, 200);
  return 0;
}
