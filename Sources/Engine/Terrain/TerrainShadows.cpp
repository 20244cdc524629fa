// The terrain's shadow and shading maps: an update of a texel rectangle from the world's
// lights, the surface normals it lights by, and the shading colour under a model.

#include <Engine/Terrain/TerrainShadows.h>

#include <Engine/Engine.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/ShadingInfo.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Graphics/ShaderInterface.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Light/LightSource.h>
#include <Engine/Math/Functions.h>
#include <Engine/Math/Placement.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/Terrain/TerrainEditing.h>
#include <Engine/Terrain/TerrainRender.h>
#include <Engine/World/World.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const INDEX FULL_CHANNEL = 255;
const INDEX CHANNELS = 3;                  // r, g and b; the fourth texel byte is alpha
const INDEX ALPHA = 3;
const INDEX OVERBRIGHT_AMBIENT_MAX = 127;  // overbright drawing doubles the light itself
const INDEX OVERBRIGHT_SHIFT = 8;
const INDEX PLAIN_SHIFT = 7;
const INDEX SHADING_BITS = 5;              // per channel of a shading-map texel, 0RRRRRGGGGGBBBBB

// a + f (b - a), with a fraction of exactly 0 or 1 giving its end untouched by rounding.
FLOAT Between(FLOAT fA, FLOAT fB, FLOAT fRatio)
{
  if (fRatio == 0.0f) {
    return fA;
  }
  if (fRatio == 1.0f) {
    return fB;
  }
  return fA + fRatio * (fB - fA);
}

// Height-map positions one shadow-map texel steps over, along x and along z.
void TexelSteps(const CTerrain &tr, FLOAT &fStepX, FLOAT &fStepZ)
{
  fStepX = (FLOAT)tr.te_iHeightMapWidth / tr.GetShadowMapWidth();
  fStepZ = (FLOAT)tr.te_iHeightMapHeight / tr.GetShadowMapHeight();
}

// The texels under a box of the terrain's space, right and bottom exclusive, on the map.
Rect TexelRect(const CTerrain &tr, const FLOATaabbox3D &box)
{
  FLOAT fStepX, fStepZ;
  TexelSteps(tr, fStepX, fStepZ);
  const FLOAT fWidth = (FLOAT)tr.GetShadowMapWidth(), fHeight = (FLOAT)tr.GetShadowMapHeight();
  Rect rc;
  rc.rc_iLeft = (INDEX)Clamp(std::floor(box.Min()(1) / tr.te_vStretch(1) / fStepX), 0.0f, fWidth);
  rc.rc_iRight = (INDEX)Clamp(std::ceil(box.Max()(1) / tr.te_vStretch(1) / fStepX), 0.0f, fWidth);
  rc.rc_iTop = (INDEX)Clamp(std::floor(box.Min()(3) / tr.te_vStretch(3) / fStepZ), 0.0f, fHeight);
  rc.rc_iBottom = (INDEX)Clamp(std::ceil(box.Max()(3) / tr.te_vStretch(3) / fStepZ), 0.0f, fHeight);
  return rc;
}

// The four bytes r, g, b, a of a shadow-map texel.
UBYTE *Texel(CTerrain &tr, INDEX iX, INDEX iZ)
{
  return (UBYTE *)(tr.te_tdShadowMap.td_pulFrames + iX + iZ * tr.GetShadowMapWidth());
}

// A channel grown by a light, saturating.
UBYTE Added(UBYTE ubTexel, INDEX iLight)
{
  return (UBYTE)std::min(FULL_CHANNEL, ubTexel + iLight);
}

// How much of a light reaches a surface facing along the normal, 0 to 255; a surface facing
// away, or a direction that cannot be told, takes none.
INDEX Intensity(FLOAT fCosine)
{
  return fCosine > 0.0f ? (INDEX)(std::min(fCosine, 1.0f) * FULL_CHANNEL) : 0;
}

// The box of an absolute box's corners in the terrain's space.
FLOATaabbox3D BoxInTerrainSpace(const CTerrain &tr, const FLOATaabbox3D &boxAbs)
{
  FLOATaabbox3D box;
  for (INDEX iCorner = 0; iCorner < 8; iCorner++) {
    const FLOAT3D vCorner((iCorner & 1) ? boxAbs.Max()(1) : boxAbs.Min()(1),
                          (iCorner & 2) ? boxAbs.Max()(2) : boxAbs.Min()(2),
                          (iCorner & 4) ? boxAbs.Max()(3) : boxAbs.Min()(3));
    box |= tr.AbsoluteToTerrain(vCorner);
  }
  return box;
}

