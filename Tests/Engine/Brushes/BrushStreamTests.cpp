/*
 * These tests write a small brush to a memory stream, read it back and compare the result, or
 * first patch the stored bytes to imitate older or damaged forms. The fixture builds one box room
 * with distinctive values; Written turns a brush into a byte string, Replaced and the index
 * patches alter that string, and Read returns the thrown message or an empty string. Where no
 * stored form can be derived from the room, a brush is assembled byte by byte or filled directly
 * from corners and faces. The last tests feed hand-made link records to the world's brush archive,
 * which set global flags that have to be cleared again.
 */
#include "RoomTestSupport.h"

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/Console.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using streamtest::MemoryStreamData;
using streamtest::Thrown;

// A brush read outside an archive: its mips go with it.
class ReadBrush : public CBrush3D {
public:
  // Runs on every scope exit, so a brush whose reading threw halfway is cleared as well.
  ~ReadBrush(void) { Clear(); }
};

// Returns the stored form as a string so that tests can search it for chunk IDs, patch single
// values and compare two brushes byte for byte.
std::string Written(CBrush3D &br)
{
  CTMemoryStream strm;
  br.Write_t(&strm);
  return MemoryStreamData(strm);
}

// Reads a brush; the message thrown, or "".
std::string Read(CBrush3D &br, const std::string &strData)
{
  // The stream is opened over the string's own bytes for reading; the const is cast away only to
  // suit the constructor.
  CTMemoryStream strm((void *)strData.data(), (SLONG)strData.size(), CTStream::OPENMODE_READ);
  return Thrown([&] { br.Read_t(&strm); });
}

// The length is passed explicitly because the bytes may contain zeros, which would otherwise end
// the string early: LE32(14) is 0E 00 00 00.
std::string LE32(ULONG ul)
{
  UBYTE aub[4];
  WriteLE32(aub, ul);
  return std::string((const char *)aub, 4);
}

// Copies the bit pattern instead of converting the value: 77.0f is 0x429A0000 and is stored as 00
// 00 9A 42.
std::string FloatLE(FLOAT f)
{
  ULONG ul;
  memcpy(&ul, &f, 4);
  return LE32(ul);
}

// Replaces the first occurrence of a piece of a stored brush.
std::string Replaced(std::string strData, const std::string &strOld, const std::string &strNew)
{
  // The search works on raw bytes at any offset, so the piece must be distinctive or its first
  // occurrence must be the wanted one, as with the version number near the start.
  const size_t i = strData.find(strOld);
  // ASSERT_NE cannot be used in a function that returns a value. After a failed search the replace
  // below throws std::out_of_range.
  EXPECT_NE(i, std::string::npos);
  return strData.replace(i, strOld.size(), strNew);
}

// Holds a world with one entity whose brush is a single 4 x 3 x 5 box: 8 vertices, 12 edges and 6
// polygons. Tests that patch indices rely on these counts.
class BrushStreamTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    enttest::StartEntityParts();
    streamtest::CaptureConsole();
    con_bNoWarnings = 1;
    m_pen = enttest::Create(m_wo, "Room");
    m_pbr = roomtest::AttachBrush(m_pen, FALSE, TRUE);
    CBrushSector &bsc = roomtest::AddBox(m_pbr, FLOAT3D(0, 0, 0), FLOAT3D(4, 3, 5));
    bsc.bsc_strName = "room";
    // Mixes marks that reading drops (the two selections) with flags that it keeps (hidden and the
    // fog value), so a mask that is too wide or too narrow shows up.
    bsc.bsc_ulFlags |= BSCF_SELECTED | BSCF_SELECTEDFORCSG | BSCF_HIDDEN | (3 << BSCB_FOG);
    bsc.bsc_ulFlags2 = 0x100;
    bsc.bsc_ulFlags3 = 7;
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[2];
    // The same mix for a polygon: selected and marked are dropped, stairs is kept.
    bpo.bpo_ulFlags |= BPOF_SELECTED | BPOF_MARKED | BPOF_STAIRS;
    bpo.bpo_colShadow = 0x80808080;
    bpo.bpo_bppProperties.bpp_ubSurfaceType = 9;
    bpo.bpo_abptTextures[1].bpt_ubBlend = 5;
    bpo.bpo_abptTextures[2].bpt_mdMapping.md_fUShift = 0.25f;
    // OlderBrushesAndMips searches the stored brush for exactly this distance after "BRMP", so
    // both places must change together.
    m_pbr->GetFirstMip()->bm_fMaxDistance = 77.0f;
  }
  // The capture switch is global and would otherwise stay on for tests that follow.
  void TearDown() override { con_bCapture = 0; }
  CWorld m_wo;
  CEntity *m_pen;
  CBrush3D *m_pbr;
};

