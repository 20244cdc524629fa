/*
 * Puts the particle module into a known state for a test and turns what the recorder wrote back
 * into values to compare. Texture files are copied into the installation before InitParticles
 * loads them, and function-level statics remember across tests what has been copied. A test then
 * places a mover, lets the session tick it, sets the view on a recorder and calls a drawer.
 * ExpectShapes first checks the pattern of the batches, then reads each particle line through
 * Parse to count squares and lines.
 */
#include "ParticleTestSupport.h"

#include "../Support/GameInstall.h"

#include <Engine/Base/FileName.h>
#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Brushes/RoomBuilder.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/LastPositions.h>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace felmortest {

#define PARTICLE_TEXTURE_ROW(to, strFile, bGradient) {&to, strFile, bGradient},
// Expands the module's own list, so order and names cannot drift from it. A row takes only the
// object's address, which is valid even before that object is constructed.
const std::vector<ParticleTextureRow> _aptrParticleTextures = {PARTICLE_TEXTURES(PARTICLE_TEXTURE_ROW)};
#undef PARTICLE_TEXTURE_ROW

void LayOutParticleTextures(void)
{
  static bool bLaidOut = false;
  if (bLaidOut) {
    return;
  }
  for (const ParticleTextureRow &ptr : _aptrParticleTextures) {
    ASSERT_TRUE(CopyGameData(ptr.ptr_strFile, InstallDir())) << "the data generator made no " << ptr.ptr_strFile;
  }
  // Reached only when every copy succeeded; a failed assertion returns earlier, and the next call
  // tries again.
  bLaidOut = true;
}

void LayOutGameFiles(const std::vector<std::string> &astrFiles)
{
  static std::set<std::string> setLaidOut;
  for (const std::string &strFile : astrFiles) {
    // insert reports true in second only for a name not seen before, so a repeated name costs no
    // copy.
    if (setLaidOut.insert(strFile).second) {
      ASSERT_TRUE(CopyGameData(strFile, InstallDir())) << "the data generator made no " << strFile;
    }
  }
}

void CTrailMover::PreMoving(void)
{
  // Must be taken before DoMoving changes the placement, so that the entity holds both ends of the
  // tick's step.
  en_plLastPlacement = en_plPlacement;
}

void CTrailMover::DoMoving(void)
{
  en_plPlacement.pl_vPosition += tm_vStep;
}

// as the engine's movers end their move
void CTrailMover::PostMoving(void)
{
  // Runs after the step, so the ring gets the new position: from x = 0 with a step of 1, the first
  // tick adds 1, not 0.
  if (en_plpLastPositions != NULL) {
    en_plpLastPositions->AddPosition(en_plPlacement.pl_vPosition);
  }
}

// The class record below points here, which is why the cast in Mover holds.
static CEntity *TrailMover_New(void)
{
  return new CTrailMover;
}

