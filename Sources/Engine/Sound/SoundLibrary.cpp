#include <Engine/Sound/SoundLibrary.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/IFeel.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Base/Translation.h>
#include <Engine/Engine.h>
#include <Engine/Network/Network.h>
#include <Engine/Sound/SoundData.h>
#include <Engine/Sound/SoundDecoder.h>
#include <Engine/Sound/SoundMixer.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/Sound/SoundProfile.h>

#include <SDL.h>

#include <cmath>

CSoundLibrary *_pSound = NULL;

// The sound library's shell symbols, declared by Init in this order; each setting's default is
// its load-time value.
static CShellDeclarations _sdsSound;
static void SndPostFunc(void *pvValue);
SHELL_FUNCTION(_sdsSound, "", void, SndPostFunc, (INDEX));
SHELL_SETTING(_sdsSound, "           user ", INDEX, snd_bMono, 0);
SHELL_SETTING(_sdsSound, "persistent user ", FLOAT, snd_fEarsDistance, 0.2f);
SHELL_SETTING(_sdsSound, "persistent user ", FLOAT, snd_fDelaySoundSpeed, 1e10f);
SHELL_SETTING(_sdsSound, "persistent user ", FLOAT, snd_fDopplerSoundSpeed, 330.0f);
SHELL_SETTING(_sdsSound, "persistent user ", FLOAT, snd_fPanStrength, 0.1f);
SHELL_SETTING(_sdsSound, "persistent user ", FLOAT, snd_fLRFilter, 3.0f);
SHELL_SETTING(_sdsSound, "persistent user ", FLOAT, snd_fBFilter, 5.0f);
SHELL_SETTING(_sdsSound, "persistent user ", FLOAT, snd_fUFilter, 1.0f);
SHELL_SETTING(_sdsSound, "persistent user ", FLOAT, snd_fDFilter, 3.0f);
SHELL_SETTING(_sdsSound, "persistent user ", FLOAT, snd_fSoundVolume, 1.0f);
SHELL_SETTING(_sdsSound, "persistent user ", FLOAT, snd_fMusicVolume, 1.0f);
SHELL_SETTING(_sdsSound, "persistent user ", FLOAT, snd_fNormalizer, 0.9f);
SHELL_SETTING(_sdsSound, "persistent user ", FLOAT, snd_tmMixAhead, 0.2f, " post:SndPostFunc");
SHELL_SETTING(_sdsSound, "persistent user ", INDEX, snd_iInterface, 2, " post:SndPostFunc");
SHELL_SETTING(_sdsSound, "persistent user ", INDEX, snd_iDevice, -1, " post:SndPostFunc");
SHELL_SETTING(_sdsSound, "persistent user ", INDEX, snd_iFormat, 3, " post:SndPostFunc");
// declared for saved settings; nothing reads them
static SHELL_SETTING(_sdsSound, "persistent user ", INDEX, snd_iMaxExtraChannels, 32);
static SHELL_SETTING(_sdsSound, "persistent user ", INDEX, snd_iMaxOpenRetries, 3);
static SHELL_SETTING(_sdsSound, "persistent user ", FLOAT, snd_tmOpenFailDelay, 0.5f);
static SHELL_SETTING(_sdsSound, "persistent user ", FLOAT, snd_fEAXPanning, 0.0f);
SHELL_SETTING(_sdsSound, "persistent user ", CTString, snd_strDeviceName, "");

ULONG sdl_audio_device = 0;
UBYTE *sdl_backbuffer = NULL;
INDEX sdl_backbuffer_allocation = 0;
INDEX sdl_backbuffer_pos = 0;
INDEX sdl_backbuffer_remain = 0;
UBYTE sdl_silence = 0;
FLOAT _fLastNormalizeValue = 1.0f;

static BOOL _bMuted = FALSE;
// what the last SetFormat applied; 1234 means never
static FLOAT _tmLastMixAhead = 1234;
static INDEX _iLastFormat = 1234;
static INDEX _iLastDevice = 1234;
static INDEX _iLastAPI = 1234;

template<class Type>
static Type Clamped(Type x, Type tMin, Type tMax)
{
  // a value that is no number goes to the minimum
  return !(x >= tMin) ? tMin : (x > tMax ? tMax : x);
}

