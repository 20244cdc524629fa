// The emitter: particles that keep their own position, speed and rotation, moved once a game
// tick and drawn between the last two ticks; and its three drawers.

#include <Felmor/Effects/Particles/Particles.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Physics/Movable.h>

#include <algorithm>

namespace {

void WriteVector_t(CTStream &strm, const FLOAT3D &v)
{
  strm << v(1) << v(2) << v(3);
}

void ReadVector_t(CTStream &strm, FLOAT3D &v)
{
  strm >> v(1) >> v(2) >> v(3);
}

// How far through its life a particle is at tNow; a life of 0 or less is over.
FLOAT AgeRatio(const CEmittedParticle &ep, FLOAT tNow)
{
  return ep.ep_tmLife > 0.0f ? (tNow - ep.ep_tmBirth) / ep.ep_tmLife : 1.0f;
}

// Each live particle as one square at its place between the last two ticks, in one batch that
// the caller prepared; colour and radius from the drawer, with the age ratio and the time.
template<class Draw>
void DrawEmitted(CEmiter &em, Draw draw)
{
  const FLOAT tNow = _pTimer->GetLerpedCurrentTick();
  const FLOAT f = _pTimer->tm_fLerp;
  for (INDEX i = 0; i < em.em_aepParticles.Count(); i++) {
    const CEmittedParticle &ep = em.em_aepParticles[i];
    if (ep.ep_tmBirth < 0.0f) {
      continue;
    }
    const FLOAT3D vPos = LerpWithEnds(ep.ep_vLastPos, ep.ep_vPos, f);
    const FLOAT fRot = LerpWithEnds(ep.ep_fLastRot, ep.ep_fRot, f);
    COLOR col;
    FLOAT fRadius;
    draw(ep, tNow, col, fRadius);
    Particle_RenderSquare(vPos, fRadius, fRot, col, 1.0f);
  }
  Particle_Flush();
}

}  // namespace

void CEmittedParticle::Write_t(CTStream &strm)
{
  WriteVector_t(strm, ep_vLastPos);
  WriteVector_t(strm, ep_vPos);
  strm << ep_fLastRot << ep_fRot << ep_fRotSpeed;
  WriteVector_t(strm, ep_vSpeed);
  strm << ep_colLastColor << ep_colColor << ep_tmBirth << ep_tmLife << ep_fStretch;
}

void CEmittedParticle::Read_t(CTStream &strm)
{
  ReadVector_t(strm, ep_vLastPos);
  ReadVector_t(strm, ep_vPos);
  strm >> ep_fLastRot >> ep_fRot >> ep_fRotSpeed;
  ReadVector_t(strm, ep_vSpeed);
  strm >> ep_colLastColor >> ep_colColor >> ep_tmBirth >> ep_tmLife >> ep_fStretch;
}

CEmiter::CEmiter(void)
{
  em_aepParticles.SetAllocationStep(EMITTER_ALLOCATION_STEP);
}

void CEmiter::Initialize(CEntity *penOwner)
{
  em_vG = GetGravity(penOwner);
  em_bInitialized = TRUE;
  em_tmStart = _pTimer->CurrentTick();
  em_iGradientRow = 0;
}

FLOAT3D CEmiter::GetGravity(CEntity *pen)
{
  if (pen->GetPhysicsFlags() & EPF_ISMOVABLE) {
    CMovableEntity *penMovable = (CMovableEntity *)pen;
    return penMovable->en_vGravityDir * penMovable->en_fGravityAcceleration;
  }
  return FLOAT3D(0.0f, -10.0f, 0.0f);
}

void CEmiter::AddParticle(FLOAT3D vPos, FLOAT3D vSpeed, FLOAT fRot, FLOAT fRotSpeed, FLOAT tmBirth, FLOAT tmLife,
                          FLOAT fStretch, COLOR colColor)
{
  CEmittedParticle &ep = em_aepParticles.Push();
  ep.ep_vLastPos = vPos;
  ep.ep_vPos = vPos;
  ep.ep_fLastRot = fRot;
  ep.ep_fRot = fRot;
  ep.ep_fRotSpeed = fRotSpeed;
  ep.ep_vSpeed = vSpeed;
  ep.ep_colLastColor = colColor;
  ep.ep_colColor = colColor;
  ep.ep_tmBirth = tmBirth;
  ep.ep_tmLife = tmLife;
  ep.ep_fStretch = fStretch;
}

void CEmiter::AnimateParticles(void)
{
  const FLOAT tmNow = _pTimer->CurrentTick();
  const FLOAT dt = CTimer::TickQuantum;
  INDEX i = 0;
  while (i < em_aepParticles.Count()) {
    CEmittedParticle &ep = em_aepParticles[i];
    if (ep.ep_tmBirth < 0.0f) {
      i++;
      continue;
    }
    if (tmNow > ep.ep_tmBirth + ep.ep_tmLife) {
      // the last one takes the slot, which is looked at again
      ep = em_aepParticles[em_aepParticles.Count() - 1];
      em_aepParticles.Pop();
      continue;
    }
    ep.ep_vLastPos = ep.ep_vPos;
    ep.ep_vSpeed += em_vG * dt;
    ep.ep_vPos += ep.ep_vSpeed * dt;
    ep.ep_fLastRot = ep.ep_fRot;
    ep.ep_fRot += ep.ep_fRotSpeed * dt;
    ep.ep_colLastColor = ep.ep_colColor;
    i++;
  }
}

