/*
 * Coarsens a polygon mesh one vertex pair at a time. FromObject3D_t copies the mesh into arrays of
 * surfaces, vertices and polygons, whose corners form closed rings pointing into the vertex array.
 * Each step of CreateMipModel_t then classes the vertices by surface, scores the polygon edges,
 * joins the best pair and rebuilds the vertex array. That rebuild moves the vertices, so no vertex
 * pointer may be kept from one step to the next. ToObject3D turns the corner pointers back into
 * indices and writes the result out.
 */
#include <Engine/Models/MipModel.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Translation.h>
#include <Engine/Math/Object3D.h>

// Written by CreateMipModel_t at the start of each step and read by GetGoodness; after a run it
// keeps the value of the last step.
UBYTE _bPreserveSurfaces = FALSE;

// ---------------------------------------------------------------- polygons

void CMipPolygon::Clear(void)
{
  if (mp_pmpvFirst == NULL) {
    return;
  }
  CMipPolygonVertex *pmpv = mp_pmpvFirst;
  do {
    // The link has to be read before its corner is freed. mp_pmpvFirst keeps its old value until
    // the loop ends, because it marks where the ring closes.
    CMipPolygonVertex *pmpvNext = pmpv->mpv_pmpvNext;
    delete pmpv;
    pmpv = pmpvNext;
  } while (pmpv != mp_pmpvFirst);
  mp_pmpvFirst = NULL;
}

// Corners in a polygon's ring.
static INDEX CornersCount(const CMipPolygon &mp)
{
  if (mp.mp_pmpvFirst == NULL) {
    return 0;
  }
  INDEX ct = 0;
  const CMipPolygonVertex *pmpv = mp.mp_pmpvFirst;
  do {
    ct++;
    pmpv = pmpv->mpv_pmpvNext;
  } while (pmpv != mp.mp_pmpvFirst);
  return ct;
}

// ---------------------------------------------------------------- the model

CMipModel::~CMipModel(void)
{
  mm_aSurfaces.Clear();
  mm_aPolygons.Clear();
  mm_aVertices.Clear();
}

// Refused before anything is read, so a mesh the writer could not take leaves the model as it was.
static void CheckSectors_t(CObjectSector &oscOutput, CObjectSector &oscReference)
{
  // Vertices are paired by index, so extra output vertices are harmless and ignored, but a missing
  // one would leave a vertex without an output position.
  if (oscOutput.osc_aovxVertices.Count() < oscReference.osc_aovxVertices.Count()) {
    ThrowF_t(TRANS("The output object has %d vertices, the reference object %d"),
             oscOutput.osc_aovxVertices.Count(), oscReference.osc_aovxVertices.Count());
  }
  for (INDEX iPolygon = 0; iPolygon < oscReference.osc_aopoPolygons.Count(); iPolygon++) {
    const INDEX ctCorners = oscReference.osc_aopoPolygons[iPolygon].opo_aopePolygonEdges.Count();
    if (ctCorners > MIP_MAX_CORNERS) {
      ThrowF_t(TRANS("Polygon %d has %d corners; a mip model takes at most %d"), iPolygon, ctCorners,
               MIP_MAX_CORNERS);
    }
  }
}

