// The world editor's CSG commands: the affected brush sectors become CSG objects, a CSG
// operation combines them and the result goes back as new sectors. Every command works on one
// mip per brush, the one of the manual mip-brushing factor, so the editor picks the mip it
// edits through that factor. Nothing inside the engine calls these.
//
// A texture that cannot be bound when a result goes back ends the program: the sectors it
// replaces are gone by then, and a half-built brush must not be saved.

#include <Engine/World/World.h>
#include <Engine/World/WorldEditingProfile.h>
#include <Engine/World/WorldEditing_internal.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Math/Object3D.h>
#include <Engine/Math/FPUPrecision.h>
#include <Engine/Math/Projection_DOUBLE.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Base/ErrorReporting.h>

#include <algorithm>

typedef CSelection<CBrushSector, BSCF_SELECTEDFORCSG> CSectorsForCSG;

// Counted commands raise the editing profile's averaging counter on entry.
static void CountCommand(void)
{
  _pfWorldEditingProfile->IncrementAveragingCounter();
}

// The object's sectors appended to the mip; a failure ends the program with the command's text.
static CBrushSector *AddToMipOrDie(CBrushMip &bm, CObject3D &ob, const char *strOperation)
{
  try {
    return bm.AddFromObject3D_t(ob);
  } catch (char *strError) {
    FatalError("Unexpected error during %s operation: %s", strOperation, strError);
  }
  return NULL;
}

// One sector taken out of its mip into an object.
static void MoveSectorToObject(CBrushSector &bsc, CObject3D &ob)
{
  CBrushMip &bm = *bsc.bsc_pbmBrushMip;
  CSectorsForCSG selbsc;
  selbsc.Select(bsc);
  bm.ToObject3D(ob, selbsc);
  bm.DeleteSelectedSectors(selbsc);
}

// Per axis the smaller and the larger bound, so that even an inverted box gives a valid one.
static FLOATaabbox3D FloatBox(const DOUBLEaabbox3D &box)
{
  FLOATaabbox3D boxFloat;
  for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
    boxFloat.minvect(iAxis) = FLOAT(std::min(box.minvect(iAxis), box.maxvect(iAxis)));
    boxFloat.maxvect(iAxis) = FLOAT(std::max(box.minvect(iAxis), box.maxvect(iAxis)));
  }
  return boxFloat;
}

// The mip's boxes after its sectors changed, and the shadows of the lights near it.
static void UpdateMip(CWorld &wo, CBrushMip &bm)
{
  bm.bm_pbrBrush->CalculateBoundingBoxes();
  wo.FindShadowLayers(bm.bm_boxBoundingBox, FALSE, TRUE);
}

void RelinkPortals(CWorld &wo)
{
  if (!wo.wo_bPortalLinksUpToDate) {
    wo.wo_baBrushes->LinkPortalsAndSectors();
    wo.wo_bPortalLinksUpToDate = TRUE;
  }
}

CBrushMip *CWorld::GetBrushMip(CEntity &en)
{
  if ((en.en_RenderType != CEntity::RT_BRUSH && en.en_RenderType != CEntity::RT_FIELDBRUSH) ||
      en.en_pbrBrush == NULL) {
    return NULL;
  }
  return en.en_pbrBrush->GetBrushMipByDistance(_wrpWorldRenderPrefs.wrp_fManualMipBrushingFactor);
}

void CWorld::CopySourceBrushSectorsToObject(CEntity &enOther, CSelection<CBrushSector, BSCF_SELECTEDFORCSG> &selbscOther,
                                            const CPlacement3D &plOther, CObject3D &obObject,
                                            const CPlacement3D &plTarget, DOUBLEaabbox3D &boxSourceAbsolute)
{
  CBrushMip *pbm = GetBrushMip(enOther);
  CPlacement3D pl = enOther.en_plPlacement;
  pl.RelativeToAbsolute(plOther);
  pbm->ToObject3D(obObject, selbscOther);

  CObject3D obAbsolute(obObject);
  CSimpleProjection3D_DOUBLE prAbsolute;
  prAbsolute.prd_plObject = pl;
  prAbsolute.prd_plViewer = CPlacement3D();
  prAbsolute.Prepare();
  obAbsolute.Project(prAbsolute);
  obAbsolute.GetBoundingBox(boxSourceAbsolute);

  CSimpleProjection3D_DOUBLE prTarget;
  prTarget.prd_plObject = pl;
  prTarget.prd_plViewer = plTarget;
  prTarget.Prepare();
  obObject.Project(prTarget);
}