TEST_F(BrushStreamTest, BrushesComeBackWithoutTheirMarks)
{
  const std::string strData = Written(*m_pbr);
  ReadBrush br;
  // Stops the test on failure, since the lines below dereference the first mip.
  ASSERT_EQ(Read(br, strData), "");
  CBrushMip &bm = *br.GetFirstMip();
  // Back pointers must lead to the brush being read, not to the one that was written.
  EXPECT_EQ(bm.bm_pbrBrush, &br);
  EXPECT_EQ(bm.bm_fMaxDistance, 77.0f);
  ASSERT_EQ(bm.bm_abscSectors.Count(), 1);
  CBrushSector &bsc = bm.bm_abscSectors[0], &bscOrg = m_pbr->GetFirstMip()->bm_abscSectors[0];
  EXPECT_EQ(bsc.bsc_pbmBrushMip, &bm);
  EXPECT_EQ(bsc.bsc_strName, CTString("room"));
  EXPECT_EQ(bsc.bsc_ulFlags, BSCF_HIDDEN | (3 << BSCB_FOG));
  EXPECT_EQ(bsc.bsc_ulFlags2, 0x100u);
  EXPECT_EQ(bsc.bsc_ulFlags3, 7u);
  EXPECT_TRUE(bsc.bsc_ulTempFlags & BSCTF_PRELOADEDBSP);
  EXPECT_EQ(bsc.bsc_pbspBSPTree->bt_abnNodes.Count(), bscOrg.bsc_pbspBSPTree->bt_abnNodes.Count());
  for (INDEX i = 0; i < 8; i++) {
    EXPECT_EQ(bsc.bsc_abvxVertices[i].bvx_vdRelative, bscOrg.bsc_abvxVertices[i].bvx_vdRelative);
  }
  for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[i], &bpoOrg = bscOrg.bsc_abpoPolygons[i];
    // The two sectors hold their planes at different addresses, so the polygons' planes are
    // compared by their index in each sector's own array.
    EXPECT_EQ(bsc.bsc_abplPlanes.Index(bpo.bpo_pbplPlane), bscOrg.bsc_abplPlanes.Index(bpoOrg.bpo_pbplPlane));
    EXPECT_EQ(bpo.bpo_ulFlags, bpoOrg.bpo_ulFlags & ~(BPOF_SELECTED | BPOF_MARKED));
    EXPECT_EQ(bpo.bpo_aiTriangleElements.Count(), bpoOrg.bpo_aiTriangleElements.Count());
    EXPECT_EQ(bpo.bpo_abpePolygonEdges.Count(), 4);
    EXPECT_EQ(bpo.bpo_abpePolygonEdges[1].bpe_bReverse, bpoOrg.bpo_abpePolygonEdges[1].bpe_bReverse);
  }
  CBrushPolygon &bpo = bsc.bsc_abpoPolygons[2];
  EXPECT_EQ(bpo.bpo_colShadow, 0x80808080u);
  EXPECT_EQ(bpo.bpo_bppProperties.bpp_ubSurfaceType, 9);
  EXPECT_EQ(bpo.bpo_abptTextures[1].bpt_ubBlend, 5);
  EXPECT_EQ(bpo.bpo_abptTextures[2].bpt_mdMapping.md_fUShift, 0.25f);
  // written again, the same bytes but for the dropped marks
  m_pbr->GetFirstMip()->bm_abscSectors[0].bsc_ulFlags &= ~(BSCF_SELECTED | BSCF_SELECTEDFORCSG);
  // The marks are cleared on the source brush, which is then written afresh; strData was taken
  // earlier and still describes the marked brush.
  m_pbr->GetFirstMip()->bm_abscSectors[0].bsc_abpoPolygons[2].bpo_ulFlags &= ~(BPOF_SELECTED | BPOF_MARKED);
  EXPECT_EQ(Written(br), Written(*m_pbr));
}

