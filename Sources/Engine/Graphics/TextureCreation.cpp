// Texture files made by tools: from one picture, from a texture script listing the pictures of
// an animated texture, and a stored frame exported back to a picture. The game never creates
// textures; these have no caller in the engine.
//
// A texture script is text, one keyword a line (at most 127 characters), matched upper-cased
// in this order; empty lines and lines starting with ';' are skipped:
//   TEXTURE_WIDTH <metres>     required; 2.0 when not given
//   TEXTURE_MIPMAPS <levels>   fine levels, 10 when not given
//   TEXTURE_32BIT              keep full colour under the optimal quality
//   ANIM_START                 required; the animation script up to ANIM_END, naming the pictures
//   END                        the script's end

#include <Engine/Graphics/Texture.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Lists.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Graphics/Bitmap.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Templates/StaticStackArray.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

const INDEX SCRIPT_LINE_LENGTH = 127;   // characters of a script line

// The picture names an animation script lists, in frame order; the nodes go with the list.
struct FrameFileList : public CListHead {
  ~FrameFileList(void)
  {
    while (!IsEmpty()) {
      CListNode &ln = RemHead();
      delete (CFileNameNode *)((UBYTE *)&ln - offsetof(CFileNameNode, cfnn_Node));
    }
  }
};

// Scripts of game data name pictures with backslashes.
CTFileName PictureName(const char *strListed)
{
  return CTString(CTFileName::convertFromWin32_t(strListed));
}

// The export flag for the span of an export's reload, cleared however the reload ends: left set,
// every later load would skip its preparation. The texture is static for that span too, so that
// it holds its frames even without a graphics device; its own choice comes back afterwards.
class ExportReload {
public:
  explicit ExportReload(CTextureData &td) : er_td(td), er_ulStatic(td.td_ulFlags & TEX_STATIC)
  {
    _bExport = TRUE;
    td.td_ulFlags |= TEX_STATIC;
  }
  ~ExportReload(void)
  {
    _bExport = FALSE;
    er_td.td_ulFlags = (er_td.td_ulFlags & ~TEX_STATIC) | er_ulStatic;
  }

private:
  CTextureData &er_td;
  ULONG er_ulStatic;
};

BOOL StartsWith(const char *strLine, const char *strKeyword)
{
  return strncmp(strLine, strKeyword, strlen(strKeyword)) == 0;
}

// Metres to mexels, truncated; widths no INDEX holds end at 2^30 or at 0.
INDEX MexelsOfMetres(FLOAT fMetres)
{
  const double dMexels = (double)fMetres * 1024.0;
  if (!(dMexels > 0.0)) {
    return 0;
  }
  return dMexels >= (double)(1 << 30) ? (1 << 30) : (INDEX)dMexels;
}

}  // namespace

