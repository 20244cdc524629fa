// The viewer's own particles: the rain, the snow and the growth of the environment particles
// holders whose boxes the viewer is in, and the flamethrower particles queued in the frame.

#include <Felmor/Effects/Particles/Particles.h>

#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/World/World.h>
#include <Felmor/Player/PlayerSettings.h>
#include <Felmor/World/Common/Common.h>
#include <Felmor/World/EnvironmentParticlesHolder.h>
#include <Felmor/World/WorldSettingsController.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// A chain of holders that comes round to a holder already drawn, or runs longer than this, ends.
#define MAX_HOLDERS_IN_CHAIN 64
// The growth grid reaches at most this many cells from the camera on each side.
#define MAX_GROWTH_CELL_RADIUS 127

static inline CEnvironmentParticlesHolder &Holder(CEntity *penEPH)
{
  return (CEnvironmentParticlesHolder &)*penEPH;
}

static inline FLOAT RangeFactor(void)
{
  return Clamp(gfx_fEnvParticlesRange, 0.1f, 2.0f);
}

// ---------------------------------------------------------------------------------------------
// Height maps

// A map's texture and its box in the world, as one drawer reads it.
struct HeightMap {
  CTextureData *hm_ptd;          // NULL: no map
  FLOATaabbox3D hm_box;
  FLOAT3D hm_vSize;
  INDEX hm_pixWidth, hm_pixHeight;

  HeightMap(CTextureData *ptd, const FLOATaabbox3D &box) : hm_ptd(ptd), hm_box(box), hm_vSize(box.Size())
  {
    // a box of no size across would divide by zero
    if (!(hm_vSize(1) > 0.0f && hm_vSize(3) > 0.0f)) {
      hm_ptd = NULL;
    }
    hm_pixWidth = hm_ptd != NULL ? hm_ptd->GetPixWidth() : 0;
    hm_pixHeight = hm_ptd != NULL ? hm_ptd->GetPixHeight() : 0;
  }
  // map coordinates of a world point, in texels
  FLOAT U(FLOAT fX) const { return (fX - hm_box.Min()(1)) / hm_vSize(1) * hm_pixWidth; }
  FLOAT V(FLOAT fZ) const { return (fZ - hm_box.Min()(3)) / hm_vSize(3) * hm_pixHeight; }
  // the texel (u, v) of the first level, 0xRRGGBBAA; coordinates wrap around the map
  COLOR Texel(INDEX u, INDEX v) const
  {
    u = ((u % hm_pixWidth) + hm_pixWidth) % hm_pixWidth;
    v = ((v % hm_pixHeight) + hm_pixHeight) % hm_pixHeight;
    return hm_ptd->GetTexel(u << hm_ptd->td_iFirstMip, v << hm_ptd->td_iFirstMip);
  }
  // The texel under a world point (x, z), truncated to the map; FALSE when it lies outside.
  BOOL TexelAt(FLOAT fX, FLOAT fZ, COLOR &col) const
  {
    if (hm_ptd == NULL) {
      return FALSE;
    }
    const FLOAT fU = U(fX), fV = V(fZ);
    if (!(fU > -1.0f && fU < hm_pixWidth && fV > -1.0f && fV < hm_pixHeight)) {
      return FALSE;
    }
    col = Texel((INDEX)fU, (INDEX)fV);
    return TRUE;
  }
};

// The grid's corner along one axis: the cell nearest to the viewer minus half the grid.
static inline FLOAT GridOrigin(FLOAT fViewer, FLOAT fGridSize, INDEX ctGrids)
{
  return std::floor((fViewer - ctGrids * fGridSize / 2.0f) / fGridSize + 0.5f) * fGridSize;
}

// ---------------------------------------------------------------------------------------------
// Rain and snow

