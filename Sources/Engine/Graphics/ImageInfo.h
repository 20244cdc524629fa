#pragma once
// A picture in memory: its size, depth and pixels. Read from TGA and PCX files, written as
// TGA, and read and written as the engine's own image-info chunk. Textures are built from it,
// screen grabs fill it.

#include <Engine/Base/Types.h>
#include <Engine/Base/FileName.h>

class CTStream;

// What GetGfxFileInfo_t finds.
#define UNSUPPORTED_FILE 0
#define PCX_FILE         1
#define TGA_FILE         2

class ENGINE_API CImageInfo {
public:
  INDEX ii_pixWidth;        // 0 for an empty image
  INDEX ii_pixHeight;
  INDEX ii_iBitsPerPixel;   // 24 (R, G, B) or 32 (R, G, B, A); a PCX file may give 8 or other multiples of 8
  UBYTE *ii_pubPicture;     // rows top to bottom without gaps; owned, from AllocMemory

  CImageInfo(void);                                     // empty
  ~CImageInfo(void);                                    // frees the pixels
  void Clear(void);                                     // frees the pixels, all fields 0
  void Attach(UBYTE *pubPicture, INDEX pixWidth, INDEX pixHeight, INDEX iBitsPerPixel); // owns a buffer, uncopied
  void Detach(void);                                    // all fields 0; the caller keeps the buffer

  void Read_t(CTStream *inFile);                        // "CTII" chunk; clears first
  void Write_t(CTStream *outFile) const;                // "CTII" chunk
  INDEX GetGfxFileInfo_t(const CTFileName &fnmFile);    // PCX_FILE or TGA_FILE with the header's sizes, or UNSUPPORTED_FILE
  void LoadTGA_t(const CTFileName &fnmFile);            // replaces the image; uncompressed or run-length true colour
  void SaveTGA_t(const CTFileName &fnmFile) const;      // uncompressed, bottom row first (descriptor 0)
  void LoadPCX_t(const CTFileName &fnmFile);            // replaces the image; one byte a plane, palette unused
  void LoadAnyGfxFormat_t(const CTFileName &fnmFile);   // PCX or TGA by what the file holds
  void ExpandEdges(INDEX ctPasses);                     // opaque colours grown into transparent pixels

private:
  CImageInfo(const CImageInfo &);                       // the pixels are owned once
  CImageInfo &operator=(const CImageInfo &);
  void Allocate(void);                                  // zeroed pixels for the sizes set
  void LoadCleared_t(void (CImageInfo::*pLoad_t)(const CTFileName &), const CTFileName &fnmFile); // empty when it throws
  void LoadTGA_internal_t(const CTFileName &fnmFile);
  void LoadPCX_internal_t(const CTFileName &fnmFile);
};
