504
%{
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/World/World.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
%}

uses "Engine/Light/LightSource";
uses "Engine/Physics/MovableModelEntity";
uses "Felmor/World/Common/Common";
uses "Felmor/World/Global";
uses "Felmor/Level/MovingBrush";
uses "Felmor/Effects/Particles/Particles";

// Sets an entity on fire, or refreshes the fire that burns on it.
event EFlame {   // 0x1F80000
  CEntityPointer penOwner,
  CEntityPointer penAttach,
};
// bNow puts the flame out at once; otherwise only its particles fade.
event EStopFlaming {   // 0x1F80001
  BOOL bNow,
};

%{
#define FLAME_BURN_TIME 7.5f     // after the last ignition
#define FLAME_SPOTS_MAX 6        // burning spots on a brush polygon
#define FLAME_SPOT_TRIES 20

// Lungs cannot breathe in the content: water, which puts a flame out. The content is the one the
// move has just found.
static BOOL IsUnderWater(CEntity *pen, INDEX iContent)
{
  // a saved game's index is checked before it indexes
  CWorld *pwo = pen->GetWorld();
  if (iContent < 0 || iContent >= pwo->wo_actContentTypes.Count()) {
    return FALSE;
  }
  return !(pwo->wo_actContentTypes[iContent].ct_ulFlags & 1);
}

// The burning spots, by number.
static FLOAT3D CFlame::*const _avSpots[10] = {
  &CFlame::m_vPos01, &CFlame::m_vPos02, &CFlame::m_vPos03, &CFlame::m_vPos04, &CFlame::m_vPos05,
  &CFlame::m_vPos06, &CFlame::m_vPos07, &CFlame::m_vPos08, &CFlame::m_vPos09, &CFlame::m_vPos10,
};
%}

// The fire burning on a creature, a player or a patch of a brush: it hurts what it burns four
// times a second, lights the place, and goes out 7.5 s after the last ignition.
class CFlame : CMovableModelEntity {
name "Flame";
thumbnail "";
features "CanBePredictable";

properties:
  1 CEntityPointer m_penOwner,                       // who set the fire, credited with the damage
  2 CEntityPointer m_penAttach,                      // what burns, also the parent
  5 BOOL m_bLoop = FALSE,                            // still burning
  8 FLOAT3D m_vReserved = FLOAT3D(0, 0, 0),
 10 CSoundObject m_soFire,
 20 FLOAT m_tmStart = 0.0f,                          // the last ignition
 21 FLOAT m_fDamageToApply = 0.0f,                   // damage over one burn
 22 FLOAT m_fDamageStep = 0.0f,                      // strength against the first ignition
 23 FLOAT m_fAppliedDamage = 0.0f,
 24 FLOAT m_tmFirstStart = 0.0f,
 29 INDEX m_ctFlames = 0,                            // burning spots on a brush
 30 FLOAT3D m_vPos01 = FLOAT3D(0, 0, 0),             // the spots, in the burning entity's frame
 31 FLOAT3D m_vPos02 = FLOAT3D(0, 0, 0),
 32 FLOAT3D m_vPos03 = FLOAT3D(0, 0, 0),
 33 FLOAT3D m_vPos04 = FLOAT3D(0, 0, 0),
 34 FLOAT3D m_vPos05 = FLOAT3D(0, 0, 0),
 35 FLOAT3D m_vPos06 = FLOAT3D(0, 0, 0),
 36 FLOAT3D m_vPos07 = FLOAT3D(0, 0, 0),
 37 FLOAT3D m_vPos08 = FLOAT3D(0, 0, 0),
 38 FLOAT3D m_vPos09 = FLOAT3D(0, 0, 0),
 39 FLOAT3D m_vPos10 = FLOAT3D(0, 0, 0),
 40 FLOAT3D m_vPlaneNormal = FLOAT3D(0, 0, 0),       // of the burning polygon
 51 BOOL m_bBurningBrush = FALSE,
 52 FLOAT m_tmDeathParticlesStart = 1000000.0f,      // the particles fade from then
  {
    CLightSource m_lsLightSource;
  }

components:
  1 class   CLASS_LIGHT     "Classes\\Light.ecl",
 10 model   MODEL_FLAME     "ModelsMP\\Effects\\Flame\\Flame.mdl",
 11 texture TEXTURE_FLAME   "ModelsMP\\Effects\\Flame\\Flame.tex",
 12 sound   SOUND_FLAME     "SoundsMP\\Fire\\Burning.wav",

functions:
  void Precache(void)
  {
    PrecacheModel(MODEL_FLAME);
    PrecacheTexture(TEXTURE_FLAME);
    PrecacheSound(SOUND_FLAME);
  }

