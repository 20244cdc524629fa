#pragma once
// The graphics library: the engine's one graphics device, reached through _pGfx. It records
// the graphics APIs with their adapters and display modes, the mode in force, the device's
// limits and flags (filled when a context is made), per-frame counters and the cached shadow
// maps; it declares the graphics commands and settings. Display modes start and stop here;
// the OpenGL back end loads the library, makes the context and binds the function table.
//   GfxLibrary.cpp       the device's life cycle: modes, canvases, locking, frame end, shadow budget
//   GfxSettings.cpp      the settings, in declaration order
//   GfxCommands.cpp      the console commands: reports, and dropping and rebuilding caches
//   GfxLookupTables.cpp  the lookup tables below
//   GfxOpenGL.cpp        the OpenGL back end

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/Lists.h>
#include <Engine/Base/Timer.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Templates/StaticStackArray.h>

class CViewPort;
class CRaster;
class CShellDeclarations;
class CDrawPort;
struct SDL_Window;

// Graphics APIs; records are indexed by them.
enum GfxAPIType {
  GAT_NONE = -1,       // no API
  GAT_OGL = 0,         // OpenGL
  GAT_CURRENT = 9,     // as an argument only: the API in force
};
#define GFX_APIS 2     // API records; only OpenGL's is filled

enum DisplayDepth {
  DD_NODEPTH = -1,     // none
  DD_DEFAULT = 0,      // the desktop's depth
  DD_16BIT = 1,
  DD_32BIT = 2,
  DD_24BIT = 3,
};

// One display mode; 0 x 0 is a window.
class ENGINE_API CDisplayMode {
public:
  INDEX dm_pixWidth;          // width in pixels, 0 for a window
  INDEX dm_pixHeight;         // height in pixels, 0 for a window
  DisplayDepth dm_ddDepth;    // colour depth

  CDisplayMode(void) : dm_pixWidth(0), dm_pixHeight(0), dm_ddDepth(DD_DEFAULT) {}
  CTString DepthString(void) const;            // "16", "32", "none", "desktop" or "unknown"
  BOOL IsDualHead(void) const { return dm_pixWidth * 3 == dm_pixHeight * 8; } // two 4:3 screens side by side
  BOOL IsWideScreen(void) const { return dm_pixWidth == 856 && dm_pixHeight == 480; }
  BOOL IsFullScreen(void) const { return dm_pixWidth != 0 && dm_pixHeight != 0; }
};

#define DISPLAY_MODES 25   // mode slots of an adapter
#define GFX_ADAPTERS 4     // adapter records of an API

class ENGINE_API CDisplayAdapter {
public:
  CDisplayMode da_admDisplayModes[DISPLAY_MODES];  // the modes found, in the windowing layer's order
  INDEX da_ctDisplayModes;                         // slots in use
  INDEX da_iCurrentDisplayMode;                    // -1 after enumeration
  ULONG da_ulFlags;                                // nothing reads it
  CTString da_strVendor;
  CTString da_strRenderer;
  CTString da_strVersion;

  CDisplayAdapter(void) : da_ctDisplayModes(0), da_iCurrentDisplayMode(-1), da_ulFlags(0) {}
};

class ENGINE_API CGfxAPI {
public:
  CDisplayAdapter ga_adaAdapters[GFX_ADAPTERS];
  INDEX ga_ctAdapters;          // adapters found
  INDEX ga_iCurrentAdapter;     // adapter of the mode last set with this API

  CGfxAPI(void) : ga_ctAdapters(0), ga_iCurrentAdapter(0) {}
};

// gl_ulFlags
#define GLF_CONTEXTREADY             (1UL << 0)   // a context exists and is initialised
#define GLF_INITONNEXTVIEWPORT       (1UL << 1)   // the next view port made current makes the context
#define GLF_ADJUSTABLEGAMMA          (1UL << 2)   // survives every mode start and stop
#define GLF_TEXTURECOMPRESSION       (1UL << 3)
#define GLF_32BITTEXTURES            (1UL << 4)
#define GLF_VSYNC                    (1UL << 5)
#define GLF_FULLSCREEN               (1UL << 9)
#define GLF_EXT_TBUFFER              (1UL << 19)
#define GLF_EXT_EDGECLAMP            (1UL << 20)
#define GLF_EXT_COMPILEDVERTEXARRAYS (1UL << 21)
#define GLF_EXT_CLIPVOLUMEHINT       (1UL << 22)
#define GLF_EXTC_ARB                 (1UL << 27)
#define GLF_EXTC_S3TC                (1UL << 28)
#define GLF_EXTC_FXT1                (1UL << 29)
#define GLF_EXTC_LEGACY              (1UL << 30)

