// Welding a mesh freshly converted from a modelling tool, whose triangles index the LOD's
// vertex array directly: vertices equal in everything the renderer uses (surface, position,
// normal, coordinates, weights, morphs) become one, the vertices are sorted so that each
// surface's lie together, and each surface's triangles are rewritten against its own range.
// Weight, morph and UV maps are rebuilt to follow the new order.
//
// Equality is exact: a difference in the last bit keeps two vertices apart. The surface is the
// first sort key, so surfaces come in blocks in surface order; a vertex no triangle uses sorts
// after all of them and is kept. Equal vertices keep their old order, so each group is
// represented by its first vertex in the old order, which makes a weld repeatable.
//
// The working state lives in this file for the length of one OptimizeLod call.

#include <Engine/Ska/Mesh.h>

#include <stdlib.h>

// One weight or morph entry that names a vertex: its map and its position in the map.
struct MapEntry {
  INDEX me_iMap;
  INDEX me_iEntry;
};

struct SortArray {
  INDEX sa_iNewIndex = -1;                  // the vertex's index after welding
  INDEX sa_iSurfaceIndex = -1;              // the last surface whose triangles use it
  CStaticArray<MapEntry> sa_aWeightMapList; // weight entries naming it, in map and entry order
  CStaticArray<MapEntry> sa_aMorphMapList;  // morph entries naming it, likewise
};

static CStaticArray<SortArray> _aSortArray;     // one per vertex of the LOD being welded
static CStaticArray<INDEX> _aiSortedIndex;      // the vertex indices being sorted
static CStaticArray<INDEX> _aiOptimizedIndex;   // new vertex k: the old index it comes from
static MeshLOD *pMeshLOD = NULL;                // the LOD being welded, for the comparison
static MeshLOD mshOptimized;                    // the rebuilt arrays before they replace the LOD's

static void AppendEntry(CStaticArray<MapEntry> &ame, INDEX iMap, INDEX iEntry)
{
  const INDEX ct = ame.Count();
  ame.Expand(ct + 1);
  ame[ct].me_iMap = iMap;
  ame[ct].me_iEntry = iEntry;
}

// 1, -1 or 0 as a minus b is positive, negative or neither.
static INDEX CompareFloats(FLOAT fA, FLOAT fB)
{
  const FLOAT fDiff = fA - fB;
  if (fDiff > 0.0f) {
    return 1;
  }
  if (fDiff < 0.0f) {
    return -1;
  }
  return 0;
}

// Negative, 0 or positive as a sort comparison: 0 when the two vertices are equal in everything
// the renderer uses. Weights are compared by value, not by the bone they belong to.
static INDEX AreVerticesDiferent(INDEX iCurrent, INDEX iNext)
{
  const SortArray &saA = _aSortArray[iCurrent];
  const SortArray &saB = _aSortArray[iNext];
  if (saA.sa_iSurfaceIndex != saB.sa_iSurfaceIndex) {
    return saA.sa_iSurfaceIndex - saB.sa_iSurfaceIndex;
  }

  const MeshLOD &mlod = *pMeshLOD;
  const MeshVertex &mvA = mlod.mlod_aVertices[iCurrent];
  const MeshVertex &mvB = mlod.mlod_aVertices[iNext];
  const MeshNormal &mnA = mlod.mlod_aNormals[iCurrent];
  const MeshNormal &mnB = mlod.mlod_aNormals[iNext];
  const FLOAT afA[] = {mvA.y, mvA.x, mvA.z, mnA.ny, mnA.nx, mnA.nz};
  const FLOAT afB[] = {mvB.y, mvB.x, mvB.z, mnB.ny, mnB.nx, mnB.nz};
  for (INDEX i = 0; i < 6; i++) {
    const INDEX iOrder = CompareFloats(afA[i], afB[i]);
    if (iOrder != 0) {
      return iOrder;
    }
  }
  for (INDEX iMap = 0; iMap < mlod.mlod_aUVMaps.Count(); iMap++) {
    const CStaticArray<MeshTexCoord> &atc = mlod.mlod_aUVMaps[iMap].muv_aTexCoords;
    INDEX iOrder = CompareFloats(atc[iCurrent].u, atc[iNext].u);
    if (iOrder == 0) {
      iOrder = CompareFloats(atc[iCurrent].v, atc[iNext].v);
    }
    if (iOrder != 0) {
      return iOrder;
    }
  }

  const INDEX ctWeights = saA.sa_aWeightMapList.Count();
  const INDEX ctMorphs = saA.sa_aMorphMapList.Count();
  if (ctWeights != saB.sa_aWeightMapList.Count()) {
    return ctWeights - saB.sa_aWeightMapList.Count();
  }
  if (ctMorphs != saB.sa_aMorphMapList.Count()) {
    return ctMorphs - saB.sa_aMorphMapList.Count();
  }

  for (INDEX i = 0; i < ctWeights; i++) {
    const MapEntry &meA = saA.sa_aWeightMapList[i];
    const MapEntry &meB = saB.sa_aWeightMapList[i];
    const INDEX iOrder = CompareFloats(mlod.mlod_aWeightMaps[meA.me_iMap].mwm_aVertexWeight[meA.me_iEntry].mww_fWeight,
                                       mlod.mlod_aWeightMaps[meB.me_iMap].mwm_aVertexWeight[meB.me_iEntry].mww_fWeight);
    if (iOrder != 0) {
      return iOrder;
    }
  }
  for (INDEX i = 0; i < ctMorphs; i++) {
    const MapEntry &meA = saA.sa_aMorphMapList[i];
    const MapEntry &meB = saB.sa_aMorphMapList[i];
    const MeshVertexMorph &mvmA = mlod.mlod_aMorphMaps[meA.me_iMap].mmp_aMorphMap[meA.me_iEntry];
    const MeshVertexMorph &mvmB = mlod.mlod_aMorphMaps[meB.me_iMap].mmp_aMorphMap[meB.me_iEntry];
    const FLOAT afMorphA[] = {mvmA.mvm_x, mvmA.mvm_y, mvmA.mvm_z, mvmA.mvm_nx, mvmA.mvm_ny, mvmA.mvm_nz};
    const FLOAT afMorphB[] = {mvmB.mvm_x, mvmB.mvm_y, mvmB.mvm_z, mvmB.mvm_nx, mvmB.mvm_ny, mvmB.mvm_nz};
    for (INDEX iValue = 0; iValue < 6; iValue++) {
      const INDEX iOrder = CompareFloats(afMorphA[iValue], afMorphB[iValue]);
      if (iOrder != 0) {
        return iOrder;
      }
    }
  }
  return 0;
}

