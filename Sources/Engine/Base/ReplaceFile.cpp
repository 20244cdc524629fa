/*
 * Binds resource objects to their data files by name and carries them through streams. A read
 * takes the name, binds it, tries names from the replacement list while binding fails, and then
 * lets the object read its own state. The write, read and skip functions of a kind must walk the
 * same sequence of items, because the stream stores no length to jump by. Models recurse through
 * their attachments, and the read and skip paths count the depth as they go.
 */
#include <Engine/Base/ReplaceFile.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Sound/SoundObject.h>

#include <cstring>

// A replacement may itself be missing and replaced; a list whose entries form a cycle would
// otherwise be followed for ever.
#define MAX_REPLACEMENTS 16

// The text between the next pair of double quotes from *ppch on; FALSE without one.
static BOOL TakeQuotedName(const char *&pch, CTString &strName)
{
  const char *pchOpen = strchr(pch, '"');
  if (pchOpen == NULL) {
    return FALSE;
  }
  const char *pchClose = strchr(pchOpen + 1, '"');
  if (pchClose == NULL) {
    return FALSE;
  }
  CTString strAll(pchOpen + 1);
  // Cuts the copy back to the text between the quotes: for "ab" "cd" the first call keeps 2
  // characters.
  strAll.TrimRight((INDEX)(pchClose - pchOpen - 1));
  strName = strAll;
  // Moving past the closing quote lets a second call on the same line find the second name. On
  // failure pch is left as it was.
  pch = pchClose + 1;
  return TRUE;
}

BOOL GetReplacingFile(CTFileName fnSourceFile, CTFileName &fnReplacingFile, const char *pFilter)
{
  (void)pFilter;
  // With the list switched off, fnReplacingFile keeps its old value, unlike the not-found exit at
  // the end, which empties it.
  if (wed_bUseBaseForReplacement == 0) {
    return FALSE;
  }
  try {
    CTFileStream strmList;
    strmList.Open_t(CTString(CTFileName::convertFromWin32("Data\\BaseForReplacingFiles.txt")));
    while (!strmList.AtEOF()) {
      char achLine[256];
      // GetLine_t is told of 255 bytes, so this last zero stays behind them and strchr has a
      // terminator to stop at.
      achLine[255] = 0;
      strmList.GetLine_t(achLine, 255);
      const char *pch = achLine;
      CTString strMissing, strReplacement;
      if (!TakeQuotedName(pch, strMissing) || !TakeQuotedName(pch, strReplacement)) {
        continue;
      }
      // a name never replaces itself
      if (strMissing == strReplacement) {
        continue;
      }
      // The list may spell the missing file in either form: the source name is compared once
      // converted to the Windows form and once with the list's entry converted from it. The first
      // matching line wins.
      if (strMissing == CTString(CTFileName::convertToWin32(fnSourceFile))
          || CTString(CTFileName::convertFromWin32(strMissing)) == fnSourceFile) {
        fnReplacingFile = CTString(CTFileName::convertFromWin32(strReplacement));
        return TRUE;
      }
    }
  } catch (char *strError) {
    // a missing or unreadable list only means that no replacement is known
    (void)strError;
  }
  STUBBED("choosing a replacement file interactively");
  fnReplacingFile = CTString("");
  return FALSE;
}

// Binds an object by file name, following replacements of a missing file. SetData_t is the
// object's own: texture, model or animation.
template<class Object>
static void BindWithReplacing_t(Object &obj, CTFileName &fnm)
{
  // At most 17 names are tried: the original at count 0 and replacements at counts 1 to 16. A
  // failure at count 16 throws without asking the list again.
  for (INDEX ctReplaced = 0;; ctReplaced++) {
    try {
      obj.SetData_t(fnm);
      return;
    } catch (char *) {
      // the list is asked whatever the reason
    }
    CTFileName fnmReplacement;
    if (ctReplaced >= MAX_REPLACEMENTS || !GetReplacingFile(fnm, fnmReplacement, "")) {
      ThrowF_t(TRANS("Cannot find substitution for \"%s\""), (const char *)fnm);
    }
    // fnm is the caller's variable, so afterwards it holds the name that was bound or, after a
    // throw, the last one tried.
    fnm = fnmReplacement;
  }
}

