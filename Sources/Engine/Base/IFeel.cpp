/*
 * Drives a force-feedback mouse through function pointers looked up at run time in an outside
 * wrapper library. IFeel_InitDevice opens the library, fills the pointers and creates the device;
 * IFeel_DeleteDevice undoes these steps in reverse order. The remaining calls into the wrapper
 * test their pointer first, so they may be made with no device open. The project file is looked up
 * by the product name the wrapper reports, so the device should be open before that.
 */
#include <Engine/Base/IFeel.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/DynamicLoader.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/VirtualFileSystem.h>

#include <cstdio>
#include <cstring>

CDynamicLoader *_hLib = NULL;

BOOL (*immCreateDevice)(void *&hInstance, void *&hWnd) = NULL;
void (*immDeleteDevice)(void) = NULL;
BOOL (*immProductName)(char *strName, int ctSize) = NULL;
BOOL (*immLoadFile)(const char *strFile) = NULL;
void (*immUnloadFile)(void) = NULL;
void (*immPlayEffect)(const char *strEffect) = NULL;
void (*immStopEffect)(const char *strEffect) = NULL;
void (*immChangeGain)(const FLOAT fGain) = NULL;

// The shell names these apart from their variables; declared when a device starts.
static CShellDeclarations _sdsIFeel;
SHELL_SYMBOL(_sdsIFeel, "void inp_IFeelGainChange(INDEX);", &ifeel_GainChange);
FLOAT ifeel_fGain = 1.0f;
SHELL_SYMBOL(_sdsIFeel, "persistent user FLOAT inp_fIFeelGain post:inp_IFeelGainChange;", &ifeel_fGain);
INDEX ifeel_bEnabled = 0;
SHELL_SYMBOL(_sdsIFeel, "const user INDEX sys_bIFeelEnabled;", &ifeel_bEnabled);

static void UnbindAll(void)
{
  immCreateDevice = NULL;
  immDeleteDevice = NULL;
  immProductName = NULL;
  immLoadFile = NULL;
  immUnloadFile = NULL;
  immPlayEffect = NULL;
  immStopEffect = NULL;
  immChangeGain = NULL;
}

// The target variable's type picks the cast, so its declaration must match the library's function
// exactly.
template<class Function>
static void Bind(Function &pfn, const char *strSymbol)
{
  pfn = reinterpret_cast<Function>(_hLib->FindSymbol(strSymbol));
}

static CTFileName ExpandedWrapperName(void)
{
  CTFileName fnmExpanded;
  ExpandFilePath(EXPAND_READ | EXPAND_NOARCHIVES, CTString("Bin/ImmWrapper.dll"), fnmExpanded);
  return fnmExpanded;
}

BOOL IFeel_InitDevice(void *&hInstance, void *&hWnd)
{
  _pShell->DeclareSymbols(_sdsIFeel);
  // Binding happens only further down, so this reaches a device just when an earlier call has left
  // one open.
  if (immChangeGain != NULL) {
    immChangeGain(ifeel_fGain);
  }

  CTFileName fnmWrapper = ExpandedWrapperName();
  // A wrapper already open is kept as it is and the caller gets FALSE; IFeel_DeleteDevice has to
  // come before a fresh start.
  if (_hLib != NULL) {
    return FALSE;
  }
  _hLib = CDynamicLoader::GetInstance(fnmWrapper.str_String);
  const char *strError = _hLib->GetError();
  // A library that fails to open still yields a loader object, and the failure shows in its error
  // text. The text is printed before the loader that supplied it is deleted.
  if (strError != NULL) {
    CPrintF("Error loading ImmWraper.dll.\n\tIFeel disabled\nError: %s\n", strError);
    delete _hLib;
    _hLib = NULL;
    return FALSE;
  }

  Bind(immCreateDevice, "Imm_CreateDevice");
  Bind(immDeleteDevice, "Imm_DeleteDevice");
  Bind(immProductName, "Imm_GetProductName");
  Bind(immLoadFile, "Imm_LoadFile");
  Bind(immUnloadFile, "immUnloadFile");
  Bind(immPlayEffect, "Imm_PlayEffect");
  Bind(immStopEffect, "Imm_StopEffect");
  Bind(immChangeGain, "Imm_ChangeGain");

  if (immCreateDevice == NULL) {
    return FALSE;
  }
  if (immCreateDevice(hInstance, hWnd)) {
    CPrintF("IFeel mouse '%s' initialized\n", IFeel_GetProductName().str_String);
    ifeel_bEnabled = 1;
    return TRUE;
  }
  CPrintF("IFeel mouse not found.\n");
  IFeel_DeleteDevice();
  return FALSE;
}