// The sort callback over vertex indices. Equal vertices keep their old order: the C sort is
// not stable, and the first of a group supplies its weight and morph entries.
static int qsort_CompareArray(const void *pvA, const void *pvB)
{
  const INDEX iA = *(const INDEX *)pvA;
  const INDEX iB = *(const INDEX *)pvB;
  const INDEX iOrder = AreVerticesDiferent(iA, iB);
  if (iOrder != 0) {
    return iOrder;
  }
  return (iA > iB) - (iA < iB);
}

static void ClearSortArray(INDEX ctOldVertices)
{
  for (INDEX i = 0; i < ctOldVertices; i++) {
    _aSortArray[i].sa_aWeightMapList.Clear();
    _aSortArray[i].sa_aMorphMapList.Clear();
  }
  _aiOptimizedIndex.Clear();
  _aiSortedIndex.Clear();
  _aSortArray.Clear();
}

// ---------------------------------------------------------------- the weld's steps

// Which surface uses each vertex, and which weight and morph entries name it.
static void GatherVertexUse(MeshLOD &mlod)
{
  const INDEX ctSurfaces = mlod.mlod_aSurfaces.Count();
  // a vertex no triangle uses sorts after every surface's block
  for (INDEX i = 0; i < _aSortArray.Count(); i++) {
    _aSortArray[i].sa_iSurfaceIndex = ctSurfaces;
  }
  for (INDEX iSrf = 0; iSrf < ctSurfaces; iSrf++) {
    const MeshSurface &msrf = mlod.mlod_aSurfaces[iSrf];
    for (INDEX iTri = 0; iTri < msrf.msrf_aTriangles.Count(); iTri++) {
      for (INDEX iCorner = 0; iCorner < 3; iCorner++) {
        _aSortArray[msrf.msrf_aTriangles[iTri].iVertex[iCorner]].sa_iSurfaceIndex = iSrf;
      }
    }
  }
  for (INDEX iMap = 0; iMap < mlod.mlod_aWeightMaps.Count(); iMap++) {
    const MeshWeightMap &mwm = mlod.mlod_aWeightMaps[iMap];
    for (INDEX i = 0; i < mwm.mwm_aVertexWeight.Count(); i++) {
      AppendEntry(_aSortArray[mwm.mwm_aVertexWeight[i].mww_iVertex].sa_aWeightMapList, iMap, i);
    }
  }
  for (INDEX iMap = 0; iMap < mlod.mlod_aMorphMaps.Count(); iMap++) {
    const MeshMorphMap &mmp = mlod.mlod_aMorphMaps[iMap];
    for (INDEX i = 0; i < mmp.mmp_aMorphMap.Count(); i++) {
      AppendEntry(_aSortArray[mmp.mmp_aMorphMap[i].mvm_iVertex].sa_aMorphMapList, iMap, i);
    }
  }
}