void CMipModel::FromObject3D_t(CObject3D &obOutput, CObject3D &obReference)
{
  // a tool's objects: a reference without a sector has nothing to read, an output without one
  // or with fewer vertices has no position for some vertex
  if (obReference.ob_aoscSectors.Count() == 0) {
    return;
  }
  CObjectSector &oscReference = obReference.ob_aoscSectors[0];
  if (obOutput.ob_aoscSectors.Count() == 0) {
    ThrowF_t(TRANS("The output object has no sector"));
  }
  CObjectSector &oscOutput = obOutput.ob_aoscSectors[0];
  // Comes before the locks, so a refusal leaves neither sector locked.
  CheckSectors_t(oscOutput, oscReference);
  oscReference.LockAll();
  oscOutput.LockAll();

  const INDEX ctMaterials = oscReference.osc_aomtMaterials.Count();
  CMipSurface *pms = mm_aSurfaces.New(ctMaterials);
  for (INDEX i = 0; i < ctMaterials; i++) {
    pms[i].ms_strName = oscReference.osc_aomtMaterials[i].omt_astrTextures[0];
    pms[i].ms_colColor = oscReference.osc_aomtMaterials[i].omt_colColor;
  }

  const INDEX ctVertices = oscReference.osc_aovxVertices.Count();
  CMipVertex *pmv = mm_aVertices.New(ctVertices);
  for (INDEX i = 0; i < ctVertices; i++) {
    const DOUBLE3D &vReference = oscReference.osc_aovxVertices[i].ovx_vPosition;
    const DOUBLE3D &vOutput = oscOutput.osc_aovxVertices[i].ovx_vPosition;
    pmv[i].mv_vReference = FLOAT3D((FLOAT)vReference(1), (FLOAT)vReference(2), (FLOAT)vReference(3));
    pmv[i].mv_vOutput = FLOAT3D((FLOAT)vOutput(1), (FLOAT)vOutput(2), (FLOAT)vOutput(3));
    // The surface is not known until FindSurfacesForVertices has walked the polygons.
    pmv[i].mv_iSurface = -1;
    pmv[i].mv_bUsed = FALSE;
    pmv[i].mv_pmvNew = NULL;
    // Only this method grows the box. Joins leave it alone, so the centre that GetGoodness
    // measures from stays fixed through all steps.
    mm_boxExtent |= pmv[i].mv_vReference;
  }

  // each corner is where its polygon edge starts
  const INDEX ctPolygons = oscReference.osc_aopoPolygons.Count();
  CMipPolygon *pmp = mm_aPolygons.New(ctPolygons);
  for (INDEX iPolygon = 0; iPolygon < ctPolygons; iPolygon++) {
    CObjectPolygon &opo = oscReference.osc_aopoPolygons[iPolygon];
    CMipPolygon &mp = pmp[iPolygon];
    // The material's index serves as the surface index because the surfaces were created above in
    // the same order. A polygon without a material goes to surface 0.
    mp.mp_iSurface = opo.opo_pomtMaterial != NULL ? oscReference.osc_aomtMaterials.Index(opo.opo_pomtMaterial) : 0;
    CMipPolygonVertex *pmpvLast = NULL;
    for (INDEX iEdge = 0; iEdge < opo.opo_aopePolygonEdges.Count(); iEdge++) {
      CMipPolygonVertex *pmpv = new CMipPolygonVertex;
      pmpv->mpv_pmpPolygon = &mp;
      pmpv->mpv_pmvVertex = &pmv[oscReference.osc_aovxVertices.Index(opo.opo_aopePolygonEdges[iEdge].Start())];
      if (pmpvLast == NULL) {
        mp.mp_pmpvFirst = pmpv;
      } else {
        pmpvLast->mpv_pmpvNext = pmpv;
      }
      pmpvLast = pmpv;
    }
    if (pmpvLast != NULL) {
      // Closes the ring. Every walk over corners ends on meeting the first one again, so an open
      // ring would run off its end. A polygon without edges keeps a NULL ring.
      pmpvLast->mpv_pmpvNext = mp.mp_pmpvFirst;
    }
  }

  oscReference.UnlockAll();
  oscOutput.UnlockAll();
}

// Finds a vertex by address, not by position, in a linear search; -1 means it is not in the array.
static INDEX VertexIndex(CDynamicArray<CMipVertex> &amv, const CMipVertex *pmv)
{
  for (INDEX i = 0; i < amv.Count(); i++) {
    if (amv.Pointer(i) == pmv) {
      return i;
    }
  }
  return -1;
}

