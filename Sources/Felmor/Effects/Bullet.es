502
%{
#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Physics/CastRay.h>
#include <Engine/World/World.h>

#include <algorithm>
#include <cmath>
%}

uses "Felmor/World/Common/Common";
uses "Felmor/World/Global";
uses "Felmor/Effects/BasicEffects";

// Starts a bullet: who shoots it and the damage of one hit.
event EBulletInit {   // 0x1F60000
  CEntityPointer penOwner,
  FLOAT fDamage,
};

%{
#define BULLET_CASTS_MAX 10          // a ray goes through at most nine polygons that let it pass
#define BULLET_TRAIL_MAX 20.0f       // the longest trail

// Bullets pass polygons with these flags: shoot-through and the like.
#define BULLET_PASSABLE_POLYGON 0x00000810UL
// A content whose flag 2 is set is breathed with gills: water.
#define CONTENT_WATER_FLAG 2

void CBullet_OnPrecache(CDLLEntityClass *pdec, INDEX iUser)
{
  (void)iUser;
  static const INDEX aiTypes[] = {
    BET_BULLET_STAIN_STONE, BET_BULLET_STAIN_SAND, BET_BULLET_STAIN_RED_SAND, BET_BULLET_STAIN_WATER,
    BET_BULLET_STAIN_STONENOSOUND, BET_BULLET_STAIN_SANDNOSOUND, BET_BULLET_STAIN_RED_SAND_NO_SOUND,
    BET_BULLET_STAIN_WATERNOSOUND, BET_BLOOD_SPILL, BET_BULLET_TRAIL,
  };
  for (INDEX iType : aiTypes) {
    pdec->PrecacheClass(CLASS_BASIC_EFFECT, iType);
  }
}

// The low byte of a value truncated to an integer: the trail's value reaches 256 on a draw of 1.
static inline UBYTE TruncatedByte(FLOAT f)
{
  return (UBYTE)(SLONG)f;
}

static BOOL IsWaterSector(CBrushSector *pbsc, CWorld *pwo)
{
  const INDEX iContent = (pbsc->bsc_ulFlags >> BSCB_CONTENTTYPE) & 0xFF;
  return (pwo->wo_actContentTypes[iContent].ct_ulFlags & CONTENT_WATER_FLAG) != 0;
}
%}

// The instant-hit bullet: a shooter makes one at the muzzle, aims it, launches it once for each
// pellet and destroys it again in the same call.
class CBullet : CEntity {
name "Bullet";
thumbnail "";
features "ImplementsOnPrecache";

properties:
  1 CEntityPointer m_penOwner,                       // skipped by the ray, inflicts the damage
  2 FLOAT m_fDamage = 0.0f,                          // of one hit, before the owner's multiplier
  3 FLOAT3D m_vTarget = FLOAT3D(0, 0, 0),            // the end of the next ray
  4 FLOAT3D m_vBaseTarget = FLOAT3D(0, 0, 0),        // the aim before jitter
  6 FLOAT3D m_vLastHit = FLOAT3D(0, 0, 0),           // the last point a ray hit
  8 INDEX m_iReserved = 0,
  9 enum DamageType m_dtDamageType = DMT_BULLET,
 10 FLOAT m_fRayRadius = 0.0f,                       // added to the models' test radius

components:
  1 class CLASS_BASIC_EFFECT "Classes\\BasicEffect.ecl",

functions:
  FLOAT3D Direction(void)
  {
    FLOAT3D vDirection;
    AnglesToDirectionVector(GetPlacement().pl_aOrientation, vDirection);
    return vDirection;
  }

  void CalcTarget(FLOAT fRange)
  {
    m_vTarget = GetPlacement().pl_vPosition + Direction() * fRange;
    m_vBaseTarget = m_vTarget;
  }

