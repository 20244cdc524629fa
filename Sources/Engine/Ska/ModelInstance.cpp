#include <Engine/Ska/ModelInstance.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileName.h>
#include <Engine/Math/Functions.h>
#include <Engine/Ska/RenderModel.h>

CModelInstance::CModelInstance(void)
  : mi_iCurrentBox(-1), mi_colModelColor(0xFFFFFFFFUL), mi_vStretch(1.0f, 1.0f, 1.0f),
    mi_boxAllFrames(FLOAT3D(-0.5f, 0.0f, -0.5f), FLOAT3D(0.5f, 2.0f, 0.5f))
{
}

void CModelInstance::Clear(void)
{
  mi_aColisionBoxes.Clear();
}

void CModelInstance::AddColisionBox(CTString strName, FLOAT3D vMin, FLOAT3D vMax)
{
  const INDEX ctOld = mi_aColisionBoxes.Count();
  mi_aColisionBoxes.Expand(ctOld + 1);
  ColisionBox &cb = mi_aColisionBoxes[ctOld];
  cb.cb_vMin = vMin;
  cb.cb_vMax = vMax;
  cb.cb_strName = strName;
  cb.cb_iBoxID = ctOld;
  mi_iCurrentBox = 0;
}

FLOAT3D CModelInstance::GetCollisionBoxMin(INDEX iBox)
{
  return mi_aColisionBoxes[Clamp(iBox, (INDEX)0, mi_aColisionBoxes.Count() - 1)].cb_vMin;
}

FLOAT3D CModelInstance::GetCollisionBoxMax(INDEX iBox)
{
  return mi_aColisionBoxes[Clamp(iBox, (INDEX)0, mi_aColisionBoxes.Count() - 1)].cb_vMax;
}

INDEX CModelInstance::GetCollisionBoxDimensionEquality(INDEX iBox)
{
  const ColisionBox &cb = mi_aColisionBoxes[Clamp(iBox, (INDEX)0, mi_aColisionBoxes.Count() - 1)];
  const FLOAT3D vSize = cb.cb_vMax - cb.cb_vMin;
  if (vSize(2) == vSize(3)) {
    return 2;
  }
  return vSize(1) == vSize(2) ? 0 : 1;
}

FLOATaabbox3D &CModelInstance::GetCurrentColisionBox(FLOATaabbox3D &box)
{
  const ColisionBox &cb = mi_aColisionBoxes[mi_iCurrentBox];
  box = FLOATaabbox3D(cb.cb_vMin, cb.cb_vMax);
  return box;
}

FLOATaabbox3D &CModelInstance::GetAllFramesBBox(FLOATaabbox3D &box)
{
  box = FLOATaabbox3D(mi_boxAllFrames.Min(), mi_boxAllFrames.Max());
  return box;
}

void CModelInstance::GetModelVertices(CStaticStackArray<FLOAT3D> &avVertices, FLOATmatrix3D &mRotation,
                                      FLOAT3D &vPosition, FLOAT fNormalOffset, FLOAT fMipFactor)
{
  RM_SetObjectPlacement(mRotation, vPosition);
  avVertices.PopAll();
}

CModelInstance *CreateModelInstance(CTString strName)
{
  CModelInstance *pmi = new CModelInstance;
  pmi->mi_strName = strName;
  return pmi;
}

CModelInstance *ParseSmcFile_t(const CTFileName &fnmSmcFile)
{
  ThrowF_t("Cannot load '%s': skeletal models are not supported by this engine", (const char *)fnmSmcFile);
  return NULL;
}

void CModelInstance::Copy(CModelInstance &miOther)
{
  mi_aColisionBoxes.CopyArray(miOther.mi_aColisionBoxes);
  mi_iCurrentBox = miOther.mi_iCurrentBox;
  mi_colModelColor = miOther.mi_colModelColor;
  mi_vStretch = miOther.mi_vStretch;
  mi_boxAllFrames = miOther.mi_boxAllFrames;
  mi_strName = miOther.mi_strName;
}
