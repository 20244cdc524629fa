#pragma once
// Texture data and texture objects, as far as the resource layer needs them: texture data is
// animation data loaded from a texture file and stocked by the texture stock, a texture
// object is an animation object bound to it. The pixels, mip-maps and effects join with the
// texture subsystem.

#include <Engine/Base/Types.h>
#include <Engine/Base/Anim.h>

class ENGINE_API CTextureData : public CAnimData {
public:
  CTextureData(void);                            // empty texture with the default animation
  ~CTextureData(void);

  CTString GetDescription(void) override;        // one-line summary
  void Clear(void) override;                     // empty, without animations
  void Read_t(CTStream *inFile) override;        // clears, then the texture file
  void Write_t(CTStream *outFile) override;      // the texture file
  BOOL IsAutoFreed(void) override;               // FALSE: kept until the stock frees unused data
  INDEX GetUsedMemory(void) override;            // bytes held, never negative
  void RemReference_internal(void) override;     // released to the texture stock
};

// A texture instance: its stream form is exactly its animation object's.
class ENGINE_API CTextureObject : public CAnimObject {
public:
  CTextureObject(void) {}
  void SetData_t(const CTFileName &fnmTexture);  // from the texture stock; "" unbinds
  CTextureData *GetData(void) { return (CTextureData *)ao_pData; } // the bound texture, or NULL
  CTFileName GetName(void);                      // file of the bound texture; "" when none
};