// Outside the game's range of class ids, as the probe's.
static CDLLEntityClass _decTrailMover = {NULL, 0, NULL, 0, NULL, 0, "TrailMover", "", 32001, &CMovableEntity_DLLClass,
                                         &TrailMover_New, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

Recorded Parse(const std::string &strParticle, FLOAT fRatio)
{
  Recorded r;
  FLOAT3D &v = r.r_vPos, &v2 = r.r_vPos2;
  FLOAT fRatioRecorded;
  // sscanf returns how many fields it converted. A line already fails at the first letter and
  // leaves r untouched, so the second format starts clean and must fill all 8 fields.
  if (sscanf(strParticle.c_str(), "square (%g,%g,%g) %g %g 0x%X %g", &v(1), &v(2), &v(3), &r.r_fSize, &r.r_fAngle,
             &r.r_col, &fRatioRecorded) == 7) {
    r.r_bSquare = true;
    EXPECT_EQ(fRatioRecorded, fRatio) << strParticle;
  } else {
    EXPECT_EQ(sscanf(strParticle.c_str(), "line (%g,%g,%g) (%g,%g,%g) %g 0x%X", &v(1), &v(2), &v(3), &v2(1), &v2(2),
                     &v2(3), &r.r_fSize, &r.r_col), 8)
        << strParticle;
  }
  return r;
}

FLOAT AsRecorded(FLOAT f)
{
  char ach[32];
  // Goes through the same six digits as the recorded text: 1234.5678 becomes 1234.57, which an
  // exact comparison can then match.
  snprintf(ach, sizeof(ach), "%g", f);
  return strtof(ach, NULL);
}

std::vector<Recorded> Particles(const ParticleRecorder &rec, FLOAT fRatio)
{
  std::vector<Recorded> ar;
  for (const ParticleBatch &bat : rec.Batches()) {
    const std::vector<Recorded> arBatch = Particles(bat, fRatio);
    ar.insert(ar.end(), arBatch.begin(), arBatch.end());
  }
  return ar;
}

std::vector<Recorded> Particles(const ParticleBatch &bat, FLOAT fRatio)
{
  std::vector<Recorded> ar;
  for (const std::string &str : bat.astrParticles) {
    ar.push_back(Parse(str, fRatio));
  }
  return ar;
}

void ExpectPattern(const ParticleRecorder &rec, const std::string &strCase)
{
  // a particle or a flush outside a batch has failed the test already, in the recorder
  EXPECT_EQ(avVertices.Count(), 0) << strCase;
  for (size_t i = 0; i < rec.Batches().size(); i++) {
    EXPECT_TRUE(rec.Batches()[i].bFlushed) << strCase << ", batch " << i;
  }
}

void ExpectShapes(const ParticleRecorder &rec, const std::vector<Shape> &ashShapes, const std::string &strCase)
{
  ExpectPattern(rec, strCase);
  // Stops here on a different count, as the loop indexes both lists with the same i.
  ASSERT_EQ(rec.Batches().size(), ashShapes.size()) << strCase;
  for (size_t i = 0; i < ashShapes.size(); i++) {
    const ParticleBatch &bat = rec.Batches()[i];
    const Shape &sh = ashShapes[i];
    INDEX ctSquares = 0, ctLines = 0;
    // Parse is used with its default ratio, so squares counted here must have a ratio of 1.
    for (const std::string &str : bat.astrParticles) {
      (Parse(str).r_bSquare ? ctSquares : ctLines)++;
    }
    EXPECT_EQ(bat.pto, sh.sh_pto) << strCase << ", batch " << i;
    EXPECT_EQ(bat.pbt, sh.sh_pbt) << strCase << ", batch " << i;
    EXPECT_EQ(ctSquares, sh.sh_ctSquares) << strCase << ", batch " << i;
    EXPECT_EQ(ctLines, sh.sh_ctLines) << strCase << ", batch " << i;
  }
}

void DrawerTest::SetUp(void)
{
  GameTest::SetUp();
  LayOutParticleTextures();
  // Seeded before InitParticles, which draws the tables from this generator; the other way round
  // they would differ from run to run of a test.
  srand(100);
  InitParticles();
  _ctFlameThrowerParticles = 0;
}

void DrawerTest::TearDown(void)
{
  CloseParticles();
  GameTest::TearDown();
}

CTrailMover *DrawerTest::Mover(const FLOAT3D &vStart, const FLOAT3D &vStep)
{
  CTrailMover *pen = (CTrailMover *)CreateOfRecord(_decTrailMover, CPlacement3D(vStart, ANGLE3D(0, 0, 0)));
  pen->SetPhysicsFlags(EPF_ISMOVABLE);
  // PreMoving sets this only from the first tick on; until then it must equal the start.
  pen->en_plLastPlacement = pen->en_plPlacement;
  pen->tm_vStep = vStep;
  pen->AddToMovers();
  return pen;
}

void DrawerTest::ViewAtTick(ParticleRecorder &rec, FLOAT fMip)
{
  rec.SetView(fMip, NULL, 0, TickTime(m_ctTicks), 0.0f);
}

void DrawerTest::ViewAt(ParticleRecorder &rec, FLOAT tmNow, FLOAT fMip)
{
  rec.SetView(fMip, NULL, 0, tmNow, 0.0f);
}

CEntity *DrawerTest::MakeRoom(const FLOATaabbox3D &box)
{
  return Hall(box);
}

}  // namespace felmortest
