#pragma once
// The plug-ins that decode streamed sounds: the system's Ogg Vorbis library and the MPEG audio
// decoder Quorix, each opened once by name and kept open until the decoders end.

#include <Engine/Base/Types.h>

class CDynamicLoader;

class ENGINE_API CSoundDecoder {
public:
  static void InitPlugins(void);   // open both libraries and bind their functions
  static void EndPlugins(void);    // close both
};

ENGINE_API extern CDynamicLoader *_hOV;       // the Ogg Vorbis library, or NULL
ENGINE_API extern CDynamicLoader *_hQuorix;   // the MPEG audio decoder, or NULL
ENGINE_API extern BOOL _bOVEnabled;           // every Ogg Vorbis function is bound
ENGINE_API extern BOOL _bMPXEnabled;          // every MPEG decoder function is bound
