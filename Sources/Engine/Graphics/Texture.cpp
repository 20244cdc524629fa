#include <Engine/Graphics/Texture.h>
#include <Engine/Base/Stream.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include <SDL_opengl.h>

#include <algorithm>

CTextureData *_ptdFlat = NULL;
TextureSettings TS;

void DetermineSupportedTextureFormats(GfxAPIType eAPI)
{
  if (eAPI != GAT_OGL) {
    return;
  }
  TS.ts_ulRGB8 = GL_RGB8;
  TS.ts_ulRGBA8 = GL_RGBA8;
  TS.ts_ulRGB5 = GL_RGB5;
  TS.ts_ulRGBA4 = GL_RGBA4;
}

// Quality settings hold two digits, opaque and translucent; sizes are powers of two per side.
void UpdateTextureSettings(void)
{
  DetermineSupportedTextureFormats(_pGfx != NULL ? _pGfx->gl_eCurrentAPI : GAT_NONE);
  TS.ts_iNormalOpaque = tex_iNormalQuality / 10;
  TS.ts_iNormalTranslucent = tex_iNormalQuality % 10;
  TS.ts_iAnimOpaque = tex_iAnimationQuality / 10;
  TS.ts_iAnimTranslucent = tex_iAnimationQuality % 10;
  // an area of 2^30 pixels is the most an INDEX holds
  TS.ts_ctMaxNormalPixels = 1 << (2 * std::clamp(tex_iNormalSize, 0, 15));
  TS.ts_ctMaxAnimPixels = 1 << (2 * std::clamp(tex_iAnimationSize, 0, 15));
}

// Until the texture formats are built, a texture file is its animations' chunk.

CTextureData::CTextureData(void)
{
  td_ulFlags = 0;
  td_mexWidth = 0;
  td_mexHeight = 0;
  td_iFirstMip = 0;
  td_ctFineMips = 0;
  td_iFrameBytes = 0;
  td_ctFrames = 0;
  td_ulFormat = 0;
  td_pulFrames = NULL;
  td_ulProbeName = 0;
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
  const INDEX slFrames = td_pulFrames != NULL ? td_iFrameBytes * td_ctFrames : 0;
  return CAnimData::GetUsedMemory() + (INDEX)(sizeof(CTextureData) - sizeof(CAnimData)) + slFrames;
}

void CTextureData::RemReference_internal(void)
{
  // fonts release their textures after the stocks are gone at shut-down
  if (_pTextureStock != NULL) {
    _pTextureStock->Release(this);
  }
}

void CTextureData::Unbind(void)
{
  td_tvLastBound = CTimerValue(0);
  gfxDeleteTexture(td_ulName);
  gfxDeleteTexture(td_ulProbeName);
}

// Until the texture subsystem draws its textures, one frame is bound, uploaded when it has no
// name yet or when asked.
void CTextureData::SetAsCurrent(INDEX /*iFrame*/, BOOL bForceUpload)
{
  td_tpParams.tp_bSingleMipmap = gap_bAllowSingleMipmap && td_ctFineMips < 2;
  BOOL bUpload = bForceUpload;
  if (td_ulName == 0) {
    gfxGenerateTexture(td_ulName);
    bUpload = TRUE;
  }
  gfxSetTexture(td_ulName, td_tpParams);
  if (bUpload && td_pulFrames != NULL) {
    gfxUploadTexture(td_pulFrames, td_mexWidth >> td_iFirstMip, td_mexHeight >> td_iFirstMip, td_ulFormat, FALSE);
    // the next bind applies every parameter to the freshly uploaded name
    td_tpParams.Clear();
    return;
  }
  if (_pTimer != NULL) {
    td_tvLastBound = _pTimer->GetHighPrecisionTimer();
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