void CMipModel::ToObject3D(CObject3D &ob)
{
  CObjectSector &osc = *ob.ob_aoscSectors.New(1);
  const INDEX ctVertices = mm_aVertices.Count();
  CObjectVertex *povx = osc.osc_aovxVertices.New(ctVertices);
  for (INDEX i = 0; i < ctVertices; i++) {
    const FLOAT3D &v = mm_aVertices[i].mv_vOutput;
    povx[i].ovx_vPosition = DOUBLE3D(v(1), v(2), v(3));
  }
  // a polygon of a mesh without materials takes a default one
  INDEX ctMaterials = mm_aSurfaces.Count();
  // CreatePolygon below needs a material to refer to, and mp_iSurface is 0 when the reference had
  // none, so one entry is enough.
  if (ctMaterials == 0 && mm_aPolygons.Count() > 0) {
    ctMaterials = 1;
  }
  CObjectMaterial *pomt = osc.osc_aomtMaterials.New(ctMaterials);
  for (INDEX i = 0; i < mm_aSurfaces.Count(); i++) {
    pomt[i].omt_astrTextures[0] = mm_aSurfaces[i].ms_strName;
    pomt[i].omt_colColor = mm_aSurfaces[i].ms_colColor;
  }
  for (INDEX iPolygon = 0; iPolygon < mm_aPolygons.Count(); iPolygon++) {
    CMipPolygon &mp = mm_aPolygons[iPolygon];
    INDEX aiVertices[MIP_MAX_CORNERS];
    INDEX ctCorners = 0;
    CMipPolygonVertex *pmpv = mp.mp_pmpvFirst;
    if (pmpv == NULL) {
      continue;
    }
    do {
      const INDEX iVertex = VertexIndex(mm_aVertices, pmpv->mpv_pmvVertex);
      // A vertex that is not in the array falls back to index 0, so that -1 is not passed on as an
      // index.
      aiVertices[ctCorners++] = iVertex < 0 ? 0 : iVertex;
      pmpv = pmpv->mpv_pmpvNext;
    } while (pmpv != mp.mp_pmpvFirst && ctCorners < MIP_MAX_CORNERS);
    osc.CreatePolygon(ctCorners, aiVertices, pomt[mp.mp_iSurface], 0, FALSE);
  }
}

// ---------------------------------------------------------------- joining

// Calls f(polygon, corner) for every corner of every polygon, each ring from its first corner.
template<class Function>
static void ForEachCorner(CDynamicArray<CMipPolygon> &amp, Function f)
{
  for (INDEX iPolygon = 0; iPolygon < amp.Count(); iPolygon++) {
    CMipPolygon &mp = amp[iPolygon];
    CMipPolygonVertex *pmpv = mp.mp_pmpvFirst;
    if (pmpv == NULL) {
      continue;
    }
    do {
      // The callback may redirect the corner's vertex but must not free the corner, whose link is
      // read right after.
      f(mp, *pmpv);
      pmpv = pmpv->mpv_pmpvNext;
    } while (pmpv != mp.mp_pmpvFirst);
  }
}

INDEX CMipModel::FindSurfacesForVertices(void)
{
  for (INDEX i = 0; i < mm_aVertices.Count(); i++) {
    mm_aVertices[i].mv_iSurface = -1;
  }
  ForEachCorner(mm_aPolygons, [](CMipPolygon &mp, CMipPolygonVertex &mpv) {
    CMipVertex &mv = *mpv.mpv_pmvVertex;
    // The first polygon claims the vertex and a different surface turns it into -2, which then
    // sticks because no surface index equals -2. Polygons of surfaces 2, 2 and 5 take a vertex
    // through 2, 2 and -2.
    if (mv.mv_iSurface == -1) {
      mv.mv_iSurface = mp.mp_iSurface;
    } else if (mv.mv_iSurface != mp.mp_iSurface) {
      mv.mv_iSurface = -2;
    }
  });
  INDEX ctSingle = 0;
  for (INDEX i = 0; i < mm_aVertices.Count(); i++) {
    ctSingle += mm_aVertices[i].mv_iSurface >= 0;
  }
  return ctSingle;
}

