#pragma once
// The texture settings record: what the tex_ settings and the device in force allow textures to
// be uploaded as. The graphics library fills the formats when a display mode starts and the
// whole record when it reloads textures; loading reads it to size and format every texture.

#include <Engine/Base/Types.h>
#include <Engine/Graphics/GfxLibrary.h>

// Quality digits of the tex_ quality settings (tens: opaque, units: translucent).
#define TS_QUALITY_OPTIMAL    0   // full colour only for textures made to keep it
#define TS_QUALITY_16BIT      1
#define TS_QUALITY_32BIT      2
#define TS_QUALITY_COMPRESSED 3   // only while a compression type is in effect

struct TextureSettings {
  INDEX ts_iNormalOpaque;          // quality digit of opaque textures of one frame
  INDEX ts_iNormalTranslucent;     // quality digit of textures of one frame with alpha
  INDEX ts_iAnimOpaque;            // the same for textures of several frames
  INDEX ts_iAnimTranslucent;
  INDEX ts_ctMaxNormalPixels;      // largest one-frame texture
  INDEX ts_ctMaxAnimPixels;        // largest texture of several frames
  ULONG ts_ulRGB8;                 // internal formats of uploads, 0 without an API
  ULONG ts_ulRGBA8;
  ULONG ts_ulRGB5;
  ULONG ts_ulRGBA4;
  ULONG ts_ulRGB5A1;
  ULONG ts_ulLA8;
  ULONG ts_ulL8;
  ULONG ts_ulCompressedRGB;        // 0 when no compression type is in effect
  ULONG ts_ulCompressedRGBA;
};
ENGINE_API extern TextureSettings TS;
ENGINE_API extern INDEX _iTexForcedQuality;      // 16 or 32 force 16-bit or 32-bit uploads; 0: the settings choose

ENGINE_API void DetermineSupportedTextureFormats(GfxAPIType eAPI);  // the API's uncompressed formats; none but OpenGL's
ENGINE_API void UpdateTextureSettings(void);     // TS from the tex_ settings and the device, settings written back clamped