// The sound data of a node of the library's list.
static CSoundData &DataOfNode(CListNode &ln)
{
  return *(CSoundData *)((UBYTE *)&ln - offsetof(CSoundData, sd_Node));
}

// The sound object of a node of a data's playing list.
static CSoundObject &ObjectOfNode(CListNode &ln)
{
  return *(CSoundObject *)((UBYTE *)&ln - offsetof(CSoundObject, so_Node));
}

void CSoundTimerHandler::HandleTimer(void)
{
  _pSound->MixSounds();
}

CSoundLibrary::CSoundLibrary(void)
{
  CTSingleLock slTimer(&_pTimer->tm_csHandlers, TRUE);
  CTSingleLock slSound(this, TRUE);
  cs_iIndex = 3000;
  sl_ctWaveDevices = 0;
  sl_ulReserved0 = 0;
  sl_ulReserved1 = 0;
  sl_pvSpareBuffer = NULL;
  sl_EsfFormat = SF_NONE;
  sl_SwfeFormat = WAVEFORMATEX();
  sl_pslMixerBuffer = NULL;
  sl_pswDecodeBuffer = NULL;
  sl_slMixerBufferSize = 0;
  sl_slDecodeBufferSize = 0;
}

CSoundLibrary::~CSoundLibrary(void)
{
  CTSingleLock slTimer(&_pTimer->tm_csHandlers, TRUE);
  CTSingleLock slSound(this, TRUE);
  Clear();
  CSoundDecoder::EndPlugins();
  if (sl_thTimerHandler.th_Node.IsLinked()) {
    _pTimer->RemHandler(&sl_thTimerHandler);
  }
}

void CSoundLibrary::Init(void)
{
  CTSingleLock slTimer(&_pTimer->tm_csHandlers, TRUE);
  CTSingleLock slSound(this, TRUE);
  _pShell->DeclareSymbols(_sdsSound);
  if (_bDedicatedServer) {
    CPrintF(TRANS("Dedicated server; not initializing sound.\n"));
    return;
  }
  CPrintF(TRANS("Initializing sound...\n"));
  SetFormat(SF_NONE, FALSE);
  // no setting has been applied yet: the first assignment of a device setting opens the device
  _tmLastMixAhead = 1234;
  _iLastFormat = _iLastDevice = _iLastAPI = 1234;
  CSoundDecoder::InitPlugins();

  // without SDL's audio the count is -1, printed as SDL gives it
  sl_ctWaveDevices = SDL_GetNumAudioDevices(0);
  CPrintF(TRANS("  Detected devices: %d\n"), sl_ctWaveDevices);
  for (INDEX iDevice = 0; iDevice < sl_ctWaveDevices; iDevice++) {
    const char *strDevice = SDL_GetAudioDeviceName(iDevice, 0);
    CPrintF(TRANS("    device %d: %s\n"), iDevice, strDevice != NULL ? strDevice : "");
  }
  CPrintF("\n");
}

// After any assignment of a device setting: a changed (clamped) setting reopens the device.
static void SndPostFunc(void * /*pvValue*/)
{
  snd_tmMixAhead = Clamped(snd_tmMixAhead, 0.1f, 0.9f);
  snd_iFormat = Clamped(snd_iFormat, 0, 3);
  snd_iDevice = Clamped(snd_iDevice, -1, 15);
  snd_iInterface = Clamped(snd_iInterface, 0, 2);
  if (!(snd_tmMixAhead == _tmLastMixAhead) || snd_iFormat != _iLastFormat || snd_iDevice != _iLastDevice
   || snd_iInterface != _iLastAPI) {
    _pSound->SetFormat((CSoundLibrary::SoundFormat)snd_iFormat, TRUE);
  }
}