void Particles_Rain(CEntity *pen, FLOAT fGridSize, INDEX ctGrids, FLOAT fFactor, CTextureData *ptdRainMap,
                    const FLOATaabbox3D &boxRainMap)
{
  const FLOAT3D vViewer = pen->GetLerpedPlacement().pl_vPosition;
  Particle_PrepareTexture(&_toRaindrop, PBT_ALPHA_BLEND);
  Particle_SetTexturePart(512, 4096, 0, 0);
  if (ctGrids < 1) {
    Particle_Flush();
    return;
  }
  const HeightMap hm(ptdRainMap, boxRainMap);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  const FLOAT fX0 = GridOrigin(vViewer(1), fGridSize, ctGrids);
  const FLOAT fZ0 = GridOrigin(vViewer(3), fGridSize, ctGrids);
  const FLOAT fY0 = std::floor(vViewer(2) / fGridSize + 0.5f) * fGridSize;
  const UBYTE ubAlpha = ParticleByte(fFactor * 255.0f);
  const FLOAT fLength = 1.75f + afStarsPositions[0](2);
  const COLOR col = ParticleGrey(ParticleByte(64.0f + 64.0f * afStarsPositions[0](3)), ubAlpha);

  for (INDEX iZ = 0; iZ < ctGrids; iZ++) {
    const FLOAT fRndZ = afStarsPositions[ParticleModulo(fZ0 + iZ, PARTICLE_TABLE_SIZE)](3);
    const FLOAT fZ = (iZ + fRndZ) * fGridSize + fZ0;
    for (INDEX iX = 0; iX < ctGrids; iX++) {
      const FLOAT fX = (iX + afStarsPositions[ParticleModulo(fX0 + iX, PARTICLE_TABLE_SIZE)](2)) * fGridSize + fX0;
      // the low ten bits of the product, in unsigned 32-bit arithmetic
      const ULONG ulHash =
          ((ULONG)ParticleModulo(std::fabs(fX) + 2.0f + std::fabs(fZ), PARTICLE_TABLE_SIZE) * 262147UL) & 1023UL;
      const FLOAT fT = (1.0f + 0.1f * fRndZ) * tmNow + afStarsPositions[ulHash](3);
      const FLOAT3D &vRnd = afStarsPositions[ParticleModulo(fT, PARTICLE_TABLE_SIZE)];
      FLOAT3D vTop(fX + vRnd(2), fY0 + 16.0f * (1.0f - ParticleFrac(fT)), fZ + vRnd(3));
      FLOAT3D vBottom = vTop - FLOAT3D(0.0f, fLength, 0.0f);
      COLOR colTexel;
      if (hm.TexelAt(fX, fZ, colTexel)) {
        const FLOAT fGround = ((colTexel >> 8) & 0xFF) / 255.0f * hm.hm_vSize(2) + hm.hm_box.Min()(2);
        if (fGround >= vTop(2)) {
          continue;
        }
        vBottom(2) = std::max(vBottom(2), fGround);
      }
      Particle_RenderLine(vTop, vBottom, 0.0125f, col);
    }
  }
  Particle_Flush();
}

