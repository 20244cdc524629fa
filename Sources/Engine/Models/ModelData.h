#pragma once
// MDL model data: a vertex-animated model shared through the model stock. Every frame of every
// vertex packed in 8 or 16 bits, up to 32 mip levels of polygons with their texture vertices
// and mapping surfaces, 32 texture patches, 32 colour names, collision boxes and the positions
// where attachments sit. ModelData.cpp holds the data's own services, ModelFile.cpp the model
// file (written as "V010", read from "V002" on), ModelNormals.cpp the packing of vertex normals
// and GouraudNormals.cpp, made at build time by Scripts/make-gouraud-normals.py, their table.
//
// The records that reach a file are plain structs of 32-bit or smaller fields, sized below; the
// polygon vertices' pointers are memory only, and files hold their indices.

#include <Engine/Base/Types.h>
#include <Engine/Base/Anim.h>
#include <Engine/Base/CTString.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Math/Placement.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/DynamicArray.h>
#include <Engine/Templates/StaticArray.h>
#include <Engine/Templates/StaticStackArray.h>

#define MAX_MODELMIPS        32    // mip levels of a model
#define MAX_TEXTUREPATCHES   32    // named texture patches
#define MAX_COLOR_NAMES      32    // named bits of the colour mask
#define MAX_GOURAUDNORMALS   256   // normals of 8-bit vertices
#define MAX_MIPVERTICES      65536 // a mip's vertex list holds model vertex indices in 16 bits

// Model flags (md_ulFlags).
#define MF_FACE_FORWARD      (1UL << 0)  // faces the viewer
#define MF_HALF_FACE_FORWARD (1UL << 3)  // faces the viewer turning about its vertical axis only
#define MF_COMPRESSED_16BIT  (1UL << 4)  // vertices packed in 16 bits, else in 8
#define MF_VIEWPASS          (1UL << 5)  // read by the view pass

// Surface render flags (ms_ulRenderingFlags).
#define SRF_DOUBLESIDED      (1UL << 0)  // from old polygon flag 0x200
#define SRF_REFLECTIONS      (1UL << 2)  // from old polygon flag 0x1000
#define SRF_INVISIBLE        (1UL << 3)  // render time
#define SRF_SPECULAR         (1UL << 4)
#define SRF_DIFFUSE          (1UL << 5)
#define SRF_BUMP             (1UL << 6)  // its texture vertices carry the two extra vectors
#define SRF_NEWSETTINGS      (1UL << 7)  // the settings are of the current form
#define SRF_DETAIL           (1UL << 12)
#define SRF_TOOLMARK         (1UL << 13) // the tools' mark, clear on a new surface
#define SRF_LAYERFOG         (1UL << 14) // render time
#define SRF_CURRENTFORM      (SRF_DIFFUSE | SRF_NEWSETTINGS) // given to surfaces of older forms

// Old per-polygon flags, from which the oldest files' surfaces take their settings.
#define OPF_TRANSLUCENCY     0x07UL      // 2: translucent
#define OPF_TRANSPARENCY     0xC0UL      // 0x80: transparent
#define OPF_DOUBLESIDED      0x200UL
#define OPF_NOSHADING        0x400UL
#define OPF_REFLECTIONS      0x1000UL

class CTStream;
struct TransformedVertexData;
struct ModelTextureVertex;

// Shading of a surface; reading clamps to the last. Both types are stored as an INDEX, and a
// file may hold any value of one.
enum SurfaceShadingType : SLONG { SST_FULLBRIGHT = 0, SST_MATTE = 1, SST_FLAT = 2 };
// Translucency of a surface; 1, 2, 3 and 5 need blending.
enum SurfaceTranslucencyType : SLONG { STT_OPAQUE = 0, STT_TRANSPARENT = 1, STT_TRANSLUCENT = 2, STT_ADD = 3,
                                       STT_ALPHAGOURAUD = 4, STT_MULTIPLY = 5 };

