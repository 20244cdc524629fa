#pragma once
// Texture data and texture objects, as far as the resource layer and the graphics device need
// them: texture data is animation data loaded from a texture file and stocked by the texture
// stock, with the flags, sampling parameters and texture names the device handles; a texture
// object is an animation object bound to it. The pixels, mip-maps, upload and effects join
// with the texture subsystem.

#include <Engine/Base/Types.h>
#include <Engine/Base/Anim.h>
#include <Engine/Base/Timer.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Graphics/GfxLibrary.h>

#define TEX_ALPHACHANNEL (1UL << 0)   // the frames have an alpha channel
#define TEX_32BIT        (1UL << 1)   // keep full colour under the optimal quality
#define TEX_STATIC       (1UL << 5)   // keep the frames in memory after uploading

class ENGINE_API CTextureData : public CAnimData {
public:
  ULONG td_ulFlags;                              // TEX_ bits
  INDEX td_mexWidth;                             // size in mexels
  INDEX td_mexHeight;
  INDEX td_iFirstMip;                            // pixel sizes are the mexel sizes shifted right by it
  INDEX td_ctFineMips;                           // leading mip levels made by averaging
  INDEX td_iFrameBytes;                          // bytes of one frame with its mip chain
  INDEX td_ctFrames;
  ULONG td_ulFormat;                             // internal format of uploads
  ULONG *td_pulFrames;                           // the frames, NULL when not held
  CTexParams td_tpParams;                        // sampling parameters last applied to its names
  CTimerValue td_tvLastBound;                    // when it was last bound, 0 for never
  ULONG td_ulProbeName;                          // texture name of its probe copy, 0 for none
  ULONG td_ulName;                               // its texture name, 0 for none

  CTextureData(void);                            // empty texture with the default animation
  ~CTextureData(void);

  CTString GetDescription(void) override;        // one-line summary
  void Clear(void) override;                     // empty, without animations
  void Read_t(CTStream *inFile) override;        // clears, then the texture file
  void Write_t(CTStream *outFile) override;      // the texture file
  BOOL IsAutoFreed(void) override;               // FALSE: kept until the stock frees unused data
  INDEX GetUsedMemory(void) override;            // bytes held, never negative
  void RemReference_internal(void) override;     // released to the texture stock
  void Unbind(void);                             // deletes its texture names: uploads again when next used
  void SetAsCurrent(INDEX iFrame = 0, BOOL bForceUpload = FALSE); // binds on the device, uploading first when needed
};

ENGINE_API extern CTextureData *_ptdFlat;        // one white pixel, outside the stock; made by the graphics library

// The texture settings: quality digits, size limits and the internal formats of uploads.
struct TextureSettings {
  INDEX ts_iNormalOpaque;          // quality digits: 0 optimal, 1 16-bit, 2 32-bit, 3 compressed
  INDEX ts_iNormalTranslucent;
  INDEX ts_iAnimOpaque;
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
  ULONG ts_ulCompressedRGB;
  ULONG ts_ulCompressedRGBA;
};
ENGINE_API extern TextureSettings TS;
ENGINE_API void DetermineSupportedTextureFormats(GfxAPIType eAPI);  // the API's upload formats; none but OpenGL's
ENGINE_API void UpdateTextureSettings(void);     // TS from the tex_ settings and the API in force

// A texture instance: its stream form is exactly its animation object's.
class ENGINE_API CTextureObject : public CAnimObject {
public:
  CTextureObject(void) {}
  void SetData_t(const CTFileName &fnmTexture);  // from the texture stock; "" unbinds
  CTextureData *GetData(void) { return (CTextureData *)ao_pData; } // the bound texture, or NULL
  CTFileName GetName(void);                      // file of the bound texture; "" when none
};
