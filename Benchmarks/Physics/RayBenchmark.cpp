// Times ray casts in an N x N level of 10 m rooms joined through doorways, two movable boxes
// standing in each room. Rays from an origin entity walk the sectors and portals: as sight
// checks (CRT_NONE) and as hit-scan (CRT_COLLISIONBOX), along rows and columns of rooms through
// the doorways, above the boxes, so that each ray crosses 5, 10 or 20 rooms; the sectors the
// timed rays visit are counted from those same rays. Whole-world rays are timed among 100, 1000
// and 10000 boxes. Segments are seeded random. Each figure is the median of 5 runs after a
// warm-up. Targets: 200,000 rays a second at 10 sectors, 100,000 at 20.
// Usage: RayBenchmark [rooms on a side]  (default 24; paths longer than the side are left out)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "RoomGrid.h"
#include "Physics/MoverTestSupport.h"

#include <Engine/Physics/CastRay.h>

#include <random>
#include <string>
#include <vector>

static volatile INDEX _ctSink;  // keeps results alive against the optimiser

static const INDEX ctRays = 20000;   // from entities, and among 100 boxes
static const FLOAT fRoom = 10.0f;

// A movable 1 x 2 x 1 box standing at a point.
static CEntity *Box(CWorld &wo, const FLOAT3D &v)
{
  CEntity *pen = enttest::Create(wo, "Mover");
  pen->SetPlacement(CPlacement3D(v, ANGLE3D(0, 0, 0)));
  pen->Initialize(EVoid());
  physicstest::SetModelBox(pen, streamtest::Fnm("Models/Body.mdl"),
                           FLOATaabbox3D(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f)));
  pen->FindSectorsAroundEntity();
  return pen;
}

// The level's zoning brush: N x N rooms of the room-grid builder, doorways 8 m wide and high, so that rays reach a few rooms.
static void Level(CWorld &wo, INDEX ctSide)
{
  CEntity *penRooms = enttest::Create(wo, "Room");
  penRooms->Initialize(EVoid());
  BuildRoomGrid(wo, penRooms->en_pbrBrush->GetFirstMip(), ctSide, fRoom, fRoom, 8.0f, 8.0f);
}

struct Segment {
  CEntity *pen;
  FLOAT3D vFrom, vTo;
};

// Rays from the boxes to random points up to 30 m away, inside the level: the whole-world rays.
static std::vector<Segment> Segments(const std::vector<CEntity *> &apen, FLOAT fSide, INDEX ctSegments, std::mt19937 &rng)
{
  std::uniform_int_distribution<size_t> distEntity(0, apen.size() - 1);
  std::uniform_real_distribution<FLOAT> distOffset(-30.0f, 30.0f), distY(0.5f, 9.5f);
  std::vector<Segment> as;
  for (INDEX i = 0; i < ctSegments; i++) {
    Segment s;
    s.pen = apen[distEntity(rng)];
    s.vFrom = s.pen->en_plPlacement.pl_vPosition + FLOAT3D(0, 1.5f, 0);
    s.vTo = FLOAT3D(Clamp(s.vFrom(1) + distOffset(rng), 0.1f, fSide - 0.1f), distY(rng),
                    Clamp(s.vFrom(3) + distOffset(rng), 0.1f, fSide - 0.1f));
    as.push_back(s);
  }
  return as;
}

// Rays through ctRooms rooms of one row or column, either way: from a point in the first room to
// one in the last, both within 3 m of the doorways' middle line and between 2.5 and 7.5 m high,
// so the whole ray passes the 8 m doorways above the 2 m boxes. Each starts at a box of its first
// room (apenRooms holds the boxes room by room, ctPerRoom each).
static std::vector<Segment> PathSegments(const std::vector<CEntity *> &apenRooms, INDEX ctPerRoom, INDEX ctSide,
                                         INDEX ctRooms, INDEX ctSegments, std::mt19937 &rng)
{
  std::uniform_int_distribution<INDEX> distLine(0, ctSide - 1), distStart(0, ctSide - ctRooms), distBox(0, ctPerRoom - 1);
  std::uniform_real_distribution<FLOAT> distAlong(0.5f, fRoom - 0.5f), distAcross(-3.0f, 3.0f), distY(2.5f, 7.5f);
  std::vector<Segment> as;
  for (INDEX i = 0; i < ctSegments; i++) {
    const INDEX iLine = distLine(rng);
    const INDEX iFirst = distStart(rng), iLast = iFirst + ctRooms - 1;
    const BOOL bAlongX = rng() % 2, bBackwards = rng() % 2;
    const INDEX iFrom = bBackwards ? iLast : iFirst, iTo = bBackwards ? iFirst : iLast;
    // a point of room iRoom along the path, as (along, across) turned into x and z
    auto Point = [&](INDEX iRoom) {
      const FLOAT fAlong = iRoom * fRoom + distAlong(rng), fAcross = iLine * fRoom + fRoom / 2 + distAcross(rng);
      return bAlongX ? FLOAT3D(fAlong, distY(rng), fAcross) : FLOAT3D(fAcross, distY(rng), fAlong);
    };
    Segment s;
    const INDEX iRoomX = bAlongX ? iFrom : iLine, iRoomZ = bAlongX ? iLine : iFrom;
    s.pen = apenRooms[(iRoomX * ctSide + iRoomZ) * ctPerRoom + distBox(rng)];
    s.vFrom = Point(iFrom);
    s.vTo = Point(iTo);
    as.push_back(s);
  }
  return as;
}

