#pragma once
// The world renderer: a world seen from a viewer, turned into a frame.
//
// A CRenderer carries one rendering of a view. Renderer 0 renders every view and every
// shadow mask; renderer 1 renders the mirrors and warp portals renderer 0 finds, so mirrors
// seen in a mirror are never rendered. Render drives the stages, each in the file of its own:
//   Renderer.cpp          the entry, the renderer object and the sequence of a render
//   SectorVisibility.cpp  which sectors, brushes, terrains and entities take part
//   ScreenPolygons.cpp    sectors into view space, their polygons onto the screen, clipping
//   ScanEdges.cpp         scan-line edges and spans; visible portals add sectors
//   RenderShadows.cpp     shadow masks of light layers, written from the spans
//   Mirrors.cpp           mirrors collected while scanning, and the mirror pass
//   DrawToScreen.cpp      the draw order of a view
//   ScenePolygon.cpp      the scene-polygon renderer: the polygon lists drawn through the drawing table
//   ModelsInView.cpp      models queued and drawn after the brushes
//   ParticleEntity.cpp    what the particle code is told before an entity draws its particles
//   LensFlares.cpp        lens flares of lights, faded over real time, drawn last
//   EditorOverlays.cpp    the editor's vertices, edges, target arrows and names over the view
//   SelectOnRender.cpp    an editor's selection by the lasso or a click, as vertices and entities are drawn
//   WorldRenderPrefs.cpp  what the renderer is asked to show
//   RenderProfile.cpp     statistics modes, the render profile and the renderer's report
//
// Per-render arrays are stacks that are popped, never freed, so a steady view allocates
// nothing; ClearRenderer gives their storage back.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Math/Projection.h>
#include <Engine/Templates/StaticArray.h>
#include <Engine/Templates/StaticStackArray.h>
#include <Engine/Templates/DynamicStackArray.h>
#include <Engine/Templates/DynamicContainer.h>
#include <Engine/Rendering/ScreenPolygons.h>
#include <Engine/Rendering/ScanEdges.h>
#include <Engine/Rendering/Mirrors.h>
#include <Engine/Rendering/ModelsInView.h>
#include <Engine/Rendering/LensFlares.h>
#include <Engine/Rendering/TranslucentPolygons.h>

#include <Engine/Math/Functions.h>

class CWorld;
class CEntity;
class CDrawPort;
class CBrush3D;
class CBrushSector;
class CBrushPolygon;
class CLightSource;
class CProjection3D;
struct ModelLighting;

