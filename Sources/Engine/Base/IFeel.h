#pragma once
// Force feedback through an outside wrapper library for force-feedback mice. The engine opens
// the wrapper at the host's request and binds eight functions; without the wrapper or without
// a device every call does nothing. Which effect project file belongs to which device is read
// from "Data\IFeel.txt".

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>

class CDynamicLoader;

ENGINE_API extern CDynamicLoader *_hLib;        // the opened wrapper, or NULL

// The wrapper's functions, NULL while unbound.
ENGINE_API extern BOOL (*immCreateDevice)(void *&hInstance, void *&hWnd);
ENGINE_API extern void (*immDeleteDevice)(void);
ENGINE_API extern BOOL (*immProductName)(char *strName, int ctSize);
ENGINE_API extern BOOL (*immLoadFile)(const char *strFile);
ENGINE_API extern void (*immUnloadFile)(void);
ENGINE_API extern void (*immPlayEffect)(const char *strEffect);
ENGINE_API extern void (*immStopEffect)(const char *strEffect);  // NULL name: every effect
ENGINE_API extern void (*immChangeGain)(const FLOAT fGain);

ENGINE_API extern FLOAT ifeel_fGain;            // effect strength, inp_fIFeelGain
ENGINE_API extern INDEX ifeel_bEnabled;         // a device was initialised, sys_bIFeelEnabled

ENGINE_API BOOL IFeel_InitDevice(void *&hInstance, void *&hWnd); // open the wrapper and the device
ENGINE_API void IFeel_DeleteDevice(void);                       // close the device and the wrapper
ENGINE_API CTString IFeel_GetProductName(void);                 // device name, or ""
ENGINE_API CTString IFeel_GetProjectFileName(void);             // the device's project file
ENGINE_API BOOL IFeel_LoadFile(CTFileName fnmFile);             // load a project file into the wrapper
ENGINE_API void IFeel_UnloadFile(void);                         // unload it
ENGINE_API void IFeel_PlayEffect(const char *strEffectName);    // at the current gain
ENGINE_API void IFeel_StopEffect(const char *strEffectName);    // NULL stops every effect
ENGINE_API void IFeel_ChangeGain(FLOAT fGain);                  // for the device; ifeel_fGain unchanged
ENGINE_API void ifeel_GainChange(void *pvArgs);                 // post-change hook of inp_fIFeelGain
