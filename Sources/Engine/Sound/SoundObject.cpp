/*
 * Starts, stops and seeks one playing sound and works out how the active listeners hear it. Play,
 * Stop and SetOffset take the library lock, ask GetPredictionTail which object should receive the
 * event, and act on that one: this object, its counterpart in another entity, or none.
 * Update3DEffects writes into so_spNew while the mixer reads so_sp, so new values count once
 * copied across, as Play_internal does. While so_psdData is set the object holds a reference on
 * it; the link in the data's list is separate and can end earlier.
 */
#include <Engine/Sound/SoundObject.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/CRC.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Synchronization.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundData.h>
#include <Engine/Sound/SoundDecoder.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Engine/Templates/Stock_CSoundData.h>

#include <algorithm>
#include <cmath>

CSoundParameters::CSoundParameters(void)
  : sp_fLeftVolume(1.0f), sp_fRightVolume(1.0f), sp_slLeftFilter(32767), sp_slRightFilter(32767),
    sp_fPhaseShift(0.0f), sp_fPitchShift(1.0f), sp_fDelay(0.0f)
{
}

// Falloff, hot spot and maximum volume start at 0, which keeps an SPF_3D sound silent until they
// are set.
CSoundObject::CSoundObject(void)
  : so_psdcDecoder(NULL), so_psdData(NULL), so_slFlags(0), so_fElapsedTime(0.0f), so_fLastLeftVolume(1.0f),
    so_fLastRightVolume(1.0f), so_swLastLeftSample(0), so_swLastRightSample(0), so_fLeftOffset(0.0f),
    so_fRightOffset(0.0f), so_fOffsetDelta(0.0f), so_penEntity(NULL), so_fPitch(1.0f), so_fFalloff(0.0f),
    so_fHotSpot(0.0f), so_fMaxVolume(0.0f)
{
}

// An ended sound is unlinked by the library but still holds its data: released here too.
CSoundObject::~CSoundObject(void)
{
  Stop_internal();
  if (so_psdData != NULL) {
    so_psdData->RemReference();
    so_psdData = NULL;
  }
}

FLOAT CSoundObject::MasterVolume(void) const
{
  // MixSound makes the same choice, so last volumes stored with this factor are on the scale of
  // its ramp.
  return (so_slFlags & SPF_MUSIC) ? snd_fMusicVolume : snd_fSoundVolume;
}

// Does nothing for an object outside the list, even when so_psdData is still set; whoever replaces
// or drops the data must then release that reference.
void CSoundObject::Unlink(void)
{
  if (so_Node.IsLinked()) {
    so_psdData->RemoveObjectLink(*this);
    so_psdData->RemReference();
    so_psdData = NULL;
  }
}

/*------------------------------------------------------------------------------ prediction */

CSoundObject *CSoundObject::GetPredictionTail(ULONG ulEvent, ULONG ulData)
{
  if (so_penEntity == NULL) {
    return this;
  }
  // NULL tells the caller to drop the event.
  if (so_penEntity->en_ulFlags & ENF_TEMPORARYPREDICTOR) {
    return NULL;
  }
  // the same member of a predictor and of its predicted entity gives the same key
  const SLONG slOffset = (SLONG)((UBYTE *)this - (UBYTE *)so_penEntity);
  ULONG ulKey = 0xFFFFFFFFUL;
  // The key mixes the member's offset with the kind of event, so two sounds of one entity, or a
  // play and a stop of one sound, are checked apart.
  CRC_AddLONG(ulKey, (ULONG)slOffset);
  CRC_AddLONG(ulKey, ulEvent);
  ulKey = ~ulKey;
  if (so_penEntity->CheckEventPrediction(ulKey, ulData)) {
    return NULL;
  }
  if (so_penEntity->en_ulFlags & ENF_PREDICTOR) {
    CEntity *penTail = so_penEntity->GetPredictionTail();
    if (penTail != so_penEntity) {
      // Needs the sound to be a member inside its owner and both entities to share one layout.
      return (CSoundObject *)((UBYTE *)penTail + slOffset);
    }
  }
  return this;
}

