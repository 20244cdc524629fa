#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Graphics/Bitmap.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// The formats as read and written, little-endian:
//
// TGA: an 18-byte header, the identification field, then the pixels as B, G, R (A).
//   0 identification length, 1 colour-map type, 2 image type (2 plain, 10 run-length true
//   colour), 3..7 colour-map specification, 8 x and 10 y origin, 12 width, 14 height (16-bit),
//   16 bits per pixel, 17 descriptor (bit 4: right to left, bit 5: top to bottom).
//   A run-length packet's header byte h counts (h & 0x7F) + 1 pixels: one pixel repeated when
//   bit 7 is set, that many pixels otherwise.
// PCX: a 128-byte header, then run-length bytes: below 192 a literal, else a count (the low
//   6 bits) of the next byte. Each row holds its planes one after the other, bytes-per-line
//   bytes each.
// "CTII": the size 20, width, height, bits per pixel, then the chunk "IPIC" of the pixels.

namespace {

const INDEX TGA_HEADER = 18;
const INDEX PCX_HEADER = 128;
const CChunkID CID_IMAGEINFO("CTII");
const CChunkID CID_PICTURE("IPIC");
const SLONG IMAGEINFO_SIZE = 20;   // three integers and the picture chunk's ID and size

struct TGAHeader {
  UBYTE ubIDLength;
  UBYTE ubImageType;
  INDEX pixWidth;
  INDEX pixHeight;
  INDEX iBitsPerPixel;
  UBYTE ubDescriptor;
  explicit TGAHeader(const UBYTE *pub)
  {
    ubIDLength = pub[0];
    ubImageType = pub[2];
    pixWidth = pub[12] | (pub[13] << 8);
    pixHeight = pub[14] | (pub[15] << 8);
    iBitsPerPixel = pub[16];
    ubDescriptor = pub[17];
  }
};

struct PCXHeader {
  UBYTE ubManufacturer;
  UBYTE ubBitsPerPlane;
  SWORD swMinX, swMinY, swMaxX, swMaxY;
  SBYTE sbPlanes;
  UWORD uwBytesPerLine;
  explicit PCXHeader(const UBYTE *pub)
  {
    ubManufacturer = pub[0];
    ubBitsPerPlane = pub[3];
    swMinX = (SWORD)(pub[4] | (pub[5] << 8));
    swMinY = (SWORD)(pub[6] | (pub[7] << 8));
    swMaxX = (SWORD)(pub[8] | (pub[9] << 8));
    swMaxY = (SWORD)(pub[10] | (pub[11] << 8));
    sbPlanes = (SBYTE)pub[65];
    uwBytesPerLine = (UWORD)(pub[66] | (pub[67] << 8));
  }
  INDEX Width(void) const { return (INDEX)swMaxX - swMinX + 1; }
  INDEX Height(void) const { return (INDEX)swMaxY - swMinY + 1; }
};

// Notes, once a run, that pixels are reordered in software.
void PrintStubbedOnce(BOOL &bPrinted, const char *strWhat, INDEX iLine)
{
  if (!bPrinted) {
    bPrinted = TRUE;
    fprintf(stderr, "STUBBED: %s in %s, line %d.\n", strWhat, "Sources/Engine/Graphics/ImageInfo", iLine);
  }
}
BOOL _bTGASwapNoted = FALSE;
BOOL _bPCXSwapNoted = FALSE;

// A whole disk file in memory, the stream positioned at its start.
void ReadWholeFile_t(const CTFileName &fnmFile, CTMemoryStream &strm)
{
  CTFileStream strmFile;
  strmFile.Open_t(fnmFile);
  STREAM_ReadWholeFile_t(strmFile, strm);
}

// The data of a memory stream and its size, for decoding in place.
struct LockedData {
  CTMemoryStream &ld_strm;
  const UBYTE *ld_pub;
  SLONG ld_slSize;
  explicit LockedData(CTMemoryStream &strm) : ld_strm(strm)
  {
    void *pv;
    strm.LockBuffer(&pv, &ld_slSize);
    ld_pub = (const UBYTE *)pv;
  }
  ~LockedData(void) { ld_strm.UnlockBuffer(); }
};

// B, G, R becomes R, G, B: the first and third byte of each pixel swap.
void SwapRedAndBlue(UBYTE *pub, INDEX ctPixels, INDEX ctBytesPerPixel)
{
  for (INDEX i = 0; i < ctPixels; i++, pub += ctBytesPerPixel) {
    std::swap(pub[0], pub[2]);
  }
}

// Run-length TGA packets into the pixels, up to the end of the picture or of the data.
void DecodeTGARuns(const UBYTE *pubData, const UBYTE *pubDataEnd, UBYTE *pubPixels, SQUAD sqPictureBytes,
                   INDEX ctBytesPerPixel)
{
  SQUAD sqWritten = 0;
  while (sqWritten < sqPictureBytes && pubData < pubDataEnd) {
    const UBYTE ubHeader = *pubData++;
    const INDEX ctPixels = (ubHeader & 0x7F) + 1;
    for (INDEX i = 0; i < ctPixels && sqWritten < sqPictureBytes; i++) {
      if (pubDataEnd - pubData < ctBytesPerPixel) {
        return;
      }
      memcpy(pubPixels + sqWritten, pubData, ctBytesPerPixel);
      sqWritten += ctBytesPerPixel;
      // a repeated pixel is read once; literal pixels one after the other
      if (!(ubHeader & 0x80)) {
        pubData += ctBytesPerPixel;
      }
    }
    if (ubHeader & 0x80) {
      pubData += ctBytesPerPixel;
    }
  }
}

// Run-length PCX bytes into a buffer, up to its end or the end of the data.
void DecodePCXRuns(const UBYTE *pubData, const UBYTE *pubDataEnd, UBYTE *pubBuffer, SQUAD sqBufferBytes)
{
  SQUAD sqWritten = 0;
  while (sqWritten < sqBufferBytes && pubData < pubDataEnd) {
    const UBYTE ub = *pubData++;
    if (ub < 192) {
      pubBuffer[sqWritten++] = ub;
      continue;
    }
    // a count of 0 writes nothing, yet its value byte is still taken
    if (pubData == pubDataEnd) {
      return;
    }
    const UBYTE ubValue = *pubData++;
    const SQUAD sqCount = std::min((SQUAD)(ub & 0x3F), sqBufferBytes - sqWritten);
    memset(pubBuffer + sqWritten, ubValue, (size_t)sqCount);
    sqWritten += sqCount;
  }
}

}  // namespace

