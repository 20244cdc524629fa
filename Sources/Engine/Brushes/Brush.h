#pragma once
// Brushes: the static and moving architecture of a world.
//
// A brush belongs to one brush or field-brush entity and keeps its geometry per level of
// detail (a mip, most detailed first). A mip is a set of sectors; a sector owns its vertices,
// edges, planes and polygons, and a BSP tree of its volume. Polygons, edges and planes point
// at vertices, edges and planes of their own sector. Geometry is stored relative to the
// entity in double precision; the absolute and float forms are derived from it whenever the
// entity moves or the geometry changes (CalculateBoundingBoxes).
//
// A closed sector has its polygons facing inwards; seen from the side its plane normal points
// to, a polygon's outer boundary runs counter-clockwise.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <cstring>
#include <Engine/Base/Lists.h>
#include <Engine/Base/Relations.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Math/BSP.h>
#include <Engine/Math/Projection.h>
#include <Engine/Math/Projection_DOUBLE.h>
#include <Engine/Math/TextureMapping.h>
#include <Engine/Templates/StaticArray.h>
#include <Engine/Templates/DynamicArray.h>
#include <Engine/Templates/Selection.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Brushes/BrushShadowMap.h>
#include <Engine/Brushes/BrushBase.h>

// The graphics' 0xRRGGBBAA colour word, as the entity headers also declare it.
typedef ULONG COLOR;

class CEntity;
class CWorld;
class CFieldSettings;
class CBrush3D;
class CBrushMip;
class CBrushSector;
class CBrushPolygon;
class CTStream;
class CObject3D;
class CObjectSector;

// Sector flags (bsc_ulFlags).
#define BSCF_SELECTED          0x00000001UL   // member of a CSelection<CBrushSector, BSCF_SELECTED>
#define BSCF_HIDDEN            0x00000002UL   // hidden by world editing; not rendered
#define BSCF_SELECTEDFORCSG    0x00000004UL   // member of a CSelection<CBrushSector, BSCF_SELECTEDFORCSG>
#define BSCF_OPENSECTOR        0x00000008UL   // signed volume not negative
#define BSCF_NEARTESTED        0x00000010UL   // visited by the nearest-polygon search
#define BSCF_INVISIBLE         0x00000020UL   // the last render that added it found it out of view
#define BSCF_RAYTESTED         0x00000040UL   // visited by a ray cast
#define BSCF_NEEDSCLIPPING     0x00000080UL   // the last render found it partly in view
#define BSCB_HAZE              8              // (flags >> 8) & 0xF: haze index
#define BSCB_FOG               12             // (flags >> 12) & 0xF: fog index
#define BSCB_FORCE             16             // byte 2: force index
#define BSCB_CONTENTTYPE       24             // byte 3: content type index

// Second sector flags (bsc_ulFlags2).
#define BSCF2_SHOWONLY         0x00000100UL   // its visibility flags are the only ones an editor's view shows

// Run-time sector flags (bsc_ulTempFlags), never streamed.
#define BSCTF_PRELOADEDBSP     0x00000001UL   // the BSP tree is valid: keep it
#define BSCTF_PRELOADEDLINKS   0x00000002UL   // portal links were read: keep them

// Vertex flags (bvx_ulFlags).
#define BVXF_DRAWN             0x00000001UL   // marked by the editor's overlay of the current sector
#define BVXF_SELECTED          0x00000002UL   // member of a CSelection<CBrushVertex, BVXF_SELECTED>