// The data word of play and stop events: which data, within this process.
static ULONG DataWord(CSoundData *psd)
{
  return (ULONG)(size_t)psd;
}

/*------------------------------------------------------------------------------ playing */

void CSoundObject::Play_t(const CTFileName &fnmSound, ULONG slFlags)
{
  // the stock's error leaves the object untouched
  CSoundData *psd = _pSoundStock->Obtain_t(fnmSound);
  Play(psd, slFlags);
  // Gives back only the hold from Obtain_t; a sound that was started has its own reference from
  // Play_internal.
  _pSoundStock->Release(psd);
}

void CSoundObject::Play(CSoundData *psdSoundData, ULONG slFlags)
{
  CTSingleLock slSounds(_pSound, TRUE);
  CSoundObject *pso = GetPredictionTail(SOE_PLAY, DataWord(psdSoundData));
  if (pso != NULL) {
    pso->Play_internal(psdSoundData, slFlags);
  }
}

void CSoundObject::Play_internal(CSoundData *psdSoundData, ULONG slFlags)
{
  // Kept because the next statement clears the very bits that decide below whether the change can
  // be smooth.
  const ULONG slOldFlags = so_slFlags;
  so_slFlags &= ~(SPF_PLAYING | SPF_PREPARED | SPF_PAUSED);
  delete so_psdcDecoder;
  so_psdcDecoder = NULL;

  Unlink();
  // the new data is held before an ended sound's data is let go: they may be the same
  psdSoundData->AddReference();
  // Still set only when Unlink found no link, as with a sound that has ended.
  if (so_psdData != NULL) {
    so_psdData->RemReference();
  }
  so_psdData = psdSoundData;
  so_psdData->AddObjectLink(*this);

  // a smooth change goes on being mixed, without waiting for UpdateSounds
  const BOOL bSmooth = (slFlags & SPF_SMOOTHCHANGE) && (slOldFlags & SPF_PLAYING) && (slOldFlags & SPF_PREPARED);
  if (bSmooth) {
    so_slFlags = slFlags | SPF_PREPARED;
  } else {
    // Flags handed over by Copy or Read_t may still carry these two bits from the earlier
    // playback.
    so_slFlags = slFlags & ~(SPF_PREPARED | SPF_PAUSED);
  }
  so_slFlags |= SPF_PLAYING;

  if (so_psdData->IsStreamed()) {
    // The decoder belongs to this object, so several objects can be at different places in the
    // same streamed data.
    so_psdcDecoder = new CSoundDecoder(so_psdData->GetName());
  }
  so_sp = so_spNew;
  if (slFlags & SPF_RESTORING) {
    // Read_t has already loaded the positions, elapsed time, last volumes and filter state, which
    // the resets below would wipe out.
    return;
  }
  so_fLeftOffset = 0.0f;
  so_fRightOffset = 0.0f;
  so_fOffsetDelta = 0.0f;
  // MixSound adds the time of each pass to this and stays silent until it reaches sp_fDelay.
  so_fElapsedTime = 0.0f;
  if (bSmooth) {
    // The ramp starts where it will end: volume 0.5 with master 0.8 stores 0.4, the same 0.4
    // MixSound aims for, so the gain per frame is 0. The last samples stay, letting the low-pass
    // run on from the old sound's output.
    so_fLastLeftVolume = so_sp.sp_fLeftVolume * MasterVolume();
    so_fLastRightVolume = so_sp.sp_fRightVolume * MasterVolume();
  } else {
    so_fLastLeftVolume = so_sp.sp_fLeftVolume;
    so_fLastRightVolume = so_sp.sp_fRightVolume;
    so_swLastLeftSample = 0;
    so_swLastRightSample = 0;
  }
}

void CSoundObject::Stop(void)
{
  CTSingleLock slSounds(_pSound, TRUE);
  CSoundObject *pso = GetPredictionTail(SOE_STOP, DataWord(so_psdData));
  if (pso != NULL) {
    pso->Stop_internal();
  }
}

