#include <Engine/Sound/SoundDecoder.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/DynamicLoader.h>

CDynamicLoader *_hOV = NULL;
CDynamicLoader *_hQuorix = NULL;
BOOL _bOVEnabled = FALSE;
BOOL _bMPXEnabled = FALSE;

static const char *const _astrOVSymbols[] = {
  "ov_clear", "ov_open", "ov_open_callbacks", "ov_read", "ov_info", "ov_time_seek",
};
static const char *const _astrMPXSymbols[] = {
  "alInitLibrary", "alEndLibrary", "alOpenInputFile", "alOpenDecoder", "alOpenSubFile",
  "alGetMPXHeader", "alClose", "alRead", "alDecSeekAbs", "alDecGetLen",
};
static void *_apvOV[ARRAYCOUNT(_astrOVSymbols)];
static void *_apvMPX[ARRAYCOUNT(_astrMPXSymbols)];

// Opens one plug-in and binds every symbol; the text of the first failure, or NULL.
static const char *OpenPlugin(CDynamicLoader *&pdl, const char *strName, const char *const *astrSymbols,
                              void **apvFunctions, INDEX ctSymbols)
{
  pdl = CDynamicLoader::GetInstance(strName);
  if (pdl->GetError() != NULL) {
    return pdl->GetError();
  }
  for (INDEX i = 0; i < ctSymbols; i++) {
    apvFunctions[i] = pdl->FindSymbol(astrSymbols[i]);
    if (apvFunctions[i] == NULL) {
      return pdl->GetError();
    }
  }
  return NULL;
}

void CSoundDecoder::InitPlugins(void)
{
  const char *strError = OpenPlugin(_hOV, "vorbisfile", _astrOVSymbols, _apvOV, ARRAYCOUNT(_astrOVSymbols));
  _bOVEnabled = strError == NULL;
  if (!_bOVEnabled) {
    CPrintF("OGG playing disabled: %s\n", strError);
  }
  strError = OpenPlugin(_hQuorix, "Quorix", _astrMPXSymbols, _apvMPX, ARRAYCOUNT(_astrMPXSymbols));
  _bMPXEnabled = strError == NULL;
  if (!_bMPXEnabled) {
    CPrintF("MPX playing disabled: %s\n", strError);
  }
}

void CSoundDecoder::EndPlugins(void)
{
  delete _hOV;
  _hOV = NULL;
  delete _hQuorix;
  _hQuorix = NULL;
  _bOVEnabled = FALSE;
  _bMPXEnabled = FALSE;
}

CSoundDecoder::CSoundDecoder(const CTFileName &fnmStream)
{
  (void)fnmStream;
}

CSoundDecoder::~CSoundDecoder(void)
{
}

void CSoundDecoder::GetFormat(WAVEFORMATEX &wfe)
{
  (void)wfe;
}

BOOL CSoundDecoder::IsOpen(void)
{
  return FALSE;
}

INDEX CSoundDecoder::Decode(void *pvDestBuffer, INDEX ctBytesToDecode)
{
  (void)pvDestBuffer;
  (void)ctBytesToDecode;
  return 0;
}

void CSoundDecoder::Reset(void)
{
}