void ProcessScript_t(const CTFileName &fnmScript)
{
  CTextureData td;
  FrameFileList lhFrames;
  FLOAT fWidth = 2.0f;
  INDEX ctMipmaps = 10;
  BOOL bForce32bit = FALSE;
  INDEX ctRequired = 0;

  CTFileStream strmScript;
  strmScript.Open_t(fnmScript);
  char achLine[SCRIPT_LINE_LENGTH + 1];
  for (;;) {
    // a longer line goes on as the next one
    achLine[SCRIPT_LINE_LENGTH] = 0;
    strmScript.GetLine_t(achLine, SCRIPT_LINE_LENGTH);
    if (achLine[0] == 0 || achLine[0] == ';') {
      continue;
    }
    for (char *pch = achLine; *pch != 0; pch++) {
      *pch = (char)toupper((unsigned char)*pch);
    }
    if (StartsWith(achLine, "TEXTURE_WIDTH")) {
      sscanf(achLine, "TEXTURE_WIDTH %g", &fWidth);
      ctRequired++;
    } else if (StartsWith(achLine, "TEXTURE_MIPMAPS")) {
      sscanf(achLine, "TEXTURE_MIPMAPS %d", &ctMipmaps);
    } else if (StartsWith(achLine, "TEXTURE_32BIT")) {
      bForce32bit = TRUE;
    } else if (StartsWith(achLine, "ANIM_START")) {
      td.LoadFromScript_t(&strmScript, &lhFrames);
      ctRequired++;
    } else if (StartsWith(achLine, "END")) {
      break;
    } else {
      ThrowF_t(TRANS("Unidentified key-word found (line: \"%s\") or unexpected end of file reached."), achLine);
    }
  }
  if (ctRequired != 2) {
    ThrowF_t(TRANS("Required key-word(s) has not been specified in script file:\nTEXTURE_WIDTH and/or ANIM_START"));
  }

  CStaticStackArray<CTString> astrPictures;
  FOREACHINLIST(CFileNameNode, cfnn_Node, lhFrames, itfnn) {
    astrPictures.Push() = itfnn->cfnn_FileName;
  }
  CImageInfo ii;
  // a script that names no picture fails on the empty name, as a missing picture does
  ii.LoadAnyGfxFormat_t(PictureName(astrPictures.Count() > 0 ? (const char *)astrPictures[0] : ""));
  td.Create_t(&ii, MexelsOfMetres(fWidth), ctMipmaps, bForce32bit);
  for (INDEX iPicture = 1; iPicture < astrPictures.Count(); iPicture++) {
    ii.LoadAnyGfxFormat_t(PictureName(astrPictures[iPicture]));
    td.AddFrame_t(&ii);
  }
  ii.Clear();
  td.Save_t(CTString(fnmScript.NoExt() + ".TEX"));
}

void CreateTexture_t(const CTFileName &inFileName, const CTFileName &outFileName, INDEX inMex, INDEX inMipmaps,
                     BOOL bForce32bit)
{
  if (inFileName.FileExt() == ".SCR") {  // ignoring case
    ProcessScript_t(inFileName);
    return;
  }
  if (inMex < 1) {
    ThrowF_t(TRANS("Invalid or unspecified mexel units."));
  }
  CTextureData td;
  CImageInfo ii;
  ii.LoadAnyGfxFormat_t(inFileName);
  td.Create_t(&ii, inMex, inMipmaps, bForce32bit);
  ii.Clear();
  td.Save_t(outFileName);
}

void CreateTexture_t(const CTFileName &inFileName, INDEX inMex, INDEX inMipmaps, BOOL bForce32bit)
{
  CreateTexture_t(inFileName, CTString(inFileName.NoExt() + ".TEX"), inMex, inMipmaps, bForce32bit);
}

void CTextureData::Export_t(CImageInfo &iiExport, INDEX iFrame)
{
  if (iFrame < 0 || iFrame >= td_ctFrames) {
    ThrowF_t(TRANS("Texture frame that is to be exported doesn't exist."));
  }
  {
    ExportReload er(*this);
    Reload();
    // the file may hold fewer frames than the texture had
    if (iFrame >= td_ctFrames || td_pulFrames == NULL) {
      ThrowF_t(TRANS("Texture frame that is to be exported doesn't exist."));
    }
    const INDEX pixWidth = GetPixWidth(), pixHeight = GetPixHeight(), ctPixels = pixWidth * pixHeight;
    const BOOL bAlpha = (td_ulFlags & TEX_ALPHACHANNEL) != 0;
    iiExport.Clear();
    UBYTE *pubPicture = (UBYTE *)AllocMemory(ctPixels * (bAlpha ? 4 : 3));
    ULONG *pulFrame = td_pulFrames + iFrame * (td_iFrameBytes / 4);
    if (bAlpha) {
      memcpy(pubPicture, pulFrame, ctPixels * 4);
    } else {
      RemoveAlphaChannel(pulFrame, pubPicture, ctPixels);
    }
    iiExport.Attach(pubPicture, pixWidth, pixHeight, bAlpha ? 32 : 24);
  }
  Reload();
}
