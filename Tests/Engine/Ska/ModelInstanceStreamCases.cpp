// Model instances in streams: the layout of the current form, round trips of a whole tree with
// its assets obtained again, the older form, skipping, and damaged streams. Assets are the
// builders' files in the installation directory, obtained through the stocks.

#include "InstanceTreeSupport.h"
#include "../Base/ResourceTestSupport.h"
#include <Engine/Base/Translation.h>
#include <Engine/Base/Translation_internal.h>

#include <Engine/Ska/AnimSet.h>
#include <Engine/Ska/Mesh.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/Skeleton.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using skatest::ID;
using skatest::OldForm;
using skatest::QueueText;
using skatest::TreeText;
using streamtest::MemoryStreamData;
using streamtest::Thrown;

namespace {

class ModelInstanceStream : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    restest::StartEngineParts();
    _ulMaxLenghtOfSavingFile = 1 << 20;
    ASSERT_TRUE(skatest::WriteTreeAssets(streamtest::InstallDir()));
  }
  void TearDown() override { skatest::FreeUnusedSkaAssets(); }
};

// The use counts of the tree's assets: three meshes, the skeleton, two sets, two textures.
std::vector<INDEX> TreeUseCounts(void)
{
  auto count = [](auto *pStock, const char *strFile) -> INDEX {
    auto *p = pStock->st_ntObjects.Find(CTFileName(CTString(strFile)));
    return p == NULL ? 0 : p->GetUsedCount();
  };
  using namespace skatest;
  return {count(_pMeshStock, TREE_MESHES[0]),     count(_pMeshStock, TREE_MESHES[1]),
          count(_pMeshStock, TREE_MESHES[2]),     count(_pSkeletonStock, TREE_SKELETON),
          count(_pAnimSetStock, TREE_ANIMSETS[0]), count(_pAnimSetStock, TREE_ANIMSETS[1]),
          count(_pTextureStock, TREE_TEXTURES[0]), count(_pTextureStock, TREE_TEXTURES[1])};
}

std::string Written(CModelInstance &mi)
{
  CTMemoryStream strm;
  WriteModelInstance_t(strm, mi);
  return MemoryStreamData(strm);
}

// Reads the bytes into the instance; the message thrown, or "". The stream position after the
// read goes to *pslPos when asked.
std::string ReadFrom(const std::string &str, CModelInstance &mi, SLONG *pslPos = NULL)
{
  CTMemoryStream strm((void *)str.data(), (SLONG)str.size(), CTStream::OPENMODE_READ);
  const std::string strError = Thrown([&] { ReadModelInstance_t(strm, mi); });
  if (pslPos != NULL) {
    *pslPos = strm.GetPos_t();
  }
  return strError;
}

TEST_F(ModelInstanceStream, EmptyInstanceLayout)
{
  CModelInstance *pmi = CreateModelInstance("A");
  pmi->mi_iCurrentBox = 3;
  pmi->mi_vStretch = FLOAT3D(1, 2, 3);
  pmi->mi_colModelColor = 0x11223344UL;
  pmi->mi_boxAllFrames = FLOATaabbox3D(FLOAT3D(-1, -2, -3), FLOAT3D(4, 5, 6));
  pmi->mi_vOffsetPos = FLOAT3D(7, 8, 9);
  pmi->mi_qOffsetRot = FLOATquat3D(0.5f, 0.5f, -0.5f, 0.5f);
  const std::string str = Written(*pmi);

  // the same fields, put down one by one in the order of the form
  CTMemoryStream strmExpected;
  auto floats = [&](std::initializer_list<FLOAT> af) {
    for (FLOAT f : af) {
      strmExpected << f;
    }
  };
  strmExpected.WriteID_t("MI03");
  strmExpected << CTString("A") << (INDEX)3;
  floats({1, 2, 3});
  strmExpected << (ULONG)0x11223344UL;
  for (const char *strBlock : {"MSHI", "SKEL", "ANAS", "MIAQ", "MICB"}) {
    strmExpected.WriteID_t(strBlock);
    strmExpected << (INDEX)0;
  }
  strmExpected.WriteID_t("AFBB");
  floats({-1, -2, -3, 4, 5, 6});
  strmExpected.WriteID_t("MIOF");
  floats({7, 8, 9, 0.5f, 0.5f, -0.5f, 0.5f});
  strmExpected << CTString("");
  strmExpected.WriteID_t("MICH");
  strmExpected << (INDEX)0;
  strmExpected.WriteID_t("ME03");
  EXPECT_EQ(str.size(), 145u);
  EXPECT_EQ(str, MemoryStreamData(strmExpected));

  CModelInstance *pmiRead = CreateModelInstance("Other");
  pmiRead->mi_iParentBoneID = 12;
  EXPECT_EQ(ReadFrom(str, *pmiRead), "");
  EXPECT_EQ(pmiRead->mi_iParentBoneID, -1);
  EXPECT_EQ(TreeText(*pmiRead), TreeText(*pmi));
  EXPECT_EQ(Written(*pmiRead), str);
  DeleteModelInstance(pmiRead);
  DeleteModelInstance(pmi);
}

