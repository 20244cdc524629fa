#include "../Brushes/RoomTestSupport.h"
#include "../Terrain/TerrainTestSupport.h"
#include "../Ska/InstanceTreeSupport.h"

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/Console.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Terrain/TerrainArchive.h>
#include <Engine/World/WorldEditingProfile.h>

#include <chrono>
#include <string>
#include <unistd.h>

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

// An animation object never bound reads back as animation 0 (it has no -1 of its own once read):
// the entity's unbound model and animation objects take that 0 before the world is saved, so that
// every other byte of a world read back can be compared with what was saved.
void AsReadBack(CEntity *pen)
{
  CModelObject &mo = Property<CModelObject>(pen, "Model");
  for (CAnimObject *pao : {(CAnimObject *)&Property<CAnimObject>(pen, "Animation object"), (CAnimObject *)&mo,
                           (CAnimObject *)&mo.mo_toTexture, (CAnimObject *)&mo.mo_toBump,
                           (CAnimObject *)&mo.mo_toReflection, (CAnimObject *)&mo.mo_toSpecular}) {
    ASSERT_EQ(pao->GetData(), nullptr);
    pao->ao_iAnim = 0;
    pao->ao_iPreviousAnim = 0;
  }
}

// Cuts bytes out of a stored world; the dictionary positions behind the cut move with it.
void Erase(std::string &strData, size_t iAt, size_t ctBytes)
{
  strData.erase(iAt, ctBytes);
  for (size_t i = strData.find("DPOS"); i != std::string::npos; i = strData.find("DPOS", i + 4)) {
    const ULONG ulPos = ReadLE32((const UBYTE *)&strData[i + 4]);
    if (ulPos > iAt) {
      WriteLE32((UBYTE *)&strData[i + 4], ulPos - (ULONG)ctBytes);
    }
  }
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

TEST_F(WorldFileTest, TerrainsComeBackWithTheirEntities)
{
  terraintest::InstallDefaultLayerTexture();
  CEntity *penTerrain = Create(m_wo, "Machine");
  penTerrain->InitAsTerrain();
  penTerrain->en_ptrTerrain->te_puwHeightMap[300] = 4321;
  penTerrain->en_ptrTerrain->SetTerrainSize(FLOAT3D(512, 50, 256));
  const std::string strData = Saved(m_wo);
  EXPECT_NE(strData.find("TRAR"), std::string::npos);

  CWorld wo;
  ASSERT_EQ(Load(wo, strData), "");
  ASSERT_EQ(wo.wo_taTerrains->tar_atrTerrains.Count(), 1);
  CTerrain &tr = wo.wo_taTerrains->tar_atrTerrains[0];
  CEntity *penRead = wo.EntityFromID(penTerrain->en_ulID);
  EXPECT_EQ(penRead->en_ptrTerrain, &tr);
  EXPECT_EQ(tr.te_penEntity, penRead);
  EXPECT_EQ(tr.te_puwHeightMap[300], 4321);
  EXPECT_EQ(tr.te_atlLayers.Count(), 1);
  // rebuilt by its entity, the terrain keeps the stretch its size gives
  EXPECT_EQ(tr.te_vStretch(1), 2.0f);
  EXPECT_EQ(FirstDifference(Saved(wo), strData), -1);
}

TEST_F(WorldFileTest, SkeletalModelsComeBack)
{
  ASSERT_TRUE(skatest::WriteTreeAssets(streamtest::InstallDir()));
  const CTString strScript = skatest::TREE_SCRIPT;
  CEntity *penProperty = Create(m_wo, "Everything");
  Property<CTFileName>(penProperty, "File") = CTFileName();   // no model file to find on loading
  CModelInstance &miProperty = Property<CModelInstance>(penProperty, "Skeletal model");
  AsReadBack(penProperty);
  ParseSmcFile_t(miProperty, strScript);
  CEntity *penSkeletal = Create(m_wo, "Machine");
  penSkeletal->InitAsSkaModel();
  penSkeletal->SetSkaModel_t(strScript);
  ASSERT_EQ(penSkeletal->en_pmiModelInstance->mi_aChildren.Count(), 2);
  const std::string strData = Saved(m_wo);

  CWorld wo;
  ASSERT_EQ(Load(wo, strData), "");
  EXPECT_EQ(FirstDifference(Saved(wo), strData), -1);
  CModelInstance &miPropertyRead = Property<CModelInstance>(wo.EntityFromID(penProperty->en_ulID), "Skeletal model");
  EXPECT_EQ(skatest::TreeText(miPropertyRead), skatest::TreeText(miProperty));
  CEntity *penSkeletalRead = wo.EntityFromID(penSkeletal->en_ulID);
  EXPECT_EQ(penSkeletalRead->en_RenderType, CEntity::RT_SKAMODEL);
  ASSERT_NE(penSkeletalRead->en_pmiModelInstance, nullptr);
  EXPECT_EQ(skatest::TreeText(*penSkeletalRead->en_pmiModelInstance), skatest::TreeText(*penSkeletal->en_pmiModelInstance));
  EXPECT_NE(penSkeletalRead->en_psiShadingInfo, nullptr);
  EXPECT_FALSE(penSkeletalRead->en_ulFlags & ENF_SHADINGVALID);
}

// A mesh instance whose mesh did not load is copied with its entity, saved in a world and read
// back as it was; clearing the worlds destroys the entities, and with them their instances'
// stock references.
TEST_F(WorldFileTest, MeshlessInstancesComeBackAndGoWithTheirEntities)
{
  ASSERT_TRUE(skatest::WriteTreeAssets(streamtest::InstallDir()));
  auto usedIn = [](auto *pStock) {
    INDEX ct = 0;
    for (INDEX i = 0; i < pStock->st_ctObjects.Count(); i++) {
      ct += pStock->st_ctObjects[i].GetUsedCount();
    }
    return ct;
  };
  auto used = [&](void) {
    return usedIn(_pMeshStock) + usedIn(_pSkeletonStock) + usedIn(_pAnimSetStock) + usedIn(_pTextureStock);
  };
  const INDEX ctUsedBefore = used();
  CEntity *penProperty = Create(m_wo, "Everything");
  Property<CTFileName>(penProperty, "File") = CTFileName();   // no model file to find on loading
  CModelInstance &miProperty = Property<CModelInstance>(penProperty, "Skeletal model");
  AsReadBack(penProperty);
  ParseSmcFile_t(miProperty, skatest::TREE_SCRIPT);
  EXPECT_NE(Thrown([&] { miProperty.AddMesh_t(CTString("Models/Tree/Missing.bm")); }), "");
  miProperty.AddTexture_t(CTString(skatest::TREE_TEXTURES[0]), "Skin", NULL);
  CEntity *penCopy = m_wo.CopyEntityInWorld(*penProperty, CPlacement3D(), TRUE);
  CModelInstance &miCopy = Property<CModelInstance>(penCopy, "Skeletal model");
  ASSERT_EQ(miCopy.mi_aMeshInstances.Count(), 3);
  EXPECT_EQ(miCopy.mi_aMeshInstances[2].mshi_pMesh, nullptr);
  // the copy keeps its own all-frames box
  miCopy.mi_boxAllFrames = miProperty.mi_boxAllFrames;
  EXPECT_EQ(skatest::TreeText(miCopy), skatest::TreeText(miProperty));
  const std::string strData = Saved(m_wo);
  {
    CWorld wo;
    ASSERT_EQ(Load(wo, strData), "");
    CModelInstance &miRead = Property<CModelInstance>(wo.EntityFromID(penCopy->en_ulID), "Skeletal model");
    ASSERT_EQ(miRead.mi_aMeshInstances.Count(), 3);
    EXPECT_EQ(miRead.mi_aMeshInstances[2].mshi_pMesh, nullptr);
    EXPECT_EQ(miRead.mi_aMeshInstances[2].mshi_aTextures.Count(), 1);
    EXPECT_EQ(skatest::TreeText(miRead), skatest::TreeText(miProperty));
    EXPECT_EQ(FirstDifference(Saved(wo), strData), -1);
  }
  // the property and its copy hold the same assets: destroying one entity gives back half
  const INDEX ctUsedBoth = used();
  m_wo.DestroyOneEntity(penCopy);
  EXPECT_EQ(used(), (ctUsedBoth + ctUsedBefore) / 2);
  m_wo.Clear();
  EXPECT_EQ(used(), ctUsedBefore);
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


// A world whose state block is written by the caller, in the older versions' layouts: the
// geometry of an empty world, the state inside its own dictionary span, "WEND".
template<class WriteState>
std::string OldWorld(WriteState writeState)
{
  CWorld woEmpty;
  CTMemoryStream strm;
  CNetworkLibrary::WriteVersion_t(strm);
  strm.WriteID_t("WRLD");
  woEmpty.WriteBrushes_t(&strm);
  strm.DictionaryWriteBegin_t(CTString(""), 0);
  writeState(strm);
  strm.DictionaryWriteEnd_t();
  strm.WriteID_t("WEND");
  return MemoryStreamData(strm);
}

// Entities 1 to 3 of the holder class; the first holds the entity stored as the value 2.
void WriteOldEntities(CTStream &strm, INDEX iClassIndex)
{
  CWorld woScratch;
  CEntity *apen[3];
  for (INDEX i = 0; i < 3; i++) {
    apen[i] = Create(woScratch, "Holder");
  }
  Property<CEntityPointer>(apen[0], "Target") = apen[1];
  strm.WriteID_t("ECLs");
  strm << (INDEX)2 << enttest::ClassFile("Machine") << enttest::ClassFile("Holder");
  strm.WriteID_t("ENTs");
  strm << (INDEX)3;
  for (INDEX i = 0; i < 3; i++) {
    strm << iClassIndex << CPlacement3D(FLOAT3D(FLOAT(i), 0, 0), ANGLE3D(0, 0, 0));
  }
  for (INDEX i = 0; i < 3; i++) {
    apen[i]->Write_t(&strm);
  }
}

void WriteEditorValues(CTStream &strm, BOOL bThumbnail)
{
  strm.WriteID_t("BRDP");
  strm << CTString("p1") << CTString("p2") << CTString("p3");
  for (INDEX i = 0; i < 12; i++) {
    strm << FLOAT(i);
  }
  strm.WriteID_t("BDRO");
  strm << CTString("object");
  strm.WriteID_t("VWPS");
  strm << CPlacement3D(FLOAT3D(1, 1, 1), ANGLE3D(0, 0, 0)) << 5.0f;
  if (bThumbnail) {
    strm.WriteID_t("TBPS");
    strm << CPlacement3D(FLOAT3D(2, 2, 2), ANGLE3D(0, 0, 0)) << 6.0f;
  }
}

void WriteAnimations(CTStream &strm)
{
  strm.WriteID_t("SHAN");
  for (INDEX i = 0; i < 256; i++) {
    CAnimObject ao;
    ao.Write_t(&strm);
  }
}

TEST_F(WorldFileTest, OlderStateVersions)
{
  streamtest::CaptureConsole();
  con_bNoWarnings = 1;
  const std::string strVersion8 = OldWorld([](CTStream &strm) {
    strm.WriteID_t("WSTA");
    strm << (INDEX)8 << CTString("eight") << (ULONG)0x11223344;
    strm.WriteID_t("BGVW");
    strm << (INDEX)2;
    WriteEditorValues(strm, TRUE);
    WriteAnimations(strm);
    WriteOldEntities(strm, 1);
  });
  const std::string strVersion7 = OldWorld([](CTStream &strm) {
    strm.WriteID_t("WSTA");
    strm << (INDEX)7 << CTString("seven") << (ULONG)0x11223344;
    // the old background: a colour, a name and six pictures
    strm << (ULONG)0 << CTString("sky");
    for (INDEX i = 0; i < 6; i++) {
      strm << CTFileName(CTString("Data/Sky.txt"));
    }
    WriteEditorValues(strm, FALSE);
    WriteAnimations(strm);
    WriteOldEntities(strm, 1);
  });
  struct Case {
    const char *strCase;
    std::string strData;
    std::string strDescription;
    std::string strWarning;
    CEntity *(*pViewer)(CWorld &);
  } acase[] = {
    {"version 8", strVersion8, "eight", "", [](CWorld &wo) { return wo.EntityFromID(3); }},
    {"version 7", strVersion7, "seven",
     "World state version was 7 (very old).\nAuto-converting to version 9.\n", [](CWorld &) { return (CEntity *)NULL; }},
  };
  for (const Case &c : acase) {
    con_strCapture = "";
    CWorld wo;
    ASSERT_EQ(Load(wo, c.strData), "") << c.strCase;
    EXPECT_EQ(std::string(con_strCapture), c.strWarning) << c.strCase;
    EXPECT_EQ(wo.GetDescription(), CTString(c.strDescription.c_str())) << c.strCase;
    EXPECT_EQ(wo.GetBackgroundColor(), 0x11223344u) << c.strCase;
    EXPECT_EQ(wo.wo_strEditorObject, CTString("object")) << c.strCase;
    ASSERT_EQ(wo.wo_cenEntities.Count(), 3) << c.strCase;
    // references are indices: the value 2 is the third entity
    EXPECT_EQ((CEntity *)Property<CEntityPointer>(wo.EntityFromID(1), "Target"), wo.EntityFromID(3)) << c.strCase;
    EXPECT_EQ(wo.EntityFromID(2)->en_plPlacement.pl_vPosition(1), 1.0f) << c.strCase;
    EXPECT_EQ(wo.GetBackgroundViewer(), c.pViewer(wo)) << c.strCase;
  }
  // version 7 had no thumbnail view: "TBPS" stands where its animations should
  const std::string strVersion7Thumbnail = OldWorld([](CTStream &strm) {
    strm.WriteID_t("WSTA");
    strm << (INDEX)7 << CTString("seven") << (ULONG)0x11223344;
    strm.WriteID_t("BGVW");
    strm << (INDEX)-1;
    WriteEditorValues(strm, TRUE);
    WriteAnimations(strm);
    WriteOldEntities(strm, 1);
  });
  CWorld wo;
  EXPECT_NE(Load(wo, strVersion7Thumbnail).find("Expected ID \"SHAN\" but found \"TBPS\""), std::string::npos);
  con_bCapture = 0;
}

TEST_F(WorldFileTest, MalformedWorldsThrowAndLeaveTheWorldEmpty)
{
  BuildRooms(m_wo);
  CEntity *penHolder = Create(m_wo, "Holder");
  Property<CEntityPointer>(penHolder, "Target") = m_wo.EntityFromID(1);
  const std::string strData = Saved(m_wo);
  auto patched = [&](const char *strID, size_t iOffset, ULONG ul) {
    std::string str = strData;
    PutLE32(str, Find(str, strID) + iOffset, ul);
    return str;
  };
  const std::string strClassIndex = OldWorld([](CTStream &strm) {
    strm.WriteID_t("WSTA");
    strm << (INDEX)8 << CTString("") << (ULONG)0;
    strm.WriteID_t("BGVW");
    strm << (INDEX)-1;
    WriteEditorValues(strm, FALSE);
    WriteAnimations(strm);
    WriteOldEntities(strm, 2);
  });
  // stored as deleted, then the read fails: it is destroyed with the rest
  std::string strDeletedThenFailed = patched("ENT4", 68, 0xFFFF);
  PutLE32(strDeletedThenFailed, Find(strDeletedThenFailed, "ENT4") + 28, ENF_DELETED);
  const std::pair<std::string, std::string> acase[] = {
    {strDeletedThenFailed, "Invalid brush index 65535 in entity 1"},
    {patched("WSTA", 4, 6), "World state version is 6 (unsupported).\nCurrent supported version is 9."},
    {patched("WSTA", 4, 10), "World state version is 10 (unsupported).\nCurrent supported version is 9."},
    {patched("EDGs", 8, 99), "Invalid index in brush sector"},
    {patched("BPOs", 12, 99), "Invalid index in brush sector"},
    {patched("BRAR", 4, 0x10000000), "Invalid index in brush sector"},
    // a brush always has its first mip: one stored without mips is damaged
    {patched("BR3D", 8, 0), "Invalid index in brush sector"},
    {patched("ENOR", 8, 999), "Unknown entity ID 999 in the entity order"},
    {patched("ENOR", 12, 1), "Unknown entity ID 1 in the entity order"},
    {patched("ENOR", 4, 1), "The entity order holds 1 entities, the world 2"},
    {patched("ENT4", 68, 0xFFFF), "Invalid brush index 65535 in entity 1"},
    {strClassIndex, "Invalid class index 2"},
    {strData.substr(0, strData.size() / 2), ""},
  };
  for (const auto &c : acase) {
    CWorld wo;
    Create(wo, "Holder");
    const std::string strError = Load(wo, c.first);
    if (c.second != "") {
      EXPECT_EQ(strError, c.second);
    } else {
      EXPECT_NE(strError, "");
    }
    EXPECT_EQ(wo.wo_cenAllEntities.Count(), 0) << c.second;
    EXPECT_EQ(wo.wo_baBrushes->ba_abrBrushes.Count(), 0) << c.second;
    EXPECT_EQ(_pwoCurrentLoading, nullptr);
  }
}

// An enum property holds whatever 4 bytes were stored, also a value its type does not name:
// the classes hold their enumerations as INDEX and check a value before it indexes a table.
TEST_F(WorldFileTest, AnEnumPropertyOutsideItsTypeIsReadAsStored)
{
  CEntity *pen = Create(m_wo, "Lamp");
  const CEntityProperty *pep = pen->PropertyForName("Kind");
  ASSERT_NE(pep, nullptr);
  const std::string strData = Saved(m_wo);
  std::string strKey(4, '\0');
  WriteLE32((UBYTE *)&strKey[0], (pep->ep_ulID << 8) | CEntityProperty::EPT_ENUM);
  const size_t iKey = strData.find(strKey);
  ASSERT_NE(iKey, std::string::npos);
  for (INDEX iValue : {99, -1}) {
    std::string strOdd = strData;
    PutLE32(strOdd, iKey + 4, ULONG(iValue));
    CWorld wo;
    EXPECT_EQ(Load(wo, strOdd), "");
    ASSERT_EQ(wo.wo_cenAllEntities.Count(), 1);
    EXPECT_EQ(Property<INDEX>(wo.wo_cenAllEntities.Pointer(0), "Kind"), iValue);
  }
}

// A deleted entity is ended and unlinked before it is saved; a file that stores one with its
// model still held or as a child (damaged or hostile) gets it destroyed on loading.
TEST_F(WorldFileTest, ADeletedEntityStoredWithItsModelIsEndedOnLoading)
{
  CEntity *penMover = Create(m_wo, "Mover");
  penMover->Initialize(EVoid());
  ASSERT_EQ(penMover->en_RenderType, CEntity::RT_MODEL);
  CEntity *penHolder = Create(m_wo, "Holder");
  Property<CEntityPointer>(penHolder, "Target") = penMover;
  penMover->SetParent(penHolder);
  // deleted as the world sees it (out of the live list), its model not let go of
  penMover->en_ulFlags |= ENF_DELETED;
  m_wo.wo_cenEntities.Remove(penMover);
  const std::string strData = Saved(m_wo);
  m_wo.wo_cenEntities.Add(penMover);
  penMover->en_ulFlags &= ~ENF_DELETED;

  CWorld wo;
  ASSERT_EQ(Load(wo, strData), "");
  CEntity *penLoaded = wo.EntityFromID(penMover->en_ulID);
  ASSERT_NE(penLoaded, nullptr);
  EXPECT_NE(penLoaded->en_ulFlags & ENF_DELETED, 0u);
  EXPECT_EQ(penLoaded->en_RenderType, CEntity::RT_NONE);
  EXPECT_EQ(penLoaded->en_psiShadingInfo, nullptr);
  // nor does it stay the child of a live entity, which would reach it after it is freed
  EXPECT_EQ(penLoaded->en_penParent, nullptr);
  EXPECT_TRUE(wo.EntityFromID(penHolder->en_ulID)->en_lhChildren.IsEmpty());
  penMover->SetParent(NULL);
}

TEST_F(WorldFileTest, StoredLinksAreKeptOrRebuilt)
{
  BuildRooms(m_wo);
  const std::string strData = Saved(m_wo);
  // the archive alone: each sector with stored links keeps them through the next boxes
  CTMemoryStream strmArchive;
  m_wo.wo_baBrushes->Write_t(&strmArchive);
  strmArchive.SetPos_t(0);
  CWorld woArchive;
  ASSERT_EQ(Thrown([&] { woArchive.wo_baBrushes->Read_t(&strmArchive); }), "");
  EXPECT_TRUE(_bPortalSectorLinksPreLoaded);
  CBrushMip &bm = *woArchive.wo_baBrushes->ba_abrBrushes[0].GetFirstMip();
  for (INDEX i = 0; i < 2; i++) {
    EXPECT_TRUE(bm.bm_abscSectors[i].bsc_ulTempFlags & BSCTF_PRELOADEDLINKS);
    EXPECT_EQ(bm.bm_abscSectors[i].bsc_rdOtherSidePortals.Count(), 1);
  }
  _bPortalSectorLinksPreLoaded = FALSE;

  // without the record, or with an entry naming no polygon or no sector, the links are made again
  const size_t iLinks = Find(strData, "PSLS");
  std::string strBadEntry = strData;
  PutLE32(strBadEntry, iLinks + 20, 5000);
  std::string strBadSector = strData;
  PutLE32(strBadSector, iLinks + 12, 5000);
  std::string strNoLinks = strData;
  Erase(strNoLinks, iLinks, Find(strData, "PSLE") + 4 - iLinks);
  for (const std::string &strCase : {strData, strBadEntry, strBadSector, strNoLinks}) {
    CWorld woCase;
    ASSERT_EQ(Load(woCase, strCase), "");
    CBrushMip &bmCase = *woCase.wo_baBrushes->ba_abrBrushes[0].GetFirstMip();
    for (INDEX i = 0; i < 2; i++) {
      EXPECT_EQ(bmCase.bm_abscSectors[i].bsc_rdOtherSidePortals.Count(), 1);
    }
  }
}

// A file on disk that ends early, or whose count promises more than it holds, fails at once
// with its message: reading past the end of a disk file throws as in memory.
TEST_F(WorldFileTest, ADamagedFileOnDiskFailsAtOnce)
{
  BuildRooms(m_wo);
  for (INDEX i = 0; i < 3; i++) {
    Create(m_wo, "Holder");
  }
  const std::string strData = Saved(m_wo);
  std::string strHugeCount = strData;
  PutLE32(strHugeCount, Find(strData, "ENs2") + 4, 0x7FFFFFF0);
  const std::string strFile = streamtest::InstallDir() + "Levels/Damaged.wld";
  streamtest::MakeDirs(streamtest::InstallDir() + "Levels");
  for (const std::string &strCase : {strData.substr(0, strData.size() / 2), strData.substr(0, strData.size() - 4),
                                     strHugeCount}) {
    streamtest::WriteFile(strFile, strCase);
    CWorld wo;
    const auto tmStart = std::chrono::steady_clock::now();
    const std::string strError = Thrown([&] { wo.Load_t(streamtest::Fnm("Levels/Damaged.wld")); });
    EXPECT_LT(std::chrono::steady_clock::now() - tmStart, std::chrono::seconds(1)) << strCase.size();
    EXPECT_NE(strError, "") << strCase.size();
  }
  // the end of the data is met by a read that asks for more than is left
  streamtest::WriteFile(strFile, strData.substr(0, strData.size() - 2));
  CWorld wo;
  EXPECT_NE(Thrown([&] { wo.Load_t(streamtest::Fnm("Levels/Damaged.wld")); }).find("Cannot read 4 bytes at position "),
            std::string::npos);
}

TEST_F(WorldFileTest, TablesWithoutIDsNumberTheEntities)
{
  for (INDEX i = 0; i < 3; i++) {
    Create(m_wo, "Holder");
  }
  Property<CEntityPointer>(m_wo.EntityFromID(1), "Target") = m_wo.EntityFromID(2);
  std::string strData = Saved(m_wo);
  // no next ID: the stored IDs are kept, and new entities get IDs past them
  const size_t iNextID = Find(strData, "NFID");
  Erase(strData, iNextID, 8);
  CWorld woByID;
  ASSERT_EQ(Load(woByID, strData), "");
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(woByID.EntityFromID(1), "Target"), woByID.EntityFromID(2));
  EXPECT_EQ(woByID.wo_ulNextEntityID, 4u);
  // and "ENTs" headers without IDs
  const size_t iTable = Find(strData, "ENs2");
  strData.replace(iTable, 4, "ENTs");
  for (INDEX i = 2; i >= 0; i--) {
    Erase(strData, iTable + 8 + i * 32, 4);
  }
  CWorld wo;
  ASSERT_EQ(Load(wo, strData), "");
  EXPECT_EQ(wo.wo_ulNextEntityID, 4u);
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(wo.EntityFromID(1), "Target"), wo.EntityFromID(3));
}