CImageInfo::CImageInfo(void)
{
  ii_pixWidth = 0;
  ii_pixHeight = 0;
  ii_iBitsPerPixel = 0;
  ii_pubPicture = NULL;
}

CImageInfo::~CImageInfo(void)
{
  Clear();
}

void CImageInfo::Clear(void)
{
  FreeMemory(ii_pubPicture);
  Detach();
}

void CImageInfo::Attach(UBYTE *pubPicture, INDEX pixWidth, INDEX pixHeight, INDEX iBitsPerPixel)
{
  ii_pubPicture = pubPicture;
  ii_pixWidth = pixWidth;
  ii_pixHeight = pixHeight;
  ii_iBitsPerPixel = iBitsPerPixel;
}

void CImageInfo::Detach(void)
{
  ii_pubPicture = NULL;
  ii_pixWidth = 0;
  ii_pixHeight = 0;
  ii_iBitsPerPixel = 0;
}

void CImageInfo::Allocate(void)
{
  const SQUAD sqBytes = (SQUAD)ii_pixWidth * ii_pixHeight * (ii_iBitsPerPixel / 8);
  ii_pubPicture = (UBYTE *)AllocMemory((INDEX)std::max(sqBytes, (SQUAD)1));
  memset(ii_pubPicture, 0, (size_t)std::max(sqBytes, (SQUAD)1));
}

void CImageInfo::Read_t(CTStream *inFile)
{
  Clear();
  inFile->ExpectID_t(CID_IMAGEINFO);
  // sizes are read as plain integers: a memory stream's GetSize_t answers its own length
  SLONG slSize;
  *inFile >> slSize;
  if (slSize != IMAGEINFO_SIZE) {
    ThrowF_t("Invalid image info file.");
  }
  INDEX pixWidth, pixHeight, iBitsPerPixel;
  *inFile >> pixWidth >> pixHeight >> iBitsPerPixel;
  // sized before anything is allocated: whole bytes a pixel (none for an empty image)
  const BOOL bWholeBytes = iBitsPerPixel >= 0 && iBitsPerPixel % 8 == 0;
  if (pixWidth < 0 || pixHeight < 0 || !bWholeBytes || (SQUAD)pixWidth * pixHeight >= ((SQUAD)1 << 31)) {
    ThrowF_t("Invalid image info file.");
  }
  const SQUAD sqBytes = (SQUAD)pixWidth * pixHeight * (iBitsPerPixel / 8);
  if (sqBytes >= ((SQUAD)1 << 31)) {
    ThrowF_t("Invalid image info file.");
  }
  // a picture the stream cannot hold is not allocated either (the chunk's ID and size come first)
  if (sqBytes + 8 > (SQUAD)inFile->GetStreamSize() - inFile->GetPos_t()) {
    inFile->Throw_t(TRANS("Picture of %d bytes does not fit in the file"), (INDEX)sqBytes);
  }
  Attach(NULL, pixWidth, pixHeight, iBitsPerPixel);
  try {
    Allocate();
    inFile->ExpectID_t(CID_PICTURE);
    SLONG slPictureSize;
    *inFile >> slPictureSize;
    if (slPictureSize != (SLONG)sqBytes) {
      ThrowF_t(TRANS("Chunk size not equal as expected size"));
    }
    inFile->Read_t(ii_pubPicture, slPictureSize);
  } catch (char *) {
    Clear();
    throw;
  }
}

