#pragma once
// The graphics library front end. Until the graphics device is built it is constructed and
// initialised at start-up with no graphics API and no display mode; it already declares the
// shadow-map settings and keeps the cache of shadow maps that the brushes' light maps use.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Base/Profiling.h>
#include <Engine/Base/Timer.h>

#define GLF_32BITTEXTURES (1UL << 4)   // the device keeps 8 bits a channel

class ENGINE_API CGfxLibrary {
public:
  INDEX gl_eCurrentAPI;                    // the graphics API in use; GAT_NONE
  BOOL gl_bInitialized;                    // Init has run
  ULONG gl_ulFlags;                        // GLF_ bits
  INDEX gl_pixMaxTextureDimension;         // largest texture side
  FLOAT gl_fTextureLODBias;                // level-of-detail bias in force
  INDEX gl_iFrameNumber;                   // swaps since the mode started
  INDEX gl_slProbeBudget;                  // bytes uploads may still use this frame
  CListHead gl_lhCachedShadows;            // cached shadow maps, least recently drawn first

  CGfxLibrary(void);                       // no graphics API, no display mode
  ~CGfxLibrary(void);                      // stops any display mode
  void Init(void);                         // declares the settings, resets the profile, detects the APIs
  void ReduceShadows(void);                // recounts and frees cached shadow maps over the budget
};

#define GAT_NONE (-1)         // no graphics API

ENGINE_API extern CGfxLibrary *_pGfx;          // the graphics library, made at start-up
ENGINE_API extern CProfileForm _pfGfxProfile;  // the graphics module's profile: "Gfx" per "frames"
ENGINE_API extern INDEX wed_bIgnoreTJunctions; // brush edges touch only at shared ends

ENGINE_API void CDS_ResetMode(void);  // back to the desktop display mode; nothing to do here

ENGINE_API void UncacheShadows(void);           // frees every cached shadow map
ENGINE_API BOOL ProbeMode(CTimerValue tvLast);  // whether an object last used then uploads a preview
ENGINE_API void UpdateLODBias(FLOAT fLODBias);  // the bias on every texture unit
ENGINE_API extern INDEX _slShdSaturation;       // shadow-map saturation, 256 for unchanged
ENGINE_API extern INDEX _slShdHueShift;         // shadow-map hue shift, 0..255

// The shadow-map settings.
ENGINE_API extern INDEX shd_iStaticSize;
ENGINE_API extern INDEX shd_iDynamicSize;
ENGINE_API extern INDEX shd_bDynamicMipmaps;
ENGINE_API extern INDEX shd_bFineQuality;
ENGINE_API extern INDEX shd_bAllowFlats;
ENGINE_API extern INDEX shd_iForceFlats;
ENGINE_API extern INDEX shd_bColorize;
ENGINE_API extern INDEX shd_iFiltering;
ENGINE_API extern INDEX shd_iDithering;
ENGINE_API extern INDEX shd_iAllowDynamic;
ENGINE_API extern INDEX shd_bCacheAll;
ENGINE_API extern FLOAT shd_fCacheSize;
ENGINE_API extern FLOAT shd_tmFlushDelay;
ENGINE_API extern INDEX shd_iHueShift;
ENGINE_API extern FLOAT shd_fSaturation;
ENGINE_API extern INDEX gfx_iHueShift;
ENGINE_API extern FLOAT gfx_fSaturation;
ENGINE_API extern INDEX gap_bAllowSingleMipmap;
ENGINE_API extern INDEX gfx_iProbeSize;
ENGINE_API extern FLOAT gfx_tmProbeDecay;
ENGINE_API extern INDEX tex_bColorizeMipmaps;

// The sampling parameters last applied to one texture name; a zeroed record applies them anew.
struct CTexParams {
  INDEX tp_iFilter;          // filtering code, 0 for none yet
  INDEX tp_iAnisotropy;      // anisotropy degree
  BOOL tp_bSingleMipmap;     // only the first mip level exists (set by the texture's owner)
  INDEX tp_eWrapU;           // wrapping in u, 0 for none yet
  INDEX tp_eWrapV;           // wrapping in v
  CTexParams(void) : tp_iFilter(0), tp_iAnisotropy(0), tp_bSingleMipmap(0), tp_eWrapU(0), tp_eWrapV(0) {}
  void Clear(void) { tp_iFilter = tp_iAnisotropy = tp_eWrapU = tp_eWrapV = 0; } // the single-mipmap field stays
};

// The texture entries of the device's function table. Without a graphics API they do nothing
// and report no bytes; a device (or a test) installs its own.
ENGINE_API extern void (*gfxGenerateTexture)(ULONG &ulTexObject);                  // a new texture name
ENGINE_API extern void (*gfxDeleteTexture)(ULONG &ulTexObject);                    // frees the name, sets it to 0
ENGINE_API extern void (*gfxSetTexture)(ULONG &ulTexObject, CTexParams &tpLocal);  // binds and applies parameters
ENGINE_API extern void (*gfxUploadTexture)(ULONG *pulTexture, INDEX pixWidth, INDEX pixHeight, ULONG ulFormat, BOOL bNoDiscard); // the bound texture with its mips
ENGINE_API extern INDEX (*gfxGetTexturePixRatio)(ULONG ulTextureObject);          // bytes per texel of a name
ENGINE_API extern INDEX (*gfxGetFormatPixRatio)(ULONG ulTextureFormat);           // bytes per texel of a format
ENGINE_API void ResetTextureFunctions(void);                                       // back to the no-API entries