class ENGINE_API CRenderer {
public:
  INDEX re_iIndex;                                 // place in _areRenderers
  CWorld *re_pwoWorld;                             // world being rendered
  CDrawPort *re_pdpDrawPort;                       // target; NULL while rendering a shadow mask
  ScenePolygon *re_pspoFirst;                      // opaque scene polygons of world brushes
  ScenePolygon *re_pspoFirstTranslucent;           // translucent ones
  ScenePolygon *re_pspoFirstBackground;            // opaque ones of background brushes
  ScenePolygon *re_pspoFirstBackgroundTranslucent; // translucent ones of background brushes
  FLOATaabbox3D re_boxViewer;                      // around a view without a viewer entity; the light's box
  CEntity *re_penViewer;                           // NULL for a mirror view and a box view
  CDynamicContainer<CScreenPolygon> *re_pcspoViewPolygons; // a mirror view's mirror polygons, else NULL
  CAnyProjection3D re_prProjection;                // the view's projection
  DOUBLE3D re_vdViewSphere;                        // centre of the sphere that finds the sectors around the viewer
  DOUBLE re_dViewSphereR;                          // its radius
  FLOAT re_fEdgeOffsetI;                           // added to screen edges horizontally
  FLOAT re_fEdgeAdjustK;                           // applied to depths entering the surface stack
  BOOL re_bBackgroundEnabled;                      // the world's background viewer is rendered
  CEntity *re_penBackgroundViewer;                 // that viewer
  CAnyProjection3D re_prBackgroundProjection;      // through which background brushes are seen
  INDEX re_pixSizeI;                               // width of the clipping rectangle
  FLOAT re_fMinJ, re_fMaxJ;                        // its top and bottom
  FLOATaabbox2D re_fbbClipBox;                     // clipping box, pixel borders at half pixels
  BOOL re_bRenderingShadows;                       // filling a shadow mask, not a draw port
  BOOL re_bDirectionalShadows;                     // the shadow projection is parallel
  UBYTE *re_pubShadow;                             // shadow mask, a byte a pixel
  SLONG re_slShadowWidth, re_slShadowHeight;       // its size
  BOOL re_bSomeLightExists, re_bSomeDarkExists;    // some mask pixel came out lit / dark
  UBYTE re_ubLightIllum;                           // illumination of the light whose mask is made; 0 none
  COLOR re_colSelection;                           // colour of selected polygons
  BOOL re_bCurrentSectorHasFog, re_bCurrentSectorHasHaze; // of the sector being added
  BOOL re_bViewerInHaze;                           // the viewer stands in a hazy sector
  ULONG re_ulVisFlags;                             // visibility flags of the sectors around the viewer
  ULONG re_ulVisTweakFlags;                        // those of a show-only sector there; 0 none
  INDEX re_iViewVx0;                               // first view vertex of the sector being added
  FLOATplane3D re_plClipPlane;                     // plane being clipped against
  CBrush3D *re_pbrCurrent;                         // brush of the sector being added
  CBrushSector *re_pbscCurrent;                    // sector being added
  CDynamicStackArray<CScreenPolygon> re_aspoScreenPolygons; // screen polygons of this render
  CDynamicStackArray<CDelayedModel> re_admDelayedModels;    // models drawn after the brushes
  CDynamicContainer<CEntity> re_cenDrawn;          // brushes, terrains and models drawn in this view
  CStaticStackArray<CLensFlareInfo> re_alfiLensFlares;     // lens flares of this view
  CDynamicStackArray<CMirror> re_amiMirrors;       // mirrors found in this view
  CStaticStackArray<CViewVertex> re_avvxViewVertices;      // view vertices of the sectors added
  CStaticStackArray<INDEX> re_aiEdgeVxMain;        // final vertex-index pairs of screen polygon edges
  INDEX re_ctScanLines;                            // scan lines of the clipping rectangle
  INDEX re_iFirstScanLine, re_iEndScanLine;        // first, and first plus the count
  CListHead re_lhActiveBrushes;                    // brushes prepared in this render
  CListHead re_lhActiveSectors;                    // sectors added in this render
  CListHead re_lhActiveTerrains;                   // terrains to render
  INDEX re_iScanLineIndex;                         // current scan line from the first
  INDEX re_iCurrentScan;                           // current scan line
  FLOAT re_fCurrentScanJ;                          // the same as a float
  SLONG re_xCurrentI;                              // 16.16 column of the edge being crossed
  CScreenEdge re_sedLeftSentinel, re_sedRightSentinel; // bound every scan line
  CScreenPolygon re_spoBackground;                 // the polygon behind everything
  CListHead re_lhSurfaceStack;                     // polygons covering the current point, nearest first

  // Scan arrays shared by both renderers: renderer 1 runs only after renderer 0 has scanned.
  static CDynamicStackArray<CAddEdge> re_aadeAddEdges;      // records of the add lists
  static CDynamicStackArray<CScreenEdge> re_asedScreenEdges; // screen edges of this render
  static CDynamicStackArray<CSpan> re_aspSpans;             // spans of the current line (shadow masks)
  static CStaticStackArray<INDEX> re_aiClipBuffer;          // vertices made on the current clip plane
  static CStaticStackArray<INDEX> re_aiEdgeVxClipSrc;       // edge vertex pairs before clipping to a plane
  static CStaticStackArray<INDEX> re_aiEdgeVxClipDst;       //   and after
  static CStaticArray<CListHead> re_alhAddLists;            // an add list per scan line
  static CStaticArray<INDEX> re_actAddCounts;               // edges in each
  static CStaticArray<CScreenEdge *> re_apsedRemoveFirst;   // a remove list per scan line
  static CStaticStackArray<CActiveEdge> re_aaceActiveEdges; // active edges of the current line
  static CStaticStackArray<CActiveEdge> re_aaceActiveEdgesTmp; //   and the merge target
  static CDynamicStackArray<CTranslucentPolygon> re_atcTranslucentPolygons; // translucent sort

  CRenderer(void);                                 // empty boxes, no projections, empty arrays
  ~CRenderer(void);                                // frees the per-renderer arrays

  // a render (Renderer.cpp)
  void Render(void);                               // renders the view set up in the members
  void InitClippingRectangle(INDEX iMinI, INDEX iMinJ, INDEX iSizeI, INDEX iSizeJ); // and empty scene lists
  void Initialize(void);                           // per-render set-up

