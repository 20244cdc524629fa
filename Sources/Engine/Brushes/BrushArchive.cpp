// The brush archive in a stream, its index tables, the stored portal-sector and
// entity-sector links, the geometric linking of portals, and its whole-world passes.

#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Brushes/BrushStream_internal.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/ProgressHook.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/World/World.h>

#include <cstddef>

// Every sector of every mip of every brush, in index order.
#define FOREACHSECTOR(ba, pbsc)                                                  \
  for (INDEX iBrush = 0; iBrush < (ba).ba_abrBrushes.Count(); iBrush++)          \
    if (CBrush3D *itbr = &(ba).ba_abrBrushes[iBrush])                            \
    FOREACHINLIST(CBrushMip, bm_lnInBrush, itbr->br_lhBrushMips, itbm)           \
      for (INDEX iSector = 0; iSector < itbm->bm_abscSectors.Count(); iSector++) \
        if (CBrushSector *pbsc = &itbm->bm_abscSectors[iSector])

void CBrushArchive::MakeIndices(void)
{
  INDEX ctSectors = 0, ctPolygons = 0;
  FOREACHSECTOR(*this, pbsc) {
    pbsc->bsc_iInWorld = ctSectors++;
    for (INDEX i = 0; i < pbsc->bsc_abpoPolygons.Count(); i++) {
      pbsc->bsc_abpoPolygons[i].bpo_iInWorld = ctPolygons++;
    }
  }
  ba_apbscSectors.Clear();
  ba_apbpoPolygons.Clear();
  if (ctSectors > 0) {
    ba_apbscSectors.New(ctSectors);
  }
  if (ctPolygons > 0) {
    ba_apbpoPolygons.New(ctPolygons);
  }
  FOREACHSECTOR(*this, pbsc) {
    ba_apbscSectors[pbsc->bsc_iInWorld] = pbsc;
    for (INDEX i = 0; i < pbsc->bsc_abpoPolygons.Count(); i++) {
      ba_apbpoPolygons[pbsc->bsc_abpoPolygons[i].bpo_iInWorld] = &pbsc->bsc_abpoPolygons[i];
    }
  }
}

void CBrushArchive::Write_t(CTStream *postrm)
{
  CTStream &strm = *postrm;
  strm.WriteID_t("BRAR");
  strm << ba_abrBrushes.Count();
  for (INDEX i = 0; i < ba_abrBrushes.Count(); i++) {
    ba_abrBrushes[i].Write_t(&strm);
  }
  WritePortalSectorLinks_t(strm);
  strm.WriteID_t("EOAR");
}

void CBrushArchive::Read_t(CTStream *pistrm)
{
  CTStream &strm = *pistrm;
  strm.ExpectID_t("BRAR");
  // a brush takes at least its header, count and end
  const INDEX ctBrushes = ReadBrushCount_t(strm, 16);
  if (ctBrushes > 0) {
    ba_abrBrushes.New(ctBrushes);
  }
  for (INDEX i = 0; i < ctBrushes; i++) {
    CallProgressHook_t(FLOAT(i) / ctBrushes);
    ba_abrBrushes[i].Read_t(&strm);
  }
  ReadPortalSectorLinks_t(strm);
  strm.ExpectID_t("EOAR");
}

// Both link records: per sector with links, its index, the count and what it links to; the
// size is filled in once the record is written.
template<class Writer>
static void WriteLinks_t(CTStream &strm, CBrushArchive &ba, const char *strBegin, const char *strEnd, Writer writeSector)
{
  ba.MakeIndices();
  strm.WriteID_t(strBegin);
  strm << (INDEX)1;
  const SLONG slSizePos = strm.GetPos_t();
  strm << (INDEX)0;
  FOREACHSECTOR(ba, pbsc) {
    writeSector(*pbsc);
  }
  strm << (INDEX)-1;
  const SLONG slEndPos = strm.GetPos_t();
  strm.SetPos_t(slSizePos);
  strm << (INDEX)(slEndPos - slSizePos - 4);
  strm.SetPos_t(slEndPos);
  strm.WriteID_t(strEnd);
}

void CBrushArchive::WritePortalSectorLinks_t(CTStream &strm)
{
  WriteLinks_t(strm, *this, "PSLS", "PSLE", [&](CBrushSector &bsc) {
    if (bsc.bsc_rdOtherSidePortals.IsEmpty()) {
      return;
    }
    strm << bsc.bsc_iInWorld << bsc.bsc_rdOtherSidePortals.Count();
    FOREACHINLIST(CRelationLnk, rl_lnDst, bsc.bsc_rdOtherSidePortals, itlnk) {
      CBrushPolygon *pbpo = (CBrushPolygon *)((UBYTE *)itlnk->rl_prsSrc - offsetof(CBrushPolygon, bpo_rsOtherSideSectors));
      strm << pbpo->bpo_iInWorld;
    }
  });
}