// One vertex of one frame, 8-bit: packed coordinates and the index of its normal in avGouraudNormals.
struct ModelFrameVertex8 {
  SBYTE mfv_sbX, mfv_sbY, mfv_sbZ;
  UBYTE mfv_ubNormal;
};
// One vertex of one frame, 16-bit: packed coordinates and its normal as heading and pitch codes.
struct ModelFrameVertex16 {
  SWORD mfv_swX, mfv_swY, mfv_swZ;
  UBYTE mfv_ubNormH, mfv_ubNormP;
};
// The box of one frame, in object space.
struct ModelFrameInfo {
  FLOATaabbox3D mfi_Box;
};
// A texture vertex: words the tools keep, its texture coordinates, where the renderer puts it,
// the model vertex it belongs to, and the two vectors of bump and detail mapping.
struct ModelTextureVertex {
  ULONG mtv_aulTool[3];          // kept for the tools
  INDEX mtv_iU, mtv_iV;          // texture coordinates, in texture units
  INDEX mtv_iRenderVx;           // index in the render arrays
  INDEX mtv_iTransformedVertex;  // model vertex, filled by LinkDataForSurfaces
  FLOAT3D mtv_vU, mtv_vV;        // with SRF_BUMP

  ModelTextureVertex(void);      // every word 0
};
// A model vertex as the renderer and the editing functions transform it. The mask pass's fields
// from I to V x W lie as the mask rasteriser's screen vertex, so it reads them in place.
struct TransformedVertexData {
  FLOAT3D tvd_vPosition;         // the editing functions'
  FLOAT tvd_fI, tvd_fJ;          // mask column and row
  FLOAT tvd_fW;                  // perspective divisor
  FLOAT tvd_fUW, tvd_fVW;        // texture coordinates times the divisor
  FLOAT3D tvd_vView;             // position in view space
  FLOAT tvd_fU, tvd_fV;          // texture coordinates in pixels of the first kept level
  INDEX tvd_bClip;               // outside what the rasteriser draws directly
};

static_assert(sizeof(ModelFrameVertex8) == 4, "8-bit frame vertices are 4 bytes in files");
static_assert(sizeof(ModelFrameVertex16) == 8, "16-bit frame vertices are 8 bytes in files");
static_assert(sizeof(ModelFrameInfo) == 24, "frame boxes are 24 bytes in files");
static_assert(sizeof(FLOAT3D) == 12, "main-mip vertices are 12 bytes in files");
static_assert(sizeof(ModelTextureVertex) == 52, "texture vertices are 52 bytes in files");
static_assert(sizeof(FLOAT[MAX_MODELMIPS]) == 128, "mip switch factors are 128 bytes in files");

// A corner of a polygon: its model vertex and its texture vertex. In their file form, from a
// read or PtrsToIndices until IndicesToPtrs, each pointer holds its element's index instead.
class ENGINE_API ModelPolygonVertex {
public:
  TransformedVertexData *mpv_ptvTransformedVertex; // into the model's transformed vertices
  ModelTextureVertex *mpv_ptvTextureVertex;        // into the mip's texture vertices

  ModelPolygonVertex(void);                        // no vertices
  void Read_t(CTStream *pFile);                    // the two indices
  void Write_t(CTStream *pFile);
};

// An index kept in a pointer's place, and back.
template<class Type>
inline Type *IndexAsPointer(INDEX i)
{
  return (Type *)(intptr_t)i;
}
inline INDEX PointerAsIndex(const void *pv)
{
  return (INDEX)(intptr_t)pv;
}

// A polygon of a mip, its vertices in order around it.
class ENGINE_API ModelPolygon {
public:
  CStaticArray<ModelPolygonVertex> mp_PolygonVertices; // at least three
  ULONG mp_RenderFlags;          // the old per-polygon flags
  COLOR mp_ColorAndAlpha;        // colour
  INDEX mp_Surface;              // index into the mip's surfaces
  INDEX mp_aiRender[2];          // render data

