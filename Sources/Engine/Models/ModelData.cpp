#include <Engine/Models/ModelData.h>
#include <Engine/Base/Stream.h>
#include <Engine/Templates/Stock_CModelData.h>

// Until the model format is built, a model file is its animations' chunk.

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
}

void CModelData::Read_t(CTStream *istrFile)
{
  Clear();
  CAnimData::Read_t(istrFile);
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
       + md_aampAttachedPosition.Count() * (INDEX)sizeof(CAttachedModelPosition);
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