// Takes no lock and asks no prediction, unlike Stop. A second call changes nothing.
void CSoundObject::Stop_internal(void)
{
  so_slFlags &= ~(SPF_PLAYING | SPF_PREPARED | SPF_PAUSED);
  delete so_psdcDecoder;
  so_psdcDecoder = NULL;
  Unlink();
}

// Moves the start of the volume ramp to the level of so_spNew, so that mixing with those
// parameters begins at their volume instead of sliding towards it.
void CSoundObject::PrepareSound(void)
{
  so_fLastLeftVolume = so_spNew.sp_fLeftVolume * MasterVolume();
  so_fLastRightVolume = so_spNew.sp_fRightVolume * MasterVolume();
}

// The owner is left to the copying entity, which sets itself.
void CSoundObject::Copy(CSoundObject &soOther)
{
  Stop_internal();
  so_sp = soOther.so_sp;
  // Both sets take the other's live values, because Play_internal overwrites so_sp with so_spNew.
  so_spNew = soOther.so_sp;
  so_slFlags = soOther.so_slFlags;
  so_fPitch = soOther.so_fPitch;
  so_fFalloff = soOther.so_fFalloff;
  so_fHotSpot = soOther.so_fHotSpot;
  so_fMaxVolume = soOther.so_fMaxVolume;
  // Without an owner GetPredictionTail returns this object, so the copy itself is started below.
  so_penEntity = NULL;
  if (soOther.IsPlaying() && soOther.so_psdData != NULL) {
    CTSingleLock slSounds(_pSound, TRUE);
    CSoundObject *pso = GetPredictionTail(SOE_PLAY, DataWord(soOther.so_psdData));
    if (pso != NULL) {
      pso->Play_internal(soOther.so_psdData, soOther.so_slFlags);
    }
  }
}

// A looping sound wraps the frame into its data, another stops at its last frame.
void CSoundObject::SetOffset(FLOAT fOffset)
{
  CTSingleLock slSounds(_pSound, TRUE);
  CSoundObject *pso = GetPredictionTail(SOE_SETOFFSET, 0);
  if (pso == NULL || pso->so_psdData == NULL) {
    return;
  }
  CSoundData *psd = pso->so_psdData;
  if (fOffset < 0.0f) {
    CPrintF("BUG: Trying to set negative offset (%.2g) in sound '%s' !\n", fOffset,
            (const char *)psd->GetName());
    return;
  }
  const FLOAT fFrames = (FLOAT)psd->sd_slBufferSampleSize;
  // With 1000 frames, an offset of 2500 becomes 500 in a looping sound and 999 in another. Data
  // without frames must not reach fmodf, whose result for a divisor of 0 is not a number.
  if (fFrames > 0.0f) {
    if (pso->so_slFlags & SPF_LOOP) {
      fOffset = fmodf(fOffset, fFrames);
    } else if (fOffset > fFrames - 1.0f) {
      fOffset = fFrames - 1.0f;
    }
  } else {
    fOffset = 0.0f;
  }
  pso->so_fLeftOffset = fOffset;
  pso->so_fRightOffset = fOffset;
  // Both channels now stand on the same frame. An old difference left here would make ShiftPhase
  // believe that part of the phase shift is already in place.
  pso->so_fOffsetDelta = 0.0f;
}

void CSoundObject::Set3DParameters(FLOAT fFalloff, FLOAT fHotSpot, FLOAT fMaxVolume, FLOAT fPitch)
{
  CSoundObject *pso = this;
  // Only a prediction head passes its values on to the tail. No event check is needed, since
  // setting the same values twice changes nothing.
  if (_bPredictionActive && so_penEntity != NULL && so_penEntity->IsPredictionHead()) {
    CEntity *penTail = so_penEntity->GetPredictionTail();
    pso = (CSoundObject *)((UBYTE *)penTail + ((UBYTE *)this - (UBYTE *)so_penEntity));
  }
  pso->so_fFalloff = fFalloff;
  pso->so_fHotSpot = fHotSpot;
  pso->so_fMaxVolume = fMaxVolume;
  pso->so_fPitch = fPitch;
}