void SetTextureWithPossibleReplacing_t(CTextureObject &to, CTFileName &fnmTexture)
{
  try {
    BindWithReplacing_t(to, fnmTexture);
    return;
  } catch (char *strError) {
    // no replacement either: fnmTexture names the last file tried
    (void)strError;
  }
  // The generic texture is a fallback the shell variable must allow; at zero the load fails with
  // the name of the last file tried.
  if (_pShell->GetINDEX("wed_bUseGenericTextureReplacement") == 0) {
    ThrowF_t(TRANS("Unable to load world because texture \"%s\" can't be found."),
             (const char *)fnmTexture);
  }
  // The caller's name changes to the default texture as well. If that one cannot be bound either,
  // the exception goes on to the caller.
  fnmTexture = CTString(CTFileName::convertFromWin32("Textures\\Editor\\Default.tex"));
  to.SetData_t(fnmTexture);
}

// Texture, animation and model objects alike begin with the file name of their bound data
// (empty when unbound) and go on with their own state.
template<class Object>
static void WriteBoundObject_t(CTStream &strm, Object &obj)
{
  CTFileName fnm;
  if (obj.GetData() != NULL) {
    fnm = obj.GetData()->GetName();
  }
  // An unbound object still writes its empty name, so the readers find a name in front of the
  // state in both cases.
  strm << fnm;
  obj.Write_t(&strm);
}

template<class Object>
static void ReadBoundObject_t(CTStream &strm, Object &obj)
{
  CTFileName fnm;
  strm >> fnm;
  // If no file can be bound this throws before the state is read, leaving the stream just behind
  // the name.
  BindWithReplacing_t(obj, fnm);
  obj.Read_t(&strm);
}

template<class Object>
static void SkipBoundObject_t(CTStream &strm)
{
  CTFileName fnmDummy;
  strm >> fnmDummy;
  // The state has no stored length, so a throwaway object reads it. The name is dropped without
  // binding, and a missing file therefore cannot make a skip fail.
  Object objDummy;
  objDummy.Read_t(&strm);
}

// ---------------------------------------------------------------- textures and animations

void WriteTextureObject_t(CTStream &strm, CTextureObject &to)
{
  WriteBoundObject_t(strm, to);
}

void ReadTextureObject_t(CTStream &strm, CTextureObject &to)
{
  ReadBoundObject_t(strm, to);
}

void SkipTextureObject_t(CTStream &strm)
{
  // The object type must be spelled out here, as no argument lets the compiler deduce it.
  SkipBoundObject_t<CTextureObject>(strm);
}

void WriteAnimObject_t(CTStream &strm, CAnimObject &ao)
{
  WriteBoundObject_t(strm, ao);
}

void ReadAnimObject_t(CTStream &strm, CAnimObject &ao)
{
  ReadBoundObject_t(strm, ao);
}

void SkipAnimObject_t(CTStream &strm)
{
  SkipBoundObject_t<CAnimObject>(strm);
}

// ---------------------------------------------------------------- models

void WriteModelObject_t(CTStream &strm, CModelObject &mo)
{
  WriteBoundObject_t(strm, mo);
  // The tag tells the readers that four textures follow; without it they take just one.
  strm.WriteID_t(CChunkID("MTEX"));
  WriteTextureObject_t(strm, mo.mo_toTexture);
  WriteTextureObject_t(strm, mo.mo_toBump);
  WriteTextureObject_t(strm, mo.mo_toReflection);
  WriteTextureObject_t(strm, mo.mo_toSpecular);

  const INDEX ctAttachments = mo.GetAttachmentsCount();
  // No attachments means no "ATCH" chunk at all, which the readers detect by peeking for the tag.
  if (ctAttachments == 0) {
    return;
  }
  strm.WriteID_t(CChunkID("ATCH"));
  strm << ctAttachments;
  // Position, placement and then the whole nested model: both readers depend on this order.
  FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, mo.mo_lhAttachments, itamo) {
    strm << itamo->amo_iAttachedPosition;
    strm << itamo->amo_plRelative;
    WriteModelObject_t(strm, itamo->amo_moModelObject);
  }
}

