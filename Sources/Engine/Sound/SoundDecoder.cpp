#include <Engine/Sound/SoundDecoder.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/DynamicLoader.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/Unzip.h>
#include <Engine/Base/VirtualFileSystem.h>

// Only the prototypes are taken from the two libraries' headers: every call goes through the
// pointers bound at start-up, typed by the prototypes themselves (a float result or argument
// must never pass through a pointer of another type).
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>
#include <Quorix/Quorix.h>

#include <cstdio>
#include <cstring>

CDynamicLoader *_hOV = NULL;
CDynamicLoader *_hQuorix = NULL;
BOOL _bOVEnabled = FALSE;
BOOL _bQuorixEnabled = FALSE;

static decltype(&ov_clear) pov_clear = NULL;
static decltype(&ov_open) pov_open = NULL;
static decltype(&ov_open_callbacks) pov_open_callbacks = NULL;
static decltype(&ov_read) pov_read = NULL;
static decltype(&ov_info) pov_info = NULL;
static decltype(&ov_time_seek) pov_time_seek = NULL;

static decltype(&alInitLibrary) palInitLibrary = NULL;
static decltype(&alEndLibrary) palEndLibrary = NULL;
static decltype(&alOpenInputFile) palOpenInputFile = NULL;
static decltype(&alOpenDecoder) palOpenDecoder = NULL;
static decltype(&alOpenSubFile) palOpenSubFile = NULL;
static decltype(&alGetMPXHeader) palGetMPXHeader = NULL;
static decltype(&alClose) palClose = NULL;
static decltype(&alRead) palRead = NULL;
static decltype(&alDecSeekAbs) palDecSeekAbs = NULL;
static decltype(&alDecGetLen) palDecGetLen = NULL;

// The logical stream that every ov_read reports; no decoder looks at it.
static int iCurrrentSection = -1;

struct CSoundDecoder::CMpegStream {
  int ms_hFile = 0;          // the zip archive as an input file, 0 for a file on disk
  int ms_hStream = 0;        // the window on the archive's entry, or the file on disk
  int ms_hDecoder = 0;       // the decoder over the stream
  FLOAT ms_fSecondsLen = 0;  // decoded length
  WAVEFORMATEX ms_wfe;       // always 16-bit stereo
};

// Also the data source vorbisfile's callbacks read from: the Ogg data is a window on the file.
struct CSoundDecoder::COggStream {
  FILE *os_fFile = NULL;               // the archive or the file
  SLONG os_slOffset = 0;               // where the Ogg data starts (0 on disk)
  SLONG os_slSize = 0;                 // bytes of Ogg data
  OggVorbis_File *os_povfFile = NULL;  // vorbisfile's state
  WAVEFORMATEX os_wfe;
};

/*------------------------------------------------------------------------------ plug-ins */

template <class Function>
static void BindFunction(CDynamicLoader *pdl, const char *strName, Function &pfn)
{
  pfn = reinterpret_cast<Function>(pdl->FindSymbol(strName));
  if (pfn == NULL) {
    ThrowF_t(Translate("ETRSFunction %s not found.", 4), strName);
  }
}

// The library's loader, made now unless one was made before; its error text goes into the message.
static void OpenPlugin_t(CDynamicLoader *&pdl, const char *strName, const char *strMessage)
{
  if (pdl == NULL) {
    pdl = CDynamicLoader::GetInstance(strName);
  }
  if (pdl->GetError() != NULL) {
    ThrowF_t(Translate(strMessage, 4), pdl->GetError());
  }
}

static void LoadVorbisFile_t(void)
{
  OpenPlugin_t(_hOV, "vorbisfile", "ETRSCannot load vorbisfile shared library: %s.");
  BindFunction(_hOV, "ov_clear", pov_clear);
  BindFunction(_hOV, "ov_open", pov_open);
  BindFunction(_hOV, "ov_open_callbacks", pov_open_callbacks);
  BindFunction(_hOV, "ov_read", pov_read);
  BindFunction(_hOV, "ov_info", pov_info);
  BindFunction(_hOV, "ov_time_seek", pov_time_seek);
  _bOVEnabled = TRUE;
  CPrintF("%s", TranslateConst("  vorbisfile shared library loaded, ogg playing enabled\n", 0));
}