// Polygon flags (bpo_ulFlags).
#define BPOF_PORTAL                 0x00000001UL   // leads into other sectors
#define BPOF_DOUBLESIDED            0x00000008UL   // a detail polygon drawn from both sides
#define BPOF_TRANSLUCENT            0x00000020UL   // with BPOF_PASSABLE: a portal that is drawn
#define BPOF_RENDERASPORTAL         0x00000040UL   // a portal in the view being rendered
#define BPOF_STAIRS                 0x00000080UL   // walked as stairs
#define BPOF_SELECTED               0x00000100UL   // member of a CSelection<CBrushPolygon, BPOF_SELECTED>
#define BPOF_MARKED                 0x00000200UL   // run-time mark, cleared on reading
#define BPOF_WASPORTAL              0x00000400UL   // was a portal at the last CSG conversion
#define BPOF_PORTALFORMOVEMENT      0x00000800UL   // movement and collision pass into the sectors behind
#define BPOF_DOESNOTCASTSHADOW      0x00001000UL   // left out of the shadow masks of lights
#define BPOF_HASREALVALUES          0x00002000UL   // texture and shadow parameters hold real values
#define BPOF_NOSHADOWMAP            0x00004000UL   // carries no shadow map
#define BPOF_TRANSPARENT            0x00008000UL   // with BPOF_PASSABLE: a portal that is drawn
#define BPOF_HASDIRECTIONALLIGHT    0x00010000UL   // directional light colour joins the shadow map
#define BPOF_SHADOWRECEIVER         0x00020000UL   // receives the occluders rendered into a mask
// The renderer draws no receiver: so the layer maker's receiver leaves its own mask out.
#define BPOF_INVISIBLE              BPOF_SHADOWRECEIVER
#define BPOF_DARKCORNERS            0x00040000UL   // dark corners
#define BPOF_RENDERTRANSLUCENT      0x00080000UL   // drawn translucent in the view being rendered
#define BPOF_NODIFFUSION            0x00100000UL   // no light diffusion, no angle falloff
#define BPOF_DETAILPOLYGON          0x00200000UL   // detail polygon
#define BPOF_PASSABLE               0x00400000UL   // rays and movers may pass
#define BPOF_ACCURATESHADOWS        0x00800000UL   // accurate shadows
#define BPOF_HASDIRECTIONALAMBIENT  0x01000000UL   // directional ambient joins the shadow map
#define BPOF_MARKEDLAYER            0x02000000UL   // mark of a light's layer search
#define BPOF_FULLBRIGHT             0x04000000UL   // full bright
#define BPOF_DOESNOTRECEIVESHADOWS  0x08000000UL   // receives no shadows
#define BPOF_NOTNONPERSISTENT       0x10000000UL   // no layers of passing lights while they are limited
#define BPOF_INVALIDTRIANGLES       0x20000000UL   // the last triangulation did not finish cleanly
#define BPOF_HIDDEN                 0x40000000UL   // not drawn unless selected
#define BPOF_MARKED_FOR_USE         0x80000000UL   // mark of triangulation editing

// A portal that is not drawn: skipped by the shadow layers and the similarity selections.
#define BPOF_MASK_NONDRAWNPORTAL    (BPOF_PASSABLE | BPOF_TRANSPARENT | BPOF_TRANSLUCENT)
inline BOOL IsNonDrawnPortal(ULONG ulFlags) { return (ulFlags & BPOF_MASK_NONDRAWNPORTAL) == BPOF_PASSABLE; }

// Property bits travel with CopyProperties; the polygon's own bits stay.
#define BPOF_MASK_FOR_COPY          0x5DF7D820UL
#define BPOF_MASK_OWN               0xA20827DFUL
static_assert((BPOF_MASK_FOR_COPY ^ BPOF_MASK_OWN) == 0xFFFFFFFFUL, "the two masks are complements");

// Brush flags (br_ulFlags), written by the renderer for the view it renders.
#define BRF_SELECTED           0x00000001UL   // its entity is selected
#define BRF_ZONINGENTERED      0x00000002UL   // reached through the zoning sectors around the viewer

// Set while an entity's placement recalculates its brush: its portal links stay.
ENGINE_API extern BOOL _bDontDiscardLinks;
// Set while the world reader has linked portals and sectors itself.
ENGINE_API extern BOOL _bPortalSectorLinksPreLoaded;


class ENGINE_API CBrush3D : public CBrushBase {
public:
  CListNode br_lnInRenderedBrushes;                      // in the renderer's brushes of the frame
  CAnyProjection3D br_prProjection;                      // the renderer's projection of the frame
  CEntity *br_penEntity;                                 // owning entity; NULL for an unused brush
  CFieldSettings *br_pfsFieldSettings;                   // a field brush's settings, else NULL
  ULONG br_ulFlags;                                      // renderer marks
  CListHead br_lhBrushMips;                              // the mips, most detailed first

  CBrush3D(void);                                        // no mips, no entity
  ~CBrush3D(void);                                       // unlinks from the renderer; Clear first
  INDEX GetBrushType(void) override { return 1; }

  void Clear(void);                                      // deletes every mip
  CBrushMip *GetFirstMip(void);                          // the most detailed; there must be one
  CBrushMip *GetLastMip(void);                           // the least detailed; there must be one
  CBrushMip *GetBrushMipByIndex(INDEX iMip);             // counting from 1; NULL outside
  CBrushMip *GetBrushMipByDistance(FLOAT fDistance);     // the mip for a viewing distance; NULL beyond