  // The light is not saved with the entity: it is built again from the properties.
  void Read_t(CTStream *istr)
  {
    CMovableModelEntity::Read_t(istr);
    SetupLightSource();
  }

  CLightSource *GetLightSource(void)
  {
    if (IsPredictor()) {
      return NULL;
    }
    return &m_lsLightSource;
  }

  // A saved game may bring the flame back without its owner.
  void AddDependentsToPrediction(void)
  {
    if (m_penOwner != NULL) {
      m_penOwner->AddToPrediction();
    }
  }

  // Water puts the fire out; the flame stays among the movers to keep following its parent.
  void PostMoving(void)
  {
    CMovableModelEntity::PostMoving();
    if (IsUnderWater(this, en_iDnContent)) {
      EStopFlaming esf;
      esf.bNow = TRUE;
      SendEvent(esf);
    }
    en_ulFlags &= ~ENF_ATREST;
    en_plLastPlacement = GetPlacement();
  }

  void SetupLightSource(void)
  {
    CLightSource lsNew;
    lsNew.ls_ulFlags = LSF_NONPERSISTENT | LSF_DYNAMIC;
    if (m_bBurningBrush) {
      const FLOAT fRnd = (FLOAT)(rand() / 2147483648.0);
      lsNew.ls_rHotSpot = 0.2f;
      lsNew.ls_rFallOff = 4.0f;
      lsNew.ls_colColor = HSVToColor((UBYTE)((INDEX)((fRnd - 0.5f) * 28.0f + 25.0f) & 0xFF), 166, 48);
    } else {
      lsNew.ls_rHotSpot = 0.5f;
      lsNew.ls_rFallOff = 6.0f;
      lsNew.ls_colColor = 0x8F8F5000;
    }
    lsNew.ls_plftLensFlare = NULL;
    lsNew.ls_paoAnimation = NULL;
    m_lsLightSource.ls_penEntity = this;
    m_lsLightSource.SetLightSource(lsNew);
  }

  // The point taken in the polygon's plane: the axis the plane faces most is dropped, and the
  // edges crossing the ray along the first remaining axis are counted.
  BOOL IsPointInsidePolygon(const FLOAT3D &vPos, CBrushPolygon *pbpo)
  {
    const FLOAT3D vNormal = pbpo->bpo_pbplPlane->bpl_plAbsolute.Normal();
    const FLOAT fX = std::fabs(vNormal(1)), fY = std::fabs(vNormal(2)), fZ = std::fabs(vNormal(3));
    INDEX iU, iV;
    if (fZ > fX && fZ > fY) {
      iU = 1; iV = 2;
    } else if (fY > fX) {
      iU = 3; iV = 1;
    } else {
      iU = 2; iV = 3;
    }
    const FLOAT u = vPos(iU), v = vPos(iV);
    INDEX ctCrossings = 0;
    for (INDEX i = 0; i < pbpo->bpo_abpePolygonEdges.Count(); i++) {
      CBrushVertex *pbvx0, *pbvx1;
      pbpo->bpo_abpePolygonEdges[i].GetVertices(pbvx0, pbvx1);
      const FLOAT3D &v0 = pbvx0->bvx_vAbsolute, &v1 = pbvx1->bvx_vAbsolute;
      const BOOL bAbove0 = v0(iV) > v, bAbove1 = v1(iV) > v;
      if (bAbove0 == bAbove1) {
        continue;
      }
      const FLOAT fCross = v0(iU) + (v - v0(iV)) * (v1(iU) - v0(iU)) / (v1(iV) - v0(iV));
      if (fCross > u) {
        ctCrossings++;
      }
    }
    return ctCrossings & 1;
  }