void ClearTexels(CTerrain &tr, const Rect &rc)
{
  for (INDEX iZ = rc.rc_iTop; iZ < rc.rc_iBottom; iZ++) {
    for (INDEX iX = rc.rc_iLeft; iX < rc.rc_iRight; iX++) {
      memset(Texel(tr, iX, iZ), 0, sizeof(ULONG));
    }
  }
}

// A directional light shining along vToLight's opposite (terrain space), with its ambient
// added to every texel, facing it or not.
void AddDirectionalLight(CTerrain &tr, const CLightSource &ls, const FLOAT3D &vToLight, const Rect &rc)
{
  UBYTE aubColor[CHANNELS], aubAmbient[CHANNELS];
  ls.GetLightColor(aubColor[0], aubColor[1], aubColor[2]);
  ls.GetLightAmbient(aubAmbient[0], aubAmbient[1], aubAmbient[2]);
  INDEX aiAmbient[CHANNELS];
  const BOOL bOverbright = shaOverBrightningEnabled();
  const INDEX iShift = bOverbright ? OVERBRIGHT_SHIFT : PLAIN_SHIFT;
  for (INDEX i = 0; i < CHANNELS; i++) {
    aiAmbient[i] = bOverbright ? std::min((INDEX)aubAmbient[i], OVERBRIGHT_AMBIENT_MAX) : aubAmbient[i] * 2;
  }
  FLOAT fStepX, fStepZ;
  TexelSteps(tr, fStepX, fStepZ);
  for (INDEX iZ = rc.rc_iTop; iZ < rc.rc_iBottom; iZ++) {
    for (INDEX iX = rc.rc_iLeft; iX < rc.rc_iRight; iX++) {
      FLOAT3D vNormal;
      CalculateNormalFromPoint(iX * fStepX, iZ * fStepZ, &vNormal);
      const INDEX iIntensity = Intensity(vNormal % vToLight);
      UBYTE *pubTexel = Texel(tr, iX, iZ);
      for (INDEX i = 0; i < CHANNELS; i++) {
        pubTexel[i] = Added(pubTexel[i], ((iIntensity * aubColor[i]) >> iShift) + aiAmbient[i]);
      }
      pubTexel[ALPHA] = FULL_CHANNEL;
    }
  }
}

// Every light of the terrain's world, in the world's order, over the update's texels.
void AddLights(CTerrain &tr, const FLOATaabbox3D &boxUpdate, const Rect &rcUpdate)
{
  if (tr.te_penEntity == NULL || tr.te_penEntity->en_pwoWorld == NULL) {
    return;
  }
  FLOAT3D vTerrainPosition;
  FLOATmatrix3D mToTerrain;
  tr.EntityPlacement(vTerrainPosition, mToTerrain);
  mToTerrain.Transpose();
  CDynamicContainer<CEntity> &cen = tr.te_penEntity->en_pwoWorld->wo_cenEntities;
  for (INDEX iEntity = 0; iEntity < cen.Count(); iEntity++) {
    CEntity &en = cen[iEntity];
    CLightSource *pls = en.GetLightSource();
    if (pls == NULL) {
      continue;
    }
    if (pls->ls_ulFlags & LSF_DIRECTIONAL) {
      FLOAT3D vDirection;
      AnglesToDirectionVector(en.en_plPlacement.pl_aOrientation, vDirection);
      AddDirectionalLight(tr, *pls, -(mToTerrain * vDirection), rcUpdate);
      continue;
    }
    CPlacement3D plLight(tr.AbsoluteToTerrain(en.en_plPlacement.pl_vPosition), ANGLE3D(0.0f, 0.0f, 0.0f));
    const FLOATaabbox3D boxRange(plLight.pl_vPosition, pls->ls_rFallOff);
    if (!boxRange.HasContactWith(boxUpdate)) {
      continue;
    }
    _ctShadowMapUpdates++;
    // a light wholly inside the update touches only its own texels
    const BOOL bInside = boxRange.Min()(1) >= boxUpdate.Min()(1) && boxRange.Max()(1) <= boxUpdate.Max()(1) &&
                         boxRange.Min()(3) >= boxUpdate.Min()(3) && boxRange.Max()(3) <= boxUpdate.Max()(3);
    Rect rc = bInside ? TexelRect(tr, boxRange) : rcUpdate;
    CalcPointLight(plLight, pls, rc);
  }
}

