#pragma once
// The layer maker computes the shadow masks of a polygon's layers: it renders the world as each
// light sees it onto the polygon's texels (the world renderer's shadow mode), derives the smaller
// levels, cleans up the texels along the polygon's edges and packs the result into one bit per
// texel. A maker lives on the stack for one CBrushPolygon::MakeShadowMap call.

#include <Engine/Base/Types.h>
#include <Engine/Brushes/BrushShadowMap.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Math/Geometry.h>

class CBrushPolygon;
class CWorld;
class CLightSource;

class ENGINE_API CLayerMaker {
public:
  CBrushPolygon *lm_pbpoPolygon;             // the polygon being worked on
  CBrushShadowMap *lm_pbsmShadowMap;         // its map
  CWorld *lm_pwoWorld;                       // its world
  CBrushShadowLayer *lm_pbslLayer;           // the layer being made
  CLightSource *lm_plsLight;                 // its light
  // the map
  SLONG lm_mexWidth, lm_mexHeight;           // size, mapping units
  SLONG lm_mexOffsetX, lm_mexOffsetY;        // origin offsets, mapping units
  INDEX lm_iFirstLevel;                      // first level L
  INDEX lm_pixSizeU, lm_pixSizeV;            // its texels, W × H
  MipmapTable lm_mmtPolygon;                 // the chain of W × H
  FLOAT3D lm_vO;                             // absolute corner of texel (0, 0)
  FLOAT3D lm_vU, lm_vV;                      // from texel (0, 0) to (1, 0) and to (0, 1) at level L
  ANGLE3D lm_aPointViewer;                   // orientation A: axes û, -v̂, ĉ (a point light looks down the plane)
  ANGLE3D lm_aParallelViewer;                // orientation B: axes -û, -v̂, -ĉ
  FLOATmatrix3D lm_mToMap;                   // rows -û, -v̂, -ĉ: absolute to map space
  UBYTE *lm_pubPolygonMask;                  // inside-the-polygon bytes of the whole chain
  // the layer
  CLightRectangle lm_lrRectangle;            // its rectangle, the light's foot point and distance
  FLOAT3D lm_vLightPosition;                 // the light's absolute position
  MipmapTable lm_mmtLayer;                   // the rectangle's chain
  UBYTE *lm_pubLayer;                        // bytes of the rectangle's chain, 255 lit, 0 dark

  CLayerMaker(void) {}                       // everything is set by CreateLayers

  BOOL CreateLayers(CBrushPolygon &bpo, CWorld &wo, BOOL bDoDirectionalLights); // masks of the waiting layers; TRUE when a directional one waits still
  void CalculateData(void);                  // the map's sizes, frame and viewer orientations
  void MakePolygonMask(void);                // which texels of every level lie inside the polygon
  ULONG MakeShadowMask(CBrushShadowLayer *pbsl); // the layer's mask; BSLF_ALLDARK, BSLF_ALLLIGHT or 0
  ULONG MakeOneShadowMaskMip(INDEX iMip);    // renders one level of the rectangle; the same result bits
  void SpreadShadowMaskOutwards(void);       // texels outside the polygon follow their inside neighbours
  void SpreadShadowMaskInwards(void);        // texels inside next to dark outside ones go dark
  void FlipShadowMask(INDEX iMip);           // every row of a level reversed

private:
  ULONG RenderPointLightMip(INDEX iMip, UBYTE *pubMip, INDEX pixWidth, INDEX pixHeight);
  ULONG RenderDirectionalLightMip(INDEX iMip, UBYTE *pubMip, INDEX pixWidth, INDEX pixHeight);
};

// Packs bytes into bits: texel i is bit (i & 7) of byte i >> 3, set where the byte has that bit.
ENGINE_API void PackMaskBits(const UBYTE *pubBytes, SLONG ctTexels, UBYTE *pubBits);
