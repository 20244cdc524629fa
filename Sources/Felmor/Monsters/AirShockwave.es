349
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/World/World.h>
#include <Felmor/World/Common/Common.h>

#include <cmath>

// the ring's push, units a second
#define SHOCKWAVE_PUSH 50.0f
// the ring's width at its start, the stretch its model has at width 1, and its model's height
#define SHOCKWAVE_START_WIDTH 0.1f
#define SHOCKWAVE_MODEL_HEIGHT 5.0f
%}

uses "Felmor/World/Global";

// The shockwave starts with the entity that caused it, the ring's height (it may be negative),
// the width (diameter) it reaches and its life in seconds.
event EAirShockwave {   // 0x15D0000
  CEntityPointer penLauncher,
  FLOAT fHeight,
  FLOAT fEndWidth,
  FLOAT fDuration,
};

// An expanding ring of air: it widens from almost nothing to its width over its life and fades
// out in the last part of it. Each tick the movable entities its edge crosses are pushed out and
// up at 50 units a second; it does no damage, and never pushes items, twisters, air elementals
// or other shockwaves.
class CAirShockwave : CMovableModelEntity {
name "AirShockwave";
thumbnail "";

properties:
  1 CEntityPointer m_penLauncher,                              // 0x15D01
  2 FLOAT m_fHeight = 0.0f,                                    // 0x15D02
  3 FLOAT m_fEndWidth = 0.0f,                                  // 0x15D03
  4 FLOAT m_tmStart = 0.0f,                                    // 0x15D04: the growth began
  5 FLOAT m_tmEnd = 0.0f,                                      // 0x15D05
  6 FLOAT m_fDuration = 0.0f,                                  // 0x15D06
  7 BOOL m_bStarted = FALSE,                                   // 0x15D07: the ring grows
  8 FLOAT m_tmLastRender = 0.0f,                               // 0x15D08
  9 FLOAT m_tmFadeStart = 0.0f,                                // 0x15D09
 10 FLOAT m_fFadeStartRatio = 0.6f,                            // 0x15D0A: of its life, before it fades
 20 FLOAT m_fStretchY = 0.0f,                                  // 0x15D14: the ring's height stretch
 21 FLOAT m_fStartStretch = 0.0f,                              // 0x15D15: its width stretch at the start
 22 FLOAT m_fEndStretch = 0.0f,                                // 0x15D16: and at the end
 25 FLOATaabbox3D m_boxHit = FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1)),   // 0x15D19: around its position
 30 BOOL m_bFading = FALSE,                                    // 0x15D1E
  {
    CStaticStackArray<CEntity *> m_apenNear;   // the entities near the ring, gathered anew each tick
  }

components:
  1 class   CLASS_BASIC_EFFECT      "Classes\\BasicEffect.ecl",                            // 0x15D01
 10 model   MODEL_SHOCKWAVE_BASE    "ModelsMP\\Enemies\\AirElemental\\ShockwaveBase.mdl",  // 0x15D0A
 11 model   MODEL_SHOCKWAVE         "ModelsMP\\Enemies\\AirElemental\\Shockwave.mdl",      // 0x15D0B
 12 texture TEXTURE_SHOCKWAVE       "ModelsMP\\Enemies\\AirElemental\\Twister.tex",        // 0x15D0C

