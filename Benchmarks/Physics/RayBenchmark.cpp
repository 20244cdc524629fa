// Times ray casts in an N x N level of 10 m rooms joined through doorway-wide portals, two
// movable boxes standing in each room: rays from an origin entity through the sectors and
// portals, as sight checks (CRT_NONE) and as hit-scan (CRT_COLLISIONBOX), with the mean number
// of sectors a ray visits; and whole-world rays among 100, 1000 and 10000 boxes. Segments are
// seeded random, up to 30 m long. Each figure is the median of 5 runs after a warm-up; the
// result is one line with the commit and the machine.
// Usage: RayBenchmark [rooms on a side]  (default 8)

#include "BenchmarkCommandLine.h"
#include "BenchmarkTiming.h"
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

// The level's zoning brush: N x N rooms, each joined to its neighbours.
static void Level(CWorld &wo, INDEX ctSide)
{
  CEntity *penRooms = enttest::Create(wo, "Room");
  penRooms->Initialize(EVoid());
  std::vector<CBrushSector *> apbsc;
  for (INDEX iX = 0; iX < ctSide; iX++) {
    for (INDEX iZ = 0; iZ < ctSide; iZ++) {
      apbsc.push_back(&roomtest::AddBox(penRooms->en_pbrBrush, FLOAT3D(iX * fRoom, 0, iZ * fRoom),
                                        FLOAT3D((iX + 1) * fRoom, fRoom, (iZ + 1) * fRoom)));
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
  penRooms->en_pbrBrush->CalculateBoundingBoxes();
  wo.wo_baBrushes->LinkPortalsAndSectors();
}

struct Segment {
  CEntity *pen;
  FLOAT3D vFrom, vTo;
};

// Rays from the boxes to random points up to 30 m away, inside the level.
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

// Sectors a ray from an entity visits, on average: those marked once it is cast.
static double MeanSectorsVisited(CWorld &wo, const std::vector<Segment> &as)
{
  CBrushMip *pbm = wo.wo_cenEntities[0].en_pbrBrush->GetFirstMip();
  double dSectors = 0;
  for (const Segment &s : as) {
    CCastRay cr(s.pen, s.vFrom, s.vTo);
    wo.CastRay(cr);
    for (INDEX i = 0; i < pbm->bm_abscSectors.Count(); i++) {
      dSectors += (pbm->bm_abscSectors[i].bsc_ulFlags & BSCF_RAYTESTED) ? 1 : 0;
    }
  }
  return dSectors / as.size();
}

int main(int argc, char **argv)
{
  const char *strUsage = "Usage: RayBenchmark [rooms on a side]   (default 8; medians of 5 runs)\n";
  CheckCommandLine(argc, argv, 1, strUsage);
  const INDEX ctSide = argc > 1 ? CountArgument(argv[1], strUsage) : 8;
  enttest::StartEntityParts();
  restest::WriteInstallFile("Models/Body.mdl", restest::AdatBytes({}));
  std::mt19937 rng(29);
  const FLOAT fSide = ctSide * fRoom;
  std::string strLine = "RayBenchmark commit " + FirstLine("git -C " ZE_SOURCE_DIR " rev-parse --short HEAD") +
                        ", machine " + FirstLine("uname -n") + " (" +
                        FirstLine("grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'") + ")";
  char ach[200];
  {
    CWorld wo;
    Level(wo, ctSide);
    std::uniform_real_distribution<FLOAT> distIn(1.0f, fRoom - 1.0f);
    std::vector<CEntity *> apen;
    for (INDEX iX = 0; iX < ctSide; iX++) {
      for (INDEX iZ = 0; iZ < ctSide; iZ++) {
        for (INDEX i = 0; i < 2; i++) {
          apen.push_back(Box(wo, FLOAT3D(iX * fRoom + distIn(rng), 0, iZ * fRoom + distIn(rng))));
        }
      }
    }
    const std::vector<Segment> as = Segments(apen, fSide, ctRays, rng);
    snprintf(ach, sizeof(ach), "; %d x %d rooms, %d boxes: from an entity CRT_NONE %.0f rays/s, CRT_COLLISIONBOX %.0f rays/s, "
             "%.1f sectors a ray", ctSide, ctSide, (int)apen.size(), RaysPerSecond(wo, as, CRT_NONE, TRUE),
             RaysPerSecond(wo, as, CRT_COLLISIONBOX, TRUE), MeanSectorsVisited(wo, as));
    strLine += ach;
    wo.Clear();
  }
  strLine += "; whole world CRT_COLLISIONBOX";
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
    snprintf(ach, sizeof(ach), " %d boxes %.0f rays/s%s", ctEntities, RaysPerSecond(wo, as, CRT_COLLISIONBOX, FALSE),
             ctEntities < 10000 ? "," : "");
    strLine += ach;
    wo.Clear();
  }
  printf("%s\n", strLine.c_str());
  return 0;
}
