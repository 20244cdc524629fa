#include <Engine/Graphics/Texture.h>
#include <Engine/Math/Functions.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Graphics/Bitmap.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Graphics/TextureEffect.h>
#include <Engine/Templates/StaticStackArray.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include <algorithm>
#include <cstring>

CTextureData *_ptdFlat = NULL;

// The texture file, little-endian, chunk by chunk (version 4 written, 3 and 4 read):
//   "TVER" version
//   "TDAT" flags & 3, mexel width, mexel height, fine levels, [v3: unused], first mip,
//          [v3: frame bytes], frames
//   "FRMS" level 0 of each frame, R G B (A) per pixel by the alpha flag (v3: whole 16-bit chains)
//   "FXDT" preset, [v4: buffer width and height], [v3: 64 unused bytes], sources, and per source
//          its kind, 64 parameter bytes, particle count and 8-byte particles
//   "FXB2" both effect buffers; "FXBF" older buffers, skipped; "DTLT" a file name, ignored
//   "ANIM" the animations
//   "BAST" the base texture's file name

BOOL _bExport = FALSE;

namespace {

const CChunkID CID_VERSION("TVER");
const CChunkID CID_DATA("TDAT");
const CChunkID CID_FRAMES("FRMS");
const CChunkID CID_ANIMATIONS("ANIM");
const CChunkID CID_EFFECT("FXDT");
const CChunkID CID_BUFFERS("FXB2");
const CChunkID CID_OLDBUFFERS("FXBF");
const CChunkID CID_DETAIL("DTLT");
const CChunkID CID_BASE("BAST");
const CChunkID CID_END("    ");
const INDEX TEXTURE_VERSION = 4;
const INDEX MAX_PICTURE_SIDE = 1024;   // of a picture a texture is made from
// The most pixels of a frame's first level, or of an effect buffer, that a file may give: a
// chain of levels 4/3 of that at 4 bytes a pixel, or water's two rows more at 2 bytes a cell,
// still counts its bytes in an INDEX.
const SQUAD MAX_FILE_PIXELS = (SQUAD)1 << 28;


// Files being read, innermost last: a base texture naming one of them would read it again.
CStaticStackArray<CTString> _astrReading;

struct ReadingFile {
  explicit ReadingFile(const CTString &strName) { _astrReading.Push() = strName; }
  ~ReadingFile(void) { _astrReading.Pop(); }
};

BOOL IsBeingRead(const CTString &strName)
{
  for (INDEX i = 0; i < _astrReading.Count(); i++) {
    if (_astrReading[i] == strName) {
      return TRUE;
    }
  }
  return FALSE;
}

const CTString &ReadingName(void) { return _astrReading[_astrReading.Count() - 1]; }

void CheckPicture_t(const CImageInfo *pii)
{
  if (pii->ii_iBitsPerPixel != 24 && pii->ii_iBitsPerPixel != 32) {
    ThrowF_t(TRANS("Only 24-bit and 32-bit pictures can be processed."));
  }
}

}  // namespace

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
  td_ulProbeName = 0;
  td_pulNames = NULL;
  td_pulFrames = NULL;
  td_pubEffectBufferA = NULL;
  td_pubEffectBufferB = NULL;
  td_pixEffectBufferWidth = 0;
  td_pixEffectBufferHeight = 0;
  td_ptdBase = NULL;
  td_ptegEffect = NULL;
  td_iLastCountedFrame = -1;
  _bExport = FALSE;
  DefaultAnimation();
}

CTextureData::~CTextureData(void)
{
  Clear();
}

void CTextureData::Create_t(const CImageInfo *pii, INDEX mexWanted, INDEX ctWantedMipmaps, BOOL bForce32bit)
{
  _bExport = FALSE;
  CheckPicture_t(pii);
  const INDEX pixWidth = pii->ii_pixWidth, pixHeight = pii->ii_pixHeight;
  if (pixWidth > MAX_PICTURE_SIDE || pixHeight > MAX_PICTURE_SIDE) {
    ThrowF_t(TRANS("At least one of texture dimensions is too large."));
  }
  if (pixWidth < 1 || pixHeight < 1) {
    ThrowF_t(TRANS("Only 24-bit and 32-bit pictures can be processed."));
  }
  Unbind();
  td_iFirstMip = mexWanted > pixWidth ? FloorLog2(mexWanted / pixWidth) : 0;
  td_ulFlags = (bForce32bit ? TEX_32BIT : 0) | (pii->ii_iBitsPerPixel == 32 ? TEX_ALPHACHANNEL : 0);
  td_ctFrames = 0;
  td_mexWidth = pixWidth << td_iFirstMip;
  td_mexHeight = pixHeight << td_iFirstMip;
  td_ctFineMips = std::min(ctWantedMipmaps, FloorLog2(std::min(pixWidth, pixHeight)) + 1);
  td_iFrameBytes = 4 * GetMipmapOffset(15, pixWidth, pixHeight);
  FreeMemory(td_pulFrames);
  td_pulFrames = NULL;
  AddFrame_t(pii);
}