TEST_F(BrushStreamTest, OlderBrushesAndMips)
{
  const std::string strData = Written(*m_pbr);
  // The mip header as the current form stores it. Removing it gives the version 13 case; putting a
  // bare float in its place gives the two factor cases, where 100 is read as a distance of 1e6 and
  // 3 as 2.5.
  const std::string strMip = "BRMP" + FloatLE(77.0f);
  struct Case {
    const char *strCase;
    std::string strData;
    std::string strMessage;   // thrown
    std::string strWarning;   // on the console
    FLOAT fDistance;
  } acase[] = {
    {"version 13", Replaced(Replaced(strData, strMip, ""), LE32(14), LE32(13)), "",
     "The brush version was 13.\nAuto-converting to version 14.\n", 1e6f},
    {"version 15", Replaced(strData, LE32(14), LE32(15)),
     "The brush version on disk is 15.\nCurrent supported version is 14.", "", 0},
    {"factor 100", Replaced(strData, strMip, FloatLE(100.0f)), "", "", 1e6f},
    {"factor 3", Replaced(strData, strMip, FloatLE(3.0f)), "", "", 2.5f},
  };
  for (const Case &c : acase) {
    // Each case compares the whole captured text, so what an earlier case printed must be gone.
    con_strCapture = "";
    ReadBrush br;
    EXPECT_EQ(Read(br, c.strData), c.strMessage) << c.strCase;
    EXPECT_EQ(std::string(con_strCapture), c.strWarning) << c.strCase;
    // A refused version leaves no mip to look at.
    if (c.strMessage == "") {
      EXPECT_EQ(br.GetFirstMip()->bm_fMaxDistance, c.fDistance) << c.strCase;
      EXPECT_EQ(br.GetFirstMip()->bm_abscSectors[0].bsc_abpoPolygons.Count(), 6) << c.strCase;
    }
  }
}

