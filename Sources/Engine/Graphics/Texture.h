#pragma once
// Texture data and texture objects, as far as the resource layer needs them: texture data is
// animation data loaded from a texture file and stocked by the texture stock, a texture
// object is an animation object bound to it. The pixels, mip-maps and effects join with the
// texture subsystem.

#include <Engine/Base/Types.h>
#include <Engine/Base/Anim.h>
#include <Engine/Graphics/GfxLibrary.h>

class ENGINE_API CTextureData : public CAnimData {
public:
  CTexParams td_tpParams;                        // sampling parameters last applied to its name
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
  void SetAsCurrent(INDEX iFrame = 0, BOOL bForceUpload = FALSE); // binds on the device, a name made first
};

ENGINE_API extern CTextureData *_ptdFlat;        // bound for flat shadow maps; made by the graphics library

// The internal formats of uploads, 0 without an API.
struct TextureSettings {
  ULONG ts_ulRGB8;                 // 8 bits a channel
  ULONG ts_ulRGB5;                 // 5 bits a channel
  ULONG ts_ulL8;                   // 8-bit luminance
};
ENGINE_API extern TextureSettings TS;

// A texture instance: its stream form is exactly its animation object's.
class ENGINE_API CTextureObject : public CAnimObject {
public:
  CTextureObject(void) {}
  void SetData_t(const CTFileName &fnmTexture);  // from the texture stock; "" unbinds
  CTextureData *GetData(void) { return (CTextureData *)ao_pData; } // the bound texture, or NULL
  CTFileName GetName(void);                      // file of the bound texture; "" when none
};
