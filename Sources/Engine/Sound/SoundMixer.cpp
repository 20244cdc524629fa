#include <Engine/Sound/SoundMixer.h>

#include <Engine/Base/Console.h>
#include <Engine/Sound/SoundData.h>
#include <Engine/Sound/SoundDecoder.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/Sound/SoundProfile.h>

#include <cmath>
#include <cstring>
#include <xmmintrin.h>

void *pvMixerBuffer = NULL;
SLONG slMixerBufferSize = 0;
SLONG slMixerBufferSampleRate = 0;
CSoundData *psd = NULL;
SWORD *pswSrcBuffer = NULL;
SLONG slSoundBufferSize = 0;
FLOAT fSoundSampleRate = 0;
FLOAT fStep = 0, fLeftStep = 0, fRightStep = 0;
FLOAT fLeftOfs = 0, fRightOfs = 0;
FLOAT fPhase = 0;
FLOAT fOfsDelta = 0;
SLONG slLeftVolume = 0, slRightVolume = 0;
SLONG mmVolumeGain[2] = {0, 0};
SLONG slLeftFilter = 0, slRightFilter = 0;
SLONG slLastLeftSample = 0, slLastRightSample = 0;
SQUAD fixLeftOfs = 0, fixRightOfs = 0;
SQUAD mmLeftStep = 0, mmRightStep = 0;
SQUAD mmSurroundFactor = 0;
BOOL bNotLoop = FALSE;
BOOL bEndOfSound = FALSE;

static const SQUAD mmInvFactor = 0x00007FFF00007FFFLL;  // 32767 in each lane: the weights' complement
static const FLOAT f65536 = 65536.0f;
static const FLOAT f4G = 4294967296.0f;
static const FLOAT fVolumeScale = 2147418112.0f;       // 32767 × 65536: full volume in 16.16

template<class Type>
static inline Type Clamped(Type x, Type tMin, Type tMax)
{
  // a value that is no number goes to the minimum
  return !(x >= tMin) ? tMin : (x > tMax ? tMax : x);
}

static inline SLONG Saturated16(SLONG sl)
{
  return Clamped(sl, (SLONG)-32768, (SLONG)32767);
}

void ResetMixer(SLONG *pslBuffer, SLONG slBufferSize)
{
  snd_fSoundVolume = Clamped(snd_fSoundVolume, 0.0f, 1.0f);
  snd_fMusicVolume = Clamped(snd_fMusicVolume, 0.0f, 1.0f);
  pvMixerBuffer = pslBuffer;
  slMixerBufferSize = slBufferSize / 4;
  slMixerBufferSampleRate = _pSound->sl_SwfeFormat.nSamplesPerSec;
  memset(pvMixerBuffer, 0, (size_t)slMixerBufferSize * 8);
}

// One channel of the lane arithmetic for one output frame: interpolation between a and b by
// the 16-bit fraction, the low-pass on the previous output, the volume's 16-bit factor.
template<bool bNegativeFilter>
static inline SLONG MixLane(SLONG a, SLONG b, ULONG ulFraction, SLONG &slPrev, SWORD swFilter, SWORD swVolume)
{
  const SLONG slWeight = (SLONG)(ulFraction >> 1);
  // weights summing to 32767 keep this within 16 bits: its saturation never acts
  const SLONG x = (a * ((SLONG)mmInvFactor - slWeight) + b * slWeight) >> 15;
  const SLONG slDiff = Saturated16(x - slPrev);
  // a filter of 0..32767 moves from the previous output at most as far as x (at most 32766
  // when the difference saturated), so only the negative end of the saturation can act
  SLONG y = slPrev + 2 * ((slDiff * swFilter) >> 16);
  y = bNegativeFilter ? Saturated16(y) : (y < -32768 ? -32768 : y);
  slPrev = y;
  return (SWORD)(UWORD)(2 * ((y * swVolume) >> 16));
}