void CImageInfo::Write_t(CTStream *outFile) const
{
  const SLONG slBytes = ii_pixWidth * ii_pixHeight * (ii_iBitsPerPixel / 8);
  outFile->WriteID_t(CID_IMAGEINFO);
  outFile->WriteSize_t(IMAGEINFO_SIZE);
  *outFile << ii_pixWidth << ii_pixHeight << ii_iBitsPerPixel;
  outFile->WriteFullChunk_t(CID_PICTURE, ii_pubPicture, slBytes);
}

INDEX CImageInfo::GetGfxFileInfo_t(const CTFileName &fnmFile)
{
  // each header from the file's start: a file too short for the one read is the stream's error
  UBYTE aubHeader[PCX_HEADER];
  {
    CTFileStream strmFile;
    strmFile.Open_t(fnmFile);
    strmFile.Read_t(aubHeader, TGA_HEADER);
  }
  const TGAHeader tga(aubHeader);
  if ((tga.ubImageType == 2 || tga.ubImageType == 10) && tga.iBitsPerPixel >= 24) {
    Clear();
    Attach(NULL, tga.pixWidth, tga.pixHeight, tga.iBitsPerPixel);
    return TGA_FILE;
  }
  {
    CTFileStream strmFile;
    strmFile.Open_t(fnmFile);
    strmFile.Read_t(aubHeader, PCX_HEADER);
  }
  const PCXHeader pcx(aubHeader);
  if (pcx.ubManufacturer == 10 && pcx.ubBitsPerPlane == 8) {
    Clear();
    Attach(NULL, pcx.Width(), pcx.Height(), pcx.sbPlanes * 8);
    return PCX_FILE;
  }
  return UNSUPPORTED_FILE;
}

void CImageInfo::LoadCleared_t(void (CImageInfo::*pLoad_t)(const CTFileName &), const CTFileName &fnmFile)
{
  Clear();
  try {
    (this->*pLoad_t)(fnmFile);
  } catch (char *) {
    Clear();
    throw;
  }
}

void CImageInfo::LoadTGA_t(const CTFileName &fnmFile)
{
  LoadCleared_t(&CImageInfo::LoadTGA_internal_t, fnmFile);
  PrintStubbedOnce(_bTGASwapNoted, "Byte swapping TGA data", 368);
}

