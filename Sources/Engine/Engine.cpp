/*
 * Start-up and shut-down of the engine's global singletons, with the system report in between.
 * ZE_InitEngine opens the file system and console first, creates the stocks and libraries, writes
 * the platform and processor facts into the sys_ variables, declares the shell symbols and then
 * initializes input, graphics and sound. The game id steers the run: it selects the editor flag
 * and decides whether a network library remains. ZE_LoadDefaultFonts is a separate call after
 * start-up, because start-up resets both font pointers. ZE_EndEngine depends on its order, since
 * fonts, stocks and libraries still use one another while they go.
 */
#include <Engine/Engine.h>

#include <Engine/Base/CRCTable.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/FileSystem.h>
#include <Engine/Base/IFeel.h>
#include <Engine/Base/Input.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Base/ShellBuiltins.h>
#include <Engine/Base/Statistics_internal.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/Unzip.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Base/SDL/GameDirectory.h>
#include <Engine/Base/SDL/SDLEvents.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/Font.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/GfxProfile.h>
#include <Engine/Models/ModelProfile.h>
#include <Engine/Network/NetworkProfile.h>
#include <Engine/Physics/PhysicsProfile.h>
#include <Engine/Rendering/RenderProfile.h>
#include <Engine/Sound/SoundProfile.h>
#include <Engine/World/WorldEditingProfile.h>
#include <Engine/Math/ObjectSector.h>
#include <Engine/Network/Network.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Engine/Templates/Stock_CAnimData.h>
#include <Engine/Templates/Stock_CAnimSet.h>
#include <Engine/Templates/Stock_CEntityClass.h>
#include <Engine/Templates/Stock_CMesh.h>
#include <Engine/Templates/Stock_CModelData.h>
#include <Engine/Templates/Stock_CShader.h>
#include <Engine/Templates/Stock_CSkeleton.h>
#include <Engine/Templates/Stock_CSoundData.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include <cpuid.h>
#include <cstring>

BOOL _bDedicatedServer = FALSE;
// If the host leaves this empty, ZE_InitEngine writes the default name into it, so later readers
// see the name really used.
CTString _strLogFile;
CTString _strEngineBuild;
BOOL _bWorldEditorApp = FALSE;
BOOL _bNeedPretouch = FALSE;
FLOAT _fPlayerFOVAdjuster = 1.0f;
// Both fonts stay NULL until ZE_LoadDefaultFonts runs, and ZE_EndEngine tests for that, so a run
// without fonts shuts down normally.
CFontData *_pfdDisplayFont = NULL;
CFontData *_pfdConsoleFont = NULL;

