// Brushes in a stream: the brush record with its mips, sectors, polygons and textures. Only
// the current versions are written (brush 14, sector 3, polygon 4); the readers also take the
// older brush 13, sectors without a header or of versions 1 and 2, and polygons 1 to 3.
//
// Stored indices are checked against the arrays they index: a damaged file throws instead of
// leaving pointers outside the sector.

#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Brushes/BrushStream_internal.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/ReplaceFile.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Math/FPUPrecision.h>

#include <cmath>

// Saves and loads a brush as nested records: the brush holds mips, a mip holds sectors, and a
// sector holds vertices, planes, edges and polygons, with four-letter chunk marks between the
// parts. Each writer has a reader that takes the values in the same order, so a change on one side
// needs the same change on the other and a new version number. In memory the parts point at each
// other; in the stream those pointers are indices into the sector's arrays. That fixes the order:
// vertices come before edges, and all three arrays before the polygons. Errors leave as
// exceptions, with the parts read so far still in the brush.
#define BRUSH_VERSION 14
#define SECTOR_VERSION 3
#define POLYGON_VERSION 4

// A stored index or count outside what the sector holds.
static void ThrowBadIndex(void)
{
  ThrowF_t(TRANS("Invalid index in brush sector"));
}

// The limit itself is already out of range, so with a limit of 0 every index throws. A polygon can
// therefore not be read into a sector that has no planes.
static INDEX ReadIndex_t(CTStream &strm, INDEX ctLimit)
{
  INDEX i;
  strm >> i;
  if (i < 0 || i >= ctLimit) {
    ThrowBadIndex();
  }
  return i;
}

// slBytesEach is a lower bound for the stored size of one item. It must not exceed the smallest
// form any accepted version can have, or good files are refused. The check comes before the caller
// allocates, so a damaged count throws instead of asking for a huge array. With 5000 bytes left,
// 1000 edges of 8 bytes each are refused. A stream that cannot seek gets only the check for
// negative counts.
INDEX ReadBrushCount_t(CTStream &strm, SLONG slBytesEach)
{
  INDEX ct;
  strm >> ct;
  if (ct < 0) {
    ThrowBadIndex();
  }
  if (strm.IsSeekable() && ct > 0) {
    const SLONG slLeft = strm.GetStreamSize() - strm.GetPos_t();
    // The product needs 64 bits: 134217728 planes of 32 bytes make exactly 2 to the power 32,
    // which would wrap to 0 in 32 bits and pass.
    if ((SQUAD)ct * slBytesEach > (SQUAD)slLeft) {
      ThrowBadIndex();
    }
  }
  return ct;
}

void CBrushPolygonTexture::Write_t(CTStream &strm)
{
  strm << bpt_toTexture.GetName();
  strm << bpt_mdMapping;
  strm << bpt_ubScroll << bpt_ubBlend << bpt_ubFlags << bpt_ubReserved << bpt_colColor;
}

// A named texture that is missing is replaced, or the read throws; "" binds none.
static void ReadTextureName_t(CTStream &strm, CTextureObject &to, BOOL bAddToCRC)
{
  CTFileName fnm;
  strm >> fnm;
  SetTextureWithPossibleReplacing_t(to, fnm);
  // No data is bound after an empty name, hence the NULL test. The textures of version 1 polygons
  // are read with FALSE and stay out of the CRC table.
  if (bAddToCRC && to.GetData() != NULL) {
    to.GetData()->AddToCRCTable();
  }
}

void CBrushPolygonTexture::Read_t(CTStream &strm)
{
  ReadTextureName_t(strm, bpt_toTexture, TRUE);
  strm >> bpt_mdMapping;
  strm >> bpt_ubScroll >> bpt_ubBlend >> bpt_ubFlags >> bpt_ubReserved >> bpt_colColor;
}