  void PrepareRelativeToAbsoluteProjection(CSimpleProjection3D_DOUBLE &prRelativeToAbsolute); // entity placement
  void CalculateBoundingBoxes(void);                     // of every mip
  void CalculateBoundingBoxesForOneMip(CBrushMip *pbmOnly); // of one mip, or every mip for NULL
  void SwitchToZoning(void);                             // boxes, then each sector finds its entities
  void SwitchToNonZoning(void);                          // boxes, then no entities in sectors

  // editing through CSG objects
  void Copy(CBrush3D &brOther, FLOAT fStretch, BOOL bMirrorX); // every mip of the other, scaled and mirrored
  static void OptimizeObject3D(CObject3D &ob);           // counted in the world-editing profile
  CBrushSector *FromObject3D_t(CObject3D &ob);           // the brush becomes one mip of the object
  CBrushSector *AddMipBrushFromObject3D_t(CObject3D &ob, FLOAT fMaxDistance); // a least detailed mip more

  // mip editing: distances keep growing along the list
  CBrushMip *NewBrushMipAfter(CBrushMip *pbm, BOOL bCopy); // twice pbm's distance; later mips doubled
  CBrushMip *NewBrushMipBefore(CBrushMip *pbm, BOOL bCopy); // halfway between the previous mip and pbm
  void DeleteBrushMip(CBrushMip *pbm);                   // with its sectors; never the last mip

  // stream: "BR3D", version, mips, "BREN"; read into an empty brush
  void Write_t(CTStream *ostrm);                         // the current version
  void Read_t(CTStream *istrm);                          // version 14, or 13 with a warning
  void Read_new_t(CTStream *istrm);                      // the mips of version 14
  void Read_old_t(CTStream *istrm);                      // the mips of version 13
};

class ENGINE_API CBrushMip {
public:
  CDynamicArray<CBrushSector> bm_abscSectors;            // the sectors
  CBrush3D *bm_pbrBrush;                                 // owner, set by the creator
  CListNode bm_lnInBrush;                                // in br_lhBrushMips
  FLOAT bm_fMaxDistance;                                 // largest viewing distance it is used at
  FLOATaabbox3D bm_boxBoundingBox;                       // union of the sectors' absolute boxes
  FLOATaabbox3D bm_boxRelative;                          // union of the sectors' relative boxes

  CBrushMip(void);                                       // no sectors, distance 1e6
  ~CBrushMip(void);                                      // unlinks from the brush
  void Clear(void);                                      // destroys the sectors
  CBrushMip *GetNext(void);                              // the next less detailed, or NULL
  CBrushMip *GetPrev(void);                              // the next more detailed, or NULL
  INDEX GetMipIndex(void);                               // counting from 1; 1 when not in a brush
  FLOAT GetMipDistance(void) { return bm_fMaxDistance; }

  void CalculateBoundingBoxes(CSimpleProjection3D_DOUBLE &prRelativeToAbsolute); // of every sector, then the unions
  void UpdateBoundingBox(void);                          // unions only; portal links dropped

  // editing through CSG objects
  void Copy(CBrushMip &bmOther, FLOAT fStretch, BOOL bMirrorX); // the other's sectors, scaled and mirrored
  void ToObject3D(CObject3D &ob, CSelection<CBrushSector, BSCF_SELECTEDFORCSG> &selbscToCopy); // at 53 bits
  void ToObject3D(CObject3D &ob, CSelection<CBrushSector, BSCF_SELECTED> &selbscToCopy);
  CBrushSector *AddFromObject3D_t(CObject3D &ob);        // optimised, appended; the first new sector or NULL
  void SelectSectorsInRange(CSelection<CBrushSector, BSCF_SELECTEDFORCSG> &selbscInRange, FLOATaabbox3D boxRange);
  void SelectSectorsInRange(CSelection<CBrushSector, BSCF_SELECTED> &selbscInRange, FLOATaabbox3D boxRange);
  void SelectOpenSector(CSelection<CBrushSector, BSCF_SELECTEDFORCSG> &selbscOpen); // open sectors
  void SelectClosedSectors(CSelection<CBrushSector, BSCF_SELECTEDFORCSG> &selbscClosed); // neither open nor selected
  void SelectAllSectors(CSelection<CBrushSector, BSCF_SELECTEDFORCSG> &selbscAll);
  void SelectAllSectors(CSelection<CBrushSector, BSCF_SELECTED> &selbscAll);
  void DeleteSelectedSectors(CSelection<CBrushSector, BSCF_SELECTEDFORCSG> &selbscToDelete); // cleared, the last moved in