// The loop of both source layouts: ctChannels samples a frame, the right channel read from
// the last of them.
template<INDEX ctChannels, bool bNegativeFilter>
static inline void MixLoop(void)
{
  const SQUAD llSize = (SQUAD)slSoundBufferSize << 16;
  const SWORD *psw = pswSrcBuffer;
  SLONG *pslDst = (SLONG *)pvMixerBuffer;
  SLONG *pslEnd = pslDst + 2 * (SQUAD)slMixerBufferSize;
  SQUAD llLeft = fixLeftOfs;
  SQUAD llRight = fixRightOfs;
  SLONG slPrevL = slLastLeftSample;
  SLONG slPrevR = slLastRightSample;
  ULONG ulVolL = (ULONG)slLeftVolume;
  ULONG ulVolR = (ULONG)slRightVolume;
  const ULONG ulGainL = (ULONG)mmVolumeGain[0];
  const ULONG ulGainR = (ULONG)mmVolumeGain[1];
  const SWORD swFilterL = (SWORD)slLeftFilter;
  const SWORD swFilterR = (SWORD)slRightFilter;
  const SLONG slSurround = (SLONG)(SWORD)(UWORD)mmSurroundFactor;  // 0 or -1: XOR complements
  const SQUAD llStepL = mmLeftStep;
  const SQUAD llStepR = mmRightStep >> 16;
  // in locals: the sums' stores could otherwise change them, as far as the compiler knows
  const BOOL bNotLooping = bNotLoop;
  BOOL bEnd = bEndOfSound;

  for (; pslDst < pslEnd; pslDst += 2) {
    // a step longer than the whole source wraps more than once, never past the guard frame
    while (llLeft >= llSize) {
      llLeft -= llSize;
      bEnd = bNotLooping;
    }
    while (llRight >= llSize) {
      llRight -= llSize;
      bEnd = bNotLooping;
    }
    if (bEnd) {
      break;
    }
    const SQUAD iL = llLeft >> 16;
    const SQUAD iR = llRight >> 16;
    const SWORD *pswL = psw + iL * ctChannels;
    const SWORD *pswR = psw + iR * ctChannels + (ctChannels - 1);
    const SLONG oL = MixLane<bNegativeFilter>(pswL[0], pswL[ctChannels], (ULONG)llLeft & 0xFFFF, slPrevL, swFilterL,
                             (SWORD)(ulVolL >> 16)) ^ slSurround;
    const SLONG oR = MixLane<bNegativeFilter>(pswR[0], pswR[ctChannels], (ULONG)llRight & 0xFFFF, slPrevR, swFilterR,
                             (SWORD)(ulVolR >> 16));
    ulVolL += ulGainL;
    ulVolR += ulGainR;
    pslDst[0] = (SLONG)((ULONG)pslDst[0] + (ULONG)oL);
    pslDst[1] = (SLONG)((ULONG)pslDst[1] + (ULONG)oR);
    llRight += llStepR;
    llLeft += llStepL;
  }
  bEndOfSound = bEnd;
  fixLeftOfs = llLeft;
  fixRightOfs = llRight;
  slLastLeftSample = slPrevL;
  slLastRightSample = slPrevR;
}

// Positions and steps into fixed point: the left step rounded to 16 bits, the right one
// truncated from a 32-bit fraction.
static void SetUpLoop(void)
{
  fixLeftOfs = llrintf(fLeftOfs * f65536);
  fixRightOfs = llrintf(fRightOfs * f65536);
  mmLeftStep = llrintf(fLeftStep * f65536);
  mmRightStep = llrintf(fRightStep * f4G) & ~(SQUAD)0xFFFF;
}

// Filters outside 0..32767 wrap to negative 16-bit factors, which need the full saturation.
static inline bool HasNegativeFilter(void)
{
  return (SWORD)slLeftFilter < 0 || (SWORD)slRightFilter < 0;
}

void MixMono_asm(CSoundObject * /*pso*/)
{
  SetUpLoop();
  HasNegativeFilter() ? MixLoop<1, true>() : MixLoop<1, false>();
}

void MixStereo_asm(CSoundObject * /*pso*/)
{
  SetUpLoop();
  HasNegativeFilter() ? MixLoop<2, true>() : MixLoop<2, false>();
}

// An ended object: silent filter state, not playing, and its delay spent.
static void EndSound(CSoundObject &so)
{
  so.so_swLastLeftSample = 0;
  so.so_swLastRightSample = 0;
  so.so_slFlags &= ~SPF_PLAYING;
  so.so_fElapsedTime = 0.0f;
  so.so_sp.sp_fDelay = 0.0f;
}