// Opens the device for the library's wave format, with the ring of four device buffers and
// the mixing buffers. FALSE when SDL cannot open it.
static BOOL StartUp_SDLaudio(CSoundLibrary &sl)
{
  CPrintF("SDL audio initialization ...\n");
  const INDEX iRate = sl.sl_SwfeFormat.nSamplesPerSec;
  SDL_AudioSpec desired;
  SDL_zero(desired);
  desired.freq = iRate;
  desired.format = AUDIO_S16LSB;
  desired.channels = 2;
  desired.samples = iRate <= 11025 ? 512 : (iRate <= 22050 ? 1024 : (iRate <= 44100 ? 2048 : 4096));
  desired.callback = &sdl_audio_callback;
  desired.userdata = &sl;
  SDL_AudioSpec obtained;
  SDL_zero(obtained);
  const char *strDevice = snd_strDeviceName == "" ? NULL : snd_strDeviceName.str_String;
  sdl_audio_device = SDL_OpenAudioDevice(strDevice, 0, &desired, &obtained, 0);
  if (sdl_audio_device == 0) {
    CPrintF("SDL_OpenAudioDevice() error: %s\n", SDL_GetError());
    return FALSE;
  }

  // the device starts paused: no callback runs before it is unpaused below
  SDL_LockAudioDevice(sdl_audio_device);
  sdl_silence = obtained.silence;
  sdl_backbuffer_allocation = obtained.size * 4;
  sdl_backbuffer = (UBYTE *)AllocMemory(sdl_backbuffer_allocation);
  sdl_backbuffer_pos = 0;
  sdl_backbuffer_remain = 0;
  SDL_UnlockAudioDevice(sdl_audio_device);

  STUBBED_AT("Report actual SDL device name?", "Sources/Engine/Sound/SoundLibrary", 270);
  CPrintF("  opened device: %s\n", "SDL audio stream");
  CPrintF("  %dHz, %dbit, %s\n", obtained.freq, (int)SDL_AUDIO_BITSIZE(obtained.format),
          SDL_GetCurrentAudioDriver());

  // B: the mix-ahead in 16-bit stereo bytes, always grown to the next multiple of 1024
  SLONG slBytes = (SLONG)(2.0 * 16.0 * (DOUBLE)ceilf((FLOAT)iRate * snd_tmMixAhead) * 0.125);
  slBytes += 1024 - (slBytes % 1024);
  sl.sl_slMixerBufferSize = slBytes;
  sl.sl_slDecodeBufferSize = slBytes * ((iRate + 44099) / iRate);
  CPrintF("  parameters: %d Hz, %d bit, stereo, mix-ahead: %gs\n", iRate, 16, snd_tmMixAhead);
  CPrintF("  output buffers: %d x %d bytes\n", 2, obtained.size);
  CPrintF("  mpx decode: %d bytes\n", sl.sl_slDecodeBufferSize);

  // MixSounds fills all free ring space in one pass, which at short mix-ahead times is more
  // than B: the buffers hold at least a full ring (a streamed object steps at most 8 frames a
  // frame), plus the guard frame of decoded data.
  const SLONG slRingFrames = sdl_backbuffer_allocation / 4;
  const SLONG slMixerBytes = 2 * slBytes > 2 * sdl_backbuffer_allocation ? 2 * slBytes : 2 * sdl_backbuffer_allocation;
  const SLONG slDecodeBytes = sl.sl_slDecodeBufferSize + 4 > slRingFrames * 8 * 4 + 4
                            ? sl.sl_slDecodeBufferSize + 4 : slRingFrames * 8 * 4 + 4;
  sl.sl_pslMixerBuffer = (SLONG *)AllocMemory(slMixerBytes);
  sl.sl_pswDecodeBuffer = (SWORD *)AllocMemory(slDecodeBytes);
  SDL_PauseAudioDevice(sdl_audio_device, 0);
  return TRUE;
}

