#include "../Brushes/RoomTestSupport.h"

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/Console.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/World/WorldEditingProfile.h>

#include <string>

namespace {

using enttest::Create;
using enttest::Property;
using streamtest::MemoryStreamData;
using streamtest::Thrown;

// A world as its file holds it: the build version, then "WRLD" to "WEND".
std::string Saved(CWorld &wo)
{
  CTMemoryStream strm;
  CNetworkLibrary::WriteVersion_t(strm);
  wo.Write_t(&strm);
  return MemoryStreamData(strm);
}

// Reads a world file's bytes; the message thrown, or "".
std::string Load(CWorld &wo, const std::string &strData)
{
  CTMemoryStream strm((void *)strData.data(), (SLONG)strData.size(), CTStream::OPENMODE_READ);
  return Thrown([&] {
    BOOL bNeedsReSave;
    CNetworkLibrary::CheckVersion_t(strm, TRUE, bNeedsReSave);
    wo.Read_t(&strm);
  });
}

// Position of the first occurrence of a chunk ID, for patching stored worlds.
size_t Find(const std::string &strData, const char *strID, size_t iFrom = 0)
{
  const size_t i = strData.find(strID, iFrom);
  EXPECT_NE(i, std::string::npos) << strID;
  return i;
}

// Offset of the first byte in which two files differ, -1 when they are the same.
long FirstDifference(const std::string &str1, const std::string &str2)
{
  const size_t ct = std::min(str1.size(), str2.size());
  for (size_t i = 0; i < ct; i++) {
    if (str1[i] != str2[i]) {
      return (long)i;
    }
  }
  return str1.size() == str2.size() ? -1 : (long)ct;
}

void PutLE32(std::string &strData, size_t iAt, ULONG ul)
{
  WriteLE32((UBYTE *)&strData[iAt], ul);
}

class WorldFileTest : public ::testing::Test {
protected:
  void SetUp() override { enttest::StartEntityParts(); }
  CWorld m_wo;