  // Towards the target's aiming point, also of a target gone since; with no target, or the point
  // at the muzzle, along the bullet's own direction.
  void CalcTarget(CEntity *penTarget, FLOAT fRange)
  {
    const FLOAT3D &vPos = GetPlacement().pl_vPosition;
    FLOAT3D vDirection = Direction();
    if (penTarget != NULL) {
      const EntityInfo *pei = (const EntityInfo *)penTarget->GetEntityInfo();
      FLOAT3D vTarget;
      GetEntityInfoPosition(penTarget, pei != NULL ? (const FLOAT *)&pei->vTargetCenter : NULL, vTarget);
      const FLOAT3D vToTarget = vTarget - vPos;
      if (vToTarget.Length() > 0.0f) {
        vDirection = vToTarget / vToTarget.Length();
      }
    }
    m_vTarget = vPos + vDirection * fRange;
    m_vBaseTarget = m_vTarget;
  }

  // A random point in the ball of that radius around the aim; the heading is an angle in degrees.
  void CalcJitterTarget(FLOAT fR)
  {
    const FLOAT z = FRnd() * 2.0f - 1.0f;
    const ANGLE a = FRnd() * 360.0f;
    const FLOAT s = FRnd();
    const FLOAT f = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const FLOAT3D vJitter(Cos(a) * f, Sin(a) * f, z);
    m_vTarget = m_vBaseTarget + vJitter * fR * s;
  }

  // Offsets across the aim along the bullet's own x and y axes, each with its jitter.
  void CalcJitterTargetFixed(FLOAT fX, FLOAT fY, FLOAT fJitter)
  {
    const FLOAT u = FRnd() * 2.0f - 1.0f;
    const FLOAT w = FRnd() * 2.0f - 1.0f;
    const FLOATmatrix3D &m = GetRotationMatrix();
    const FLOAT3D vX(m(1, 1), m(2, 1), m(3, 1));
    const FLOAT3D vY(m(1, 2), m(2, 2), m(3, 2));
    m_vTarget = m_vBaseTarget + vX * (fX + u * fJitter) + vY * (fY + w * fJitter);
  }

  // The third flag is not read.
  void LaunchBullet(BOOL bSound, BOOL bTrail, BOOL bUnused)
  {
    CWorld *pwo = GetWorld();
    CCastRay crRay(m_penOwner, GetPlacement().pl_vPosition, m_vTarget);
    crRay.cr_bStopAtPassable = TRUE;
    crRay.cr_bStopAtTranslucentPassable = TRUE;
    crRay.cr_ttModelTest = CRT_COLLISIONBOX;
    crRay.cr_fTestRadius = m_fRayRadius;
    const FLOAT3D vDirection = Direction();
    const FLOAT3D vZero(0.0f, 0.0f, 0.0f);
    const FLOAT fMultiplier = GetZelkorDamageMultiplier(m_penOwner);

    for (INDEX iCast = 1; iCast <= BULLET_CASTS_MAX; iCast++) {
      if (iCast == 1) {
        pwo->CastRay(crRay);
      } else {
        pwo->ContinueCast(crRay);
      }
      CEntity *penHit = crRay.cr_penHit;
      if (penHit == NULL) {
        break;
      }
      InflictDirectDamage(penHit, m_penOwner, m_dtDamageType, m_fDamage * fMultiplier, crRay.cr_vHit, vDirection);
      m_vLastHit = crRay.cr_vHit;

      CBrushPolygon *pbpo = crRay.cr_pbpoHit;
      if (penHit->GetRenderType() == CEntity::RT_BRUSH && pbpo != NULL) {
        FLOAT3D vNormal = pbpo->bpo_pbplPlane->bpl_plAbsolute.Normal();
        const INDEX iSurface = pbpo->bpo_bppProperties.bpp_ubSurfaceType;
        BulletHitType bhtType = GetBulletHitTypeForSurface(iSurface);
        const BOOL bPasses = (pbpo->bpo_ulFlags & BULLET_PASSABLE_POLYGON) != 0;
        const BOOL bInWater = IsWaterSector(pbpo->bpo_pbscSector, pwo);
        if (bInWater && iSurface == 12) {
          // the water's surface seen from below
          bhtType = BHT_WATER;
          vNormal = -vNormal;
        } else {
          if (bInWater) {
            bhtType = BHT_UNDER_WATER;
          }
          // a polygon bullets go through leaves no mark
          if (iSurface != 12 && bPasses) {
            if (iCast < BULLET_CASTS_MAX) {
              continue;
            }
            break;
          }
        }
        SpawnHitTypeEffect(this, bhtType, bSound, vNormal, crRay.cr_vHit, vDirection, vZero);
        // a water surface that lets bullets through: on into the water
        if (iCast < BULLET_CASTS_MAX && bPasses) {
          continue;
        }
        break;
      }

      // a creature: its blood goes on the wall behind it
      const EntityInfo *pei = (const EntityInfo *)penHit->GetEntityInfo();
      if (pei != NULL && pei->Eeibt == EIBT_FLESH) {
        const FLOAT3D vCreatureHit = crRay.cr_vHit;
        pwo->ContinueCast(crRay);
        FLOAT3D vNormal = vZero, vSpill = vZero;
        if (crRay.cr_penHit != NULL && crRay.cr_penHit->GetRenderType() == CEntity::RT_BRUSH && crRay.cr_pbpoHit != NULL) {
          vNormal = crRay.cr_pbpoHit->bpo_pbplPlane->bpl_plAbsolute.Normal();
          vSpill = crRay.cr_vHit - vCreatureHit;
        }
        const BulletHitType bhtType = IsOfClass(penHit, "Gizmo") || IsOfClass(penHit, "Beast") ? BHT_GREEN_FLESH : BHT_FLESH;
        SpawnHitTypeEffect(this, bhtType, bSound, vNormal, crRay.cr_vHit, vDirection, vSpill);
      }
      break;
    }

    if (bTrail && (crRay.cr_penHit != NULL || !(m_vLastHit == vZero))) {
      SpawnTrail();
    }
  }