  // mip editing
  void SetMipDistance(FLOAT fMaxDistance);               // this one's; later mips doubled from it
  void SpreadFurtherMips(void);                          // each later mip twice the one before
  void Reoptimize(void);                                 // through a CSG object and back; boxes left
  void RemoveDummyPortals(BOOL bClearPortalFlags);       // portals leading out of the mip become walls

  void Write_t(CTStream *ostrm);                         // "BRMP", distance, sectors
  void Read_new_t(CTStream *istrm);                      // with "BRMP", or an old factor
  void Read_old_t(CTStream *istrm);                      // sectors only
};

class ENGINE_API CBrushVertex {
public:
  FLOAT3D *bvx_pvRender;                                 // entry in the sector's render vertices
  FLOAT3D bvx_vAbsolute;                                 // absolute position
  FLOAT3D bvx_vRelative;                                 // relative position in float
  DOUBLE3D bvx_vdRelative;                               // relative position, the stored one
  DOUBLE3D *bvx_pvdPreciseAbsolute;                      // absolute in double, only while boxes are made
  ULONG bvx_ulFlags;                                     // BVXF_ flags
  CBrushSector *bvx_pbscSector;                          // owner

  CBrushVertex(void);
  void SetAbsolutePosition(const DOUBLE3D &vAbsolute);   // relative positions from an absolute one
};

// The renderer's form of an edge: its vertex indices.
class ENGINE_API CRenderEdge {
public:
  INDEX red_iVx0, red_iVx1;
};

class ENGINE_API CBrushEdge {
public:
  CBrushVertex *bed_pbvxVertex0;                         // start
  CBrushVertex *bed_pbvxVertex1;                         // end
  CRenderEdge *bed_predRender;                           // the renderer's form, or NULL

  CBrushEdge(void);
  CBrushEdge(CBrushVertex *pbvx0, CBrushVertex *pbvx1);
  BOOL TouchesInSameSector(CBrushEdge &bedOther);        // shares a vertex or meets it in a T
  BOOL TouchesInAnySector(CBrushEdge &bedOther);         // the same by positions
};

// The renderer's form of a plane; it fills the rest of the record per frame.
class ENGINE_API CRenderPlane {
public:
  FLOATplane3D rpl_plRelative;                           // the relative plane
  CMappingVectors rpl_mvRelative;                        // its default texture frame
  // written for each view that adds the sector
  FLOATplane3D rpl_plView;                               // the plane in view space
  CMappingVectors rpl_mvView;                            // the default texture frame in view space
  CPlanarGradients rpl_pgOoK;                            // 1/depth over the screen
  BOOL rpl_bVisible;                                     // the viewer sees its front
};

class ENGINE_API CBrushPlane {
public:
  CRenderPlane *bpl_prplRender;                          // the renderer's form, or NULL
  FLOATplane3D bpl_plAbsolute;                           // absolute plane
  FLOATplane3D bpl_plRelative;                           // relative plane in float
  DOUBLEplane3D *bpl_ppldPreciseAbsolute;                // absolute in double, only while boxes are made
  DOUBLEplane3D bpl_pldRelative;                         // relative plane, the stored one
  INDEX bpl_iPlaneMajorAxis1;                            // axes of 2D point tests: 1 x, 2 y, 3 z
  INDEX bpl_iPlaneMajorAxis2;

  CBrushPlane(void);
};

// One edge of a polygon's boundary, in the polygon's direction.
class ENGINE_API CBrushPolygonEdge {
public:
  CBrushEdge *bpe_pbedEdge;                              // the sector's edge
  BOOL bpe_bReverse;                                     // runs from vertex 1 to vertex 0

  CBrushPolygonEdge(void) : bpe_pbedEdge(NULL), bpe_bReverse(FALSE) {}
  void GetVertices(CBrushVertex *&pbvxStart, CBrushVertex *&pbvxEnd) const; // in the polygon's direction
};