  // sector and portal visibility (SectorVisibility.cpp)
  void AddInitialSectors(void);                    // the sectors and entities a view starts from
  void ScanForOtherSectors(void);                  // the scan, which adds sectors seen through portals
  void AddZoningSectorsAroundEntity(CEntity *pen, const FLOAT3D &vEyesPos); // flood from where it stands
  void AddZoningSectorsAroundBox(const FLOATaabbox3D &boxNear); // zoning sectors touching a box
  void AddGivenZoningSector(CBrushSector *pbsc);   // one sector of a zoning brush
  void AddActiveSector(CBrushSector &bscSector);   // frustum test, screen polygons, entities
  INDEX IsSectorVisible(CBrush3D &brBrush, CBrushSector &bscSector); // -1 out, 0 partly, +1 wholly in view
  void FindPretenders(void);                       // which portals of the sector are portals in this view
  void PassPortal(CScreenPolygon &spoPortal);      // a portal showed: the sectors behind it join
  void PrepareBrush(CEntity *penBrush);            // the brush's projection, once per render
  void AddEntitiesInSector(CBrushSector *pbscSectorInside); // the entities standing in a sector
  void AddNonZoningBrush(CEntity *penBrush, CBrushSector *pbscThatAdds); // a mover's brush
  void AddTerrainEntity(CEntity *penTerrain);      // a terrain, once
  void AddAllEntities(void);                       // every entity of the world
  void AddEntitiesInBox(const FLOATaabbox3D &boxNear); // entities touching a box
  void CleanupScanning(void);                      // unlinks the active sectors, brushes and terrains

  // screen polygons and clipping (ScreenPolygons.cpp)
  void SetupFogAndHaze(void);                      // of the sector being added
  void PreClipVertices(void);                      // its vertices into view space
  void PreClipPlanes(void);                        // its planes into view space
  void MakeNonDetailScreenPolygons(void);          // its polygons facing the viewer
  CScreenPolygon *MakeScreenPolygon(CBrushPolygon &bpo); // one, with how it is drawn, in its list
  void MakeInitialPolygonEdges(CBrushPolygon &bpo, CScreenPolygon &spo, ULONG ulEdgeFlags); // its brush edges
  void SetOneTextureParameters(CBrushPolygon &bpo, ScenePolygon &spo, INDEX iLayer); // one texture layer
  void ClipToAllPlanes(CAnyProjection3D &prProjection); // against the frustum
  void ClipToOnePlane(const FLOATplane3D &plView); // every polygon of the sector against one plane
  void ClipOnePolygon(CScreenPolygon &spo);        // its edges against the current plane
  void GenerateClipEdges(CScreenPolygon &spo);     // closes it along the current plane
  void PostClipVertices(void);                     // onto the screen
  void MakeFinalPolygonEdges(void);                // the clipped edges kept
  void MakeDetailScreenPolygons(void);             // detail polygons straight to the scene
  void AddPolygonToScene(CScreenPolygon *pspo);    // its vertices into the scene

  // scan-line edges and spans (ScanEdges.cpp)
  void AddScreenEdges(void);                       // the sector's edges into the add lists
  void MakeScreenEdge(CScreenEdge &sed, FLOAT fI0, FLOAT fJ0, FLOAT fI1, FLOAT fJ1); // 16.16 from two points
  void AddEdgeToAddAndRemoveLists(CScreenEdge &sed); // in at its top line, out after its last
  void InitScanEdges(void);                        // sentinels, the background polygon, the stack
  void ScanEdges(void);                            // walks the scan lines
  void AddAddListToActiveList(INDEX iScanLine);    // the line's new edges merged in
  CScreenPolygon *ScanOneLine(void);               // spans of the line; a portal to pass or NULL
  BOOL AddPolygonToSurfaceStack(CScreenPolygon &spo); // TRUE when it became the nearest
  void EmptySurfaceStack(void);                    // all but the background leave, for a portal's pass
  void MakeSpan(CScreenPolygon &spo, CScreenEdge *psedLeft, CScreenEdge *psedRight); // where it is in front
  void EndScanEdges(void);                         // the background polygon off the stack
  void AddSpansToScene(void);                      // the line's spans into the shadow mask (RenderShadows.cpp)

