// Mesh preparation: one mesh record of the render hierarchy morphed by its animated factors and
// skinned by its bones (or placed by its instance) into view space, ready to be drawn, hit or
// returned. The prepared vertices are the device's own vertex records, so the shader interface
// reads them in place.

#include <Engine/Ska/RenderModel_internal.h>

#include <Engine/Ska/Mesh.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/Skeleton.h>

// Takes one mesh LOD through two stages: its vertices and normals are copied and morphed in mesh
// space, then the morphed copy goes to the final arrays, placed by bones, by the instance's
// matrix, or unchanged with the placement left to the device. These arrays and values are shared
// state that PrepareMeshForRendering replaces on each call, so a mesh must be drawn before the
// next one is prepared. The call also sets the device's view matrix and rms_bInViewSpace, and
// RenderMesh picks the shader's matrices by that flag.
CStaticStackArray<MeshVertex> _aMorphedVtxs;
CStaticStackArray<MeshNormal> _aMorphedNormals;
CStaticStackArray<GFXVertex4> _aFinalVtxs;
CStaticStackArray<GFXNormal4> _aFinalNormals;
// Points into _aFinalVtxs and owns nothing; it is NULL for a mesh without vertices. The order is
// the LOD's own, which is why a surface can find its range by adding msrf_iFirstVertex.
GFXVertex4 *_pavFinalVertices = NULL;
GFXNormal4 *_panFinalNormals = NULL;
INDEX _ctFinalVertices = 0;
FLOAT3D _vLightDirInView(0.0f, 0.0f, 0.0f);

// LOD flag: the mesh keeps the view's axes; only its vertices' placement is moved.
static const ULONG MLF_FACING_VIEW = 0x02;

// Blends one map into the morphed arrays in place; vertices the map does not name keep what
// earlier maps left. The factor is not clamped, so one above 1 goes past the target shape.
static void ApplyMorph(const MeshLOD &mlod, const MeshMorphMap &mmp, FLOAT fFactor)
{
  const INDEX ctMorphs = mmp.mmp_aMorphMap.Count();
  for (INDEX iMorph = 0; iMorph < ctMorphs; iMorph++) {
    const MeshVertexMorph &mvm = mmp.mmp_aMorphMap[iMorph];
    const INDEX iVertex = mvm.mvm_iVertex;
    MeshVertex &mv = _aMorphedVtxs[iVertex];
    MeshNormal &mn = _aMorphedNormals[iVertex];
    if (mmp.mmp_bRelative) {
      // relative morphs add up: each one adds its own difference from the mesh
      const MeshVertex &mvOwn = mlod.mlod_aVertices[iVertex];
      const MeshNormal &mnOwn = mlod.mlod_aNormals[iVertex];
      // With an own x of 1, a target of 3 and a factor of 0.5 this adds 1, whatever earlier morphs
      // made of mv.x, so relative morphs can come in any order, rounding aside.
      mv.x += (mvm.mvm_x - mvOwn.x) * fFactor;
      mv.y += (mvm.mvm_y - mvOwn.y) * fFactor;
      mv.z += (mvm.mvm_z - mvOwn.z) * fFactor;
      mn.nx += (mvm.mvm_nx - mnOwn.nx) * fFactor;
      mn.ny += (mvm.mvm_ny - mnOwn.ny) * fFactor;
      mn.nz += (mvm.mvm_nz - mnOwn.nz) * fFactor;
    } else {
      // an absolute morph pulls the result so far towards its own shape
      const FLOAT fKeep = 1.0f - fFactor;
      // The blend starts from the current result, so order counts: from 0, a target of 10 at 0.5
      // gives 5 and then a target of 0 at 0.5 gives 2.5, while the reverse order gives 5.
      mv.x = mvm.mvm_x * fFactor + mv.x * fKeep;
      mv.y = mvm.mvm_y * fFactor + mv.y * fKeep;
      mv.z = mvm.mvm_z * fFactor + mv.z * fKeep;
      mn.nx = mvm.mvm_nx * fFactor + mn.nx * fKeep;
      mn.ny = mvm.mvm_ny * fFactor + mn.ny * fKeep;
      mn.nz = mvm.mvm_nz * fFactor + mn.nz * fKeep;
    }
  }
}

// The vertex transform of a mesh that keeps the view's axes: its translation alone.
static void KeepViewAxes(FLOAT (&m)[12])
{
  // Elements 3, 7 and 11 hold the translation and are left alone. The matrix changes in place, so
  // callers pass a copy, not the one stored in the model or bone.
  for (INDEX iRow = 0; iRow < 3; iRow++) {
    for (INDEX iCol = 0; iCol < 3; iCol++) {
      m[iRow * 4 + iCol] = iRow == iCol ? 1.0f : 0.0f;
    }
  }
}

static void CopyMatrix(FLOAT (&c)[12], const FLOAT (&m)[12])
{
  for (INDEX i = 0; i < 12; i++) {
    c[i] = m[i];
  }
}

