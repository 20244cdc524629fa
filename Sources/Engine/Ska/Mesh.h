#pragma once
// A skeletal mesh: the shape of a skeletal model, shared through the mesh stock by file name.
// It holds levels of detail, each with its vertices, normals, UV maps, surfaces drawn by one
// shader each, weight maps (how strongly a bone moves each vertex) and morph maps (other
// positions a morph animation blends in). Mesh.cpp holds the data's own services, MeshFile.cpp
// the ".bm" file (chunk "MESH", written as version 12, read from 11) and MeshOptimize.cpp the
// welding that tools run on freshly converted meshes.
//
// Names are skeletal string-table IDs (StringTable.h), -1 for none. The records that reach a
// file are plain structs of 32-bit fields, sized below; shader pointers are memory only, and
// files hold the shader's file name.
//
// Copying a LOD copies every array, but a surface's shader pointer travels without a further
// stock reference: the mesh's own surfaces hold one reference each, given back by Clear and by
// the destructor.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/Serial.h>
#include <Engine/Ska/ShaderParams.h>
#include <Engine/Templates/StaticArray.h>

class CShader;

#define MESH_VERSION_OLD     11          // without the surfaces' shader flags
#define MESH_VERSION_CURRENT 12
#define MESH_FLAGS_UNSET     0xCDCDCDCDUL // LOD flags of files whose writer never set them

// The renderer hands vertices and normals to the device as they are: x, y, z and a fourth
// value that files carry and nothing reads.
struct MeshVertex { FLOAT x, y, z, dummy; };
struct MeshNormal { FLOAT nx, ny, nz, dummy; };
struct MeshTexCoord { FLOAT u, v; };
struct MeshTriangle { INDEX iVertex[3]; };         // relative to the surface's first vertex once welded
struct MeshVertexWeight { INDEX mww_iVertex; FLOAT mww_fWeight; };
struct MeshVertexMorph {
  INDEX mvm_iVertex;
  FLOAT mvm_x, mvm_y, mvm_z;                        // the morphed position
  FLOAT mvm_nx, mvm_ny, mvm_nz;                     // the morphed normal
  FLOAT mvm_dummy;                                  // carried unchanged
};
static_assert(sizeof(MeshVertex) == 16 && sizeof(MeshNormal) == 16, "16-byte vertex records");
static_assert(sizeof(MeshTexCoord) == 8 && sizeof(MeshTriangle) == 12, "file records");
static_assert(sizeof(MeshVertexWeight) == 8 && sizeof(MeshVertexMorph) == 32, "file records");

struct MeshUVMap {
  INDEX muv_iID = -1;                               // the map's name
  CStaticArray<MeshTexCoord> muv_aTexCoords;        // one per vertex of the LOD
};

struct MeshSurface {
  INDEX msrf_iFirstVertex = 0;                      // the vertices the triangles use:
  INDEX msrf_ctVertices = 0;                        //   a range set by welding
  INDEX msrf_iSurfaceID = -1;                       // the surface's name
  CShader *msrf_pShader = NULL;                     // a stock reference; NULL: drawn plainly
  ShaderParams msrf_ShaderParams;                   // what the shader is given
  CStaticArray<MeshTriangle> msrf_aTriangles;
};

struct MeshWeightMap {
  INDEX mwm_iID = -1;                               // the name of the bone that moves the vertices
  CStaticArray<MeshVertexWeight> mwm_aVertexWeight;
};

struct MeshMorphMap {
  INDEX mmp_iID = -1;                               // named by the morph envelopes of animations
  BOOL mmp_bRelative = FALSE;                       // adds its difference, else blends towards it
  CStaticArray<MeshVertexMorph> mmp_aMorphMap;
};

struct MeshLOD {
  FLOAT mlod_fMaxDistance = -1.0f;                  // used below this distance
  ULONG mlod_ulFlags = 0;                           // read by the renderer
  CStaticArray<MeshVertex> mlod_aVertices;
  CStaticArray<MeshNormal> mlod_aNormals;           // as many as vertices
  CStaticArray<MeshUVMap> mlod_aUVMaps;
  CStaticArray<MeshSurface> mlod_aSurfaces;
  CStaticArray<MeshWeightMap> mlod_aWeightMaps;
  CStaticArray<MeshMorphMap> mlod_aMorphMaps;
  CTString mlod_strSourceFile;                      // what the LOD was made from; only kept
  // copies are deep but for the surfaces' shader pointers, which take no stock reference
};

class ENGINE_API CMesh : public CSerial {
public:
  CStaticArray<MeshLOD> msh_aMeshLODs;              // in file order; the renderer picks by distance

  CMesh(void) {}                                    // no LODs
  ~CMesh(void) override;                            // Clear: shader references go back too
  void Clear(void) override;                        // shader references back, LODs gone
  void Read_t(CTStream *istrFile) override;         // appends the file's LODs
  void Write_t(CTStream *ostrFile) override;        // as version 12
  INDEX GetUsedMemory(void) override;               // bytes of the mesh and all its arrays

  MeshLOD &AddMeshLod(MeshLOD &mlod);               // appends a copy; returns it
  void RemoveMeshLod(MeshLOD *pmlodRemove);         // one of this mesh's LODs; order kept
  void NormalizeWeights(void);                      // NormalizeWeightsInLod on every LOD
  void NormalizeWeightsInLod(MeshLOD &mlod);        // a vertex's weights add up to 1
  void Optimize(void);                              // OptimizeLod on every LOD
  void OptimizeLod(MeshLOD &mlod);                  // welds equal vertices, surfaces in blocks
};

// Gives the surface the shader of that file with enough parameters for its description;
// throws the stock's message and leaves the surface as it was when the shader cannot be had.
ENGINE_API void ChangeSurfaceShader_t(MeshSurface &msrf, CTString fnNewShader);