// Groups the sorted vertices; returns the number of groups, the new vertex count.
static INDEX GroupSortedVertices(INDEX ctVertices)
{
  INDEX iGroupFirst = _aiSortedIndex[0];
  INDEX ctGroups = 1;
  _aSortArray[iGroupFirst].sa_iNewIndex = 0;
  _aiOptimizedIndex[0] = iGroupFirst;
  for (INDEX i = 1; i < ctVertices; i++) {
    const INDEX iVertex = _aiSortedIndex[i];
    if (AreVerticesDiferent(iGroupFirst, iVertex) != 0) {
      iGroupFirst = iVertex;
      _aiOptimizedIndex[ctGroups] = iVertex;
      ctGroups++;
    }
    _aSortArray[iVertex].sa_iNewIndex = ctGroups - 1;
  }
  return ctGroups;
}

// Vertices, normals and UV maps from the first vertex of every group, in group order.
static void BuildNewVertices(const MeshLOD &mlod, INDEX ctNew)
{
  mshOptimized.mlod_aVertices.New(ctNew);
  mshOptimized.mlod_aNormals.New(ctNew);
  for (INDEX k = 0; k < ctNew; k++) {
    mshOptimized.mlod_aVertices[k] = mlod.mlod_aVertices[_aiOptimizedIndex[k]];
    mshOptimized.mlod_aNormals[k] = mlod.mlod_aNormals[_aiOptimizedIndex[k]];
  }
  mshOptimized.mlod_aUVMaps.New(mlod.mlod_aUVMaps.Count());
  for (INDEX iMap = 0; iMap < mlod.mlod_aUVMaps.Count(); iMap++) {
    const MeshUVMap &muvOld = mlod.mlod_aUVMaps[iMap];
    MeshUVMap &muvNew = mshOptimized.mlod_aUVMaps[iMap];
    muvNew.muv_iID = muvOld.muv_iID;
    muvNew.muv_aTexCoords.New(ctNew);
    for (INDEX k = 0; k < ctNew; k++) {
      muvNew.muv_aTexCoords[k] = muvOld.muv_aTexCoords[_aiOptimizedIndex[k]];
    }
  }
}

// Triangles against each surface's own range of new vertices; a surface without triangles
// gets an empty range at 0.
static void RemapSurfaces(MeshLOD &mlod)
{
  for (INDEX iSrf = 0; iSrf < mlod.mlod_aSurfaces.Count(); iSrf++) {
    MeshSurface &msrf = mlod.mlod_aSurfaces[iSrf];
    const INDEX ctTriangles = msrf.msrf_aTriangles.Count();
    if (ctTriangles == 0) {
      msrf.msrf_iFirstVertex = 0;
      msrf.msrf_ctVertices = 0;
      continue;
    }
    INDEX iMin = _aSortArray[msrf.msrf_aTriangles[0].iVertex[0]].sa_iNewIndex;
    INDEX iMax = iMin;
    for (INDEX iTri = 0; iTri < ctTriangles; iTri++) {
      for (INDEX iCorner = 0; iCorner < 3; iCorner++) {
        INDEX &iVertex = msrf.msrf_aTriangles[iTri].iVertex[iCorner];
        iVertex = _aSortArray[iVertex].sa_iNewIndex;
        iMin = iVertex < iMin ? iVertex : iMin;
        iMax = iVertex > iMax ? iVertex : iMax;
      }
    }
    msrf.msrf_iFirstVertex = iMin;
    msrf.msrf_ctVertices = iMax - iMin + 1;
    for (INDEX iTri = 0; iTri < ctTriangles; iTri++) {
      for (INDEX iCorner = 0; iCorner < 3; iCorner++) {
        msrf.msrf_aTriangles[iTri].iVertex[iCorner] -= iMin;
      }
    }
  }
}

// For every map, how many of the groups' first vertices' entries belong to it.
static void CountEntriesPerMap(CStaticArray<INDEX> &actEntries, INDEX ctMaps, INDEX ctNew, BOOL bWeights)
{
  actEntries.New(ctMaps);
  for (INDEX iMap = 0; iMap < ctMaps; iMap++) {
    actEntries[iMap] = 0;
  }
  for (INDEX k = 0; k < ctNew; k++) {
    const SortArray &sa = _aSortArray[_aiOptimizedIndex[k]];
    const CStaticArray<MapEntry> &ame = bWeights ? sa.sa_aWeightMapList : sa.sa_aMorphMapList;
    for (INDEX i = 0; i < ame.Count(); i++) {
      actEntries[ame[i].me_iMap]++;
    }
  }
}