void IFeel_DeleteDevice(void)
{
  // The device is closed while the library's code is still loaded, and the pointers are cleared
  // before the library goes, so none is left pointing into it.
  if (immDeleteDevice != NULL) {
    immDeleteDevice();
  }
  UnbindAll();
  delete _hLib;
  _hLib = NULL;
}

CTString IFeel_GetProductName(void)
{
  if (immProductName == NULL) {
    return "";
  }
  char strName[1024];
  if (!immProductName(strName, sizeof(strName))) {
    return "";
  }
  // the wrapper is no part of the game: a name it leaves unterminated ends with the buffer
  strName[sizeof(strName) - 1] = 0;
  return strName;
}

CTString IFeel_GetProjectFileName(void)
{
  CTString strDevice = IFeel_GetProductName();
  CTString strTable;
  try {
    strTable.Load_t(CTString(CTFileName::convertFromWin32("Data\\IFeel.txt")));
  } catch (char *strError) {
    CPrintF("%s\n", strError);
    // Without the table the result is empty, not the built-in default.
    return "";
  }

  CTString strDefault = "Data\\Default.ifr";
  // both fields survive a line that does not scan, as the scan leaves them untouched
  char strDeviceField[257] = "";
  char strProjectField[257] = "";
  CTString strRest = strTable;
  for (INDEX iLine = 0; iLine < 1000; iLine++) {
    CTString strLine = strRest;
    strLine.OnlyFirstLine();
    // A remainder with no line break left equals its own first line, which ends the search; that
    // line was already scanned in the pass before.
    if (strLine == strRest) {
      break;
    }
    // the first line is a heading, never an entry
    strRest.TrimLeft(strlen(strRest.str_String) - strlen(strLine.str_String) - 1);
    // This scans the line after the one just cut off. Each field stops at 256 characters, which
    // leaves room for the terminator.
    sscanf(strRest.str_String, "\"%256[^\"]\" \"%256[^\"]\"", strDeviceField, strProjectField);
    // A Default entry replaces the built-in name without ending the search, so a later entry for
    // the device itself still wins.
    if (strcmp(strDeviceField, "Default") == 0) {
      strDefault = strProjectField;
    }
    if (strDevice == strDeviceField) {
      return strProjectField;
    }
  }
  CPrintF("No project file specified for device '%s'.\nUsing default project file\n", strDevice.str_String);
  return strDefault;
}

BOOL IFeel_LoadFile(CTFileName fnmFile)
{
  CTFileName fnmExpanded;
  ExpandFilePath(EXPAND_READ | EXPAND_NOARCHIVES, fnmFile, fnmExpanded);
  if (immLoadFile == NULL) {
    return FALSE;
  }
  if (immLoadFile(fnmExpanded.str_String)) {
    CPrintF("IFeel project file '%s' loaded\n", fnmFile.str_String);
    return TRUE;
  }
  CPrintF("Error loading IFeel project file '%s'\n", fnmFile.str_String);
  return FALSE;
}

void IFeel_UnloadFile(void)
{
  if (immUnloadFile != NULL) {
    immUnloadFile();
  }
}

void IFeel_PlayEffect(const char *strEffectName)
{
  IFeel_ChangeGain(ifeel_fGain);
  if (immPlayEffect != NULL) {
    immPlayEffect(strEffectName);
  }
}

void IFeel_StopEffect(const char *strEffectName)
{
  if (immStopEffect != NULL) {
    immStopEffect(strEffectName);
  }
}

void IFeel_ChangeGain(FLOAT fGain)
{
  if (immChangeGain != NULL) {
    immChangeGain(fGain);
  }
}

void ifeel_GainChange(void *pvArgs)
{
  (void)pvArgs;
  IFeel_ChangeGain(ifeel_fGain);
}