void CWorld::MoveTargetBrushPartToObject(CEntity &enThis, DOUBLEaabbox3D &boxOtherAbsolute, CObject3D &obThis)
{
  CBrushMip *pbm = GetBrushMip(enThis);
  CSectorsForCSG selbsc;
  pbm->SelectSectorsInRange(selbsc, FloatBox(boxOtherAbsolute));
  pbm->ToObject3D(obThis, selbsc);
  pbm->DeleteSelectedSectors(selbsc);
  if (obThis.ob_aoscSectors.Count() == 0) {
    pbm->SelectOpenSector(selbsc);
    pbm->ToObject3D(obThis, selbsc);
    pbm->DeleteSelectedSectors(selbsc);
  }
}

void CWorld::AddObjectToBrush(CObject3D &ob, CEntity &enThis)
{
  CBrushMip *pbm = GetBrushMip(enThis);
  AddToMipOrDie(*pbm, ob, "CSG");
  pbm->UpdateBoundingBox();
  FindShadowLayers(pbm->bm_boxBoundingBox, FALSE, TRUE);
}

void CWorld::DoCSGOperation(CEntity &enThis, CWorld &woOther, CEntity &enOther, const CPlacement3D &plOther,
                            CSGOperation pmOpen, CSGOperation pmClosed)
{
  AssureFPT_53();
  CBrushMip *pbmThis = GetBrushMip(enThis);
  CBrushMip *pbmOther = woOther.GetBrushMip(enOther);
  if (pbmThis == NULL || pbmOther == NULL) {
    return;
  }
  for (INDEX iPart = 0; iPart < 2; iPart++) {
    const BOOL bOpen = iPart == 0;
    CSectorsForCSG selbscOther;
    if (bOpen) {
      pbmOther->SelectOpenSector(selbscOther);
    } else {
      pbmOther->SelectClosedSectors(selbscOther);
    }
    CObject3D obOther, obThis, obResult;
    DOUBLEaabbox3D boxOther;
    CopySourceBrushSectorsToObject(enOther, selbscOther, plOther, obOther, enThis.en_plPlacement, boxOther);
    if (obOther.ob_aoscSectors.Count() == 0) {
      continue;
    }
    if (bOpen) {
      obOther.TurnPortalsToWalls();
    }
    // the open part may have changed the target: its sectors are counted again
    if (pbmThis->bm_abscSectors.Count() == 0) {
      obResult = obOther;
    } else {
      MoveTargetBrushPartToObject(enThis, boxOther, obThis);
      (obResult.*(bOpen ? pmOpen : pmClosed))(obThis, obOther);
    }
    AddObjectToBrush(obResult, enThis);
  }
}

// Adding a template brings its other entities along, placed with it.
void CWorld::CSGAdd(CEntity &enThis, CWorld &woOther, CEntity &enOther, const CPlacement3D &plOther)
{
  CountCommand();
  DoCSGOperation(enThis, woOther, enOther, plOther, &CObject3D::CSGAddMaterial, &CObject3D::CSGAddRooms);
  CopyAllEntitiesExceptOne(woOther, enOther, plOther);
  RelinkPortals(*this);
}

void CWorld::CSGAddReverse(CEntity &enThis, CWorld &woOther, CEntity &enOther, const CPlacement3D &plOther)
{
  CountCommand();
  DoCSGOperation(enThis, woOther, enOther, plOther, &CObject3D::CSGAddMaterialReverse, &CObject3D::CSGAddRooms);
  CopyAllEntitiesExceptOne(woOther, enOther, plOther);
  RelinkPortals(*this);
}

