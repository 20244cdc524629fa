#include <Engine/Graphics/Texture.h>
#include <Engine/Base/Stream.h>
#include <Engine/Templates/Stock_CTextureData.h>

CTextureData *_ptdFlat = NULL;
TextureSettings TS = {0, 0, 0};

// Until the texture formats are built, a texture file is its animations' chunk.

CTextureData::CTextureData(void)
{
  td_ulName = 0;
  DefaultAnimation();
}

CTextureData::~CTextureData(void)
{
}

CTString CTextureData::GetDescription(void)
{
  return CTString(0, "%d anims", ad_ctAnims);
}

void CTextureData::Clear(void)
{
  CAnimData::Clear();
}

void CTextureData::Read_t(CTStream *inFile)
{
  Clear();
  CAnimData::Read_t(inFile);
}

void CTextureData::Write_t(CTStream *outFile)
{
  CAnimData::Write_t(outFile);
}

BOOL CTextureData::IsAutoFreed(void)
{
  return FALSE;
}

INDEX CTextureData::GetUsedMemory(void)
{
  return CAnimData::GetUsedMemory() + (INDEX)(sizeof(CTextureData) - sizeof(CAnimData));
}

void CTextureData::RemReference_internal(void)
{
  // fonts release their textures after the stocks are gone at shut-down
  if (_pTextureStock != NULL) {
    _pTextureStock->Release(this);
  }
}

void CTextureObject::SetData_t(const CTFileName &fnmTexture)
{
  if (fnmTexture == "") {
    SetData(NULL);
    return;
  }
  CTextureData *ptd = _pTextureStock->Obtain_t(fnmTexture);
  SetData(ptd);
  _pTextureStock->Release(ptd);
}

CTFileName CTextureObject::GetName(void)
{
  if (ao_pData == NULL) {
    return CTFileName();
  }
  return ao_pData->GetName();
}

// Until texels are kept, binding makes the name once and applies the parameters.
void CTextureData::SetAsCurrent(INDEX iFrame, BOOL bForceUpload)
{
  if (td_ulName == 0) {
    gfxGenerateTexture(td_ulName);
  }
  gfxSetTexture(td_ulName, td_tpParams);
}