  ModelPolygon(void);            // no vertices, flags 0
  void operator=(const ModelPolygon &mpOther);
  void Read_t(CTStream *pFile);  // "MDP2", or the older "MDPL"
  void Write_t(CTStream *pFile);  // "MDP2"
};

// The polygons of a mip that lie on one patch.
class ENGINE_API PolygonsPerPatch {
public:
  CStaticArray<INDEX> ppp_iPolygons;     // indices of the mip's polygons
  CStaticArray<UWORD> ppp_auwElements;   // the renderer's

  void operator=(const PolygonsPerPatch &pppOther); // frees its own arrays, copies both
};

// A mapping surface: the polygons drawn alike, with their settings and texture vertices.
class ENGINE_API MappingSurface {
public:
  CTString ms_Name;
  COLOR ms_colColor;
  FLOAT3D ms_vSurface2DOffset;           // mapping data of the tools, not interpreted
  FLOAT3D ms_HPB;
  FLOAT ms_Zoom;
  COLOR ms_colDiffuse;                   // 0xFFFFFFFF
  COLOR ms_colReflections;
  COLOR ms_colSpecular;
  COLOR ms_colBump;
  ULONG ms_ulOnColor;                    // 0x40000000
  ULONG ms_ulOffColor;                   // 0x80000000
  ULONG ms_ulRenderingFlags;             // SRF_ bits
  enum SurfaceShadingType ms_sstShadingType;
  enum SurfaceTranslucencyType ms_sttTranslucencyType;
  CStaticArray<INDEX> ms_aiPolygons;     // its polygons
  CStaticArray<INDEX> ms_aiTextureVertices; // texture vertices of its polygons, in order of first use
  INDEX ms_iSrfVx;                       // render data: first render vertex
  INDEX ms_ctSrfVx;                      //   render vertex count
  INDEX ms_ctSrfEl;                      //   element count

  MappingSurface(void);                  // empty name, no polygons, default colours and masks
  void operator=(const MappingSurface &msOther); // every stored field, both lists and the render words
  BOOL operator==(const MappingSurface &msOther) const; // names equal, letter case ignored
  void SetRenderingParameters(ULONG ulOldFlags); // shading, translucency and flags from old polygon flags
  void Read_t(CTStream *pFile, BOOL bReadNewSurfaces, BOOL bReadColours); // the surface record of a version
  void Write_t(CTStream *pFile);         // the current surface record
  void ReadSettings_t(CTStream *pFile);  // name and settings, for moving them between models
  void WriteSettings_t(CTStream *pFile);
};

// One mip level: its polygons, texture vertices, surfaces and patches, and the render data
// that the renderer's preparation builds.
class ENGINE_API ModelMipInfo {
public:
  INDEX mmpi_ctPolygons;
  ULONG mmpi_ulFlags;                    // 3; stored and copied
  CStaticArray<PolygonsPerPatch> mmpi_aPolygonsPerPatch; // one per patch
  CStaticArray<ModelPolygon> mmpi_Polygons;
  CStaticArray<ModelTextureVertex> mmpi_TextureVertices;
  CStaticArray<MappingSurface> mmpi_MappingSurfaces;
  // render data
  INDEX mmpi_ctMipVx;                    // model vertices the mip uses
  INDEX mmpi_ctSrfVx;                    // its texture vertices in the render arrays
  CStaticArray<UWORD> mmpi_auwMipToMdl;  // model vertex of each mip vertex
  CStaticArray<UWORD> mmpi_auwSrfToMip;  // mip vertex of each surface vertex
  CStaticArray<FLOAT> mmpi_afTexCoords;  // u, v of each surface vertex
  CStaticArray<FLOAT3D> mmpi_avBumpU;    // with SRF_BUMP only
  CStaticArray<FLOAT3D> mmpi_avBumpV;
  ULONG mmpi_ulLayerFlags;
  INDEX mmpi_ctTriangles;
  CStaticStackArray<INDEX> mmpi_aiElements; // three surface vertices a triangle, allocation step 256