// The start-up shell symbols, declared by ZE_InitEngine in this order. The system report
// (sys_) is read through the shell only.
static CShellDeclarations _sdsEngine;
SHELL_SETTING(_sdsEngine, "user ", INDEX, con_bNoWarnings, 0);
SHELL_SETTING(_sdsEngine, "user ", INDEX, wld_bFastObjectOptimization, 1);
SHELL_SETTING(_sdsEngine, "user ", FLOAT, mth_fCSGEpsilon, 1.0f);
SHELL_SETTING(_sdsEngine, "persistent user ", INDEX, fil_bPreferZips, 0);
static SHELL_SETTING(_sdsEngine, "user const ", CTString, sys_strOS, "", "    ");
static SHELL_SETTING(_sdsEngine, "user const ", INDEX, sys_iOSMajor, 0, "    ");
static SHELL_SETTING(_sdsEngine, "user const ", INDEX, sys_iOSMinor, 0, "    ");
static SHELL_SETTING(_sdsEngine, "user const ", INDEX, sys_iOSBuild, 0, "    ");
static SHELL_SETTING(_sdsEngine, "user const ", CTString, sys_strOSMisc, "");
static SHELL_SETTING(_sdsEngine, "user const ", CTString, sys_strCPUVendor, "");
static SHELL_SETTING(_sdsEngine, "user const ", INDEX, sys_iCPUType, 0, "       ");
static SHELL_SETTING(_sdsEngine, "user const ", INDEX, sys_iCPUFamily, 0, "     ");
static SHELL_SETTING(_sdsEngine, "user const ", INDEX, sys_iCPUModel, 0, "      ");
static SHELL_SETTING(_sdsEngine, "user const ", INDEX, sys_iCPUStepping, 0, "   ");
static SHELL_SETTING(_sdsEngine, "user const ", INDEX, sys_bCPUHasMMX, 0, "     ");
static SHELL_SETTING(_sdsEngine, "user const ", INDEX, sys_bCPUHasCMOV, 0, "    ");
static SHELL_SETTING(_sdsEngine, "user const ", INDEX, sys_iCPUMHz, 0, "        ");
static SHELL_SETTING(_sdsEngine, "user const ", INDEX, sys_iRAMPhys, 0);
static SHELL_SETTING(_sdsEngine, "user const ", INDEX, sys_iRAMSwap, 0);
static SHELL_SETTING(_sdsEngine, "user const ", INDEX, sys_iHDDSize, 0);
static SHELL_SETTING(_sdsEngine, "user const ", INDEX, sys_iHDDFree, 0);
static SHELL_SETTING(_sdsEngine, "user const ", CTString, sys_strModName, "");
static SHELL_SETTING(_sdsEngine, "user const ", CTString, sys_strModExt, "");
SHELL_SETTING(_sdsEngine, "user const ", INDEX, sys_iGameBits, 0, "    ");
SHELL_SETTING(_sdsEngine, "user const ", INDEX, sys_iSysPath, 0, "    ");
// Makes the clean-up below callable from the shell by name.
SHELL_FUNCTION(_sdsEngine, "user ", void, FreeUnusedStock, (void));
// a copy: the typed setters ignore const, and the timer's constant lies in read-only memory
static FLOAT _fTickQuantum = CTimer::TickQuantum;
SHELL_SYMBOL(_sdsEngine, "user const FLOAT fTickQuantum;", &_fTickQuantum);

// Entity classes first: they hold the models, sounds and textures of their components.
void FreeUnusedStock(void)
{
  // Freeing a class gives back its uses of other resources, so those can already count as unused
  // when their own stocks are swept further down. With the classes last, they would stay until the
  // next call.
  _pEntityClassStock->FreeUnused();
  _pModelStock->FreeUnused();
  _pSoundStock->FreeUnused();
  _pTextureStock->FreeUnused();
  _pAnimStock->FreeUnused();
}

static void PlatformIdentification(void)
{
  CPrintF(TranslateConst("Examining underlying OS...\n", 0));
  STUBBED_AT("Use some Gestalt replacement, or whatever", "Sources/Engine/Engine", 481);
  sys_iOSMajor = 10;
  sys_iOSMinor = 6;
  sys_iOSBuild = 0;
  sys_strOS = "Mac OS X";
  sys_strOSMisc = "Mac OS";
  CPrintF(TranslateConst("  Type: %s\n", 0), sys_strOS.str_String);
  CPrintF(TranslateConst("  Version: %d.%d.%d\n", 0), sys_iOSMajor, sys_iOSMinor, sys_iOSBuild);
  CPrintF("\n");
}

