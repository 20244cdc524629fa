#pragma once
// What the world renderer is asked to show, set by the editor or the game and read by the
// renderer. The ray caster also reads it: it sees editor models and field brushes only while
// they are shown, takes brush mips for the mip-brushing distance below, and hits an empty
// brush as the placeholder model it is drawn as; the world-editing commands edit the mip of
// the manual mip-brushing factor.

#include <Engine/Base/Types.h>

class CModelObject;
class CTextureObject;
class CBrushSector;
template<class cType, unsigned long ulFlag> class CSelection;
typedef ULONG COLOR;

// Fill types of vertices, edges and polygons (wrp_ftVertices, wrp_ftEdges, wrp_ftPolygons).
#define FT_NONE           0   // not drawn
#define FT_FLAT           1   // flat in the preference's colour
#define FT_POLYGONCOLOR   2   // flat in the polygon's colour
#define FT_SECTORCOLOR    3   // flat in the sector's colour
#define FT_TEXTURE        4   // textured

// What the editor selects (wrp_stSelection).
#define ST_NONE           0
#define ST_ENTITIES       1
#define ST_POLYGONS       2
#define ST_SECTORS        3
#define ST_VERTICES       4

// The shadow setting (wrp_shtShadows) of the editor's live shadows, recalculated before views.
#define SHT_RECALCULATED  255

class ENGINE_API CWorldRenderPrefs {
public:
  BOOL wrp_bHiddenLinesOn;                 // overlays also draw what faces away
  BOOL wrp_bShowTargetsOn;                 // entity target arrows
  BOOL wrp_bShowEntityNamesOn;             // entity names
  BOOL wrp_bEditorModelsOn;                // editor models, empty brushes as a model, entities in a box view
  BOOL wrp_bFieldBrushesOn;                // field brushes
  BOOL wrp_bBackgroundOn;                  // the world's background viewer
  BOOL wrp_bUseVisTweaks;                  // visibility flags from _pselbscVisTweaks
  BOOL wrp_bDisableVisTweaks;              // non-zoning brushes shown whatever their classes (not set by the constructor)
  BOOL wrp_bAutoMipBrushingOn;             // brush mips by the projection's mip factor
  FLOAT wrp_fManualMipBrushingFactor;      // the mip factor otherwise
  FLOAT wrp_fMipBrushingDistance;          // the distance the ray caster takes brush mips for
  BOOL wrp_bMipBrushingDistanceOn;         // kept beside it for the editors; nothing reads it
  INDEX wrp_ftVertices;                    // fill type of drawn vertices
  COLOR wrp_colVertices;
  INDEX wrp_ftEdges;                       // fill type of drawn edges
  COLOR wrp_colEdges;
  INDEX wrp_ftPolygons;                    // fill type of polygons
  COLOR wrp_colPolygons;                   // the colour of FT_FLAT
  INDEX wrp_shtShadows;                    // 0 no shadow maps; 255 also recalculated before every view
  INDEX wrp_lftLensFlares;                 // lens flare type
  BOOL wrp_abTextureLayerOn[3];            // texture layers 1, 2 and 3 drawn
  BOOL wrp_bFogOn;                         // fog drawn
  BOOL wrp_bHazeOn;                        // haze drawn
  BOOL wrp_bMirrorsOn;                     // mirrors collected and drawn
  FLOAT wrp_fViewBoxHalfSize;              // around a view position without a viewer entity
  CModelObject *wrp_pmoSelectedEntity;     // drawn over selected entities, or NULL
  CTextureObject *wrp_ptoSelectedPortal;   // drawn over portals shown only as selected, or NULL
  CModelObject *wrp_pmoEmptyBrush;         // drawn for brushes without sectors, or NULL
  INDEX wrp_stSelection;                   // ST_ kind the editor selects

  CWorldRenderPrefs(void);                 // a game's view: textured, shadowed, no editor aids

  FLOAT GetCurrentMipBrushingFactor(FLOAT fDistanceFactor) const; // the argument, or the manual factor
  BOOL IsEditorModelsOn(void) const { return wrp_bEditorModelsOn; }
  BOOL IsFieldBrushesOn(void) const { return wrp_bFieldBrushesOn; }
  FLOAT GetCurrentMipBrushingDistance(void) const { return wrp_fMipBrushingDistance; }
  CModelObject *GetEmptyBrushModel(void) const { return wrp_pmoEmptyBrush; }
};

ENGINE_API extern CWorldRenderPrefs _wrpWorldRenderPrefs;   // the renderer's one set
// The editor's sectors whose visibility flags a view takes when wrp_bUseVisTweaks is on; NULL none.
ENGINE_API extern CSelection<CBrushSector, 0x1> *_pselbscVisTweaks;   // 0x1: BSCF_SELECTED