void Particles_Snow(CEntity *pen, FLOAT fGridSize, INDEX ctGrids, FLOAT fFactor, CTextureData *ptdSnowMap,
                    const FLOATaabbox3D &boxSnowMap, FLOAT fSnowStart)
{
  const FLOAT3D vViewer = pen->GetLerpedPlacement().pl_vPosition;
  Particle_PrepareTexture(&_toSnowdrop, PBT_ALPHA_BLEND);
  Particle_SetTexturePart(512, 512, 0, 0);
  if (ctGrids < 1) {
    Particle_Flush();
    return;
  }
  const HeightMap hm(ptdSnowMap, boxSnowMap);
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  // the flakes sink 16 units in 8 seconds, then the pattern repeats
  const FLOAT fAge = tmNow - fSnowStart;
  const FLOAT fCycles = std::floor(fAge * 0.125f + 0.5f);
  const FLOAT fFall = (fAge - 8.0f * fCycles) * 0.125f * 16.0f;
  const FLOAT fX0 = GridOrigin(vViewer(1), fGridSize, ctGrids);
  const FLOAT fZ0 = GridOrigin(vViewer(3), fGridSize, ctGrids);
  const FLOAT fLayer = std::floor(vViewer(2) * 0.0625f + 0.5f);
  const COLOR col = ParticleRGBA(255, 255, 255, ParticleByte(fFactor * 255.0f));
  const FLOAT fSize = 0.2f + 0.1f * afStarsPositions[0](2);

  for (INDEX iZ = 0; iZ < ctGrids; iZ++) {
    const INDEX iZi = ParticleModulo(iZ * fGridSize + fZ0, PARTICLE_TABLE_SIZE);
    for (INDEX iX = 0; iX < ctGrids; iX++) {
      const INDEX iBase = ParticleModulo(iX * fGridSize + fX0, PARTICLE_TABLE_SIZE) * 37 + iZi;
      const FLOAT3D &vRnd0 = ParticleStar(iBase);
      const FLOAT3D &vRnd1 = ParticleStar(iBase + 1);
      const FLOAT3D &vRnd2 = ParticleStar(iBase + 2);
      const FLOAT fSwirl = 360.0f * vRnd2(1) + 3.0f * tmNow;   // taken as radians
      const FLOAT fX = (iX + vRnd0(3)) * fGridSize + fX0 + 2.0f * vRnd2(2) * std::sin(fSwirl);
      const FLOAT fZ = (iZ + vRnd0(2)) * fGridSize + fZ0 + 2.0f * vRnd2(3) * std::cos(fSwirl);
      const FLOAT fAngle = 360.0f * vRnd1(2) * tmNow;
      const FLOAT fBase = 16.0f * (fLayer + vRnd0(2)) + 32.0f;
      // the ground under the flakes, when the map has them
      BOOL bOverMap = FALSE;
      FLOAT fGround = 0.0f;
      if (hm.hm_ptd != NULL) {
        COLOR colTexel;
        bOverMap = hm.TexelAt(fX, fZ, colTexel);
        if (!bOverMap) {
          continue;
        }
        fGround = ((colTexel >> 8) & 0xFFFF) / 65535.0f * hm.hm_vSize(2) + hm.hm_box.Min()(2);
      }
      for (INDEX iFlake = 0; iFlake < 3; iFlake++) {
        const FLOAT3D vFlake(fX, fBase - 16.0f * iFlake - fFall, fZ);
        FLOAT fFlakeSize = fSize;
        if (bOverMap) {
          if (!(fGround < vFlake(2))) {
            continue;
          }
          fFlakeSize = std::min(fFlakeSize, vFlake(2) - fGround);
        }
        Particle_RenderSquare(vFlake, fFlakeSize, fAngle, col, 1.0f);
      }
    }
  }
  Particle_Flush();
}

// ---------------------------------------------------------------------------------------------
// Growth

void FreeGrowthCaches(CListHead &lhCaches)
{
  while (!lhCaches.IsEmpty()) {
    CListNode &ln = lhCaches.RemHead();
    delete (CGrowthCache *)((UBYTE *)&ln - _offsetof(CGrowthCache, gc_lnInHolder));
  }
}

void FreeGrowthCaches(CListHead &lhCaches, INDEX iDrawPortID)
{
  CListHead lhKept;
  while (!lhCaches.IsEmpty()) {
    CListNode &ln = lhCaches.RemHead();
    CGrowthCache *pgc = (CGrowthCache *)((UBYTE *)&ln - _offsetof(CGrowthCache, gc_lnInHolder));
    if (pgc->gc_iDrawPortID == iDrawPortID) {
      delete pgc;
    } else {
      lhKept.AddTail(ln);
    }
  }
  lhCaches.MoveList(lhKept);
}

static CGrowthCache *FindGrowthCache(CListHead &lhCaches, INDEX iDrawPortID)
{
  FOREACHINLIST(CGrowthCache, gc_lnInHolder, lhCaches, itgc) {
    if (itgc->gc_iDrawPortID == iDrawPortID) {
      return itgc;
    }
  }
  return NULL;
}

// The camera of the player's view: its position, and its viewing axis, along which
// (camera - point) is the point's depth in front of it.
static void GrowthCamera(FLOAT3D &vCamera, FLOAT3D &vAxis)
{
  vCamera = prPlayerProjection.pr_plViewer.pl_vPosition;
  FLOATmatrix3D mViewer;
  MakeInverseRotationMatrixFast(mViewer, prPlayerProjection.pr_plViewer.pl_aOrientation);
  vAxis = FLOAT3D(mViewer(3, 1), mViewer(3, 2), mViewer(3, 3));
}

