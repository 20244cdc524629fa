#pragma once
// The layer mixer turns a brush polygon's shadow layers into texels. For each level asked for
// it fills the level with the sector's ambient light, adds the polygon's gradient and every
// light's share (point lights with fall-off and hot spot, optionally with diffusion; directional
// lights with the angle they meet the polygon at), each under its layer's mask, then filters and
// dithers. In dynamic mode it makes the dynamic copy: the static level plus the dynamic lights.
// A mixer lives on the stack for one CBrushShadowMap::MixLayers call; its constructor does all.

#include <Engine/Base/Types.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Math/Geometry.h>

class CBrushShadowMap;
class CBrushShadowLayer;
class CBrushPolygon;
class CLightSource;
class CGradientParameters;

class ENGINE_API CLayerMixer {
public:
  CBrushShadowMap *lm_pbsmShadowMap;         // the map being mixed
  CBrushPolygon *lm_pbpoPolygon;             // its polygon
  BOOL lm_bDynamic;                          // mixing the dynamic copy
  SLONG lm_slOffsetU, lm_slOffsetV;          // the map's origin, mapping units
  INDEX lm_iFirstMipLevel;                   // the map's first level L
  INDEX lm_iMipLevel;                        // the level m being mixed
  INDEX lm_iMipShift;                        // m - L
  INDEX lm_pixSizeU, lm_pixSizeV;            // texels of the level, W × H
  INDEX lm_pixPolygonSizeU;                  // the part the polygon covers, Wp × Hp
  INDEX lm_pixPolygonSizeV;
  ULONG *lm_pulShadowMap;                    // the level's first texel being written
  ULONG *lm_pulStaticShadowMap;              // dynamic mode: the same level of the cached chain
  FLOAT3D lm_vO;                             // absolute centre of texel (0, 0)
  FLOAT3D lm_vStepU, lm_vStepV;              // from texel (0, 0) to (1, 0) and to (0, 1)
  CLightSource *lm_plsLight;                 // the light being added
  COLOR lm_colLight;                         // the colour being added

  CLayerMixer(CBrushShadowMap *pbsm, INDEX iFirstMip, INDEX iLastMip, BOOL bDynamic); // mixes the levels

  void CalculateData(CBrushShadowMap *pbsm, INDEX iMipmap);       // the level's sizes, place and frame
  void MixOneMipmap(CBrushShadowMap *pbsm, INDEX iMipmap);        // ambient, gradient, lights, filters
  void MixOneMipmapDynamic(CBrushShadowMap *pbsm, INDEX iMipmap); // static level plus dynamic lights
  void FindLayerMipmap(CBrushShadowLayer *pbsl, UBYTE *&pubMask, UBYTE &ubMask); // the level's first bit of a mask
  BOOL PrepareOneLayerPoint(CBrushShadowLayer *pbsl, BOOL bClipToPolygon); // loop state of a point light; FALSE for nothing to add
  void AddOneLayerPoint(CBrushShadowLayer *pbsl, UBYTE *pubMask, UBYTE ubMask);       // a point light, masked or not
  void AddOneLayerDirectional(CBrushShadowLayer *pbsl, UBYTE *pubMask, UBYTE ubMask); // a directional light
  void AddOneLayerGradient(CGradientParameters &gp);              // the polygon's gradient

private:
  BOOL AimAtLayer(CBrushShadowLayer *pbsl, BOOL bClipToPolygon, INDEX pixStartU, INDEX pixStartV);  // the loops' rectangle of a layer
  void FillLevel(ULONG ulTexel);                                  // every texel of the level
};
