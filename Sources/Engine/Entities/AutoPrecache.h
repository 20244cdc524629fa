#pragma once
// Holders that keep one resource in memory for as long as they live, so that entity classes
// can precache what they load by file name. Precaching releases what the holder held and
// obtains the named resource; a missing file is printed, not thrown, and leaves it empty.

#include <Engine/Base/Console.h>
#include <Engine/Base/FileName.h>
#include <Engine/Templates/Stock_CModelData.h>
#include <Engine/Templates/Stock_CSoundData.h>
#include <Engine/Templates/Stock_CTextureData.h>

template<class Type, class StockType, StockType **ppStock>
class CAutoPrecache {
public:
  Type *ap_ptData;                            // one use of the resource, or NULL

  CAutoPrecache(void) : ap_ptData(NULL) {}    // empty
  ~CAutoPrecache(void) { Release(); }
  CAutoPrecache(const CAutoPrecache &) = delete;
  CAutoPrecache &operator=(const CAutoPrecache &) = delete;

  void Precache(const CTFileName &fnm);       // releases, then holds the named resource; "" holds nothing
  void Release(void);                         // holds nothing
};

template<class Type, class StockType, StockType **ppStock>
void CAutoPrecache<Type, StockType, ppStock>::Release(void)
{
  if (ap_ptData != NULL) {
    (*ppStock)->Release(ap_ptData);
    ap_ptData = NULL;
  }
}

template<class Type, class StockType, StockType **ppStock>
void CAutoPrecache<Type, StockType, ppStock>::Precache(const CTFileName &fnm)
{
  Release();
  if (fnm == "") {
    return;
  }
  try {
    ap_ptData = (*ppStock)->Obtain_t(fnm);
  } catch (char *strError) {
    CPrintF("%s\n", strError);
  }
}

class CAutoPrecacheSound : public CAutoPrecache<CSoundData, CStock_CSoundData, &_pSoundStock> {};
class CAutoPrecacheModel : public CAutoPrecache<CModelData, CStock_CModelData, &_pModelStock> {};
class CAutoPrecacheTexture : public CAutoPrecache<CTextureData, CStock_CTextureData, &_pTextureStock> {};
