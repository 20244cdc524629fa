#pragma once
// Shared set-up of the particle module's tests: the particle textures as the data generator made
// them, laid out in the installation once and loaded around each drawer test with tables drawn
// from a fixed seed; a mover that the session's ticks move one step per tick, so that its ring
// of last positions fills as in play; the recorded particles read back as numbers; and the
// pattern every drawer keeps.
//
//   TEST_F(DrawerTest, ...) {
//     CTrailMover *pen = Mover(FLOAT3D(0, 0, 0), FLOAT3D(1, 0, 0));   // 1 m a tick along x
//     Ticks(5);
//     ParticleRecorder rec;
//     ViewAtTick(rec);                                                  // the ticks' time, lerp 0
//     Particles_RocketTrail(pen, 1.0f);
//     ExpectShapes(rec, {{&_toRocketTrail, PBT_ADDITIVE, 6, 0}, {&_toVerticalGradient, PBT_ADDITIVE, 0, 2}}, "rocket");
//   }

#include "../Support/GameSession.h"
#include "../Support/ParticleRecorder.h"

#include <Engine/Physics/Movable.h>
#include <Felmor/Effects/Particles/Particles.h>

#include <string>
#include <vector>

namespace felmortest {

// A row of the module's list of particle textures, in its order.
struct ParticleTextureRow {
  CTextureObject *ptr_pto;
  const char *ptr_strFile;    // with backslashes, as the game writes names
  BOOL ptr_bGradient;
};
extern const std::vector<ParticleTextureRow> _aptrParticleTextures;

void LayOutParticleTextures(void);    // the data generator's particle textures, copied in once
// Files or folders of the data generator (named with "/"), each copied in once; fails the test
// for one the generator did not make.
void LayOutGameFiles(const std::vector<std::string> &astrFiles);

// Moved by its step in every tick's move, its ring of last positions (when it has one) taking
// the new position as movement gives it; a step of zero stands. The gravity is the test's.
class CTrailMover : public CMovableEntity {
public:
  FLOAT3D tm_vStep;
  void PreMoving(void) override;
  void DoMoving(void) override;
  void PostMoving(void) override;
};

// One recorded particle: a square's centre, or a line's two ends; a square's size or a line's
// width; a square's rotation; the colour.
struct Recorded {
  bool r_bSquare = false;
  FLOAT3D r_vPos, r_vPos2;
  FLOAT r_fSize = 0.0f, r_fAngle = 0.0f;
  COLOR r_col = 0;
};
// A square must have the height-to-width ratio fRatio (the flames' are 2).
Recorded Parse(const std::string &strParticle, FLOAT fRatio = 1.0f);
// A number as the recorder writes it (six significant digits), to compare with what it recorded.
FLOAT AsRecorded(FLOAT f);
std::vector<Recorded> Particles(const ParticleRecorder &rec, FLOAT fRatio = 1.0f);   // of every batch, in order
std::vector<Recorded> Particles(const ParticleBatch &bat, FLOAT fRatio = 1.0f);       // of one batch

// What a batch holds: its texture, its blending, and how many squares and lines.
struct Shape {
  CTextureObject *sh_pto;
  ParticleBlendType sh_pbt;
  INDEX sh_ctSquares, sh_ctLines;
};
// What every drawer keeps: each batch it opens ended by a flush, no particle outside a batch, no
// scratch vertices left behind.
void ExpectPattern(const ParticleRecorder &rec, const std::string &strCase);
// The batches as listed, in that pattern.
void ExpectShapes(const ParticleRecorder &rec, const std::vector<Shape> &ashShapes, const std::string &strCase);

class DrawerTest : public GameTest {
protected:
  void SetUp(void) override;
  void TearDown(void) override;
  CTrailMover *Mover(const FLOAT3D &vStart, const FLOAT3D &vStep);   // in the movers, not yet moved
  // the view the renderer would set, its tick the one the session stepped last (lerp 0), or
  // any time for drawers that keep no ring
  void ViewAtTick(ParticleRecorder &rec, FLOAT fMip = 0.0f);
  void ViewAt(ParticleRecorder &rec, FLOAT tmNow, FLOAT fMip = 0.0f);
  // The hall of the game's rig, by default a room of 16 x 8 x 16.
  CEntity *MakeRoom(const FLOATaabbox3D &box = FLOATaabbox3D(FLOAT3D(-8, 0, -8), FLOAT3D(8, 8, 8)));
};

}  // namespace felmortest
