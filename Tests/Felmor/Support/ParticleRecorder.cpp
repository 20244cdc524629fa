// The particle drawing interface of the engine, recorded: these definitions stand in for the
// engine's in a program that is built with them.

#include "ParticleRecorder.h"

#include <Engine/Base/Timer.h>
#include <Engine/Math/Geometry.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

namespace felmortest {

// The Particle_ functions are free functions, so this pointer is their only way to the test's
// recorder; the last one constructed takes the calls.
static ParticleRecorder *_pprCurrent = nullptr;

ParticleRecorder::ParticleRecorder(void)
{
  _pprCurrent = this;
}

ParticleRecorder::~ParticleRecorder(void)
{
  if (_pprCurrent == this) {
    _pprCurrent = nullptr;
  }
}

ParticleRecorder *ParticleRecorder::Current(void)
{
  return _pprCurrent;
}

// The view values are handed out by the getters below, but time and lerp go to the engine's shared
// timer and stay there after the recorder is gone.
void ParticleRecorder::SetView(FLOAT fMipFactor, CEntity *penViewer, ULONG ulDrawPortID, FLOAT tmCurrentTick,
                               FLOAT fLerp)
{
  pr_fMipFactor = fMipFactor;
  pr_penViewer = penViewer;
  pr_ulDrawPortID = ulDrawPortID;
  _pTimer->SetCurrentTick(tmCurrentTick);
  _pTimer->SetLerp(fLerp);
}

// Declared apart from its definition to carry the format attribute, which has the compiler check
// the arguments against the format.
static std::string Text(const char *strFormat, ...) __attribute__((format(printf, 1, 2)));
static std::string Text(const char *strFormat, ...)
{
  char ach[512];
  va_list args;
  va_start(args, strFormat);
  // Longer text is cut to 511 characters and the closing zero.
  vsnprintf(ach, sizeof(ach), strFormat, args);
  va_end(args);
  return ach;
}

static std::string Point(const FLOAT3D &v)
{
  // Engine vectors count from 1. %g drops trailing zeros, so the point 1, 2.5, 0 reads
  // "(1,2.5,0)".
  return Text("(%g,%g,%g)", v(1), v(2), v(3));
}

// The recorder that takes a call; a call without one fails the test that made it.
static ParticleRecorder &Recorder(const char *strCall)
{
  ParticleRecorder *ppr = ParticleRecorder::Current();
  if (ppr == nullptr) {
    ADD_FAILURE() << strCall << " without a particle recorder";
    // a recorder of its own for the stray calls, which is nobody's current one
    static ParticleRecorder *pprStray = nullptr;
    // The constructor makes the stray recorder current, so the pointer is cleared again; otherwise
    // the next call would find a recorder and pass unnoticed.
    if (pprStray == nullptr) {
      pprStray = new ParticleRecorder;
      _pprCurrent = nullptr;
    }
    ppr = pprStray;
  }
  ppr->pr_astrCalls.push_back(strCall);
  return *ppr;
}

// The open batch; a particle outside one fails the test.
static ParticleBatch &OpenBatch(ParticleRecorder &pr, const char *strCall)
{
  // The open batch is the last one, as long as it is not flushed.
  if (pr.pr_abatBatches.empty() || pr.pr_abatBatches.back().bFlushed) {
    ADD_FAILURE() << strCall << " outside a batch";
    // Gives the caller a batch to write to after the failure; it stays open, so further stray
    // particles gather in it without failing again.
    pr.pr_abatBatches.emplace_back();
  }
  return pr.pr_abatBatches.back();
}

}  // namespace felmortest

using namespace felmortest;

FLOAT Particle_GetMipFactor(void)
{
  // Queries are logged like the drawing calls, so pr_astrCalls holds both in the order they were
  // made.
  return Recorder("Particle_GetMipFactor").pr_fMipFactor;
}

CEntity *Particle_GetViewer(void)
{
  return Recorder("Particle_GetViewer").pr_penViewer;
}

ULONG Particle_GetDrawPortID(void)
{
  return Recorder("Particle_GetDrawPortID").pr_ulDrawPortID;
}

void Particle_PrepareTexture(CTextureObject *pto, enum ParticleBlendType pbt)
{
  ParticleRecorder &pr = Recorder("Particle_PrepareTexture");
  // A new batch begins even if the last was not flushed; that one then gets no more particles and
  // keeps bFlushed false.
  pr.pr_abatBatches.emplace_back();
  pr.pr_abatBatches.back().pto = pto;
  pr.pr_abatBatches.back().pbt = pbt;
}

void Particle_SetTexturePart(INDEX mexWidth, INDEX mexHeight, INDEX iCol, INDEX iRow)
{
  ParticleRecorder &pr = Recorder("Particle_SetTexturePart");
  // Kept on the recorder as well, where the last part chosen can be read whether or not a batch
  // was open. Within a batch a later choice replaces the earlier one.
  pr.pr_strTexturePart = Text("%d %d %d %d", mexWidth, mexHeight, iCol, iRow);
  // selecting a part outside a batch is allowed: it belongs to no batch then
  if (!pr.pr_abatBatches.empty() && !pr.pr_abatBatches.back().bFlushed) {
    pr.pr_abatBatches.back().strTexturePart = pr.pr_strTexturePart;
  }
}

void Particle_RenderSquare(const FLOAT3D &vPos, FLOAT fSize, FLOAT fAngle, COLOR col, FLOAT fYRatio)
{
  ParticleRecorder &pr = Recorder("Particle_RenderSquare");
  // Position, size, angle, colour and y ratio in that order, for example "square (1,2,3) 0.5 0
  // 0xFF0000FF 1".
  OpenBatch(pr, "Particle_RenderSquare").astrParticles.push_back(
      Text("square %s %g %g 0x%08X %g", Point(vPos).c_str(), fSize, fAngle, col, fYRatio));
}

void Particle_RenderLine(const FLOAT3D &vPos0, const FLOAT3D &vPos1, FLOAT fWidth, COLOR col)
{
  ParticleRecorder &pr = Recorder("Particle_RenderLine");
  OpenBatch(pr, "Particle_RenderLine").astrParticles.push_back(
      Text("line %s %s %g 0x%08X", Point(vPos0).c_str(), Point(vPos1).c_str(), fWidth, col));
}

void Particle_RenderQuad3D(const FLOAT3D &vPos0, const FLOAT3D &vPos1, const FLOAT3D &vPos2, const FLOAT3D &vPos3,
                           COLOR col)
{
  ParticleRecorder &pr = Recorder("Particle_RenderQuad3D");
  OpenBatch(pr, "Particle_RenderQuad3D").astrParticles.push_back(
      Text("quad %s %s %s %s 0x%08X", Point(vPos0).c_str(), Point(vPos1).c_str(), Point(vPos2).c_str(),
           Point(vPos3).c_str(), col));
}

void Particle_Sort(BOOL b3D)
{
  ParticleRecorder &pr = Recorder("Particle_Sort");
  // Marks the batch only: the particles stay in the order they were drawn, and b3D is not
  // recorded.
  OpenBatch(pr, "Particle_Sort").bSorted = true;
}

void Particle_Flush(void)
{
  ParticleRecorder &pr = Recorder("Particle_Flush");
  // Closes the batch but leaves it in the list for the test to read. A second flush, or a particle
  // drawn before the next Particle_PrepareTexture, fails the test.
  OpenBatch(pr, "Particle_Flush").bFlushed = true;
}