static void ReportNegativeOffset(void)
{
  const FLOAT fMin = fLeftOfs < fRightOfs ? fLeftOfs : fRightOfs;
  if (fMin < 0.0f) {
    CPrintF("BUG: negative offset (%.2g) encountered in sound: '%s' !\n", fMin, psd->GetName().str_String);
  }
}

// Into [0, size); a position that is no number starts again at 0. A position a hair below 0
// rounds to the size when it is added, and that is 0 again.
static FLOAT WrappedOffset(FLOAT fOfs, FLOAT fSize)
{
  if (!std::isfinite(fOfs)) {
    return 0.0f;
  }
  fOfs = fmodf(fOfs, fSize);
  if (fOfs < 0.0f) {
    fOfs += fSize;
  }
  if (fOfs >= fSize) {
    fOfs -= fSize;
  }
  return fOfs;
}

// Pulls one pass of a streamed object into the decode buffer; TRUE when a non-looping stream
// ran dry.
static BOOL DecodeStream(CSoundObject &so, INDEX ctChannels)
{
  _pfSoundProfile->StartTimer(CSoundProfile::PTI_DECODESOUND);
  UBYTE *pubDecode = (UBYTE *)_pSound->sl_pswDecodeBuffer;
  const INDEX ctWant = (INDEX)lrintf(slMixerBufferSize * fStep * ctChannels) * 2;
  INDEX ctGot = so.so_psdcDecoder->Decode(pubDecode, ctWant);
  BOOL bEnded = FALSE;
  if (so.so_slFlags & SPF_LOOP) {
    while (ctGot < ctWant) {
      so.so_psdcDecoder->Reset();
      const INDEX ctMore = so.so_psdcDecoder->Decode(pubDecode + ctGot, ctWant - ctGot);
      // a stream that gives nothing from its start would loop here for ever
      if (ctMore <= 0) {
        break;
      }
      ctGot += ctMore;
    }
  } else {
    bEnded = ctGot < ctWant;
  }
  if (ctGot < 0) {
    ctGot = 0;
  }
  // the partner of the last frame
  memcpy(pubDecode + ctGot, pubDecode, 4);
  pswSrcBuffer = (SWORD *)pubDecode;
  slSoundBufferSize = ctGot / 4;
  // decoded data is consumed from its start, so the phase shift does not apply
  fPhase = 0.0f;
  fLeftOfs = 0.0f;
  fRightOfs = 0.0f;
  _pfSoundProfile->StopTimer(CSoundProfile::PTI_DECODESOUND);
  return bEnded;
}

// The phase shift: the steps change so that the right channel gains D source frames per
// output frame on the left in total, neither step dropping below half its value. Returns
// the left and right step changes.
static void ShiftPhase(FLOAT &fLeftChange, FLOAT &fRightChange)
{
  const FLOAT fMissing = fPhase - fOfsDelta / fSoundSampleRate;
  FLOAT fD = fabsf(fSoundSampleRate * fMissing / slMixerBufferSize);
  if (!std::isfinite(fD)) {
    fD = 0.0f;   // a pitch of 0 has no rate to shift by
  }
  const FLOAT fHalfStep = fLeftStep * 0.5f;
  const FLOAT fHalfD = fD * 0.5f;
  const FLOAT fM = fHalfStep < fHalfD ? fHalfStep : fHalfD;
  if (fMissing > 0.0f) {
    fLeftChange = -fM;
    fRightChange = fD - fM;
  } else {
    fLeftChange = fD - fM;
    fRightChange = -fM;
  }
  fLeftStep += fLeftChange;
  fRightStep += fRightChange;
}