void CTextureData::AddFrame_t(const CImageInfo *pii)
{
  CheckPicture_t(pii);
  const INDEX pixWidth = GetPixWidth(), pixHeight = GetPixHeight();
  if (pii->ii_pixWidth != pixWidth) {
    ThrowF_t(TRANS("Incompatible frame width."));
  }
  if (pii->ii_pixHeight != pixHeight) {
    ThrowF_t(TRANS("Incompatible frame height."));
  }
  // the names go by the frame count, which changes
  Unbind();
  const INDEX ctBytes = (td_ctFrames + 1) * td_iFrameBytes;
  if (td_pulFrames == NULL) {
    td_pulFrames = (ULONG *)AllocMemory(ctBytes);
  } else {
    GrowMemory((void **)&td_pulFrames, ctBytes);
  }
  ULONG *pulFrame = td_pulFrames + td_ctFrames * td_iFrameBytes / 4;
  const INDEX ctPixels = pixWidth * pixHeight;
  if (pii->ii_iBitsPerPixel == 32) {
    memcpy(pulFrame, pii->ii_pubPicture, ctPixels * 4);
  } else {
    AddAlphaChannel(pii->ii_pubPicture, pulFrame, ctPixels, NULL);
  }
  MakeMipmaps(td_ctFineMips, pulFrame, pixWidth, pixHeight, 0);
  td_ctFrames++;
}

SLONG CTextureData::EffectBufferBytes(void) const
{
  // water cells are 16-bit heights with two rows of room more
  if (td_ptegEffect != NULL && td_ptegEffect->IsWater()) {
    return (SLONG)((SQUAD)td_pixEffectBufferWidth * ((SQUAD)td_pixEffectBufferHeight + 2) * 2);
  }
  return (SLONG)((SQUAD)td_pixEffectBufferWidth * td_pixEffectBufferHeight);
}

void CTextureData::SizeEffectBuffers(INDEX pixWidth, INDEX pixHeight)
{
  td_pixEffectBufferWidth = pixWidth;
  td_pixEffectBufferHeight = pixHeight;
  FreeMemory(td_pubEffectBufferA);
  FreeMemory(td_pubEffectBufferB);
  const SLONG slBytes = EffectBufferBytes();
  td_pubEffectBufferA = (UBYTE *)AllocMemory(slBytes + 8);
  td_pubEffectBufferB = (UBYTE *)AllocMemory(slBytes + 8);
  memset(td_pubEffectBufferA, 0, slBytes + 8);
  memset(td_pubEffectBufferB, 0, slBytes + 8);
}

// Water simulates at most 64 cells along the longer side.
static void EffectBufferSize(BOOL bWater, INDEX pixWidth, INDEX pixHeight, INDEX &pixW, INDEX &pixH)
{
  pixW = pixWidth;
  pixH = pixHeight;
  if (bWater) {
    const INDEX pixLonger = std::max(pixWidth, pixHeight), pixShorter = std::min(pixWidth, pixHeight);
    const INDEX pixOther = pixLonger > 0 ? 64 * pixShorter / pixLonger : 0;
    pixW = pixWidth >= pixHeight ? 64 : pixOther;
    pixH = pixWidth >= pixHeight ? pixOther : 64;
  }
}