/*------------------------------------------------------------------------------ 3D effects */

// What every listener that hears the object adds up to.
struct Sound3DSums {
  FLOAT fLeftVolume = 0.0f, fRightVolume = 0.0f;     // the loudest
  // Close to the largest float, so the first listener's value wins the minimum.
  FLOAT fLeftFilter = 3e38f, fRightFilter = 3e38f;   // the least filtered
  FLOAT fLeftDelay = 3e38f, fRightDelay = 3e38f;     // the nearest
  FLOAT fPitchSum = 0.0f;                            // Doppler factors, for their mean
  INDEX ctListeners = 0;
};

// The Doppler factor of one listener; I is 0 for sounds without directional effects. The
// denominator keeps a tenth of the speed of sound, so a source as fast as sound gives no infinity.
static FLOAT DopplerFactor(const FLOAT3D &vToSource, FLOAT fDistance, const FLOAT3D &vListenerSpeed,
                           const FLOAT3D &vSourceSpeed, FLOAT fI, FLOAT fSoundSpeed)
{
  // Too close for a usable direction, so the pitch stays unchanged.
  if (fDistance <= 0.001f) {
    return 1.0f;
  }
  const FLOAT3D vDir = vToSource / fDistance;
  // vDir points from the listener to the source, so a receding source has a positive speed here
  // and sounds lower: at a sound speed of 300, receding at 30 gives 300 / 330, about 0.91, and
  // approaching at 30 gives 300 / 270, about 1.11.
  const FLOAT fDenominator = std::max(fI * (vSourceSpeed % vDir) + fSoundSpeed, 0.1f * fSoundSpeed);
  return (fI * (vListenerSpeed % vDir) + fSoundSpeed) / fDenominator;
}

