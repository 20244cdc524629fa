#pragma once
// The drawing record of one polygon of a view: the visibility renderer fills it, the scene
// renderer draws lists of them. Vertices lie in the scene vertex array, in view space.

#include <Engine/Base/Types.h>
#include <Engine/Math/TextureMapping.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Templates/StaticStackArray.h>

class CTextureObject;
class CShadowMap;
class CBrushPolygon;

// Layer flags (spo_aubFlags).
#define STXF_CLAMPU       0x01    // U clamped, else repeated
#define STXF_CLAMPV       0x02    // V clamped, else repeated
#define STXF_REFLECTIVE   0x04    // coordinates from the reflected view direction
#define STXF_AFTERSHADOW  0x08    // layers 1 and 2: drawn after the shadow layer
#define STXF_BLEND_MASK   0x70    // how the layer is blended:
#define STXF_BLEND_OPAQUE 0x00    //   not at all
#define STXF_BLEND_ALPHA  0x10    //   by its alpha
#define STXF_BLEND_ADD    0x20    //   added
#define STXF_BLEND_SHADE  0x30    //   multiplied, doubled

// Polygon flags (spo_ulFlags).
#define SPOF_SELECTED     0x00000001UL   // drawn in the selection colour
#define SPOF_TRANSPARENT  0x00000002UL   // alpha-tested
#define SPOF_RENDERFOG    0x00000200UL   // fog drawn over it
#define SPOF_RENDERHAZE   0x00000400UL   // haze drawn over it
#define SPOF_BACKGROUND   0x80000000UL   // behind all world geometry

class ScenePolygon {
public:
  ScenePolygon *spo_pspoNext;              // next in its list
  INDEX spo_iFirstVertex;                  // first vertex in _avtxScene
  INDEX spo_ctVertices;
  INDEX *spo_piElements;                   // triangles, three indices each from the first vertex
  INDEX spo_ctElements;
  CMappingVectors spo_amvMapping[4];       // texture layers 0, 1, 2 and the shadow map, in view space
  COLOR spo_acolColors[4];
  UBYTE spo_aubFlags[4];                   // STXF_ flags
  CTextureObject *spo_aptoTextures[3];     // NULL for an absent layer
  CShadowMap *spo_psmShadowMap;            // NULL for none
  INDEX spo_iPassVertex;                   // first vertex in the pass arrays
  COLOR spo_colFlat;                       // the colour without layer 0
  ULONG spo_ulFlags;                       // SPOF_ flags
  FLOAT spo_fNearestDepth;                 // nearest view depth, positive
  CBrushPolygon *spo_pbpoPolygon;          // the brush polygon
};

// View-space vertices of the scene polygons of a view, x, y, z only (the pass arrays widen them
// for the device); emptied after a main view.
ENGINE_API extern CStaticStackArray<GFXVertex3> _avtxScene;
static_assert(sizeof(GFXVertex3) == 12, "scene vertices");

class CDrawPort;
class CAnyProjection3D;

// Group flags: the layers a polygon needs, then the passes that draw several at once.
#define GF_TX0              0x00001UL
#define GF_TX1              0x00002UL
#define GF_TX2              0x00004UL
#define GF_SHD              0x00008UL
#define GF_FLAT             0x00010UL
#define GF_TA1              0x00020UL
#define GF_TA2              0x00040UL
#define GF_FOG              0x00080UL
#define GF_HAZE             0x00100UL
#define GF_SEL              0x00200UL
#define GF_KEY              0x00400UL

// Draws a list of scene polygons: the list's links, mappings and colours are changed, so
// the list is drawn once per preparation. bTranslucent for the sorted translucent list.
ENGINE_API void RenderScene(CDrawPort *pDP, ScenePolygon *pspoFirst, CAnyProjection3D &apr,
                            COLOR colSelection, BOOL bTranslucent);
ENGINE_API void RenderSceneZOnly(CDrawPort *pDP, ScenePolygon *pspoFirst, CAnyProjection3D &apr); // depth only
ENGINE_API void RenderSceneBackground(CDrawPort *pDP, COLOR col);   // the port in one colour at the far depth
