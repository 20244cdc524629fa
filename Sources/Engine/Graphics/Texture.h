#pragma once
// Texture data and texture objects: texture data is animation data with frames of pixels,
// built from pictures or read from a texture file and stocked by the texture stock, with the
// flags, sampling parameters and texture names the device handles; a texture object is an
// animation object bound to it.

#include <Engine/Base/Types.h>
#include <Engine/Base/Anim.h>
#include <Engine/Base/Timer.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/TextureSettings.h>

class CImageInfo;
class CTextureEffectGlobal;

// Texture flags (td_ulFlags).
#define TEX_ALPHACHANNEL (1UL << 0)   // the frames have an alpha channel (files store 4 bytes a pixel)
#define TEX_32BIT        (1UL << 1)   // keep full colour under the optimal quality
#define TEX_STATIC       (1UL << 5)   // keep the frames in memory after uploading
#define TEX_CONSTANT     (1UL << 6)   // never filtered, colourised or (when static) dithered; own size limit
#define TEX_TRANSPARENT  (1UL << 7)   // every alpha below 8 or above 247
#define TEX_EQUALIZED    (1UL << 8)   // the smallest level averages mid-grey
#define TEX_GRAY         (1UL << 9)   // every pixel of the first level is grey
#define TEX_KEEPCOLOR    (1UL << 11)  // no hue or saturation adjustment
#define TEX_SINGLEMIPMAP (1UL << 18)  // the last upload had a single level
#define TEX_RESIZED      (1UL << 20)  // frames reduced in size at load
#define TEX_DITHERED     (1UL << 21)  // frames dithered at load
#define TEX_FILTERED     (1UL << 22)  // frames filtered at load
#define TEX_SATURATED    (1UL << 23)  // frames colour-adjusted at load
#define TEX_COLORIZED    (1UL << 24)  // frames colourised at load
#define TEX_WASOLD       (1UL << 30)  // read from a version-3 file
#define TEX_MODIFIED     (TEX_RESIZED | TEX_DITHERED | TEX_FILTERED | TEX_SATURATED | TEX_COLORIZED)
#define TEX_KEPTBYCLEAR  (TEX_STATIC | TEX_CONSTANT | TEX_KEEPCOLOR) // forced choices survive a reload

// A texture: frames of one picture, each a 32-bit mip chain, with the animations that play
// them; an effect texture computes its one frame every tick on top of a base texture. One
// mexel is 1/1024 of a metre; pixel sizes are the mexel sizes shifted right by td_iFirstMip.
class ENGINE_API CTextureData : public CAnimData {
public:
  ULONG td_ulFlags;                              // TEX_ bits
  INDEX td_mexWidth;                             // size in mexels
  INDEX td_mexHeight;
  INDEX td_iFirstMip;                            // mip shift of the first kept level
  INDEX td_ctFineMips;                           // leading mip levels made by averaging
  INDEX td_iFrameBytes;                          // bytes of one frame with its mip chain
  INDEX td_ctFrames;
  CTexParams td_tpParams;                        // sampling parameters last applied to its names
  ULONG td_ulFormat;                             // internal format of uploads
  CTimerValue td_tvLastBound;                    // when it was last bound, 0 for never
  ULONG td_ulProbeName;                          // texture name of its probe copy, 0 for none
  union {                                        // one storage word, never in a file:
    ULONG td_ulName;                             //   the name of a single frame, 0 for none
    ULONG *td_pulNames;                          //   one name per frame of several, or NULL
  };
  ULONG *td_pulFrames;                           // frame i at byte i x td_iFrameBytes; NULL when not held
  UBYTE *td_pubEffectBufferA;                    // the two buffers of an effect texture
  UBYTE *td_pubEffectBufferB;
  INDEX td_pixEffectBufferWidth;
  INDEX td_pixEffectBufferHeight;
  CTextureData *td_ptdBase;                      // base of an effect texture, one reference
  CTextureEffectGlobal *td_ptegEffect;           // the effect, owned; NULL for an ordinary texture
  INDEX td_iLastCountedFrame;                    // device frame it was last counted in, -1 never

  CTextureData(void);                            // empty texture with the default animation
  ~CTextureData(void);                           // clears

  // building
  void Create_t(const CImageInfo *pii, INDEX mexWanted, INDEX ctWantedMipmaps, BOOL bForce32bit); // first frame from a picture
  void AddFrame_t(const CImageInfo *pii);        // one frame more, of the same size
  void CreateEffectTexture(INDEX pixWidth, INDEX pixHeight, INDEX mexWidth, CTextureData *ptdBase,
                           ULONG ulGlobalEffect); // an effect on a base texture

  // resource services
  CTString GetDescription(void) override;        // e.g. "4x4m(256x256) 9/9 AE 2(8)anim"
  void Clear(void) override;                     // empty; forced choices (static, constant, keep colours) stay
  void Read_t(CTStream *inFile) override;        // clears, then the texture file, versions 3 and 4
  void Write_t(CTStream *outFile) override;      // the texture file, version 4
  BOOL IsAutoFreed(void) override;               // FALSE: kept until the stock frees unused data
  INDEX GetUsedMemory(void) override;            // bytes held
  void RemReference_internal(void) override;     // released to the texture stock