void CBrushSector::Write_t(CTStream *postrm)
{
  CTStream &strm = *postrm;
  LockAll();
  strm.WriteID_t("BSC ");
  strm << (INDEX)SECTOR_VERSION;
  strm << bsc_strName;
  strm << bsc_ulEditorValue << bsc_colAmbient << bsc_ulFlags << bsc_ulFlags2 << bsc_ulFlags3;

  strm.WriteID_t("VTXs");
  strm << bsc_abvxVertices.Count();
  for (INDEX i = 0; i < bsc_abvxVertices.Count(); i++) {
    // Only the relative position is stored, as three doubles. These are the 24 bytes per vertex
    // that the reader counts with and reads as one block.
    const DOUBLE3D &vd = bsc_abvxVertices[i].bvx_vdRelative;
    strm << vd(1) << vd(2) << vd(3);
  }
  strm.WriteID_t("PLNs");
  strm << bsc_abplPlanes.Count();
  for (INDEX i = 0; i < bsc_abplPlanes.Count(); i++) {
    const DOUBLEplane3D &pld = bsc_abplPlanes[i].bpl_pldRelative;
    strm << pld(1) << pld(2) << pld(3) << pld.pl_distance;
  }
  strm.WriteID_t("EDGs");
  strm << bsc_abedEdges.Count();
  for (INDEX i = 0; i < bsc_abedEdges.Count(); i++) {
    CBrushEdge &bed = bsc_abedEdges[i];
    strm << bsc_abvxVertices.Index(bed.bed_pbvxVertex0) << bsc_abvxVertices.Index(bed.bed_pbvxVertex1);
  }

  strm.WriteID_t("BPOs");
  strm << (INDEX)POLYGON_VERSION;
  strm << bsc_abpoPolygons.Count();
  for (INDEX i = 0; i < bsc_abpoPolygons.Count(); i++) {
    CBrushPolygon &bpo = bsc_abpoPolygons[i];
    strm << bsc_abplPlanes.Index(bpo.bpo_pbplPlane);
    strm << bpo.bpo_colColor << bpo.bpo_ulFlags;
    for (INDEX iLayer = 0; iLayer < 3; iLayer++) {
      bpo.bpo_abptTextures[iLayer].Write_t(strm);
    }
    // The properties go out as raw memory, so the size and layout of their structure are part of
    // the file format.
    strm.Write_t(&bpo.bpo_bppProperties, sizeof(bpo.bpo_bppProperties));
    strm << bpo.bpo_abpePolygonEdges.Count();
    for (INDEX iEdge = 0; iEdge < bpo.bpo_abpePolygonEdges.Count(); iEdge++) {
      CBrushPolygonEdge &bpe = bpo.bpo_abpePolygonEdges[iEdge];
      // The direction shares a word with the index: edge 5 is stored as 0x00000005, and reversed
      // as 0x80000005. Indices must therefore fit in 31 bits.
      ULONG ulEdge = (ULONG)bsc_abedEdges.Index(bpe.bpe_pbedEdge);
      if (bpe.bpe_bReverse) {
        ulEdge |= 0x80000000UL;
      }
      strm << ulEdge;
    }
    strm << bpo.bpo_apbvxTriangleVertices.Count();
    for (INDEX iVx = 0; iVx < bpo.bpo_apbvxTriangleVertices.Count(); iVx++) {
      strm << bsc_abvxVertices.Index(bpo.bpo_apbvxTriangleVertices[iVx]);
    }
    strm << bpo.bpo_aiTriangleElements.Count();
    // An empty array has no element 0 to take the address of. Elements are indices into this
    // polygon's own triangle vertices, not into the sector's vertices.
    if (bpo.bpo_aiTriangleElements.Count() > 0) {
      strm.Write_t(&bpo.bpo_aiTriangleElements[0], bpo.bpo_aiTriangleElements.Count() * (SLONG)sizeof(INDEX));
    }
    bpo.bpo_smShadowMap.Write_t(&strm);
    strm << bpo.bpo_colShadow;
  }
  UnlockAll();

  strm.WriteID_t("BSP0");
  bsc_pbspBSPTree->Write_t(strm);
}