  ModelMipInfo(void);
  ~ModelMipInfo(void);                   // Clear, and the render data
  void Clear(void);                      // polygons, texture vertices, surfaces and patches freed
  void Read_t(CTStream *pFile, BOOL bReadPolygonsPerPatch, BOOL bReadNewSurfaces, BOOL bReadColours);
  void Write_t(CTStream *pFile);         // the current mip record
};

// A named texture patch.
class ENGINE_API CModelPatch {
public:
  CTString mp_strName;
  CTextureObject mp_toTexture;
  INDEX mp_mexPositionX, mp_mexPositionY; // 1024, 1024
  FLOAT mp_fStretch;                     // 1

  CModelPatch(void);
  void Read_t(CTStream *pFile, CTFileName &fnmTexture); // name, position and stretch; the texture's name for the caller
  void Write_t(CTStream *pFile);
};

// A box the model collides with; the dimension equality says which two of its sizes are equal
// (0 width and height, 1 width and length, 2 height and length).
class ENGINE_API CModelCollisionBox {
public:
  FLOAT3D mcb_vCollisionBoxMin;              // (-0.5, 0, -0.5)
  FLOAT3D mcb_vCollisionBoxMax;              // (0.5, 2, 0.5)
  INDEX mcb_iCollisionBoxDimensionEquality;  // 1
  CTString mcb_strName;                      // "PART_NAME"

  CModelCollisionBox(void);                  // the defaults above
  void Clear(void) {}                        // nothing held outside the record
  void SetBox(const FLOAT3D &vMin, const FLOAT3D &vMax); // corners and their dimension equality
  void Read_t(CTStream *pFile);              // the six FLOATs, then the dimension equality
  void ReadName_t(CTStream *pFile);          // the name
  void Write_t(CTStream *pFile);             // the six FLOATs and the name
};

// Where an attachment sits on its parent model: three of the parent's vertices and a placement
// relative to them.
class ENGINE_API CAttachedModelPosition {
public:
  INDEX amp_iCenterVertex;                // 0
  INDEX amp_iFrontVertex;                 // 1
  INDEX amp_iUpVertex;                    // 2
  CPlacement3D amp_plRelativePlacement;   // all zero

  CAttachedModelPosition(void);
  void Clear(void) {}
  void Read_t(CTStream *pFile);           // three vertices, then the placement
  void Write_t(CTStream *pFile);
};

class ENGINE_API CModelData : public CAnimData {
public:
  INDEX md_VerticesCt;                                   // model vertices
  INDEX md_FramesCt;                                     // animation frames
  CStaticArray<ModelFrameVertex8> md_FrameVertices8;     // frame f, vertex v at f x vertices + v
  CStaticArray<ModelFrameVertex16> md_FrameVertices16;   // the same, with MF_COMPRESSED_16BIT
  CStaticArray<ModelFrameInfo> md_FrameInfos;            // box of every frame
  CStaticArray<FLOAT3D> md_MainMipVertices;              // one per vertex, for the tools
  CStaticArray<TransformedVertexData> md_TransformedVertices; // the renderer's scratch
  CStaticArray<ULONG> md_VertexMipMask;                  // bit m: used by mip m
  INDEX md_MipCt;                                        // 0..32
  FLOAT md_MipSwitchFactors[MAX_MODELMIPS];              // mip m while the mip factor is below
  ModelMipInfo md_MipInfos[MAX_MODELMIPS];               // the first md_MipCt used
  INDEX md_Width, md_Height;                             // texture size of the coordinates
  CModelPatch md_mpPatches[MAX_TEXTUREPATCHES];
  CTString md_ColorNames[MAX_COLOR_NAMES];               // "" for a bit without a name
  ULONG md_ulFlags;                                      // MF_ bits
  INDEX md_ShadowQuality;                                // own shadow-quality offset
  FLOAT3D md_Stretch;                                    // one packed unit along x, y, z
  FLOAT3D md_vCenter;                                    // object-space place of packed 0
  FLOAT3D md_vCompressedCenter;                          // -centre / stretch
  BOOL md_bHasAlpha;                                     // a surface needs blending
  CDynamicArray<CModelCollisionBox> md_acbCollisionBox;  // at least one after reading
  INDEX md_bCollideAsCube;                               // collision mode under "COLI"
  CDynamicArray<CAttachedModelPosition> md_aampAttachedPosition; // where attachments sit
  BOOL md_bIsEdited;                                     // detached: not owned by the model stock
  COLOR md_colDiffuse, md_colReflections, md_colSpecular, md_colBump; // 0xFFFFFFFF
  void *md_pPrepared;                                    // set once the renderer prepared it