// The plants of the cells around the camera's cell (cx, cz), every k-th cell of each axis.
static void BuildGrowth(CGrowthCache &gc, CEnvironmentParticlesHolder &eph, const HeightMap &hm, DOUBLE dCellX,
                        DOUBLE dCellZ, INDEX iRadius, FLOAT fStep)
{
  const FLOAT fSpacing = eph.m_fGrowthFrequency;
  const BOOL bHighRes = eph.m_bGrowthHighResMap;
  const ULONG ulMask = bHighRes ? 0xFFFF : 0xFF;
  const FLOAT fMaxHeight = bHighRes ? 65535.0f : 255.0f;
  const INDEX ctTilesX = eph.m_iGrowthMapTilesX, ctTilesY = eph.m_iGrowthMapTilesY;
  const FLOAT3D &vMin = hm.hm_box.Min();
  const FLOAT3D &vSize = hm.hm_vSize;
  for (INDEX i = -iRadius; i <= iRadius; i++) {
    if (!(std::fabs(std::fmod(dCellX + i, (DOUBLE)fStep)) < 1.0)) {
      continue;
    }
    for (INDEX j = -iRadius; j <= iRadius; j++) {
      if (!(std::fabs(std::fmod(dCellZ + j, (DOUBLE)fStep)) < 1.0)) {
        continue;
      }
      const FLOAT fXi = std::trunc(i * fSpacing + gc.gc_vCenter(1));
      const FLOAT fZj = std::trunc(j * fSpacing + gc.gc_vCenter(3));
      // the low byte of xi * 1234 + zj, from the low bytes of both
      const INDEX iRnd = (ParticleModulo(fXi, 256) * 1234 + ParticleModulo(fZj, 256)) & 255;
      const FLOAT3D &vRnd = afStarsPositions[iRnd];
      const FLOAT fX = vRnd(1) * fSpacing + fXi;
      const FLOAT fZ = vRnd(3) * fSpacing + fZj;
      const FLOAT fSize = Lerp(eph.m_fGrowthMinSize, eph.m_fGrowthMaxSize, vRnd(3) + 0.5f);
      const FLOAT fU = hm.U(fX), fV = hm.V(fZ);
      if (!(fU > 0.0f && fU < hm.hm_pixWidth && fV > 0.0f && fV < hm.hm_pixHeight)) {
        continue;
      }
      // the four texels around the point, blended
      const FLOAT fU0 = std::floor(fU - 0.5f), fV0 = std::floor(fV - 0.5f);
      const INDEX iU0 = (INDEX)fU0, iU1 = (INDEX)std::ceil(fU - 0.5f);
      const INDEX iV0 = (INDEX)fV0, iV1 = (INDEX)std::ceil(fV - 0.5f);
      const FLOAT fFracU = fU - 0.5f - fU0, fFracV = fV - 0.5f - fV0;
      const COLOR col00 = hm.Texel(iU0, iV0);
      const FLOAT h00 = (FLOAT)((col00 >> 8) & ulMask), h10 = (FLOAT)((hm.Texel(iU1, iV0) >> 8) & ulMask);
      const FLOAT h01 = (FLOAT)((hm.Texel(iU0, iV1) >> 8) & ulMask), h11 = (FLOAT)((hm.Texel(iU1, iV1) >> 8) & ulMask);
      const FLOAT fHeight = Lerp(Lerp(h00, h10, fFracU), Lerp(h01, h11, fFracU), fFracV);
      // no plant on steep ground
      const FLOAT fSlopeX = std::max(std::fabs(h00 - h10), std::fabs(h01 - h11)) * (vSize(2) / fMaxHeight) *
                            (hm.hm_pixWidth / vSize(1));
      const FLOAT fSlopeZ = std::max(std::fabs(h00 - h01), std::fabs(h10 - h11)) * (vSize(2) / fMaxHeight) *
                            (hm.hm_pixHeight / vSize(3));
      const FLOAT fSlope = std::max(fSlopeX, fSlopeZ);
      if (fSlope > 1.5f) {
        continue;
      }
      FLOAT fY = bHighRes ? vMin(2) + fHeight * vSize(2) / 65535.0f + fSize : vMin(2) + fHeight * vSize(2) / 255.0f;
      fY -= 2.0f * eph.m_fGrowthSinkFactor * fSize;
      fY -= 0.75f * fSlope * fSize;
      // the kind of plant, from the full texel
      const INDEX iFrame = (INDEX)(((SQUAD)(col00 >> 24) * ctTilesX * ctTilesY) >> 8);
      CGrowth &cg = gc.gc_acgPlants.Push();
      cg.cg_vPos = FLOAT3D(fX, fY, fZ);
      cg.cg_fDistance = 0.0f;
      cg.cg_fSize = fSize;
      cg.cg_iFrameX = iFrame % ctTilesX;
      cg.cg_iFrameY = iFrame / ctTilesX;
      cg.cg_ubOpacity = (UBYTE)(col00 & 0xFF);
      cg.cg_ubFade = 0;
    }
  }
}

