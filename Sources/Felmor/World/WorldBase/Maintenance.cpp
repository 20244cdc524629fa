// Console commands that help a level's designer with the level being played: a statistics file of
// what it holds, a re-optimisation of its brushes, and a list of common oversights.

#include <Engine/Base/Console.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Templates/DynamicArray.h>
#include <Engine/World/World.h>
#include <Felmor/World/Common/Common.h>

// The lines of the statistics file being made; empty between runs.
static CDynamicArray<EntityStats> _aesStats;

// The line of that name, any case (as strings compare), or NULL.
static EntityStats *FindStats(const CTString &strName)
{
  for (INDEX i = 0; i < _aesStats.Count(); i++) {
    if (_aesStats[i].es_strName == strName) {
      return &_aesStats[i];
    }
  }
  return NULL;
}

// The world the console's commands work on, or NULL after saying there is none.
static CWorld *CurrentWorld(void)
{
  CWorld *pwo = _pShell->sh_pwoCurrentWorld;
  if (pwo == NULL) {
    CPrintF("No current world.\n");
  }
  return pwo;
}

// One entity counted into its line: count, and amount, value and score count times each.
static void CountEntity(CEntity &en)
{
  EntityStats es;
  if (!en.FillEntityStatistics(&es)) {
    return;
  }
  EntityStats *pes = FindStats(es.es_strName);
  if (pes == NULL) {
    pes = _aesStats.New(1);
    pes->es_strName = es.es_strName;
  }
  pes->es_ctCount += es.es_ctCount;
  pes->es_ctAmmount += es.es_ctCount * es.es_ctAmmount;
  pes->es_fValue += es.es_ctCount * es.es_fValue;
  pes->es_iScore += es.es_ctCount * es.es_iScore;
}

void MakeWorldStatistics(void)
{
  CWorld *pwo = CurrentWorld();
  if (pwo == NULL) {
    return;
  }
  for (INDEX i = 0; i < pwo->wo_cenEntities.Count(); i++) {
    CountEntity(pwo->wo_cenEntities[i]);
  }
  const CTFileName fnmStatistics = CTString(CTFileName::convertFromWin32("Temp\\Statistics.txt"));
  try {
    CTFileStream strm;
    strm.Create_t(fnmStatistics);
    CTString strLine;
    strLine.PrintF("%-40s: %8s %8s %10s %10s", "name", "count", "ammount", "health", "score");
    strm.PutLine_t(strLine);
    for (INDEX i = 0; i < _aesStats.Count(); i++) {
      const EntityStats &es = _aesStats[i];
      strLine.PrintF("%-40s: %8d %8d %10g %10d", es.es_strName.str_String, es.es_ctCount, es.es_ctAmmount,
                     es.es_fValue, es.es_iScore);
      strm.PutLine_t(strLine);
    }
    strm.Close();
    CPrintF("Dumped to '%s'\n", fnmStatistics.str_String);
  } catch (char *strError) {
    CPrintF("Error: %s\n", strError);
  }
  _aesStats.Clear();
}

void ReoptimizeAllBrushes(void)
{
  CWorld *pwo = CurrentWorld();
  if (pwo == NULL) {
    return;
  }
  CDynamicArray<CBrush3D> &abr = pwo->wo_baBrushes->ba_abrBrushes;
  for (INDEX i = 0; i < abr.Count(); i++) {
    FOREACHINLIST(CBrushMip, bm_lnInBrush, abr[i].br_lhBrushMips, itbm) {
      itbm->Reoptimize();
    }
  }
  CPrintF("All brushes reoptimized.\n");
}

// A holder of the level-logic classes, read by the names of its properties: its kind, its
// "Name" ("" when its class has none), where it stands, and what is wrong.
static void PrintHolder(CEntity &en, const char *strKind, const char *strFault)
{
  const CTString *pstrName = PropertyByName<CTString>(&en, CEntityProperty::EPT_STRING, "Name");
  const FLOAT3D &v = en.GetPlacement().pl_vPosition;
  CPrintF("  %s '%s' at (%2.2f, %2.2f, %2.2f) has %s\n", strKind, pstrName != NULL ? pstrName->str_String : "", v(1),
          v(2), v(3), strFault);
}

// A model holder whose class has a "Destruction" that is empty.
static BOOL HasNoDestruction(CEntity &en)
{
  const CEntityPointer *ppen = PropertyByName<CEntityPointer>(&en, CEntityProperty::EPT_ENTITYPTR, "Destruction");
  return ppen != NULL && (CEntity *)*ppen == NULL;
}

// A sound holder whose "Sound" is the default sound, written in either separator and any case.
static BOOL HasDefaultSound(CEntity &en)
{
  const CTFileName *pfnm = PropertyByName<CTFileName>(&en, CEntityProperty::EPT_FILENAME, "Sound");
  return pfnm != NULL && CTString(CTFileName::convertToWin32(pfnm->str_String)) == "Sounds\\Default.wav";
}

void DoLevelSafetyChecks(void)
{
  CPrintF("\n****  BEGIN Level safety checking  ****\n\n");
  CWorld *pwo = _pShell->sh_pwoCurrentWorld;
  if (pwo == NULL) {
    CPrintF("Error - no current world.\n");
    return;
  }
  CDynamicContainer<CEntity> &cen = pwo->wo_cenEntities;

  CPrintF("STEP 1 - Checking model holders...\n");
  for (INDEX i = 0; i < cen.Count(); i++) {
    if (IsOfClass(cen.Pointer(i), "ModelHolder2") && HasNoDestruction(cen[i])) {
      PrintHolder(cen[i], "model holder", "no destruction");
    }
  }

  CPrintF("STEP 2 - Checking sound holders...\n");
  for (INDEX i = 0; i < cen.Count(); i++) {
    if (IsOfClass(cen.Pointer(i), "SoundHolder") && HasDefaultSound(cen[i])) {
      PrintHolder(cen[i], "sound holder", "default sound!");
    }
  }

  CPrintF("STEP 3 - Checking other important entities...\n");
  const CEntityPointer *ppenController = PropertyByName<CEntityPointer>(
    pwo->GetBackgroundViewer(), CEntityProperty::EPT_ENTITYPTR, "World settings controller");
  if (ppenController != NULL && (CEntity *)*ppenController != NULL) {
    CPrintF("\n  OK! World settings controller exists!\n");
  } else {
    CPrintF("\n  ERROR! World settings controller does not exist (or isn't connected to the background viewer)!\n");
  }

  CPrintF("\n****  END Level safety checking  ****\n");
}