// The vendor text (13 characters with its end), the signature and the standard feature flags.
static void GetCPUID(char *strVendor, ULONG &ulSignature, ULONG &ulFeatures)
{
  unsigned int uiA = 0, uiB = 0, uiC = 0, uiD = 0;
  // Twelve characters are filled in below, so the thirteenth zero ends the text. If the query
  // fails, the caller gets an empty vendor and a zero signature, which ReportCPU takes as no
  // detection.
  memset(strVendor, 0, 13);
  ulSignature = 0;
  ulFeatures = 0;
  if (!__get_cpuid(0, &uiA, &uiB, &uiC, &uiD)) {
    return;
  }
  // The vendor text comes in the register order B, D, C: "Genu", "ineI" and "ntel" make
  // "GenuineIntel".
  memcpy(strVendor + 0, &uiB, 4);
  memcpy(strVendor + 4, &uiD, 4);
  memcpy(strVendor + 8, &uiC, 4);
  // Query 0 left the highest supported query number in uiA, so query 1 is made only where it
  // exists. The call then overwrites uiA with the signature.
  if (uiA >= 1 && __get_cpuid(1, &uiA, &uiB, &uiC, &uiD)) {
    ulSignature = uiA;
    ulFeatures = uiD;
  }
}

// The processor report of the start-up log; sets the processor constants of the shell.
static void ReportCPU(const char *strVendor, ULONG ulSignature, ULONG ulFeatures)
{
  CPrintF(TranslateConst("Detecting CPU...\n", 0));
  // Leaves before any processor constant is set and before the MMX test, so a machine that could
  // not be identified is not stopped by FatalError.
  if (ulSignature == 0) {
    CPrintF(TranslateConst("  (No CPU detection in this binary.)\n", 0));
    CPrintF("\n");
    return;
  }
  // Each field is cut out of the signature by shift and mask. For 0x306A9 the type is 0, the
  // family 6, the model 10 and the stepping 9. The extended family and model bits higher up are
  // not added in.
  INDEX iType = (ulSignature >> 12) & 3;
  INDEX iFamily = (ulSignature >> 8) & 15;
  INDEX iModel = (ulSignature >> 4) & 15;
  INDEX iStepping = ulSignature & 15;
  BOOL bMMX = (ulFeatures & (1UL << 23)) != 0;
  BOOL bCMOV = (ulFeatures & (1UL << 15)) != 0;
  // Reads the timer, so _pTimer must exist before this function is called. The log rounds the
  // value while the shell constant cuts it: 2999.7 is printed as 3000 and stored as 2999.
  DOUBLE dMHz = (DOUBLE)_pTimer->tm_llCounterFrequency / 1000000.0;

  CPrintF(TranslateConst("  Vendor: %s\n", 0), strVendor);
  CPrintF(TranslateConst("  Type: %d, Family: %d, Model: %d, Stepping: %d\n", 0), iType, iFamily, iModel, iStepping);
  CPrintF(TranslateConst("  MMX : %s\n", 0), bMMX ? Translate("ETRSYes") : Translate("ETRSNo"));
  CPrintF(TranslateConst("  CMOV: %s\n", 0), bCMOV ? Translate("ETRSYes") : Translate("ETRSNo"));
  CPrintF(TranslateConst("  Clock: %.0fMHz\n", 0), dMHz);

  sys_strCPUVendor = strVendor;
  sys_iCPUType = iType;
  sys_iCPUFamily = iFamily;
  sys_iCPUModel = iModel;
  sys_iCPUStepping = iStepping;
  sys_bCPUHasMMX = bMMX ? 1 : 0;
  sys_bCPUHasCMOV = bCMOV ? 1 : 0;
  sys_iCPUMHz = (INDEX)dMHz;
  // Tested last, so that the log and the shell constants already describe the processor when the
  // run is stopped.
  if (!bMMX) {
    FatalError(Translate("ETRSMMX support required but not present!"));
  }
  CPrintF("\n");
}

