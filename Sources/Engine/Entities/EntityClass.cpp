#include <Engine/Entities/EntityClass.h>

#include <Engine/Base/DynamicLoader.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/RelativeNames.h>
#include <Engine/Base/FileSystem.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Base/SDL/GameDirectory.h>

#include <cstring>

// Libraries opened for entity classes stay open until the process ends: entities and events
// of their classes may outlive every class object. Their loaders are kept here, never freed.
struct OpenedLibrary {
  CDynamicLoader *ol_pdlLibrary;
  OpenedLibrary *ol_polNext;
};
static OpenedLibrary *_polOpenedLibraries = NULL;

CEntityClass::CEntityClass(void)
{
  ecl_pdlLibrary = NULL;
  ecl_pdecDLLClass = NULL;
}

CEntityClass::~CEntityClass(void)
{
  Clear();
}

void CEntityClass::Clear(void)
{
  // the library is never closed: entities and events of its classes may still be about
  ecl_pdecDLLClass = NULL;
  ecl_pdlLibrary = NULL;
  ecl_fnmLibrary = CTString("");
  CSerial::Clear();
}

// Class files are data: the library they name must be one of the game's, so a name that is
// absolute or climbs out with ".." is refused before anything is opened.
static BOOL IsInsideGame(const CTFileName &fnmPackage)
{
  return fnmPackage != "" && IsSafeRelativeName(fnmPackage);
}

void CEntityClass::Read_t(CTStream *istr)
{
  CTFileName fnmPackage;
  CTString strClassName;
  fnmPackage.ReadFromText_t(*istr, CTString("Package: "));
  strClassName.ReadFromText_t(*istr, CTString("Class: "));

  CTString strLibrary = fnmPackage.FileDir() + fnmPackage.FileName() + _strModExt + fnmPackage.FileExt();
  CTFileName fnmLibrary = CDynamicLoader::ConvertLibNameToPlatform(strLibrary.str_String);
  if (!IsInsideGame(fnmLibrary)) {
    ThrowF_t(Translate("ETRSCannot load DLL file '%s':\n%s"), fnmLibrary.str_String,
             Translate("ETRSthe library lies outside the game's library directories"));
  }
  CTFileName fnmExpanded;
  INDEX iExpanded = ExpandFilePath(EXPAND_READ, fnmLibrary, fnmExpanded);
  // an archive entry cannot be opened as a library, and its bare name would send the loader
  // through the system's library paths
  if (iExpanded == EXPANDED_ARCHIVE || iExpanded == EXPANDED_MODARCHIVE || fnmExpanded == "") {
    ThrowF_t(Translate("ETRSCannot load DLL file '%s':\n%s"), fnmLibrary.str_String,
             Translate("ETRSthe library must be a file of the game's library directories"));
  }

  CDynamicLoader *pdl = CDynamicLoader::GetInstance(fnmExpanded.str_String);
  if (pdl->GetError() != NULL) {
    CTString strError = pdl->GetError();
    delete pdl;
    ThrowF_t(Translate("ETRSCannot load DLL file '%s':\n%s"), fnmExpanded.str_String, strError.str_String);
  }
  CDLLEntityClass *pdec = static_cast<CDLLEntityClass *>(pdl->FindSymbol((strClassName + "_DLLClass").str_String));
  if (pdec == NULL) {
    delete pdl;
    ThrowF_t(Translate("ETRSClass '%s' not found in entity class package file '%s'"), strClassName.str_String,
             fnmExpanded.str_String);
  }
  _polOpenedLibraries = new OpenedLibrary{pdl, _polOpenedLibraries};
  ecl_pdlLibrary = pdl;
  ecl_fnmLibrary = fnmLibrary;
  ecl_pdecDLLClass = pdec;
}

void CEntityClass::Write_t(CTStream *ostr)
{
  (void)ostr;
}

BOOL CEntityClass::IsAutoFreed(void)
{
  return FALSE;
}

INDEX CEntityClass::GetUsedMemory(void)
{
  return 0;
}