// Weight and morph maps with their names, each entry naming its new vertex, in new vertex order.
static void RebuildMaps(const MeshLOD &mlod, INDEX ctNew)
{
  const INDEX ctWeightMaps = mlod.mlod_aWeightMaps.Count();
  CStaticArray<INDEX> actEntries;
  CountEntriesPerMap(actEntries, ctWeightMaps, ctNew, TRUE);
  mshOptimized.mlod_aWeightMaps.New(ctWeightMaps);
  for (INDEX iMap = 0; iMap < ctWeightMaps; iMap++) {
    mshOptimized.mlod_aWeightMaps[iMap].mwm_iID = mlod.mlod_aWeightMaps[iMap].mwm_iID;
    mshOptimized.mlod_aWeightMaps[iMap].mwm_aVertexWeight.New(actEntries[iMap]);
    actEntries[iMap] = 0;
  }
  for (INDEX k = 0; k < ctNew; k++) {
    const CStaticArray<MapEntry> &ame = _aSortArray[_aiOptimizedIndex[k]].sa_aWeightMapList;
    for (INDEX i = 0; i < ame.Count(); i++) {
      MeshWeightMap &mwmNew = mshOptimized.mlod_aWeightMaps[ame[i].me_iMap];
      MeshVertexWeight &mww = mwmNew.mwm_aVertexWeight[actEntries[ame[i].me_iMap]++];
      mww.mww_iVertex = k;
      mww.mww_fWeight = mlod.mlod_aWeightMaps[ame[i].me_iMap].mwm_aVertexWeight[ame[i].me_iEntry].mww_fWeight;
    }
  }
  actEntries.Clear();

  const INDEX ctMorphMaps = mlod.mlod_aMorphMaps.Count();
  CountEntriesPerMap(actEntries, ctMorphMaps, ctNew, FALSE);
  mshOptimized.mlod_aMorphMaps.New(ctMorphMaps);
  for (INDEX iMap = 0; iMap < ctMorphMaps; iMap++) {
    mshOptimized.mlod_aMorphMaps[iMap].mmp_iID = mlod.mlod_aMorphMaps[iMap].mmp_iID;
    mshOptimized.mlod_aMorphMaps[iMap].mmp_bRelative = mlod.mlod_aMorphMaps[iMap].mmp_bRelative;
    mshOptimized.mlod_aMorphMaps[iMap].mmp_aMorphMap.New(actEntries[iMap]);
    actEntries[iMap] = 0;
  }
  for (INDEX k = 0; k < ctNew; k++) {
    const CStaticArray<MapEntry> &ame = _aSortArray[_aiOptimizedIndex[k]].sa_aMorphMapList;
    for (INDEX i = 0; i < ame.Count(); i++) {
      MeshMorphMap &mmpNew = mshOptimized.mlod_aMorphMaps[ame[i].me_iMap];
      MeshVertexMorph &mvm = mmpNew.mmp_aMorphMap[actEntries[ame[i].me_iMap]++];
      mvm = mlod.mlod_aMorphMaps[ame[i].me_iMap].mmp_aMorphMap[ame[i].me_iEntry];
      mvm.mvm_iVertex = k;
      // the fourth value is the old entry's own; a welded entry has none to carry
      mvm.mvm_dummy = 0.0f;
    }
  }
}

// ---------------------------------------------------------------- welding

void CMesh::OptimizeLod(MeshLOD &mlod)
{
  const INDEX ctVertices = mlod.mlod_aVertices.Count();
  if (ctVertices < 1) {
    return;
  }
  _aSortArray.New(ctVertices);
  _aiSortedIndex.New(ctVertices);
  _aiOptimizedIndex.New(ctVertices);
  for (INDEX i = 0; i < ctVertices; i++) {
    _aiSortedIndex[i] = i;
  }
  GatherVertexUse(mlod);

  pMeshLOD = &mlod;
  qsort(&_aiSortedIndex[0], ctVertices, sizeof(INDEX), qsort_CompareArray);
  const INDEX ctNew = GroupSortedVertices(ctVertices);

  BuildNewVertices(mlod, ctNew);
  RemapSurfaces(mlod);
  RebuildMaps(mlod, ctNew);

  mlod.mlod_aVertices = mshOptimized.mlod_aVertices;
  mlod.mlod_aNormals = mshOptimized.mlod_aNormals;
  mlod.mlod_aUVMaps = mshOptimized.mlod_aUVMaps;
  mlod.mlod_aWeightMaps = mshOptimized.mlod_aWeightMaps;
  mlod.mlod_aMorphMaps = mshOptimized.mlod_aMorphMaps;
  pMeshLOD = NULL;
  ClearSortArray(ctVertices);
  mshOptimized.mlod_aVertices.Clear();
  mshOptimized.mlod_aNormals.Clear();
  mshOptimized.mlod_aUVMaps.Clear();
  mshOptimized.mlod_aWeightMaps.Clear();
  mshOptimized.mlod_aMorphMaps.Clear();
}