void CTextureData::CreateEffectTexture(INDEX pixWidth, INDEX pixHeight, INDEX mexWidth, CTextureData *ptdBase,
                                       ULONG ulGlobalEffect)
{
  if (ptdBase != NULL) {
    ptdBase->MarkUsed();
  }
  Clear();
  DefaultAnimation();
  td_iFirstMip = mexWidth > pixWidth && pixWidth > 0 ? FloorLog2(mexWidth / pixWidth) : 0;
  td_ulFlags = TEX_STATIC;
  td_mexWidth = pixWidth << td_iFirstMip;
  td_mexHeight = pixHeight << td_iFirstMip;
  td_ctFrames = 1;
  td_ptdBase = ptdBase;
  td_ptegEffect = new CTextureEffectGlobal(this, ulGlobalEffect);
  INDEX pixW, pixH;
  EffectBufferSize(td_ptegEffect->IsWater(), pixWidth, pixHeight, pixW, pixH);
  SizeEffectBuffers(pixW, pixH);
}

void CTextureData::Clear(void)
{
  Unbind();
  if (td_iFrameBytes != 0) {
    FreeMemory(td_pulFrames);
  }
  td_pulFrames = NULL;
  td_iFrameBytes = 0;
  FreeMemory(td_pubEffectBufferA);
  FreeMemory(td_pubEffectBufferB);
  td_pubEffectBufferA = NULL;
  td_pubEffectBufferB = NULL;
  if (td_ptdBase != NULL) {
    if (_pTextureStock != NULL) {
      _pTextureStock->Release(td_ptdBase);
    }
    td_ptdBase = NULL;
  }
  delete td_ptegEffect;
  td_ptegEffect = NULL;
  td_tpParams.Clear();
  CAnimData::Clear();
  td_ctFrames = 0;
  td_pixEffectBufferWidth = 0;
  td_pixEffectBufferHeight = 0;
  td_ulFormat = 0;
  td_mexWidth = 0;
  td_mexHeight = 0;
  td_ctFineMips = 0;
  td_iFirstMip = 0;
  td_iLastCountedFrame = -1;
  td_ulFlags &= TEX_KEPTBYCLEAR;
}

CTString CTextureData::GetDescription(void)
{
  CTString strSize;
  if (td_mexWidth % 1024 == 0 && td_mexHeight % 1024 == 0) {
    strSize.PrintF("%dx%dm", td_mexWidth / 1024, td_mexHeight / 1024);
  } else {
    strSize.PrintF("%.2fx%.2fm", td_mexWidth / 1024.0f, td_mexHeight / 1024.0f);
  }
  const INDEX pixWidth = GetPixWidth(), pixHeight = GetPixHeight();
  const INDEX ctLevels = std::min(pixWidth, pixHeight) > 0 ? FloorLog2(std::min(pixWidth, pixHeight)) + 1 : 0;
  CTString str(0, "%s(%dx%d) %d/%d", (const char *)strSize, pixWidth, pixHeight, td_ctFineMips, ctLevels);
  CTString strLetters;
  if (td_ulFlags & TEX_ALPHACHANNEL) strLetters += "A";
  if (td_ulFlags & TEX_EQUALIZED) strLetters += "E";
  if (td_ulFlags & TEX_32BIT) strLetters += "H";
  if (td_ulFlags & TEX_WASOLD) strLetters += "!";
  if (strLetters != "") {
    str += " " + strLetters;
  }
  if (ad_ctAnims > 1 || (ad_ctAnims == 1 && ad_aAnims[0].oa_ctFrames > 1)) {
    str += CTString(0, " %d(%d)anim", ad_ctAnims, ad_aAnims[0].oa_ctFrames);
  }
  return str;
}

