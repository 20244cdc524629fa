#include <Engine/Ska/RenderModel.h>
#include <Engine/Ska/RenderModel_internal.h>

#include <Engine/Ska/Mesh.h>
#include <Engine/Ska/Skeleton.h>

static FLOATmatrix3D _mObjectRotation;
static FLOAT3D _vObjectPosition;
void (*_pAdjustBonesCallback)(void *pData) = NULL;
void *_pAdjustBonesData = NULL;
FLOAT _mAbsToViewer[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
FLOAT _mObjToView[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
FLOAT3D _vLightDir(0.0f, 0.0f, 0.0f);
FLOAT _fCustomMlodDistance = -1.0f;
FLOAT _fCustomSlodDistance = -1.0f;
BOOL _bTransformBonelessModelToViewSpace = TRUE;

void RM_SetObjectPlacement(const CPlacement3D &pl)
{
  MakeRotationMatrixFast(_mObjectRotation, pl.pl_aOrientation);
  _vObjectPosition = pl.pl_vPosition;
}

void RM_SetObjectPlacement(const FLOATmatrix3D &m, const FLOAT3D &v)
{
  _mObjectRotation = m;
  _vObjectPosition = v;
}

void RM_SetObjectMatrices(CModelInstance &mi)
{
  FLOAT mObjectToAbs[12];
  for (INDEX iRow = 0; iRow < 3; iRow++) {
    for (INDEX iCol = 0; iCol < 3; iCol++) {
      mObjectToAbs[iRow * 4 + iCol] = _mObjectRotation(iRow + 1, iCol + 1);
    }
    mObjectToAbs[iRow * 4 + 3] = _vObjectPosition(iRow + 1);
  }
  MatrixMultiply(_mObjToView, _mAbsToViewer, mObjectToAbs);
}

// The level with the smallest maximum distance above the distance.
template<class Lod, class Max>
static INDEX ChooseLod(const CStaticArray<Lod> &aLods, Max fMax, FLOAT fDistance)
{
  FLOAT fBest = 1000000.0f;
  INDEX iBest = -1;
  for (INDEX i = 0; i < aLods.Count(); i++) {
    const FLOAT f = aLods[i].*fMax;
    if (f > fDistance && f < fBest) {
      fBest = f;
      iBest = i;
    }
  }
  return iBest;
}

INDEX GetSkeletonLOD(CSkeleton &sk, FLOAT fDistance)
{
  return ChooseLod(sk.skl_aSkeletonLODs, &SkeletonLOD::slod_fMaxDistance,
                   _fCustomSlodDistance != -1.0f ? _fCustomSlodDistance : fDistance);
}

INDEX GetMeshLOD(CMesh &msh, FLOAT fDistance)
{
  return ChooseLod(msh.msh_aMeshLODs, &MeshLOD::mlod_fMaxDistance,
                   _fCustomMlodDistance != -1.0f ? _fCustomMlodDistance : fDistance);
}

void RM_GetModelVertices(CModelInstance &mi, CStaticStackArray<FLOAT3D> &avVertices, FLOATmatrix3D &mRotation,
                         FLOAT3D &vPosition, FLOAT fNormalOffset, FLOAT fDistance)
{
  // the bone adjuster is set again before every query
  _pAdjustBonesCallback = NULL;
  _pAdjustBonesData = NULL;
}

void RM_AddSimpleShadow_View(CModelInstance &mi, FLOAT fIntensity, FLOATplane3D &plShadowPlane)
{
}

void RM_SetBoneAdjustCallback(void (*pAdjustBones)(void *pData), void *pData)
{
  _pAdjustBonesCallback = pAdjustBones;
  _pAdjustBonesData = pData;
}

BOOL RM_GetBoneAbsPosition(CModelInstance &mi, INDEX iBoneID, FLOAT3D &vStartPoint, FLOAT3D &vEndPoint)
{
  return FALSE;
}

// Without skinned meshes a ray meets no triangle.
FLOAT RM_TestRayCastHit(CModelInstance &mi, const FLOATmatrix3D &mRotation, const FLOAT3D &vPosition,
                        const FLOAT3D &vOrigin, const FLOAT3D &vTarget, FLOAT fOldDistance, INDEX *piBoneID)
{
  return 1000000.0f;
}

void RM_DoFogAndHaze(BOOL bFogPass)
{
}