class ENGINE_API CGfxLibrary {
public:
  CGfxAPI gl_gaAPI[GFX_APIS];              // indexed by GfxAPIType
  CViewPort *gl_pvpActive;                 // view port current for drawing, NULL when none
  GfxAPIType gl_eCurrentAPI;               // API of the mode in force, GAT_NONE when none
  CDisplayMode gl_dmCurrentDisplayMode;    // mode last set (0 x 0 for a window)
  INDEX gl_iCurrentAdapter;                // adapter of the mode last set
  INDEX gl_iCurrentDepth;                  // depth-buffer bits of the context
  INDEX gl_iModeStamp;                     // one up at every mode start; view ports keep a copy
  ULONG gl_ulFlags;                        // GLF_ bits
  void *gl_pvContext;                      // the OpenGL context, NULL when none
  CTString gl_strExtensions;               // what the driver publishes
  CTString gl_strPlatformExtensions;       // always empty here
  CTString gl_strSupportedExtensions;      // what the back end uses, each followed by a blank
  INDEX gl_ctTBufferBuffers;               // multisample buffers, 0 for none
  INDEX gl_iTBufferIndex;                  // multisample buffer of this frame
  INDEX gl_pixMaxTextureDimension;         // largest texture side
  INDEX gl_iSwapInterval;                  // last given to the windowing layer; 1234 for none yet
  INDEX gl_ctTextureUnits;                 // units the engine may use
  INDEX gl_ctRealTextureUnits;             // units the device has
  FLOAT gl_fTextureLODBias;                // level-of-detail bias in force
  FLOAT gl_fMaxTextureLODBias;             // largest bias, 0 for none
  INDEX gl_iMaxTextureAnisotropy;          // largest degree, below 2 for none
  INDEX gl_iMaxTessellationLevel;          // largest PN-triangle level, 0 for none
  INDEX gl_iTessellationLevel;             // level in force
  INDEX gl_iFrameNumber;                   // swaps since the mode started
  CTimerValue gl_tvLastSwap;               // time of the last swap
  INDEX gl_slProbeBudget;                  // bytes probing uploads may still use this frame
  CListHead gl_lhCachedShadows;            // cached shadow maps, least recently drawn first
  BOOL gl_bProbing;                        // probing allowed
  INDEX gl_ctWorldTriangles;               // triangles of this frame, by the world renderer,
  INDEX gl_ctModelTriangles;               //   the model renderer,
  INDEX gl_ctParticleTriangles;            //   the particle renderer
  INDEX gl_ctTotalTriangles;               //   and by every draw of the drawing-state table

  CGfxLibrary(void);                       // no API; builds the lookup tables and the flat texture
  ~CGfxLibrary(void);                      // stops the mode, frees the flat texture and arrays
  void Init(void);                         // declares the commands and settings, then InitAPIs

  // Display modes.
  void InitAPIs(void);                                                  // fills the OpenGL record from SDL's modes
  CDisplayMode *EnumDisplayModes(INDEX &ctModes, GfxAPIType eAPI = GAT_CURRENT, INDEX iAdapter = 0); // an adapter's modes
  BOOL SetDisplayMode(GfxAPIType eAPI, INDEX iAdapter, INDEX pixSizeI, INDEX pixSizeJ, DisplayDepth eColorDepth); // stop, then start
  BOOL ResetDisplayMode(GfxAPIType eAPI = GAT_CURRENT);                 // stop, then start in a window
  BOOL StartDisplayMode(GfxAPIType eAPI, INDEX iAdapter, INDEX pixSizeI, INDEX pixSizeJ, DisplayDepth eColorDepth);
  void StopDisplayMode(void);                                           // back to no API

  // Window canvases and locking for drawing.
  void CreateWindowCanvas(void *hWnd, CViewPort *&pvpNew, CDrawPort *&pdpNew); // a view port of the window's drawable size and its main draw port
  void DestroyWindowCanvas(CViewPort *pvpOld);                          // deletes it, NULL allowed
  BOOL SetCurrentViewport(CViewPort *pvp);                              // TRUE with no API; makes the context when needed
  BOOL LockRaster(CRaster *praToLock);                                  // its view port made current
  void UnlockRaster(CRaster *praToUnlock);                              // nothing to do
  BOOL LockDrawPort(CDrawPort *pdpToLock);                              // viewport, scissor and projection over the port
  void UnlockDrawPort(CDrawPort *pdpToUnlock);                          // nothing to do