void CTextureData::Write_t(CTStream *outFile)
{
  _bExport = FALSE;
  if (td_ptegEffect == NULL && (td_ulFlags & TEX_MODIFIED)) {
    ThrowF_t(TRANS("Cannot write texture that has modified frames."));
  }
  // frames let go after their upload, or never read without a device, would leave "FRMS" empty
  // under a count of frames: no reader could take the file back
  if (td_ptegEffect == NULL && td_ctFrames > 0 && td_pulFrames == NULL) {
    ThrowF_t(TRANS("Cannot write texture that holds no frames."));
  }
  if (td_ptdBase != NULL && td_ptdBase->GetName() == outFile->strm_strName) {
    ThrowF_t(TRANS("Texture \"%s\" has same name as its base texture."), (const char *)td_ptdBase->GetName());
  }
  outFile->WriteID_t(CID_VERSION);
  *outFile << TEXTURE_VERSION;
  outFile->WriteID_t(CID_DATA);
  *outFile << (ULONG)(td_ulFlags & (TEX_ALPHACHANNEL | TEX_32BIT)) << td_mexWidth << td_mexHeight << td_ctFineMips
           << td_iFirstMip << td_ctFrames;
  if (td_ptegEffect != NULL) {
    CTextureEffectGlobal &teg = *td_ptegEffect;
    outFile->WriteID_t(CID_EFFECT);
    *outFile << teg.teg_ulPreset << td_pixEffectBufferWidth << td_pixEffectBufferHeight
             << teg.teg_atesSources.Count();
    for (INDEX i = 0; i < teg.teg_atesSources.Count(); i++) {
      CTextureEffectSource &tes = teg.teg_atesSources[i];
      *outFile << tes.tes_ulKind;
      outFile->Write_t(tes.tes_aubParameters, sizeof(tes.tes_aubParameters));
      *outFile << tes.tes_aParticles.Count();
      for (INDEX iParticle = 0; iParticle < tes.tes_aParticles.Count(); iParticle++) {
        outFile->Write_t(&tes.tes_aParticles[iParticle], sizeof(TextureEffectParticle));
      }
    }
    if (td_pubEffectBufferA != NULL && td_pubEffectBufferB != NULL) {
      outFile->WriteID_t(CID_BUFFERS);
      outFile->Write_t(td_pubEffectBufferA, EffectBufferBytes());
      outFile->Write_t(td_pubEffectBufferB, EffectBufferBytes());
    }
  } else {
    outFile->WriteID_t(CID_FRAMES);
    const INDEX ctPixels = GetPixWidth() * GetPixHeight();
    const BOOL bAlpha = (td_ulFlags & TEX_ALPHACHANNEL) != 0;
    UBYTE *pubRGB = bAlpha ? NULL : (UBYTE *)AllocMemory(std::max(ctPixels * 3, 1));
    for (INDEX iFrame = 0; iFrame < td_ctFrames; iFrame++) {
      ULONG *pulFrame = td_pulFrames + iFrame * td_iFrameBytes / 4;
      if (bAlpha) {
        outFile->Write_t(pulFrame, ctPixels * 4);
      } else {
        RemoveAlphaChannel(pulFrame, pubRGB, ctPixels);
        outFile->Write_t(pubRGB, ctPixels * 3);
      }
    }
    FreeMemory(pubRGB);
  }
  outFile->WriteID_t(CID_ANIMATIONS);
  CAnimData::Write_t(outFile);
  if (td_ptdBase != NULL) {
    outFile->WriteID_t(CID_BASE);
    *outFile << td_ptdBase->GetName();
  }
}

void CTextureData::Read_t(CTStream *inFile)
{
  // the name the stock gave, before Clear empties it; a file opened by hand goes by its path
  const CTString strName = GetName() != "" ? (CTString)GetName() : inFile->strm_strName;
  Clear();
  ReadingFile rf(strName);
  inFile->ExpectID_t(CID_VERSION);
  INDEX iVersion;
  *inFile >> iVersion;
  if (iVersion != 3 && iVersion != 4) {
    ThrowF_t("%s", TRANS("Invalid texture format version."));
  }
  if (iVersion == 3) {
    td_ulFlags |= TEX_WASOLD;
  }
  ReadChunks_t(inFile, iVersion);
  // an effect draws one frame, whatever count the file gave
  if (td_ptegEffect != NULL) {
    td_ctFrames = 1;
  }
  ClampFrames(td_ctFrames);
  if (td_pulFrames == NULL || td_ptegEffect != NULL) {
    return;
  }
  if (iVersion == 3) {
    ConvertOldFrames();
  }
  PrepareFrames();
}

