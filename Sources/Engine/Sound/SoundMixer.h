#pragma once
// The sound mixer: turns the playing sound objects into 16-bit stereo output, one timer pass at
// a time. ResetMixer clears a buffer of 32-bit stereo sums, MixSound adds one object into it
// (linear interpolation, a one-pole low-pass per channel, a volume ramp per output frame and an
// inter-aural phase shift), NormalizeMixerBuffer turns the sums into saturated 16-bit samples
// with an optional automatic gain, and CopyMixerBuffer_stereo copies them into the device ring.
//
// The inner loops work in fixed point on 16-bit lanes: positions in 16.16, interpolation
// weights of 15 bits, filters and volumes as 16-bit factors taken with the high half of the
// product. Their working state lives in the file-level variables below, set up by MixSound.

#include <Engine/Base/Types.h>

class CSoundData;
class CSoundObject;

ENGINE_API void ResetMixer(SLONG *pslBuffer, SLONG slBufferSize);  // slBufferSize bytes of 16-bit stereo output
ENGINE_API void MixSound(CSoundObject *pso);                        // one object added into the sums
ENGINE_API void MixMono_asm(CSoundObject *pso);                     // the inner loop of mono sources
ENGINE_API void MixStereo_asm(CSoundObject *pso);                   // the inner loop of stereo sources
ENGINE_API void NormalizeMixerBuffer(FLOAT fNormStrength, SLONG slBytes, FLOAT &fLastNormValue); // sums to 16 bits, in place
ENGINE_API void CopyMixerBuffer_stereo(SLONG slSrcOffset, void *pDstBuffer, SLONG slBytes); // converted bytes out
ENGINE_API void CopyMixerBuffer_mono(SLONG slSrcOffset, void *pDstBuffer, SLONG slBytes);   // left samples out

// The mixing state of the pass and of the object being mixed.
ENGINE_API extern void *pvMixerBuffer;            // per output frame a 32-bit left and right sum
ENGINE_API extern SLONG slMixerBufferSize;        // output frames to mix in this pass
ENGINE_API extern SLONG slMixerBufferSampleRate;  // output rate in Hz
ENGINE_API extern CSoundData *psd;                // the data being mixed
ENGINE_API extern SWORD *pswSrcBuffer;            // its samples (or the decode buffer), plus the guard frame
ENGINE_API extern SLONG slSoundBufferSize;        // source frames the positions wrap at
ENGINE_API extern FLOAT fSoundSampleRate;         // source rate × pitch
ENGINE_API extern FLOAT fStep, fLeftStep, fRightStep; // source frames per output frame
ENGINE_API extern FLOAT fLeftOfs, fRightOfs;      // source position of each output channel, in frames
ENGINE_API extern FLOAT fPhase;                   // target phase shift in seconds, right ahead when positive
ENGINE_API extern FLOAT fOfsDelta;                // accumulated right-minus-left position difference
ENGINE_API extern SLONG slLeftVolume, slRightVolume; // 16.16, integer part 0..32767
ENGINE_API extern SLONG mmVolumeGain[2];          // per-output-frame volume increments, left then right
ENGINE_API extern SLONG slLeftFilter, slRightFilter; // 0..32767, 32767 no filtering
ENGINE_API extern SLONG slLastLeftSample, slLastRightSample; // filter state, 16-bit values
ENGINE_API extern SQUAD fixLeftOfs, fixRightOfs;  // the positions in 16.16 while the loop runs
ENGINE_API extern SQUAD mmLeftStep, mmRightStep;  // the steps in 16.16
ENGINE_API extern SQUAD mmSurroundFactor;         // 0xFFFF with SPF_SURROUND, else 0
ENGINE_API extern BOOL bNotLoop;                  // the object does not loop
ENGINE_API extern BOOL bEndOfSound;               // a non-looping source ran past its end
