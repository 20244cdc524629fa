// The side file of a model: its file name with ".ini" in place of ".mdl", written by the modelling
// tool. Despite the extension it is a binary chunked file, and the engine picks the chunks it knows
// out of it wherever they lie, a byte at a time:
//   "WTEX" INDEX (unused) file name          the main texture
//   "FXTR" file name                         the reflection texture
//   "FXTS" file name                         the specular texture
//   "FXTB" file name                         the bump texture
//   "ATTM" INDEX count, then count entries   the attachments, entry j at position j:
//     INDEX visible, CTString name (unused), model file name, then either "AMAN" INDEX animation,
//     or (older entries) one more file name, unused, and animation 0.
// A later chunk of a kind replaces an earlier one.

#include <Engine/Models/ModelObject.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>

// A side file may attach its own model, even several times: attachments of attachments are
// followed this deep, and this many side files are followed for one model in all.
static const INDEX MAX_ATTACHMENT_NESTING = 16;
static const INDEX MAX_FOLLOWED_SIDE_FILES = 256;

static CTFileName SideFileName(CModelObject &mo)
{
  return mo.GetName().NoExt() + ".ini";
}

// Opens the side file; FALSE when there is none, which is no error, or no model to name it.
static BOOL OpenSideFile(CModelObject &mo, CTFileStream &strm)
{
  if (mo.GetData() == NULL) {
    return FALSE;
  }
  try {
    strm.Open_t(SideFileName(mo));
  } catch (char *) {
    return FALSE;
  }
  return TRUE;
}

// Chunk IDs may start at any byte: a chunk is found where its ID begins, and any other byte is
// skipped. Calls the reader at each chunk it knows, which reads the chunk past its ID.
template<class Reader>
static void ScanSideFile_t(CTStream &strm, Reader readChunk)
{
  while (strm.GetPos_t() < strm.GetStreamSize() - 4) {
    if (!readChunk(strm.PeekID_t())) {
      strm.Seek_t(1, CTStream::SEEKDIR_CURRENT);
    }
  }
}

void CModelObject::AutoSetTextures(void)
{
  CTFileName afnmTextures[4];
  static const char *astrChunks[4] = {"WTEX", "FXTR", "FXTS", "FXTB"};
  CTFileStream strm;
  if (!OpenSideFile(*this, strm)) {
    return;
  }
  // the textures named before a damaged part are still set; neither says a word
  try {
    ScanSideFile_t(strm, [&](const CChunkID &cid) {
      for (INDEX i = 0; i < 4; i++) {
        if (cid == CChunkID(astrChunks[i])) {
          strm.ExpectID_t(cid);
          if (i == 0) {
            INDEX iUnused;
            strm >> iUnused;
          }
          strm >> afnmTextures[i];
          return TRUE;
        }
      }
      return FALSE;
    });
  } catch (char *) {
  }
  CTextureObject *aptoTextures[4] = {&mo_toTexture, &mo_toReflection, &mo_toSpecular, &mo_toBump};
  for (INDEX i = 0; i < 4; i++) {
    if (afnmTextures[i] == "") {
      continue;
    }
    try {
      aptoTextures[i]->SetData_t(afnmTextures[i]);
    } catch (char *) {
      // the textures after the first that fails are not set
      return;
    }
  }
}

void CModelObject::AutoSetAttachments(void)
{
  INDEX ctFollowed = 0;
  AutoSetAttachments(0, ctFollowed);
}

// A damaged side file, or a model it names that does not load, leaves the model without
// attachments, quietly.
void CModelObject::AutoSetAttachments(INDEX ctNesting, INDEX &ctFollowed)
{
  RemoveAllAttachmentModels();
  CTFileStream strm;
  if (!OpenSideFile(*this, strm)) {
    return;
  }
  try {
    ScanSideFile_t(strm, [&](const CChunkID &cid) {
      if (cid != CChunkID("ATTM")) {
        return FALSE;
      }
      strm.ExpectID_t(cid);
      INDEX ctEntries;
      strm >> ctEntries;
      for (INDEX iEntry = 0; iEntry < ctEntries; iEntry++) {
        INDEX bVisible;
        CTString strName;
        CTFileName fnmModel;
        strm >> bVisible >> strName >> fnmModel;
        INDEX iAnimation = 0;
        if (strm.PeekID_t() == CChunkID("AMAN")) {
          strm.ExpectID_t(CChunkID("AMAN"));
          strm >> iAnimation;
          // an animation the model lacks plays its first, below the count as above it
          iAnimation = iAnimation < 0 ? 0 : iAnimation;
        } else {
          CTFileName fnmUnused;
          strm >> fnmUnused;
        }
        CAttachmentModelObject *pamo = bVisible ? AddAttachmentModel(iEntry) : NULL;
        if (pamo != NULL) {
          pamo->amo_moModelObject.SetData_t(fnmModel);
          pamo->amo_moModelObject.AutoSetTextures();
          pamo->amo_moModelObject.StartAnim(iAnimation);
        }
      }
      return TRUE;
    });
  } catch (char *) {
    RemoveAllAttachmentModels();
    return;
  }
  FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, mo_lhAttachments, itamo) {
    if (ctNesting + 1 >= MAX_ATTACHMENT_NESTING || ctFollowed >= MAX_FOLLOWED_SIDE_FILES) {
      CPrintF(TRANS("Model settings file %s: attachments nested deeper than %d levels or beyond %d side files left out\n"),
              (const char *)SideFileName(*this), MAX_ATTACHMENT_NESTING, MAX_FOLLOWED_SIDE_FILES);
      break;
    }
    ctFollowed++;
    itamo->amo_moModelObject.AutoSetAttachments(ctNesting + 1, ctFollowed);
  }
}