  CModelData(void);                              // empty model
  CModelData(const CModelData &mdOther);         // model data is not copied: an empty model
  CModelData &operator=(const CModelData &mdOther); // leaves this one unchanged
  ~CModelData(void);

  // resource services
  CTString GetDescription(void) override;        // mips, animations, frames, and mip 0's render counts
  void Clear(void) override;                     // empty; flags, stretch, centre and colours stay
  void Read_t(CTStream *istrFile) override;      // the model file, versions "V002" to "V010"
  void Write_t(CTStream *ostrFile) override;     // the model file, version "V010"
  BOOL IsAutoFreed(void) override;               // FALSE: kept until the stock frees unused data
  INDEX GetUsedMemory(void) override;            // bytes held
  void RemReference_internal(void) override;     // to the model stock, or only unused when detached

  // queries
  void ClearAnimations(void);                    // animations, frame vertices and boxes
  void GetTextureDimensions(INDEX &iWidth, INDEX &iHeight) { iWidth = md_Width; iHeight = md_Height; }
  ULONG GetFlags(void) const { return md_ulFlags; }
  void GetAllFramesBBox(FLOATaabbox3D &box);     // grown by every frame's box
  FLOAT3D GetCollisionBoxMin(INDEX iBox);        // index clamped to the boxes
  FLOAT3D GetCollisionBoxMax(INDEX iBox);
  INDEX GetCollisionBoxDimensionEquality(INDEX iBox);
  CModelCollisionBox &CollisionBox(INDEX iBox);  // box iBox, index clamped

  // editing
  void SpreadMipSwitchFactors(INDEX iFirst, FLOAT fStart); // factors of mips iFirst.. in even steps to 8
  void LinkDataForSurfaces(BOOL bFirstMip);      // surfaces' polygon and texture-vertex lists
  void PtrsToIndices(void);                      // polygon vertices' pointers into their indices
  void IndicesToPtrs(void);                      // and back; the reader has checked the indices it read

private:
  void ReadFrames_t(CTStream *istrFile);         // the frame vertices, in the form of the flags
  void ReadPatches_t(CTStream *istrFile);        // "PTC2", or "STMK" with its "POSS" after the size
  void SetPatchTexture(CTStream *istrFile, INDEX iPatch, const CTFileName &fnmTexture); // one that fails is left out
  void ReadBoxesAndPositions_t(CTStream *istrFile, INDEX iVersion);
  void ReadColorNames_t(CTStream *istrFile);     // "ICLN"
  void CheckMip_t(CTStream *istrFile, ModelMipInfo &mmi); // every index below its array's count
  void ConvertOldSurfaces(INDEX iVersion);       // settings of files before "V009"
};

// The normals of 8-bit vertices, in the order model files index them.
ENGINE_API extern const FLOAT3D avGouraudNormals[MAX_GOURAUDNORMALS];

ENGINE_API INDEX GouraudNormal(const FLOAT3D &vNormal);   // nearest table entry; 0 for none ahead
ENGINE_API void CompressNormal_HQ(const FLOAT3D &vNormal, UBYTE &ubH, UBYTE &ubP); // heading and pitch codes
ENGINE_API void DecompressNormal_HQ(FLOAT3D &vNormal, UBYTE ubH, UBYTE ubP); // and back
ENGINE_API INDEX GetBit(ULONG ulMask);                    // lowest set bit, 0 for none