void ZE_InitEngine(const char *strArgv0, CTString strGameID)
{
  ZE_RegisterMessageCodes();

  // The substitute name goes to the file system only. strGameID itself stays empty, and that is
  // what later drops the network library.
  _pFileSystem = CFileSystem::GetInstance(strArgv0, strGameID == "" ? "UnknownGame" : strGameID.str_String);
  if (strGameID == "ZelkorEditor") {
    _bWorldEditorApp = TRUE;
  }
  SetupApplicationDirectories();

  _pConsole = new CConsole;
  if (_strLogFile == "") {
    _strLogFile = "ZelkorVrem";
  }
  // A portable installation logs beside the application, any other in the user's directory. With
  // the default name the file is ZelkorVrem.log.
  CTString strLog = (_bPortableVersion ? CTString(_fnmApplicationPath) : CTString(_fnmUserDir)) + _strLogFile + ".log";
  _pConsole->Initialize(CTFileName::convertFromWin32(strLog.str_String), 90, 512);

  _pAnimStock = new CStock_CAnimData;
  _pTextureStock = new CStock_CTextureData;
  _pSoundStock = new CStock_CSoundData;
  _pModelStock = new CStock_CModelData;
  _pEntityClassStock = new CStock_CEntityClass;
  _pMeshStock = new CStock_CMesh;
  _pSkeletonStock = new CStock_CSkeleton;
  _pAnimSetStock = new CStock_CAnimSet;
  _pShaderStock = new CStock_CShader;

  _pShell = new CShell;
  _pShell->Initialize();
  // Must precede ReportCPU, which reads the counter frequency from it.
  _pTimer = new CTimer(TRUE);
  // The libraries are only constructed here. Input, graphics and sound are initialized further
  // down, once the shell symbols are declared.
  _pGfx = new CGfxLibrary;
  _pSound = new CSoundLibrary;
  _pInput = new CInput;
  _pNetwork = new CNetworkLibrary;
  CRCT_Init();

  // Gives "10000.10" after the text. A translation has to keep both number places, in this order.
  _strEngineBuild.PrintF(Translate("ETRSZelkorEngine Build: %d.%d"), 10000, 10);
  CPrintF(TranslateConst("--- Zelkor Engine Startup ---\n", 0));
  CPrintF("  %s\n\n", _strEngineBuild.str_String);

  SetupGameDirectories(strGameID);
  CPrintF(TranslateConst("Executable: %s\n", 0), strExePath);
  CPrintF(TranslateConst("Assumed engine data directory: %s\n", 0), _fnmApplicationPath.str_String);
  CPrintF(TranslateConst("Assumed mods library directory: %s\n", 0), _fnmModLibPath.str_String);
  CPrintF("\n");

  PlatformIdentification();
  char strVendor[13];
  ULONG ulSignature, ulFeatures;
  GetCPUID(strVendor, ulSignature, ulFeatures);
  ReportCPU(strVendor, ulSignature, ulFeatures);

  ReportGlobalMemoryStatus();
  sys_iRAMPhys = 1;
  sys_iRAMSwap = 1;
  zip_csLock.cs_iIndex = -1;
  sys_iHDDSize = 1;
  sys_iHDDFree = 1;

  _pShell->DeclareSymbols(_sdsEngine);

  InitStreams();
  // Copied after InitStreams, so the shell shows the mod name and extension as they stand once the
  // streams are set up.
  sys_strModName = _strModName;
  sys_strModExt = _strModExt;

  _pInput->Initialize();
  _pGfx->Init();
  _pSound->Init();

  if (strGameID != "") {
    _pNetwork->Init(strGameID);
    // a game that cannot load its player class cannot run: better to stop here than later
    try {
      // The class is released at once: only the success of the load matters here.
      CEntityClass *pec = _pEntityClassStock->Obtain_t(CTString(CTFileName::convertFromWin32("Classes\\Player.ecl")));
      _pEntityClassStock->Release(pec);
    } catch (char *strError) {
      FatalError(Translate("ETRSCannot initialize classes:\n%s"), strError);
    }
  } else {
    // Without a game id there is no network library for the rest of the run, so code that may run
    // in such a host must test _pNetwork before using it.
    delete _pNetwork;
    _pNetwork = NULL;
  }

  _pfdDisplayFont = NULL;
  _pfdConsoleFont = NULL;
  CPrintF(Translate("ETRS\nWARNING: Gamma, brightness and contrast are not adjustable!\n\n"));
}