// A template of several sectors is carved as one.
static void JoinAllSectors(CWorld &woOther, CBrushMip &bmOther)
{
  if (bmOther.bm_abscSectors.Count() < 2) {
    return;
  }
  CSelection<CBrushSector, BSCF_SELECTED> selbscAll;
  bmOther.SelectAllSectors(selbscAll);
  woOther.JoinSectors(selbscAll);
}

void CWorld::CSGRemove(CEntity &enThis, CWorld &woOther, CEntity &enOther, const CPlacement3D &plOther)
{
  CountCommand();
  AssureFPT_53();
  CBrushMip *pbmOther = woOther.GetBrushMip(enOther);
  if (pbmOther == NULL) {
    return;
  }
  JoinAllSectors(woOther, *pbmOther);
  DoCSGOperation(enThis, woOther, enOther, plOther, &CObject3D::CSGRemoveMaterial, &CObject3D::CSGRemoveMaterial);
  RelinkPortals(*this);
}

void CWorld::SplitSectors(CEntity &enThis, CSelection<CBrushSector, BSCF_SELECTED> &selbscSectorsToSplit,
                          CWorld &woOther, CEntity &enOther, const CPlacement3D &plOther)
{
  CountCommand();
  AssureFPT_53();
  CBrushMip *pbmThis = GetBrushMip(enThis);
  CBrushMip *pbmOther = woOther.GetBrushMip(enOther);
  if (pbmThis == NULL || pbmOther == NULL) {
    return;
  }
  JoinAllSectors(woOther, *pbmOther);
  CSectorsForCSG selbscOther;
  pbmOther->SelectAllSectors(selbscOther);
  CObject3D obSplitter;
  DOUBLEaabbox3D boxSplitter;
  CopySourceBrushSectorsToObject(enOther, selbscOther, plOther, obSplitter, enThis.en_plPlacement, boxSplitter);
  if (selbscSectorsToSplit.Count() == 0) {
    pbmThis->SelectSectorsInRange(selbscSectorsToSplit, FloatBox(boxSplitter));
  }
  for (INDEX i = 0; i < selbscSectorsToSplit.Count(); i++) {
    CObject3D obCopy(obSplitter);
    SplitOneSector(selbscSectorsToSplit[i], obCopy);
  }
  enThis.en_pbrBrush->CalculateBoundingBoxes();
  FindShadowLayers(FloatBox(boxSplitter), FALSE, TRUE);
  selbscSectorsToSplit.Clear();
}

void CWorld::SplitOneSector(CBrushSector &bscToSplit, CObject3D &obToSplitBy)
{
  CBrushMip &bm = *bscToSplit.bsc_pbmBrushMip;
  CObject3D obSector, obResult;
  MoveSectorToObject(bscToSplit, obSector);
  // the part inside the splitter keeps the split sector's properties (its name stays apart)
  if (obToSplitBy.ob_aoscSectors.Count() > 0) {
    CObjectSector &oscSplitter = obToSplitBy.ob_aoscSectors[0];
    oscSplitter.osc_ulEditorValue = bscToSplit.bsc_ulEditorValue;
    oscSplitter.osc_colAmbient = bscToSplit.bsc_colAmbient;
    oscSplitter.osc_ulFlags = bscToSplit.bsc_ulFlags;
    oscSplitter.osc_ulFlags2 = bscToSplit.bsc_ulFlags2;
    oscSplitter.osc_ulFlags3 = bscToSplit.bsc_ulFlags3;
  }
  obResult.CSGSplitSectors(obSector, obToSplitBy);
  AddToMipOrDie(bm, obResult, "split sectors");
}

BOOL CWorld::CanJoinSectors(CSelection<CBrushSector, BSCF_SELECTED> &selbscSectorsToJoin)
{
  if (selbscSectorsToJoin.Count() < 2) {
    return FALSE;
  }
  CBrushMip *pbm = selbscSectorsToJoin[0].bsc_pbmBrushMip;
  for (INDEX i = 1; i < selbscSectorsToJoin.Count(); i++) {
    if (selbscSectorsToJoin[i].bsc_pbmBrushMip != pbm) {
      return FALSE;
    }
  }
  return TRUE;
}

