#pragma once
// Resource objects inside entity streams: texture, model, animation and sound objects are
// stored as the file name of their data followed by their play state, and read back with a
// replacement for a file that no longer exists. The replacements come from the list
// "Data\\BaseForReplacingFiles.txt": lines of two quoted names, the missing file and its
// replacement.

#include <Engine/Base/Types.h>
#include <Engine/Base/FileName.h>

class CTStream;
class CTextureObject;
class CModelObject;
class CAnimObject;
class CSoundObject;

// Levels of attachments below a model object that its stream holds: deeper is damaged data. Whatever
// builds a model object from outside text (a player's appearance) keeps within it, so that any model
// the game builds is saved and loaded back.
#define MAX_ATTACHMENT_DEPTH 2048

ENGINE_API extern INDEX wed_bUseBaseForReplacement;  // consult the replacement list at all

ENGINE_API BOOL GetReplacingFile(CTFileName fnSourceFile, CTFileName &fnReplacingFile,
                                 const char *pFilter);     // TRUE with the replacement's name
ENGINE_API void SetTextureWithPossibleReplacing_t(CTextureObject &to, CTFileName &fnmTexture); // binds, maybe a replacement

ENGINE_API void WriteTextureObject_t(CTStream &strm, CTextureObject &to);   // name, "ANOB"
ENGINE_API void ReadTextureObject_t(CTStream &strm, CTextureObject &to);    // binds, maybe a replacement
ENGINE_API void SkipTextureObject_t(CTStream &strm);                        // consumes what the writer wrote
ENGINE_API void WriteModelObject_t(CTStream &strm, CModelObject &mo);       // name, state, textures, attachments
ENGINE_API void ReadModelObject_t(CTStream &strm, CModelObject &mo);
ENGINE_API void SkipModelObject_t(CTStream &strm);
ENGINE_API void WriteAnimObject_t(CTStream &strm, CAnimObject &ao);         // name, "ANOB"
ENGINE_API void ReadAnimObject_t(CTStream &strm, CAnimObject &ao);
ENGINE_API void SkipAnimObject_t(CTStream &strm);
ENGINE_API void WriteSoundObject_t(CTStream &strm, CSoundObject &so);       // the sound object's own form
ENGINE_API void ReadSoundObject_t(CTStream &strm, CSoundObject &so);
ENGINE_API void SkipSoundObject_t(CTStream &strm);
