#include <Engine/Sound/SoundData.h>
#include <Engine/Base/Stream.h>
#include <Engine/Templates/Stock_CSoundData.h>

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