// Takes the pointer by reference and clears it, so later steps see that the object is gone.
// Deleting NULL does nothing, which makes objects that were never created, and a repeated
// shut-down, harmless.
template<class Type>
static void DeleteSingleton(Type *&p)
{
  delete p;
  p = NULL;
}

void ZE_EndEngine(void)
{
  // The fonts outlive the stocks and the timer, and a stock leaves the objects still in use to
  // their users; a texture freed after the timer is gone cannot be cleared. So the fonts hand
  // their texture back now, and the texture stock frees it with the rest.
  if (_pfdDisplayFont != NULL) {
    _pfdDisplayFont->Clear();
  }
  if (_pfdConsoleFont != NULL) {
    _pfdConsoleFont->Clear();
  }

  // The same order as in FreeUnusedStock: classes give back their components while the stocks of
  // those components still exist.
  DeleteSingleton(_pEntityClassStock);
  DeleteSingleton(_pModelStock);
  DeleteSingleton(_pSoundStock);
  DeleteSingleton(_pTextureStock);
  DeleteSingleton(_pAnimStock);
  DeleteSingleton(_pMeshStock);
  DeleteSingleton(_pSkeletonStock);
  DeleteSingleton(_pAnimSetStock);
  DeleteSingleton(_pShaderStock);

  CRCT_Clear();

  // the network and sound libraries unregister their timer handlers as they go: before the timer
  DeleteSingleton(_pNetwork);
  DeleteSingleton(_pInput);
  DeleteSingleton(_pSound);
  DeleteSingleton(_pGfx);
  DeleteSingleton(_pTimer);
  // From the timer on, the order mirrors start-up: timer, shell, console and file system were
  // created in the opposite sequence.
  DeleteSingleton(_pShell);
  DeleteSingleton(_pConsole);
  DeleteSingleton(_pFileSystem);

  EndStreams();
  _sfStats.Clear();
  // The profile forms are emptied but not deleted, so their pointers stay valid.
  CProfileForm *const appfProfiles[] = {_pfGfxProfile, _pfModelProfile, _pfSoundProfile, _pfNetworkProfile,
                                         _pfRenderProfile, _pfWorldEditingProfile, _pfPhysicsProfile};
  for (CProfileForm *ppf : appfProfiles) {
    ppf->Clear();
  }

  // Only the font objects are left to delete. Their textures went back at the top, while the
  // texture stock and the timer still existed.
  DeleteSingleton(_pfdDisplayFont);
  DeleteSingleton(_pfdConsoleFont);
  IFeel_DeleteDevice();
}

// A run nobody watches gets the error on its standard error instead of a box (FatalError).
void ZE_LoadDefaultFonts(void)
{
  _pfdDisplayFont = new CFontData;
  _pfdConsoleFont = new CFontData;
  try {
    // Both loads share one try block, so a failure of the first font skips the second and reports
    // the first error.
    _pfdDisplayFont->Load_t(CTString(CTFileName::convertFromWin32("Fonts\\Display3-narrow.fnt")));
    _pfdConsoleFont->Load_t(CTString(CTFileName::convertFromWin32("Fonts\\Console1.fnt")));
  } catch (char *strError) {
    FatalError(Translate("ETRSError loading font: %s."), strError);
  }
  // Set after loading, so these spacings hold whatever Load_t stored in the fonts.
  _pfdDisplayFont->fd_pixCharSpacing = 0;
  _pfdDisplayFont->fd_pixLineSpacing = 1;
  _pfdConsoleFont->fd_pixCharSpacing = -1;
  _pfdConsoleFont->fd_pixLineSpacing = 1;
  _pfdConsoleFont->fd_bFixedWidth = TRUE;
}

void ZE_UpdateWindowHandle(void *hwndMain)
{
  (void)hwndMain;
}

void ZE_PretouchIfNeeded(void)
{
  _bNeedPretouch = FALSE;
}