BOOL UpdateGrowthCache(CEntity *pen, CTextureData *ptdGrowthMap, const FLOATaabbox3D &boxGrowthMap, CEntity *penEPH,
                       INDEX iDrawPortID)
{
  (void)pen;
  CEnvironmentParticlesHolder &eph = Holder(penEPH);
  const HeightMap hm(ptdGrowthMap, boxGrowthMap);
  if (eph.m_moParticleTexture.mo_toTexture.GetData() == NULL || _pTimer->CurrentTick() == 0.0f || hm.hm_ptd == NULL) {
    return FALSE;
  }
  // a spacing of almost nothing, or an atlas of no cells (the frames divide by them), has no growth
  const FLOAT fSpacing = eph.m_fGrowthFrequency;
  if (!(fSpacing > 0.01f) || eph.m_iGrowthMapTilesX == 0 || eph.m_iGrowthMapTilesY == 0) {
    return FALSE;
  }
  gfx_fEnvParticlesDensity = Clamp(gfx_fEnvParticlesDensity, 0.0f, 1.0f);
  const FLOAT fInvDensity = gfx_fEnvParticlesDensity > 0.0f ? 1.0f / gfx_fEnvParticlesDensity : 0.0f;

  FLOAT3D vCamera, vAxis;
  GrowthCamera(vCamera, vAxis);
  const DOUBLE dCellX = std::floor(vCamera(1) / fSpacing + 0.5f);
  const DOUBLE dCellZ = std::floor(vCamera(3) / fSpacing + 0.5f);
  const FLOAT3D vCenter((FLOAT)(dCellX * fSpacing), 0.0f, (FLOAT)(dCellZ * fSpacing));
  const FLOAT fRadius = RangeFactor() * eph.m_fGrowthRadius / fSpacing;
  // truncated: under a cell either way keeps the camera's cell alone, a cell or more below 0 none
  const INDEX iRadius = fRadius > -1.0f ? (INDEX)std::min(fRadius, (FLOAT)MAX_GROWTH_CELL_RADIUS) : -1;

  CGrowthCache *pgc = FindGrowthCache(eph.m_lhCache, iDrawPortID);
  if (pgc != NULL && pgc->gc_vCenter == vCenter && pgc->gc_fInvDensity == fInvDensity) {
    return TRUE;
  }
  if (pgc == NULL) {
    pgc = new CGrowthCache;
    pgc->gc_iDrawPortID = iDrawPortID;
    eph.m_lhCache.AddTail(pgc->gc_lnInHolder);
  }
  pgc->gc_vCenter = vCenter;
  pgc->gc_fInvDensity = fInvDensity;
  pgc->gc_acgPlants.PopAll();
  if (fInvDensity < 1.0f) {
    return TRUE;
  }
  BuildGrowth(*pgc, eph, hm, dCellX, dCellZ, iRadius, std::sqrt(fInvDensity));
  return TRUE;
}

