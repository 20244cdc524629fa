#pragma once
// The light an entity casts on brush polygons: a point light with a fall-off and a hot spot,
// or a directional light, with colours, optional colour animations and behaviour flags. An
// entity that shines holds one, answers GetLightSource with it and sets it up through
// SetLightSource. What the light adds to the world lives in shadow layers, one per polygon it
// reaches, linked into the polygon's map and into the light's own list.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Math/Placement.h>
#include <Engine/Math/Geometry.h>

class CEntity;
class CAnimObject;
class CLensFlareType;
class CBrushPolygon;
class CBrushShadowLayer;
class CLightRectangle;
class CTStream;

#define LSF_DIRECTIONAL            0x00000001UL   // parallel light along the entity's orientation
#define LSF_CASTSHADOWS            0x00000002UL   // its layers get masks and are queued
#define LSF_DIFFUSION              0x00000004UL   // point light with the diffusion formula
#define LSF_DARKLIGHT              0x00000008UL   // darkens; its layers are mixed last
#define LSF_SUBSTRACTSECTORAMBIENT 0x00000010UL   // subtracts the sector ambient
#define LSF_NONPERSISTENT          0x00000020UL   // a passing effect: neither it nor its layers are saved
#define LSF_LENSFLAREONLY          0x00000040UL   // only a lens flare: never any layers
#define LSF_DYNAMIC                0x00000080UL   // layers without masks, only in the dynamic copies

class ENGINE_API CLightSource {
public:
  CListHead ls_lhLayers;                       // CBrushShadowLayer through bsl_lnInLightSource, in order added
  CEntity *ls_penEntity;                       // the holder: its position and world; no reference
  ULONG ls_ulFlags;                            // LSF_ bits
  FLOAT ls_rHotSpot;                           // radius of full light
  FLOAT ls_rFallOff;                           // radius of no light; half the side of the light's cube
  COLOR ls_colColor;                           // colour, low byte 0
  COLOR ls_colAmbient;                         // ambient colour of a directional light, low byte 0
  UBYTE ls_ubPolygonIllumination;              // illumination type it is restricted to; 0 none
  FLOAT ls_fNearClipDistance;                  // near clip of the shadow projection
  FLOAT ls_fFarClipDistance;                   // far clip, back from the polygon
  CLensFlareType *ls_plftLensFlare;            // lens flare, or NULL
  CAnimObject *ls_paoAnimation;                // colour animation, or NULL; not owned
  CAnimObject *ls_paoAmbientAnimation;         // ambient animation, or NULL; not owned

  CLightSource(void);                          // every flag set: the first set-up changes the shape
  ~CLightSource(void);                         // layers go, terrains relit, lens flare forgotten
  CLightSource(const CLightSource &) = delete;
  CLightSource &operator=(const CLightSource &) = delete;

  void SetLightSource(const CLightSource &lsNew);               // takes the parameters, renewing what they change
  void SetLightSourceWithNoDiscarding(const CLightSource &lsNew); // takes the parameters, touching nothing
  COLOR GetLightColor(void) const;                              // colour now, animation applied
  void GetLightColor(UBYTE &ubR, UBYTE &ubG, UBYTE &ubB) const;
  COLOR GetLightAmbient(void) const;                            // ambient now, animation applied
  void GetLightAmbient(UBYTE &ubR, UBYTE &ubG, UBYTE &ubB) const;

  void FindShadowLayers(BOOL bSelectedOnly);                    // renews and adds the layers it casts
  void FindShadowLayersDirectional(BOOL bSelectedOnly);         // every polygon taking directional light
  void FindShadowLayersPoint(BOOL bSelectedOnly);               // polygons within the fall-off
  void AddLayer(CBrushPolygon &bpo);                            // a new layer where the light reaches
  void UpdateLayer(CBrushShadowLayer &bsl);                     // a new rectangle, or the layer goes
  void SetLayerParameters(CBrushShadowLayer &bsl, CBrushPolygon &bpo, CLightRectangle &lr); // the rectangle set
  BOOL PolygonHasLayer(CBrushPolygon &bpo);                     // one of its layers is this light's
  void UncacheShadowMaps(void);                                 // every layer's map is mixed again
  void DiscardShadowLayers(void);                               // every layer goes
  void UpdateTerrains(void);                                    // relights terrains around the holder
  void UpdateTerrains(CPlacement3D plOld, CPlacement3D plNew);  // relights terrains around both places

  void Read_t(CTStream *pstrm);                                 // "LIGH": claims the layers read with the brushes
  void Write_t(CTStream *pstrm);                                // "LIGH": where its layers are

private:
  void InvalidateAndDelete(CBrushShadowLayer *pbsl);            // the layer's map mixed again, the layer gone
  BOOL LayerMayBeRenewed(CBrushPolygon &bpo, BOOL bSelectedOnly); // in the search's reach
  void AddNearLayers(void);                                     // a movable light's new layers: its near polygons
  void AddWorldLayers(BOOL bSelectedOnly);                      // other lights' new layers: the brushes around
};

// While set, light searches renew only the polygons of this brush entity.
ENGINE_API extern CEntity *_penLightUpdating;
// Counters of the last shadow pass.
ENGINE_API extern INDEX _ctShadowLayers;
ENGINE_API extern INDEX _ctShadowClusters;