// Pauses the objects of every data, reopens the device and reloads what was converted for the
// old rate, then lets the objects play on.
CSoundLibrary::SoundFormat CSoundLibrary::SetFormat(CSoundLibrary::SoundFormat EsfNew, BOOL bReport)
{
  if (_bDedicatedServer) {
    sl_EsfFormat = SF_NONE;
    return SF_NONE;
  }
  CTSingleLock slTimer(&_pTimer->tm_csHandlers, TRUE);
  CTSingleLock slSound(this, TRUE);

  FOREACHINLIST(CSoundData, sd_Node, sl_ClhAwareList, itsd) {
    itsd->PausePlayingObjects();
  }
  sl_EsfFormat = EsfNew;
  ClearLibrary();
  _fLastNormalizeValue = 1.0f;
  if (bReport) {
    CPrintF(TRANS("Setting sound format ...\n"));
  }

  if (EsfNew == SF_NONE) {
    if (bReport) {
      CPrintF(TRANS("  (no sound)\n"));
    }
  } else {
    static const ULONG aulRates[4] = {0, 11025, 22050, 44100};
    sl_SwfeFormat.wFormatTag = WAVE_FORMAT_PCM;
    sl_SwfeFormat.nChannels = 2;
    sl_SwfeFormat.wBitsPerSample = 16;
    sl_SwfeFormat.nBlockAlign = 4;
    sl_SwfeFormat.nSamplesPerSec = aulRates[EsfNew];
    sl_SwfeFormat.nAvgBytesPerSec = aulRates[EsfNew] * 4;
    sl_SwfeFormat.cbSize = 0;
    snd_iInterface = Clamped(snd_iInterface, 0, 2);
    snd_tmMixAhead = Clamped(snd_tmMixAhead, 0.1f, 0.9f);
    snd_iDevice = 0;

    const BOOL bOpened = StartUp_SDLaudio(*this);
    if (bReport) {
      CPrintF("\n");
    }
    if (bOpened) {
      switch (sl_SwfeFormat.nSamplesPerSec) {
        case 11025: sl_EsfFormat = SF_11025_16; break;
        case 22050: sl_EsfFormat = SF_22050_16; break;
        case 44100: sl_EsfFormat = SF_44100_16; break;
        default: FatalError(Translate("ETRSUnknown sound format", 4));
      }
      _pTimer->AddHandler(&sl_thTimerHandler);
    } else {
      sl_EsfFormat = SF_NONE;
    }
  }

  _tmLastMixAhead = snd_tmMixAhead;
  _iLastFormat = snd_iFormat;
  _iLastDevice = snd_iDevice;
  _iLastAPI = snd_iInterface;

  // data converted for the old rate is read again for the new one; streamed data decodes at
  // play time and stays as it is
  CListHead lhOld;
  lhOld.MoveList(sl_ClhAwareList);
  while (!lhOld.IsEmpty()) {
    CSoundData &sd = DataOfNode(lhOld.RemHead());
    if (sd.sd_ulFlags & SDF_STREAMING) {
      sl_ClhAwareList.AddTail(sd.sd_Node);
    } else {
      try {
        sd.Reload();
      } catch (char *strError) {
        CPrintF("%s\n", strError);
      }
      // a data that failed to load again stays known, without samples
      if (!sd.sd_Node.IsLinked()) {
        sl_ClhAwareList.AddTail(sd.sd_Node);
      }
    }
    sd.ResumePlayingObjects();
  }
  return sl_EsfFormat;
}

// The device is paused before the ring goes: SDL pauses under the device's lock, so the callback
// is done with the ring and runs no more; the ring leaves the callback's reach under that lock
// too, so that even a callback of a driver that ignores the pause copies nothing out of it.
void CSoundLibrary::ClearLibrary(void)
{
  if (_bDedicatedServer) {
    return;
  }
  CTSingleLock slTimer(&_pTimer->tm_csHandlers, TRUE);
  CTSingleLock slSound(this, TRUE);
  if (sl_thTimerHandler.th_Node.IsLinked()) {
    _pTimer->RemHandler(&sl_thTimerHandler);
  }
  sl_ulReserved0 = 0;
  sl_ulReserved1 = 0;
  if (sdl_audio_device != 0) {
    SDL_PauseAudioDevice(sdl_audio_device, 1);
    SDL_LockAudioDevice(sdl_audio_device);
  }
  UBYTE *pubRing = sdl_backbuffer;
  sdl_backbuffer = NULL;
  sdl_backbuffer_allocation = 0;
  sdl_backbuffer_pos = 0;
  sdl_backbuffer_remain = 0;
  if (sdl_audio_device != 0) {
    SDL_UnlockAudioDevice(sdl_audio_device);
  }
  FreeMemory(pubRing);
  FreeMemory(sl_pslMixerBuffer);
  sl_pslMixerBuffer = NULL;
  FreeMemory(sl_pswDecodeBuffer);
  sl_pswDecodeBuffer = NULL;
  if (sdl_audio_device != 0) {
    SDL_CloseAudioDevice(sdl_audio_device);
    sdl_audio_device = 0;
  }
  FreeMemory(sl_pvSpareBuffer);
  sl_pvSpareBuffer = NULL;
}