  // texels of frame 0, level 0, for effects that read pictures; the texture turns static and constant
  COLOR GetTexel(INDEX mexU, INDEX mexV);            // 0xRRGGBBAA, coordinates wrapping
  void FetchRow(INDEX iRow, void *pvDst, INDEX iChannel, BOOL bAsFloats); // channel 1..4 of a row
  ULONG *GetRowPointer(INDEX iRow);              // the row's first pixel

  // tools
  void Export_t(CImageInfo &iiExport, INDEX iFrame); // a frame's level 0 exactly as stored, 24 or 32 bits by alpha

  // the device (TextureUpload.cpp)
  INDEX GetPixWidth(void) const { return td_mexWidth >> td_iFirstMip; }
  INDEX GetPixHeight(void) const { return td_mexHeight >> td_iFirstMip; }
  void SetAsCurrent(INDEX iFrame = 0, BOOL bForceUpload = FALSE); // binds a frame, naming, animating and uploading first when needed
  void Unbind(void);                             // deletes its texture names: uploads again when next used
  void Force(ULONG ulTexFlags);                  // static, constant or keep colours added; reloads when the frames do not fit
  INDEX ClampMipLevel(FLOAT fMipLevel) const;    // a mip level within the ones it has

private:
  ULONG &FrameName(INDEX iFrame);                // the name slot of a frame
  void SizeEffectBuffers(INDEX pixWidth, INDEX pixHeight); // both buffers, zeroed
  SLONG EffectBufferBytes(void) const;           // L: the bytes of one effect buffer's cells
  void ReadChunks_t(CTStream *inFile, INDEX iVersion); // chunk after chunk up to the end
  void ReadFrames_t(CTStream *inFile, INDEX iVersion);
  void ReadEffect_t(CTStream *inFile, INDEX iVersion);
  void ReadBase_t(CTStream *inFile);
  void ConvertOldFrames(void);                   // version 3's 16-bit pixels to 32-bit level 0
  void MakeStatic(const char *strCaller);        // static and constant, warned once; frames reloaded when needed

  // preparing the frames read for the device, in order
  void PrepareFrames(void);                      // the steps below, then the upload of a texture that is not static
  void FindTransparency(void);                   // alphas only near 0 or 255
  INDEX FilterCode(void);                        // tex_iFiltering, unless exporting or constant
  void AdjustFrameColors(void);                  // hue and saturation of level 0
  void MakeFrameMipmaps(INDEX iFilter);          // every frame's chain
  void ReduceFrames(void);                       // levels above the size limits dropped
  void FindGrayOrColorize(void);                 // grey frames, or levels tinted for diagnosis
  void FindEqualized(void);                      // the smallest level mid-grey
  void ChooseUploadFormat(void);                 // by the quality digit of its kind
  void DitherFrames(void);                       // for the 16-bit formats

  // binding, in order
  ULONG *Frame(INDEX iFrame);                    // a frame's mip chain
  BOOL HasNames(void) const;                     // its frames have texture names
  void ApplyLODBias(void);                       // the device's bias, within what its kind allows
  void DriveEffect(INDEX &pixWidth, INDEX &pixHeight, BOOL &bUpload, BOOL &bInPlace); // size, animation and format of an effect
  void MakeEffectMipmaps(INDEX pixWidth, INDEX pixHeight, BOOL bSingleMipmap); // levels of a rendered effect
  BOOL MakeNames(INDEX ctPixels);                // names of the frames and the probe, when there are none
  void CountBind(INDEX ctPixels, BOOL bSingleMipmap); // once per device frame in the statistics
  void Upload(INDEX iFrame, INDEX pixWidth, INDEX pixHeight, BOOL bSingleMipmap, BOOL bInPlace); // every frame and the probe
  void Bind(INDEX iFrame, BOOL bProbe, INDEX ctPixels); // the frame's name, or its probe while the budget is spent
};

ENGINE_API extern BOOL _bExport;                 // a reload that must leave the stored frames as they are

ENGINE_API extern CTextureData *_ptdFlat;        // one white pixel, outside the stock; made by the graphics library

// A texture instance: its stream form is exactly its animation object's.
class ENGINE_API CTextureObject : public CAnimObject {
public:
  CTextureObject(void) {}
  void Copy(CTextureObject &toOther);            // same texture and play state
  void Read_t(CTStream *pstr);                   // the animation object's stream form
  void Write_t(CTStream *pstr);
  void SetData_t(const CTFileName &fnmTexture);  // from the texture stock; "" unbinds; a failure keeps the old one
  CTextureData *GetData(void) { return (CTextureData *)ao_pData; } // the bound texture, or NULL
  const CTFileName &GetName(void);               // file of the bound texture; "" when none
  INDEX GetWidth(void) const;                    // mexels of the bound texture (one must be bound)
  INDEX GetHeight(void) const;
  ULONG GetFlags(void) const;                    // td_ulFlags of the bound texture (one must be bound)
};

// Texture files made by tools from pictures and from ".scr" texture scripts (see TextureCreation.cpp).
ENGINE_API void ProcessScript_t(const CTFileName &fnmScript); // saved as the script's path with ".TEX"
ENGINE_API void CreateTexture_t(const CTFileName &inFileName, const CTFileName &outFileName, INDEX inMex,
                                INDEX inMipmaps, BOOL bForce32bit); // one frame; a script ignores the rest
ENGINE_API void CreateTexture_t(const CTFileName &inFileName, INDEX inMex, INDEX inMipmaps,
                                BOOL bForce32bit); // saved as the picture's path with ".TEX"