// Leaves out elements 3, 7 and 11, because a direction must not be moved by the translation.
static FLOAT3D RotateByMatrix(const FLOAT (&m)[12], const FLOAT3D &v)
{
  return FLOAT3D(m[0] * v(1) + m[1] * v(2) + m[2] * v(3), m[4] * v(1) + m[5] * v(2) + m[6] * v(3),
                 m[8] * v(1) + m[9] * v(2) + m[10] * v(3));
}

void PrepareMeshForRendering(RenMesh &rmsh, INDEX iSkeletonLod)
{
  // Starts again from the source direction for each mesh, since the rotations below are applied to
  // this variable in place.
  _vLightDirInView = _vLightDir;
  _aMorphedVtxs.PopAll();
  _aMorphedNormals.PopAll();
  _aFinalVtxs.PopAll();
  _aFinalNormals.PopAll();
  _pavFinalVertices = NULL;
  _panFinalNormals = NULL;

  const RenModel &rmd = _aRenModels[rmsh.rms_iRenModel];
  MeshLOD &mlod = rmsh.rms_pMeshInstance->mshi_pMesh->msh_aMeshLODs[rmsh.rms_iMeshLod];
  const INDEX ctVertices = mlod.mlod_aVertices.Count();
  _ctFinalVertices = ctVertices;
  if (ctVertices > 0) {
    _aMorphedVtxs.Push(ctVertices);
    _aMorphedNormals.Push(ctVertices);
    _aFinalVtxs.Push(ctVertices);
    _aFinalNormals.Push(ctVertices);
  }
  for (INDEX iVertex = 0; iVertex < ctVertices; iVertex++) {
    // Morphs write to this copy because the LOD belongs to the mesh, and relative morphs still
    // need its unmorphed values.
    _aMorphedVtxs[iVertex] = mlod.mlod_aVertices[iVertex];
    _aMorphedNormals[iVertex] = mlod.mlod_aNormals[iVertex];
    // Skinning adds into these records, so they must start at zero.
    _aFinalVtxs[iVertex] = GFXVertex4{0.0f, 0.0f, 0.0f, 0, 0.0f};
    _aFinalNormals[iVertex] = GFXNormal4{0.0f, 0.0f, 0.0f, 0};
  }

  for (INDEX iMorph = rmsh.rms_iFirstMorph; iMorph < rmsh.rms_iFirstMorph + rmsh.rms_ctMorphs; iMorph++) {
    const RenMorph &rmp = _aRenMorph[iMorph];
    // A factor of zero or less leaves the mesh as it is.
    if (rmp.rmp_fFactor > 0.0f) {
      ApplyMorph(mlod, *rmp.rmp_pMorphMap, rmp.rmp_fFactor);
    }
  }

  const BOOL bFacingView = (mlod.mlod_ulFlags & MLF_FACING_VIEW) != 0;
  CSkeleton *pskl = rmd.rmd_pInstance->mi_pSkeleton;
  // If any of these conditions fails, the mesh is placed as a whole by its instance instead.
  const BOOL bSkinned = iSkeletonLod >= 0 && pskl != NULL && rmsh.rms_ctWeights > 0 &&
                        iSkeletonLod < pskl->skl_aSkeletonLODs.Count() &&
                        pskl->skl_aSkeletonLODs[iSkeletonLod].slod_aBones.Count() > 0;
  if (bSkinned) {
    // every weight map adds its bone's placement of its vertices, by the stored weights
    for (INDEX iWeight = rmsh.rms_iFirstWeight; iWeight < rmsh.rms_iFirstWeight + rmsh.rms_ctWeights; iWeight++) {
      const RenWeight &rwt = _aRenWeights[iWeight];
      FLOAT mVertex[12];
      const FLOAT *pmNormal;
      // A weight map without a bone follows the model's own placement, still scaled by its
      // weights.
      if (rwt.rwt_iRenBone == -1) {
        CopyMatrix(mVertex, rmd.rmd_mVertexTransform);
        pmNormal = rmd.rmd_mNormalTransform;
      } else {
        const RenBone &rbn = _aRenBones[rwt.rwt_iRenBone];
        CopyMatrix(mVertex, rbn.rbn_mVertexTransform);
        pmNormal = rbn.rbn_mNormalTransform;
      }
      // Only the vertex matrix loses its rotation; pmNormal still turns the normals.
      if (bFacingView) {
        KeepViewAxes(mVertex);
      }
      const MeshWeightMap &mwm = *rwt.rwt_pWeightMap;
      for (INDEX iEntry = 0; iEntry < mwm.mwm_aVertexWeight.Count(); iEntry++) {
        const MeshVertexWeight &mww = mwm.mwm_aVertexWeight[iEntry];
        const INDEX iVertex = mww.mww_iVertex;
        const FLOAT fWeight = mww.mww_fWeight;
        const MeshVertex &mv = _aMorphedVtxs[iVertex];
        const MeshNormal &mn = _aMorphedNormals[iVertex];
        GFXVertex4 &vtx = _aFinalVtxs[iVertex];
        GFXNormal4 &nor = _aFinalNormals[iVertex];
        // Weights are used as stored, without normalizing: bones that place x at 2 and 4 with
        // weights 0.25 and 0.75 give 3.5, so a vertex's weights should sum to 1.
        vtx.x += (mVertex[0] * mv.x + mVertex[1] * mv.y + mVertex[2] * mv.z + mVertex[3]) * fWeight;
        vtx.y += (mVertex[4] * mv.x + mVertex[5] * mv.y + mVertex[6] * mv.z + mVertex[7]) * fWeight;
        vtx.z += (mVertex[8] * mv.x + mVertex[9] * mv.y + mVertex[10] * mv.z + mVertex[11]) * fWeight;
        nor.nx += (pmNormal[0] * mn.nx + pmNormal[1] * mn.ny + pmNormal[2] * mn.nz) * fWeight;
        nor.ny += (pmNormal[4] * mn.nx + pmNormal[5] * mn.ny + pmNormal[6] * mn.nz) * fWeight;
        nor.nz += (pmNormal[8] * mn.nx + pmNormal[9] * mn.ny + pmNormal[10] * mn.nz) * fWeight;
      }
    }
  } else if (!_bTransformBonelessModelToViewSpace) {
    // the device places the mesh: its view matrix is the instance's placement, in columns
    const FLOAT(&m)[12] = rmd.rmd_mVertexTransform;
    // The stored matrix has three rows of four, so it is transposed here: the translation in m[3],
    // m[7] and m[11] lands in elements 12 to 14.
    const FLOAT afView[16] = {m[0], m[4], m[8], 0.0f, m[1], m[5], m[9], 0.0f,
                              m[2], m[6], m[10], 0.0f, m[3], m[7], m[11], 1.0f};
    gfxSetViewMatrix(afView);
    _vLightDirInView = RotateByMatrix(_aRenBones[rmd.rmd_iParentBone].rbn_mPlacement, _vLightDirInView);
    // the morphed mesh as it stands, in the device's records
    for (INDEX iVertex = 0; iVertex < ctVertices; iVertex++) {
      const MeshVertex &mv = _aMorphedVtxs[iVertex];
      const MeshNormal &mn = _aMorphedNormals[iVertex];
      _aFinalVtxs[iVertex] = GFXVertex4{mv.x, mv.y, mv.z, 0, 0.0f};
      _aFinalNormals[iVertex] = GFXNormal4{mn.nx, mn.ny, mn.nz, 0};
    }
    // This branch returns early, so that the view matrix just set stays in force for drawing, and
    // must therefore publish the pointers itself.
    _pavFinalVertices = ctVertices > 0 ? &_aFinalVtxs[0] : NULL;
    _panFinalNormals = ctVertices > 0 ? &_aFinalNormals[0] : NULL;
    // Makes RenderMesh give the shader _mObjToView and _mObjectToAbs instead of the identity and
    // the viewer's placement.
    rmsh.rms_bInViewSpace = FALSE;
    return;
  } else {
    FLOAT mVertex[12];
    CopyMatrix(mVertex, rmd.rmd_mVertexTransform);
    if (bFacingView) {
      KeepViewAxes(mVertex);
    }
    const FLOAT(&mNormal)[12] = rmd.rmd_mNormalTransform;
    for (INDEX iVertex = 0; iVertex < ctVertices; iVertex++) {
      const MeshVertex &mv = _aMorphedVtxs[iVertex];
      const MeshNormal &mn = _aMorphedNormals[iVertex];
      GFXVertex4 &vtx = _aFinalVtxs[iVertex];
      GFXNormal4 &nor = _aFinalNormals[iVertex];
      // One matrix places the whole mesh, so the result is assigned, not summed as in skinning.
      vtx.x = mVertex[0] * mv.x + mVertex[1] * mv.y + mVertex[2] * mv.z + mVertex[3];
      vtx.y = mVertex[4] * mv.x + mVertex[5] * mv.y + mVertex[6] * mv.z + mVertex[7];
      vtx.z = mVertex[8] * mv.x + mVertex[9] * mv.y + mVertex[10] * mv.z + mVertex[11];
      nor.nx = mNormal[0] * mn.nx + mNormal[1] * mn.ny + mNormal[2] * mn.nz;
      nor.ny = mNormal[4] * mn.nx + mNormal[5] * mn.ny + mNormal[6] * mn.nz;
      nor.nz = mNormal[8] * mn.nx + mNormal[9] * mn.ny + mNormal[10] * mn.nz;
    }
  }

  _pavFinalVertices = ctVertices > 0 ? &_aFinalVtxs[0] : NULL;
  _panFinalNormals = ctVertices > 0 ? &_aFinalNormals[0] : NULL;
  _vLightDirInView = RotateByMatrix(_mObjToView, _vLightDirInView);
  rmsh.rms_bInViewSpace = TRUE;
  // The vertices are already in view space, and a mesh prepared earlier may have left its own
  // placement in the device.
  gfxSetViewMatrix(NULL);
}