TEST_F(ModelInstanceStream, TreeRoundTripObtainsEveryAssetAgain)
{
  CModelInstance *pmi = skatest::BuildInstanceTree();
  const std::vector<INDEX> actBefore = TreeUseCounts();
  ASSERT_EQ(actBefore, (std::vector<INDEX>{1, 2, 1, 1, 1, 1, 1, 2}));
  const std::string str = Written(*pmi);

  CModelInstance *pmiRead = CreateModelInstance("Temp");
  SLONG slPos = 0;
  ASSERT_EQ(ReadFrom(str, *pmiRead, &slPos), "");
  EXPECT_EQ(slPos, (SLONG)str.size());
  EXPECT_EQ(Written(*pmiRead), str);
  const std::string strTree = TreeText(*pmiRead);
  EXPECT_EQ(strTree, TreeText(*pmi));
  // the text names what it compares: children by their stored names, on their bones
  EXPECT_NE(strTree.find("    Hand id"), std::string::npos) << strTree;
  EXPECT_NE(strTree.find("bone Wrist"), std::string::npos) << strTree;
  EXPECT_NE(strTree.find("[Jump 2.5 29 0.75 3 0.5]"), std::string::npos) << strTree;
  EXPECT_EQ(pmiRead->mi_aChildren[1].mi_aChildren[0].GetID(), ID("Hand"));
  std::vector<INDEX> actDoubled;
  for (INDEX ct : actBefore) {
    actDoubled.push_back(2 * ct);
  }
  EXPECT_EQ(TreeUseCounts(), actDoubled);

  // with a file-name dictionary the names go by index and the tree still comes back
  CTMemoryStream strmDict;
  strmDict.DictionaryWriteBegin_t(CTString(""), 0);
  WriteModelInstance_t(strmDict, *pmi);
  strmDict.DictionaryWriteEnd_t();
  const std::string strDict = MemoryStreamData(strmDict);
  EXPECT_GT(strDict.find("DFNM"), strDict.rfind("ME03"));   // only in the dictionary behind the tree
  CTMemoryStream strmIn((void *)strDict.data(), (SLONG)strDict.size(), CTStream::OPENMODE_READ);
  CModelInstance *pmiDict = CreateModelInstance("Temp");
  EXPECT_EQ(Thrown([&] {
              strmIn.DictionaryReadBegin_t();
              ReadModelInstance_t(strmIn, *pmiDict);
            }),
            "");
  EXPECT_EQ(TreeText(*pmiDict), strTree);

  for (CModelInstance *p : {pmi, pmiRead, pmiDict}) {
    DeleteModelInstance(p);
  }
  EXPECT_EQ(TreeUseCounts(), std::vector<INDEX>(8, 0));
}