// One polygon of a sector; the sector's vertices, planes and edges are read already.
static void ReadPolygon_t(CTStream &strm, CBrushSector &bsc, CBrushPolygon &bpo, INDEX iPolygonVersion)
{
  bpo.bpo_pbplPlane = &bsc.bsc_abplPlanes[ReadIndex_t(strm, bsc.bsc_abplPlanes.Count())];
  if (iPolygonVersion >= 2) {
    strm >> bpo.bpo_colColor >> bpo.bpo_ulFlags;
    for (INDEX iLayer = 0; iLayer < 3; iLayer++) {
      bpo.bpo_abptTextures[iLayer].Read_t(strm);
    }
    strm.Read_t(&bpo.bpo_bppProperties, sizeof(bpo.bpo_bppProperties));
  } else {
    // the first polygons had two textures and one mapping for all layers
    ReadTextureName_t(strm, bpo.bpo_abptTextures[0].bpt_toTexture, FALSE);
    ReadTextureName_t(strm, bpo.bpo_abptTextures[1].bpt_toTexture, FALSE);
    strm >> bpo.bpo_colColor >> bpo.bpo_ulFlags;
    bpo.bpo_mdShadow.ReadOld_t(strm);
    strm.Read_t(&bpo.bpo_bppProperties, sizeof(bpo.bpo_bppProperties));
    for (INDEX iLayer = 0; iLayer < 3; iLayer++) {
      CBrushPolygonTexture &bpt = bpo.bpo_abptTextures[iLayer];
      bpt.bpt_mdMapping = bpo.bpo_mdShadow;
      // Version 1 stored no blending per layer, so the values are set here: 0 for the first layer
      // and 1 for the other two, unless the passable case below replaces them.
      bpt.bpt_ubBlend = iLayer == 0 ? 0 : 1;
      bpt.bpt_colColor = 0xFFFFFFFFUL;
    }
    bpo.bpo_bppProperties.bpp_ubShadowBlend = 1;
    // This tests the passable flag as it was stored; the portal rule further down may change the
    // flag afterwards, but not these blend values.
    if (bpo.bpo_ulFlags & BPOF_PASSABLE) {
      bpo.bpo_abptTextures[0].bpt_ubBlend = 2;
      bpo.bpo_abptTextures[1].bpt_ubBlend = 3;
      bpo.bpo_bppProperties.bpp_ubShadowBlend = 3;
    }
  }
  // older polygons were passable exactly when they were portals
  if (iPolygonVersion <= 2) {
    if (bpo.bpo_ulFlags & BPOF_PORTAL) {
      bpo.bpo_ulFlags |= BPOF_PASSABLE;
    } else {
      bpo.bpo_ulFlags &= ~BPOF_PASSABLE;
    }
  }
  bpo.bpo_pbscSector = &bsc;
  // Selection and marks are working state and do not come back with a loaded polygon.
  bpo.bpo_ulFlags &= ~(BPOF_SELECTED | BPOF_MARKED);

  const INDEX ctEdges = ReadBrushCount_t(strm, 4);
  if (ctEdges > 0) {
    bpo.bpo_abpePolygonEdges.New(ctEdges);
    for (INDEX iEdge = 0; iEdge < ctEdges; iEdge++) {
      ULONG ulEdge;
      strm >> ulEdge;
      const INDEX iBed = (INDEX)(ulEdge & 0x7FFFFFFFUL);
      // With the top bit masked off the index cannot be negative, so the upper limit is the only
      // check needed.
      if (iBed >= bsc.bsc_abedEdges.Count()) {
        ThrowBadIndex();
      }
      bpo.bpo_abpePolygonEdges[iEdge].bpe_pbedEdge = &bsc.bsc_abedEdges[iBed];
      bpo.bpo_abpePolygonEdges[iEdge].bpe_bReverse = (ulEdge & 0x80000000UL) != 0;
    }
  }
  // Polygons before version 4 carry no triangles, and nothing is added to either triangle list for
  // them.
  if (iPolygonVersion >= 4) {
    const INDEX ctVertices = ReadBrushCount_t(strm, 4);
    if (ctVertices > 0) {
      bpo.bpo_apbvxTriangleVertices.New(ctVertices);
      for (INDEX iVx = 0; iVx < ctVertices; iVx++) {
        bpo.bpo_apbvxTriangleVertices[iVx] = &bsc.bsc_abvxVertices[ReadIndex_t(strm, bsc.bsc_abvxVertices.Count())];
      }
    }
    const INDEX ctElements = ReadBrushCount_t(strm, 4);
    if (ctElements > 0) {
      bpo.bpo_aiTriangleElements.New(ctElements);
      strm.Read_t(&bpo.bpo_aiTriangleElements[0], ctElements * (SLONG)sizeof(INDEX));
      for (INDEX iElement = 0; iElement < ctElements; iElement++) {
        // The elements came in as one block and are checked only now. With 4 triangle vertices the
        // values 0 to 3 pass; with none, any element throws.
        if (bpo.bpo_aiTriangleElements[iElement] < 0 || bpo.bpo_aiTriangleElements[iElement] >= ctVertices) {
          ThrowBadIndex();
        }
      }
    }
  }
  bpo.bpo_smShadowMap.Read_t(&strm);
  if (iPolygonVersion >= 2) {
    strm >> bpo.bpo_colShadow;
  } else {
    // Version 1 has a single byte in this place. It must still be consumed, or the next polygon
    // would start one byte too early.
    UBYTE ubDropped;
    strm >> ubDropped;
    bpo.bpo_colShadow = 0xFFFFFFFFUL;
  }
}

