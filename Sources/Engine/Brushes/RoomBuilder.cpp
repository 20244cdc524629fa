#include <Engine/Brushes/RoomBuilder.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Math/Object3D.h>

// The faces of a box by corner index (corner i has the maximum on x, y, z where bit 0, 1, 2 of
// i is set), counter-clockwise seen from outside: x min, x max, y min, y max, z min, z max.
static const INDEX _aaiFaces[6][4] = {
  {0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6},
};

template<class Type>
static DOUBLE3D Corner(const Vector<Type, 3> &vMin, const Vector<Type, 3> &vMax, INDEX i)
{
  return DOUBLE3D(i & 1 ? vMax(1) : vMin(1), i & 2 ? vMax(2) : vMin(2), i & 4 ? vMax(3) : vMin(3));
}

// A sector's geometry as lists: vertices, and per polygon its vertex loop and flags.
class CSectorSketch {
public:
  CStaticStackArray<DOUBLE3D> ss_avVertices;
  CStaticStackArray<INDEX> ss_aiLoops;        // per polygon: the vertex count, then the vertices
  CStaticStackArray<ULONG> ss_aulFlags;       // per polygon

  INDEX Vertex(const DOUBLE3D &v)             // the index of an equal vertex, or a new one
  {
    for (INDEX i = 0; i < ss_avVertices.Count(); i++) {
      if (ss_avVertices[i] == v) {
        return i;
      }
    }
    ss_avVertices.Push() = v;
    return ss_avVertices.Count() - 1;
  }
  void Polygon(const INDEX *aiVertices, INDEX ctVertices, ULONG ulFlags)
  {
    ss_aiLoops.Push() = ctVertices;
    for (INDEX i = 0; i < ctVertices; i++) {
      ss_aiLoops.Push() = aiVertices[i];
    }
    ss_aulFlags.Push() = ulFlags;
  }
  void Fill(CBrushSector &bsc);               // into an empty sector
};

// Every edge once, from its lower to its higher vertex, in the order the loops meet them.
void CSectorSketch::Fill(CBrushSector &bsc)
{
  const INDEX ctVertices = ss_avVertices.Count();
  bsc.bsc_abvxVertices.New(ctVertices);
  bsc.bsc_avRenderVertices.New(ctVertices);
  for (INDEX i = 0; i < ctVertices; i++) {
    CBrushVertex &bvx = bsc.bsc_abvxVertices[i];
    bvx.bvx_vdRelative = ss_avVertices[i];
    bvx.bvx_vRelative = FLOAT3D(bvx.bvx_vdRelative);
    bvx.bvx_pvRender = &bsc.bsc_avRenderVertices[i];
    bvx.bvx_pbscSector = &bsc;
  }
  CStaticStackArray<INDEX> aiEdgeVertices;   // two per edge
  CStaticStackArray<INDEX> aiPolygonEdges;   // per polygon edge: edge index, bit 31 when reversed
  for (INDEX iLoop = 0; iLoop < ss_aiLoops.Count(); iLoop += ss_aiLoops[iLoop] + 1) {
    const INDEX ct = ss_aiLoops[iLoop];
    for (INDEX i = 0; i < ct; i++) {
      const INDEX iStart = ss_aiLoops[iLoop + 1 + i], iEnd = ss_aiLoops[iLoop + 1 + (i + 1) % ct];
      const INDEX i0 = iStart < iEnd ? iStart : iEnd, i1 = iStart < iEnd ? iEnd : iStart;
      INDEX iEdge = 0;
      while (iEdge < aiEdgeVertices.Count() / 2 && !(aiEdgeVertices[iEdge * 2] == i0 && aiEdgeVertices[iEdge * 2 + 1] == i1)) {
        iEdge++;
      }
      if (iEdge == aiEdgeVertices.Count() / 2) {
        aiEdgeVertices.Push() = i0;
        aiEdgeVertices.Push() = i1;
      }
      aiPolygonEdges.Push() = iEdge | (iStart != i0 ? 0x80000000 : 0);
    }
  }
  const INDEX ctEdges = aiEdgeVertices.Count() / 2;
  bsc.bsc_abedEdges.New(ctEdges);
  bsc.bsc_aredRenderEdges.New(ctEdges);
  for (INDEX i = 0; i < ctEdges; i++) {
    CBrushEdge &bed = bsc.bsc_abedEdges[i];
    bed = CBrushEdge(&bsc.bsc_abvxVertices[aiEdgeVertices[i * 2]], &bsc.bsc_abvxVertices[aiEdgeVertices[i * 2 + 1]]);
    bed.bed_predRender = &bsc.bsc_aredRenderEdges[i];
    bed.bed_predRender->red_iVx0 = aiEdgeVertices[i * 2];
    bed.bed_predRender->red_iVx1 = aiEdgeVertices[i * 2 + 1];
  }
  const INDEX ctPolygons = ss_aulFlags.Count();
  bsc.bsc_abpoPolygons.New(ctPolygons);
  INDEX iPolygonEdge = 0;
  for (INDEX iPolygon = 0, iLoop = 0; iPolygon < ctPolygons; iLoop += ss_aiLoops[iLoop] + 1, iPolygon++) {
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[iPolygon];
    bpo.bpo_pbscSector = &bsc;
    bpo.bpo_colColor = 0xFFFFFFFFUL;
    bpo.bpo_ulFlags = ss_aulFlags[iPolygon];
    if ((bpo.bpo_ulFlags & ROOM_PORTALFLAGS) == ROOM_PORTALFLAGS) {
      // as the editor makes a new portal: see-through texture and shadow
      bpo.bpo_abptTextures[0].bpt_ubBlend = 2;
      bpo.bpo_bppProperties.bpp_ubShadowBlend = 3;
    }
    bpo.bpo_abpePolygonEdges.New(ss_aiLoops[iLoop]);
    for (INDEX i = 0; i < ss_aiLoops[iLoop]; i++, iPolygonEdge++) {
      CBrushPolygonEdge &bpe = bpo.bpo_abpePolygonEdges[i];
      bpe.bpe_pbedEdge = &bsc.bsc_abedEdges[aiPolygonEdges[iPolygonEdge] & 0x7FFFFFFF];
      bpe.bpe_bReverse = (aiPolygonEdges[iPolygonEdge] & 0x80000000) != 0;
    }
  }
}