void CSoundLibrary::Clear(void)
{
  if (_bDedicatedServer) {
    return;
  }
  CTSingleLock slTimer(&_pTimer->tm_csHandlers, TRUE);
  CTSingleLock slSound(this, TRUE);
  FOREACHINLIST(CSoundData, sd_Node, sl_ClhAwareList, itsd) {
    // a stopped object leaves the playing list: step past it first
    CListNode *pln = &itsd->sd_ClhLinkList.IterationHead();
    while (!pln->IsTailMarker()) {
      CSoundObject &so = ObjectOfNode(*pln);
      pln = &pln->Succ();
      so.Stop();
    }
    itsd->ClearBuffer();
  }
  ClearLibrary();
  _fLastNormalizeValue = 1.0f;
}

// The engine mutes before long operations; the ring is emptied, so the device plays silence
// until the next frame's UpdateSounds.
void CSoundLibrary::Mute(void)
{
  IFeel_StopEffect(NULL);
  if (_bDedicatedServer) {
    return;
  }
  if (sdl_audio_device != 0) {
    SDL_LockAudioDevice(sdl_audio_device);
  }
  _bMuted = TRUE;
  sdl_backbuffer_pos = 0;
  sdl_backbuffer_remain = 0;
  if (sdl_audio_device != 0) {
    SDL_UnlockAudioDevice(sdl_audio_device);
  }
}

void CSoundLibrary::UpdateSounds(void)
{
  if (_bDedicatedServer) {
    return;
  }
  _bMuted = FALSE;
  CTSingleLock slSound(this, TRUE);
  _pfSoundProfile->IncrementAveragingCounter();
  _pfSoundProfile->StartTimer(CSoundProfile::PTI_UPDATESOUNDS);

  FOREACHINLIST(CSoundData, sd_Node, sl_ClhAwareList, itsd) {
    FOREACHINLIST(CSoundObject, so_Node, itsd->sd_ClhLinkList, itso) {
      itso->Update3DEffects();
    }
  }
  FOREACHINLIST(CSoundData, sd_Node, sl_ClhAwareList, itsd) {
    // an ended object leaves the list: step past it first
    CListNode *pln = &itsd->sd_ClhLinkList.IterationHead();
    while (!pln->IsTailMarker()) {
      CSoundObject &so = ObjectOfNode(*pln);
      pln = &pln->Succ();
      if (so.so_slFlags & SPF_PLAYING) {
        so.so_sp = so.so_spNew;
        if (!(so.so_slFlags & SPF_PREPARED)) {
          so.PrepareSound();
          so.so_slFlags |= SPF_PREPARED;
        }
      } else {
        // it keeps its data and the reference on it until it plays again
        so.so_Node.Remove();
      }
    }
  }
  while (!sl_lhActiveListeners.IsEmpty()) {
    sl_lhActiveListeners.RemHead();
  }
  _pfSoundProfile->StopTimer(CSoundProfile::PTI_UPDATESOUNDS);
}