functions:
  // The ring widens with the lerped time and, from the fade's start, turns transparent by its end.
  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    CAttachmentModelObject *pamo = en_pmoModelObject->GetAttachmentModel(0);
    const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
    if (m_bStarted && m_fDuration > 0.0f) {
      const FLOAT t = tmNow - m_tmStart;
      const FLOAT s = m_fStartStretch + (m_fEndStretch - m_fStartStretch) * t / m_fDuration;
      if (pamo != NULL) {
        pamo->amo_moModelObject.StretchModel(FLOAT3D(s, m_fStretchY, s));
      }
      if (t / m_fDuration > m_fFadeStartRatio && !m_bFading) {
        m_bFading = TRUE;
        m_tmFadeStart = tmNow;
      }
      m_tmLastRender = tmNow;
    }
    if (m_bFading && pamo != NULL) {
      const FLOAT fFadeTime = (1.0f - m_fFadeStartRatio) * m_fDuration;
      FLOAT fAlpha = fFadeTime > 0.0f ? std::max(0.0f, m_tmEnd - tmNow) / fFadeTime : 0.0f;
      fAlpha = std::min(fAlpha, 1.0f);
      CModelObject &mo = pamo->amo_moModelObject;
      mo.mo_colBlendColor = (mo.mo_colBlendColor & 0xFFFFFF00) | (UBYTE)(INDEX)(fAlpha * 255.0f);
    }
    return CMovableModelEntity::AdjustShadingParameters(vLightDirection, colLight, colAmbient);
  }

  // The band around the ring's edge at this tick: about twice as thick as the ring grows in a
  // tick, so an entity that stands still is caught on several ticks running.
  void TestForCollisionAndLaunchEntity(void)
  {
    const FLOAT tmNow = _pTimer->CurrentTick();
    const FLOAT f = (tmNow - m_tmStart) / m_fDuration;
    const FLOAT d = SHOCKWAVE_START_WIDTH + (m_fEndWidth - SHOCKWAVE_START_WIDTH) * f;
    const FLOAT b = m_fEndWidth * CTimer::TickQuantum / m_fDuration;
    const FLOAT3D vCenter = GetPlacement().pl_vPosition;
    const FLOATaabbox3D boxSearch(m_boxHit.Min() + vCenter, m_boxHit.Max() + vCenter);

    m_apenNear.PopAll();
    GetWorld()->FindEntitiesNearBox(boxSearch, m_apenNear);
    for (INDEX i = 0; i < m_apenNear.Count(); i++) {
      CEntity *pen = m_apenNear[i];
      const FLOAT r = (pen->GetPlacement().pl_vPosition - vCenter).Length();
      FLOATaabbox3D boxEntity;
      pen->GetBoundingBox(boxEntity);
      if (d / 2.0f - b < r && r < d / 2.0f + b && BoxesTouch(boxEntity, boxSearch)) {
        LaunchEntity(pen);
      }
    }
    CMovableModelEntity::PreMoving();
  }

  // Overlapping, touching included.
  static BOOL BoxesTouch(const FLOATaabbox3D &box1, const FLOATaabbox3D &box2)
  {
    for (INDEX i = 1; i <= 3; i++) {
      if (box1.Max()(i) < box2.Min()(i) || box2.Max()(i) < box1.Min()(i)) {
        return FALSE;
      }
    }
    return TRUE;
  }

  // Out from the centre and up, at least half as steeply as out; one at the very centre has no
  // outward direction and goes straight up.
  void LaunchEntity(CEntity *pen)
  {
    if (IsOfClass(pen, "AirElemental") || IsOfClass(pen, "Twister") || IsOfClass(pen, "AirShockwave") ||
        IsDerivedFromClass(pen, "Item") || !(pen->GetPhysicsFlags() & EPF_ISMOVABLE)) {
      return;
    }
    FLOAT3D v = pen->GetPlacement().pl_vPosition - GetPlacement().pl_vPosition;
    FLOAT r = v.Length();
    if (r == 0.0f) {
      ((CMovableEntity *)pen)->GiveImpulseTranslationAbsolute(FLOAT3D(0.0f, SHOCKWAVE_PUSH, 0.0f));
      return;
    }
    if (v(2) < r / 2.0f) {
      v(2) = r / 2.0f;
      r = v.Length();
    }
    ((CMovableEntity *)pen)->GiveImpulseTranslationAbsolute(v / r * SHOCKWAVE_PUSH);
  }

procedures:
  Main(EAirShockwave eShockwave) {
    m_penLauncher = eShockwave.penLauncher;
    m_fHeight = eShockwave.fHeight;
    m_fEndWidth = eShockwave.fEndWidth;
    m_fDuration = eShockwave.fDuration;
    // a life that is not a number would never end
    if (std::isnan(m_fDuration)) {
      m_fDuration = 0.0f;
    }
    m_fStretchY = m_fHeight / SHOCKWAVE_MODEL_HEIGHT;
    m_fStartStretch = 1.0f;
    m_fEndStretch = m_fEndWidth / SHOCKWAVE_START_WIDTH;
    const FLOAT w = m_fEndWidth / 2.0f, h = m_fHeight;
    m_boxHit = FLOATaabbox3D(FLOAT3D(std::min(-w, w), std::min(h, 0.0f), std::min(-w, w)),
                             FLOAT3D(std::max(-w, w), std::max(h, 0.0f), std::max(-w, w)));

    InitAsModel();
    SetPhysicsFlags(0x21);
    SetCollisionFlags(0x3F0FC02);
    SetFlags(GetFlags() | ENF_TRANSPARENTTORAYS);
    SetModel(MODEL_SHOCKWAVE_BASE);
    AddAttachmentToModel(this, *en_pmoModelObject, 0, MODEL_SHOCKWAVE, TEXTURE_SHOCKWAVE, 0, 0, 0);
    en_pmoModelObject->StretchModel(FLOAT3D(1.0f, 1.0f, 1.0f));
    ModelChangeNotify();
    CAttachmentModelObject *pamo = en_pmoModelObject->GetAttachmentModel(0);
    if (pamo != NULL) {
      pamo->amo_moModelObject.StretchModel(FLOAT3D(1.0f, m_fStretchY, 1.0f));
    }

    autowait(CTimer::TickQuantum);
    m_tmStart = _pTimer->CurrentTick();
    m_tmEnd = m_tmStart + m_fDuration;
    m_tmLastRender = m_tmStart;
    m_bStarted = TRUE;

    // a life of 0 or less ends here, before any push
    while (_pTimer->CurrentTick() < m_tmEnd) {
      autowait(CTimer::TickQuantum);
      TestForCollisionAndLaunchEntity();
    }
    Destroy();
    return;
  }
};