int qsort_CompareGrowth(const void *ppgr0, const void *ppgr1)
{
  const CGrowth &cg0 = *(const CGrowth *)ppgr0;
  const CGrowth &cg1 = *(const CGrowth *)ppgr1;
  // held within an int: a level's cell spacing can set plants farther apart than it counts
  const DOUBLE d = std::round(((DOUBLE)cg1.cg_fDistance - cg0.cg_fDistance) * 1000.0);
  return (int)Clamp(d, -1e9, 1e9);
}

void Particles_Growth(CEntity *pen, CTextureData *ptdGrowthMap, const FLOATaabbox3D &boxGrowthMap, CEntity *penEPH,
                      INDEX iDrawPortID)
{
  static CStaticStackArray<CGrowth> acgDraw;   // empty between calls
  CEnvironmentParticlesHolder &eph = Holder(penEPH);
  if (!UpdateGrowthCache(pen, ptdGrowthMap, boxGrowthMap, penEPH, iDrawPortID)) {
    return;
  }
  CTextureData *ptdAtlas = eph.m_moParticleTexture.mo_toTexture.GetData();
  if (ptdAtlas == NULL) {
    return;
  }
  // the update leaves the draw port's cache in the holder's list
  CGrowthCache *pgc = FindGrowthCache(eph.m_lhCache, iDrawPortID);
  const FLOAT fOuter = eph.m_fGrowthRadius * RangeFactor();
  const FLOAT fInner = (eph.m_fGrowthRadius - eph.m_fGrowthFadeRadius) * RangeFactor();
  FLOAT3D vCamera, vAxis;
  GrowthCamera(vCamera, vAxis);
  for (INDEX i = 0; i < pgc->gc_acgPlants.Count(); i++) {
    CGrowth &cg = pgc->gc_acgPlants[i];
    if (cg.cg_ubOpacity == 0) {
      continue;
    }
    cg.cg_fDistance = (vCamera - cg.cg_vPos) % vAxis;
    if (!(cg.cg_fDistance > 0.0f)) {
      continue;
    }
    if (cg.cg_fDistance < fInner) {
      cg.cg_ubFade = 255;
    } else if (cg.cg_fDistance < fOuter) {
      cg.cg_ubFade = (UBYTE)((fOuter - cg.cg_fDistance) / (fOuter - fInner) * 255.0f);
    } else {
      continue;
    }
    acgDraw.Push() = cg;
  }
  if (acgDraw.Count() == 0) {
    return;
  }
  qsort(&acgDraw[0], acgDraw.Count(), sizeof(CGrowth), qsort_CompareGrowth);

  Particle_PrepareTexture(&eph.m_moParticleTexture.mo_toTexture, PBT_ALPHA_BLEND);
  const INDEX mexCellWidth = ptdAtlas->td_mexWidth / eph.m_iGrowthMapTilesX;
  const INDEX mexCellHeight = ptdAtlas->td_mexHeight / eph.m_iGrowthMapTilesY;
  for (INDEX i = 0; i < acgDraw.Count(); i++) {
    const CGrowth &cg = acgDraw[i];
    Particle_SetTexturePart(mexCellWidth, mexCellHeight, cg.cg_iFrameX, cg.cg_iFrameY);
    const COLOR col = ParticleGrey(cg.cg_ubOpacity, cg.cg_ubFade);
    const FLOAT x = cg.cg_vPos(1), y = cg.cg_vPos(2), z = cg.cg_vPos(3), s = cg.cg_fSize;
    Particle_RenderQuad3D(FLOAT3D(x - s, y + s, z), FLOAT3D(x - s, y - s, z), FLOAT3D(x + s, y - s, z),
                          FLOAT3D(x + s, y + s, z), col);
    Particle_RenderQuad3D(FLOAT3D(x, y + s, z - s), FLOAT3D(x, y - s, z - s), FLOAT3D(x, y - s, z + s),
                          FLOAT3D(x, y + s, z + s), col);
  }
  Particle_Flush();
  acgDraw.PopAll();
}

// ---------------------------------------------------------------------------------------------
// The viewer's pass

// The first holder of the chain: the background viewer's controller, exactly of its class, and
// its holder, exactly of its class; NULL when a link is missing.
static CEntity *FirstHolder(CEntity *penView)
{
  CWorldSettingsController *pwsc = GetWSC(penView);
  if (pwsc == NULL) {
    return NULL;
  }
  CEntity *penHolder = pwsc->m_penEnvPartHolder;
  if (penHolder == NULL || !IsOfClass(penHolder, "EnvironmentParticlesHolder")) {
    return NULL;
  }
  return penHolder;
}