// The shading map anew from its mip level of the shadow map, 5 bits a channel.
void UpdateShadingMap(CTerrain &tr)
{
  const INDEX iOffset = GetMipmapOffset(tr.te_iShadingMapSizeShift, tr.GetShadowMapWidth(), tr.GetShadowMapHeight());
  const UBYTE *pubLevel = (const UBYTE *)(tr.te_tdShadowMap.td_pulFrames + iOffset);
  const INDEX ctTexels = tr.GetShadingMapWidth() * tr.GetShadingMapHeight();
  const INDEX iDrop = 8 - SHADING_BITS;
  for (INDEX i = 0; i < ctTexels; i++) {
    const UBYTE *pub = pubLevel + i * sizeof(ULONG);
    tr.te_puwShadingMap[i] = (UWORD)(((pub[0] >> iDrop) << (2 * SHADING_BITS)) | ((pub[1] >> iDrop) << SHADING_BITS) |
                                     (pub[2] >> iDrop));
  }
}

// The point light's fall-off at a distance: none beyond the fall-off, full within the hot
// spot, linear between. Nothing reaches past the fall-off, the half side of the light's cube,
// so a hot spot at least as large lights fully up to the fall-off and not at all beyond.
FLOAT FallOffFactor(FLOAT fDistance, FLOAT fHotSpot, FLOAT fFallOff)
{
  if (fDistance > fFallOff) {
    return 0.0f;
  }
  if (fDistance <= fHotSpot) {
    return 1.0f;
  }
  return Clamp(1.0f - (fDistance - fHotSpot) / (fFallOff - fHotSpot), 0.0f, 1.0f);
}

}  // namespace

void UpdateTerrainShadowMap(CTerrain *ptrTerrain, FLOATaabbox3D *pboxUpdate, BOOL bAbsoluteSpace)
{
  if (!_bWorldEditorApp) {
    return;
  }
  CTerrain &tr = *ptrTerrain;
  // a cleared terrain has nothing to light
  if (tr.te_tdShadowMap.td_pulFrames == NULL || tr.te_puwHeightMap == NULL || tr.te_puwShadingMap == NULL) {
    return;
  }
  FLOATaabbox3D boxTerrain;
  tr.GetAllTerrainBBox(boxTerrain);
  FLOATaabbox3D boxUpdate = boxTerrain;
  if (pboxUpdate != NULL) {
    boxUpdate = bAbsoluteSpace ? BoxInTerrainSpace(tr, *pboxUpdate) : *pboxUpdate;
    if (!boxUpdate.HasContactWith(boxTerrain)) {
      return;
    }
    boxUpdate &= boxTerrain;
  }

  CTerrain *ptrOld = _ptrTerrain;
  _ptrTerrain = &tr;
  const Rect rcUpdate = TexelRect(tr, boxUpdate);
  ClearTexels(tr, rcUpdate);
  AddLights(tr, boxUpdate, rcUpdate);
  const INDEX iWidth = tr.GetShadowMapWidth(), iHeight = tr.GetShadowMapHeight();
  MakeMipmaps(FloorLog2(std::min(iWidth, iHeight)) + 1, tr.te_tdShadowMap.td_pulFrames, iWidth, iHeight, 0);
  UpdateShadingMap(tr);
  // the models on the terrain read the new shading map when they next look for their light
  tr.DiscardShadingInfos();
  tr.te_tdShadowMap.SetAsCurrent(0, TRUE);
  _ptrTerrain = ptrOld;
}

void CalcPointLight(CPlacement3D &plLight, CLightSource *plsLight, Rect &rcTexels)
{
  CTerrain &tr = *_ptrTerrain;
  const FLOAT3D &vLight = plLight.pl_vPosition;
  const COLOR colLight = plsLight->GetLightColor();
  FLOAT fStepX, fStepZ;
  TexelSteps(tr, fStepX, fStepZ);
  for (INDEX iZ = rcTexels.rc_iTop; iZ < rcTexels.rc_iBottom; iZ++) {
    for (INDEX iX = rcTexels.rc_iLeft; iX < rcTexels.rc_iRight; iX++) {
      FLOAT3D vNormal, vSurface;
      CalculateNormalFromPoint(iX * fStepX, iZ * fStepZ, &vNormal, &vSurface);
      FLOAT3D vDirection = vSurface - vLight;
      const FLOAT fDistance = vDirection.Length();
      const FLOAT fFallOff = FallOffFactor(fDistance, plsLight->ls_rHotSpot, plsLight->ls_rFallOff);
      const ULONG ulGrey = (ULONG)(INDEX)(fFallOff * FULL_CHANNEL);
      const COLOR col = MulColors(colLight, (ulGrey << 24) | (ulGrey << 16) | (ulGrey << 8) | 0xFF);
      // a light on the surface point itself has no direction to shine along
      INDEX iIntensity = 0;
      if (fDistance > 0.0f) {
        vDirection /= fDistance;
        iIntensity = Intensity(-(vDirection % vNormal));
      }
      UBYTE *pubTexel = Texel(tr, iX, iZ);
      for (INDEX i = 0; i < CHANNELS; i++) {
        const INDEX iChannel = (col >> (24 - 8 * i)) & 0xFF;
        pubTexel[i] = Added(pubTexel[i], (iChannel * iIntensity) >> 8);
      }
      pubTexel[ALPHA] = FULL_CHANNEL;
    }
  }
}