  // Frame end.
  void SwapBuffers(CViewPort *pvpToSwap);                               // shadow budget, settings clamped, swap, per-frame reset
  void ReduceShadows(void);                                             // recounts and frees cached shadow maps over the budget
  void Benchmark(CViewPort *pvp, CDrawPort *pdp);                       // measures the device and prints the report

  // The OpenGL back end.
  BOOL InitDriver_OGL(BOOL bReport = FALSE);                            // loads the library through SDL
  void EndDriver_OGL(void);                                             // forgets textures, ends the context, clears the table
  BOOL SetupPixelFormat_OGL(void *hdc, BOOL bReport = FALSE);           // SDL's attributes for the next context
  BOOL CreateContext_OGL(SDL_Window *hWnd);                             // context, made current, table bound; may throw
  void InitContext_OGL(void);                                           // the device's known state and capabilities
  void TestExtension_OGL(ULONG ulFlag, const char *strName);            // publishes a whole word of gl_strExtensions
  void AddExtension_OGL(ULONG ulFlag, const char *strName);             // sets the flag (if any), lists the name
  BOOL SetCurrentViewport_OGL(CViewPort *pvp);                          // makes the context on the first view port
  void PlatformEndDriver_OGL(void);                                     // releases the context
  void *OGL_GetProcAddress(const char *strFunction);                    // an entry point by name, or NULL

private:
  BOOL gl_bContextFailed;                  // the context of this mode could not be made
};

ENGINE_API extern CGfxLibrary *_pGfx;     // the graphics library, made at start-up

// Lookup tables the constructor builds for the model, particle and terrain code.
ENGINE_API extern UBYTE *pubClipByte;     // [-512..1023]: the index clamped to 0..255
ENGINE_API extern FLOAT *pfSinTable;      // [-256..319]: sin(2pi (k-128)/256)
ENGINE_API extern FLOAT *pfCosTable;      // [-320..255]: pfSinTable[k+64]
ENGINE_API extern UBYTE aubSqrt[8192];    // integer part of sqrt(8i)
ENGINE_API extern UWORD auw1oSqrt[8192];  // integer part of sqrt(8191/i)*255, [0] 65535
ENGINE_API extern UBYTE aubGouraudConv[16384]; // [j*128+m]: nearest normal of the two angles

// The common drawing arrays that 2D and particle drawing fill and flush.
ENGINE_API extern CStaticStackArray<GFXVertex4> _avtxCommon;
ENGINE_API extern CStaticStackArray<GFXTexCoord> _atexCommon;
ENGINE_API extern CStaticStackArray<GFXColor> _acolCommon;
ENGINE_API extern CStaticStackArray<INDEX> _aiCommonElements;
ENGINE_API extern CStaticStackArray<INDEX> _aiCommonQuads;   // two triangles for each four vertices
ENGINE_API void AddQuadElements(INDEX ctQuads);               // appends that many quads' elements
// The six elements of the quad whose first vertex is iVertex: triangles (0, 1, 2) and (2, 3, 0).
inline void MakeQuadElements(INDEX *pi, INDEX iVertex)
{
  pi[0] = iVertex;
  pi[1] = iVertex + 1;
  pi[2] = iVertex + 2;
  pi[3] = iVertex + 2;
  pi[4] = iVertex + 3;
  pi[5] = iVertex;
}

ENGINE_API extern CTexParams _tpGlobal[4];       // wanted sampling parameters, per texture unit
ENGINE_API extern ULONG GFX_ulLastDrawPortID;    // draw port last loaded into the viewport, 0 for none

// Commands (also called from code).
ENGINE_API void MonitorsOn(void);          // says multimonitor is not supported
ENGINE_API void MonitorsOff(void);         // the same, except on a dedicated server
ENGINE_API void UncacheShadows(void);      // frees every cached shadow map
ENGINE_API void ReloadTextures(void);      // every texture applies its parameters and uploads anew
ENGINE_API void UpdateGfxSysCVars(void);   // publishes the device's abilities in the sys_ settings
ENGINE_API void RecacheShadows(void);      // uncaches, then caches every shadow map again when all are to be cached
ENGINE_API void RefreshTextures(void);     // ReloadTextures, then RecacheShadows
ENGINE_API void ReloadModels(void);        // every model in the stock read again
ENGINE_API void GAPInfo(void);             // the device report
ENGINE_API void TexturesInfo(void);        // the texture report
ENGINE_API CTString ReformatExtensionsString(CTString strUnformatted); // one indented line per blank-ended word, "none\n" for none
ENGINE_API BOOL ProbeMode(CTimerValue tvLast); // whether an object last used then uploads a preview