static void LoadQuorix_t(void)
{
  OpenPlugin_t(_hQuorix, "Quorix", "ETRSCannot load Quorix shared library: %s");
  BindFunction(_hQuorix, "alInitLibrary", palInitLibrary);
  BindFunction(_hQuorix, "alEndLibrary", palEndLibrary);
  BindFunction(_hQuorix, "alOpenInputFile", palOpenInputFile);
  BindFunction(_hQuorix, "alOpenDecoder", palOpenDecoder);
  BindFunction(_hQuorix, "alOpenSubFile", palOpenSubFile);
  BindFunction(_hQuorix, "alGetMPXHeader", palGetMPXHeader);
  BindFunction(_hQuorix, "alClose", palClose);
  BindFunction(_hQuorix, "alRead", palRead);
  BindFunction(_hQuorix, "alDecSeekAbs", palDecSeekAbs);
  BindFunction(_hQuorix, "alDecGetLen", palDecGetLen);
  palInitLibrary();
  _bQuorixEnabled = TRUE;
  CPrintF("  Quorix shared library loaded, mpx playing enabled\n");
}

// A loader that was made before a failure stays: the library is only left disabled.
void CSoundDecoder::InitPlugins(void)
{
  try {
    LoadVorbisFile_t();
  } catch (char *strError) {
    CPrintF(TranslateConst("OGG playing disabled: %s\n", 0), strError);
  }
  try {
    LoadQuorix_t();
  } catch (char *strError) {
    CPrintF("MPX playing disabled: %s\n", strError);
  }
}

void CSoundDecoder::EndPlugins(void)
{
  if (_bQuorixEnabled) {
    palEndLibrary();
    palInitLibrary = NULL;
    palEndLibrary = NULL;
    palOpenInputFile = NULL;
    palOpenDecoder = NULL;
    palOpenSubFile = NULL;
    palGetMPXHeader = NULL;
    palClose = NULL;
    palRead = NULL;
    palDecSeekAbs = NULL;
    palDecGetLen = NULL;
    delete _hQuorix;
    _hQuorix = NULL;
    _bQuorixEnabled = FALSE;
  }
  if (_bOVEnabled) {
    pov_clear = NULL;
    pov_open = NULL;
    pov_open_callbacks = NULL;
    pov_read = NULL;
    pov_info = NULL;
    pov_time_seek = NULL;
    delete _hOV;
    _hOV = NULL;
    _bOVEnabled = FALSE;
  }
}

/*------------------------------------------------------------------------------ Ogg callbacks */

// Reads stop at the end of the Ogg data, which inside an archive is not the end of the file.
static size_t ogg_read_func(void *ptr, size_t size, size_t nmemb, void *datasource)
{
  CSoundDecoder::COggStream *pos = (CSoundDecoder::COggStream *)datasource;
  if (size == 0) {
    return 0;
  }
  SQUAD sqAvailable = (SQUAD)pos->os_slOffset + pos->os_slSize - (SQUAD)ftell(pos->os_fFile);
  if (sqAvailable < 0) {
    sqAvailable = 0;
  }
  SQUAD sqWanted = (SQUAD)(size * nmemb);
  const size_t ctRead = (size_t)((sqAvailable < sqWanted ? sqAvailable : sqWanted) / (SQUAD)size);
  if (size * ctRead == 0) {
    return 0;
  }
  return fread(ptr, size, ctRead, pos->os_fFile);
}

// The stream is not seekable for vorbisfile: it reads the data once from the start, and a
// loop opens it again.
static int ogg_seek_func(void *datasource, ogg_int64_t offset, int whence)
{
  (void)datasource;
  (void)offset;
  (void)whence;
  return -1;
}