void CTextureData::ReadChunks_t(CTStream *inFile, INDEX iVersion)
{
  BOOL bOldBuffers = FALSE;
  while (!inFile->AtEOF()) {
    const CChunkID cid = inFile->GetID_t();
    if (cid == CID_END) {
      break;
    } else if (cid == CID_DATA) {
      ULONG ulFlags;
      INDEX iUnused, iFrameBytes = 0;
      *inFile >> ulFlags >> td_mexWidth >> td_mexHeight >> td_ctFineMips;
      if (iVersion == 3) {
        *inFile >> iUnused;
      }
      *inFile >> td_iFirstMip;
      if (iVersion == 3) {
        *inFile >> iFrameBytes;
      }
      *inFile >> td_ctFrames;
      td_ulFlags |= ulFlags;
      // checked before anything is sized by it: a shift the sizes can take, at least a pixel a
      // side, a chain whose bytes an INDEX counts, and in version 3 frames that hold their chains
      const BOOL bMip = td_iFirstMip >= 0 && td_iFirstMip < 31 && td_mexWidth > 0 && td_mexHeight > 0;
      const INDEX pixWidth = bMip ? GetPixWidth() : 0, pixHeight = bMip ? GetPixHeight() : 0;
      const BOOL bSides = pixWidth > 0 && pixHeight > 0 && (SQUAD)pixWidth * pixHeight <= MAX_FILE_PIXELS;
      const INDEX ctChainPixels = bSides ? GetMipmapOffset(15, pixWidth, pixHeight) : 0;
      // (that the frames are in the file is checked where they are read: an effect has none there)
      const BOOL bFrames = td_ctFrames >= 0 && (iVersion == 4 || iFrameBytes >= 2 * ctChainPixels);
      if (!bMip || !bSides || !bFrames) {
        inFile->Throw_t(TRANS("Invalid texture data."));
      }
      td_iFrameBytes = iVersion == 3 ? iFrameBytes : 4 * ctChainPixels;
      // frames read before were sized by other data
      FreeMemory(td_pulFrames);
      td_pulFrames = NULL;
    } else if (cid == CID_FRAMES) {
      ReadFrames_t(inFile, iVersion);
    } else if (cid == CID_ANIMATIONS) {
      CAnimData::Read_t(inFile);
    } else if (cid == CID_EFFECT) {
      ReadEffect_t(inFile, iVersion);
    } else if (cid == CID_BUFFERS || cid == CID_OLDBUFFERS) {
      const SLONG slBytes = EffectBufferBytes();
      const BOOL bWater = td_ptegEffect != NULL && td_ptegEffect->IsWater();
      // what the buffers take in the file, which must hold them before anything is allocated
      const SQUAD sqStored = cid == CID_BUFFERS ? 2 * (SQUAD)slBytes
                             : iVersion == 3    ? (SQUAD)GetPixWidth() * GetPixHeight() * 4
                                                : (bWater ? 4 : 2) * (SQUAD)slBytes;
      if (sqStored > (SQUAD)inFile->GetStreamSize() - inFile->GetPos_t()) {
        inFile->Throw_t(TRANS("Invalid texture data."));
      }
      SizeEffectBuffers(td_pixEffectBufferWidth, td_pixEffectBufferHeight);
      if (cid == CID_BUFFERS) {
        inFile->Read_t(td_pubEffectBufferA, slBytes);
        inFile->Read_t(td_pubEffectBufferB, slBytes);
      } else {
        inFile->Seek_t((SLONG)sqStored, CTStream::SEEKDIR_CURRENT);
        bOldBuffers = TRUE;
      }
    } else if (cid == CID_DETAIL) {
      CTFileName fnmIgnored;
      *inFile >> fnmIgnored;
    } else if (cid == CID_BASE) {
      ReadBase_t(inFile);
    } else {
      ThrowF_t(TRANS("Unrecognisable chunk ID (\"%s\") found while reading texture \"%s\"."), cid.cid_ID,
               (const char *)ReadingName());
    }
  }
  // the older buffers are sized anew from the texture, an effect or not
  if (bOldBuffers) {
    INDEX pixW, pixH;
    EffectBufferSize(td_ptegEffect != NULL && td_ptegEffect->IsWater(), GetPixWidth(), GetPixHeight(), pixW, pixH);
    SizeEffectBuffers(pixW, pixH);
  }
}