void CBrushArchive::WriteEntitySectorLinks_t(CTStream &strm)
{
  WriteLinks_t(strm, *this, "ESL2", "ESLE", [&](CBrushSector &bsc) {
    if (bsc.bsc_rsEntities.IsEmpty()) {
      return;
    }
    strm << bsc.bsc_iInWorld << bsc.bsc_rsEntities.Count();
    FOREACHINLIST(CRelationLnk, rl_lnSrc, bsc.bsc_rsEntities, itlnk) {
      CEntity *pen = (CEntity *)((UBYTE *)itlnk->rl_prdDst - offsetof(CEntity, en_rdSectors));
      strm << pen->en_ulID;
    }
  });
}

// One stored link record; FALSE when an entry names nothing. Each sector named gets the
// temporary flags given. An entry of a sector that does not exist names nothing either: its
// links are read and dropped, and bBadSector tells so.
template<class Linker>
static BOOL ReadLinks_t(CTStream &strm, CBrushArchive &ba, ULONG ulSectorTempFlags, Linker linkOne, BOOL &bBadSector)
{
  INDEX iVersion, slSize;
  strm >> iVersion >> slSize;
  BOOL bValid = TRUE;
  bBadSector = FALSE;
  for (;;) {
    INDEX iSector;
    strm >> iSector;
    if (iSector == -1) {
      break;
    }
    const INDEX ctLinks = ReadBrushCount_t(strm, 4);
    const BOOL bSector = iSector >= 0 && iSector < ba.ba_apbscSectors.Count();
    bBadSector |= !bSector;
    if (bSector) {
      ba.ba_apbscSectors[iSector]->bsc_ulTempFlags |= ulSectorTempFlags;
    }
    for (INDEX i = 0; i < ctLinks; i++) {
      SLONG slTarget;
      strm >> slTarget;
      bValid &= bSector && linkOne(*ba.ba_apbscSectors[iSector], slTarget);
    }
  }
  return bValid && !bBadSector;
}

void CBrushArchive::ReadPortalSectorLinks_t(CTStream &strm)
{
  _bPortalSectorLinksPreLoaded = FALSE;
  MakeIndices();
  if (strm.PeekID_t() != CChunkID("PSLS")) {
    return;
  }
  strm.ExpectID_t("PSLS");
  BOOL bBadSector;
  // the sectors' stored links survive their next bounding boxes
  const BOOL bValid = ReadLinks_t(strm, *this, BSCTF_PRELOADEDLINKS, [&](CBrushSector &bsc, SLONG slPolygon) {
    if (slPolygon < 0 || slPolygon >= ba_apbpoPolygons.Count()) {
      return FALSE;
    }
    AddRelationPair(ba_apbpoPolygons[slPolygon]->bpo_rsOtherSideSectors, bsc.bsc_rdOtherSidePortals);
    return TRUE;
  }, bBadSector);
  strm.ExpectID_t("PSLE");
  if (!bValid) {
    // a damaged record is not trusted at all: the links are made again from the geometry
    FOREACHSECTOR(*this, pbsc) {
      pbsc->bsc_rdOtherSidePortals.Clear();
      pbsc->bsc_ulTempFlags &= ~BSCTF_PRELOADEDLINKS;
    }
    return;
  }
  _bPortalSectorLinksPreLoaded = TRUE;
}

void CBrushArchive::ReadEntitySectorLinks_t(CTStream &strm)
{
  _bEntitySectorLinksPreLoaded = FALSE;
  MakeIndices();
  if (strm.PeekID_t() != CChunkID("ESL2")) {
    return;
  }
  strm.ExpectID_t("ESL2");
  BOOL bBadSector;
  ReadLinks_t(strm, *this, 0, [&](CBrushSector &bsc, SLONG slID) {
    // an ID that names no entity is dropped: the entity finds its sectors itself
    CEntity *pen = ba_pwoWorld->EntityFromID((ULONG)slID);
    if (pen == NULL) {
      return FALSE;
    }
    AddRelationPair(bsc.bsc_rsEntities, pen->en_rdSectors);
    return TRUE;
  }, bBadSector);
  strm.ExpectID_t("ESLE");
  if (bBadSector) {
    // entities of a sector that is not there would miss a sector: each finds its own again
    FOREACHSECTOR(*this, pbsc) {
      pbsc->bsc_rsEntities.Clear();
    }
    return;
  }
  _bEntitySectorLinksPreLoaded = TRUE;
}

// Two boxes overlap unless on some axis one lies beyond the other by more than the tolerance.
static BOOL BoxesTouch(const FLOATaabbox3D &box1, const FLOATaabbox3D &box2, FLOAT fTolerance)
{
  for (INDEX i = 1; i <= 3; i++) {
    if (box1.Min()(i) > box2.Max()(i) + fTolerance || box2.Min()(i) > box1.Max()(i) + fTolerance) {
      return FALSE;
    }
  }
  return TRUE;
}

