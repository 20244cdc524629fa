#pragma once
// The light map of a brush polygon: the shadow map with one layer per light that reaches the
// polygon. A layer holds the light's rectangle of first-level texels and its shadow mask; it
// sits in the map's list (mixing order, dark lights last) and in its light's list. Lights make
// and renew layers; masks are made later from the archive's queue of maps.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Light/ShadowMap.h>

class CBrushPolygon;
class CLightSource;
class CBrushShadowMap;

#define BSLF_CALCULATED  0x00000001UL   // the mask was made, or the layer is all dark or all lit
#define BSLF_RECTANGLE   0x00000002UL   // the light set the rectangle; a new layer has just this
#define BSLF_ALLDARK     0x00000004UL   // the light reaches no texel: no mask, adds nothing
#define BSLF_ALLLIGHT    0x00000008UL   // the light reaches every texel: mixed without a mask

#define BSL_FRESHCOLOR   0x12345678UL   // bsl_colLastAnim of a layer not mixed yet

class CWorld;
// The world whose file is being read: maps read without masks join its queue.
ENGINE_API extern CWorld *_pwoCurrentLoading;

// The texels a light covers on a map, and where it stands over the plane.
class ENGINE_API CLightRectangle {
public:
  INDEX lr_iMinU, lr_iMinV;              // first texel, in first-level texels
  INDEX lr_iSizeU, lr_iSizeV;            // size; 0 when the light does not reach the map
  FLOAT lr_fLightU, lr_fLightV;          // the light's foot point, in first-level texels
  FLOAT lr_fLightDistance;               // signed distance from the absolute plane
};

class ENGINE_API CBrushShadowLayer {
public:
  ULONG bsl_ulFlags;                     // BSLF_ bits; others pass through
  CListNode bsl_lnInShadowMap;           // in the map's bsm_lhLayers
  CListNode bsl_lnInLightSource;         // in the light's ls_lhLayers
  CBrushShadowMap *bsl_pbsmShadowMap;    // the map
  CLightSource *bsl_plsLightSource;      // the light; NULL for a read layer until its light claims it
  INDEX bsl_iMinU, bsl_iMinV;            // the light's rectangle in first-level texels
  INDEX bsl_iSizeU, bsl_iSizeV;
  SLONG bsl_slSizeInBits;                // bits of the mask: texels of the rectangle's whole chain
  UBYTE *bsl_pubLayer;                   // the mask, or NULL; owned
  COLOR bsl_colLastAnim;                 // light colour at the last mixing

  CBrushShadowLayer(void);               // all 0 and NULL
  ~CBrushShadowLayer(void);              // frees the mask, leaves both lists
  void DiscardShadows(void);             // the mask goes: not calculated any more
  FLOAT GetLightStrength(INDEX iU, INDEX iV, FLOAT fU, FLOAT fV); // 0..1 at a first-level texel
};

class ENGINE_API CBrushShadowMap : public CShadowMap {
public:
  CListNode bsm_lnInQueue;               // in the archive's ba_lhQueuedShadowMaps while a layer waits
  CListHead bsm_lhLayers;                // CBrushShadowLayer in mixing order
  UBYTE *bsm_pubPolygonMask;             // inside-the-polygon bits of the whole chain, or NULL; owned

  CBrushShadowMap(void);                 // extents -1: never sized from its polygon
  ~CBrushShadowMap(void);                // layers, cache and mask go; leaves the queue
  // Copies the place and size only; a map's cache, links and layers are its own.
  CBrushShadowMap &operator=(const CBrushShadowMap &bsmOther);

  CBrushPolygon *GetBrushPolygon(void);  // the polygon holding this map
  void InitializeShadowMap(void);        // sized from its polygon (the polygon's operation)
  SLONG DiscardAllLayers(void);          // deletes every layer, uncaches; bytes freed
  void DiscardShadows(void);             // every layer loses its mask, keeping its rectangle
  void RemoveDummyLayers(void);          // deletes the layers without a light
  void QueueForCalculation(void);        // into the world's queue of maps to calculate
  void FindLightRectangle(CLightSource &ls, CLightRectangle &lr); // the texels the light covers
  SLONG GetUsedMemory(void);             // bytes of the object, its mask and its layers

  void MixLayers(INDEX iFirstMip, INDEX iLastMip, BOOL bDynamic) override; // the layer mixer makes the levels
  void CheckLayersUpToDate(void) override;                                 // re-mixes for changed animated lights
  BOOL HasDynamicLayers(void) override;                                    // some layer's light is dynamic
  BOOL IsShadowFlat(COLOR &colFlat) override;                              // one colour does, and which
  void ReadLayers_t(CTStream *pstrm) override;                             // "SHAL", "SHLA" or "SHLY"
  void WriteLayers_t(CTStream *pstrm) override;                            // "SHAL"
};
