#include <Engine/Sound/SoundData.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Templates/Stock_CSoundData.h>

CSoundData::CSoundData(void)
  : sd_ulFlags(0), sd_wfeFormat(), sd_pswBuffer(NULL), sd_slBufferSampleSize(0), sd_slFileSize(0),
    sd_dSecondsLength(0.0)
{
}

CTString CSoundData::GetDescription(void)
{
  return CTString(0, "%dkHz %dbit %s %.2lfs", 0, 0, "mono", 0.0);
}

void CSoundData::Read_t(CTStream *inFile)
{
  sd_slFileSize = inFile->GetStreamSize();
}

void CSoundData::Write_t(CTStream *outFile)
{
  (void)outFile;
}

BOOL CSoundData::IsAutoFreed(void)
{
  return FALSE;
}

INDEX CSoundData::GetUsedMemory(void)
{
  return 80;
}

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

void CSoundData::ClearBuffer(void)
{
  FreeMemory(sd_pswBuffer);
  sd_pswBuffer = NULL;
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