// Fills the free part of the ring, under the device's lock, in at most two copies.
void CSoundLibrary::MixSounds(void)
{
  if (_bDedicatedServer) {
    return;
  }
  CTSingleLock slSound(this, TRUE);
  if (sl_EsfFormat == SF_NONE || _bMuted) {
    return;
  }
  _pfSoundProfile->StartTimer(CSoundProfile::PTI_MIXSOUNDS);
  SDL_LockAudioDevice(sdl_audio_device);
  const SLONG slFree = sdl_backbuffer_allocation - sdl_backbuffer_remain;
  if (slFree <= 0) {
    SDL_UnlockAudioDevice(sdl_audio_device);
    _pfSoundProfile->StopTimer(CSoundProfile::PTI_MIXSOUNDS);
    return;
  }
  _pfSoundProfile->IncrementCounter(CSoundProfile::PCI_MIXINGS);
  ResetMixer(sl_pslMixerBuffer, slFree);

  // a local pause counts only on the machine that runs the game
  // (a library mixing before the network library exists hears no pause)
  BOOL bGamePaused = FALSE;
  if (_pNetwork != NULL) {
    bGamePaused = _pNetwork->IsPaused() || (_pNetwork->nl_bServing && _pNetwork->GetLocalPause());
  }
  FOREACHINLIST(CSoundData, sd_Node, sl_ClhAwareList, itsd) {
    FOREACHINLIST(CSoundObject, so_Node, itsd->sd_ClhLinkList, itso) {
      const ULONG ulFlags = itso->so_slFlags;
      if ((ulFlags & (SPF_PLAYING | SPF_PREPARED)) == (SPF_PLAYING | SPF_PREPARED) && !(ulFlags & SPF_PAUSED)
       && (!bGamePaused || (ulFlags & SPF_NONGAME))) {
        MixSound(itso);
      }
    }
  }

  snd_fNormalizer = Clamped(snd_fNormalizer, 0.0f, 1.0f);
  NormalizeMixerBuffer(snd_fNormalizer, slFree, _fLastNormalizeValue);

  INDEX iWrite = sdl_backbuffer_pos + sdl_backbuffer_remain;
  if (iWrite > sdl_backbuffer_allocation) {
    iWrite -= sdl_backbuffer_allocation;
  }
  const SLONG slFirst = Clamped(sdl_backbuffer_allocation - iWrite, (SLONG)0, slFree);
  CopyMixerBuffer_stereo(0, sdl_backbuffer + iWrite, slFirst);
  sdl_backbuffer_remain += slFirst;
  if (slFirst < slFree) {
    CopyMixerBuffer_stereo(slFirst, sdl_backbuffer, slFree - slFirst);
    sdl_backbuffer_remain += slFree - slFirst;
  }
  SDL_UnlockAudioDevice(sdl_audio_device);
  _pfSoundProfile->StopTimer(CSoundProfile::PTI_MIXSOUNDS);
}

void CSoundLibrary::Listen(CSoundListener &sl)
{
  if (_bDedicatedServer) {
    return;
  }
  if (sl.sli_lnInActiveListeners.IsLinked()) {
    sl.sli_lnInActiveListeners.Remove();
  }
  sl_lhActiveListeners.AddTail(sl.sli_lnInActiveListeners);
}

void CSoundLibrary::AddSoundAware(CSoundData &sd)
{
  if (_bDedicatedServer) {
    return;
  }
  sl_ClhAwareList.AddTail(sd.sd_Node);
}

void CSoundLibrary::RemoveSoundAware(CSoundData &sd)
{
  if (_bDedicatedServer) {
    return;
  }
  sd.sd_Node.Remove();
}

BOOL CSoundLibrary::SetEnvironment(INDEX /*iEnvType*/, FLOAT /*fEnvSize*/)
{
  return FALSE;
}

// SDL's audio thread, under SDL's device lock: copies what is mixed and pads with silence.
void sdl_audio_callback(void * /*pvUserData*/, UBYTE *pubStream, int iLength)
{
  INDEX iDone = 0;
  INDEX ctCopy = Clamped(sdl_backbuffer_allocation - sdl_backbuffer_pos, 0, sdl_backbuffer_remain);
  ctCopy = ctCopy < iLength ? ctCopy : iLength;
  if (ctCopy > 0) {
    memcpy(pubStream, sdl_backbuffer + sdl_backbuffer_pos, ctCopy);
    sdl_backbuffer_pos += ctCopy;
    sdl_backbuffer_remain -= ctCopy;
    iDone = ctCopy;
  }
  if (sdl_backbuffer_pos >= sdl_backbuffer_allocation) {
    sdl_backbuffer_pos = 0;
    ctCopy = Clamped(iLength - iDone, 0, sdl_backbuffer_remain);
    if (ctCopy > 0) {
      memcpy(pubStream + iDone, sdl_backbuffer, ctCopy);
      sdl_backbuffer_pos += ctCopy;
      sdl_backbuffer_remain -= ctCopy;
      iDone += ctCopy;
    }
  }
  if (iDone < iLength) {
    memset(pubStream + iDone, sdl_silence, iLength - iDone);
  }
}
