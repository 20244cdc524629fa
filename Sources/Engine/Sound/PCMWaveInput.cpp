#include <Engine/Sound/PCMWaveInput.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>

#include <cmath>
#include <cstring>

PCMWaveInput::PCMWaveInput(void)
{
  memset(&pwi_wfeInput, 0, sizeof(pwi_wfeInput));
  memset(&pwi_wfeDesired, 0, sizeof(pwi_wfeDesired));
  pwi_ulRiffLength = 0;
  pwi_ulDataLength = 0;
  pwi_bInfoLoaded = FALSE;
  pwi_bDataLoaded = FALSE;
  pwi_pswMemory = NULL;
  pwi_dRatio = 1.0;
}

/*------------------------------------------------------------------------------ headers */

template<class Type>
static Type ReadLE_t(CTStream *pstr)
{
  Type t;
  pstr->Read_t(&t, sizeof(t));
  return t;
}

// Bytes the stream holds after its position.
static SQUAD BytesLeft(CTStream *pstr)
{
  return (SQUAD)pstr->GetStreamSize() - pstr->GetPos_t();
}

// Skips a chunk's bytes; a size beyond the end is the stream's chunk-size error.
static void SkipChunk_t(CTStream *pstr, ULONG ulSize)
{
  if ((SQUAD)ulSize > BytesLeft(pstr)) {
    ThrowF_t(TRANS("Invalid chunk size %d"), (SLONG)ulSize);
  }
  pstr->Seek_t((SLONG)ulSize, CTStream::SEEKDIR_CURRENT);
}

WAVEFORMATEX PCMWaveInput::LoadInfo_t(CTStream *pstrInput)
{
  if (pwi_bInfoLoaded) {
    ThrowF_t("%s", Translate("ETRSPCM Wave Input: Info already loaded.", 4));
  }
  pstrInput->ExpectID_t("RIFF");
  pwi_ulRiffLength = ReadLE_t<ULONG>(pstrInput);
  pstrInput->ExpectID_t("WAVE");
  pstrInput->ExpectID_t("fmt ");
  const ULONG ulFormatSize = ReadLE_t<ULONG>(pstrInput);
  pwi_wfeInput.wFormatTag = ReadLE_t<SWORD>(pstrInput);
  pwi_wfeInput.nChannels = ReadLE_t<UWORD>(pstrInput);
  pwi_wfeInput.nSamplesPerSec = ReadLE_t<ULONG>(pstrInput);
  pwi_wfeInput.nAvgBytesPerSec = ReadLE_t<ULONG>(pstrInput);
  pwi_wfeInput.nBlockAlign = ReadLE_t<UWORD>(pstrInput);
  pwi_wfeInput.wBitsPerSample = ReadLE_t<UWORD>(pstrInput);
  pwi_wfeInput.cbSize = 0;
  if (ulFormatSize > 16) {
    SkipChunk_t(pstrInput, ulFormatSize - 16);
  }
  if (pstrInput->GetID_t() == CChunkID("fact")) {
    SkipChunk_t(pstrInput, ReadLE_t<ULONG>(pstrInput));
  } else {
    pstrInput->Seek_t(-4, CTStream::SEEKDIR_CURRENT);
  }
  pstrInput->ExpectID_t("data");
  pwi_ulDataLength = ReadLE_t<ULONG>(pstrInput);
  CheckWaveFormat_t(pwi_wfeInput, "PCM Wave Input (input)");
  pwi_bInfoLoaded = TRUE;
  return pwi_wfeInput;
}

void PCMWaveInput::CheckWaveFormat_t(WAVEFORMATEX wfeCheck, const char *strName)
{
  if (wfeCheck.wFormatTag != WAVE_FORMAT_PCM) {
    ThrowF_t(TRANS("%s: Invalid format tag, not a PCM Wave file!"), strName);
  }
  if (wfeCheck.wBitsPerSample != 8 && wfeCheck.wBitsPerSample != 16) {
    ThrowF_t(TRANS("%s: Unknown Bits Per Sample value!"), strName);
  }
  if (wfeCheck.nChannels != 1 && wfeCheck.nChannels != 2) {
    ThrowF_t(TRANS("%s: Invalid number of channels!"), strName);
  }
  // every length divides by the rate
  if (wfeCheck.nSamplesPerSec == 0) {
    ThrowF_t(TRANS("%s: Invalid sample rate!"), strName);
  }
}

/*------------------------------------------------------------------------------ lengths */

ULONG PCMWaveInput::GetDataLength(void) const
{
  return pwi_ulDataLength / (pwi_wfeInput.wBitsPerSample * pwi_wfeInput.nChannels / 8);
}

DOUBLE PCMWaveInput::GetSecondsLength(void) const
{
  return (DOUBLE)GetDataLength() / (DOUBLE)pwi_wfeInput.nSamplesPerSec;
}

ULONG PCMWaveInput::DetermineBufferSize(void) const
{
  return DetermineBufferSize(pwi_wfeInput);
}