// Rays per second casting every segment, from its entity or through the whole world.
static double RaysPerSecond(CWorld &wo, const std::vector<Segment> &as, INDEX iModelTest, BOOL bFromEntity)
{
  const double dSeconds = MedianTime(5, [&] {
    INDEX ctHits = 0;
    for (const Segment &s : as) {
      CCastRay cr(bFromEntity ? s.pen : NULL, s.vFrom, s.vTo);
      cr.cr_ttModelTest = iModelTest;
      if (!bFromEntity) {
        cr.cr_penIgnore = s.pen;
      }
      wo.CastRay(cr);
      ctHits += cr.cr_penHit != NULL;
    }
    _ctSink = ctHits;
  });
  return as.size() / dSeconds;
}

// Sectors the rays from their entities visit, on average, cast as they are timed: those marked
// once a ray is cast.
static double MeanSectorsVisited(CWorld &wo, const std::vector<Segment> &as, INDEX iModelTest)
{
  CBrushMip *pbm = wo.wo_cenEntities[0].en_pbrBrush->GetFirstMip();
  double dSectors = 0;
  for (const Segment &s : as) {
    CCastRay cr(s.pen, s.vFrom, s.vTo);
    cr.cr_ttModelTest = iModelTest;
    wo.CastRay(cr);
    for (INDEX i = 0; i < pbm->bm_abscSectors.Count(); i++) {
      dSectors += (pbm->bm_abscSectors[i].bsc_ulFlags & BSCF_RAYTESTED) ? 1 : 0;
    }
  }
  return dSectors / as.size();
}

int main(int argc, char **argv)
{
  const char *strUsage = "Usage: RayBenchmark [rooms on a side]   (default 24; medians of 5 runs)\n";
  CheckCommandLine(argc, argv, 1, strUsage);
  const INDEX ctSide = argc > 1 ? CountArgument(argv[1], strUsage) : 24;
  enttest::StartEntityParts();
  restest::WriteInstallFile("Models/Body.mdl", restest::ModelBytes({}));
  std::mt19937 rng(29);
  const FLOAT fSide = ctSide * fRoom;
  PrintReportHead("RayBenchmark", 1);
  char ach[200];
  {
    CWorld wo;
    Level(wo, ctSide);
    const INDEX ctPerRoom = 2;
    std::uniform_real_distribution<FLOAT> distIn(1.0f, fRoom - 1.0f);
    std::vector<CEntity *> apen;
    for (INDEX iX = 0; iX < ctSide; iX++) {
      for (INDEX iZ = 0; iZ < ctSide; iZ++) {
        for (INDEX i = 0; i < ctPerRoom; i++) {
          apen.push_back(Box(wo, FLOAT3D(iX * fRoom + distIn(rng), 0, iZ * fRoom + distIn(rng))));
        }
      }
    }
    for (INDEX ctRooms : {5, 10, 20}) {
      if (ctRooms > ctSide) {
        continue;
      }
      const std::vector<Segment> as = PathSegments(apen, ctPerRoom, ctSide, ctRooms, ctRays, rng);
      for (INDEX iModelTest : {CRT_NONE, CRT_COLLISIONBOX}) {
        const char *strTest = iModelTest == CRT_NONE ? "CRT_NONE" : "CRT_COLLISIONBOX";
        snprintf(ach, sizeof(ach), "%d x %d rooms, %d boxes, from an entity through %d rooms, %s", ctSide, ctSide,
                 (int)apen.size(), ctRooms, strTest);
        PrintFigure(std::string(ach) + ", sectors a ray", MeanSectorsVisited(wo, as, iModelTest), "sectors", 2);
        PrintFigure(ach, RaysPerSecond(wo, as, iModelTest, TRUE), "rays/s", 0);
      }
    }
    wo.Clear();
  }
  for (INDEX ctEntities : {100, 1000, 10000}) {
    CWorld wo;
    Level(wo, ctSide);
    std::uniform_real_distribution<FLOAT> distIn(1.0f, fSide - 1.0f);
    std::vector<CEntity *> apen;
    for (INDEX i = 0; i < ctEntities; i++) {
      apen.push_back(Box(wo, FLOAT3D(distIn(rng), 0, distIn(rng))));
    }
    // a whole-world ray tests every box: fewer rays among more boxes
    const std::vector<Segment> as = Segments(apen, fSide, std::max(ctRays * 100 / ctEntities, (INDEX)200), rng);
    snprintf(ach, sizeof(ach), "%d x %d rooms, whole world among %d boxes, CRT_COLLISIONBOX", ctSide, ctSide, ctEntities);
    PrintFigure(ach, RaysPerSecond(wo, as, CRT_COLLISIONBOX, FALSE), "rays/s", 0);
    wo.Clear();
  }
  return 0;
}