// The file belongs to the decoder, which closes it itself.
static int ogg_close_func(void *datasource)
{
  (void)datasource;
  return 0;
}

static long ogg_tell_func(void *datasource)
{
  (void)datasource;
  return -1;
}

static const ov_callbacks _ovcCallbacks = {ogg_read_func, ogg_seek_func, ogg_close_func, ogg_tell_func};

/*------------------------------------------------------------------------------ opening */

static void FillStereo16(WAVEFORMATEX &wfe, ULONG ulRate, UWORD ctChannels)
{
  memset(&wfe, 0, sizeof(wfe));
  wfe.wFormatTag = WAVE_FORMAT_PCM;
  wfe.nChannels = ctChannels;
  wfe.nSamplesPerSec = ulRate;
  wfe.wBitsPerSample = 16;
  wfe.nBlockAlign = (UWORD)(ctChannels * 2);
  wfe.nAvgBytesPerSec = ulRate * wfe.nBlockAlign;
}

// Where a stored archive entry's data lies; a deflated entry cannot be streamed.
static void OpenArchiveEntry_t(const CTFileName &fnmExpanded, INDEX &iZipHandle, CTFileName &fnmZip,
                               SLONG &slOffset, SLONG &slSize)
{
  iZipHandle = UNZIPOpen_t(fnmExpanded);
  SLONG slSizeCompressed = 0;
  BOOL bCompressed = FALSE;
  UNZIPGetFileInfo(iZipHandle, fnmZip, slOffset, slSizeCompressed, slSize, bCompressed);
  if (bCompressed) {
    ThrowF_t("%s", Translate("ETRSencoded audio in archives must not be compressed!\n", 4));
  }
}

CSoundDecoder::CSoundDecoder(const CTFileName &fnmStream)
  : sdc_pmsMpeg(NULL), sdc_posOgg(NULL)
{
  CTFileName fnmExpanded;
  const INDEX iFile = ExpandFilePath(EXPAND_READ, fnmStream, fnmExpanded);
  const CTFileName fnmExt = fnmStream.FileExt();
  if (fnmExt == ".mp3" && _bQuorixEnabled) {
    OpenMpeg(fnmStream, iFile, fnmExpanded);
  } else if (fnmExt == ".ogg" && _bOVEnabled) {
    OpenOgg(fnmStream, iFile, fnmExpanded);
  }
}

void CSoundDecoder::OpenMpeg(const CTFileName &fnmStream, INDEX iFile, const CTFileName &fnmExpanded)
{
  sdc_pmsMpeg = new CMpegStream;
  CMpegStream &ms = *sdc_pmsMpeg;
  INDEX iZipHandle = -1;   // zip handles count from 0
  try {
    if (iFile == EXPANDED_ARCHIVE || iFile == EXPANDED_MODARCHIVE) {
      CTFileName fnmZip;
      SLONG slOffset = 0, slSize = 0;
      OpenArchiveEntry_t(fnmExpanded, iZipHandle, fnmZip, slOffset, slSize);
      ms.ms_hFile = palOpenInputFile(fnmZip.str_String);
      if (ms.ms_hFile == 0) {
        ThrowF_t(Translate("ETRScannot open archive '%s'", 4), fnmZip.str_String);
      }
      ms.ms_hStream = palOpenSubFile(ms.ms_hFile, slOffset, slSize);
      if (ms.ms_hStream == 0) {
        ThrowF_t("%s", Translate("ETRScannot open encoded audio file", 4));
      }
    } else if (iFile == EXPANDED_FILE) {
      ms.ms_hStream = palOpenInputFile(fnmExpanded.str_String);
      if (ms.ms_hStream == 0) {
        ThrowF_t("%s", Translate("ETRScannot open mpx file", 4));
      }
    } else {
      ThrowF_t("%s", Translate("ETRSfile not found", 4));
    }
    int iLayer = 0, iVersion = 0, iFrequency = 0, iStereo = 0, iRate = 0;
    if (!palGetMPXHeader(ms.ms_hStream, &iLayer, &iVersion, &iFrequency, &iStereo, &iRate)) {
      ThrowF_t("%s", Translate("ETRSnot a valid mpeg audio file.", 4));
    }
    if (!iStereo) {
      ThrowF_t("%s", Translate("ETRSnot stereo", 4));
    }
    FillStereo16(ms.ms_wfe, (ULONG)iFrequency, 2);
    ms.ms_hDecoder = palOpenDecoder(ms.ms_hStream);
    if (ms.ms_hDecoder == 0) {
      ThrowF_t("%s", Translate("ETRScannot open mpx decoder", 4));
    }
    if (iZipHandle != -1) {
      UNZIPClose(iZipHandle);
      iZipHandle = -1;
    }
    ms.ms_fSecondsLen = palDecGetLen(ms.ms_hDecoder);
  } catch (char *strError) {
    CPrintF("Cannot open mpx '%s' for streaming: %s\n", fnmStream.str_String, strError);
    if (iZipHandle != -1) {
      UNZIPClose(iZipHandle);
    }
    Clear();
  }
}

