// The mip-model generator: meshes read from CSG sectors built here and written back, the
// joins of vertex pairs, the order among equal edges, surface preservation, and the requests
// it refuses.

#include <Engine/Math/Object3D.h>
#include <Engine/Models/MipModel.h>
#include <gtest/gtest.h>

#include "../Base/StreamTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

using streamtest::Thrown;

namespace {

struct MeshPolygon {
  INDEX iMaterial;
  std::vector<INDEX> aiCorners;      // in the order the polygon is walked
};
struct Mesh {
  std::vector<DOUBLE3D> avVertices;
  std::vector<std::pair<const char *, COLOR>> aMaterials;
  std::vector<MeshPolygon> aPolygons;
};

// One sector of the mesh, its vertices moved by vShift. Every other polygon edge is stored
// reversed, walked from its second vertex.
void AddSector(CObject3D &ob, const Mesh &m, const DOUBLE3D &vShift = DOUBLE3D(0, 0, 0))
{
  CObjectSector &osc = *ob.ob_aoscSectors.New(1);
  CObjectVertex *povx = osc.osc_aovxVertices.New((INDEX)m.avVertices.size());
  for (size_t i = 0; i < m.avVertices.size(); i++) {
    povx[i].ovx_vPosition = m.avVertices[i] + vShift;
  }
  CObjectMaterial *pomt = osc.osc_aomtMaterials.New((INDEX)m.aMaterials.size());
  for (size_t i = 0; i < m.aMaterials.size(); i++) {
    pomt[i].omt_astrTextures[0] = m.aMaterials[i].first;
    pomt[i].omt_colColor = m.aMaterials[i].second;
  }
  for (const MeshPolygon &mp : m.aPolygons) {
    const INDEX ct = (INDEX)mp.aiCorners.size();
    CObjectPolygon &opo = *osc.osc_aopoPolygons.New(1);
    opo.opo_pomtMaterial = &pomt[mp.iMaterial];
    CObjectEdge *poed = osc.osc_aoedEdges.New(ct);
    opo.opo_aopePolygonEdges.New(ct);
    for (INDEX i = 0; i < ct; i++) {
      CObjectVertex *povxA = &povx[mp.aiCorners[i]], *povxB = &povx[mp.aiCorners[(i + 1) % ct]];
      const BOOL bReverse = i % 2;
      poed[i] = bReverse ? CObjectEdge(povxB, povxA) : CObjectEdge(povxA, povxB);
      opo.opo_aopePolygonEdges[i] = CObjectPolygonEdge(&poed[i], bReverse);
    }
  }
}

// The mesh's own vertex index of each model vertex, found by its reference position.
INDEX MeshIndex(const Mesh &m, const CMipVertex *pmv)
{
  for (size_t i = 0; i < m.avVertices.size(); i++) {
    const DOUBLE3D &v = m.avVertices[i];
    if (FLOAT3D((FLOAT)v(1), (FLOAT)v(2), (FLOAT)v(3)) == pmv->mv_vReference) {
      return (INDEX)i;
    }
  }
  return -1;
}

std::vector<INDEX> Vertices(const Mesh &m, CMipModel &mm)
{
  std::vector<INDEX> ai;
  for (INDEX i = 0; i < mm.mm_aVertices.Count(); i++) {
    ai.push_back(MeshIndex(m, mm.mm_aVertices.Pointer(i)));
  }
  return ai;
}

std::vector<INDEX> Ring(const Mesh &m, CMipPolygon &mp)
{
  std::vector<INDEX> ai;
  CMipPolygonVertex *pmpv = mp.mp_pmpvFirst;
  do {
    ai.push_back(MeshIndex(m, pmpv->mpv_pmvVertex));
    pmpv = pmpv->mpv_pmpvNext;
  } while (pmpv != mp.mp_pmpvFirst && ai.size() < 100);
  return ai;
}

// Every polygon's ring, in polygon order.
std::vector<std::vector<INDEX>> Rings(const Mesh &m, CMipModel &mm)
{
  std::vector<std::vector<INDEX>> aai;
  for (INDEX i = 0; i < mm.mm_aPolygons.Count(); i++) {
    aai.push_back(Ring(m, mm.mm_aPolygons[i]));
  }
  return aai;
}

// A unit square of two triangles, one material.
Mesh Quad(void)
{
  return {{DOUBLE3D(0, 0, 0), DOUBLE3D(1, 0, 0), DOUBLE3D(1, 1, 0), DOUBLE3D(0, 1, 0)},
          {{"Stone", 0x808080FF}},
          {{0, {0, 1, 2}}, {0, {0, 2, 3}}}};
}

// Three triangles round the edge 0-1, which the first two share, and a quad on top, in two
// materials.
Mesh SmallMesh(void)
{
  return {{DOUBLE3D(0, 0, 0), DOUBLE3D(2, 0, 0), DOUBLE3D(1, 1, 0), DOUBLE3D(1, -1, 0), DOUBLE3D(3, 1, 0),
           DOUBLE3D(3, 2, 0), DOUBLE3D(1, 2, 0)},
          {{"Stone", 0x808080FF}, {"Grass", 0x20C020FF}},
          {{0, {0, 1, 2}}, {1, {0, 3, 1}}, {1, {1, 4, 2}}, {0, {2, 4, 5, 6}}}};
}

void Read(CMipModel &mm, const Mesh &m)
{
  CObject3D ob;
  AddSector(ob, m);
  ASSERT_EQ(Thrown([&] { mm.FromObject3D_t(ob, ob); }), "");
}

}  // namespace