class ENGINE_API CBrushPolygonTexture {
public:
  CTextureObject bpt_toTexture;                          // the texture
  CMappingDefinition bpt_mdMapping;                      // how it lies on the plane
  UBYTE bpt_ubScroll;                                    // world's mapping transformation; 0 none
  UBYTE bpt_ubBlend;                                     // world's blending
  UBYTE bpt_ubFlags;                                     // combined with the blending's flags
  UBYTE bpt_ubReserved;
  COLOR bpt_colColor;                                    // multiplied with the blending's colour

  CBrushPolygonTexture(void);                            // identity mapping, 0 0 4 0, white
  void CopyParameters(const CBrushPolygonTexture &bptOther); // the four bytes and the colour
  void Write_t(CTStream &strm);                          // file name, mapping, four bytes, colour
  void Read_t(CTStream &strm);                           // the same; a missing texture replaced
};

// Streamed raw as 8 bytes.
class ENGINE_API CBrushPolygonProperties {
public:
  UBYTE bpp_ubSurfaceType;                               // world's surface type
  UBYTE bpp_ubIlluminationType;                          // world's illumination type
  UBYTE bpp_ubShadowBlend;                               // world's blending of the shadow map
  UBYTE bpp_ubMirrorType;                                // the entity's mirror; 0 none
  UBYTE bpp_ubGradientType;                              // the entity's gradient; 0 none
  SBYTE bpp_sbShadowClusterSize;                         // signed shift of the shadow cluster size
  UWORD bpp_uwReserved;                                  // pretender distance: beyond it a portal is drawn solid; 0 never

  CBrushPolygonProperties(void) { memset(this, 0, sizeof(*this)); }
};
static_assert(sizeof(CBrushPolygonProperties) == 8, "polygon properties are streamed raw as 8 bytes");

class ENGINE_API CBrushPolygon {
public:
  FLOATaabbox3D bpo_boxBoundingBox;                      // absolute box of its vertices
  ULONG bpo_ulFlags;                                     // BPOF_ flags
  CBrushPlane *bpo_pbplPlane;                            // its plane, in the same sector
  CStaticArray<CBrushPolygonEdge> bpo_abpePolygonEdges;  // the boundary
  CStaticArray<CBrushVertex *> bpo_apbvxTriangleVertices; // vertices of the triangles
  CStaticArray<INDEX> bpo_aiTriangleElements;            // three indices into them per triangle
  CBrushPolygonTexture bpo_abptTextures[3];              // three texture layers
  COLOR bpo_colColor;                                    // editor colour
  COLOR bpo_colShadow;                                   // shadow colour
  CBrushShadowMap bpo_smShadowMap;                       // the light map
  CMappingDefinition bpo_mdShadow;                       // mapping of the light map
  CBrushPolygonProperties bpo_bppProperties;             // surface, illumination, ...
  void *bpo_pspoScreenPolygon;                           // the renderer's polygon of the frame
  CBrushSector *bpo_pbscSector;                          // owner
  CRelationSrc bpo_rsOtherSideSectors;                   // sectors a portal leads into
  CListHead bpo_lhShadingInfos;                          // CShadingInfo of models lit from here
  INDEX bpo_iInWorld;                                    // index in the archive's polygon table

  CBrushPolygon(void);
  ~CBrushPolygon(void);
  CBrushPolygon(const CBrushPolygon &) = delete;
  CBrushPolygon &operator=(const CBrushPolygon &bpoOther); // all but textures, links and shading
  void Clear(void);                                      // no edges, shadow map or textures; shading detached
  void DiscardShadingInfos(void);                        // models lit from here look again
  void DiscardShadows(void);                              // no layers; the light map uncached and sized again
  void InitializeShadowMap(void);                        // the light map's level, place and size from the polygon
  void MakeShadowMap(CWorld *pwoWorld, BOOL bDoDirectionalLights); // the masks of its queued layers
  SLONG GetUsedMemory(void);                             // the record and its arrays

  // upkeep
  void CalculateBoundingBox(void);                       // of the absolute vertices
  void CreateBSPPolygon(BSPPolygon<DOUBLE, 3> &bspo);    // absolute, precise; while boxes are made
  void CreateBSPPolygon(BSPPolygon<FLOAT, 3> &bspo);
  void CreateBSPPolygonNonPrecise(BSPPolygon<DOUBLE, 3> &bspo); // from the float forms, 0.01 behind
  void CreateBSPPolygonNonPrecise(BSPPolygon<FLOAT, 3> &bspo);
  DOUBLE CalculateArea(void);                            // signed, relative
  void Triangulate(void);                                // triangles, unless it has them