  // the rest of a view
  void AddMirror(CScreenPolygon &spo);             // a mirror polygon seen: joins its mirror (Mirrors.cpp)
  void RenderMirrors(void);                        // the mirror pass
  void FillMirrorDepth(CMirror &mi);               // the mirror's polygons into the depth buffer
  void DrawToScreen(void);                         // the draw order of a view (DrawToScreen.cpp)
  void AddModelEntity(CEntity *penModel);          // queues a model (ModelsInView.cpp)
  void AddSkaModelEntity(CEntity *penModel);       // queues a skeletal model
  void RenderModels(BOOL bBackground);             // draws the queued models
  void RenderOneModel(CEntity &en, CModelObject &moModel, const CPlacement3D &plModel, FLOAT fDistanceFactor,
                      BOOL bRenderShadow, ULONG ulDMFlags); // lit, shadowed, drawn or published for the viewer
  void RenderOneSkaModel(CEntity &en, const CPlacement3D &plModel, FLOAT fDistanceFactor, BOOL bRenderShadow,
                         ULONG ulDMFlags);         //   the same for a skeletal model; the factor is not read
  BOOL FindModelLights(CEntity &en, const CPlacement3D &plModel, COLOR &colLight, COLOR &colAmbient,
                       FLOAT &fTotalShadowIntensity, FLOAT3D &vTotalLightDirection,
                       FLOATplane3D &plFloorPlane);  // from what lies below; FALSE: no shading information
  void AddLensFlare(CEntity *penLight, CLightSource *pls, CProjection3D *pr, INDEX iMirrorLevel); // a light's flare record (LensFlares.cpp)
  void RenderLensFlares(void);                     // the view's lens flares
  void RenderTerrains(void);                       // every active terrain (DrawToScreen.cpp)
  void RenderWireFrameTerrains(void);              //   and their edges, when edges are drawn
  void RenderParticles(BOOL bBackground);          // particles of the queued models (ParticleEntity.cpp)
  ScenePolygon *SortTranslucentPolygons(ScenePolygon *pspoFirst); // nearest plane first

  // the editor's overlays (EditorOverlays.cpp)
  void RenderWireFrameBrushes(void);               // vertices and edges of the sectors added
  void DrawBrushSectorVerticesAndEdges(CBrushSector &bsc); // facing polygons, then the others
  void DrawBrushPolygonVerticesAndEdges(CBrushPolygon &bpo); // its edges, markers and selection
  void DrawFieldBrushSectorEdges(CBrushSector &bsc); // every edge of a field brush's sector
  void RenderEntityTargets(void);                  // arrows to parents and targets
  void ProjectClipAndDrawArrow(const FLOAT3D &v0, const FLOAT3D &v1, COLOR col); // absolute points
  void RenderEntityNames(void);                    // names over the queued models, fading with depth

private:
  void UpdateVisFlags(CBrushSector &bsc);          // after a starting sector was added
  BOOL IsVisTweakSelection(void) const;            // visibility flags come from the editor
  FLOAT MipFactorOf(CBrush3D &br) const;           // brush mip factor in this view
  CAnyProjection3D &ProjectionOf(CEntity &en);     // background or view projection
  void AddEntityOfAnyKind(CEntity &en, CBrushSector *pbscThatAdds, BOOL bEditorModels); // by render type
  void SetupBackground(void);                      // the background viewer's projection
  CDelayedModel *QueueModelEntity(CEntity &en, CModelObject *pmo, BOOL bSka, FLOAT fRadius,
                                  FLOAT &fMipFactor); // queued, culled and flagged (ModelsInView.cpp); NULL culled
  void MarkModelVisible(CEntity &en, CDelayedModel &dm); // to be drawn
  void LightModel(CEntity &en, const CPlacement3D &plModel, BOOL bRenderShadow, ModelLighting &ml);
  BOOL PublishViewerLight(CEntity &en, const ModelLighting &ml); // TRUE for the viewer: not drawn
  void RenderSelectionBox(CEntity &en, const CDelayedModel &dm); // the editor's box over a selected model
  void RenderMirror(CMirror &mi);                  // one mirror by renderer 1 into its part of the port (Mirrors.cpp)
};

// The two renderers, in static storage.
ENGINE_API extern CRenderer _areRenderers[2];
// Set when renderer 0 drew a mirror in this frame.
ENGINE_API extern BOOL _bMirrorDrawn;
// Every entity of the world is added to every view; no shell variable sets it.
ENGINE_API extern INDEX wld_bAlwaysAddAll;

// Renders the world as the entity sees it through the projection into the locked draw port;
// the projection's screen box becomes the draw port's.
ENGINE_API void RenderView(CWorld &woWorld, CEntity &enViewer, CAnyProjection3D &prProjection,
                           CDrawPort &dpDrawport);

// A port whose extra word is set keeps its depth buffer: its owner drew into it before the
// view, and the view must not clear it.
BOOL KeepsDepth(const CDrawPort &dp);

ENGINE_API void RendererInfo(void);   // prints the memory the renderer's arrays hold
ENGINE_API void ClearRenderer(void);  // frees the renderer's arrays

// The smallest whole number not below f; FloatToInt rounds to nearest, halves to even.
inline SLONG Ceil(FLOAT f)
{
  const SLONG sl = FloatToInt(f);
  return (FLOAT(sl) < f) ? sl + 1 : sl;
}
