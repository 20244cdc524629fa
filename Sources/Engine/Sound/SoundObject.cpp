#include <Engine/Sound/SoundObject.h>
#include <Engine/Sound/SoundData.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Engine/Base/Stream.h>
#include <Engine/Templates/Stock_CSoundData.h>

CSoundParameters::CSoundParameters(void)
  : sp_fLeftVolume(1.0f), sp_fRightVolume(1.0f), sp_slLeftFilter(32767), sp_slRightFilter(32767),
    sp_fPitchShift(1.0f), sp_fPhaseShift(0.0f), sp_fDelay(0.0f)
{
}

CSoundObject::CSoundObject(void)
  : so_psdcDecoder(NULL), so_psdData(NULL), so_slFlags(0), so_fElapsedTime(0.0f), so_fLastLeftVolume(1.0f),
    so_fLastRightVolume(1.0f), so_swLastLeftSample(0), so_swLastRightSample(0), so_fLeftOffset(0.0f),
    so_fRightOffset(0.0f), so_fOffsetDelta(0.0f), so_fPitch(1.0f), so_fFalloff(0.0f),
    so_fHotSpot(0.0f), so_fMaxVolume(0.0f), so_penEntity(NULL)
{
}

CSoundObject::~CSoundObject(void)
{
  Stop();
}

void CSoundObject::Play_t(const CTFileName &fnmSound, ULONG slFlags)
{
  // the stock's error leaves the object untouched
  CSoundData *psd = _pSoundStock->Obtain_t(fnmSound);
  Play(psd, slFlags);
  _pSoundStock->Release(psd);
}

void CSoundObject::Play(CSoundData *psdSoundData, ULONG slFlags)
{
  // the new data first: it may be the data already played
  psdSoundData->AddReference();
  if (so_psdData != NULL) {
    so_psdData->RemReference();
  }
  so_psdData = psdSoundData;
  so_slFlags = slFlags | SPF_PLAYING;
}

void CSoundObject::Stop(void)
{
  Stop_internal();
}

// Entities reset their sound properties through here; the lock and the prediction check join
// with the sound library's mixing and the session's prediction.
void CSoundObject::Stop_internal(void)
{
  so_slFlags &= ~SPF_PLAYING;
  if (so_psdData != NULL) {
    so_psdData->RemReference();
    so_psdData = NULL;
  }
}

static void WriteParameters(CTStream *pstr, const CSoundParameters &sp)
{
  *pstr << sp.sp_fLeftVolume << sp.sp_fRightVolume << sp.sp_slLeftFilter << sp.sp_slRightFilter
        << sp.sp_fPitchShift << sp.sp_fPhaseShift << sp.sp_fDelay;
}

static void ReadParameters(CTStream *pstr, CSoundParameters &sp)
{
  *pstr >> sp.sp_fLeftVolume >> sp.sp_fRightVolume >> sp.sp_slLeftFilter >> sp.sp_slRightFilter
        >> sp.sp_fPitchShift >> sp.sp_fPhaseShift >> sp.sp_fDelay;
}

void CSoundObject::Write_t(CTStream *pstr)
{
  CTFileName fnmData;
  if (so_psdData != NULL) {
    fnmData = so_psdData->GetName();
  }
  *pstr << fnmData;
  *pstr << (SLONG)0;
  *pstr << so_slFlags;
  WriteParameters(pstr, so_spNew);
  *pstr << so_fElapsedTime << so_fLastLeftVolume << so_fLastRightVolume;
  *pstr << so_swLastLeftSample << so_swLastRightSample;
  *pstr << so_fLeftOffset << so_fRightOffset << so_fOffsetDelta;
  *pstr << so_fFalloff << so_fHotSpot << so_fMaxVolume << so_fPitch;
}

void CSoundObject::Read_t(CTStream *pstr)
{
  CTFileName fnmData;
  *pstr >> fnmData;
  SLONG slUnused;
  *pstr >> slUnused;
  ULONG slFlags;
  *pstr >> slFlags;
  ReadParameters(pstr, so_spNew);
  *pstr >> so_fElapsedTime >> so_fLastLeftVolume >> so_fLastRightVolume;
  *pstr >> so_swLastLeftSample >> so_swLastRightSample;
  *pstr >> so_fLeftOffset >> so_fRightOffset >> so_fOffsetDelta;
  *pstr >> so_fFalloff >> so_fHotSpot >> so_fMaxVolume >> so_fPitch;
  so_sp = so_spNew;
  so_slFlags = slFlags;
  if (fnmData != "" && (slFlags & SPF_PLAYING)) {
    Play_t(fnmData, slFlags | SPF_RESTORING);
  }
}

// The owner stays: the copying entity sets it to itself.
void CSoundObject::Copy(CSoundObject &soOther)
{
  so_spNew = soOther.so_spNew;
  so_sp = soOther.so_sp;
  so_fPitch = soOther.so_fPitch;
  so_fFalloff = soOther.so_fFalloff;
  so_fHotSpot = soOther.so_fHotSpot;
  so_fMaxVolume = soOther.so_fMaxVolume;
  if (soOther.IsPlaying() && soOther.so_psdData != NULL) {
    Play(soOther.so_psdData, soOther.so_slFlags);
  }
}

void CSoundObject::PrepareSound(void)
{
  const FLOAT fMaster = (so_slFlags & SPF_MUSIC) ? snd_fMusicVolume : snd_fSoundVolume;
  so_fLastLeftVolume = so_spNew.sp_fLeftVolume * fMaster;
  so_fLastRightVolume = so_spNew.sp_fRightVolume * fMaster;
}

// The listeners' effects join with the sound subsystem; until then the new parameters stay as set.
void CSoundObject::Update3DEffects(void)
{
}