void CalculateNormalFromPoint(FLOAT fX, FLOAT fZ, FLOAT3D *pvNormal, FLOAT3D *pvSurface)
{
  const CTerrain &tr = *_ptrTerrain;
  // a point past the map (a model beyond the terrain's edge) reads the border cell, at its edge
  const INDEX iCellX = std::clamp((INDEX)Clamp(fX, 0.0f, (FLOAT)TR_MAX_SIZE), (INDEX)0, tr.te_iHeightMapWidth - 2);
  const INDEX iCellZ = std::clamp((INDEX)Clamp(fZ, 0.0f, (FLOAT)TR_MAX_SIZE), (INDEX)0, tr.te_iHeightMapHeight - 2);
  const FLOAT fFracX = Clamp(fX - iCellX, 0.0f, 1.0f), fFracZ = Clamp(fZ - iCellZ, 0.0f, 1.0f);
  auto Height = [&](INDEX iX, INDEX iZ) {
    return tr.te_puwHeightMap[iX + iZ * tr.te_iHeightMapWidth] * tr.te_vStretch(2);
  };
  const FLOAT h00 = Height(iCellX, iCellZ), h10 = Height(iCellX + 1, iCellZ);
  const FLOAT h01 = Height(iCellX, iCellZ + 1), h11 = Height(iCellX + 1, iCellZ + 1);

  // the rise along x and the fall along z over one cell, at the point
  const FLOAT fRiseX = Between(h10 - h00, h11 - h01, fFracZ);
  const FLOAT fFallZ = Between(h00 - h01, h10 - h11, fFracX);
  const FLOAT fA = (fRiseX / tr.te_vStretch(1)) * (fRiseX / tr.te_vStretch(1));
  const FLOAT fB = (fFallZ / tr.te_vStretch(3)) * (fFallZ / tr.te_vStretch(3));
  FLOAT3D &vNormal = *pvNormal;
  vNormal(2) = std::sqrt(1.0f / (fA + fB + 1.0f));
  vNormal(1) = std::sqrt(fA) * vNormal(2);
  vNormal(3) = std::sqrt(fB) * vNormal(2);
  if (fRiseX > 0.0f) {
    vNormal(1) = -vNormal(1);
  }
  if (fFallZ < 0.0f) {
    vNormal(3) = -vNormal(3);
  }
  if (pvSurface != NULL) {
    const FLOAT fHeight = Between(Between(h00, h10, fFracX), Between(h01, h11, fFracX), fFracZ);
    *pvSurface = FLOAT3D(fX * tr.te_vStretch(1), fHeight, fZ * tr.te_vStretch(3));
  }
}

COLOR CTerrain::GetShadeColor(CShadingInfo *psi)
{
  const INDEX iWidth = GetShadingMapWidth(), iHeight = GetShadingMapHeight();
  const INDEX iX = std::clamp(psi->shi_iPixX, (INDEX)0, iWidth - 2);
  const INDEX iZ = std::clamp(psi->shi_iPixY, (INDEX)0, iHeight - 2);
  // the entity's search keeps a terrain's fraction along x as its second ratio
  const FLOAT fFracX = psi->shi_fRatioB, fFracZ = psi->shi_fRatioA;
  const UWORD *puw = te_puwShadingMap + iX + iZ * iWidth;
  const UWORD auwCorners[4] = {puw[0], puw[1], puw[iWidth], puw[iWidth + 1]};
  const INDEX iMask = (1 << SHADING_BITS) - 1;
  COLOR col = 0xFF;
  for (INDEX i = 0; i < CHANNELS; i++) {
    FLOAT afChannel[4];
    for (INDEX iCorner = 0; iCorner < 4; iCorner++) {
      const INDEX iValue = (auwCorners[iCorner] >> ((CHANNELS - 1 - i) * SHADING_BITS)) & iMask;
      afChannel[iCorner] = (FLOAT)((iValue << 3) | (iValue >> 2));
    }
    const FLOAT fTop = Between(afChannel[0], afChannel[1], fFracX);
    const FLOAT fBottom = Between(afChannel[2], afChannel[3], fFracX);
    const FLOAT fChannel = Between(fTop, fBottom, fFracZ);
    col |= (COLOR)(INDEX)fChannel << (24 - 8 * i);
  }
  return col;
}