FLOAT CMipModel::GetGoodness(CMipVertex *pmvRemove, CMipVertex *pmvKeep)
{
  // Only the vertex to be removed is tested, so a border vertex can still be the one that is kept.
  if (_bPreserveSurfaces && pmvRemove->mv_iSurface == -2) {
    return -10000.0f;
  }
  // With an edge of 0.5 and the kept vertex 20 from the centre the score is 2 + 0.2 = 2.2; with an
  // edge of 1 it is 1.2. The edge term is the same both ways, so the distance from the centre
  // decides the direction.
  const FLOAT fEdge = (pmvRemove->mv_vReference - pmvKeep->mv_vReference).Length();
  const FLOAT fFromCenter = (mm_boxExtent.Center() - pmvKeep->mv_vReference).Length();
  return 1.0f / fEdge + fFromCenter / 100.0f;
}

void CMipModel::FindBestVertexPair(CMipVertex *&pmvRemove, CMipVertex *&pmvKeep)
{
  pmvRemove = NULL;
  pmvKeep = NULL;
  // Lies below the -10000 of a protected vertex, so such a pair can still be chosen when nothing
  // better exists.
  FLOAT fBest = -999999.9f;
  ForEachCorner(mm_aPolygons, [&](CMipPolygon &, CMipPolygonVertex &mpv) {
    // only a strictly better pair wins, so the first of equals stays
    CMipVertex *pmvA = mpv.mpv_pmvVertex;
    CMipVertex *pmvB = mpv.mpv_pmpvNext->mpv_pmvVertex;
    const FLOAT fAB = GetGoodness(pmvA, pmvB);
    if (fAB > fBest) {
      fBest = fAB;
      pmvRemove = pmvA;
      pmvKeep = pmvB;
    }
    const FLOAT fBA = GetGoodness(pmvB, pmvA);
    if (fBA > fBest) {
      fBest = fBA;
      pmvRemove = pmvB;
      pmvKeep = pmvA;
    }
  });
}

// Walks the ring once from its first corner, dropping a corner on the same vertex as the one
// before it.
static void RemoveRepeatedCorners(CMipPolygon &mp)
{
  CMipPolygonVertex *pmpvStart = mp.mp_pmpvFirst;
  if (pmpvStart == NULL) {
    return;
  }
  // Counts the corners still to be visited, because the first corner may be deleted on the way and
  // cannot serve as the end mark.
  INDEX ctUnvisited = CornersCount(mp);
  CMipPolygonVertex *pmpv = pmpvStart;
  while (ctUnvisited > 0) {
    ctUnvisited--;
    CMipPolygonVertex *pmpvNext = pmpv->mpv_pmpvNext;
    // A ring of one corner links to itself; without the first test that corner would be deleted as
    // its own repeat.
    if (pmpvNext != pmpv && pmpvNext->mpv_pmvVertex == pmpv->mpv_pmvVertex) {
      pmpv->mpv_pmpvNext = pmpvNext->mpv_pmpvNext;
      if (pmpvNext == mp.mp_pmpvFirst) {
        mp.mp_pmpvFirst = pmpvNext->mpv_pmpvNext;
      }
      // The start corner was already counted when the walk began. In a ring on vertices 5, 7, 5
      // the last corner finds the start as its repeat: the start is deleted, the ring now begins
      // at 7, and the count is not lowered again.
      if (pmpvNext != pmpvStart) {
        ctUnvisited--;
      }
      delete pmpvNext;
    }
    pmpv = pmpv->mpv_pmpvNext;
  }
}

void CMipModel::JoinVertexPair(CMipVertex *pmvRemove, CMipVertex *pmvKeep)
{
  // Corners are moved first, so that none still refers to the vertex when it is deleted.
  ForEachCorner(mm_aPolygons, [&](CMipPolygon &, CMipPolygonVertex &mpv) {
    if (mpv.mpv_pmvVertex == pmvRemove) {
      mpv.mpv_pmvVertex = pmvKeep;
    }
  });
  // its storage stays in its block until the array is cleared
  if (VertexIndex(mm_aVertices, pmvRemove) >= 0) {
    mm_aVertices.Delete(pmvRemove);
  }
  for (INDEX iPolygon = 0; iPolygon < mm_aPolygons.Count(); iPolygon++) {
    RemoveRepeatedCorners(mm_aPolygons[iPolygon]);
  }
  for (INDEX iPolygon = 0; iPolygon < mm_aPolygons.Count();) {
    const INDEX ctCorners = CornersCount(mm_aPolygons[iPolygon]);
    // Fewer than three corners enclose no area. The index does not advance after a deletion, since
    // another polygon may now stand at that place. Polygons that were empty from the start are
    // kept.
    if (ctCorners == 1 || ctCorners == 2) {
      mm_aPolygons.Delete(mm_aPolygons.Pointer(iPolygon));
    } else {
      iPolygon++;
    }
  }
}