void CTextureData::ReadFrames_t(CTStream *inFile, INDEX iVersion)
{
  const INDEX pixWidth = GetPixWidth(), pixHeight = GetPixHeight(), ctPixels = pixWidth * pixHeight;
  const INDEX ctBytesPerPixel = (td_ulFlags & TEX_ALPHACHANNEL) ? 4 : 3;
  // what the frames take in the file, which must hold them before anything is allocated: whole
  // 16-bit chains in version 3, level 0 in version 4
  const SQUAD sqStored = iVersion == 3 ? (SQUAD)td_ctFrames * td_iFrameBytes : (SQUAD)td_ctFrames * ctPixels * ctBytesPerPixel;
  if (sqStored > (SQUAD)inFile->GetStreamSize() - inFile->GetPos_t()) {
    inFile->Throw_t(TRANS("Invalid texture data."));
  }
  const BOOL bKeep = (_pGfx != NULL && _pGfx->gl_ctTextureUnits > 0) || (td_ulFlags & TEX_STATIC);
  if (!bKeep) {
    inFile->Seek_t((SLONG)sqStored, CTStream::SEEKDIR_CURRENT);
    return;
  }
  FreeMemory(td_pulFrames);
  td_pulFrames = NULL;
  const SQUAD sqBytes = (SQUAD)td_ctFrames * td_iFrameBytes;
  if (sqBytes <= 0) {
    return;
  }
  // the frames, and version 3's frames widened to 32 bits, are counted in an INDEX
  const SQUAD sqWidened = (SQUAD)td_ctFrames * 4 * GetMipmapOffset(15, pixWidth, pixHeight);
  if (std::max(sqBytes, sqWidened) >= ((SQUAD)1 << 31)) {
    inFile->Throw_t(TRANS("Invalid texture data."));
  }
  td_pulFrames = (ULONG *)AllocMemory((INDEX)sqBytes);
  memset(td_pulFrames, 0, (size_t)sqBytes);
  if (iVersion == 3) {
    inFile->Read_t(td_pulFrames, (SLONG)sqBytes);
    return;
  }
  for (INDEX iFrame = 0; iFrame < td_ctFrames; iFrame++) {
    ULONG *pulFrame = td_pulFrames + iFrame * td_iFrameBytes / 4;
    inFile->Read_t(pulFrame, ctPixels * ctBytesPerPixel);
    if (ctBytesPerPixel == 3) {
      AddAlphaChannel((UBYTE *)pulFrame, pulFrame, ctPixels, NULL);
    }
  }
}

void CTextureData::ReadEffect_t(CTStream *inFile, INDEX iVersion)
{
  // anything out of range makes the chunk unknown
  auto Unrecognised_t = [&]() {
    ThrowF_t(TRANS("Unrecognisable chunk ID (\"%s\") found while reading texture \"%s\"."), "FXDT",
             (const char *)ReadingName());
  };
  ULONG ulPreset;
  *inFile >> ulPreset;
  if (iVersion == 4) {
    *inFile >> td_pixEffectBufferWidth >> td_pixEffectBufferHeight;
    // (buffers whose sides are not powers of two are kept, and the effect does not run on them)
    if (td_pixEffectBufferWidth < 0 || td_pixEffectBufferHeight < 0 ||
        (SQUAD)td_pixEffectBufferWidth * ((SQUAD)td_pixEffectBufferHeight + 2) > MAX_FILE_PIXELS) {
      Unrecognised_t();
    }
  }
  delete td_ptegEffect;
  td_ptegEffect = new CTextureEffectGlobal(this, ulPreset);
  // buffers of an earlier chunk were sized for another effect: only "FXB2" after this one gives them
  FreeMemory(td_pubEffectBufferA);
  FreeMemory(td_pubEffectBufferB);
  td_pubEffectBufferA = NULL;
  td_pubEffectBufferB = NULL;
  if (iVersion == 3) {
    inFile->Seek_t(64, CTStream::SEEKDIR_CURRENT);
  }
  INDEX ctSources;
  *inFile >> ctSources;
  // each source takes at least 72 bytes of the file
  if (ctSources < 0 || (SQUAD)ctSources * 72 > (SQUAD)inFile->GetStreamSize() - inFile->GetPos_t()) {
    Unrecognised_t();
  }
  for (INDEX iSource = 0; iSource < ctSources; iSource++) {
    ULONG ulKind;
    *inFile >> ulKind;
    if (ulKind >= (ULONG)td_ptegEffect->SourceKinds()) {
      Unrecognised_t();
    }
    CTextureEffectSource &tes = *td_ptegEffect->teg_atesSources.New(1);
    tes.tes_ptegGlobal = td_ptegEffect;
    tes.tes_ulKind = ulKind;
    inFile->Read_t(tes.tes_aubParameters, sizeof(tes.tes_aubParameters));
    INDEX ctParticles;
    *inFile >> ctParticles;
    // (the sources' animations walk the records their source holds, however many)
    if (ctParticles < 0 || (SQUAD)ctParticles * 8 > (SQUAD)inFile->GetStreamSize() - inFile->GetPos_t()) {
      Unrecognised_t();
    }
    tes.tes_aParticles.New(ctParticles);
    for (INDEX iParticle = 0; iParticle < ctParticles; iParticle++) {
      inFile->Read_t(&tes.tes_aParticles[iParticle], sizeof(TextureEffectParticle));
    }
  }
  // one frame for the effect to draw into
  const INDEX ctBytes = 4 * GetMipmapOffset(15, GetPixWidth(), GetPixHeight());
  FreeMemory(td_pulFrames);
  td_pulFrames = (ULONG *)AllocMemory(std::max(ctBytes, 4));
  memset(td_pulFrames, 0, std::max(ctBytes, 4));
  td_iFrameBytes = std::max(ctBytes, 4);
  td_ulFlags |= TEX_STATIC;
}

