#include <Engine/Graphics/TextureSettings.h>

#include <SDL_opengl.h>

#include <algorithm>

// Before any device is known, textures read (static ones) keep the default sizes.
TextureSettings TS = {TS_QUALITY_16BIT, TS_QUALITY_16BIT, TS_QUALITY_16BIT, TS_QUALITY_16BIT, 1 << 18, 1 << 14};
INDEX _iTexForcedQuality = 0;

namespace {

// Compression types of ogl_iTextureCompressionType.
enum CompressionType {
  CT_NONE = 0,
  CT_GENERIC = 1,   // the driver's own choice behind the ARB wrapper
  CT_S3TC = 2,
  CT_FXT1 = 3,
  CT_LEGACY = 4,    // the older S3TC extension
};

// Compressed internal formats: opaque, with alpha, and the richer alpha form.
struct CompressedFormats {
  ULONG ulRGB, ulRGBA, ulRGBAFine;
};
const CompressedFormats _acfFormats[] = {
  {0, 0, 0},                  // none
  {0x84ED, 0x84EE, 0x84EE},   // GL_COMPRESSED_RGB_ARB, GL_COMPRESSED_RGBA_ARB
  {0x83F0, 0x83F2, 0x83F3},   // S3TC DXT1, DXT3, DXT5
  {0x86B0, 0x86B1, 0x86B1},   // FXT1 RGB, RGBA
  {0x83A0, 0x83A2, 0x83A5},   // older S3TC RGB, RGBA, its 4-bit alpha form
};

// The wanted type, falling back step by step to what the device's extensions offer.
INDEX SupportedCompression(INDEX iType, ULONG ulFlags)
{
  iType = std::clamp(iType, (INDEX)CT_NONE, (INDEX)CT_LEGACY);
  if (iType == CT_FXT1 && !(ulFlags & GLF_EXTC_FXT1)) {
    iType = CT_S3TC;
  }
  if (iType == CT_S3TC && !(ulFlags & GLF_EXTC_S3TC)) {
    iType = CT_FXT1;
  }
  if ((iType == CT_S3TC || iType == CT_FXT1) && !(ulFlags & (GLF_EXTC_S3TC | GLF_EXTC_FXT1))) {
    iType = CT_GENERIC;
  }
  if (iType == CT_GENERIC && !(ulFlags & GLF_EXTC_ARB)) {
    iType = CT_LEGACY;
  }
  if (iType == CT_LEGACY && !(ulFlags & GLF_EXTC_LEGACY)) {
    iType = CT_NONE;
  }
  return iType;
}

// A quality setting's two digits clamped to what the device allows, the setting written back.
void QualityDigits(INDEX &iSetting, INDEX iMinDigit, INDEX iMaxDigit, INDEX &iOpaque, INDEX &iTranslucent)
{
  iOpaque = std::clamp(iSetting / 10, iMinDigit, iMaxDigit);
  iTranslucent = std::clamp(iSetting % 10, iMinDigit, iMaxDigit);
  iSetting = iOpaque * 10 + iTranslucent;
}

void NormalizeBool(INDEX &b)
{
  b = b != 0;
}

}  // namespace

void DetermineSupportedTextureFormats(GfxAPIType eAPI)
{
  if (eAPI != GAT_OGL) {
    return;
  }
  TS.ts_ulRGB8 = GL_RGB8;
  TS.ts_ulRGBA8 = GL_RGBA8;
  TS.ts_ulRGB5 = GL_RGB5;
  TS.ts_ulRGBA4 = GL_RGBA4;
  TS.ts_ulRGB5A1 = GL_RGB5_A1;
  TS.ts_ulLA8 = GL_LUMINANCE8_ALPHA8;
  TS.ts_ulL8 = GL_LUMINANCE8;
}

void UpdateTextureSettings(void)
{
  for (INDEX *pb : {&tex_bDynamicMipmaps, &tex_bFineEffect, &tex_bCompressAlphaChannel, &tex_bAlternateCompression,
                    &tex_bColorizeMipmaps, &gap_bAllowGrayTextures, &gap_bAllowSingleMipmap}) {
    NormalizeBool(*pb);
  }
  TS.ts_ulRGB8 = TS.ts_ulRGBA8 = TS.ts_ulRGB5 = TS.ts_ulRGBA4 = TS.ts_ulRGB5A1 = 0;
  TS.ts_ulLA8 = TS.ts_ulL8 = TS.ts_ulCompressedRGB = TS.ts_ulCompressedRGBA = 0;

  const BOOL bOpenGL = _pGfx != NULL && _pGfx->gl_eCurrentAPI == GAT_OGL;
  const ULONG ulFlags = bOpenGL ? _pGfx->gl_ulFlags : 0;
  INDEX iCompression = CT_NONE;
  if (bOpenGL) {
    DetermineSupportedTextureFormats(GAT_OGL);
    if (ulFlags & GLF_TEXTURECOMPRESSION) {
      iCompression = SupportedCompression(ogl_iTextureCompressionType, ulFlags);
      ogl_iTextureCompressionType = iCompression;
    }
  }
  const CompressedFormats &cf = _acfFormats[iCompression];
  TS.ts_ulCompressedRGBA = tex_bCompressAlphaChannel ? cf.ulRGBAFine : cf.ulRGBA;
  TS.ts_ulCompressedRGB = tex_bAlternateCompression ? TS.ts_ulCompressedRGBA : cf.ulRGB;

  // a 16-bit device has one choice; compressed needs a compression type
  INDEX iMinDigit = TS_QUALITY_16BIT, iMaxDigit = TS_QUALITY_16BIT;
  if (ulFlags & GLF_32BITTEXTURES) {
    iMinDigit = TS_QUALITY_OPTIMAL;
    iMaxDigit = iCompression != CT_NONE ? TS_QUALITY_COMPRESSED : TS_QUALITY_32BIT;
  }
  QualityDigits(tex_iNormalQuality, iMinDigit, iMaxDigit, TS.ts_iNormalOpaque, TS.ts_iNormalTranslucent);
  QualityDigits(tex_iAnimationQuality, iMinDigit, iMaxDigit, TS.ts_iAnimOpaque, TS.ts_iAnimTranslucent);

  tex_iNormalSize = std::clamp(tex_iNormalSize, 5, 11);
  tex_iAnimationSize = std::clamp(tex_iAnimationSize, 5, 9);
  TS.ts_ctMaxNormalPixels = 1 << (2 * tex_iNormalSize);
  TS.ts_ctMaxAnimPixels = 1 << (2 * tex_iAnimationSize);
}