void CSoundDecoder::OpenOgg(const CTFileName &fnmStream, INDEX iFile, const CTFileName &fnmExpanded)
{
  sdc_posOgg = new COggStream;
  COggStream &os = *sdc_posOgg;
  INDEX iZipHandle = -1;   // zip handles count from 0
  BOOL bVorbisOpen = FALSE;
  try {
    if (iFile == EXPANDED_ARCHIVE || iFile == EXPANDED_MODARCHIVE) {
      CTFileName fnmZip;
      OpenArchiveEntry_t(fnmExpanded, iZipHandle, fnmZip, os.os_slOffset, os.os_slSize);
      os.os_fFile = fopen(fnmZip.str_String, "rb");
      if (os.os_fFile == NULL) {
        ThrowF_t(Translate("ETRScannot open archive '%s'", 4), fnmZip.str_String);
      }
      fseek(os.os_fFile, os.os_slOffset, SEEK_SET);
    } else if (iFile == EXPANDED_FILE) {
      os.os_fFile = fopen(fnmExpanded.str_String, "rb");
      if (os.os_fFile == NULL) {
        ThrowF_t("%s", Translate("ETRScannot open encoded audio file", 4));
      }
      fseek(os.os_fFile, 0, SEEK_END);
      os.os_slOffset = 0;
      os.os_slSize = (SLONG)ftell(os.os_fFile);
      fseek(os.os_fFile, 0, SEEK_SET);
    } else {
      ThrowF_t("%s", Translate("ETRSfile not found", 4));
    }
    os.os_povfFile = new OggVorbis_File;
    memset(os.os_povfFile, 0, sizeof(*os.os_povfFile));
    if (pov_open_callbacks(&os, os.os_povfFile, NULL, 0, _ovcCallbacks) != 0) {
      ThrowF_t("%s", Translate("ETRScannot open ogg decoder", 4));
    }
    bVorbisOpen = TRUE;
    vorbis_info *pvi = pov_info(os.os_povfFile, -1);
    if (pvi == NULL || pvi->channels != 2) {
      ThrowF_t("%s", Translate("ETRSnot stereo", 4));
    }
    FillStereo16(os.os_wfe, (ULONG)pvi->rate, (UWORD)pvi->channels);
    if (iZipHandle != -1) {
      UNZIPClose(iZipHandle);
      iZipHandle = -1;
    }
  } catch (char *strError) {
    CPrintF("Cannot open encoded audio '%s' for streaming: %s\n", fnmStream.str_String, strError);
    // an open state holds vorbisfile's buffers, which only ov_clear frees; a failed open has
    // released them itself
    if (os.os_povfFile != NULL) {
      if (bVorbisOpen) {
        pov_clear(os.os_povfFile);
      }
      delete os.os_povfFile;
      os.os_povfFile = NULL;
    }
    if (os.os_fFile != NULL) {
      fclose(os.os_fFile);
      os.os_fFile = NULL;
    }
    if (iZipHandle != -1) {
      UNZIPClose(iZipHandle);
    }
    Clear();
  }
}