void CBrushSector::Read_t(CTStream *pistrm)
{
  CTStream &strm = *pistrm;
  LockAll();
  INDEX iVersion = 0;
  // Peeking leaves the mark in the stream. A sector without it counts as version 0 and starts
  // directly with its editor value; version 1 added the name, version 2 the second flags and
  // version 3 the third.
  if (strm.PeekID_t() == CChunkID("BSC ")) {
    strm.ExpectID_t("BSC ");
    strm >> iVersion;
    if (iVersion < 0) {
      ThrowF_t(TRANS("Brush sector version too old (%d)."), iVersion);
    }
    if (iVersion > 0) {
      strm >> bsc_strName;
    }
  }
  strm >> bsc_ulEditorValue >> bsc_colAmbient >> bsc_ulFlags;
  if (iVersion >= 2) {
    strm >> bsc_ulFlags2;
  }
  if (iVersion >= 3) {
    strm >> bsc_ulFlags3;
  }
  bsc_ulFlags &= ~(BSCF_SELECTED | BSCF_SELECTEDFORCSG);
  bsc_ulTempFlags = 0;

  strm.ExpectID_t("VTXs");
  const INDEX ctVertices = ReadBrushCount_t(strm, 24);
  if (ctVertices > 0) {
    bsc_abvxVertices.New(ctVertices);
    // Render vertices run parallel to the vertices, one for each under the same index; render
    // planes and render edges are made the same way below.
    bsc_avRenderVertices.New(ctVertices);
    for (INDEX i = 0; i < ctVertices; i++) {
      CBrushVertex &bvx = bsc_abvxVertices[i];
      DOUBLE ad[3];
      strm.Read_t(ad, sizeof(ad));
      bvx.bvx_vdRelative = DOUBLE3D(ad[0], ad[1], ad[2]);
      bvx.bvx_pbscSector = this;
    }
  }
  strm.ExpectID_t("PLNs");
  const INDEX ctPlanes = ReadBrushCount_t(strm, 32);
  if (ctPlanes > 0) {
    bsc_abplPlanes.New(ctPlanes);
    bsc_arplRenderPlanes.New(ctPlanes);
    for (INDEX i = 0; i < ctPlanes; i++) {
      CBrushPlane &bpl = bsc_abplPlanes[i];
      DOUBLE ad[4];
      strm.Read_t(ad, sizeof(ad));
      bpl.bpl_pldRelative = DOUBLEplane3D(DOUBLE3D(ad[0], ad[1], ad[2]), ad[3]);
    }
  }
  strm.ExpectID_t("EDGs");
  const INDEX ctEdges = ReadBrushCount_t(strm, 8);
  if (ctEdges > 0) {
    bsc_abedEdges.New(ctEdges);
    bsc_aredRenderEdges.New(ctEdges);
    for (INDEX i = 0; i < ctEdges; i++) {
      CBrushEdge &bed = bsc_abedEdges[i];
      // The indices are kept because they serve twice: as pointers in the edge and as plain
      // numbers in its render edge, which has the same position in its own array.
      const INDEX iVx0 = ReadIndex_t(strm, ctVertices);
      const INDEX iVx1 = ReadIndex_t(strm, ctVertices);
      bed.bed_pbvxVertex0 = &bsc_abvxVertices[iVx0];
      bed.bed_pbvxVertex1 = &bsc_abvxVertices[iVx1];
      bed.bed_predRender = &bsc_aredRenderEdges[i];
      bed.bed_predRender->red_iVx0 = iVx0;
      bed.bed_predRender->red_iVx1 = iVx1;
    }
  }
  strm.ExpectID_t("BPOs");
  INDEX iPolygonVersion;
  strm >> iPolygonVersion;
  if (iPolygonVersion <= 0) {
    ThrowF_t(TRANS("Brush polygon version too old (%d)."), iPolygonVersion);
  }
  const INDEX ctPolygons = ReadBrushCount_t(strm, 40);
  if (ctPolygons > 0) {
    // The whole array is made before the first polygon is read, and the arrays the polygons point
    // into are complete by now.
    bsc_abpoPolygons.New(ctPolygons);
    for (INDEX i = 0; i < ctPolygons; i++) {
      ReadPolygon_t(strm, *this, bsc_abpoPolygons[i], iPolygonVersion);
    }
  }
  UnlockAll();
  CalculateVolume();
  bsc_ulTempFlags &= ~BSCTF_PRELOADEDBSP;

  // The tree is optional. The preloaded flag ends up set only if the chunk is there and brings at
  // least one node; with no chunk or an empty tree it stays clear.
  if (strm.PeekID_t() == CChunkID("BSP0")) {
    strm.ExpectID_t("BSP0");
    bsc_pbspBSPTree->Read_t(strm);
    if (bsc_pbspBSPTree->bt_abnNodes.Count() > 0) {
      bsc_ulTempFlags |= BSCTF_PRELOADEDBSP;
    }
  }
}