// A brush of one mip and one sector written in the oldest forms: a sector without its
// header and one triangle of polygon version 1, with no tree.
std::string OldestBrush(ULONG ulPolygonFlags, const std::string &strShadowMap)
{
  // One mip with a switch distance of 50 and one sector. Version 14 is the current one, so only
  // the sector and polygon forms are old here.
  std::string str = "BR3D" + LE32(14) + LE32(1) + "BRMP" + FloatLE(50.0f) + LE32(1);
  str += LE32(5) + LE32(0x11223344) + LE32(1);   // editor value, ambient, flags
  str += "VTXs" + LE32(3);
  const DOUBLE adVertices[3][3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  str.append((const char *)adVertices, sizeof(adVertices));
  str += "PLNs" + LE32(1);
  // Normal (0, 1, 0) at distance 0, which holds all three vertices since their y is 0.
  const DOUBLE adPlane[4] = {0, 1, 0, 0};
  str.append((const char *)adPlane, sizeof(adPlane));
  // Three edges as vertex pairs, 0-1, 1-2 and 2-0, closing the triangle.
  str += "EDGs" + LE32(3) + LE32(0) + LE32(1) + LE32(1) + LE32(2) + LE32(2) + LE32(0);
  str += "BPOs" + LE32(1) + LE32(1);
  // Plane index 0, two empty texture names, the colour and the flags. There is no third texture,
  // so the reader has to fill that one in itself.
  str += LE32(0) + "DFNM" + LE32(0) + "DFNM" + LE32(0) + LE32(0xAABBCCDD) + LE32(ulPolygonFlags);
  str += FloatLE(0) + FloatLE(0) + FloatLE(0.5f) + FloatLE(0.25f);   // old mapping
  str += std::string(8, '\0');                                         // properties
  str += LE32(3) + LE32(0) + LE32(1) + LE32(2);
  str += strShadowMap + "x";                                           // the dropped byte
  return str + "BREN";
}

TEST_F(BrushStreamTest, TheOldestSectorsAndPolygonsAreConverted)
{
  // a light map without layers, as the room's polygons have them
  const std::string strRoom = Written(*m_pbr);
  // The 48 bytes are the LSHM ID and six values (28 bytes), then the SHAL ID and four values (20
  // bytes), the last being the layer count. The assertions below check both positions.
  const std::string strShadowMap = strRoom.substr(strRoom.find("LSHM"), 48);
  ASSERT_EQ(strShadowMap.substr(28, 4), "SHAL");
  ASSERT_EQ(strShadowMap.substr(44, 4), LE32(0));
  // Each flag is stored alone: a portal becomes passable although that was not stored, and a
  // stored passable flag without a portal is dropped but still selects the blends.
  for (ULONG ulFlags : {BPOF_PORTAL, BPOF_PASSABLE}) {
    ReadBrush br;
    ASSERT_EQ(Read(br, OldestBrush(ulFlags, strShadowMap)), "") << ulFlags;
    CBrushSector &bsc = br.GetFirstMip()->bm_abscSectors[0];
    EXPECT_EQ(bsc.bsc_strName, CTString(""));
    EXPECT_EQ(bsc.bsc_ulEditorValue, 5u);
    EXPECT_EQ(bsc.bsc_ulFlags2 | bsc.bsc_ulFlags3, 0u);
    EXPECT_FALSE(bsc.bsc_ulTempFlags & BSCTF_PRELOADEDBSP);
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[0];
    // passable exactly when a portal; blends by what was stored
    EXPECT_EQ((bpo.bpo_ulFlags & BPOF_PASSABLE) != 0, ulFlags == BPOF_PORTAL) << ulFlags;
    const BOOL bStoredPassable = ulFlags == BPOF_PASSABLE;
    EXPECT_EQ(bpo.bpo_abptTextures[0].bpt_ubBlend, bStoredPassable ? 2 : 0);
    EXPECT_EQ(bpo.bpo_abptTextures[1].bpt_ubBlend, bStoredPassable ? 3 : 1);
    EXPECT_EQ(bpo.bpo_bppProperties.bpp_ubShadowBlend, bStoredPassable ? 3 : 1);
    EXPECT_EQ(bpo.bpo_abptTextures[2].bpt_toTexture.GetData(), nullptr);
    EXPECT_EQ(bpo.bpo_abptTextures[2].bpt_colColor, 0xFFFFFFFFu);
    // The stored shift of 0.5 comes back with its sign turned.
    EXPECT_EQ(bpo.bpo_abptTextures[2].bpt_mdMapping.md_fUShift, -0.5f);
    EXPECT_EQ(bpo.bpo_colShadow, 0xFFFFFFFFu);
    EXPECT_EQ(bpo.bpo_colColor, 0xAABBCCDDu);
    // The old form stores no triangles, so these three elements are made while reading.
    EXPECT_EQ(bpo.bpo_aiTriangleElements.Count(), 3);
  }
}

TEST_F(BrushStreamTest, IndicesOutsideTheSectorAreRefused)
{
  const std::string strData = Written(*m_pbr);
  const size_t iEdges = strData.find("EDGs"), iPolygons = strData.find("BPOs");
  // Works on a fresh copy each time, so every case has exactly one damaged value.
  auto patched = [&](size_t iAt, ULONG ul) {
    std::string str = strData;
    WriteLE32((UBYTE *)&str[iAt], ul);
    return str;
  };
  // the first polygon: plane, colour, flags, three textures of 4 + 4 + 24 + 8 bytes, properties
  const size_t iPolygon = iPolygons + 12, iPolygonEdges = iPolygon + 12 + 3 * 40 + 8;
  // Skips the edge count and the four edge indices of a box face; the next line skips the triangle
  // vertices in the same way.
  const size_t iTriangleVertices = iPolygonEdges + 4 + 4 * 4;
  const size_t iElements = iTriangleVertices + 4 + 4 * 4;
  // Most cases use the first index past the end: vertex 8 of 8, plane 6 of 6, edge 12 of 12,
  // element 4 of 4. The top bit of a polygon edge marks it as reversed, so 0x8000000C is also edge
  // 12.
  const std::pair<const char *, std::string> acase[] = {
    {"vertex count", patched(strData.find("VTXs") + 4, 0xFFFFFFFF)},
    {"edge vertex", patched(iEdges + 8, 8)},
    {"plane", patched(iPolygon, 6)},
    {"polygon edge", patched(iPolygonEdges + 4, 12)},
    {"reversed polygon edge", patched(iPolygonEdges + 4, 0x8000000C)},
    {"triangle vertex", patched(iTriangleVertices + 4, 8)},
    {"triangle element", patched(iElements + 4, 4)},
    {"element count", patched(iElements, 0x7FFFFFFF)},
  };
  for (const auto &c : acase) {
    ReadBrush br;
    EXPECT_EQ(Read(br, c.second), "Invalid index in brush sector") << c.first;
  }
  ReadBrush br;
  // Reversed edge 3 is valid: the range check must apply to the index without its top bit.
  EXPECT_EQ(Read(br, patched(iPolygonEdges + 4, 0x80000003)), "");
}

// A sector filled straight from its corners and its faces (loops of corner indices), with its
// planes and upkeep done, as the room builder fills its boxes.
CBrushSector &AddSector(CBrush3D *pbr, const std::vector<DOUBLE3D> &avCorners,
                        const std::vector<std::vector<INDEX>> &aaiFaces)
{
  CBrushMip *pbm = pbr->GetFirstMip();
  CBrushSector &bsc = *pbm->bm_abscSectors.New(1);
  bsc.bsc_pbmBrushMip = pbm;
  const INDEX ctVertices = (INDEX)avCorners.size();
  bsc.bsc_abvxVertices.New(ctVertices);
  // Sized together with the vertices and before the loop, because each vertex keeps a pointer to
  // its render vertex.
  bsc.bsc_avRenderVertices.New(ctVertices);
  for (INDEX i = 0; i < ctVertices; i++) {
    CBrushVertex &bvx = bsc.bsc_abvxVertices[i];
    bvx.bvx_vdRelative = avCorners[i];
    bvx.bvx_vRelative = FLOAT3D(bvx.bvx_vdRelative);
    bvx.bvx_pvRender = &bsc.bsc_avRenderVertices[i];
    bvx.bvx_pbscSector = &bsc;
  }
  // Keyed by the lower and then the higher corner, so two faces that run along an edge in opposite
  // directions share one entry.
  std::map<std::pair<INDEX, INDEX>, INDEX> mapEdges;
  for (const std::vector<INDEX> &ai : aaiFaces) {
    for (size_t i = 0; i < ai.size(); i++) {
      const INDEX i0 = ai[i], i1 = ai[(i + 1) % ai.size()];
      // The size is taken before the insertion and so is the next free index; an edge already in
      // the map keeps the index it has.
      mapEdges.emplace(std::make_pair(std::min(i0, i1), std::max(i0, i1)), (INDEX)mapEdges.size());
    }
  }
  bsc.bsc_abedEdges.New((INDEX)mapEdges.size());
  bsc.bsc_aredRenderEdges.New((INDEX)mapEdges.size());
  for (const auto &it : mapEdges) {
    CBrushEdge &bed = bsc.bsc_abedEdges[it.second];
    bed = CBrushEdge(&bsc.bsc_abvxVertices[it.first.first], &bsc.bsc_abvxVertices[it.first.second]);
    // Set after the assignment above, which replaces the edge as a whole.
    bed.bed_predRender = &bsc.bsc_aredRenderEdges[it.second];
    bed.bed_predRender->red_iVx0 = it.first.first;
    bed.bed_predRender->red_iVx1 = it.first.second;
  }
  bsc.bsc_abpoPolygons.New((INDEX)aaiFaces.size());
  for (size_t iFace = 0; iFace < aaiFaces.size(); iFace++) {
    const std::vector<INDEX> &ai = aaiFaces[iFace];
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[(INDEX)iFace];
    bpo.bpo_pbscSector = &bsc;
    bpo.bpo_colColor = 0xFFFFFFFFUL;
    bpo.bpo_abpePolygonEdges.New((INDEX)ai.size());
    for (size_t i = 0; i < ai.size(); i++) {
      const INDEX i0 = ai[i], i1 = ai[(i + 1) % ai.size()];
      CBrushPolygonEdge &bpe = bpo.bpo_abpePolygonEdges[(INDEX)i];
      bpe.bpe_pbedEdge = &bsc.bsc_abedEdges[mapEdges[std::make_pair(std::min(i0, i1), std::max(i0, i1))]];
      // Edges run from the lower corner to the higher, so a face going from corner 5 to corner 2
      // uses edge (2, 5) reversed.
      bpe.bpe_bReverse = i0 > i1;
    }
  }
  // The planes come first because the sector's upkeep, which leaves the tree the sphere test
  // reads, needs them.
  bsc.MakePlanesFromVertices();
  bsc.UpdateSector();
  return bsc;
}

// A zoning brush's convex sector of 2,100 faces builds a tree that is a chain 2,100 levels
// deep (the tree of a convex sector is always a chain as long as its faces); written with the
// brush, it is read back whole and answers as before.
TEST_F(BrushStreamTest, AConvexSectorOfThousandsOfPolygonsKeepsItsTree)
{
  // a sphere of 60 meridians and 35 bands: the poles, then the parallels' corners; its faces
  // are trapezoids between parallels and triangles at the poles, each running counter-clockwise
  // seen from inside
  const INDEX ctMeridians = 60, ctBands = 35;
  const double dRadius = 100.0, dPi = 3.14159265358979323846;
  std::vector<DOUBLE3D> avCorners = {DOUBLE3D(0, dRadius, 0), DOUBLE3D(0, -dRadius, 0)};
  for (INDEX iParallel = 1; iParallel < ctBands; iParallel++) {
    for (INDEX iMeridian = 0; iMeridian < ctMeridians; iMeridian++) {
      // dLat is measured from the upper pole, so parallel 0 would be at y = 100 and parallel 35 at
      // y = -100; the loop leaves both out since the poles are already corners 0 and 1.
      const double dLat = dPi * iParallel / ctBands, dLong = 2 * dPi * iMeridian / ctMeridians;
      avCorners.push_back(DOUBLE3D(dRadius * sin(dLat) * cos(dLong), dRadius * cos(dLat),
                                   dRadius * sin(dLat) * sin(dLong)));
    }
  }
  auto Corner = [&](INDEX iParallel, INDEX iMeridian) -> INDEX {
    // Meridian 60 wraps to 0 to close the sphere: Corner(2, 60) is 2 + 60 + 0 = 62. At the poles
    // the meridian does not matter.
    return iParallel == 0 ? 0 : iParallel == ctBands ? 1 : 2 + (iParallel - 1) * ctMeridians + iMeridian % ctMeridians;
  };
  std::vector<std::vector<INDEX>> aaiFaces;
  for (INDEX iBand = 0; iBand < ctBands; iBand++) {
    for (INDEX iMeridian = 0; iMeridian < ctMeridians; iMeridian++) {
      std::vector<INDEX> ai = {Corner(iBand, iMeridian), Corner(iBand + 1, iMeridian),
                               Corner(iBand + 1, iMeridian + 1), Corner(iBand, iMeridian + 1)};
      // At the upper pole the first and last corners are both corner 0, and at the lower pole the
      // middle two are both corner 1. Dropping one leaves a triangle that runs the same way round.
      if (iBand == 0) {
        ai.erase(ai.begin() + 3);
      } else if (iBand == ctBands - 1) {
        ai.erase(ai.begin() + 1);
      }
      aaiFaces.push_back(ai);
    }
  }
  CEntity *pen = enttest::Create(m_wo, "Room");
  CBrush3D *pbr = roomtest::AttachBrush(pen, FALSE, TRUE);
  CBrushSector &bscBuilt = AddSector(pbr, avCorners, aaiFaces);
  const INDEX ctNodes = bscBuilt.bsc_pbspBSPTree->bt_abnNodes.Count();
  // A chain of 2,100 dividing nodes has 2,101 leaves, 4,201 nodes in all.
  ASSERT_EQ(ctNodes, 2 * ctMeridians * ctBands + 1);
  EXPECT_EQ(bscBuilt.bsc_pbspBSPTree->TestSphere(DOUBLE3D(0, 0, 0), 10.0), 1.0f);

  ReadBrush br;
  ASSERT_EQ(Read(br, Written(*pbr)), "");
  CBrushSector &bsc = br.GetFirstMip()->bm_abscSectors[0];
  EXPECT_TRUE(bsc.bsc_ulTempFlags & BSCTF_PRELOADEDBSP);
  ASSERT_EQ(bsc.bsc_pbspBSPTree->bt_abnNodes.Count(), ctNodes);
  const BSPTree<DOUBLE, 3> &bt = *bsc.bsc_pbspBSPTree;
  EXPECT_EQ(bt.TestSphere(DOUBLE3D(0, 0, 0), 10.0), 1.0f);
  // Radius 150 reaches past the surface at 100, so the sphere is neither inside nor outside; the
  // next one, centred 300 away, is wholly outside.
  EXPECT_EQ(bt.TestSphere(DOUBLE3D(0, 0, 0), 150.0), 0.0f);
  EXPECT_EQ(bt.TestSphere(DOUBLE3D(0, 300, 0), 10.0), -1.0f);
  double tMin, tMax;
  bt.FindLineMinMax(DOUBLE3D(-200, 0, 0), DOUBLE3D(200, 0, 0), tMin, tMax);
  // The line is 400 long and meets the surface near x = -100 and x = 100, at 100/400 and 300/400
  // of its length. The flat faces lie slightly inside the true sphere, hence the tolerance.
  EXPECT_NEAR(tMin, 0.25, 1e-3);
  EXPECT_NEAR(tMax, 0.75, 1e-3);
}

// A stored portal-link entry marks its sector's links as loaded, even one that lists no portal.
TEST_F(BrushStreamTest, EverySectorOfAPortalLinkRecordKeepsItsLinks)
{
  CBrushArchive &ba = *m_wo.wo_baBrushes;
  // The 12 is the size in bytes of what follows up to the end ID: sector 0, a count of 0 portals
  // and the closing 0xFFFFFFFF.
  const std::string strRecord =
      "PSLS" + LE32(1) + LE32(12) + LE32(0) + LE32(0) + LE32(0xFFFFFFFF) + "PSLE";
  CTMemoryStream strm((void *)strRecord.data(), (SLONG)strRecord.size(), CTStream::OPENMODE_READ);
  ASSERT_EQ(Thrown([&] { ba.ReadPortalSectorLinks_t(strm); }), "");
  EXPECT_TRUE(_bPortalSectorLinksPreLoaded);
  EXPECT_TRUE(m_pbr->GetFirstMip()->bm_abscSectors[0].bsc_ulTempFlags & BSCTF_PRELOADEDLINKS);
  // The flag is global, so it is put back for whatever loads next.
  _bPortalSectorLinksPreLoaded = FALSE;
}

// Stored entity links: an ID that names no entity is skipped; an entry of a sector that is not
// there drops the record, and the entities find their sectors themselves.
TEST_F(BrushStreamTest, EntityLinkRecordsSkipUnknownEntitiesAndDropUnknownSectors)
{
  CBrushArchive &ba = *m_wo.wo_baBrushes;
  CBrushSector &bsc = m_pbr->GetFirstMip()->bm_abscSectors[0];
  auto record = [](const std::string &strEntries) {
    // The stored size covers the entries and the 4 bytes of the closing 0xFFFFFFFF.
    return "ESL2" + LE32(1) + LE32((ULONG)strEntries.size() + 4) + strEntries + LE32(0xFFFFFFFF) + "ESLE";
  };
  // One entry: sector 0, one entity, its ID.
  const std::string strOwn = LE32(0) + LE32(1) + LE32(m_pen->en_ulID);
  const struct {
    const char *strName;
    std::string strRecord;
    INDEX ctLinks;
    BOOL bPreLoaded;
  } acase[] = {
    {"an entity", record(strOwn), 1, TRUE},
    {"an unknown ID", record(LE32(0) + LE32(2) + LE32(m_pen->en_ulID) + LE32(99999)), 1, TRUE},
    {"an unknown sector", record(LE32(5000) + LE32(1) + LE32(m_pen->en_ulID) + strOwn), 0, FALSE},
  };
  for (const auto &c : acase) {
    // The sector is shared by all cases, so links from before would be counted again.
    bsc.bsc_rsEntities.Clear();
    CTMemoryStream strm((void *)c.strRecord.data(), (SLONG)c.strRecord.size(), CTStream::OPENMODE_READ);
    ASSERT_EQ(Thrown([&] { ba.ReadEntitySectorLinks_t(strm); }), "") << c.strName;
    EXPECT_EQ(bsc.bsc_rsEntities.Count(), c.ctLinks) << c.strName;
    // The last case expects FALSE after earlier ones left TRUE, so reading must also clear the
    // flag. Its valid entry for sector 0 comes after the bad one and must add no link.
    EXPECT_EQ(_bEntitySectorLinksPreLoaded, c.bPreLoaded) << c.strName;
  }
  _bEntitySectorLinksPreLoaded = FALSE;
}

}  // namespace