void CTextureData::ReadBase_t(CTStream *inFile)
{
  CTFileName fnmBase;
  *inFile >> fnmBase;
  if (fnmBase == "") {
    return;
  }
  // a base that is a file being read would read it again, and its base this one again
  if (fnmBase == ReadingName() || IsBeingRead(fnmBase)) {
    ThrowF_t(TRANS("Texture \"%s\" has same name as its base texture."), (const char *)ReadingName());
  }
  if (td_ptdBase != NULL) {
    _pTextureStock->Release(td_ptdBase);
    td_ptdBase = NULL;
  }
  td_ptdBase = _pTextureStock->Obtain_t(fnmBase);
  td_ptdBase->td_ulFlags |= TEX_STATIC;
  if (td_ptdBase->td_pulFrames == NULL) {
    td_ptdBase->Reload();
  }
}

void CTextureData::ConvertOldFrames(void)
{
  const INDEX pixWidth = GetPixWidth(), pixHeight = GetPixHeight(), ctPixels = pixWidth * pixHeight;
  const INDEX ctChainPixels = GetMipmapOffset(15, pixWidth, pixHeight);
  const INDEX iNewFrameBytes = 4 * ctChainPixels;
  ULONG *pulNew = (ULONG *)AllocMemory(std::max(td_ctFrames * iNewFrameBytes, 4));
  memset(pulNew, 0, std::max(td_ctFrames * iNewFrameBytes, 4));
  const BOOL bAlpha = (td_ulFlags & TEX_ALPHACHANNEL) != 0;
  for (INDEX iFrame = 0; iFrame < td_ctFrames; iFrame++) {
    const UWORD *puwOld = (const UWORD *)((const UBYTE *)td_pulFrames + (SQUAD)iFrame * 2 * ctChainPixels);
    UBYTE *pubNew = (UBYTE *)(pulNew + (SQUAD)iFrame * ctChainPixels);
    for (INDEX i = 0; i < ctPixels; i++) {
      const ULONG uw = puwOld[i];
      if (bAlpha) {
        // 4-4-4-4: red in the top bits, alpha in the lowest
        pubNew[i * 4 + 0] = (UBYTE)(((uw >> 12) & 15) * 17);
        pubNew[i * 4 + 1] = (UBYTE)(((uw >> 8) & 15) * 17);
        pubNew[i * 4 + 2] = (UBYTE)(((uw >> 4) & 15) * 17);
        pubNew[i * 4 + 3] = (UBYTE)((uw & 15) * 17);
      } else {
        // 5-5-5 above an unused bit
        auto Widen = [](ULONG ul) { return (UBYTE)((ul << 3) | (ul >> 2)); };
        pubNew[i * 4 + 0] = Widen((uw >> 11) & 31);
        pubNew[i * 4 + 1] = Widen((uw >> 6) & 31);
        pubNew[i * 4 + 2] = Widen((uw >> 1) & 31);
        pubNew[i * 4 + 3] = 255;
      }
    }
  }
  FreeMemory(td_pulFrames);
  td_pulFrames = pulNew;
  td_iFrameBytes = iNewFrameBytes;
}

BOOL CTextureData::IsAutoFreed(void)
{
  return FALSE;
}