  // editing
  FLOAT GetDistanceFromEdges(const FLOAT3D &v);          // to the nearest edge; 1e10 without edges
  BOOL TouchesInSameSector(CBrushPolygon &bpoOther);     // some edges touch, by vertex
  BOOL TouchesInAnySector(CBrushPolygon &bpoOther);      // some edges touch, by position
  void SelectSimilarByColor(CSelection<CBrushPolygon, BPOF_SELECTED> &selbpoSimilar); // connected, same colour
  void SelectSimilarByTexture(CSelection<CBrushPolygon, BPOF_SELECTED> &selbpoSimilar, INDEX iTexture);
  void SelectByColorInSector(CSelection<CBrushPolygon, BPOF_SELECTED> &selbpoSimilar); // same colour in the sector
  void SelectByTextureInSector(CSelection<CBrushPolygon, BPOF_SELECTED> &selbpoSimilar, INDEX iTexture);
  void CopyProperties(CBrushPolygon &bpoOther, BOOL bCopyMapping = TRUE); // property bits, textures, ...
  void CopyPropertiesWithoutTexture(CBrushPolygon &bpoOther); // property bits, properties, shadow colour
  void CopyTextures(CBrushPolygon &bpoOther);            // every layer whole
  void CopyFromSameSector(CBrushPolygon &bpoOther);      // looks and a copy of the boundary
  void CopyPolygon(CBrushPolygon &bpoOther);             // takes the other's boundary and triangles
  void MovePolygonEdges(CBrushPolygon &bpoOther);        // appends a copy of the other's boundary
};

// The sector's render vertices: aligned on 32 bytes for the renderer's vector loads.
class ENGINE_API CRenderVertices {
public:
  INDEX rv_ctVertices;                                   // number of vertices
  FLOAT3D *rv_avVertices;                                // from AllocMemoryAligned, or NULL

  CRenderVertices(void) : rv_ctVertices(0), rv_avVertices(NULL) {}
  ~CRenderVertices(void) { Clear(); }
  CRenderVertices(const CRenderVertices &) = delete;
  CRenderVertices &operator=(const CRenderVertices &) = delete;
  void New(INDEX ctVertices);                            // sizes an empty array
  void Clear(void);                                      // frees it
  INDEX Count(void) const { return rv_ctVertices; }
  FLOAT3D &operator[](INDEX i) { return rv_avVertices[i]; }
};

class ENGINE_API CBrushSector {
public:
  CStaticArray<CBrushVertex> bsc_abvxVertices;           // vertices
  CStaticArray<CBrushEdge> bsc_abedEdges;                // edges
  CStaticArray<CBrushPlane> bsc_abplPlanes;              // planes
  CStaticArray<CBrushPolygon> bsc_abpoPolygons;          // polygons
  CRenderVertices bsc_avRenderVertices;                  // relative float positions, by vertex
  CStaticArray<CRenderPlane> bsc_arplRenderPlanes;       // by plane
  CStaticArray<CRenderEdge> bsc_aredRenderEdges;         // by edge
  CBrushMip *bsc_pbmBrushMip;                            // owner
  ULONG bsc_ulEditorValue;                               // only streamed and copied
  COLOR bsc_colAmbient;                                  // ambient colour
  ULONG bsc_ulFlags;                                     // BSCF_ flags and indices
  ULONG bsc_ulFlags2;                                    // BSCF2_ flags
  ULONG bsc_ulTempFlags;                                 // BSCTF_ flags
  ULONG bsc_ulFlags3;                                    // visibility word: low 16 bits its visibility flags,
                                                         //   high 16 the classes of non-zoning brushes hidden in it
  FLOATaabbox3D bsc_boxBoundingBox;                      // absolute box of the polygons
  FLOATaabbox3D bsc_boxRelative;                         // box of the relative vertices
  CListNode bsc_lnInActiveSectors;                       // in one search's temporary list
  INDEX bsc_ivvx0;                                       // the renderer's first view vertex of it
  INDEX bsc_ispo0;                                       // the renderer's first screen polygon of it
  INDEX bsc_ctspo;                                       //   and their number
  BSPTree<DOUBLE, 3> *bsc_pbspBSPTree;                   // the volume; never NULL
  CRelationDst bsc_rdOtherSidePortals;                   // portals leading in here
  CRelationSrc bsc_rsEntities;                           // entities in the sector
  CTString bsc_strName;                                  // "" by default
  INDEX bsc_iInWorld;                                    // index in the archive's sector table

