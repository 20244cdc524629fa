// The host's one sound. A script plays a file with ZV_PlaySound(file, play flags), places the
// listener with zv_fListenerX, zv_fListenerY and zv_fListenerZ and gives a 3D sound its falloff,
// hot spot, volume and pitch with ZV_Set3DSound; the listener faces the default way (x right,
// y up, z backward), stands still, hears at volume 1 and filters nothing of its own.

#include "HostSound.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Engine/Sound/SoundObject.h>

static CShellDeclarations _sdsHostSound;
static SHELL_SETTING(_sdsHostSound, "user ", FLOAT, zv_fListenerX, 0.0f);
static SHELL_SETTING(_sdsHostSound, "user ", FLOAT, zv_fListenerY, 0.0f);
static SHELL_SETTING(_sdsHostSound, "user ", FLOAT, zv_fListenerZ, 0.0f);

static CSoundObject *_psoHost = NULL;
static CSoundListener _sliHost;

static void ZV_PlaySound(const CTString &strFile, INDEX iFlags)
{
  if (_psoHost == NULL) {
    return;
  }
  try {
    _psoHost->Play_t(CTFileName(CTString(CTFileName::convertFromWin32(strFile))), (ULONG)iFlags);
  } catch (char *strError) {
    CPrintF("%s\n", strError);
  }
}
SHELL_FUNCTION(_sdsHostSound, "user ", void, ZV_PlaySound, (CTString, INDEX));

static void ZV_StopSound(void)
{
  if (_psoHost != NULL) {
    _psoHost->Stop();
  }
}
SHELL_FUNCTION(_sdsHostSound, "user ", void, ZV_StopSound, (void));

static void ZV_Set3DSound(FLOAT fFalloff, FLOAT fHotSpot, FLOAT fVolume, FLOAT fPitch)
{
  if (_psoHost != NULL) {
    _psoHost->Set3DParameters(fFalloff, fHotSpot, fVolume, fPitch);
  }
}
SHELL_FUNCTION(_sdsHostSound, "user ", void, ZV_Set3DSound, (FLOAT, FLOAT, FLOAT, FLOAT));

void HostSound_Declare(void)
{
  _psoHost = new CSoundObject;
  _pShell->DeclareSymbols(_sdsHostSound);
}

// The sound library opens its device at the first assignment of one of its device settings. The
// format assigned its own value is that first assignment unless the saved settings or a step made
// one already, which leaves the device as it is: "snd_iFormat=0;" keeps a game silent.
void HostSound_Open(void)
{
  _pShell->Execute("snd_iFormat = snd_iFormat;");
}

void HostSound_Frame(void)
{
  _sliHost.sli_vPosition = FLOAT3D(zv_fListenerX, zv_fListenerY, zv_fListenerZ);
  _sliHost.sli_mRotation.Identity();
  _sliHost.sli_vSpeed = FLOAT3D(0.0f, 0.0f, 0.0f);
  _sliHost.sli_fVolume = 1.0f;
  _sliHost.sli_fFilter = 0.0f;
  _sliHost.sli_penEntity = NULL;
  _sliHost.sli_iEnvironmentType = 0;
  _sliHost.sli_fEnvironmentSize = 0.0f;
  _pSound->Listen(_sliHost);
}

void HostSound_End(void)
{
  delete _psoHost;
  _psoHost = NULL;
  if (_sliHost.sli_lnInActiveListeners.IsLinked()) {
    _sliHost.sli_lnInActiveListeners.Remove();
  }
}