CSoundDecoder::~CSoundDecoder(void)
{
  Clear();
}

// Quorix keeps each stream alive while a handle holds it, so the order of the closes is free.
void CSoundDecoder::Clear(void)
{
  if (sdc_pmsMpeg != NULL) {
    CMpegStream &ms = *sdc_pmsMpeg;
    if (ms.ms_hDecoder != 0) {
      palClose(ms.ms_hDecoder);
    }
    if (ms.ms_hStream != 0) {
      palClose(ms.ms_hStream);
    }
    if (ms.ms_hFile != 0) {
      palClose(ms.ms_hFile);
    }
    delete sdc_pmsMpeg;
    sdc_pmsMpeg = NULL;
  } else if (sdc_posOgg != NULL) {
    COggStream &os = *sdc_posOgg;
    if (os.os_povfFile != NULL) {
      pov_clear(os.os_povfFile);
      delete os.os_povfFile;
    }
    if (os.os_fFile != NULL) {
      fclose(os.os_fFile);
    }
    delete sdc_posOgg;
    sdc_posOgg = NULL;
  }
}

/*------------------------------------------------------------------------------ decoding */

BOOL CSoundDecoder::IsOpen(void)
{
  return (sdc_pmsMpeg != NULL && sdc_pmsMpeg->ms_hDecoder != 0) ||
         (sdc_posOgg != NULL && sdc_posOgg->os_povfFile != NULL);
}

void CSoundDecoder::GetFormat(WAVEFORMATEX &wfe)
{
  if (sdc_pmsMpeg != NULL) {
    wfe = sdc_pmsMpeg->ms_wfe;
  } else if (sdc_posOgg != NULL) {
    wfe = sdc_posOgg->os_wfe;
  }
}

// A closed decoder gives silence of the length asked for.
INDEX CSoundDecoder::Decode(void *pvDestBuffer, INDEX ctBytesToDecode)
{
  if (sdc_posOgg != NULL && sdc_posOgg->os_povfFile != NULL) {
    if (ctBytesToDecode <= 0) {
      return 0;
    }
    // ov_read stops at a packet's end: fill the rest from the packets after it
    char *pchDest = (char *)pvDestBuffer;
    INDEX ctDecoded = 0;
    while (ctDecoded < ctBytesToDecode) {
      const long slRead = pov_read(sdc_posOgg->os_povfFile, pchDest + ctDecoded, ctBytesToDecode - ctDecoded,
                                   0, 2, 1, &iCurrrentSection);
      if (slRead <= 0) {
        break;
      }
      ctDecoded += (INDEX)slRead;
    }
    return ctDecoded;
  }
  if (sdc_pmsMpeg != NULL && sdc_pmsMpeg->ms_hDecoder != 0) {
    return palRead(sdc_pmsMpeg->ms_hDecoder, pvDestBuffer, ctBytesToDecode);
  }
  if (ctBytesToDecode > 0) {
    memset(pvDestBuffer, 0, ctBytesToDecode);
  }
  return ctBytesToDecode;
}

// vorbisfile cannot seek this stream: it is opened again at the start of its data.
void CSoundDecoder::Reset(void)
{
  if (sdc_pmsMpeg != NULL) {
    palDecSeekAbs(sdc_pmsMpeg->ms_hDecoder, 0.0f);
  } else if (sdc_posOgg != NULL) {
    COggStream &os = *sdc_posOgg;
    pov_clear(os.os_povfFile);
    fseek(os.os_fFile, os.os_slOffset, SEEK_SET);
    pov_open_callbacks(&os, os.os_povfFile, NULL, 0, _ovcCallbacks);
  }
}