  CBrushSector(void);                                    // empty, empty tree
  CBrushSector(const CBrushSector &bscOther);            // empty: sectors are copied field by field
  CBrushSector &operator=(const CBrushSector &bscOther); // copies nothing
  ~CBrushSector(void);
  void Clear(void);                                      // no elements, links or name; tree, flags, boxes stay
  void LockAll(void) {}                                  // one thread: nothing to lock
  void UnlockAll(void) {}
  void UncacheLightMaps(void);                           // of every polygon
  SLONG GetUsedMemory(void);                             // the record, its name and its links

  // upkeep
  void CalculateBoundingBoxes(CSimpleProjection3D_DOUBLE &prRelativeToAbsolute); // absolute forms, boxes, tree
  DOUBLE CalculateVolume(void);                          // signed; sets the open bit, triangulates
  void UpdateSector(void);                               // after its geometry changed
  void MakePlanesFromVertices(void);                     // one new plane per polygon
  void UpdateVertexChanges(void);                        // planes again, tree kept
  void FindEntitiesInSector(void);                       // relinks the entities in a zoning sector
  void Triangulate(void);                                // every polygon without triangles
  CEntity *GetEntity(void);                              // the brush's entity, or NULL

  // CSG conversion
  void ToObjectSector(CObjectSector &osc);               // appended to an empty CSG sector
  void FromObjectSector_t(CObjectSector &osc);           // into this new sector; throws when a texture fails

  // triangle editing: new arrays swapped in at the end; unused edges stay
  void TriangularizeMarkedPolygons(void);                // marked polygons (bit 31) become triangle polygons
  void TriangularizePolygon(CBrushPolygon *pbpo);        // that one alone, then the sector updated
  void TriangularizeForVertices(CSelection<CBrushVertex, BVXF_SELECTED> &selVertex); // polygons at selected vertices
  void SubdivideTriangles(CSelection<CBrushPolygon, BPOF_SELECTED> &selPolygon); // each into three at its centroid
  void InsertVertexIntoTriangle(CSelection<CBrushPolygon, BPOF_SELECTED> &selPolygon, FLOAT3D vVertex); // one, at the point
  BOOL IsReTripleAvailable(CSelection<CBrushPolygon, BPOF_SELECTED> &selPolygon); // two triangles sharing an edge
  void ReTriple(CSelection<CBrushPolygon, BPOF_SELECTED> &selPolygon); // flips their shared diagonal

  void Write_t(CTStream *ostrm);                         // "BSC " 3, arrays, polygons 4, "BSP0"
  void Read_t(CTStream *istrm);                          // any stored version; indices checked
};

// Of two triangle polygons, the first edge of the first that the second also has, or NULL.
ENGINE_API void GetSharedEdge(CBrushPolygon *pbpo0, CBrushPolygon *pbpo1, CBrushEdge *&pbedShared);
// Of each triangle, its last polygon edge besides the shared one with the vertex as an end, or NULL.
ENGINE_API void GetNonSharedEdgesContainingVtx(CBrushPolygon *pbpo0, CBrushPolygon *pbpo1, CBrushEdge *pbedShared,
                                               CBrushVertex *pbvx, CBrushPolygonEdge *&pbpe0, CBrushPolygonEdge *&pbpe1);

// The sector at the source end of a link in an entity's en_rdSectors.
inline CBrushSector &SectorOfLink(CRelationLnk &lnk)
{
  return *(CBrushSector *)((UBYTE *)lnk.rl_prsSrc - offsetof(CBrushSector, bsc_rsEntities));
}

// The sector on the far side of a link in a portal's bpo_rsOtherSideSectors.
inline CBrushSector &SectorBehindPortal(CRelationLnk &lnk)
{
  return *(CBrushSector *)((UBYTE *)lnk.rl_prdDst - offsetof(CBrushSector, bsc_rdOtherSidePortals));
}

// Where sector, polygon and vertex selections keep their bits.
inline ULONG &SelectionFlags(CBrushSector &bsc) { return bsc.bsc_ulFlags; }
inline ULONG &SelectionFlags(CBrushPolygon &bpo) { return bpo.bpo_ulFlags; }
inline ULONG &SelectionFlags(CBrushVertex &bvx) { return bvx.bvx_ulFlags; }