  // The burning spot of that number, 0 to 9.
  FLOAT3D &Spot(INDEX i)
  {
    return MemberOf(this, _avSpots[i]);
  }

  // Up to six spots on the polygon under the flame, in the burning entity's frame.
  void PickBurningSpots(CBrushPolygon *pbpo, const FLOATplane3D &plPlane)
  {
    // neither cross product is of parallel vectors: X is taken only where n lies far from it
    FLOAT3D n = plPlane.Normal();
    n.Normalize();
    m_vPlaneNormal = n;
    const FLOAT3D a1 = (std::fabs(plPlane(2)) > 0.5f ? FLOAT3D(1, 0, 0) * n : FLOAT3D(0, 1, 0) * n).Normalize();
    const FLOAT3D a2 = (n * a1).Normalize();
    const FLOAT3D vCenter = GetPlacement().pl_vPosition;
    const FLOAT3D &vAttach = m_penAttach->GetPlacement().pl_vPosition;
    FLOATmatrix3D mInverse = m_penAttach->GetRotationMatrix();
    mInverse.Transpose();
    m_ctFlames = 0;
    for (INDEX iTry = 0; iTry < FLAME_SPOT_TRIES && m_ctFlames < FLAME_SPOTS_MAX; iTry++) {
      const FLOAT r1 = FRnd(), r2 = FRnd();
      const DOUBLE w = 360.0 * r1 * 0.017453292;
      FLOAT3D vCandidate = vCenter;
      if (iTry > 0) {
        vCandidate += (a2 * (FLOAT)std::sin(w) + a1 * (FLOAT)std::cos(w)) * (2.0f * r2);
      }
      vCandidate = plPlane.ProjectPoint(vCandidate);
      if (IsPointInsidePolygon(vCandidate, pbpo)) {
        Spot(m_ctFlames) = mInverse * (vCandidate - vAttach);
        m_ctFlames++;
      }
    }
    m_bLoop = plPlane(2) >= -0.1f;
  }

  // Fully in for the burn's first twentieth, out over its last fifth, and faded over 4 s from
  // the stop without bNow.
  FLOAT TimeFactor(FLOAT tmNow)
  {
    FLOAT fFactor = 0.0f;
    const FLOAT tmEnd = m_tmStart + FLAME_BURN_TIME;
    if (m_tmFirstStart < tmNow && tmNow < tmEnd) {
      const FLOAT t = (tmNow - m_tmFirstStart) / (tmEnd - m_tmFirstStart);
      if (t < 0.05f) {
        fFactor = std::clamp(t / 0.05f, 0.0f, 1.0f);
      } else if (t > 0.8f) {
        fFactor = std::clamp((1.0f - t) / 0.2f, 0.0f, 1.0f);
      } else {
        fFactor = 1.0f;
      }
    }
    if (tmNow > m_tmDeathParticlesStart) {
      fFactor *= 1.0f - std::clamp((tmNow - m_tmDeathParticlesStart) * 0.25f, 0.0f, 1.0f);
    }
    return fFactor;
  }

  void RenderParticles(void)
  {
    CEntity *penParent = GetParent();
    if (penParent == NULL) {
      return;
    }
    const FLOAT fTimeFactor = TimeFactor(_pTimer->CurrentTick());
    const FLOAT fPower = std::min(m_fDamageStep - 1.0f, 10.0f) / 10.0f;
    const CEntity::RenderType rt = penParent->GetRenderType();
    const BOOL bModel = IsModelRenderType(rt) || IsSkaModelRenderType(rt);
    // a player does not see the flames on himself
    if (bModel && penParent != Particle_GetViewer()) {
      Particles_Burning(penParent, fPower, fTimeFactor);
    } else {
      FLOAT3D avSpots[FLAME_SPOTS_MAX];
      const INDEX ctSpots = std::clamp(m_ctFlames, (INDEX)0, (INDEX)FLAME_SPOTS_MAX);
      for (INDEX i = 0; i < ctSpots; i++) {
        avSpots[i] = Spot(i);
      }
      Particles_BrushBurning(this, avSpots, ctSpots, m_vPlaneNormal, fPower, fTimeFactor);
    }
  }

