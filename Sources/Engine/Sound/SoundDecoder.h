#pragma once
// The plug-ins that decode streamed sounds: the system's Ogg Vorbis library and the MPEG audio
// decoder Quorix, each opened once by name and kept open until the decoders end. A decoder
// streams one file for one playing sound object; until the decoders are built every decoder
// stays closed, so streamed sounds are not mixed.

#include <Engine/Base/Types.h>
#include <Engine/Base/FileName.h>
#include <Engine/Sound/WaveFormat.h>

class CDynamicLoader;

class ENGINE_API CSoundDecoder {
public:
  CSoundDecoder(const CTFileName &fnmStream);    // opens the stream of that file
  ~CSoundDecoder(void);                          // closes it
  BOOL IsOpen(void);                             // the stream is ready to decode
  void GetFormat(WAVEFORMATEX &wfe);             // format of the decoded output
  INDEX Decode(void *pvDestBuffer, INDEX ctBytesToDecode); // 16-bit stereo bytes written, fewer at the end
  void Reset(void);                              // back to the start of the stream

  static void InitPlugins(void);   // open both libraries and bind their functions
  static void EndPlugins(void);    // close both
};

ENGINE_API extern CDynamicLoader *_hOV;       // the Ogg Vorbis library, or NULL
ENGINE_API extern CDynamicLoader *_hQuorix;   // the MPEG audio decoder, or NULL
ENGINE_API extern BOOL _bOVEnabled;           // every Ogg Vorbis function is bound
ENGINE_API extern BOOL _bMPXEnabled;          // every MPEG decoder function is bound