// The corners of each face, the loop turned round when the box faces in.
static void SketchBox(CSectorSketch &ss, const FLOAT3D &vMin, const FLOAT3D &vMax)
{
  for (INDEX i = 0; i < 8; i++) {
    ss.Vertex(Corner(vMin, vMax, i));
  }
}

void MakeBoxSector(CBrushSector &bsc, const FLOAT3D &vMin, const FLOAT3D &vMax, BOOL bFacingIn)
{
  CSectorSketch ss;
  SketchBox(ss, vMin, vMax);
  for (INDEX iFace = 0; iFace < 6; iFace++) {
    const INDEX *ai = _aaiFaces[iFace];
    const INDEX aiIn[4] = {ai[0], ai[3], ai[2], ai[1]};
    ss.Polygon(bFacingIn ? aiIn : ai, 4, 0);
  }
  ss.Fill(bsc);
}

// One rectangle of a face, given by its two corners in the face's plane, facing into the room.
static void SketchRectangle(CSectorSketch &ss, INDEX iAxis, FLOAT fPlane, INDEX iU, INDEX iV, FLOAT fU0, FLOAT fV0,
                            FLOAT fU1, FLOAT fV1, BOOL bInwardPositive, ULONG ulFlags)
{
  if (fU0 >= fU1 || fV0 >= fV1) {
    return;
  }
  const FLOAT afU[4] = {fU0, fU1, fU1, fU0}, afV[4] = {fV0, fV0, fV1, fV1};
  INDEX aiVertices[4];
  for (INDEX i = 0; i < 4; i++) {
    DOUBLE3D v;
    v(iAxis) = fPlane;
    v(iU) = afU[i];
    v(iV) = afV[i];
    aiVertices[i] = ss.Vertex(v);
  }
  // counter-clockwise seen from inside: the loop's normal must point into the room
  const DOUBLE3D v0 = ss.ss_avVertices[aiVertices[0]];
  const DOUBLE3D vN = (ss.ss_avVertices[aiVertices[1]] - v0) * (ss.ss_avVertices[aiVertices[2]] - v0);
  if ((vN(iAxis) > 0) != (bInwardPositive != FALSE)) {
    const INDEX iSwap = aiVertices[1];
    aiVertices[1] = aiVertices[3];
    aiVertices[3] = iSwap;
  }
  ss.Polygon(aiVertices, 4, ulFlags);
}