static BOOL IsZoningBrush(CBrush3D &br)
{
  return br.br_penEntity != NULL && (br.br_penEntity->en_ulFlags & ENF_ZONING);
}

void CBrushArchive::LinkPortalsAndSectors(void)
{
  const FLOAT fTolerance = 0.1f;
  FOREACHSECTOR(*this, pbscS) {
    if (!IsZoningBrush(*itbr) || pbscS->bsc_pbspBSPTree->bt_pbnRoot == NULL) {
      continue;
    }
    CBrushSector &bscS = *pbscS;
    for (INDEX iBrushB = 0; iBrushB < ba_abrBrushes.Count(); iBrushB++) {
      CBrush3D *itbrB = &ba_abrBrushes[iBrushB];
      if (!IsZoningBrush(*itbrB)) {
        continue;
      }
      FOREACHINLIST(CBrushMip, bm_lnInBrush, itbrB->br_lhBrushMips, itbmM) {
        if (itbmM->bm_abscSectors.Count() == 0 || !BoxesTouch(itbmM->bm_boxBoundingBox, bscS.bsc_boxBoundingBox, fTolerance)) {
          continue;
        }
        for (INDEX iP = 0; iP < itbmM->bm_abscSectors.Count(); iP++) {
          CBrushSector &bscP = itbmM->bm_abscSectors[iP];
          if (&bscP == &bscS || !BoxesTouch(bscP.bsc_boxBoundingBox, bscS.bsc_boxBoundingBox, fTolerance)) {
            continue;
          }
          for (INDEX iPolygon = 0; iPolygon < bscP.bsc_abpoPolygons.Count(); iPolygon++) {
            CBrushPolygon &bpo = bscP.bsc_abpoPolygons[iPolygon];
            if (!(bpo.bpo_ulFlags & (BPOF_PORTALFORMOVEMENT | BPOF_PASSABLE))
                || !BoxesTouch(bpo.bpo_boxBoundingBox, bscS.bsc_boxBoundingBox, fTolerance)) {
              continue;
            }
            BSPPolygon<DOUBLE, 3> bspo;
            bpo.CreateBSPPolygonNonPrecise(bspo);
            BSPCutter<DOUBLE, 3> bc(bspo, *bscS.bsc_pbspBSPTree->bt_pbnRoot);
            if (bc.bc_aedInside.Count() > 0 || bc.bc_aedBorderFacingIn.Count() > 0 || bc.bc_aedBorderFacingOut.Count() > 0) {
              AddRelationPair(bpo.bpo_rsOtherSideSectors, bscS.bsc_rdOtherSidePortals);
            }
          }
        }
      }
    }
  }
}

void CBrushArchive::CalculateBoundingBoxes(void)
{
  for (INDEX i = 0; i < ba_abrBrushes.Count(); i++) {
    if (ba_abrBrushes[i].br_penEntity != NULL) {
      ba_abrBrushes[i].CalculateBoundingBoxes();
    }
  }
}

// Every polygon of the brushes in play, with what a pass does to it.
template<class Visitor>
static void ForEachPolygonInPlay(CBrushArchive &ba, Visitor visit)
{
  FOREACHSECTOR(ba, pbsc) {
    if (itbr->br_penEntity == NULL) {
      continue;
    }
    for (INDEX i = 0; i < pbsc->bsc_abpoPolygons.Count(); i++) {
      visit(pbsc->bsc_abpoPolygons[i]);
    }
  }
}

void CBrushArchive::RemoveDummyLayers(void)
{
  ForEachPolygonInPlay(*this, [](CBrushPolygon &bpo) { bpo.bpo_smShadowMap.RemoveDummyLayers(); });
}

// A failure only stops the caching, silently: the maps left are made when first drawn.
void CBrushArchive::CacheAllShadowmaps(void)
{
  INDEX ctMaps = 0, ctDone = 0;
  ForEachPolygonInPlay(*this, [&](CBrushPolygon &bpo) { ctMaps += !bpo.bpo_smShadowMap.bsm_lhLayers.IsEmpty(); });
  try {
    SetProgressDescription(TRANS("caching shadowmaps"));
    CallProgressHook_t(0.0f);
    ForEachPolygonInPlay(*this, [&](CBrushPolygon &bpo) {
      CBrushShadowMap &bsm = bpo.bpo_smShadowMap;
      if (bsm.bsm_lhLayers.IsEmpty()) {
        return;
      }
      bsm.CheckLayersUpToDate();
      bsm.Prepare();
      bsm.SetAsCurrent();
      CallProgressHook_t(FLOAT(++ctDone) / ctMaps);
    });
    CallProgressHook_t(1.0f);
  } catch (char *) {
  }
}