void CImageInfo::LoadTGA_internal_t(const CTFileName &fnmFile)
{
  CTMemoryStream strm;
  ReadWholeFile_t(fnmFile, strm);
  UBYTE aubHeader[TGA_HEADER];
  strm.Read_t(aubHeader, TGA_HEADER);
  const TGAHeader tga(aubHeader);
  const INDEX ctBytesPerPixel = tga.iBitsPerPixel / 8;
  if (ctBytesPerPixel != 3 && ctBytesPerPixel != 4) {
    ThrowF_t(TRANS("Unsupported BitsPerPixel in TGA format."));
  }
  LockedData ld(strm);
  const SQUAD sqPixelStart = TGA_HEADER + tga.ubIDLength;
  const SQUAD sqPictureBytes = (SQUAD)tga.pixWidth * tga.pixHeight * ctBytesPerPixel;
  // the header is checked before anything is allocated
  const BOOL bType = tga.ubImageType == 2 || tga.ubImageType == 10;
  // a run-length packet of one header byte fills at most 128 pixels, so a few bytes cannot
  // ask for a picture of gigabytes
  const SQUAD sqDataBytes = std::max((SQUAD)ld.ld_slSize - sqPixelStart, (SQUAD)0);
  const BOOL bInFile = tga.ubImageType == 2 ? sqPixelStart + sqPictureBytes <= ld.ld_slSize
                                            : (SQUAD)tga.pixWidth * tga.pixHeight <= sqDataBytes * 128;
  // the picture is flipped as 32-bit pixels, which must fit one block of memory
  const BOOL bInMemory = (SQUAD)tga.pixWidth * tga.pixHeight * 4 < ((SQUAD)1 << 31);
  if (!bType || !bInFile || !bInMemory) {
    ThrowF_t(TRANS("Unsupported TGA format."));
  }
  Attach(NULL, tga.pixWidth, tga.pixHeight, tga.iBitsPerPixel);
  Allocate();

  // the pixels into the picture, decoded or as they are, then flipped there
  const UBYTE *pubSource = ld.ld_pub + std::min(sqPixelStart, (SQUAD)ld.ld_slSize);
  if (tga.ubImageType == 10) {
    DecodeTGARuns(pubSource, ld.ld_pub + ld.ld_slSize, ii_pubPicture, sqPictureBytes, ctBytesPerPixel);
  } else {
    memcpy(ii_pubPicture, pubSource, (size_t)sqPictureBytes);
  }
  // to a top-left origin: bits 5 and 4 of the descriptor give the file's corner
  static const INDEX aiFlipOfOrigin[4] = {BMF_UPSIDEDOWN, BMF_BOTH, BMF_NONE, BMF_MIRROR};
  const INDEX iFlip = aiFlipOfOrigin[(tga.ubDescriptor >> 4) & 3];
  FlipBitmap(ii_pubPicture, ii_pubPicture, ii_pixWidth, ii_pixHeight, iFlip, ctBytesPerPixel == 4);
  SwapRedAndBlue(ii_pubPicture, ii_pixWidth * ii_pixHeight, ctBytesPerPixel);
}

void CImageInfo::SaveTGA_t(const CTFileName &fnmFile) const
{
  INDEX ctBytesPerPixel = 0;
  if (ii_iBitsPerPixel >= 24 && ii_iBitsPerPixel < 32) {
    ctBytesPerPixel = 3;
  } else if (ii_iBitsPerPixel >= 32 && ii_iBitsPerPixel < 40) {
    ctBytesPerPixel = 4;
  } else {
    ThrowF_t(TRANS("Unsupported BitsPerPixel in ImageInfo header."));
  }
  const INDEX ctPixels = ii_pixWidth * ii_pixHeight;
  const INDEX ctFileBytes = TGA_HEADER + ctPixels * ctBytesPerPixel;
  UBYTE *pubFile = (UBYTE *)AllocMemory(ctFileBytes);
  memset(pubFile, 0, TGA_HEADER);
  // plain true colour from the bottom-left corner: the descriptor stays 0 and the bottom row
  // comes first (a reader that keeps rows in file order, as ImageMagick 6 does, notes the
  // origin, and turns the picture upright when asked to orient it)
  pubFile[2] = 2;
  pubFile[12] = (UBYTE)ii_pixWidth;
  pubFile[13] = (UBYTE)(ii_pixWidth >> 8);
  pubFile[14] = (UBYTE)ii_pixHeight;
  pubFile[15] = (UBYTE)(ii_pixHeight >> 8);
  pubFile[16] = (UBYTE)ii_iBitsPerPixel;
  FlipBitmap(ii_pubPicture, pubFile + TGA_HEADER, ii_pixWidth, ii_pixHeight, BMF_UPSIDEDOWN, ctBytesPerPixel == 4);
  SwapRedAndBlue(pubFile + TGA_HEADER, ctPixels, ctBytesPerPixel);
  try {
    CTFileStream strmFile;
    strmFile.Create_t(fnmFile);
    strmFile.Write_t(pubFile, ctFileBytes);
  } catch (char *) {
    FreeMemory(pubFile);
    throw;
  }
  FreeMemory(pubFile);
}

void CImageInfo::LoadPCX_t(const CTFileName &fnmFile)
{
  LoadCleared_t(&CImageInfo::LoadPCX_internal_t, fnmFile);
}