ENGINE_API extern INDEX _slTexSaturation;  // texture saturation, 256 for unchanged
ENGINE_API extern INDEX _slTexHueShift;    // texture hue shift, 0..255

ENGINE_API extern INDEX _slShdSaturation;  // shadow-map saturation, 256 for unchanged
ENGINE_API extern INDEX _slShdHueShift;    // shadow-map hue shift, 0..255

ENGINE_API extern CShellDeclarations _sdsGfx;          // the commands and settings, in declaration order
ENGINE_API extern CShellDeclarations _sdsGfxCommands;  // the commands, declared first

// The graphics settings in their declaration order (GfxSettings.cpp); the device's abilities
// published to scripts (sys_bHas..., sys_bUsingOpenGL) stay the library's own.
ENGINE_API extern INDEX ogl_bUseCompiledVertexArrays;
ENGINE_API extern INDEX ogl_bExclusive;
ENGINE_API extern INDEX ogl_bAllowQuadArrays;
ENGINE_API extern INDEX ogl_iTextureCompressionType;
ENGINE_API extern INDEX ogl_iMaxBurstSize;
ENGINE_API extern INDEX ogl_bGrabDepthBuffer;
ENGINE_API extern INDEX ogl_iFinish;
ENGINE_API extern INDEX ogl_iTBufferEffect;
ENGINE_API extern INDEX ogl_iTBufferSamples;
ENGINE_API extern INDEX ogl_bTruformLinearNormals;
ENGINE_API extern INDEX ogl_bAlternateClipPlane;
ENGINE_API extern INDEX d3d_bUseHardwareTnL;
ENGINE_API extern INDEX d3d_iMaxBurstSize;
ENGINE_API extern INDEX d3d_iVertexBuffersSize;
ENGINE_API extern INDEX d3d_iVertexRangeTreshold;
ENGINE_API extern INDEX d3d_bAlternateDepthReads;
ENGINE_API extern INDEX d3d_bOptimizeVertexBuffers;
ENGINE_API extern INDEX d3d_iFinish;
ENGINE_API extern INDEX gap_iUseTextureUnits;
ENGINE_API extern INDEX gap_iTextureFiltering;
ENGINE_API extern INDEX gap_iTextureAnisotropy;
ENGINE_API extern FLOAT gap_fTextureLODBias;
ENGINE_API extern INDEX gap_bAllowGrayTextures;
ENGINE_API extern INDEX gap_bAllowSingleMipmap;
ENGINE_API extern INDEX gap_bOptimizeStateChanges;
ENGINE_API extern INDEX gap_iOptimizeDepthReads;
ENGINE_API extern INDEX gap_iOptimizeClipping;
ENGINE_API extern INDEX gap_iSwapInterval;
ENGINE_API extern INDEX gap_iRefreshRate;
ENGINE_API extern INDEX gap_iDithering;
ENGINE_API extern INDEX gap_bForceTruform;
ENGINE_API extern INDEX gap_iTruformLevel;
ENGINE_API extern INDEX gap_iDepthBits;
ENGINE_API extern INDEX gap_iStencilBits;
ENGINE_API extern INDEX gfx_bRenderPredicted;
ENGINE_API extern INDEX gfx_bRenderModels;
ENGINE_API extern INDEX mdl_bShowTriangles;
ENGINE_API extern INDEX mdl_bCreateStrips;
ENGINE_API extern INDEX mdl_bShowStrips;
ENGINE_API extern FLOAT mdl_fLODMul;
ENGINE_API extern FLOAT mdl_fLODAdd;
ENGINE_API extern INDEX mdl_iLODDisappear;
ENGINE_API extern INDEX mdl_bRenderDetail;
ENGINE_API extern INDEX mdl_bRenderSpecular;
ENGINE_API extern INDEX mdl_bRenderReflection;
ENGINE_API extern INDEX mdl_bAllowOverbright;
ENGINE_API extern INDEX mdl_bFineQuality;
ENGINE_API extern INDEX mdl_iShadowQuality;
ENGINE_API extern FLOAT tex_fNormalSize;
ENGINE_API extern INDEX mdl_bTruformWeapons;
ENGINE_API extern FLOAT gfx_tmProbeDecay;
ENGINE_API extern INDEX gfx_iProbeSize;
ENGINE_API extern INDEX gfx_bClearScreen;
ENGINE_API extern INDEX gfx_bDisableMultiMonSupport;
ENGINE_API extern INDEX gfx_bDisableWindowsKeys;
ENGINE_API extern INDEX gfx_bDecoratedText;
ENGINE_API extern INDEX gfx_ctMonitors;
ENGINE_API extern INDEX gfx_bMultiMonDisabled;
ENGINE_API extern INDEX tex_iNormalQuality;
ENGINE_API extern INDEX tex_iAnimationQuality;
ENGINE_API extern INDEX tex_iNormalSize;
ENGINE_API extern INDEX tex_iAnimationSize;
ENGINE_API extern INDEX tex_iEffectSize;
ENGINE_API extern INDEX tex_bFineEffect;
ENGINE_API extern INDEX tex_bFineFog;
ENGINE_API extern INDEX tex_iFogSize;
ENGINE_API extern INDEX tex_bCompressAlphaChannel;
ENGINE_API extern INDEX tex_bAlternateCompression;
ENGINE_API extern INDEX tex_bDynamicMipmaps;
ENGINE_API extern INDEX tex_iDithering;
ENGINE_API extern INDEX tex_iFiltering;
ENGINE_API extern INDEX tex_iEffectFiltering;
ENGINE_API extern INDEX tex_bProgressiveFilter;
ENGINE_API extern INDEX tex_bColorizeMipmaps;
ENGINE_API extern INDEX shd_iStaticSize;
ENGINE_API extern INDEX shd_iDynamicSize;
ENGINE_API extern INDEX shd_bFineQuality;
ENGINE_API extern INDEX shd_iAllowDynamic;
ENGINE_API extern INDEX shd_bDynamicMipmaps;
ENGINE_API extern INDEX shd_iFiltering;
ENGINE_API extern INDEX shd_iDithering;
ENGINE_API extern FLOAT shd_tmFlushDelay;
ENGINE_API extern FLOAT shd_fCacheSize;
ENGINE_API extern INDEX shd_bCacheAll;
ENGINE_API extern INDEX shd_bAllowFlats;
ENGINE_API extern INDEX shd_iForceFlats;
ENGINE_API extern INDEX shd_bShowFlats;
ENGINE_API extern INDEX shd_bColorize;
ENGINE_API extern INDEX gfx_bRenderParticles;
ENGINE_API extern INDEX gfx_bRenderFog;
ENGINE_API extern INDEX gfx_bRenderWorld;
ENGINE_API extern INDEX gfx_iLensFlareQuality;
ENGINE_API extern INDEX wld_bTextureLayers;
ENGINE_API extern INDEX wld_bRenderMirrors;
ENGINE_API extern FLOAT wld_fEdgeOffsetI;
ENGINE_API extern FLOAT wld_fEdgeAdjustK;
ENGINE_API extern INDEX wld_iDetailRemovingBias;
ENGINE_API extern INDEX wld_bRenderEmptyBrushes;
ENGINE_API extern INDEX wld_bRenderShadowMaps;
ENGINE_API extern INDEX wld_bRenderTextures;
ENGINE_API extern INDEX wld_bRenderDetailPolygons;
ENGINE_API extern INDEX wld_bShowTriangles;
ENGINE_API extern INDEX wld_bShowDetailTextures;
ENGINE_API extern INDEX wed_bIgnoreTJunctions;
ENGINE_API extern INDEX tex_iHueShift;
ENGINE_API extern FLOAT tex_fSaturation;
ENGINE_API extern INDEX shd_iHueShift;
ENGINE_API extern FLOAT shd_fSaturation;
ENGINE_API extern INDEX gfx_iHueShift;
ENGINE_API extern FLOAT gfx_fSaturation;
ENGINE_API extern FLOAT gfx_fBrightness;
ENGINE_API extern FLOAT gfx_fContrast;
ENGINE_API extern FLOAT gfx_fGamma;
ENGINE_API extern FLOAT gfx_fBiasR;
ENGINE_API extern FLOAT gfx_fBiasG;
ENGINE_API extern FLOAT gfx_fBiasB;
ENGINE_API extern INDEX gfx_iLevels;
ENGINE_API extern INDEX gfx_iStereo;
ENGINE_API extern INDEX gfx_bStereoInvert;
ENGINE_API extern INDEX gfx_iStereoOffset;
ENGINE_API extern FLOAT gfx_fStereoSeparation;
ENGINE_API extern INDEX sys_bUsingDirect3D;