TEST_F(WorldFileTest, BuildVersions)
{
  Create(m_wo, "Holder");
  const std::string strFile = streamtest::InstallDir() + "Levels/Old.wld";
  streamtest::MakeDirs(streamtest::InstallDir() + "Levels");
  const CTFileName fnm = streamtest::Fnm("Levels/Old.wld");
  ASSERT_EQ(Thrown([&] { m_wo.Save_t(fnm); }), "");
  const std::string strCurrent = streamtest::ReadFile(strFile);

  std::string strNewer = strCurrent;
  PutLE32(strNewer, 4, 10001);
  streamtest::WriteFile(strFile, strNewer);
  CWorld woNewer;
  EXPECT_NE(Thrown([&] { woNewer.Load_t(fnm); }).find("was saved by a newer version of engine"), std::string::npos);
  EXPECT_NE(Thrown([&] { woNewer.LoadBrushes_t(fnm); }), "");

  // an older build's file is converted and replaces the original
  std::string strOlder = strCurrent;
  PutLE32(strOlder, 4, 9999);
  streamtest::WriteFile(strFile, strOlder);
  CWorld woOlder;
  EXPECT_NE(Thrown([&] { woOlder.LoadBrushes_t(fnm); }), "");
  ASSERT_EQ(Thrown([&] { woOlder.Load_t(fnm); }), "");
  // restarted on conversion, then saved in the current build's form
  const std::string strConverted = streamtest::ReadFile(strFile);
  EXPECT_EQ(ReadLE32((const UBYTE *)&strConverted[4]), 10000u);
  EXPECT_EQ(FirstDifference(strConverted, Saved(woOlder)), -1);
  EXPECT_FALSE(streamtest::TemporaryBeside(strFile));

  // when the converted file cannot be written, the original and the loaded world stay
  streamtest::WriteFile(strFile, strOlder);
  CWorld woKept;
  streamtest::WithFileSizeLimit(64, [&] { EXPECT_EQ(Thrown([&] { woKept.Load_t(fnm); }), ""); });
  EXPECT_EQ(woKept.wo_cenEntities.Count(), 1);
  EXPECT_EQ(FirstDifference(streamtest::ReadFile(strFile), strOlder), -1);
  EXPECT_FALSE(streamtest::TemporaryBeside(strFile));
}

}  // namespace