TEST(MipModel, ReadAndWrittenBackKeepsVerticesMaterialsAndCornerOrder)
{
  const Mesh m = SmallMesh();
  CObject3D obReference, obOutput;
  AddSector(obReference, m);
  AddSector(obOutput, m, DOUBLE3D(10, 0, 0));
  CMipModel mm;
  ASSERT_EQ(Thrown([&] { mm.FromObject3D_t(obOutput, obReference); }), "");
  ASSERT_EQ(mm.mm_aSurfaces.Count(), 2);
  EXPECT_EQ(mm.mm_aSurfaces[1].ms_strName, "Grass");
  EXPECT_EQ(mm.mm_aSurfaces[1].ms_colColor, 0x20C020FFu);
  EXPECT_EQ(Vertices(m, mm), (std::vector<INDEX>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(mm.mm_aVertices[4].mv_vOutput, FLOAT3D(13, 1, 0));
  EXPECT_EQ(mm.mm_boxExtent.Min(), FLOAT3D(0, -1, 0));
  EXPECT_EQ(mm.mm_boxExtent.Max(), FLOAT3D(3, 2, 0));
  std::vector<std::vector<INDEX>> aaiRings;
  for (const MeshPolygon &mp : m.aPolygons) {
    aaiRings.push_back(mp.aiCorners);
  }
  EXPECT_EQ(Rings(m, mm), aaiRings);
  EXPECT_EQ(mm.mm_aPolygons[1].mp_iSurface, 1);
  EXPECT_EQ(mm.mm_aPolygons[3].mp_iSurface, 0);
  mm.CheckObjectValidity();

  // written as a sector after the one the object has, at the output positions
  CObject3D ob;
  AddSector(ob, Quad());
  mm.ToObject3D(ob);
  ASSERT_EQ(ob.ob_aoscSectors.Count(), 2);
  CObjectSector &osc = ob.ob_aoscSectors[1];
  ASSERT_EQ(osc.osc_aovxVertices.Count(), 7);
  for (INDEX i = 0; i < 7; i++) {
    EXPECT_EQ(osc.osc_aovxVertices[i].ovx_vPosition, m.avVertices[i] + DOUBLE3D(10, 0, 0)) << i;
  }
  ASSERT_EQ(osc.osc_aomtMaterials.Count(), 2);
  EXPECT_EQ(osc.osc_aomtMaterials[0].omt_astrTextures[0], "Stone");
  EXPECT_EQ(osc.osc_aomtMaterials[1].omt_colColor, 0x20C020FFu);
  ASSERT_EQ(osc.osc_aopoPolygons.Count(), 4);
  for (INDEX iPolygon = 0; iPolygon < 4; iPolygon++) {
    CObjectPolygon &opo = osc.osc_aopoPolygons[iPolygon];
    EXPECT_EQ(opo.opo_pomtMaterial, &osc.osc_aomtMaterials[m.aPolygons[iPolygon].iMaterial]) << iPolygon;
    std::vector<INDEX> aiWalk;
    for (INDEX i = 0; i < opo.opo_aopePolygonEdges.Count(); i++) {
      aiWalk.push_back(osc.osc_aovxVertices.Index(opo.opo_aopePolygonEdges[i].Start()));
    }
    // the same cycle, from whichever corner the sector's polygon starts
    std::vector<INDEX> aiCorners = m.aPolygons[iPolygon].aiCorners;
    ASSERT_EQ(aiWalk.size(), aiCorners.size());
    std::rotate(aiCorners.begin(), std::find(aiCorners.begin(), aiCorners.end(), aiWalk[0]), aiCorners.end());
    EXPECT_EQ(aiWalk, aiCorners) << iPolygon;
  }
}

TEST(MipModel, PolygonsOfMoreThan32CornersAreRefused)
{
  for (const INDEX ctCorners : {32, 33}) {
    Mesh m;
    m.aMaterials = {{"Stone", 0xFFFFFFFF}};
    m.aPolygons = {{0, {}}};
    for (INDEX i = 0; i < ctCorners; i++) {
      const DOUBLE dAngle = i * 2 * 3.14159265358979 / ctCorners;
      m.avVertices.push_back(DOUBLE3D(cos(dAngle), sin(dAngle), 0));
      m.aPolygons[0].aiCorners.push_back(i);
    }
    CObject3D ob;
    AddSector(ob, m);
    CMipModel mm;
    const std::string strError = Thrown([&] { mm.FromObject3D_t(ob, ob); });
    if (ctCorners == 32) {
      EXPECT_EQ(strError, "");
      EXPECT_EQ(mm.mm_aPolygons.Count(), 1);
      continue;
    }
    EXPECT_EQ(strError, "Polygon 0 has 33 corners; a mip model takes at most 32");
    EXPECT_EQ(mm.mm_aVertices.Count() + mm.mm_aPolygons.Count() + mm.mm_aSurfaces.Count(), 0);
  }
}

// Objects without the sector or the vertices to read: a reference without a sector reads
// nothing, an output short of either is refused; the model stays empty.
TEST(MipModel, ObjectsWithoutASectorOrVerticesToReadAreLeftAlone)
{
  Mesh mTriangle = Quad();
  mTriangle.avVertices.pop_back();
  mTriangle.aPolygons.pop_back();
  struct Case {
    const char *strName;
    const Mesh *pmReference;         // NULL: an object of no sectors
    const Mesh *pmOutput;
    const char *strError;
  };
  const Mesh mQuad = Quad();
  const Case acases[] = {
    {"reference without a sector", NULL, &mQuad, ""},
    {"output without a sector", &mQuad, NULL, "The output object has no sector"},
    {"output of fewer vertices", &mQuad, &mTriangle, "The output object has 3 vertices, the reference object 4"},
  };
  for (const Case &c : acases) {
    CObject3D obReference, obOutput;
    if (c.pmReference != NULL) {
      AddSector(obReference, *c.pmReference);
    }
    if (c.pmOutput != NULL) {
      AddSector(obOutput, *c.pmOutput);
    }
    CMipModel mm;
    EXPECT_EQ(Thrown([&] { mm.FromObject3D_t(obOutput, obReference); }), c.strError) << c.strName;
    EXPECT_EQ(mm.mm_aVertices.Count() + mm.mm_aPolygons.Count() + mm.mm_aSurfaces.Count(), 0) << c.strName;
    EXPECT_TRUE(mm.mm_boxExtent.IsEmpty()) << c.strName;
  }
}

TEST(MipModel, RequestsOfNothingOrOfTooMuch)
{
  const Mesh m = Quad();
  CMipModel mm;
  Read(mm, m);
  const std::vector<std::vector<INDEX>> aaiRings = Rings(m, mm);
  EXPECT_TRUE(mm.CreateMipModel_t(0, 50));
  EXPECT_TRUE(mm.CreateMipModel_t(-3, 50));
  EXPECT_FALSE(mm.CreateMipModel_t(5, 50));
  EXPECT_EQ(Vertices(m, mm), (std::vector<INDEX>{0, 1, 2, 3}));
  EXPECT_EQ(Rings(m, mm), aaiRings);
  // every vertex asked for: the model runs out of them
  EXPECT_FALSE(mm.CreateMipModel_t(4, 0));
  EXPECT_EQ(mm.mm_aVertices.Count() + mm.mm_aPolygons.Count(), 0);
}

TEST(MipModel, AmongEqualEdgesTheFirstPairInPolygonAndCornerOrderJoins)
{
  // the square's sides are equally long and its corners equally far from its centre
  const Mesh m = Quad();
  CMipModel mm;
  Read(mm, m);
  _bPreserveSurfaces = FALSE;
  CMipVertex *pmvRemove, *pmvKeep;
  mm.FindBestVertexPair(pmvRemove, pmvKeep);
  EXPECT_EQ(MeshIndex(m, pmvRemove), 0);
  EXPECT_EQ(MeshIndex(m, pmvKeep), 1);
  ASSERT_TRUE(mm.CreateMipModel_t(1, 0));
  // vertex 0 gave its place to the last one, and the collapsed triangle its to the other
  EXPECT_EQ(Vertices(m, mm), (std::vector<INDEX>{3, 1, 2}));
  EXPECT_EQ(Rings(m, mm), (std::vector<std::vector<INDEX>>{{1, 2, 3}}));

  CMipModel mmEmpty;
  mmEmpty.FindBestVertexPair(pmvRemove, pmvKeep);
  EXPECT_EQ(pmvRemove, nullptr);
  EXPECT_EQ(pmvKeep, nullptr);
}

TEST(MipModel, JoiningAnEdgeDeletesItsTrianglesAndTheVertexLeftUnused)
{
  const Mesh m = SmallMesh();
  CMipModel mm;
  Read(mm, m);
  mm.JoinVertexPair(mm.mm_aVertices.Pointer(1), mm.mm_aVertices.Pointer(0));
  // both triangles of the edge are gone; the third triangle and the quad use vertex 0 instead
  EXPECT_EQ(Rings(m, mm), (std::vector<std::vector<INDEX>>{{2, 4, 5, 6}, {0, 4, 2}}));
  EXPECT_EQ(Vertices(m, mm), (std::vector<INDEX>{0, 6, 2, 3, 4, 5}));
  mm.RemoveUnusedVertices();
  EXPECT_EQ(Vertices(m, mm), (std::vector<INDEX>{0, 6, 2, 4, 5}));
  mm.CheckObjectValidity();
}

TEST(MipModel, SurfacesArePreservedOnlyWhileSingleSurfaceVerticesArePlenty)
{
  // two triangles in two materials: 0 and 2 lie on the border; 1, the nearest to 0, lies
  // farther from the centre than 0
  const Mesh m = {{DOUBLE3D(0, 0, 0), DOUBLE3D(-0.1, 0, 0), DOUBLE3D(1, 1, 0), DOUBLE3D(0, 1, 0)},
                  {{"Stone", 0x808080FF}, {"Grass", 0x20C020FF}},
                  {{0, {0, 1, 2}}, {1, {0, 2, 3}}}};
  // 2 of 4 vertices in one surface: preserved when 50 % exceeds 100 - factor
  const struct { INDEX iFactor; BOOL bPreserved; std::vector<INDEX> aiLeft; } aRows[] = {
    {0, FALSE, {3, 1, 2}}, {50, FALSE, {3, 1, 2}}, {51, TRUE, {0, 3, 2}}, {100, TRUE, {0, 3, 2}},
  };
  for (const auto &r : aRows) {
    CMipModel mm;
    Read(mm, m);
    EXPECT_EQ(mm.FindSurfacesForVertices(), 2);
    EXPECT_EQ(mm.mm_aVertices[0].mv_iSurface, -2);
    EXPECT_EQ(mm.mm_aVertices[3].mv_iSurface, 1);
    ASSERT_TRUE(mm.CreateMipModel_t(1, r.iFactor)) << r.iFactor;
    EXPECT_EQ((BOOL)_bPreserveSurfaces, r.bPreserved) << r.iFactor;
    EXPECT_EQ(Vertices(m, mm), r.aiLeft) << r.iFactor;
  }

  // a tetrahedron whose every vertex borders both materials: nothing to preserve even at 100
  const Mesh mTetra = {{DOUBLE3D(0, 0, 0), DOUBLE3D(1, 0, 0), DOUBLE3D(0, 1, 0), DOUBLE3D(0, 0, 1)},
                       {{"Stone", 0x808080FF}, {"Grass", 0x20C020FF}},
                       {{0, {1, 2, 3}}, {1, {0, 3, 2}}, {0, {0, 1, 3}}, {1, {0, 2, 1}}}};
  CMipModel mm;
  Read(mm, mTetra);
  EXPECT_EQ(mm.FindSurfacesForVertices(), 0);
  // with preservation forced every pair scores -10000, and the first is still taken
  _bPreserveSurfaces = TRUE;
  EXPECT_EQ(mm.GetGoodness(mm.mm_aVertices.Pointer(1), mm.mm_aVertices.Pointer(2)), -10000.0f);
  CMipVertex *pmvRemove, *pmvKeep;
  mm.FindBestVertexPair(pmvRemove, pmvKeep);
  EXPECT_EQ(MeshIndex(mTetra, pmvRemove), 1);
  EXPECT_EQ(MeshIndex(mTetra, pmvKeep), 2);
  ASSERT_TRUE(mm.CreateMipModel_t(1, 100));
  EXPECT_FALSE(_bPreserveSurfaces);
  EXPECT_EQ(mm.mm_aVertices.Count(), 3);
  _bPreserveSurfaces = FALSE;
}