// A silent object costs no sample work: its positions move on arithmetically.
static void SkipSilentSound(CSoundObject &so, FLOAT fNewL, FLOAT fNewR, FLOAT fDeltaTime)
{
  if (!(psd->sd_ulFlags & SDF_STREAMING)) {
    const FLOAT fDelta = fDeltaTime * (fStep * slMixerBufferSampleRate);
    fOfsDelta = fDelta;
    fLeftOfs = so.so_fLeftOffset + fDelta;
    fRightOfs = so.so_fRightOffset + fDelta;
    ReportNegativeOffset();
    if (so.so_slFlags & SPF_LOOP) {
      if (slSoundBufferSize > 0) {
        so.so_fLeftOffset = WrappedOffset(fLeftOfs, (FLOAT)slSoundBufferSize);
        so.so_fRightOffset = WrappedOffset(fRightOfs, (FLOAT)slSoundBufferSize);
      }
    } else {
      so.so_fLeftOffset = fLeftOfs;
      so.so_fRightOffset = fRightOfs;
      so.so_slFlags &= ~SPF_PLAYING;
      so.so_fElapsedTime = 0.0f;
      so.so_sp.sp_fDelay = 0.0f;
    }
  }
  so.so_swLastLeftSample = 0;
  so.so_swLastRightSample = 0;
  so.so_fLastLeftVolume = fNewL;
  so.so_fLastRightVolume = fNewR;
  _pfSoundProfile->IncrementCounter(CSoundProfile::PCI_SOUNDSSKIPPED);
}

// The start and the per-frame gain of a volume ramp from fLast to fNew over the pass; returns
// the volume the integer ramp actually reaches.
static FLOAT SetUpRamp(FLOAT fLast, FLOAT fNew, SLONG &slVolume, SLONG &slGain)
{
  const SLONG ctFrames = slMixerBufferSize;
  slVolume = (SLONG)lrintf(fLast * f65536 * 32767.0f);
  slGain = (SLONG)lrintf((fNew - fLast) * (fVolumeScale / ctFrames));
  if (fNew > 0.001f) {
    const SLONG slReached = (SLONG)((ULONG)slGain * (ULONG)ctFrames + (ULONG)slVolume);
    fNew = slReached / fVolumeScale;
  }
  return fNew;
}