void CImageInfo::LoadPCX_internal_t(const CTFileName &fnmFile)
{
  CTMemoryStream strm;
  ReadWholeFile_t(fnmFile, strm);
  PrintStubbedOnce(_bPCXSwapNoted, "Byte swapping PCX data", 525);
  UBYTE aubHeader[PCX_HEADER];
  strm.Read_t(aubHeader, PCX_HEADER);
  const PCXHeader pcx(aubHeader);
  // the header is checked before anything is allocated
  const INDEX pixWidth = pcx.Width(), pixHeight = pcx.Height(), ctPlanes = pcx.sbPlanes;
  const INDEX ctBytesPerLine = pcx.uwBytesPerLine;
  // (long lines of many planes could ask for more than one block of memory holds)
  const SQUAD sqDecodedBytes = (SQUAD)ctBytesPerLine * ctPlanes * pixHeight;
  // a run of two bytes fills at most 63, so the data must be able to fill the picture
  const SQUAD sqDataBytes = std::max((SQUAD)strm.GetStreamSize() - PCX_HEADER, (SQUAD)0);
  if (pcx.swMaxX < pcx.swMinX || pcx.swMaxY < pcx.swMinY || ctPlanes < 1 || ctBytesPerLine < pixWidth || sqDecodedBytes >= ((SQUAD)1 << 31) ||
      sqDecodedBytes > sqDataBytes * 63) {
    ThrowF_t(TRANS("Unsupported PCX format."));
  }
  Attach(NULL, pixWidth, pixHeight, ctPlanes * 8);
  Allocate();

  LockedData ld(strm);
  UBYTE *pubDecoded = (UBYTE *)AllocMemory((INDEX)sqDecodedBytes);
  memset(pubDecoded, 0, (size_t)sqDecodedBytes);
  DecodePCXRuns(ld.ld_pub + PCX_HEADER, ld.ld_pub + ld.ld_slSize, pubDecoded, sqDecodedBytes);
  // each row holds its planes one after the other: pixel byte p of (x, y) is in plane p
  UBYTE *pubPixel = ii_pubPicture;
  for (INDEX y = 0; y < pixHeight; y++) {
    for (INDEX x = 0; x < pixWidth; x++) {
      for (INDEX p = 0; p < ctPlanes; p++) {
        *pubPixel++ = pubDecoded[((SQUAD)y * ctPlanes + p) * ctBytesPerLine + x];
      }
    }
  }
  FreeMemory(pubDecoded);
}

void CImageInfo::LoadAnyGfxFormat_t(const CTFileName &fnmFile)
{
  switch (GetGfxFileInfo_t(fnmFile)) {
    case PCX_FILE: LoadPCX_t(fnmFile); break;
    case TGA_FILE: LoadTGA_t(fnmFile); break;
    default: ThrowF_t("Gfx format not supported."); break;
  }
}

void CImageInfo::ExpandEdges(INDEX ctPasses)
{
  if (ii_iBitsPerPixel != 32 || ii_pixWidth < 3 || ii_pixHeight < 3) {
    return;
  }
  const INDEX pixWidth = ii_pixWidth, pixHeight = ii_pixHeight;
  const INDEX ctBytes = pixWidth * pixHeight * 4;
  UBYTE *pubCopy = (UBYTE *)AllocMemory(ctBytes);
  for (INDEX iPass = 0; iPass < ctPasses; iPass++) {
    memcpy(pubCopy, ii_pubPicture, ctBytes);
    BOOL bTransparentFound = FALSE;
    for (INDEX y = 1; y < pixHeight - 1; y++) {
      for (INDEX x = 1; x < pixWidth - 1; x++) {
        const UBYTE *pubPixel = ii_pubPicture + (y * pixWidth + x) * 4;
        if (pubPixel[3] >= 4) {
          continue;
        }
        bTransparentFound = TRUE;
        // the colours of the fully opaque neighbours; the pixel stays when there are none
        BOOL bSomeVisible = FALSE;
        INDEX aiSum[3] = {0, 0, 0}, ctOpaque = 0;
        for (INDEX j = -1; j <= 1; j++) {
          for (INDEX i = -1; i <= 1; i++) {
            const UBYTE *pubNeighbour = ii_pubPicture + ((y + j) * pixWidth + x + i) * 4;
            if ((i == 0 && j == 0) || pubNeighbour[3] < 4) {
              continue;
            }
            bSomeVisible = TRUE;
            if (pubNeighbour[3] == 255) {
              aiSum[0] += pubNeighbour[0];
              aiSum[1] += pubNeighbour[1];
              aiSum[2] += pubNeighbour[2];
              ctOpaque++;
            }
          }
        }
        if (bSomeVisible && ctOpaque > 0) {
          UBYTE *pubTarget = pubCopy + (y * pixWidth + x) * 4;
          for (INDEX c = 0; c < 3; c++) {
            pubTarget[c] = (UBYTE)(aiSum[c] / ctOpaque);
          }
        }
      }
    }
    memcpy(ii_pubPicture, pubCopy, ctBytes);
    if (!bTransparentFound) {
      break;
    }
  }
  FreeMemory(pubCopy);
}
