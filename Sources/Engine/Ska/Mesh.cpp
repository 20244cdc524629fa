#include <Engine/Ska/Mesh_internal.h>
#include <Engine/Base/FileName.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Graphics/Shader.h>
#include <Engine/Templates/Stock_CShader.h>

// the device's normal records are read straight out of a LOD's normals
static_assert(sizeof(MeshNormal) == sizeof(GFXNormal4), "normals are handed to the device as they are");

// ---------------------------------------------------------------- shaders of surfaces

MeshShaderCounts Mesh_CountShaderParams(CShader &sh)
{
  ShaderDesc sd;
  sh.shd_pGetDesc(sd);
  MeshShaderCounts msc;
  msc.msc_ctTextures = sd.sd_astrTextureNames.Count();
  msc.msc_ctUVMaps = sd.sd_astrTexCoordNames.Count();
  msc.msc_ctColors = sd.sd_astrColorNames.Count();
  msc.msc_ctFloats = sd.sd_astrFloatNames.Count();
  return msc;
}

CShader *Mesh_ObtainShader_t(const CTString &strWin32Name)
{
  // the converted name lives in one static buffer: copied before anything else converts
  const CTFileName fnmShader = CTString(CTFileName::convertFromWin32(strWin32Name));
  return _pShaderStock->Obtain_t(fnmShader);
}

void Mesh_ReleaseShader(CShader *psh)
{
  // meshes freed after the engine has shut its stocks down have nothing to give back to
  if (psh != NULL && _pShaderStock != NULL) {
    _pShaderStock->Release(psh);
  }
}

// Grows an array to at least the count, new entries set to the value; never shrinks it.
template<class Type>
static void GrowTo(CStaticArray<Type> &a, INDEX ct, Type tDefault)
{
  const INDEX ctOld = a.Count();
  if (ctOld >= ct) {
    return;
  }
  a.Expand(ct);
  for (INDEX i = ctOld; i < ct; i++) {
    a[i] = tDefault;
  }
}

void ChangeSurfaceShader_t(MeshSurface &msrf, CTString fnNewShader)
{
  CShader *pshNew = Mesh_ObtainShader_t(fnNewShader);
  Mesh_ReleaseShader(msrf.msrf_pShader);
  msrf.msrf_pShader = pshNew;

  const MeshShaderCounts msc = Mesh_CountShaderParams(*pshNew);
  ShaderParams &sp = msrf.msrf_ShaderParams;
  GrowTo<INDEX>(sp.sp_aiTextureIDs, msc.msc_ctTextures, -1);
  GrowTo<INDEX>(sp.sp_aiTexCoordsIndex, msc.msc_ctUVMaps, 0);
  GrowTo<ULONG>(sp.sp_acolColors, msc.msc_ctColors, 0xFFFFFFFFUL);
  GrowTo<FLOAT>(sp.sp_afFloats, msc.msc_ctFloats, 0.0f);
}

// ---------------------------------------------------------------- the mesh

CMesh::~CMesh(void)
{
  // the stock deletes an unused mesh without clearing it: its shaders would stay loaded
  Clear();
}

void CMesh::Clear(void)
{
  for (INDEX iLod = 0; iLod < msh_aMeshLODs.Count(); iLod++) {
    MeshLOD &mlod = msh_aMeshLODs[iLod];
    for (INDEX iSrf = 0; iSrf < mlod.mlod_aSurfaces.Count(); iSrf++) {
      MeshSurface &msrf = mlod.mlod_aSurfaces[iSrf];
      Mesh_ReleaseShader(msrf.msrf_pShader);
      msrf.msrf_pShader = NULL;
    }
  }
  msh_aMeshLODs.Clear();
}

