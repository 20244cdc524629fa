/*
 * Answers questions about the tables an entity class supplies: it names enum values, and it moves
 * a component's resource between the stock and the component. A component starts with a file name
 * and no data. Obtain_t picks the stock by component type, keeps the pointer in ec_pvData and adds
 * the file to the CRC table, and Release hands the pointer back. ec_pvData is the only record of
 * the held use, so its being NULL decides whether there is anything to fetch or return.
 */
#include <Engine/Entities/EntityProperties.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Translation.h>
#include <Engine/Templates/Stock_CEntityClass.h>
#include <Engine/Templates/Stock_CModelData.h>
#include <Engine/Templates/Stock_CSoundData.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include <cstring>

BOOL _precache_bNowPrecaching = FALSE;

const char *CEntityPropertyEnumType::NameForValue(INDEX iValue)
{
  for (INDEX i = 0; i < epet_ctValues; i++) {
    if (epet_aepevValues[i].epev_iValue == iValue) {
      return epet_aepevValues[i].epev_strName;
    }
  }
  return "";
}

CEntityComponent::CEntityComponent(EntityComponentType ectType, SLONG slID, const char *strEFNMComponent)
  : ec_ectType(ectType), ec_slID(slID), ec_pvData(NULL)
{
  // Skips the four letters of the "EFNM" mark, so "EFNMAbc.tex" is kept as "Abc.tex"; the string
  // must therefore have at least four characters.
  ec_fnmComponent = CTString(CTFileName::convertFromWin32(strEFNMComponent + 4));
}

// ECT_TEXTURE is a known type and the data is NULL, so Release on such an empty row returns
// quietly instead of throwing.
CEntityComponent::CEntityComponent(void) : ec_ectType(ECT_TEXTURE), ec_slID(-1), ec_pvData(NULL)
{
}

static BOOL IsKnownType(EntityComponentType ect)
{
  return ect >= ECT_TEXTURE && ect <= ECT_SOUND;
}

static void ThrowUnknownType(const CEntityComponent &ec)
{
  ThrowF_t(Translate("ETRSComponent '%s'(%d) is of unknown type!"), ec.ec_fnmComponent.str_String,
           (int)ec.ec_slID);
}

// Every component resource is a CSerial; the stocks differ only by type. The data pointer holds
// the resource as its own type, which the lookup by pointer compares against.
static void *ObtainFromStock_t(EntityComponentType ect, const CTFileName &fnm)
{
  switch (ect) {
  case ECT_TEXTURE: return _pTextureStock->Obtain_t(fnm);
  case ECT_MODEL: return _pModelStock->Obtain_t(fnm);
  case ECT_CLASS: return _pEntityClassStock->Obtain_t(fnm);
  default: return _pSoundStock->Obtain_t(fnm);
  }
}

static CSerial *AsSerial(EntityComponentType ect, void *pv)
{
  // The void pointer must go back to its own type before it becomes a CSerial pointer, because
  // only that conversion can adjust the address to the base part.
  switch (ect) {
  case ECT_TEXTURE: return (CTextureData *)pv;
  case ECT_MODEL: return (CModelData *)pv;
  case ECT_CLASS: return (CEntityClass *)pv;
  default: return (CSoundData *)pv;
  }
}

void CEntityComponent::Obtain_t(void)
{
  if (!IsKnownType(ec_ectType)) {
    ThrowUnknownType(*this);
  }
  // A second call takes no further use from the stock, which keeps one Release enough.
  if (ec_pvData == NULL) {
    ec_pvData = ObtainFromStock_t(ec_ectType, ec_fnmComponent);
    CSerial *pser = AsSerial(ec_ectType, ec_pvData);
    // loaded just now, outside a precache: the level will stutter here
    if (pser->GetUsedCount() <= 1 && !_precache_bNowPrecaching) {
      CPrintF("Not precached: (0x%08X)'%s'\n", (unsigned)ec_slID, ec_fnmComponent.str_String);
    }
  }
  // Done even when the resource was held already, so a repeated Obtain_t still gets the file into
  // the table.
  AddToCRCTable();
}

void CEntityComponent::ObtainWithCheck(void)
{
  try {
    Obtain_t();
  } catch (char *strError) {
    FatalError("%s", strError);
  }
}

void CEntityComponent::Release(void)
{
  if (!IsKnownType(ec_ectType)) {
    ThrowUnknownType(*this);
  }
  if (ec_pvData == NULL) {
    return;
  }
  switch (ec_ectType) {
  case ECT_TEXTURE: _pTextureStock->Release((CTextureData *)ec_pvData); break;
  case ECT_MODEL: _pModelStock->Release((CModelData *)ec_pvData); break;
  case ECT_CLASS: _pEntityClassStock->Release((CEntityClass *)ec_pvData); break;
  default: _pSoundStock->Release((CSoundData *)ec_pvData); break;
  }
  // Makes a second Release do nothing and lets Obtain_t fetch again.
  ec_pvData = NULL;
}

void CEntityComponent::AddToCRCTable(void)
{
  if (ec_pvData != NULL && IsKnownType(ec_ectType)) {
    AsSerial(ec_ectType, ec_pvData)->AddToCRCTable();
  }
}