void MixSound(CSoundObject *pso)
{
  CSoundObject &so = *pso;
  const SLONG ctFrames = slMixerBufferSize;
  const SLONG slRate = slMixerBufferSampleRate;
  psd = so.so_psdData;
  const BOOL bStreamed = (psd->sd_ulFlags & SDF_STREAMING) != 0;

  // 1, 2: only an open stream, only 16-bit mono or stereo
  if (bStreamed && (so.so_psdcDecoder == NULL || !so.so_psdcDecoder->IsOpen())) {
    return;
  }
  const INDEX ctChannels = psd->sd_wfeFormat.nChannels;
  if ((ctChannels != 1 && ctChannels != 2) || (psd->sd_wfeFormat.wBitsPerSample & ~7) != 16) {
    return;
  }
  // data without a single frame: a non-looping object ends, a looping one waits for samples
  if (!bStreamed && (psd->sd_slBufferSampleSize <= 0 || psd->sd_pswBuffer == NULL)) {
    if (!(so.so_slFlags & SPF_LOOP)) {
      EndSound(so);
    }
    return;
  }

  // 3: the delay
  const FLOAT fDeltaTime = ctFrames * (1.0f / slRate);
  so.so_fElapsedTime += fDeltaTime;
  if (so.so_sp.sp_fDelay > so.so_fElapsedTime) {
    _pfSoundProfile->IncrementCounter(CSoundProfile::PCI_SOUNDSDELAYED);
    return;
  }
  so.so_fElapsedTime = 10000.0f;

  // 4: source and steps
  _pfSoundProfile->StartTimer(CSoundProfile::PTI_MIXSOUND);
  pswSrcBuffer = psd->sd_pswBuffer;
  fSoundSampleRate = psd->sd_wfeFormat.nSamplesPerSec * so.so_sp.sp_fPitchShift;
  fStep = fLeftStep = fRightStep = (1.0f / slRate) * fSoundSampleRate;
  if (bStreamed && fStep > 8.0f) {
    // the decode buffer holds a ring's frames at 8 source frames each
    fStep = fLeftStep = fRightStep = 8.0f;
  }
  const BOOL bLoop = (so.so_slFlags & SPF_LOOP) != 0;
  slSoundBufferSize = psd->sd_slBufferSampleSize;
  if (slSoundBufferSize >= 2 && !bLoop) {
    slSoundBufferSize--;
  }

  // 5, 6: volumes; a silent object is skipped
  const FLOAT fMaster = (so.so_slFlags & SPF_MUSIC) ? snd_fMusicVolume : snd_fSoundVolume;
  const FLOAT fLastL = so.so_fLastLeftVolume > 0.0f ? so.so_fLastLeftVolume : 0.0f;
  const FLOAT fLastR = so.so_fLastRightVolume > 0.0f ? so.so_fLastRightVolume : 0.0f;
  FLOAT fNewL = (so.so_sp.sp_fLeftVolume > 0.0f ? so.so_sp.sp_fLeftVolume : 0.0f) * fMaster;
  FLOAT fNewR = (so.so_sp.sp_fRightVolume > 0.0f ? so.so_sp.sp_fRightVolume : 0.0f) * fMaster;
  if (fNewL < 0.001f && fNewR < 0.001f && fLastL < 0.001f && fLastR < 0.001f) {
    SkipSilentSound(so, fNewL, fNewR, fDeltaTime);
    _pfSoundProfile->StopTimer(CSoundProfile::PTI_MIXSOUND);
    return;
  }

  // 7, 8, 9: an audible object
  fPhase = so.so_sp.sp_fPhaseShift;
  fLeftOfs = so.so_fLeftOffset;
  fRightOfs = so.so_fRightOffset;
  fOfsDelta = so.so_fOffsetDelta;
  fNewL = SetUpRamp(fLastL, fNewL, slLeftVolume, mmVolumeGain[0]);
  fNewR = SetUpRamp(fLastR, fNewR, slRightVolume, mmVolumeGain[1]);
  slLeftFilter = so.so_sp.sp_slLeftFilter;
  slRightFilter = so.so_sp.sp_slRightFilter;
  bNotLoop = !bLoop;
  mmSurroundFactor = (so.so_slFlags & SPF_SURROUND) ? 0x000000000000FFFFLL : 0;

  // 10: a stream decodes this pass's frames
  BOOL bStreamEnded = FALSE;
  if (bStreamed) {
    bStreamEnded = DecodeStream(so, ctChannels);
  }

  // 11, 12
  _pfSoundProfile->IncrementCounter(CSoundProfile::PCI_SOUNDSMIXED);
  _pfSoundProfile->IncrementCounter(CSoundProfile::PCI_SAMPLES, ctFrames);
  slLastLeftSample = so.so_swLastLeftSample;
  slLastRightSample = so.so_swLastRightSample;
  FLOAT fLeftChange, fRightChange;
  ShiftPhase(fLeftChange, fRightChange);

  // 13: wrap the positions and mix
  bEndOfSound = FALSE;
  if (slSoundBufferSize > 0) {
    ReportNegativeOffset();
    fLeftOfs = WrappedOffset(fLeftOfs, (FLOAT)slSoundBufferSize);
    fRightOfs = WrappedOffset(fRightOfs, (FLOAT)slSoundBufferSize);
    if (snd_bMono) {
      slLeftVolume = slRightVolume = (SLONG)(((SQUAD)slLeftVolume + slRightVolume) / 2);
      slLeftFilter = slRightFilter = (slLeftFilter + slRightFilter) / 2;
      fLeftOfs = fRightOfs = (fLeftOfs + fRightOfs) * 0.5f;
      fLeftStep = fRightStep = (fLeftStep + fRightStep) * 0.5f;
    }
    if (ctChannels == 2) {
      MixStereo_asm(pso);
    } else {
      MixMono_asm(pso);
    }
  }

  // 14: the end, or the filter state for the next pass
  if (bStreamed ? bStreamEnded : bEndOfSound) {
    EndSound(so);
  } else {
    so.so_swLastLeftSample = (SWORD)slLastLeftSample;
    so.so_swLastRightSample = (SWORD)slLastRightSample;
  }

  // 15
  so.so_fOffsetDelta += (fRightChange - fLeftChange) * ctFrames;
  so.so_fLeftOffset = fixLeftOfs / f65536;
  so.so_fRightOffset = fixRightOfs / f65536;
  so.so_fLastLeftVolume = fNewL;
  so.so_fLastRightVolume = fNewR;
  _pfSoundProfile->StopTimer(CSoundProfile::PTI_MIXSOUND);
}

// The sums are read and the samples written through bytes: each sample lands on the front
// half of a sum already read.
static inline SLONG GetSum(const UBYTE *pub, SLONG i)
{
  SLONG sl;
  memcpy(&sl, pub + 4 * (size_t)i, 4);
  return sl;
}

