#include <Engine/Entities/EntityClass.h>

#include <Engine/Base/DynamicLoader.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileSystem.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Base/SDL/GameDirectory.h>
#include <Engine/Base/CRCTable.h>
#include <Engine/Network/Network.h>
#include <Engine/Templates/Stock_CEntityClass.h>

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

CEntityClass::CEntityClass(CDLLEntityClass *pdecDLLClass)
{
  ecl_pdlLibrary = NULL;
  ecl_pdecDLLClass = pdecDLLClass;
}

CEntityClass::~CEntityClass(void)
{
  Clear();
}

void CEntityClass::Clear(void)
{
  if (ecl_pdlLibrary != NULL) {
    ecl_pdecDLLClass->dec_OnEndClass();
    ReleaseComponents();
  }
  // the library is never closed: entities and events of its classes may still be about
  ecl_pdecDLLClass = NULL;
  ecl_pdlLibrary = NULL;
  ecl_fnmLibrary = CTString("");
}

void CEntityClass::Read_t(CTStream *istr)
{
  CTFileName fnmPackage;
  CTString strClassName;
  fnmPackage.ReadFromText_t(*istr, CTString("Package: "));
  strClassName.ReadFromText_t(*istr, CTString("Class: "));

  const CTString strPackage = fnmPackage.FileDir() + fnmPackage.FileName() + _strModExt + fnmPackage.FileExt();
  // a copy: the conversions share one buffer, and the platform's name is converted once more
  const CTString strLibrary(CTFileName::convertFromWin32(strPackage.str_String));
  CTFileName fnmLibrary = CDynamicLoader::ConvertLibNameToPlatform(strLibrary.str_String);
  CTFileName fnmExpanded;
  const char *strRefused = CDynamicLoader::ExpandGameLibrary(fnmLibrary, EXPAND_READ, fnmExpanded);
  if (strRefused != NULL) {
    ThrowF_t(Translate("ETRSCannot load DLL file '%s':\n%s"), fnmLibrary.str_String, strRefused);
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

  // a failure leaves the class half loaded: whoever discards it ends it through Clear
  {
    CPrecachingScope ps;
    ObtainComponents_t();
  }
  pdec->dec_OnInitClass();
}

void CEntityClass::ObtainComponents_t(void)
{
  CDLLEntityClass *pdec = ecl_pdecDLLClass;
  for (INDEX i = 0; i < pdec->dec_ctComponents; i++) {
    CEntityComponent &ec = pdec->dec_aecComponents[i];
    // classes always come along, so that a class's classes are there when it makes entities;
    // other resources wait for their first use unless the policy wants everything now
    if (gam_iPrecachePolicy <= 1 && ec.ec_ectType != ECT_CLASS) {
      continue;
    }
    try {
      ec.Obtain_t();
    } catch (char *) {
      if (gam_iPrecachePolicy == 3) {
        throw;
      }
    }
    // a class that names itself (a projectile that launches projectiles) holds no use of itself,
    // or it would never be freed
    if (ec.ec_ectType == ECT_CLASS && ec.ec_pvData == this) {
      MarkUnused();
    }
  }
}

void CEntityClass::ReleaseComponents(void)
{
  CDLLEntityClass *pdec = ecl_pdecDLLClass;
  for (INDEX i = 0; i < pdec->dec_ctComponents; i++) {
    CEntityComponent &ec = pdec->dec_aecComponents[i];
    if (ec.ec_ectType == ECT_CLASS && ec.ec_pvData == this) {
      ec.ec_pvData = NULL;
      continue;
    }
    ec.Release();
  }
}

CEntity *CEntityClass::New(void)
{
  CEntity *pen = ecl_pdecDLLClass->dec_New();
  MarkUsed();
  pen->en_pecClass = this;
  pen->SetDefaultProperties();
  return pen;
}

void CEntityClass::AddReference(void)
{
  MarkUsed();
}

void CEntityClass::RemReference(void)
{
  // the game world is emptied after the stocks at shut-down
  if (_pEntityClassStock != NULL) {
    _pEntityClassStock->Release(this);
  }
}

void CEntityClass::AddToCRCTable(void)
{
  if (CRCT_IsFileAdded(GetName())) {
    return;
  }
  CRCT_AddFile_t(GetName(), 0);
  CRCT_AddFile_t(ecl_fnmLibrary, 0);
}

void CEntityClass::CheckClassProperties(void)
{
}

CEntityProperty *CEntityClass::PropertyForName(const CTString &strPropertyName)
{
  return ecl_pdecDLLClass->PropertyForName(strPropertyName);
}

CEntityProperty *CEntityClass::PropertyForTypeAndID(ULONG ulType, ULONG ulID)
{
  return ecl_pdecDLLClass->PropertyForTypeAndID(ulType, ulID);
}

CEntity::pEventHandler CEntityClass::HandlerForStateAndEvent(SLONG slState, SLONG slEvent)
{
  return ecl_pdecDLLClass->HandlerForStateAndEvent(slState, slEvent);
}

CEntityComponent *CEntityClass::ComponentForTypeAndID(EntityComponentType ectType, SLONG slID)
{
  return ecl_pdecDLLClass->ComponentForTypeAndID(ectType, slID);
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