TEST_F(ModelInstanceStream, OlderFormsAndForeignIDs)
{
  // an entry written before speeds were stored reads at speed 1
  CModelInstance *pmi = CreateModelInstance("Old");
  skatest::PushTreeState(*pmi, 1.0f, 0.0f, {{"Walk", 1.0f, 0, 1.0f, 0, 0.25f}, {"Jump", 1.0f, 0, 1.0f, 0, 0.25f}});
  std::string str = Written(*pmi);
  const size_t iSpeed = str.find("PASP");
  str.erase(iSpeed, 8);
  CModelInstance *pmiRead = CreateModelInstance("Temp");
  EXPECT_EQ(ReadFrom(str, *pmiRead), "");
  EXPECT_EQ(QueueText(*pmiRead), "state 1 0: [Walk 1 0 1 0 1] [Jump 1 0 1 0 0.25]\n");
  DeleteModelInstance(pmiRead);
  DeleteModelInstance(pmi);

  // the old form, with children of either form
  CModelInstance *pmiNewChild = CreateModelInstance("NewChild");
  pmiNewChild->SetParentBone(ID("Wrist"));
  const std::string strOld = OldForm("Old", {OldForm("OldChild", {}), Written(*pmiNewChild)});
  DeleteModelInstance(pmiNewChild);
  CModelInstance *pmiOld = CreateModelInstance("Temp");
  SLONG slPos = 0;
  ASSERT_EQ(ReadFrom(strOld, *pmiOld, &slPos), "");
  EXPECT_EQ(slPos, (SLONG)strOld.size());
  // the old form has no all-frames box, its boxes no names and its entries no speeds
  auto oldNode = [](const char *strName, const std::string &strIndent) {
    return strIndent + strName + " id " + std::to_string(ID(strName)) +
           " bone Neck box 0 col ffffff80 stretch 2 2 2 off 1 0 0 rot 1 0 0 0\n" + strIndent +
           " mesh Models/Tree/Body.bm Models/Tree/Red.tex=Skin\n" + strIndent + " skeleton Models/Tree/Body.bs\n" +
           strIndent + " set Models/Tree/Crawl.ba\n" + strIndent + " box  -1 1 2 3 -1 -2 -3\n" + strIndent +
           " all frames -0.5 0 -0.5 0.5 2 0.5\nstate 4 0.5: [Crawl 4 1 0.25 2 1]\n";
  };
  EXPECT_EQ(TreeText(*pmiOld), oldNode("Old", "") + oldNode("OldChild", "  ") + "  NewChild id " +
                                   std::to_string(ID("NewChild")) +
                                   " bone Wrist box -1 col ffffffff stretch 1 1 1 off 0 0 0 rot 1 0 0 0\n"
                                   "   all frames -0.5 0 -0.5 0.5 2 0.5\n");
  DeleteModelInstance(pmiOld);

  // anything else is refused, naming the stream
  CModelInstance *pmiForeign = CreateModelInstance("Temp");
  CTMemoryStream strm;
  strm.WriteID_t("MI02");
  const std::string strForeign = MemoryStreamData(strm) + std::string(200, '\0');
  CTMemoryStream strmIn((void *)strForeign.data(), (SLONG)strForeign.size(), CTStream::OPENMODE_READ);
  EXPECT_EQ(Thrown([&] { ReadModelInstance_t(strmIn, *pmiForeign); }),
            "Unknown model instance format (" + std::string(strmIn.strm_strName.str_String) + ")");
  EXPECT_EQ(strmIn.GetPos_t(), 0);
  EXPECT_EQ(Thrown([&] { SkipModelInstance_t(strmIn); }),
            "Unknown model instance format (" + std::string(strmIn.strm_strName.str_String) + ")");
  // the message is the same whatever translation is loaded
  InitTranslation();
  CTranslationPair &tp = _atpPairs.New(1)[0];
  tp.tp_strSrc = "Unknown model instance format";
  tp.tp_strDst = "Translated";
  _nttpPairs.Add(&tp);
  const std::string strTranslated = Thrown([&] { ReadModelInstance_t(strmIn, *pmiForeign); });
  InitTranslation();
  EXPECT_EQ(strTranslated, "Unknown model instance format (" + std::string(strmIn.strm_strName.str_String) + ")");
  DeleteModelInstance(pmiForeign);
  EXPECT_EQ(TreeUseCounts(), std::vector<INDEX>(8, 0));
}

TEST_F(ModelInstanceStream, SkippingEndsAfterTheRecordAndKeepsNothing)
{
  CModelInstance *pmi = skatest::BuildInstanceTree();
  const std::vector<INDEX> act = TreeUseCounts();
  const std::string strNew = Written(*pmi);
  for (const std::string &strRecord : {strNew, OldForm("Old", {OldForm("OldChild", {}), strNew})}) {
    const std::string str = strRecord + "NEXT";
    CTMemoryStream strm((void *)str.data(), (SLONG)str.size(), CTStream::OPENMODE_READ);
    EXPECT_EQ(Thrown([&] { SkipModelInstance_t(strm); }), "");
    EXPECT_EQ(strm.GetPos_t(), (SLONG)strRecord.size());
    EXPECT_EQ(TreeUseCounts(), act);
    // a record cut short throws, and what was obtained before is given back
    const std::string strCut = strRecord.substr(0, strRecord.size() - 10);
    CTMemoryStream strmCut((void *)strCut.data(), (SLONG)strCut.size(), CTStream::OPENMODE_READ);
    EXPECT_NE(Thrown([&] { SkipModelInstance_t(strmCut); }), "");
    EXPECT_EQ(TreeUseCounts(), act);
  }
  DeleteModelInstance(pmi);
}

// Writes a 32-bit value over the bytes at the offset.
std::string Patched(std::string str, size_t iOffset, ULONG ulValue)
{
  memcpy(&str[iOffset], &ulValue, 4);
  return str;
}

