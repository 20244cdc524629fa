616
%{
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>

#include <cmath>
#include <cstdlib>
%}

uses "Felmor/World/Global";
uses "Felmor/Effects/Particles/Particles";

%{
static const INDEX FIREWORKS_SPARKS = 128;

// The C library's generator, not the session's: the burst's look is not part of the game.
static FLOAT FireworksRandom(void)
{
  return ParticleRandom(rand());
}
%}

// A burst of 128 sparks each time it is triggered: a whizz, then the crackling and the sparks,
// which fly out from a point near it, slow down, fall and fade through a colour ramp. The sparks
// live in its emitter and are saved with it.
class CFireworks : CRationalEntity {
name "Fireworks";
thumbnail "Thumbnails\\Eruptor.tbn";
features "HasName", "IsTargetable";

properties:
  1 RANGE m_fRandomRadius "Random radius" = 50.0f,   // 0x26801
 10 CSoundObject m_soWhizz,                          // 0x2680A
 11 CSoundObject m_soFirecrackers,                   // 0x2680B
 12 FLOAT m_tmExploded = 0.0f,                       // 0x2680C
 20 CTString m_strName "Name" 'N' = "",              // 0x26814
 50 FLOAT m_tmLastAnimation = 0.0f,                  // 0x26832
  {
    CEmiter m_emEmiter;
  }

components:
  1 model   MODEL_MARKER        "Models\\Editor\\Axis.mdl",
  2 texture TEXTURE_MARKER      "Models\\Editor\\Vector.tex",
  3 sound   SOUND_WHIZZ         "SoundsMP\\Misc\\Whizz.wav",
  4 sound   SOUND_FIRECRACKERS  "SoundsMP\\Misc\\Firecrackers.wav",

functions:
  // The entity's data, then its emitter's.
  void Read_t(CTStream *istr)
  {
    CRationalEntity::Read_t(istr);
    m_emEmiter.Read_t(*istr);
  }

  void Write_t(CTStream *ostr)
  {
    CRationalEntity::Write_t(ostr);
    m_emEmiter.Write_t(*ostr);
  }

  // The sparks move in the ticks in which they are drawn, once a tick, slowing from about 60
  // units a second to 4 as gravity bends them down.
  void RenderParticles(void)
  {
    const FLOAT tmNow = _pTimer->CurrentTick();
    if (tmNow > m_tmLastAnimation) {
      m_emEmiter.em_vG = FLOAT3D(0.0f, -10.0f, 0.0f);
      m_emEmiter.AnimateParticles();
      m_tmLastAnimation = tmNow;
      for (INDEX i = 0; i < m_emEmiter.em_aepParticles.Count(); i++) {
        CEmittedParticle &ep = m_emEmiter.em_aepParticles[i];
        if (ep.ep_tmBirth < 0.0f) {
          continue;
        }
        const FLOAT tmAge = tmNow - ep.ep_tmBirth;
        const FLOAT fSpeed = tmAge < 6.0f ? 4.0f + std::pow(0.421f, tmAge) * 1.77f * 32.0f : 4.0f;
        ep.ep_vSpeed.SafeNormalize();
        ep.ep_vSpeed *= fSpeed;
      }
    }
    m_emEmiter.RenderParticles();
  }

  // 128 sparks from a random point near the entity, born over a tenth of a second, in one of
  // the 16 colour ramps.
  void Burst(void)
  {
    const FLOAT tmNow = _pTimer->CurrentTick();
    FLOAT3D vCenter = GetPlacement().pl_vPosition;
    for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
      vCenter(iAxis) += (FireworksRandom() - 0.5f) * m_fRandomRadius;
    }
    m_emEmiter.em_vG = FLOAT3D(0.0f, 0.0f, 0.0f);
    m_emEmiter.em_iGradientRow = (INDEX)(FRnd() * 16.0f);
    FRnd();   // drawn and not used: the session's sequence counts it
    m_emEmiter.em_colGlobal = 0xFFFFFFFF;
    m_tmExploded = tmNow;
    for (INDEX i = 0; i < FIREWORKS_SPARKS; i++) {
      const FLOAT tmBirth = tmNow + (i + FireworksRandom() - 0.5f) * CTimer::TickQuantum / FIREWORKS_SPARKS * 2.0f;
      const FLOAT tmLife = 4.0f + (FireworksRandom() - 0.5f) * 2.0f;
      const FLOAT fStretch = ((FireworksRandom() - 0.5f) * 0.25f + 1.0f) * 2.5f;
      FLOAT3D vSpeed;
      for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
        vSpeed(iAxis) = FireworksRandom() - 0.5f;
      }
      vSpeed.SafeNormalize();
      vSpeed *= 32.0f;
      const FLOAT fRotSpeed = (FireworksRandom() - 0.5f) * 360.0f;
      const FLOAT fRot = (FireworksRandom() - 0.5f) * 360.0f;
      m_emEmiter.AddParticle(vCenter, vSpeed, fRot, fRotSpeed, tmBirth, tmLife, fStretch, 0xFFFFFFFF);
    }
  }

procedures:
  // The whizz, then the crackling and the sparks.
  SpawnFireworks() {
    PlaySound(m_soWhizz, SOUND_WHIZZ, 0);
    autowait(GetSoundLength(SOUND_WHIZZ));
    PlaySound(m_soFirecrackers, SOUND_FIRECRACKERS, 0);
    Burst();
    return;
  }

  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_MARKER);
    SetModelMainTexture(TEXTURE_MARKER);
    en_pmoModelObject->StretchModel(FLOAT3D(4.0f, 4.0f, 4.0f));
    ModelChangeNotify();

    autowait(CTimer::TickQuantum);
    m_emEmiter.Initialize(this);
    m_emEmiter.em_iType = ET_FIREWORKS01;

    // a burst each trigger, also one that comes while a burst whizzes
    wait() {
      on (EBegin) : { resume; }
      on (ETrigger) : { call SpawnFireworks(); }
      otherwise () : { resume; }
    }
  }
};