void CSoundObject::Update3DEffects(void)
{
  if (!(so_slFlags & SPF_3D)) {
    return;
  }
  FLOAT3D vSource(0.0f, 0.0f, 0.0f);
  FLOAT3D vSourceSpeed(0.0f, 0.0f, 0.0f);
  if (so_penEntity != NULL) {
    vSource = so_penEntity->GetPlacement().pl_vPosition;
    if (so_penEntity->en_ulPhysicsFlags & EPF_ISMOVABLE) {
      vSourceSpeed = ((CMovableEntity *)so_penEntity)->en_vCurrentTranslation;
    }
  }
  // A delay speed of 0 (or not a number) would wait for ever: it is taken as 1. The Doppler
  // divisor is kept above a tenth of the speed, which needs a speed above 0: one that is not
  // is taken as 1.
  const FLOAT fEars = snd_fEarsDistance;
  const FLOAT fDelaySpeed = (snd_fDelaySoundSpeed == 0.0f || std::isnan(snd_fDelaySoundSpeed)) ? 1.0f : snd_fDelaySoundSpeed;
  const FLOAT fDopplerSpeed = snd_fDopplerSoundSpeed > 0.0f ? snd_fDopplerSoundSpeed : 1.0f;
  const FLOAT fPan = snd_fPanStrength;

  Sound3DSums s;
  FOREACHINLIST(CSoundListener, sli_lnInActiveListeners, _pSound->sl_lhActiveListeners, itsli) {
    const CSoundListener &sli = *itsli;
    // A local sound is heard only by the listener of its own entity.
    if ((so_slFlags & SPF_LOCAL) && sli.sli_penEntity != so_penEntity) {
      continue;
    }
    const FLOAT3D vToSource = vSource - sli.sli_vPosition;
    const FLOAT fDistance = vToSource.Length();
    if (fDistance > so_fFalloff) {
      continue;
    }
    // With falloff 100 and hot spot 20, a distance of 60 gives 40 / 80 = 0.5. The division is
    // reached only when the distance lies above the hot spot and within the falloff, so the
    // divisor is above 0.
    const FLOAT fFade = fDistance <= so_fHotSpot ? 1.0f : (so_fFalloff - fDistance) / (so_fFalloff - so_fHotSpot);
    // volumetric and streamed sounds have no direction; their panning fades inside the hot spot
    const BOOL bNoDirection = (so_slFlags & SPF_VOLUMETRIC) || so_psdcDecoder != NULL;
    const FLOAT fI = bNoDirection ? 0.0f : 1.0f;
    // At a fade of 0.5 such a sound gets half the panning, and inside the hot spot none.
    const FLOAT fJ = bNoDirection ? 1.0f - fFade : 1.0f;
    const FLOAT fPitch = DopplerFactor(vToSource, fDistance, sli.sli_vSpeed, vSourceSpeed, fI, fDopplerSpeed);

    // in the listener's frame: x right, y up, z backward
    const FLOATmatrix3D &m = sli.sli_mRotation;
    // Multiplies by the transposed rotation, which is its inverse and turns world directions into
    // the listener's.
    const FLOAT fX = vToSource(1) * m(1, 1) + vToSource(2) * m(2, 1) + vToSource(3) * m(3, 1);
    const FLOAT fY = vToSource(1) * m(1, 2) + vToSource(2) * m(2, 2) + vToSource(3) * m(3, 2);
    const FLOAT fZ = vToSource(1) * m(1, 3) + vToSource(2) * m(2, 3) + vToSource(3) * m(3, 3);
    FLOAT fNX = 0.0f, fNY = 0.0f, fNZ = 0.0f;
    if (fDistance > 0.001f) {
      fNX = fX / fDistance;
      fNY = fY / fDistance;
      fNZ = fZ / fDistance;
    }

    // With fI at 0 both ears meet in the head's centre, so their delays are equal and no phase
    // shift arises.
    const FLOAT fEar = fI * fEars / 2.0f;
    const FLOAT fRightEar = sqrtf((fEar - fX) * (fEar - fX) + fY * fY + fZ * fZ);
    const FLOAT fLeftEar = sqrtf((-fEar - fX) * (-fEar - fX) + fY * fY + fZ * fZ);

    const FLOAT fVolume = fFade * so_fMaxVolume;
    FLOAT fLeftVolume = fVolume, fRightVolume = fVolume;
    // Only the ear turned away gets quieter: a source fully to the right with a pan strength of
    // 0.5 halves the left volume and leaves the right one.
    if (fNX > 0.0f) {
      fLeftVolume = fVolume * (1.0f - fJ * fPan * fNX);
    } else {
      fRightVolume = fVolume * (1.0f + fJ * fPan * fNX);
    }
    fLeftVolume *= sli.sli_fVolume;
    fRightVolume *= sli.sli_fVolume;

    // 1 means unfiltered and larger values filter more, as 32767 is divided by the result below.
    const FLOAT fBase = (so_slFlags & SPF_NOFILTER) ? 1.0f : sli.sli_fFilter + 1.0f;
    FLOAT fLeftFilter = fBase + std::max(0.0f, fNX) * snd_fLRFilter * fI;
    FLOAT fRightFilter = fBase + std::max(0.0f, -fNX) * snd_fLRFilter * fI;
    if (fNZ > 0.0f) {
      fLeftFilter += fNZ * snd_fBFilter * fI;
      fRightFilter += fNZ * snd_fBFilter * fI;
    }
    const FLOAT fVertical = fNY > 0.0f ? fNY * snd_fUFilter * fI : -fNY * snd_fDFilter * fI;
    fLeftFilter += fVertical;
    fRightFilter += fVertical;

    // Each extreme is taken by itself, so the left and right values may come from different
    // listeners.
    s.fLeftVolume = std::max(s.fLeftVolume, fLeftVolume);
    s.fRightVolume = std::max(s.fRightVolume, fRightVolume);
    s.fLeftFilter = std::min(s.fLeftFilter, fLeftFilter);
    s.fRightFilter = std::min(s.fRightFilter, fRightFilter);
    s.fLeftDelay = std::min(s.fLeftDelay, fLeftEar / fDelaySpeed);
    s.fRightDelay = std::min(s.fRightDelay, fRightEar / fDelaySpeed);
    s.fPitchSum += fPitch;
    s.ctListeners++;
  }

  so_spNew.sp_fLeftVolume = 0.25f * Clamp(s.fLeftVolume, 0.0f, 4.0f);
  so_spNew.sp_fRightVolume = 0.25f * Clamp(s.fRightVolume, 0.0f, 4.0f);
  // unheard: silent, the rest as it was
  if (so_spNew.sp_fLeftVolume == 0.0f && so_spNew.sp_fRightVolume == 0.0f) {
    return;
  }
  // The floor keeps the source rate, by which ShiftPhase divides, above 0.
  so_spNew.sp_fPitchShift = std::max(s.fPitchSum / s.ctListeners * so_fPitch, 0.001f);
  // A strength of 4 gives 32767 / 4, rounded to 8192; strengths up to 1 give 32767.
  so_spNew.sp_slLeftFilter = (SLONG)lrintf(32767.0f / std::max(1.0f, s.fLeftFilter));
  so_spNew.sp_slRightFilter = (SLONG)lrintf(32767.0f / std::max(1.0f, s.fRightFilter));
  so_spNew.sp_fDelay = std::max(0.0f, std::min(s.fRightDelay, s.fLeftDelay));
  // Positive when the right ear is nearer, which puts the right channel ahead in the mixer.
  so_spNew.sp_fPhaseShift = Clamp(s.fLeftDelay - s.fRightDelay, -1.0f, 1.0f);
}