  // The world base room of two rooms joined by a doorway, with its portal links.
  CEntity *BuildRooms(CWorld &wo)
  {
    CEntity *penBase = Create(wo, "RoomBase");
    CBrush3D *pbr = roomtest::AttachBrush(penBase, FALSE, TRUE);
    CBrushSector &bsc0 = roomtest::AddBox(pbr, FLOAT3D(0, 0, 0), FLOAT3D(4, 3, 4));
    CBrushSector &bsc1 = roomtest::AddBox(pbr, FLOAT3D(4, 0, 0), FLOAT3D(8, 3, 4));
    bsc1.bsc_strName = "hall";
    bsc1.bsc_colAmbient = 0x20304050;
    roomtest::JoinBoxes(bsc0, bsc1);
    pbr->CalculateBoundingBoxes();
    wo.wo_baBrushes->LinkPortalsAndSectors();
    return penBase;
  }
};

TEST_F(WorldFileTest, AnEmptyWorldHasItsFixedSize)
{
  const std::string strData = Saved(m_wo);
  EXPECT_EQ(strData.size(), 340u);
  EXPECT_EQ(strData.substr(0, 4), "BUIV");
  EXPECT_EQ(ReadLE32((const UBYTE *)&strData[4]), 10000u);
  const size_t iArchive = Find(strData, "BRAR");
  const std::string strArchive = strData.substr(iArchive, 36);
  const SLONG aslExpected[] = {0, 0, 1, 4, -1, 0};
  EXPECT_EQ(strArchive.substr(0, 4), "BRAR");
  EXPECT_EQ((SLONG)ReadLE32((const UBYTE *)&strArchive[4]), 0);
  EXPECT_EQ(strArchive.substr(8, 4), "PSLS");
  for (INDEX i = 0; i < 3; i++) {
    EXPECT_EQ((SLONG)ReadLE32((const UBYTE *)&strArchive[12 + 4 * i]), aslExpected[2 + i]);
  }
  EXPECT_EQ(strArchive.substr(24, 4), "PSLE");
  EXPECT_EQ(strArchive.substr(28, 4), "EOAR");
  CWorld wo;
  EXPECT_EQ(Load(wo, strData), "");
  EXPECT_EQ(FirstDifference(Saved(wo), strData), -1);
}

TEST_F(WorldFileTest, SaveLoadSaveIsByteIdentical)
{
  BuildRooms(m_wo);
  // IDs with a gap, a parent, a reference to an entity deleted but still held
  CEntity *penHolder = Create(m_wo, "Holder");
  CEntity *penGone = Create(m_wo, "Machine");
  CEntity *penTarget = Create(m_wo, "Holder");
  CEntity *penChild = Create(m_wo, "Machine");
  penChild->SetParent(penTarget);
  Property<CEntityPointer>(penHolder, "Target") = penGone;
  Property<CEntityPointer>(penTarget, "Target") = penHolder;
  penGone->Destroy();
  m_wo.wo_cenEntities.Remove(penTarget);
  m_wo.wo_cenEntities.Add(penTarget);
  m_wo.SetName("rooms");
  m_wo.SetBackgroundViewer(penTarget);
  const ULONG ulNextID = m_wo.wo_ulNextEntityID;

  const std::string strData = Saved(m_wo);
  CWorld wo;
  const INDEX ctReadsBefore = _pfWorldEditingProfile->GetAveragingCounter();
  ASSERT_EQ(Load(wo, strData), "");
  EXPECT_EQ(_pfWorldEditingProfile->GetAveragingCounter(), ctReadsBefore + 1);
  EXPECT_EQ(FirstDifference(Saved(wo), strData), -1);

  EXPECT_EQ(wo.wo_ulNextEntityID, ulNextID);
  EXPECT_EQ(wo.GetName(), CTString("rooms"));
  ASSERT_EQ(wo.wo_cenEntities.Count(), m_wo.wo_cenEntities.Count());
  for (INDEX i = 0; i < wo.wo_cenEntities.Count(); i++) {
    EXPECT_EQ(wo.wo_cenEntities[i].en_ulID, m_wo.wo_cenEntities[i].en_ulID);
  }
  CEntity *penHolder2 = wo.EntityFromID(penHolder->en_ulID);
  CEntity *penGone2 = Property<CEntityPointer>(penHolder2, "Target");
  ASSERT_NE(penGone2, nullptr);
  EXPECT_EQ(penGone2->en_ulID, penGone->en_ulID);
  EXPECT_TRUE(penGone2->en_ulFlags & ENF_DELETED);
  EXPECT_FALSE(wo.wo_cenEntities.IsMember(penGone2));
  CEntity *penTarget2 = wo.EntityFromID(penTarget->en_ulID);
  EXPECT_EQ(wo.GetBackgroundViewer(), penTarget2);
  EXPECT_EQ(wo.EntityFromID(penChild->en_ulID)->en_penParent, penTarget2);
  EXPECT_EQ(penHolder2->en_penParent, nullptr);
}

TEST_F(WorldFileTest, BrushesAndLinksComeBack)
{
  BuildRooms(m_wo);
  CBrushSector &bscHall = m_wo.wo_baBrushes->ba_abrBrushes[0].GetFirstMip()->bm_abscSectors[1];
  bscHall.bsc_ulFlags |= BSCF_SELECTED | BSCF_SELECTEDFORCSG | BSCF_HIDDEN;
  bscHall.bsc_abpoPolygons[0].bpo_ulFlags |= BPOF_SELECTED | BPOF_MARKED;
  const std::string strData = Saved(m_wo);

  CWorld wo;
  ASSERT_EQ(Load(wo, strData), "");
  CBrush3D &br = wo.wo_baBrushes->ba_abrBrushes[0];
  EXPECT_EQ(br.br_penEntity, wo.EntityFromID(1));
  EXPECT_EQ(wo.EntityFromID(1)->en_pbrBrush, &br);
  CBrushSector &bsc = br.GetFirstMip()->bm_abscSectors[1];
  EXPECT_EQ(bsc.bsc_strName, CTString("hall"));
  EXPECT_EQ(bsc.bsc_colAmbient, 0x20304050u);
  EXPECT_EQ(bsc.bsc_ulFlags, BSCF_HIDDEN);
  EXPECT_EQ(bsc.bsc_abpoPolygons[0].bpo_ulFlags & (BPOF_SELECTED | BPOF_MARKED), 0u);
  EXPECT_EQ(bsc.bsc_abvxVertices[7].bvx_vdRelative, bscHall.bsc_abvxVertices[7].bvx_vdRelative);
  EXPECT_TRUE(bsc.bsc_ulTempFlags & BSCTF_PRELOADEDBSP || bsc.bsc_pbspBSPTree->bt_pbnRoot != NULL);
  // one portal on each side of the doorway, linked into the room behind it
  EXPECT_EQ(bsc.bsc_rdOtherSidePortals.Count(), 1);
  EXPECT_EQ(br.GetFirstMip()->bm_abscSectors[0].bsc_rdOtherSidePortals.Count(), 1);
}

}  // namespace
