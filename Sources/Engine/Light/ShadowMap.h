#pragma once
// The light map of a brush polygon, as far as it does not depend on how light is computed: its
// place in texture space, the cached mip chain of 32-bit texels (or one flat colour), the copy
// with dynamic lights added, the texture names on the device, the choice of the level cached
// and uploaded, the graphics library's list of cached maps, and the stream chunk "LSHM".
//
// Geometry is in mapping units (1024 to a metre under an unscaled mapping); a level is the
// base-2 logarithm of a texel's size in mapping units. A cached chain is aligned to its end:
// a level and all coarser ones are always the last texels of the block, so a chain extended by
// finer levels keeps its coarse ones where they were, counted from the end.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Base/Timer.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/GfxLibrary.h>

class CTStream;

#define SMF_DYNAMICINVALID   0x00000001UL   // the dynamic copy is mixed again before the next bind
#define SMF_DYNAMICBLACK     0x00000002UL   // every dynamic light is black now: the static chain shows
#define SMF_DYNAMICUPLOADED  0x00000004UL   // the texture holds the dynamic copy
#define SMF_ANIMATEDLAYERS   0x00000008UL   // a mixed layer has a light with an animated colour
#define SMF_PROBED           0x00100000UL   // this frame the probe texture shows
#define SMF_PROBEUPLOADED    0x00200000UL   // the probe texture was uploaded last

#define SM_NOTHINGCACHED 31                 // sm_iFirstCachedMipLevel and upload level: none

ENGINE_API extern BOOL _bShadowsUpdated;   // a shadow map was cached, updated or uncached since the last recount

class ENGINE_API CShadowMap {
public:
  CListNode sm_lnInGfx;                  // in _pGfx->gl_lhCachedShadows while anything is cached
  ULONG sm_ulFlags;                      // SMF_ bits; streamed as they stand
  INDEX sm_iFirstMipLevel;               // level of the finest texels
  INDEX sm_iLastMipLevel;                // floor(log2(min(width, height)))
  COLOR sm_colFlat;                      // the one colour of a flat map
  SLONG sm_slOffsetU, sm_slOffsetV;      // texel (0, 0)'s corner is at (-offset u, -offset v)
  SLONG sm_slWidth, sm_slHeight;         // size in mapping units, powers of two
  ULONG *sm_pulCachedShadowMap;          // cached chain, &sm_colFlat when flat, NULL when none
  ULONG *sm_pulDynamicShadowMap;         // copy with dynamic lights (same size), NULL when none
  SLONG sm_slMemoryUsed;                 // bytes of the cached chain (of the chain it stands for when flat)
  INDEX sm_iFirstCachedMipLevel;         // finest cached level; 31 when nothing valid is cached
  INDEX sm_iFirstUploadMipLevel;         // finest level to upload at the next bind; 31 for none
  CTimerValue sm_tvLastDrawn;            // last bind or flat draw
  SLONG sm_slPolygonSizeU;               // polygon extent in first-level texels; -1 before initialisation
  SLONG sm_slPolygonSizeV;
  SLONG sm_slUploadedWidth;              // the last upload to sm_ulObject
  SLONG sm_slUploadedHeight;
  ULONG sm_ulUploadedFormat;
  ULONG sm_ulObject;                     // texture name of the full texture; 0 for none
  ULONG sm_ulProbeObject;                // texture name of the probe texture; 0 for none
  CTexParams sm_tpLocal;                 // parameters last applied to sm_ulObject
  INDEX sm_iRenderFrame;                 // graphics frame it was last counted in; -1 never

  CShadowMap(void);                      // nothing cached, not linked
  ~CShadowMap(void);                     // uncaches and unlinks
  CShadowMap(const CShadowMap &) = delete;
  CShadowMap &operator=(const CShadowMap &) = delete;

  // the virtual table, in this order; the brush map overrides all six
  virtual void MixLayers(INDEX iFirstMip, INDEX iLastMip, BOOL bDynamic); // white first level
  virtual void CheckLayersUpToDate(void);                                 // nothing
  virtual BOOL HasDynamicLayers(void);                                    // FALSE
  virtual BOOL IsShadowFlat(COLOR &colFlat);                              // FALSE
  virtual void ReadLayers_t(CTStream *pstrm);                             // reads nothing
  virtual void WriteLayers_t(CTStream *pstrm);                            // writes nothing

  void Clear(void);                                                       // uncached, size and place 0
  void Initialize(INDEX iFirstMipLevel, SLONG slOffsetU, SLONG slOffsetV, SLONG slWidth, SLONG slHeight); // a new place
  void Invalidate(BOOL bDynamicOnly = FALSE);                             // the dynamic copy, or everything, is stale
  SLONG Uncache(void);                                                    // frees everything; the bytes freed (4 when flat)
  void Cache(INDEX iMipLevel);                                            // the chain from that level down
  INDEX UpdateDynamicLayers(void);                                        // mixes the dynamic copy; level to upload or 31
  void Prepare(void);                                                     // the frame's levels: caches and charges uploads
  void SetAsCurrent(void);                                                // binds, uploading first when needed
  void MarkDrawn(void);                                                   // to the tail of the cached list, stamped with the last timer pass
  SLONG GetShadowSize(void);                                              // bytes of the first level; 0 flat or without layers
  BOOL GetUsedMemory(SLONG &slStaticSize, SLONG &slDynamicSize, SLONG &slUploadSize, FLOAT &fWastedFactor); // TRUE when flat
  BOOL IsFlat(void) const { return sm_pulCachedShadowMap == &sm_colFlat; }

  void Read_t(CTStream *pstrm);                                           // "LSHM" or the old "CTSM"
  void Write_t(CTStream *pstrm);                                          // "LSHM" and the layers
  void Read_old_t(CTStream *pstrm);                                       // "CTSM" after its ID: skipped
};