/*------------------------------------------------------------------------------ saved state */

void CSoundObject::Write_t(CTStream *pstr)
{
  CTFileName fnmData;
  if (so_psdData != NULL) {
    fnmData = so_psdData->GetName();
  }
  *pstr << fnmData;
  *pstr << (SLONG)0;
  *pstr << so_slFlags;
  *pstr << so_spNew.sp_fLeftVolume << so_spNew.sp_fRightVolume << so_spNew.sp_slLeftFilter
        << so_spNew.sp_slRightFilter << so_spNew.sp_fPitchShift << so_spNew.sp_fPhaseShift << so_spNew.sp_fDelay;
  *pstr << so_fElapsedTime << so_fLastLeftVolume << so_fLastRightVolume;
  *pstr << so_swLastLeftSample << so_swLastRightSample;
  *pstr << so_fLeftOffset << so_fRightOffset << so_fOffsetDelta;
  *pstr << so_fFalloff << so_fHotSpot << so_fMaxVolume << so_fPitch;
}

// Must read the same fields in the same order as Write_t puts them; a change to one needs the same
// change in the other.
void CSoundObject::Read_t(CTStream *pstr)
{
  CTFileName fnmData;
  *pstr >> fnmData;
  // Holds the place of the constant 0 that Write_t puts after the name; without this read every
  // later field would shift.
  SLONG slUnused;
  *pstr >> slUnused;
  *pstr >> so_slFlags;
  *pstr >> so_spNew.sp_fLeftVolume >> so_spNew.sp_fRightVolume >> so_spNew.sp_slLeftFilter >>
    so_spNew.sp_slRightFilter >> so_spNew.sp_fPitchShift >> so_spNew.sp_fPhaseShift >> so_spNew.sp_fDelay;
  *pstr >> so_fElapsedTime >> so_fLastLeftVolume >> so_fLastRightVolume;
  *pstr >> so_swLastLeftSample >> so_swLastRightSample;
  *pstr >> so_fLeftOffset >> so_fRightOffset >> so_fOffsetDelta;
  *pstr >> so_fFalloff >> so_fHotSpot >> so_fMaxVolume >> so_fPitch;
  so_penEntity = NULL;
  // Only so_spNew is saved, so it fills both sets.
  so_sp = so_spNew;
  if (fnmData != "" && (so_slFlags & SPF_PLAYING)) {
    // The decoder is not among the saved values, so a streamed sound gets a new one on this path.
    Play_t(fnmData, so_slFlags | SPF_RESTORING);
  }
}