static inline void PutSample(UBYTE *pub, SLONG i, SLONG slSample)
{
  const SWORD sw = (SWORD)slSample;
  memcpy(pub + 2 * (size_t)i, &sw, 2);
}

// The sums into 16-bit samples, in place, without gain.
static void ConvertPlain(UBYTE *pub, SLONG ctSums)
{
  for (SLONG i = 0; i < ctSums; i++) {
    PutSample(pub, i, Saturated16(GetSum(pub, i)));
  }
}

void NormalizeMixerBuffer(FLOAT fNormStrength, SLONG slBytes, FLOAT &fLastNormValue)
{
  if (slBytes < 8) {
    return;
  }
  _pfSoundProfile->StartTimer(CSoundProfile::PTI_NORMALIZE);
  UBYTE *pub = (UBYTE *)pvMixerBuffer;
  const SLONG ctSums = slBytes / 2;
  if (fNormStrength < 0.01f) {
    ConvertPlain(pub, ctSums);
    _pfSoundProfile->StopTimer(CSoundProfile::PTI_NORMALIZE);
    return;
  }

  // magnitudes as unsigned 32-bit values, which hold that of -2^31 too
  ULONG ulPeak = 0;
  const SLONG *psl = (const SLONG *)pvMixerBuffer;
  for (SLONG i = 0; i < ctSums; i++) {
    const ULONG ulAbs = psl[i] < 0 ? 0u - (ULONG)psl[i] : (ULONG)psl[i];
    ulPeak = ulAbs > ulPeak ? ulAbs : ulPeak;
  }
  const SQUAD llPeak = ulPeak;
  // silence stays silence, whatever the gain was
  if (llPeak == 0) {
    memset(pub, 0, (size_t)ctSums * 2);
    fLastNormValue = 1.0f;
    _pfSoundProfile->StopTimer(CSoundProfile::PTI_NORMALIZE);
    return;
  }
  const FLOAT fGain = 32767.0f / (FLOAT)llPeak;
  if (fGain > 0.99f && fLastNormValue > 0.99f) {
    fLastNormValue = 1.0f;
    ConvertPlain(pub, ctSums);
    _pfSoundProfile->StopTimer(CSoundProfile::PTI_NORMALIZE);
    return;
  }

  // the gain slides from the last pass's towards the target within a quarter of this pass
  const FLOAT fTarget = fNormStrength == 1.0f ? fGain : 1.0f + (fGain - 1.0f) * fNormStrength;
  const FLOAT fDelta = (fTarget - fLastNormValue) / (FLOAT)(slBytes / 8);
  FLOAT fCurrent = fLastNormValue;
  for (SLONG i = 0; i < ctSums; i++) {
    // the SSE conversion rounds as llrintf does in the default mode, without the library call
    const SQUAD ll = _mm_cvtss_si64(_mm_set_ss((FLOAT)GetSum(pub, i) * fCurrent));
    PutSample(pub, i, (SLONG)Clamped(ll, (SQUAD)-32767, (SQUAD)32767));
    fCurrent += fDelta;
    if ((fDelta > 0.0f && fCurrent > fTarget) || (fDelta < 0.0f && fCurrent < fTarget)) {
      fCurrent = fTarget;
    }
  }
  fLastNormValue = fCurrent;
  _pfSoundProfile->StopTimer(CSoundProfile::PTI_NORMALIZE);
}

void CopyMixerBuffer_stereo(SLONG slSrcOffset, void *pDstBuffer, SLONG slBytes)
{
  if (slBytes < 4) {
    return;
  }
  memcpy(pDstBuffer, (UBYTE *)pvMixerBuffer + slSrcOffset, slBytes);
}

// Nothing calls it: output is always stereo.
void CopyMixerBuffer_mono(SLONG slSrcOffset, void *pDstBuffer, SLONG slBytes)
{
  if (slBytes < 4) {
    return;
  }
  const SWORD *pswSrc = (const SWORD *)((UBYTE *)pvMixerBuffer + slSrcOffset);
  SWORD *pswDst = (SWORD *)pDstBuffer;
  for (SLONG i = 0; i < slBytes / 4; i++) {
    pswDst[i] = pswSrc[2 * i];
  }
}