void CBrushMip::Write_t(CTStream *postrm)
{
  CTStream &strm = *postrm;
  strm.WriteID_t("BRMP");
  strm << bm_fMaxDistance;
  strm << bm_abscSectors.Count();
  for (INDEX i = 0; i < bm_abscSectors.Count(); i++) {
    bm_abscSectors[i].Write_t(&strm);
  }
}

// Appends the stored number of sectors, each knowing its mip before it is read.
static void ReadSectors_t(CTStream &strm, CBrushMip &bm)
{
  // Even an empty sector without a header takes 48 bytes: 12 for its three values, 8 each for
  // vertices, planes and edges, and 12 for polygons. The bound of 40 thus refuses no complete
  // sector.
  const INDEX ctSectors = ReadBrushCount_t(strm, 40);
  if (ctSectors == 0) {
    return;
  }
  CBrushSector *absc = bm.bm_abscSectors.New(ctSectors);
  for (INDEX i = 0; i < ctSectors; i++) {
    absc[i].bsc_pbmBrushMip = &bm;
    absc[i].Read_t(&strm);
  }
}

void CBrushMip::Read_new_t(CTStream *pistrm)
{
  CTStream &strm = *pistrm;
  if (strm.PeekID_t() == CChunkID("BRMP")) {
    strm.ExpectID_t("BRMP");
    strm >> bm_fMaxDistance;
  } else {
    // early mips stored a factor instead of a distance; 100 meant "always"
    FLOAT fFactor;
    strm >> fFactor;
    // A factor of 5 gives 32 * 320 / 1024 = 10, and a factor of 0 gives 0.3125.
    bm_fMaxDistance = fFactor == 100.0f ? 1e6f : FLOAT(pow(2.0, (double)fFactor) * 320.0 / 1024.0);
  }
  ReadSectors_t(strm, *this);
}