  // A trail of at most 20 units at a random place along the shot, ending no later than the hit.
  void SpawnTrail(void)
  {
    const FLOAT3D vPos = GetPlacement().pl_vPosition;
    const FLOAT3D vDelta = m_vLastHit - vPos;
    const FLOAT fLength = vDelta.Length();
    if (fLength < 1.0f) {
      return;
    }
    const FLOAT fTrail = std::min(fLength, BULLET_TRAIL_MAX);
    FLOAT3D vStart = vPos;
    if (fLength > BULLET_TRAIL_MAX) {
      vStart = vPos + vDelta * (FRnd() * (fLength - BULLET_TRAIL_MAX) / fLength);
    }
    const FLOAT r1 = FRnd(), r2 = FRnd(), r3 = FRnd(), r4 = FRnd();
    const COLOR colTrail = HSVToColor(TruncatedByte(r1 * 32.0f + 8.0f), TruncatedByte(r2 * 32.0f + 8.0f),
                                      TruncatedByte(r3 * 32.0f + 224.0f)) |
                           TruncatedByte(r4 * 128.0f + 32.0f);
    ESpawnEffect ese;
    ese.betType = BET_BULLET_TRAIL;
    ese.vNormal = vDelta / fLength;
    ese.vStretch = FLOAT3D(0.1f, fTrail, 1.0f);
    ese.colMultiplyColor = colTrail;
    FLOAT3D vAim = m_vTarget - vPos;
    vAim.SafeNormalize();
    const CPlacement3D plTrail(vStart - vAim * 0.1f, GetPlacement().pl_aOrientation);
    CEntityPointer penTrail = CreateEntity(plTrail, CLASS_BASIC_EFFECT);
    penTrail->Initialize(ese);
  }

  void DestroyBullet(void)
  {
    Destroy();
  }

procedures:
  Main(EBulletInit eInit) {
    m_penOwner = eInit.penOwner;
    m_fDamage = eInit.fDamage;
    InitAsVoid();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    m_iReserved = 0;
    return;
  }
};