// In double precision, exact for every 32-bit chunk length; a size past 32 bits (8-bit data doubles,
// a higher rate grows it) is given as 0xFFFFFFFF, never wrapped to a small one, so that a reader's
// bound refuses it.
ULONG PCMWaveInput::DetermineBufferSize(WAVEFORMATEX wfeDesired) const
{
  const DOUBLE dRatio = (DOUBLE)wfeDesired.nSamplesPerSec / (DOUBLE)pwi_wfeInput.nSamplesPerSec;
  const DOUBLE dSamples =
    ceil((DOUBLE)GetDataLength() * wfeDesired.wBitsPerSample * dRatio / pwi_wfeInput.wBitsPerSample);
  const DOUBLE dBytes = pwi_wfeInput.nChannels * (pwi_wfeInput.wBitsPerSample / 8) * dSamples;
  return dBytes >= 4294967295.0 ? 0xFFFFFFFFUL : (ULONG)dBytes;
}

ULONG PCMWaveInput::GetDataLength(WAVEFORMATEX wfeDesired) const
{
  return DetermineBufferSize(wfeDesired) / (wfeDesired.wBitsPerSample * wfeDesired.nChannels / 8);
}

/*------------------------------------------------------------------------------ samples */

// The input samples of the "data" chunk, read one at a time from the stream.
class CWaveSampleReader {
public:
  CWaveSampleReader(CTStream *pstr, INDEX iBits) : wsr_pstr(pstr), wsr_iBits(iBits) {}

  // The next sample as 24-bit offset binary: 8-bit samples are unsigned, 16-bit ones signed.
  ULONG Next_t(void)
  {
    UBYTE aub[2];
    wsr_pstr->Read_t(aub, wsr_iBits / 8);
    if (wsr_iBits == 8) {
      return (ULONG)aub[0] << 16;
    }
    const SWORD sw = (SWORD)(aub[0] | (aub[1] << 8));
    return (ULONG)((SLONG)sw * 256 + 8388608);
  }

private:
  CTStream *wsr_pstr;
  INDEX wsr_iBits;             // 8 or 16
};

void PCMWaveInput::WriteSample(ULONG ulSample)
{
  *pwi_pswMemory++ = (SWORD)(UWORD)((ulSample >> 8) ^ 0x8000);
}

void PCMWaveInput::LoadData_t(CTStream *pstrInput, SWORD *pswMemory, WAVEFORMATEX &wfeDesired)
{
  if (!pwi_bInfoLoaded) {
    ThrowF_t("%s", Translate("ETRSPCM Wave Input: Info not loaded.", 4));
  }
  if (pwi_bDataLoaded) {
    ThrowF_t("%s", Translate("ETRSPCM Wave Input: Data already loaded", 4));
  }
  CheckWaveFormat_t(wfeDesired, "PCM Wave Input (desired)");
  pwi_wfeDesired = wfeDesired;
  pwi_pswMemory = pswMemory;

  const DOUBLE dRatio = (DOUBLE)wfeDesired.nSamplesPerSec / (DOUBLE)pwi_wfeInput.nSamplesPerSec;
  if (dRatio == 1.0) {
    CopyData_t(pstrInput);
  } else if (dRatio < 1.0) {
    pwi_dRatio = 1.0 / dRatio;
    ShrinkData_t(pstrInput);
  } else {
    // raising the rate is not supported; the sound data lowers it only
    memset(pswMemory, 0, DetermineBufferSize(wfeDesired));
  }
  if (pwi_wfeInput.wBitsPerSample == 8) {
    wfeDesired.nBlockAlign *= 2;
  }
  pwi_bDataLoaded = TRUE;
}

void PCMWaveInput::CopyData_t(CTStream *pstrInput)
{
  const ULONG ctSamples = GetDataLength() * pwi_wfeInput.nChannels;
  CWaveSampleReader wsr(pstrInput, pwi_wfeInput.wBitsPerSample);
  for (ULONG i = 0; i < ctSamples; i++) {
    WriteSample(wsr.Next_t());
  }
}

// Each output sample is the mean of pwi_dRatio consecutive input samples of its channel, the
// input samples at the boundaries counting by the part of them that falls inside.
void PCMWaveInput::ShrinkData_t(CTStream *pstrInput)
{
  CWaveSampleReader wsr(pstrInput, pwi_wfeInput.wBitsPerSample);
  const INDEX ctChannels = pwi_wfeInput.nChannels;
  const DOUBLE dRatio = pwi_dRatio;
  DOUBLE adSum[2] = {0.0, 0.0};
  DOUBLE dLeft = dRatio;   // weight the current output sample still takes in
  const ULONG ctFrames = GetDataLength();
  for (ULONG iFrame = 0; iFrame < ctFrames; iFrame++) {
    DOUBLE adValue[2];
    for (INDEX iChannel = 0; iChannel < ctChannels; iChannel++) {
      adValue[iChannel] = (DOUBLE)wsr.Next_t();
    }
    if (dLeft < 1.0) {
      for (INDEX iChannel = 0; iChannel < ctChannels; iChannel++) {
        WriteSample((ULONG)(SLONG)((adSum[iChannel] + dLeft * adValue[iChannel]) / dRatio));
        adSum[iChannel] = adValue[iChannel] * (1.0 - dLeft);
      }
      dLeft = dRatio - (1.0 - dLeft);
    } else {
      for (INDEX iChannel = 0; iChannel < ctChannels; iChannel++) {
        adSum[iChannel] += adValue[iChannel];
      }
      dLeft -= 1.0;
    }
  }
  // without a single input frame there is no mean to write (and 0 / 0 is no sample)
  if (ctFrames == 0) {
    return;
  }
  for (INDEX iChannel = 0; iChannel < ctChannels; iChannel++) {
    WriteSample((ULONG)(SLONG)(adSum[iChannel] / (dRatio - dLeft)));
  }
}