void CBrushMip::Read_old_t(CTStream *pistrm)
{
  // Mips of brush version 13 have no mark and no distance, so bm_fMaxDistance keeps the value it
  // had before the read.
  ReadSectors_t(*pistrm, *this);
}

void CBrush3D::Write_t(CTStream *postrm)
{
  CTStream &strm = *postrm;
  strm.WriteID_t("BR3D");
  strm << (INDEX)BRUSH_VERSION;
  // The count stands ahead of the mips in the stream, so the list is walked once to count and
  // again to write.
  INDEX ctMips = 0;
  FOREACHINLIST(CBrushMip, bm_lnInBrush, br_lhBrushMips, itbm) {
    ctMips++;
  }
  strm << ctMips;
  FOREACHINLIST(CBrushMip, bm_lnInBrush, br_lhBrushMips, itbm) {
    itbm->Write_t(&strm);
  }
  strm.WriteID_t("BREN");
}

void CBrush3D::Read_t(CTStream *pistrm)
{
  CTStream &strm = *pistrm;
  strm.ExpectID_t("BR3D");
  INDEX iVersion;
  strm >> iVersion;
  if (iVersion == BRUSH_VERSION) {
    Read_new_t(&strm);
  } else if (iVersion == BRUSH_VERSION - 1) {
    // The conversion happens in memory only; the file changes when the brush is next written, then
    // as the current version.
    WarningMessage(TRANS("The brush version was %d.\nAuto-converting to version %d."), iVersion, BRUSH_VERSION);
    Read_old_t(&strm);
  } else {
    ThrowF_t(TRANS("The brush version on disk is %d.\nCurrent supported version is %d."), iVersion, BRUSH_VERSION);
  }
  // The end mark also proves that the nested readers consumed exactly what was written; a reader
  // out of step fails here at the latest.
  strm.ExpectID_t("BREN");
}

// The mips of both versions, each appended and owned before it reads itself. A brush has at
// least its first mip: its users take that one without asking.
template<void (CBrushMip::*pReadMip)(CTStream *)>
static void ReadMips_t(CBrush3D &br, CTStream &strm)
{
  // The smallest mip is one of the old version with no sectors, which is just its 4-byte sector
  // count.
  const INDEX ctMips = ReadBrushCount_t(strm, 4);
  if (ctMips < 1) {
    ThrowBadIndex();
  }
  for (INDEX i = 0; i < ctMips; i++) {
    CBrushMip *pbm = new CBrushMip;
    // Linking comes first so that a mip whose reading throws can still be reached through the
    // brush's list.
    br.br_lhBrushMips.AddTail(pbm->bm_lnInBrush);
    pbm->bm_pbrBrush = &br;
    (pbm->*pReadMip)(&strm);
  }
}

void CBrush3D::Read_new_t(CTStream *pistrm)
{
  ReadMips_t<&CBrushMip::Read_new_t>(*this, *pistrm);
}

void CBrush3D::Read_old_t(CTStream *pistrm)
{
  ReadMips_t<&CBrushMip::Read_old_t>(*this, *pistrm);
}