  // One tick of burning: the damage of a quarter second.
  void Burn(void)
  {
    const FLOAT fDamage = m_fDamageToApply / FLAME_BURN_TIME * 0.25f * GetZelkorDamageMultiplier(m_penOwner) *
                          m_fDamageStep;
    InflictDirectDamage(m_penAttach, m_penOwner, DMT_BURNING, fDamage, GetPlacement().pl_vPosition, -en_vGravityDir);
    m_fAppliedDamage += fDamage;
  }

procedures:
  Main(EFlame ef) {
    // 1.
    m_penOwner = ef.penOwner;
    m_penAttach = ef.penAttach;
    m_fDamageToApply = 30.0f;
    m_fDamageStep = 1.0f;
    m_tmStart = _pTimer->CurrentTick();
    m_tmFirstStart = m_tmStart;
    // 2.
    SetParent(m_penAttach);
    InitAsEditorModel();
    SetPhysicsFlags(0x20000205);
    SetCollisionFlags(0x08220804);
    SetFlags(GetFlags() | 0x40);
    SetModel(MODEL_FLAME);
    SetModelMainTexture(TEXTURE_FLAME);
    ModelChangeNotify();
    // 3.
    m_soFire.Set3DParameters(10.0f, 1.0f, 1.0f, 1.0f);
    PlaySound(m_soFire, SOUND_FLAME, SPF_3D | SPF_LOOP);
    AddToMovers();
    // 4. and 5.
    m_bBurningBrush = FALSE;
    const CEntity::RenderType rtAttach = m_penAttach != NULL ? m_penAttach->GetRenderType() : CEntity::RT_NONE;
    if (IsModelRenderType(rtAttach) || IsSkaModelRenderType(rtAttach)) {
      SetupLightSource();
      m_bLoop = TRUE;
    } else {
      m_bBurningBrush = TRUE;
      FindSectorsAroundEntity();
      FLOAT3D vPoint = GetPlacement().pl_vPosition;
      FLOATplane3D plPlane;
      FLOAT fDistanceToEdge;
      CBrushPolygon *pbpo = GetNearestPolygon(vPoint, plPlane, fDistanceToEdge);
      m_bLoop = FALSE;
      if (m_penAttach != NULL && pbpo != NULL &&
          pbpo->bpo_pbscSector->bsc_pbmBrushMip->bm_pbrBrush->br_penEntity == m_penAttach) {
        PickBurningSpots(pbpo, plPlane);
        if (m_bLoop) {
          SetupLightSource();
        }
      }
    }
    // 6.
    while (m_bLoop) {
      wait(0.25f) {
        on (EBegin) : {
          if (m_penAttach == NULL || (m_penAttach->GetFlags() & ENF_DELETED)) {
            m_bLoop = FALSE;
            stop;
          }
          Burn();
          resume;
        }
        on (ETimer) : { stop; }
        on (EFlame eNew) : {
          const FLOAT tmNow = _pTimer->CurrentTick();
          m_penOwner = eNew.penOwner;
          m_fDamageToApply = std::min((m_tmStart + FLAME_BURN_TIME - tmNow) * 4.0f * m_fDamageStep + 30.0f, 80.0f);
          m_tmStart = tmNow;
          m_fDamageStep = m_fDamageToApply / 30.0f;
          resume;
        }
        on (EStopFlaming esf) : {
          if (esf.bNow) {
            m_bLoop = FALSE;
            stop;
          }
          m_tmDeathParticlesStart = _pTimer->CurrentTick();
          resume;
        }
        on (EBrushDestroyed) : {
          m_bLoop = FALSE;
          stop;
        }
      }
      // 30 burns from the last ignition: the wait that ends 7.5 s after it is the last, whether
      // the game's time, a sum of ticks, comes out a little under or over the exact end
      if (_pTimer->CurrentTick() > m_tmStart + FLAME_BURN_TIME - _pTimer->TickQuantum * 0.5f) {
        m_bLoop = FALSE;
      }
    }
    // 7.
    Destroy();
    return;
  }
};