void CWorld::JoinSectors(CSelection<CBrushSector, BSCF_SELECTED> &selbscSectorsToJoin)
{
  CountCommand();
  if (selbscSectorsToJoin.Count() == 0) {
    return;
  }
  CBrushSector &bscFirst = selbscSectorsToJoin[0];
  CBrushMip &bm = *bscFirst.bsc_pbmBrushMip;
  CBrushSector *pbscJoined = bm.bm_abscSectors.New(1);
  pbscJoined->bsc_pbmBrushMip = &bm;
  pbscJoined->bsc_ulEditorValue = bscFirst.bsc_ulEditorValue;
  pbscJoined->bsc_colAmbient = bscFirst.bsc_colAmbient;
  for (INDEX i = 0; i < selbscSectorsToJoin.Count() && pbscJoined != NULL; i++) {
    pbscJoined = JoinTwoSectors(*pbscJoined, selbscSectorsToJoin[i]);
  }
  UpdateMip(*this, bm);
  // the joined sectors are gone: only the slots are freed
  selbscSectorsToJoin.CDynamicContainer<CBrushSector>::Clear();
}

CBrushSector *CWorld::JoinTwoSectors(CBrushSector &bsc1, CBrushSector &bsc2)
{
  const INDEX ctPolygons1 = bsc1.bsc_abpoPolygons.Count();
  const ULONG ulEditorValue = bsc1.bsc_ulEditorValue;
  const COLOR colAmbient = bsc1.bsc_colAmbient;
  CBrushMip &bm = *bsc1.bsc_pbmBrushMip;
  CObject3D ob1, ob2, obResult;
  MoveSectorToObject(bsc1, ob1);
  MoveSectorToObject(bsc2, ob2);
  if (ctPolygons1 == 0) {
    obResult = ob2;
  } else {
    obResult.CSGJoinSectors(ob1, ob2);
  }
  CBrushSector *pbsc = AddToMipOrDie(bm, obResult, "join sectors");
  if (pbsc != NULL) {
    pbsc->bsc_ulEditorValue = ulEditorValue;
    pbsc->bsc_colAmbient = colAmbient;
  }
  return pbsc;
}

// The distinct sectors of the selected polygons, in order of first appearance.
static void SectorsOfPolygons(CSelection<CBrushPolygon, BPOF_SELECTED> &selbpo, CDynamicContainer<CBrushSector> &cbsc)
{
  for (INDEX i = 0; i < selbpo.Count(); i++) {
    CBrushSector *pbsc = selbpo[i].bpo_pbscSector;
    if (!cbsc.IsMember(pbsc)) {
      cbsc.Add(pbsc);
    }
  }
}

void CWorld::SplitPolygons(CEntity &enThis, CSelection<CBrushPolygon, BPOF_SELECTED> &selbpoPolygonsToSplit,
                           CWorld &woOther, CEntity &enOther, const CPlacement3D &plOther)
{
  CountCommand();
  CBrushMip *pbmOther = woOther.GetBrushMip(enOther);
  if (pbmOther == NULL) {
    return;
  }
  CDynamicContainer<CBrushSector> cbsc;
  SectorsOfPolygons(selbpoPolygonsToSplit, cbsc);
  // the polygons keep their selection bit: the conversion leaves the others whole by it
  selbpoPolygonsToSplit.CDynamicContainer<CBrushPolygon>::Clear();
  CSectorsForCSG selbscOther;
  pbmOther->SelectAllSectors(selbscOther);
  CObject3D obSplitter;
  DOUBLEaabbox3D boxSplitter;
  CopySourceBrushSectorsToObject(enOther, selbscOther, plOther, obSplitter, enThis.en_plPlacement, boxSplitter);
  for (INDEX i = 0; i < cbsc.Count(); i++) {
    CBrushMip &bm = *cbsc[i].bsc_pbmBrushMip;
    CObject3D obSector, obResult;
    MoveSectorToObject(cbsc[i], obSector);
    obResult.CSGSplitPolygons(obSector, obSplitter);
    AddToMipOrDie(bm, obResult, "split polygons");
    UpdateMip(*this, bm);
  }
}