INDEX CTextureData::GetUsedMemory(void)
{
  // summed wide: an effect texture holds one frame whatever count its file gave
  SQUAD sqUsed = CAnimData::GetUsedMemory() + 100;
  if (td_pubEffectBufferA != NULL) {
    sqUsed += 2 * (SQUAD)EffectBufferBytes();
  }
  if ((td_ulFlags & TEX_STATIC) && td_pulFrames != NULL) {
    sqUsed += (SQUAD)td_iFrameBytes * td_ctFrames;
  }
  const ULONG ulName = td_ctFrames > 1 ? (td_pulNames != NULL ? td_pulNames[0] : 0) : td_ulName;
  if (ulName != 0) {
    sqUsed += (SQUAD)td_ctFrames * gfxGetTextureSize(ulName, !(td_ulFlags & TEX_SINGLEMIPMAP));
  }
  return (INDEX)std::min(sqUsed, (SQUAD)0x7FFFFFFF);
}

void CTextureData::MakeStatic(const char *strCaller)
{
  if (!(td_ulFlags & (TEX_STATIC | TEX_CONSTANT))) {
    CPrintF("%s: '%s' was not static and/or constant!\n", strCaller, (const char *)GetName());
  }
  if ((td_ulFlags & TEX_STATIC) && (td_ulFlags & TEX_CONSTANT) && td_pulFrames != NULL) {
    return;
  }
  td_ulFlags |= TEX_STATIC | TEX_CONSTANT;
  if (td_pulFrames == NULL || (td_ulFlags & TEX_RESIZED)) {
    Reload();
  }
}

COLOR CTextureData::GetTexel(INDEX mexU, INDEX mexV)
{
  MakeStatic("GetTexel");
  if (td_pulFrames == NULL) {
    return 0;
  }
  const INDEX iU = (mexU >> td_iFirstMip) & (GetPixWidth() - 1), iV = (mexV >> td_iFirstMip) & (GetPixHeight() - 1);
  return __builtin_bswap32(td_pulFrames[iV * GetPixWidth() + iU]);
}

ULONG *CTextureData::GetRowPointer(INDEX iRow)
{
  MakeStatic("GetRowPointer");
  return td_pulFrames != NULL ? td_pulFrames + iRow * GetPixWidth() : NULL;
}

void CTextureData::FetchRow(INDEX iRow, void *pvDst, INDEX iChannel, BOOL bAsFloats)
{
  MakeStatic("FetchRow");
  if (td_pulFrames == NULL) {
    return;
  }
  const UBYTE *pubRow = (const UBYTE *)(td_pulFrames + iRow * GetPixWidth());
  for (INDEX x = 0; x < GetPixWidth(); x++) {
    const UBYTE ub = pubRow[x * 4 + iChannel - 1];
    if (bAsFloats) {
      ((FLOAT *)pvDst)[x] = ub * (1.0f / 255.0f);
    } else {
      ((UBYTE *)pvDst)[x] = ub;
    }
  }
}

void CTextureData::RemReference_internal(void)
{
  // fonts release their textures after the stocks are gone at shut-down
  if (_pTextureStock != NULL) {
    _pTextureStock->Release(this);
  }
}

void CTextureObject::Copy(CTextureObject &toOther)
{
  CAnimObject::Copy(toOther);
}

void CTextureObject::Read_t(CTStream *pstr)
{
  CAnimObject::Read_t(pstr);
}

void CTextureObject::Write_t(CTStream *pstr)
{
  CAnimObject::Write_t(pstr);
}

void CTextureObject::SetData_t(const CTFileName &fnmTexture)
{
  if (fnmTexture == "") {
    SetData(NULL);
    return;
  }
  CTextureData *ptd = _pTextureStock->Obtain_t(fnmTexture);
  // the object holds its own reference; the stock's goes again
  SetData(ptd);
  _pTextureStock->Release(ptd);
}

const CTFileName &CTextureObject::GetName(void)
{
  static const CTFileName fnmNone;
  if (ao_pData == NULL) {
    return fnmNone;
  }
  return ao_pData->GetName();
}

INDEX CTextureObject::GetWidth(void) const
{
  return ((const CTextureData *)ao_pData)->td_mexWidth;
}

INDEX CTextureObject::GetHeight(void) const
{
  return ((const CTextureData *)ao_pData)->td_mexHeight;
}

ULONG CTextureObject::GetFlags(void) const
{
  return ((const CTextureData *)ao_pData)->td_ulFlags;
}
