#include <Engine/Sound/SoundData.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Sound/PCMWaveInput.h>
#include <Engine/Sound/SoundDecoder.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/Templates/Stock_CSoundData.h>

#include <cstring>

CSoundData::CSoundData(void)
  : sd_ulFlags(0), sd_pswBuffer(NULL), sd_slBufferSampleSize(0), sd_dSecondsLength(0.0)
{
  memset(&sd_wfeFormat, 0, sizeof(sd_wfeFormat));
}

CSoundData::~CSoundData(void)
{
  Clear();
  if (sd_Node.IsLinked()) {
    sd_Node.Remove();
  }
}

CTString CSoundData::GetDescription(void)
{
  return CTString(0, "%dkHz %dbit %s %.2lfs", sd_wfeFormat.nSamplesPerSec / 1000, sd_wfeFormat.wBitsPerSample,
                  sd_wfeFormat.nChannels == 1 ? "mono" : "stereo", GetSecondsLength());
}

void CSoundData::Clear(void)
{
  CTSingleLock slSounds(_pSound, TRUE);
  CSerial::Clear();
  ClearBuffer();
  // (programs without a sound library, as the engine's tools, make sound data too)
  if (sd_Node.IsLinked()) {
    if (_pSound != NULL) {
      _pSound->RemoveSoundAware(*this);
    } else {
      sd_Node.Remove();
    }
  }
}

void CSoundData::ClearBuffer(void)
{
  if (sd_pswBuffer != NULL) {
    FreeMemory(sd_pswBuffer);
    sd_pswBuffer = NULL;
  }
}

/*------------------------------------------------------------------------------ reading */

void CSoundData::Read_t(CTStream *inFile)
{
  CTSingleLock slSounds(_pSound, TRUE);
  sd_ulFlags = 0;
  // a reload that fails keeps the data without samples: it must not keep their count either
  sd_slBufferSampleSize = 0;
  const CTFileName fnmStream = CTString(CTFileName::convertFromWin32(inFile->strm_strName));
  const CTString strExt = fnmStream.FileExt();
  if (strExt == ".ogg" || strExt == ".mp3") {
    ReadEncoded(fnmStream);
  } else {
    ReadWave_t(inFile);
  }
  if (_pSound != NULL) {
    _pSound->AddSoundAware(*this);
  }
}

// Streamed data stays streamed when its decoder does not open, with the format it held: each
// play opens a decoder again, which fails again, and the mixer skips an object whose decoder
// is closed.
void CSoundData::ReadEncoded(const CTFileName &fnmStream)
{
  CSoundDecoder *psdc = new CSoundDecoder(fnmStream);
  if (psdc->IsOpen()) {
    psdc->GetFormat(sd_wfeFormat);
  }
  delete psdc;
  sd_ulFlags = SDF_ENCODED | SDF_STREAMING;
}

void CSoundData::ReadWave_t(CTStream *inFile)
{
  PCMWaveInput pwi;
  sd_wfeFormat = pwi.LoadInfo_t(inFile);
  sd_dSecondsLength = pwi.GetSecondsLength();
  const BOOL bDevice = _pSound != NULL && _pSound->sl_EsfFormat != CSoundLibrary::SF_NONE;
  if (_pSound != NULL && _pSound->sl_SwfeFormat.nSamplesPerSec < sd_wfeFormat.nSamplesPerSec) {
    sd_wfeFormat.nSamplesPerSec = _pSound->sl_SwfeFormat.nSamplesPerSec;
  }
  sd_wfeFormat.wBitsPerSample = 16;
  // without a device there is no rate to convert to; the library reloads the data when it opens one
  if (!bDevice) {
    return;
  }
  const ULONG ulFrames = pwi.GetDataLength(sd_wfeFormat);
  const ULONG ulSize = pwi.DetermineBufferSize(sd_wfeFormat);
  // samples the file does not hold would end the reading at the end of the file: they are
  // given no memory before that
  if ((SQUAD)pwi.GetByteLength() > (SQUAD)inFile->GetStreamSize() - inFile->GetPos_t()) {
    ThrowF_t(TRANS("EOF reached, file %s"), (const char *)inFile->strm_strName.str_String);
  }
  if (ulSize > WAVE_MAXDATABYTES) {
    ThrowF_t(TRANS("%s: Wave data larger than %u bytes!"), "PCM Wave Input (desired)", (unsigned)WAVE_MAXDATABYTES);
  }
  // zeroed, so that an empty file's guard frame is silence
  SWORD *pswBuffer = (SWORD *)AllocMemory((SLONG)ulSize + 8);
  memset(pswBuffer, 0, ulSize + 8);
  try {
    pwi.LoadData_t(inFile, pswBuffer, sd_wfeFormat);
  } catch (char *) {
    FreeMemory(pswBuffer);
    throw;
  }
  // the first frame again after the last: the mixer's interpolation partner of the last frame
  // (the two overlap in data of under a frame)
  memmove((UBYTE *)pswBuffer + ulSize, pswBuffer, 4);
  sd_pswBuffer = pswBuffer;
  sd_slBufferSampleSize = (SLONG)ulFrames;
}

void CSoundData::Write_t(CTStream *outFile)
{
  (void)outFile;
  ThrowF_t("%s", Translate("ETRSCannot write sounds!", 4));
}

/*------------------------------------------------------------------------------ queries */

DOUBLE CSoundData::GetSecondsLength(void)
{
  return (sd_ulFlags & SDF_ENCODED) ? 0.0 : sd_dSecondsLength;
}

BOOL CSoundData::IsAutoFreed(void)
{
  return FALSE;
}

INDEX CSoundData::GetUsedMemory(void)
{
  INDEX slUsed = 80;
  if (sd_pswBuffer != NULL) {
    slUsed += sd_wfeFormat.nChannels * sd_slBufferSampleSize * 2;
  }
  return slUsed;
}

/*------------------------------------------------------------------------------ users */

void CSoundData::AddReference(void)
{
  MarkUsed();
}

void CSoundData::RemReference(void)
{
  if (_pSoundStock != NULL) {
    _pSoundStock->Release(this);
  }
}

void CSoundData::AddObjectLink(CSoundObject &so)
{
  sd_ClhLinkList.AddTail(so.so_Node);
}

void CSoundData::RemoveObjectLink(CSoundObject &so)
{
  so.so_Node.Remove();
}

void CSoundData::PausePlayingObjects(void)
{
  FOREACHINLIST(CSoundObject, so_Node, sd_ClhLinkList, itso) {
    itso->so_slFlags |= SPF_PAUSED;
  }
}

void CSoundData::ResumePlayingObjects(void)
{
  FOREACHINLIST(CSoundObject, so_Node, sd_ClhLinkList, itso) {
    itso->so_slFlags &= ~SPF_PAUSED;
  }
}