// Merges the boundaries of selected polygons on one plane object, where bCanJoin allows it,
// until nothing moves; each sector then goes through CSG alone, which drops the emptied
// polygons and the edges shared inside a merged one.
template<class CanJoin>
static void JoinSelectedPolygons(CWorld &wo, CSelection<CBrushPolygon, BPOF_SELECTED> &selbpo, const char *strOperation,
                                 CanJoin bCanJoin)
{
  if (selbpo.Count() < 2) {
    return;
  }
  CDynamicContainer<CBrushSector> cbsc;
  SectorsOfPolygons(selbpo, cbsc);
  for (BOOL bMoved = TRUE; bMoved;) {
    bMoved = FALSE;
    for (INDEX i = 0; i < selbpo.Count(); i++) {
      for (INDEX j = i + 1; j < selbpo.Count(); j++) {
        CBrushPolygon &bpoI = selbpo[i], &bpoJ = selbpo[j];
        if (bpoJ.bpo_abpePolygonEdges.Count() == 0 || bpoJ.bpo_pbplPlane != bpoI.bpo_pbplPlane ||
            !bCanJoin(bpoI, bpoJ)) {
          continue;
        }
        bpoI.MovePolygonEdges(bpoJ);
        bpoJ.bpo_abpePolygonEdges.Clear();
        bMoved = TRUE;
      }
    }
  }
  selbpo.Clear();
  for (INDEX i = 0; i < cbsc.Count(); i++) {
    CBrushMip &bm = *cbsc[i].bsc_pbmBrushMip;
    CObject3D ob;
    MoveSectorToObject(cbsc[i], ob);
    AddToMipOrDie(bm, ob, strOperation);
    UpdateMip(wo, bm);
  }
}

BOOL CWorld::CanJoinPolygons(CSelection<CBrushPolygon, BPOF_SELECTED> &selbpoPolygonsToJoin)
{
  if (selbpoPolygonsToJoin.Count() < 2) {
    return FALSE;
  }
  CBrushPolygon &bpoFirst = selbpoPolygonsToJoin[0];
  for (INDEX i = 1; i < selbpoPolygonsToJoin.Count(); i++) {
    CBrushPolygon &bpo = selbpoPolygonsToJoin[i];
    if (bpo.bpo_pbplPlane != bpoFirst.bpo_pbplPlane || bpo.bpo_pbscSector != bpoFirst.bpo_pbscSector) {
      return FALSE;
    }
  }
  return TRUE;
}

void CWorld::JoinPolygons(CSelection<CBrushPolygon, BPOF_SELECTED> &selbpoPolygonsToJoin)
{
  CountCommand();
  JoinSelectedPolygons(*this, selbpoPolygonsToJoin, "join polygons",
                       [](CBrushPolygon &, CBrushPolygon &) { return TRUE; });
}

BOOL CWorld::CanJoinAllPossiblePolygons(CSelection<CBrushPolygon, BPOF_SELECTED> &selbpoPolygonsToJoin)
{
  return selbpoPolygonsToJoin.Count() > 1;
}

void CWorld::JoinAllPossiblePolygons(CSelection<CBrushPolygon, BPOF_SELECTED> &selbpoPolygonsToJoin,
                                     BOOL bPreserveTextures, INDEX iTexture)
{
  CountCommand();
  JoinSelectedPolygons(*this, selbpoPolygonsToJoin, "join all polygons", [&](CBrushPolygon &bpoI, CBrushPolygon &bpoJ) {
    // a portal never merges with a wall, nor a passable polygon with a solid one
    const ULONG ulMask = BPOF_PORTAL | BPOF_PASSABLE;
    if ((bpoI.bpo_ulFlags & ulMask) != (bpoJ.bpo_ulFlags & ulMask)) {
      return FALSE;
    }
    if (bPreserveTextures && bpoI.bpo_abptTextures[iTexture].bpt_toTexture.GetData() !=
                               bpoJ.bpo_abptTextures[iTexture].bpt_toTexture.GetData()) {
      return FALSE;
    }
    return bpoI.TouchesInSameSector(bpoJ);
  });
}