static INDEX ReadAttachmentCount_t(CTStream &strm, INDEX iDepth)
{
  // iDepth belongs to the model that owns the attachments, with the outermost at 0. A model at
  // depth 2047 may still have attachments, but one at 2048 that carries the chunk is refused,
  // which bounds the recursion.
  if (iDepth >= MAX_ATTACHMENT_DEPTH) {
    ThrowF_t("Attachments nested too deep");
  }
  INDEX ctAttachments;
  strm >> ctAttachments;
  return ctAttachments;
}

// Declared ahead because the reader turns to skipping when an attachment finds no place on the
// model.
static void SkipModelObjectAt_t(CTStream &strm, INDEX iDepth);

static void ReadModelObjectAt_t(CTStream &strm, CModelObject &mo, INDEX iDepth)
{
  ReadBoundObject_t(strm, mo);

  // Peeking leaves the tag in the stream, so it has to be consumed before the textures are read.
  if (strm.PeekID_t() == CChunkID("MTEX")) {
    strm.ExpectID_t(CChunkID("MTEX"));
    ReadTextureObject_t(strm, mo.mo_toTexture);
    ReadTextureObject_t(strm, mo.mo_toBump);
    ReadTextureObject_t(strm, mo.mo_toReflection);
    ReadTextureObject_t(strm, mo.mo_toSpecular);
  } else {
    ReadTextureObject_t(strm, mo.mo_toTexture);
  }

  // A model may be the last thing in the stream, so the end is tested before peeking for a tag.
  if (strm.AtEOF() || strm.PeekID_t() != CChunkID("ATCH")) {
    return;
  }
  strm.ExpectID_t(CChunkID("ATCH"));
  const INDEX ctAttachments = ReadAttachmentCount_t(strm, iDepth);
  for (INDEX i = 0; i < ctAttachments; i++) {
    INDEX iPosition;
    strm >> iPosition;
    CAttachmentModelObject *pamo = mo.AddAttachmentModel(iPosition);
    if (pamo != NULL) {
      strm >> pamo->amo_plRelative;
      ReadModelObjectAt_t(strm, pamo->amo_moModelObject, iDepth + 1);
    } else {
      // the model has no positions any more: the attachment's data is passed over
      CPlacement3D plDummy;
      strm >> plDummy;
      // The depth goes on counting from here, so a skipped branch meets the same limit as one that
      // is read.
      SkipModelObjectAt_t(strm, iDepth + 1);
    }
  }
}

void ReadModelObject_t(CTStream &strm, CModelObject &mo)
{
  ReadModelObjectAt_t(strm, mo, 0);
}

static void SkipModelObjectAt_t(CTStream &strm, INDEX iDepth)
{
  // From here on the steps mirror ReadModelObjectAt_t; a change to one has to be made in the
  // other, or whatever follows the model is read from the wrong place.
  SkipBoundObject_t<CModelObject>(strm);
  if (strm.PeekID_t() == CChunkID("MTEX")) {
    strm.ExpectID_t(CChunkID("MTEX"));
    for (INDEX i = 0; i < 4; i++) {
      SkipTextureObject_t(strm);
    }
  } else {
    SkipTextureObject_t(strm);
  }

  if (strm.AtEOF() || strm.PeekID_t() != CChunkID("ATCH")) {
    return;
  }
  strm.ExpectID_t(CChunkID("ATCH"));
  const INDEX ctAttachments = ReadAttachmentCount_t(strm, iDepth);
  for (INDEX i = 0; i < ctAttachments; i++) {
    INDEX iPosition;
    strm >> iPosition;
    CPlacement3D plDummy;
    strm >> plDummy;
    SkipModelObjectAt_t(strm, iDepth + 1);
  }
}

void SkipModelObject_t(CTStream &strm)
{
  SkipModelObjectAt_t(strm, 0);
}

// ---------------------------------------------------------------- sounds

void WriteSoundObject_t(CTStream &strm, CSoundObject &so)
{
  // Unlike the other kinds, no file name is written in front here; the sound object's own Write_t
  // and Read_t cover the whole record.
  so.Write_t(&strm);
}

void ReadSoundObject_t(CTStream &strm, CSoundObject &so)
{
  so.Read_t(&strm);
}

void SkipSoundObject_t(CTStream &strm)
{
  CSoundObject soDummy;
  soDummy.Read_t(&strm);
}