void CMipModel::RemoveUnusedVertices(void)
{
  const INDEX ctVertices = mm_aVertices.Count();
  if (ctVertices == 0) {
    return;
  }
  for (INDEX i = 0; i < ctVertices; i++) {
    mm_aVertices[i].mv_bUsed = FALSE;
  }
  ForEachCorner(mm_aPolygons, [](CMipPolygon &, CMipPolygonVertex &mpv) { mpv.mpv_pmvVertex->mv_bUsed = TRUE; });
  INDEX ctUsed = 0;
  for (INDEX i = 0; i < ctVertices; i++) {
    ctUsed += mm_aVertices[i].mv_bUsed != FALSE;
  }

  CDynamicArray<CMipVertex> amvNew;
  CMipVertex *pmvNew = amvNew.New(ctUsed);
  for (INDEX i = 0; i < ctVertices; i++) {
    CMipVertex &mv = mm_aVertices[i];
    if (mv.mv_bUsed) {
      *pmvNew = mv;
      // The old vertex remembers its copy, which lets the corners be redirected without a search.
      mv.mv_pmvNew = pmvNew++;
    }
  }
  // Must run before the old array is cleared, since it reads the new addresses out of the old
  // vertices. Every vertex reached here was marked used above and so has a copy.
  ForEachCorner(mm_aPolygons, [](CMipPolygon &, CMipPolygonVertex &mpv) {
    mpv.mpv_pmvVertex = mpv.mpv_pmvVertex->mv_pmvNew;
  });
  mm_aVertices.Clear();
  mm_aVertices.MoveArray(amvNew);
}

void CMipModel::CheckObjectValidity(void)
{
  // Holds after joins too, because they change a corner's vertex but never hand a corner to
  // another polygon.
  ForEachCorner(mm_aPolygons, [](CMipPolygon &mp, CMipPolygonVertex &mpv) { ASSERT(mpv.mpv_pmpPolygon == &mp); });
}

BOOL CMipModel::CreateMipModel_t(INDEX ctVerticesToRemove, INDEX iSurfacePreservingFactor)
{
  if (mm_aVertices.Count() < ctVerticesToRemove) {
    return FALSE;
  }
  for (INDEX iStep = 0; iStep < ctVerticesToRemove; iStep++) {
    const INDEX ctSingle = FindSurfacesForVertices();
    const INDEX ctVertices = mm_aVertices.Count();
    // The share of single-surface vertices must exceed 100 minus the factor. With 85 of 100 such
    // vertices a factor of 20 protects borders (85 > 80) and a factor of 10 does not; a factor of
    // 0 never does. Testing ctSingle first also keeps the division from a zero count.
    _bPreserveSurfaces =
      ctSingle > 0 && (FLOAT)ctSingle / (FLOAT)ctVertices * 100.0f > 100.0f - (FLOAT)iSurfacePreservingFactor;
    CMipVertex *pmvRemove, *pmvKeep;
    FindBestVertexPair(pmvRemove, pmvKeep);
    if (pmvRemove != NULL) {
      JoinVertexPair(pmvRemove, pmvKeep);
    }
    // Can drop more than the joined vertex, as deleted polygons may leave others without a corner.
    // Joining two vertices of a lone triangle deletes the polygon, then the remaining vertices,
    // and the call returns FALSE with an empty mesh.
    RemoveUnusedVertices();
    if (mm_aVertices.Count() == 0) {
      return FALSE;
    }
  }
  return TRUE;
}
