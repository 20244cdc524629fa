#include <Engine/Ska/RenderModel.h>

static FLOATmatrix3D _mObjectRotation;
static FLOAT3D _vObjectPosition;
static void (*_pAdjustBonesCallback)(void *pData) = NULL;
static void *_pAdjustBonesData = NULL;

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