void MakeRoomSector(CBrushSector &bsc, const FLOATaabbox3D &boxRoom, const CStaticStackArray<FLOATaabbox3D> &aboxDoorways)
{
  CSectorSketch ss;
  const FLOAT3D &vMin = boxRoom.Min(), &vMax = boxRoom.Max();
  SketchBox(ss, vMin, vMax);
  for (INDEX iFace = 0; iFace < 6; iFace++) {
    const INDEX iAxis = iFace / 2 + 1;
    const BOOL bMaxSide = iFace & 1;
    const FLOAT fPlane = bMaxSide ? vMax(iAxis) : vMin(iAxis);
    const INDEX iU = iAxis % 3 + 1, iV = (iAxis + 1) % 3 + 1;
    // the doorway lying flat on this face, if any
    const FLOATaabbox3D *pboxDoor = NULL;
    for (INDEX i = 0; i < aboxDoorways.Count(); i++) {
      const FLOATaabbox3D &box = aboxDoorways[i];
      if (box.Min()(iAxis) == fPlane && box.Max()(iAxis) == fPlane) {
        pboxDoor = &box;
      }
    }
    if (pboxDoor == NULL) {
      SketchRectangle(ss, iAxis, fPlane, iU, iV, vMin(iU), vMin(iV), vMax(iU), vMax(iV), !bMaxSide, 0);
      continue;
    }
    const FLOAT fDU0 = pboxDoor->Min()(iU), fDU1 = pboxDoor->Max()(iU);
    const FLOAT fDV0 = pboxDoor->Min()(iV), fDV1 = pboxDoor->Max()(iV);
    SketchRectangle(ss, iAxis, fPlane, iU, iV, fDU0, fDV0, fDU1, fDV1, !bMaxSide, ROOM_PORTALFLAGS);
    SketchRectangle(ss, iAxis, fPlane, iU, iV, vMin(iU), vMin(iV), fDU0, vMax(iV), !bMaxSide, 0);
    SketchRectangle(ss, iAxis, fPlane, iU, iV, fDU1, vMin(iV), vMax(iU), vMax(iV), !bMaxSide, 0);
    SketchRectangle(ss, iAxis, fPlane, iU, iV, fDU0, vMin(iV), fDU1, fDV0, !bMaxSide, 0);
    SketchRectangle(ss, iAxis, fPlane, iU, iV, fDU0, fDV1, fDU1, vMax(iV), !bMaxSide, 0);
  }
  ss.Fill(bsc);
  bsc.MakePlanesFromVertices();
}

// A face's new vertices run counter-clockwise about its normal, which CreatePolygon follows.
CObjectSector &AddBoxToObject(CObject3D &ob, const DOUBLE3D &vMin, const DOUBLE3D &vMax, BOOL bFacingIn)
{
  CObjectSector &osc = *ob.ob_aoscSectors.New(1);
  CObjectMaterial *aomt = osc.osc_aomtMaterials.New(6);
  for (INDEX iFace = 0; iFace < 6; iFace++) {
    aomt[iFace].omt_astrTextures[0] = "";
    DOUBLE3D av[4];
    for (INDEX i = 0; i < 4; i++) {
      av[i] = Corner(vMin, vMax, _aaiFaces[iFace][bFacingIn ? 3 - i : i]);
    }
    osc.CreatePolygon(4, av, aomt[iFace], 0, FALSE);
  }
  return osc;
}

CBrushSector *MakeBoxTemplate(CBrush3D &br, const DOUBLE3D &vMin, const DOUBLE3D &vMax, BOOL bFacingIn,
                              const char *strName, ULONG colAmbient)
{
  CObject3D ob;
  CObjectSector &osc = AddBoxToObject(ob, vMin, vMax, bFacingIn);
  osc.osc_strName = strName;
  osc.osc_colAmbient = colAmbient;
  CBrushSector *pbsc = br.FromObject3D_t(ob);
  br.CalculateBoundingBoxes();
  return pbsc;
}