INDEX CMesh::GetUsedMemory(void)
{
  SQUAD sqBytes = sizeof(CMesh);
  for (INDEX iLod = 0; iLod < msh_aMeshLODs.Count(); iLod++) {
    const MeshLOD &mlod = msh_aMeshLODs[iLod];
    sqBytes += sizeof(MeshLOD);
    sqBytes += (SQUAD)mlod.mlod_aVertices.Count() * sizeof(MeshVertex);
    sqBytes += (SQUAD)mlod.mlod_aNormals.Count() * sizeof(MeshNormal);
    for (INDEX i = 0; i < mlod.mlod_aUVMaps.Count(); i++) {
      sqBytes += sizeof(MeshUVMap) + (SQUAD)mlod.mlod_aUVMaps[i].muv_aTexCoords.Count() * sizeof(MeshTexCoord);
    }
    for (INDEX i = 0; i < mlod.mlod_aSurfaces.Count(); i++) {
      const MeshSurface &msrf = mlod.mlod_aSurfaces[i];
      const ShaderParams &sp = msrf.msrf_ShaderParams;
      // the surface record holds its parameter record
      sqBytes += sizeof(MeshSurface);
      sqBytes += (SQUAD)msrf.msrf_aTriangles.Count() * sizeof(MeshTriangle);
      sqBytes += (SQUAD)sp.sp_aiTextureIDs.Count() * sizeof(INDEX);
      sqBytes += (SQUAD)sp.sp_aiTexCoordsIndex.Count() * sizeof(INDEX);
      sqBytes += (SQUAD)sp.sp_acolColors.Count() * sizeof(ULONG);
      sqBytes += (SQUAD)sp.sp_afFloats.Count() * sizeof(FLOAT);
    }
    for (INDEX i = 0; i < mlod.mlod_aWeightMaps.Count(); i++) {
      sqBytes += sizeof(MeshWeightMap) + (SQUAD)mlod.mlod_aWeightMaps[i].mwm_aVertexWeight.Count() * sizeof(MeshVertexWeight);
    }
    for (INDEX i = 0; i < mlod.mlod_aMorphMaps.Count(); i++) {
      sqBytes += sizeof(MeshMorphMap) + (SQUAD)mlod.mlod_aMorphMaps[i].mmp_aMorphMap.Count() * sizeof(MeshVertexMorph);
    }
  }
  return (INDEX)sqBytes;
}

MeshLOD &CMesh::AddMeshLod(MeshLOD &mlod)
{
  // the given LOD may be one of ours, which growing the array moves
  MeshLOD mlodCopy;
  mlodCopy = mlod;
  const INDEX ctLods = msh_aMeshLODs.Count();
  msh_aMeshLODs.Expand(ctLods + 1);
  msh_aMeshLODs[ctLods] = mlodCopy;
  return msh_aMeshLODs[ctLods];
}

void CMesh::RemoveMeshLod(MeshLOD *pmlodRemove)
{
  const INDEX ctLods = msh_aMeshLODs.Count();
  CStaticArray<MeshLOD> aNew;
  aNew.New(ctLods - 1);
  INDEX iNew = 0;
  for (INDEX iLod = 0; iLod < ctLods; iLod++) {
    if (&msh_aMeshLODs[iLod] != pmlodRemove) {
      aNew[iNew++] = msh_aMeshLODs[iLod];
    }
  }
  msh_aMeshLODs.MoveArray(aNew);
}

void CMesh::NormalizeWeights(void)
{
  for (INDEX iLod = 0; iLod < msh_aMeshLODs.Count(); iLod++) {
    NormalizeWeightsInLod(msh_aMeshLODs[iLod]);
  }
}

void CMesh::NormalizeWeightsInLod(MeshLOD &mlod)
{
  const INDEX ctVertices = mlod.mlod_aVertices.Count();
  CStaticArray<FLOAT> afSums;
  afSums.New(ctVertices);
  for (INDEX i = 0; i < ctVertices; i++) {
    afSums[i] = 0.0f;
  }
  for (INDEX iMap = 0; iMap < mlod.mlod_aWeightMaps.Count(); iMap++) {
    MeshWeightMap &mwm = mlod.mlod_aWeightMaps[iMap];
    for (INDEX i = 0; i < mwm.mwm_aVertexWeight.Count(); i++) {
      afSums[mwm.mwm_aVertexWeight[i].mww_iVertex] += mwm.mwm_aVertexWeight[i].mww_fWeight;
    }
  }
  for (INDEX iMap = 0; iMap < mlod.mlod_aWeightMaps.Count(); iMap++) {
    MeshWeightMap &mwm = mlod.mlod_aWeightMaps[iMap];
    for (INDEX i = 0; i < mwm.mwm_aVertexWeight.Count(); i++) {
      MeshVertexWeight &mww = mwm.mwm_aVertexWeight[i];
      // weights that add up to nothing have no proportion to keep: they stay as they are
      const FLOAT fSum = afSums[mww.mww_iVertex];
      if (fSum != 0.0f) {
        mww.mww_fWeight /= fSum;
      }
    }
  }
}

void CMesh::Optimize(void)
{
  for (INDEX iLod = 0; iLod < msh_aMeshLODs.Count(); iLod++) {
    OptimizeLod(msh_aMeshLODs[iLod]);
  }
}
