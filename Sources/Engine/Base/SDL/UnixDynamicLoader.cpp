#include <Engine/Base/SDL/UnixDynamicLoader.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/FileSystem.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Base/SDL/GameDirectory.h>

#include <dlfcn.h>
#include <link.h>
#include <cstring>

// The Ogg Vorbis decoder always comes from the system; Debian's runtime package ships it only
// under its versioned name.
static const char *const _strVorbisPrefix = "libvorbisfile";
static const char *const _strVorbisVersioned = "libvorbisfile.so.3";

static BOOL IsVorbisLibrary(const CTFileName &fnm)
{
  return strncmp(fnm.FileName().str_String, _strVorbisPrefix, strlen(_strVorbisPrefix)) == 0;
}

CDynamicLoader *CDynamicLoader::GetInstance(const char *strLibName)
{
  return new CUnixDynamicLoader(strLibName);
}

CTFileName CDynamicLoader::ConvertLibNameToPlatform(const char *strLibName)
{
  CTFileName fnm = CTString(CTFileName::convertFromWin32(strLibName));
  CTString strBase = fnm.FileName();
  const char *strPrefix = strncmp(strBase.str_String, "lib", 3) == 0 ? "" : "lib";
  CTString strPlatform = fnm.FileDir() + strPrefix + strBase + ".so";
  return CTString(CTFileName::convertFromWin32(strPlatform.str_String));
}

CUnixDynamicLoader::CUnixDynamicLoader(const char *strLibName)
  : udl_hLibrary(NULL), udl_pstrError(NULL)
{
  // no name opens the running program itself, as dlopen does
  if (strLibName == NULL) {
    DoOpen(NULL);
    return;
  }
  CTFileName fnmLib = ConvertLibNameToPlatform(strLibName);

  // a bare name is looked for beside the executable before the system's library paths
  if (fnmLib.FileDir() == "" && _pFileSystem != NULL) {
    char strExeDir[1024];
    _pFileSystem->GetExecutablePath(strExeDir, sizeof(strExeDir));
    CTFileName fnmExeDir = CTString(strExeDir);
    DoOpen((fnmExeDir.FileDir() + fnmLib).str_String);
    if (udl_hLibrary != NULL) {
      return;
    }
  }
  DoOpen(fnmLib.str_String);
  if (udl_hLibrary == NULL && IsVorbisLibrary(fnmLib)) {
    DoOpen(_strVorbisVersioned);
  }
}

CUnixDynamicLoader::~CUnixDynamicLoader(void)
{
  delete udl_pstrError;
  udl_pstrError = NULL;
  if (udl_hLibrary != NULL) {
    dlclose(udl_hLibrary);
    udl_hLibrary = NULL;
  }
}

void CUnixDynamicLoader::DoOpen(const char *strPath)
{
  if (strPath == NULL) {
    udl_hLibrary = dlopen(NULL, RTLD_LAZY | RTLD_GLOBAL);
    SetError();
    return;
  }
  CTFileName fnmPath = CTString(CTFileName::convertFromWin32(strPath));
  // a system installation keeps its libraries in the library directory found at start-up
  // (and the mod's below it), whatever directory was asked for
  if (!IsVorbisLibrary(fnmPath) && _pShell != NULL && _pShell->GetINDEX("sys_iSysPath") == 1) {
    CTString strLib = _fnmModLibPath + _fnmMod + fnmPath.FileName() + fnmPath.FileExt();
    fnmPath = CTString(CTFileName::convertFromWin32(strLib.str_String));
  }
  udl_hLibrary = dlopen(fnmPath.str_String, RTLD_LAZY | RTLD_GLOBAL);
  SetError();
}

void *CUnixDynamicLoader::FindSymbol(const char *strSymbol)
{
  if (udl_hLibrary == NULL) {
    return NULL;
  }
  void *pvSymbol = dlsym(udl_hLibrary, strSymbol);
  SetError();
  return pvSymbol;
}

// dlsym on a library's handle also searches the libraries it depends on, the C library among
// them: a name given by data must be checked to lie in the library itself.
BOOL CUnixDynamicLoader::IsDefinedHere(void *pvSymbol)
{
  if (udl_hLibrary == NULL || pvSymbol == NULL) {
    return FALSE;
  }
  struct link_map *plmLibrary = NULL;
  if (dlinfo(udl_hLibrary, RTLD_DI_LINKMAP, &plmLibrary) != 0 || plmLibrary == NULL) {
    dlerror();
    return FALSE;
  }
  Dl_info dli;
  struct link_map *plmSymbol = NULL;
  if (dladdr1(pvSymbol, &dli, (void **)&plmSymbol, RTLD_DL_LINKMAP) == 0) {
    return FALSE;
  }
  return plmSymbol == plmLibrary;
}

const char *CUnixDynamicLoader::GetError(void)
{
  return udl_pstrError != NULL ? udl_pstrError->str_String : NULL;
}

void CUnixDynamicLoader::SetError(void)
{
  const char *strError = dlerror();
  delete udl_pstrError;
  udl_pstrError = NULL;
  if (strError != NULL) {
    // the error may quote a symbol name that came from a data file
    CPrintF("CUnixDynamicLoader error: %s\n", RemoteText(strError).str_String);
    udl_pstrError = new CTString(strError);
  }
}
