#pragma once
// The plug-ins that decode streamed sounds: the system's Ogg Vorbis library (vorbisfile) and
// the MPEG audio decoder Quorix, each opened once by name when the sound library starts; a
// missing library or function disables only its own format. A decoder streams one ".ogg" or
// ".mp3" file, from disk or straight out of a stored zip entry, for one playing sound object
// and hands the mixer 16-bit PCM. Opening failures are printed, never thrown: the decoder then
// stays closed and the mixer skips its object.

#include <Engine/Base/Types.h>
#include <Engine/Base/FileName.h>
#include <Engine/Sound/WaveFormat.h>

class CDynamicLoader;

class ENGINE_API CSoundDecoder {
public:
  struct CMpegStream;   // Quorix handles of an ".mp3" stream
  struct COggStream;    // the file, its Ogg data and vorbisfile's state of an ".ogg" stream

  CMpegStream *sdc_pmsMpeg;   // at most one of the two is set
  COggStream *sdc_posOgg;

  CSoundDecoder(const CTFileName &fnmStream);    // opens the stream of that file
  ~CSoundDecoder(void);                          // closes it
  void Clear(void);                              // closes the stream and forgets it
  BOOL IsOpen(void);                             // the stream is ready to decode
  void GetFormat(WAVEFORMATEX &wfe);             // format of the decoded output, unchanged when closed
  INDEX Decode(void *pvDestBuffer, INDEX ctBytesToDecode); // bytes written, fewer at the end
  void Reset(void);                              // back to the start of the stream

  static void InitPlugins(void);   // open both libraries and bind their functions
  static void EndPlugins(void);    // close both

private:
  void OpenMpeg(const CTFileName &fnmStream, INDEX iFile, const CTFileName &fnmExpanded);
  void OpenOgg(const CTFileName &fnmStream, INDEX iFile, const CTFileName &fnmExpanded);
};

ENGINE_API extern CDynamicLoader *_hOV;       // vorbisfile, or NULL
ENGINE_API extern CDynamicLoader *_hQuorix;   // Quorix, or NULL
ENGINE_API extern BOOL _bOVEnabled;           // vorbisfile loaded and every function bound
ENGINE_API extern BOOL _bQuorixEnabled;       // Quorix loaded, every function bound, initialised
