#include <Engine/Models/ModelData.h>
#include <Engine/Base/Stream.h>
#include <Engine/Math/Functions.h>
#include <Engine/Templates/Stock_CModelData.h>

// Until the model format is built, a model file is its animations' chunk.

CModelCollisionBox::CModelCollisionBox(void)
  : mcb_vCollisionBoxMin(-0.5f, 0.0f, -0.5f), mcb_vCollisionBoxMax(0.5f, 2.0f, 0.5f),
    mcb_iCollisionBoxDimensionEquality(1), mcb_strName("PART_NAME")
{
}

void CModelCollisionBox::SetBox(const FLOAT3D &vMin, const FLOAT3D &vMax)
{
  mcb_vCollisionBoxMin = vMin;
  mcb_vCollisionBoxMax = vMax;
  const FLOAT3D vSize = vMax - vMin;
  if (vSize(2) == vSize(1)) {
    mcb_iCollisionBoxDimensionEquality = 0;
  } else if (vSize(3) == vSize(1)) {
    mcb_iCollisionBoxDimensionEquality = 1;
  } else if (vSize(3) == vSize(2)) {
    mcb_iCollisionBoxDimensionEquality = 2;
  } else {
    mcb_iCollisionBoxDimensionEquality = 1;
  }
}

CModelData::CModelData(void)
{
}

CModelData::~CModelData(void)
{
}

CTString CModelData::GetDescription(void)
{
  return CTString(0, "%d mips, %d anims, %d frames, %d vtx, %d svx, %d tri", 0, ad_ctAnims, 0, 0, 0, 0);
}

void CModelData::Clear(void)
{
  CAnimData::Clear();
  md_aampAttachedPosition.Clear();
  md_FrameInfos.Clear();
  md_acbCollisionBox.Clear();
}

void CModelData::Read_t(CTStream *istrFile)
{
  Clear();
  CAnimData::Read_t(istrFile);
  // the oldest model files had no boxes either, and got the default one
  md_acbCollisionBox.New(1);
}

void CModelData::Write_t(CTStream *ostrFile)
{
  CAnimData::Write_t(ostrFile);
}

BOOL CModelData::IsAutoFreed(void)
{
  return FALSE;
}

INDEX CModelData::GetUsedMemory(void)
{
  return CAnimData::GetUsedMemory() + (INDEX)(sizeof(CModelData) - sizeof(CAnimData))
       + md_aampAttachedPosition.Count() * (INDEX)sizeof(CAttachedModelPosition)
       + md_FrameInfos.Count() * (INDEX)sizeof(ModelFrameInfo)
       + md_acbCollisionBox.Count() * (INDEX)sizeof(CModelCollisionBox);
}

void CModelData::RemReference_internal(void)
{
  if (_pModelStock != NULL) {
    _pModelStock->Release(this);
  }
}

INDEX GouraudNormal(const FLOAT /*avVector*/[3])
{
  return 0;
}
void CModelData::GetAllFramesBBox(FLOATaabbox3D &box)
{
  for (INDEX iFrame = 0; iFrame < md_FrameInfos.Count(); iFrame++) {
    box |= md_FrameInfos[iFrame].mfi_Box;
  }
}

CModelCollisionBox &CModelData::CollisionBox(INDEX iBox)
{
  ASSERT(md_acbCollisionBox.Count() > 0);
  return md_acbCollisionBox[Clamp(iBox, (INDEX)0, md_acbCollisionBox.Count() - 1)];
}

FLOAT3D CModelData::GetCollisionBoxMin(INDEX iBox) { return CollisionBox(iBox).mcb_vCollisionBoxMin; }
FLOAT3D CModelData::GetCollisionBoxMax(INDEX iBox) { return CollisionBox(iBox).mcb_vCollisionBoxMax; }
INDEX CModelData::GetCollisionBoxDimensionEquality(INDEX iBox) { return CollisionBox(iBox).mcb_iCollisionBoxDimensionEquality; }