void CEmiter::RenderParticles(void)
{
  switch (em_iType) {
  case ET_AIR_ELEMENTAL_BLOW: Particles_AirElementalBlow(*this); break;
  case ET_SUMMONER_STAFF: Particles_SummonerStaff(*this); break;
  case ET_FIREWORKS01: Particles_Fireworks01(*this); break;
  default: break;
  }
}

void CEmiter::Write_t(CTStream &strm)
{
  if (!em_bInitialized) {
    return;
  }
  strm.WriteID_t("EMT0");
  strm << (INDEX)em_aepParticles.Count();
  strm << em_iType << em_tmStart << em_fReserved;
  WriteVector_t(strm, em_vG);
  strm << em_colGlobal << em_iGradientRow;
  for (INDEX i = 0; i < em_aepParticles.Count(); i++) {
    em_aepParticles[i].Write_t(strm);
  }
}

void CEmiter::Read_t(CTStream &strm)
{
  // an owner saved with an uninitialised emitter, or one at the end of its stream, holds none
  if (strm.GetStreamSize() - strm.GetPos_t() < 4 || strm.PeekID_t() != CChunkID("EMT0")) {
    return;
  }
  strm.ExpectID_t("EMT0");
  INDEX ct;
  strm >> ct;
  // a count the stream cannot hold is damaged data too: nothing is allocated for it
  const SLONG slLeft = strm.GetStreamSize() - strm.GetPos_t();
  if (ct < 0 || ct > MAX_EMITTED_PARTICLES || (SQUAD)ct * 68 + 32 > slLeft) {
    ThrowF_t("Invalid emitter particle count");
  }
  // read whole before anything changes, so that a stream that ends early leaves the emitter
  INDEX iType, iGradientRow;
  FLOAT tmStart, fReserved;
  FLOAT3D vG;
  COLOR colGlobal;
  strm >> iType >> tmStart >> fReserved;
  ReadVector_t(strm, vG);
  strm >> colGlobal >> iGradientRow;
  CStaticStackArray<CEmittedParticle> aep;
  // room in whole steps, made at once
  aep.SetAllocationStep(std::max((ct + EMITTER_ALLOCATION_STEP - 1) / EMITTER_ALLOCATION_STEP, (INDEX)1) *
                        EMITTER_ALLOCATION_STEP);
  if (ct > 0) {
    aep.Push(ct);
  }
  aep.SetAllocationStep(EMITTER_ALLOCATION_STEP);
  for (INDEX i = 0; i < ct; i++) {
    aep[i].Read_t(strm);
  }
  em_bInitialized = TRUE;
  em_iType = iType;
  em_tmStart = tmStart;
  em_fReserved = fReserved;
  em_vG = vG;
  em_colGlobal = colGlobal;
  em_iGradientRow = iGradientRow;
  em_aepParticles = aep;
}

// ---------------------------------------------------------------------------------------------
// The drawers

void Particles_AirElementalBlow(CEmiter &em)
{
  Particle_PrepareTexture(&_toTwister, PBT_ALPHA_BLEND);
  DrawEmitted(em, [](const CEmittedParticle &ep, FLOAT tNow, COLOR &col, FLOAT &fRadius) {
    // the birth time picks the cell and the shade, by its product in FLOAT; one past 32 bits is
    // wrapped, not cut
    const INDEX d = ParticleModulo(ep.ep_tmBirth * 123345.0f, PARTICLE_TABLE_SIZE);
    Particle_SetTexturePart(128, 128, d % 3 + 1, 0);
    const FLOAT a = Clamp(AgeRatio(ep, tNow), 0.0f, 1.0f);
    const COLOR colShade = ParticleGradient(_toTwisterGradient, (INDEX)((afStarsPositions[d](3) + 0.5f) * 1024.0f));
    const COLOR colAge = ParticleGradient(_toTwisterGradient, (INDEX)std::min(a * 1024.0f, 1023.0f));
    col = (colShade & 0xFFFFFF00) | (UBYTE)(0.75f * (colAge & 0xFF));
    fRadius = (1.5f * a + 1.5f) * ep.ep_fStretch;
  });
}

void Particles_SummonerStaff(CEmiter &em)
{
  PrepareWholeTexture(_toStar01, PBT_ADDITIVE_ALPHA);
  DrawEmitted(em, [](const CEmittedParticle &ep, FLOAT tNow, COLOR &col, FLOAT &fRadius) {
    // a saved particle whose times are not numbers is no way along: it takes the last texel
    const FLOAT fRatio = AgeRatio(ep, tNow) * 255.0f;
    col = ParticleGradient(_toSummonerStaffGradient, (INDEX)(std::isnan(fRatio) ? 255.0f : Clamp(fRatio, 0.0f, 255.0f)));
    fRadius = ep.ep_fStretch;
  });
}

void Particles_Fireworks01(CEmiter &em)
{
  PrepareWholeTexture(_toStar01, PBT_ADDITIVE_ALPHA);
  const INDEX iRow = em.em_iGradientRow;
  const COLOR colGlobal = em.em_colGlobal;
  DrawEmitted(em, [&](const CEmittedParticle &ep, FLOAT tNow, COLOR &col, FLOAT &fRadius) {
    // the ramp runs twice over the life; a spark drawn before its birth takes the ramp's start,
    // one of no life (no finite ramp) the start too
    const FLOAT fRamp = (tNow - ep.ep_tmBirth) * 2.0f / ep.ep_tmLife * 255.0f;
    const INDEX k = fRamp < 0.0f ? 0 : ParticleModulo(fRamp, 255);
    col = MulColors(_toFireworks01Gradient.GetData()->GetTexel(k, iRow), MulColors(ep.ep_colColor, colGlobal));
    fRadius = ep.ep_fStretch;
  });
}
