// The skeletal renderer's frame: its state, the passes, the per-model settings, the choice of
// levels of detail and the end every top-level call shares; then the pose queries.

#include <Engine/Ska/RenderModel_internal.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/Shader.h>
#include <Engine/Math/FPUPrecision.h>
#include <Engine/Math/Projection.h>
#include <Engine/Models/RenderModel_internal.h> // the mask the mask shader draws into
#include <Engine/Ska/MaskShader.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/Skeleton.h>

FLOAT ska_fLODMul = 1.0f;
FLOAT ska_fLODAdd = 0.0f;
BOOL ska_bShowSkeleton = FALSE;
BOOL ska_bShowColision = FALSE;
BOOL _bTransformBonelessModelToViewSpace = TRUE;

namespace SkaPass {
INDEX _iRenderingType = SRT_NONE;
CDrawPort *_pdp = NULL;
CAnyProjection3D _aprProjection;
}  // namespace SkaPass

static FPUPrecisionType _fpuOldPrecision = FPT_24;

ULONG _ulFlags = RMF_SHOWTEXTURE;
ULONG _ulRenFlags = 0;
FLOAT _mAbsToViewer[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
FLOAT _mObjectToAbs[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
FLOAT _mObjToView[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
FLOAT _mObjToViewStretch[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
COLOR _colAmbient = 0, _colLight = 0;
FLOAT3D _vLightDir(0.0f, 0.0f, 0.0f);
void (*_pAdjustBonesCallback)(void *pData) = NULL;
void *_pAdjustBonesData = NULL;
void (*_pAdjustShaderParams)(void *pData, INDEX iSurfaceID, CShader *pShader, ShaderParams &shParams) = NULL;
void *_pAdjustShaderData = NULL;
FLOAT _fCustomMlodDistance = -1.0f;
FLOAT _fCustomSlodDistance = -1.0f;
CShader _shMaskShader;

// ---------------------------------------------------------------- matrices

static void MakeMatrix(FLOAT (&m)[12], const FLOATmatrix3D &mRotation, const FLOAT3D &vPosition)
{
  for (INDEX iRow = 0; iRow < 3; iRow++) {
    for (INDEX iCol = 0; iCol < 3; iCol++) {
      m[iRow * 4 + iCol] = mRotation(iRow + 1, iCol + 1);
    }
    m[iRow * 4 + 3] = vPosition(iRow + 1);
  }
}

static void MakeIdentity(FLOAT (&m)[12])
{
  FLOATmatrix3D mIdentity;
  mIdentity.Diagonal(1.0f);
  MakeMatrix(m, mIdentity, FLOAT3D(0.0f, 0.0f, 0.0f));
}

// ---------------------------------------------------------------- passes

// The projection's object placement at zero, so that it maps absolute space; the viewer matrix
// from its viewer.
static void PrepareProjection(CAnyProjection3D &apr)
{
  apr->pr_plObject.pl_vPosition = FLOAT3D(0.0f, 0.0f, 0.0f);
  apr->pr_plObject.pl_aOrientation = ANGLE3D(0.0f, 0.0f, 0.0f);
  apr->Prepare();
}

static void SetAbsToViewer(const CProjection3D &pr)
{
  const FLOATmatrix3D &mRotation = pr.pr_mWorldToView;
  const FLOAT3D &vViewer = pr.pr_vViewerPosition;
  FLOAT3D vTranslation;
  for (INDEX iRow = 1; iRow <= 3; iRow++) {
    vTranslation(iRow) =
      -(mRotation(iRow, 1) * vViewer(1) + mRotation(iRow, 2) * vViewer(2) + mRotation(iRow, 3) * vViewer(3));
  }
  MakeMatrix(_mAbsToViewer, mRotation, vTranslation);
}

void RM_BeginRenderingView(CAnyProjection3D &apr, CDrawPort *pdp)
{
  SkaPass::_iRenderingType = SRT_VIEW;
  SkaPass::_pdp = pdp;
  PrepareProjection(apr);
  // a mirror's plane moves a little towards the viewer so that models standing on it are not cut
  if (apr->pr_bMirror) {
    apr->pr_plMirrorView.pl_distance -= 0.06f;
  }
  SkaPass::_aprProjection = apr;
  SkaPass::_pdp->SetProjection(SkaPass::_aprProjection);
  SetAbsToViewer(*SkaPass::_aprProjection);
  _fpuOldPrecision = GetFPUPrecision();
  SetFPUPrecision(FPT_24);
}

void RM_EndRenderingView(BOOL bRestoreOrtho)
{
  SetFPUPrecision(_fpuOldPrecision);
  if (bRestoreOrtho) {
    SkaPass::_pdp->SetOrtho();
  }
  SkaPass::_iRenderingType = SRT_NONE;
  SkaPass::_pdp = NULL;
}

void RM_BeginModelRenderingMask(CAnyProjection3D &apr, UBYTE *pubMask, INDEX iMaskWidth, INDEX iMaskHeight)
{
  SkaPass::_iRenderingType = SRT_MASK;
  SkaPass::_aprProjection = apr;
  _pubMask = pubMask;
  _slMaskWidth = iMaskWidth;
  _slMaskHeight = iMaskHeight;
  PrepareProjection(SkaPass::_aprProjection);
  SetAbsToViewer(*SkaPass::_aprProjection);
  _shMaskShader.shd_pShaderFunc = &InternalShader_Mask;
  _shMaskShader.shd_pGetDesc = &InternalShaderDesc_Mask;
}

void RM_EndModelRenderingMask(void)
{
  SkaPass::_iRenderingType = SRT_NONE;
}

// ---------------------------------------------------------------- per model

void RM_SetObjectPlacement(const CPlacement3D &pl)
{
  FLOATmatrix3D mRotation;
  MakeRotationMatrixFast(mRotation, pl.pl_aOrientation);
  MakeMatrix(_mObjectToAbs, mRotation, pl.pl_vPosition);
}

void RM_SetObjectPlacement(const FLOATmatrix3D &m, const FLOAT3D &v)
{
  MakeMatrix(_mObjectToAbs, m, v);
}

void RM_SetObjectMatrices(CModelInstance &mi)
{
  if (_ulRenFlags & RMF_NOCLIP) {
    gfxDisableClipping();
  } else {
    gfxEnableClipping();
  }
  const CProjection3D *ppr = SkaPass::_aprProjection.ap_CurrentProjection;
  if (ppr != NULL && gap_iOptimizeClipping > 0 && (ppr->pr_bMirror || ppr->pr_bViewClipPlane)) {
    if (_ulRenFlags & RMF_NOCLIPPLANE) {
      gfxDisableClipPlane();
      gfxFrontFace(GFX_FACE_CCW);
    } else {
      gfxEnableClipPlane();
      gfxFrontFace(GFX_FACE_CW);
    }
  }
  MatrixMultiply(_mObjToView, _mAbsToViewer, _mObjectToAbs);
  FLOATmatrix3D mStretch;
  mStretch.Diagonal(mi.mi_vStretch);
  FLOAT mStretch12[12];
  MakeMatrix(mStretch12, mStretch, FLOAT3D(0.0f, 0.0f, 0.0f));
  MatrixMultiply(_mObjToViewStretch, _mObjToView, mStretch12);
}

void RM_SetLightColor(COLOR colAmbient, COLOR colLight)
{
  _colAmbient = colAmbient;
  _colLight = colLight;
}

// Kept negated: lighting wants the direction towards the light.
void RM_SetLightDirection(const FLOAT3D &vLightDir)
{
  _vLightDir = -vLightDir;
}

ULONG *RM_GetRenderFlags(void)
{
  return &_ulRenFlags;
}

void RM_SetBoneAdjustCallback(void (*pAdjustBones)(void *pData), void *pData)
{
  _pAdjustBonesCallback = pAdjustBones;
  _pAdjustBonesData = pData;
}

void RM_SetShaderParamsAdjustCallback(void (*pAdjustShaderParams)(void *pData, INDEX iSurfaceID, CShader *pShader,
                                                                  ShaderParams &shParams),
                                      void *pData)
{
  _pAdjustShaderParams = pAdjustShaderParams;
  _pAdjustShaderData = pData;
}

void RM_SetCustomMeshLodDistance(FLOAT fDistance)
{
  _fCustomMlodDistance = fDistance;
}

void RM_SetCustomSkeletonLodDistance(FLOAT fDistance)
{
  _fCustomSlodDistance = fDistance;
}

void RM_SetCurrentDistance(FLOAT fDistance)
{
  _fCustomMlodDistance = fDistance;
  _fCustomSlodDistance = fDistance;
}

void RM_SetFlags(ULONG ulNewFlags)
{
  _ulFlags = ulNewFlags;
}

void RM_AddFlag(ULONG ulFlag)
{
  _ulFlags |= ulFlag;
}

void RM_RemoveFlag(ULONG ulFlag)
{
  _ulFlags &= ~ulFlag;
}

ULONG RM_GetFlags(void)
{
  return _ulFlags;
}

FLOAT RM_GetMipFactor(void)
{
  return 0.0f;
}

// ---------------------------------------------------------------- levels of detail

// The level whose scaled maximum distance is the smallest above the distance (the forced one
// unless that is -1); of equal ones the first. A maximum of 1000000 or more stands for "never".
template<class LodType, class MaxDistance>
static INDEX ChooseLod(const CStaticArray<LodType> &aLods, FLOAT fCustomDistance, FLOAT fDistance,
                       MaxDistance fnMaxDistance)
{
  const FLOAT fUsed = fCustomDistance != -1.0f ? fCustomDistance : fDistance;
  FLOAT fBest = 1000000.0f;
  INDEX iBest = -1;
  for (INDEX iLod = 0; iLod < aLods.Count(); iLod++) {
    const FLOAT fMax = fnMaxDistance(aLods[iLod]) * ska_fLODMul + ska_fLODAdd;
    if (fMax > fUsed && fMax < fBest) {
      fBest = fMax;
      iBest = iLod;
    }
  }
  return iBest;
}

INDEX GetSkeletonLOD(CSkeleton &sk, FLOAT fDistance)
{
  return ChooseLod(sk.skl_aSkeletonLODs, _fCustomSlodDistance, fDistance,
                   [](const SkeletonLOD &slod) { return slod.slod_fMaxDistance; });
}

INDEX GetMeshLOD(CMesh &msh, FLOAT fDistance)
{
  return ChooseLod(msh.msh_aMeshLODs, _fCustomMlodDistance, fDistance,
                   [](const MeshLOD &mlod) { return mlod.mlod_fMaxDistance; });
}

// ---------------------------------------------------------------- the end of every top-level call

CTopLevelRenderCall::~CTopLevelRenderCall(void)
{
  _pAdjustBonesCallback = NULL;
  _pAdjustBonesData = NULL;
  _pAdjustShaderParams = NULL;
  _pAdjustShaderData = NULL;
  _fCustomMlodDistance = -1.0f;
  _fCustomSlodDistance = -1.0f;
  ClearRenArrays();
}

// ---------------------------------------------------------------- pose queries

// The tree's records with the viewer at the origin: every matrix maps into the placement's space.
static void CalculatePose(CModelInstance &mi)
{
  MakeIdentity(_mAbsToViewer);
  CalculateRenderingData(mi);
}

RenBone *RM_FindRenBone(INDEX iBoneID)
{
  for (INDEX iBone = 1; iBone < _aRenBones.Count(); iBone++) {
    if (_aRenBones[iBone].rbn_pBone->sb_iID == iBoneID) {
      return &_aRenBones[iBone];
    }
  }
  return NULL;
}

RenBone *RM_GetRenBoneArray(INDEX &ctBones)
{
  ctBones = _aRenBones.Count();
  return ctBones > 0 ? &_aRenBones[0] : NULL;
}

BOOL RM_GetRenBoneAbs(CModelInstance &mi, INDEX iBoneID, RenBone &rb)
{
  CTopLevelRenderCall rc;
  CalculatePose(mi);
  const RenBone *prb = RM_FindRenBone(iBoneID);
  if (prb == NULL) {
    return FALSE;
  }
  rb = *prb;
  return TRUE;
}

BOOL RM_GetBoneAbsPosition(CModelInstance &mi, INDEX iBoneID, FLOAT3D &vStartPoint, FLOAT3D &vEndPoint)
{
  CTopLevelRenderCall rc;
  // the most detailed levels, whatever the caller forced
  RM_SetCurrentDistance(0.0f);
  CalculatePose(mi);
  const RenBone *prb = RM_FindRenBone(iBoneID);
  if (prb == NULL) {
    return FALSE;
  }
  const FLOAT(&m)[12] = prb->rbn_mPlacement;
  const FLOAT fLength = prb->rbn_pBone->sb_fBoneLength;
  vStartPoint = FLOAT3D(m[3], m[7], m[11]);
  vEndPoint = FLOAT3D(m[2] * fLength + m[3], m[6] * fLength + m[7], m[10] * fLength + m[11]);
  return TRUE;
}

void RM_GetModelVertices(CModelInstance &mi, CStaticStackArray<FLOAT3D> &avVertices, FLOATmatrix3D &mRotation,
                         FLOAT3D &vPosition, FLOAT fNormalOffset, FLOAT fDistance)
{
  // meshes without skinning are placed here too, and an instance on a parent's bone stands on
  // its own, placed by the placement in force
  const BOOL bOldTransformBoneless = _bTransformBonelessModelToViewSpace;
  const INDEX iOldParentBoneID = mi.mi_iParentBoneID;
  _bTransformBonelessModelToViewSpace = TRUE;
  mi.mi_iParentBoneID = -1;
  {
    CTopLevelRenderCall rc;
    RM_SetCurrentDistance(fDistance);
    CalculatePose(mi);
    for (INDEX iModel = 1; iModel < _aRenModels.Count(); iModel++) {
      const RenModel &rmd = _aRenModels[iModel];
      for (INDEX iMesh = rmd.rmd_iFirstMesh; iMesh < rmd.rmd_iFirstMesh + rmd.rmd_ctMeshes; iMesh++) {
        PrepareMeshForRendering(_aRenMesh[iMesh], rmd.rmd_iSkeletonLod);
        if (_ctFinalVertices <= 0) {
          continue;
        }
        FLOAT3D *pvNew = &avVertices.Push(_ctFinalVertices);
        for (INDEX iVertex = 0; iVertex < _ctFinalVertices; iVertex++) {
          const GFXVertex4 &vtx = _pavFinalVertices[iVertex];
          const GFXNormal4 &nor = _panFinalNormals[iVertex];
          pvNew[iVertex] = FLOAT3D(vtx.x + nor.nx * fNormalOffset, vtx.y + nor.ny * fNormalOffset,
                                   vtx.z + nor.nz * fNormalOffset);
        }
      }
    }
  }
  mi.mi_iParentBoneID = iOldParentBoneID;
  _bTransformBonelessModelToViewSpace = bOldTransformBoneless;
}

// ---------------------------------------------------------------- ray hits

// Whether a point of a triangle's plane lies inside the triangle. The plane is seen along the
// axis its normal is largest on, with the point at the origin of the two axes left: the point is
// inside when an odd number of edges cross the positive half of the first axis.
static BOOL IsInTriangle(const FLOAT3D &vPoint, const FLOAT3D (&avCorners)[3], const FLOAT3D &vNormal)
{
  const FLOAT fX = std::fabs(vNormal(1)), fY = std::fabs(vNormal(2)), fZ = std::fabs(vNormal(3));
  INDEX iU, iV;
  if (fZ > fX && fZ > fY) {
    iU = 1;
    iV = 2;
  } else if (fY > fX) {
    iU = 3;
    iV = 1;
  } else {
    iU = 2;
    iV = 3;
  }
  INDEX ctCrossings = 0;
  for (INDEX iEdge = 0; iEdge < 3; iEdge++) {
    const FLOAT3D &v0 = avCorners[iEdge];
    const FLOAT3D &v1 = avCorners[(iEdge + 1) % 3];
    const FLOAT fU0 = v0(iU) - vPoint(iU), fV0 = v0(iV) - vPoint(iV);
    const FLOAT fU1 = v1(iU) - vPoint(iU), fV1 = v1(iV) - vPoint(iV);
    // an end exactly on the axis counts as below it, so that a corner is crossed once
    if ((fV0 > 0.0f) != (fV1 > 0.0f) && fU0 + (fU1 - fU0) * fV0 / (fV0 - fV1) >= 0.0f) {
      ctCrossings++;
    }
  }
  return (ctCrossings & 1) != 0;
}

// The name of the weight map that weighs a vertex of the level most: of equal weights the first
// map's; only weights above 0 count. -1 when no map weighs the vertex.
static INDEX HeaviestWeightMap(const MeshLOD &mlod, INDEX iVertex)
{
  INDEX iBoneID = -1;
  FLOAT fHeaviest = 0.0f;
  for (INDEX iMap = 0; iMap < mlod.mlod_aWeightMaps.Count(); iMap++) {
    const MeshWeightMap &mwm = mlod.mlod_aWeightMaps[iMap];
    for (INDEX iEntry = 0; iEntry < mwm.mwm_aVertexWeight.Count(); iEntry++) {
      const MeshVertexWeight &mww = mwm.mwm_aVertexWeight[iEntry];
      if (mww.mww_iVertex == iVertex && mww.mww_fWeight > fHeaviest) {
        fHeaviest = mww.mww_fWeight;
        iBoneID = mwm.mwm_iID;
      }
    }
  }
  return iBoneID;
}

// Every triangle of the prepared mesh against the ray; a nearer hit than fBest lowers it and, when
// asked, names the bone of the corner nearest to it.
static void TestRayAgainstMesh(const MeshLOD &mlod, const FLOAT3D &vOrigin, const FLOAT3D &vTarget,
                               FLOAT fOldDistance, FLOAT &fBest, INDEX *piBoneID)
{
  const FLOAT3D vRay = vTarget - vOrigin;
  for (INDEX iSurface = 0; iSurface < mlod.mlod_aSurfaces.Count(); iSurface++) {
    const MeshSurface &msrf = mlod.mlod_aSurfaces[iSurface];
    for (INDEX iTriangle = 0; iTriangle < msrf.msrf_aTriangles.Count(); iTriangle++) {
      const MeshTriangle &tri = msrf.msrf_aTriangles[iTriangle];
      FLOAT3D avCorners[3];
      for (INDEX iCorner = 0; iCorner < 3; iCorner++) {
        const GFXVertex4 &vtx = _pavFinalVertices[msrf.msrf_iFirstVertex + tri.iVertex[iCorner]];
        avCorners[iCorner] = FLOAT3D(vtx.x, vtx.y, vtx.z);
      }
      // a degenerate triangle has a zero normal and is never hit
      FLOAT3D vNormal = (avCorners[2] - avCorners[1]) * (avCorners[0] - avCorners[1]);
      vNormal.SafeNormalize();
      const FLOAT fPlane = vNormal % avCorners[0];
      const FLOAT fOrigin = vNormal % vOrigin - fPlane;
      const FLOAT fTarget = vNormal % vTarget - fPlane;
      // from the front side towards the back; a parallel ray never meets the plane
      if (!(fOrigin >= 0.0f && fOrigin > fTarget)) {
        continue;
      }
      // the plane may lie beyond the target: the ray goes on
      const FLOAT3D vHit = vOrigin + vRay * (fOrigin / (fOrigin - fTarget));
      const FLOAT fDistance = (vHit - vOrigin).Length();
      if (fDistance > fOldDistance || !IsInTriangle(vHit, avCorners, vNormal) || fDistance >= fBest) {
        continue;
      }
      fBest = fDistance;
      if (piBoneID == NULL) {
        continue;
      }
      // the nearest corner, of equally near ones the later
      INDEX iNearest = 0;
      FLOAT fNearest = (avCorners[0] - vHit) % (avCorners[0] - vHit);
      for (INDEX iCorner = 1; iCorner < 3; iCorner++) {
        const FLOAT f = (avCorners[iCorner] - vHit) % (avCorners[iCorner] - vHit);
        if (f <= fNearest) {
          fNearest = f;
          iNearest = iCorner;
        }
      }
      *piBoneID = HeaviestWeightMap(mlod, msrf.msrf_iFirstVertex + tri.iVertex[iNearest]);
    }
  }
}

FLOAT RM_TestRayCastHit(CModelInstance &mi, const FLOATmatrix3D &mRotation, const FLOAT3D &vPosition,
                        const FLOAT3D &vOrigin, const FLOAT3D &vTarget, FLOAT fOldDistance, INDEX *piBoneID)
{
  // meshes without skinning are placed as well, so that every triangle lies in absolute space
  const BOOL bOldTransformBoneless = _bTransformBonelessModelToViewSpace;
  _bTransformBonelessModelToViewSpace = TRUE;
  FLOAT fBest = 1000000.0f;
  {
    CTopLevelRenderCall rc;
    RM_SetObjectPlacement(mRotation, vPosition);
    // the most detailed levels, however far the model stands and whatever the caller forced
    RM_SetCurrentDistance(0.0f);
    CalculatePose(mi);
    for (INDEX iModel = 1; iModel < _aRenModels.Count(); iModel++) {
      const RenModel &rmd = _aRenModels[iModel];
      for (INDEX iMesh = rmd.rmd_iFirstMesh; iMesh < rmd.rmd_iFirstMesh + rmd.rmd_ctMeshes; iMesh++) {
        RenMesh &rmsh = _aRenMesh[iMesh];
        PrepareMeshForRendering(rmsh, rmd.rmd_iSkeletonLod);
        const MeshLOD &mlod = rmsh.rms_pMeshInstance->mshi_pMesh->msh_aMeshLODs[rmsh.rms_iMeshLod];
        TestRayAgainstMesh(mlod, vOrigin, vTarget, fOldDistance, fBest, piBoneID);
      }
    }
  }
  _bTransformBonelessModelToViewSpace = bOldTransformBoneless;
  return fBest;
}