TEST_F(ModelInstanceStream, DamagedStreamsThrowAndGiveEverythingBack)
{
  CModelInstance *pmi = skatest::BuildInstanceTree();
  const std::vector<INDEX> act = TreeUseCounts();
  const std::string str = Written(*pmi);
  const std::string strOld = OldForm("Old", {});
  // where each block's count lies: after its ID, or after the state's two times
  struct Count { const char *strBlock; size_t iOffset; };
  std::vector<Count> acount;
  for (const char *strBlock : {"MSHI", "MITS", "ANAS", "MIAQ", "AQAL", "MICB", "MICH"}) {
    acount.push_back({strBlock, str.find(strBlock) + 4 + (strcmp(strBlock, "AQAL") == 0 ? 8 : 0)});
  }
  // a chain of 65 nodes holds children 64 deep and reads
  auto chain = [](INDEX ctNodes) {
    CModelInstance *pmiRoot = CreateModelInstance("Link");
    CModelInstance *pmiLast = pmiRoot;
    for (INDEX i = 1; i < ctNodes; i++) {
      CModelInstance *pmiNext = CreateModelInstance("Link");
      pmiLast->AddChild(pmiNext, -1);
      pmiLast = pmiNext;
    }
    const std::string strChain = Written(*pmiRoot);
    DeleteModelInstance(pmiRoot);
    return strChain;
  };

  struct Row { std::string strWhat, strData, strError; };
  std::vector<Row> arow;
  const std::string strInvalid = "Invalid model instance data";
  for (const Count &c : acount) {
    arow.push_back({std::string(c.strBlock) + " count -1", Patched(str, c.iOffset, 0xFFFFFFFFUL), strInvalid});
    arow.push_back({std::string(c.strBlock) + " count huge", Patched(str, c.iOffset, 0x7FFFFFFFUL), strInvalid});
  }
  // the old form: its mesh count after the name, its child count last
  arow.push_back({"SKMI mesh count -1", Patched(strOld, 11, 0xFFFFFFFFUL), strInvalid});
  arow.push_back({"SKMI child count huge", Patched(strOld, strOld.size() - 4, 0x00FFFFFFUL), strInvalid});
  // the writer refuses a deeper tree too: one more child goes below the last one's by hand
  std::string strDeeper = chain(65);
  const size_t iLastCount = strDeeper.rfind("MICH") + 4;
  strDeeper = Patched(strDeeper, iLastCount, 1);
  strDeeper.insert(iLastCount + 4, chain(1));
  arow.push_back({"children 65 deep", strDeeper, strInvalid});
  arow.push_back({"children 64 deep", chain(65), ""});
  // cut short where each block, record or chunk begins
  // cut short where each block, record or chunk begins: a count already read that its records
  // no longer fit behind is refused, else the stream fails to read
  auto cut = [&](const std::string &strWhat, const std::string &strWhole, size_t iCut, bool bCounted) {
    char achError[100];
    snprintf(achError, sizeof(achError), "Cannot read 4 bytes at position %d of %d", (int)iCut, (int)iCut);
    arow.push_back({strWhat, strWhole.substr(0, iCut), bCounted ? strInvalid : achError});
  };
  for (const char *strID : {"MSHI", "SKEL", "ANAS", "MIAQ", "PASP", "MICB", "AFBB", "MIOF", "MICH", "ME03"}) {
    cut(std::string("cut at ") + strID, str, str.find(strID), false);
  }
  for (const char *strID : {"MESH", "MITS", "TITX", "AQAL", "ALPA"}) {
    cut(std::string("cut at ") + strID, str, str.find(strID), true);
  }
  cut("SKMI cut before its child count", strOld, strOld.size() - 4, false);

  for (const Row &row : arow) {
    CTMemoryStream strm((void *)row.strData.data(), (SLONG)row.strData.size(), CTStream::OPENMODE_READ);
    CModelInstance *pmiRead = CreateModelInstance("Temp");
    const std::string strError = Thrown([&] { ReadModelInstance_t(strm, *pmiRead); });
    DeleteModelInstance(pmiRead);
    if (row.strError.empty()) {
      EXPECT_EQ(strError, "") << row.strWhat;
    } else {
      EXPECT_EQ(strError, row.strError + " (" + strm.strm_strName.str_String + ")") << row.strWhat;
    }
    EXPECT_EQ(TreeUseCounts(), act) << row.strWhat;
  }
  DeleteModelInstance(pmi);
}
}  // namespace