// The weather of one holder, when the viewer's box touches the holder's.
static void HolderWeather(CEntity *penView, const FLOATaabbox3D &boxViewer, CEntity *penEPH)
{
  CEnvironmentParticlesHolder &eph = Holder(penEPH);
  const FLOAT3D vPos = penEPH->GetPlacement().pl_vPosition;
  FLOATaabbox3D boxHolder(eph.m_boxHeightMap.Min() + vPos, eph.m_boxHeightMap.Max() + vPos);
  const INDEX iType = (INDEX)eph.m_ephtType;
  if (iType == EPHT_GROWTH) {
    boxHolder.Expand(RangeFactor() * eph.m_fGrowthRadius + 5.0f);
  }
  const BOOL bInside = boxViewer.HasContactWith(boxHolder);
  CTextureData *ptdMap;
  FLOATaabbox3D boxMap;
  if (bInside && iType == EPHT_SNOW) {
    const FLOAT fFactor = eph.GetSnowFactor();
    if (fFactor != 0.0f) {
      eph.GetHeightMapData(ptdMap, boxMap);
      Particles_Snow(penView, 2.0f, 32, fFactor, ptdMap, boxMap, eph.m_tmSnowStart);
    }
  } else if (bInside && iType == EPHT_RAIN) {
    const FLOAT fFactor = eph.GetRainFactor();
    if (fFactor != 0.0f) {
      eph.GetHeightMapData(ptdMap, boxMap);
      Particles_Rain(penView, 1.25f, 32, fFactor, ptdMap, boxMap);
    }
  } else if (bInside && iType == EPHT_GROWTH) {
    eph.GetHeightMapData(ptdMap, boxMap);
    Particles_Growth(penView, ptdMap, boxMap, penEPH, Particle_GetDrawPortID());
  } else if (iType == EPHT_GROWTH) {
    FreeGrowthCaches(eph.m_lhCache, Particle_GetDrawPortID());
  }
}

// The flamethrower particles queued in this frame, the queue emptied.
static void FlameThrowerQueue(void)
{
  if (_ctFlameThrowerParticles == 0) {
    return;
  }
  Particle_PrepareTexture(&_toFlamethrowerTrail02, PBT_ADDITIVE_ALPHA);
  const INDEX ct = ParticleCount(std::min(_ctFlameThrowerParticles, (INDEX)MAX_FLAMETHROWER_PARTICLES));
  for (INDEX i = 0; i < ct; i++) {
    const FlameThrowerParticleRenderingData &ftprd = _aftprdFlame[i];
    Particle_SetTexturePart(256, 256, ftprd.ftprd_iFrameX, ftprd.ftprd_iFrameY);
    Particle_RenderSquare(ftprd.ftprd_vPos, ftprd.ftprd_fSize, ftprd.ftprd_fAngle, ftprd.ftprd_colColor, 1.0f);
  }
  _ctFlameThrowerParticles = 0;
  Particle_Flush();
}

void Particles_ViewerLocal(CEntity *penView)
{
  CEntity *penHolder = FirstHolder(penView);
  if (penHolder != NULL) {
    FLOATaabbox3D boxViewer;
    penView->GetBoundingBox(boxViewer);
    CEntity *apenDrawn[MAX_HOLDERS_IN_CHAIN];
    INDEX ctDrawn = 0;
    while (penHolder != NULL && ctDrawn < MAX_HOLDERS_IN_CHAIN &&
           std::find(apenDrawn, apenDrawn + ctDrawn, penHolder) == apenDrawn + ctDrawn) {
      apenDrawn[ctDrawn++] = penHolder;
      HolderWeather(penView, boxViewer, penHolder);
      penHolder = Holder(penHolder).m_penNextHolder;
      if (penHolder != NULL && !IsOfClass(penHolder, "EnvironmentParticlesHolder")) {
        penHolder = NULL;
      }
    }
  }
  FlameThrowerQueue();
}
