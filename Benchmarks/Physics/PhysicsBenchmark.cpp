// Times the collision grid's near-entity search over N filed entities and the placement of an
// entity with the full sector search in an N x N level of joined rooms.
// Usage: PhysicsBenchmark [repeats]  (best of the repeats is reported)

#include "BenchmarkCommandLine.h"
#include "BenchmarkTiming.h"
#include "Brushes/RoomTestSupport.h"

#include <Engine/Physics/CollisionGrid.h>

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

int main(int argc, char **argv)
{
  const char *strUsage = "Usage: PhysicsBenchmark [repeats]   (default 5; the best is reported)\n";
  CheckCommandLine(argc, argv, 1, strUsage);
  if (argc > 1) {
    _ctRepeats = CountArgument(argv[1], strUsage);
  }
  for (INDEX ct : {100, 1000, 10000}) {
    BenchNearEntities(ct);
  }
  for (INDEX ct : {4, 16, 32}) {
    BenchSetPlacement(ct);
  }
  return 0;
}
