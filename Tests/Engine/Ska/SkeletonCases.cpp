// Skeletons: the file written and read back, versions, parents named out of order, damaged
// files, the parents-first sort with its matrix composition, bone search and LOD editing.

#include "SkaTestSupport.h"
#include "../Base/ResourceTestSupport.h"

#include <Engine/Ska/Skeleton.h>
#include <Engine/Templates/Stock_CSkeleton.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace skeletoncases {

using skatest::BuildBone;
using skatest::BuildSkeleton;
using skatest::ID;
using skatest::SerialBytes;
using streamtest::Thrown;

namespace {

class Skeleton : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    restest::StartEngineParts();
    _ulMaxLenghtOfSavingFile = 1 << 20;
  }
  void SetUp() override { streamtest::CaptureConsole(); }
  void TearDown() override { _pSkeletonStock->FreeUnused(); }
};

// Reads a skeleton from bytes as the stock would from "Models/Test.bs"; the message thrown, or "".
std::string ReadFrom(CSkeleton &skl, const std::string &strData)
{
  CTMemoryStream strm((void *)strData.data(), (SLONG)strData.size(), CTStream::OPENMODE_READ);
  strm.strm_strName = "Models/Test.bs";
  skl.ser_FileName = CTString("Models/Test.bs");
  return Thrown([&] { skl.Read_t(&strm); });
}

std::vector<std::string> BoneNames(CSkeleton &skl, INDEX iLod)
{
  std::vector<std::string> astr;
  const CStaticArray<SkeletonBone> &aBones = skl.skl_aSkeletonLODs[iLod].slod_aBones;
  for (INDEX i = 0; i < aBones.Count(); i++) {
    astr.push_back((const char *)ska_GetStringFromTable(aBones[i].sb_iID));
  }
  return astr;
}

// offsets in the builder's files: the LOD count, LOD 0's bone count and its first bone's parent
const size_t OFS_VERSION = 4, OFS_LODS = 8, OFS_BONES = 12 + 4 + 15 + 4, OFS_ROOT_PARENT = OFS_BONES + 4 + 4 + 6;

TEST_F(Skeleton, FileWritesAndReadsBack)
{
  CSkeleton skl;
  BuildSkeleton(skl, 5);
  const std::string strFile = SerialBytes(skl);
  // a root's parent is the empty name
  ASSERT_EQ(strFile.substr(OFS_ROOT_PARENT - 10, 14), std::string("\x06\0\0\0Pelvis\0\0\0\0", 14));

  CSkeleton sklRead;
  ASSERT_EQ(ReadFrom(sklRead, strFile), "");
  ASSERT_EQ(sklRead.skl_aSkeletonLODs.Count(), 2);
  for (INDEX iLod = 0; iLod < 2; iLod++) {
    const SkeletonLOD &slod = skl.skl_aSkeletonLODs[iLod];
    const SkeletonLOD &slodRead = sklRead.skl_aSkeletonLODs[iLod];
    EXPECT_EQ(slodRead.slod_fMaxDistance, slod.slod_fMaxDistance);
    EXPECT_EQ(slodRead.slod_strSourceFile, slod.slod_strSourceFile);
    ASSERT_EQ(slodRead.slod_aBones.Count(), 5 - iLod);
    for (INDEX i = 0; i < slod.slod_aBones.Count(); i++) {
      const SkeletonBone &sb = slod.slod_aBones[i];
      const SkeletonBone &sbRead = slodRead.slod_aBones[i];
      EXPECT_EQ(sbRead.sb_iID, sb.sb_iID);
      EXPECT_EQ(sbRead.sb_iParentID, sb.sb_iParentID);
      EXPECT_EQ(memcmp(sbRead.sb_mAbsPlacement, sb.sb_mAbsPlacement, sizeof(sb.sb_mAbsPlacement)), 0);
      EXPECT_EQ(sbRead.sb_vRelPosition, sb.sb_vRelPosition);
      EXPECT_EQ(memcmp(&sbRead.sb_qRelRotation, &sb.sb_qRelRotation, 16), 0);
      EXPECT_EQ(sbRead.sb_fOffsetLength, sb.sb_fOffsetLength);
      EXPECT_EQ(sbRead.sb_fBoneLength, sb.sb_fBoneLength);
    }
  }
  EXPECT_EQ(sklRead.skl_aSkeletonLODs[0].slod_aBones[0].sb_iParentID, -1);
  EXPECT_EQ(SerialBytes(sklRead), strFile);
  EXPECT_EQ(sklRead.GetUsedMemory(),
            (INDEX)(sizeof(CSkeleton) + 2 * sizeof(SkeletonLOD) + 9 * sizeof(SkeletonBone)));
  EXPECT_EQ((const char *)con_strCapture, std::string(""));

  // no LODs, and a negative count, read as a skeleton without LODs
  for (int32_t ctLods : {0, -3}) {
    std::string str = strFile.substr(0, OFS_LODS + 4);
    skatest::PutInt(str, OFS_LODS, ctLods);
    ASSERT_EQ(ReadFrom(sklRead, str), "") << ctLods;
    EXPECT_EQ(sklRead.skl_aSkeletonLODs.Count(), 0);
  }
}

TEST_F(Skeleton, OtherVersionsAndDamagedFilesFail)
{
  CSkeleton skl;
  BuildSkeleton(skl, 5);
  const std::string strFile = SerialBytes(skl);
  std::string str = strFile;
  skatest::PutInt(str, OFS_VERSION, 5);
  CSkeleton sklRead;
  EXPECT_EQ(ReadFrom(sklRead, str),
            "File 'Models/Test.bs'.\nInvalid skeleton file version.\nExpected Ver \"6\" but found \"5\"\n");

  // damaged counts throw the reader's message; through the stock nothing stays
  static const bool bDirMade = (restest::WriteInstallFile("Models/Damaged.bs", ""), true);
  (void)bDirMade;
  auto ObtainFrom = [](const std::string &strData) {
    streamtest::WriteFile(streamtest::InstallDir() + "Models/Damaged.bs", strData);
    return Thrown([] {
      CSkeleton *pskl = _pSkeletonStock->Obtain_t(CTFileName(CTString("Models/Damaged.bs")));
      _pSkeletonStock->Release(pskl);
    });
  };
  ASSERT_EQ(ObtainFrom(strFile), "");
  ASSERT_EQ(_pSkeletonStock->GetTotalCount(), 0);
  const struct { size_t iOffset; int32_t iValue; } aRows[] = {
    {OFS_LODS, 0x7FFFFFFF}, {OFS_LODS, 1000}, {OFS_BONES, -1}, {OFS_BONES, 1000000}, {OFS_BONES, 0x40000000},
  };
  for (const auto &r : aRows) {
    std::string strDamaged = strFile;
    skatest::PutInt(strDamaged, r.iOffset, r.iValue);
    EXPECT_EQ(ObtainFrom(strDamaged), "File 'Models/Damaged.bs'\nInvalid skeleton data") << r.iOffset << " " << r.iValue;
    EXPECT_EQ(_pSkeletonStock->GetTotalCount(), 0);
  }
  // a file cut anywhere throws the reader's message or the stream's
  for (size_t ctBytes = 0; ctBytes < strFile.size(); ctBytes += 1 + ctBytes / 9) {
    const std::string strError = ObtainFrom(strFile.substr(0, ctBytes));
    EXPECT_TRUE(strError.find("Invalid skeleton data") != std::string::npos ||
                strError.find("Cannot read") != std::string::npos ||
                strError.find("Invalid string length") != std::string::npos) << ctBytes << ": " << strError;
    EXPECT_EQ(_pSkeletonStock->GetTotalCount(), 0) << ctBytes;
  }
}

TEST_F(Skeleton, BoneWithALaterParentReadsAsARoot)
{
  CSkeleton skl;
  skl.skl_aSkeletonLODs.New(1);
  CStaticArray<SkeletonBone> &aBones = skl.skl_aSkeletonLODs[0].slod_aBones;
  aBones.New(3);
  aBones[0] = BuildBone("Knee", "Thigh", 1.0f);    // its parent comes later
  aBones[1] = BuildBone("Thigh", "", 0.0f);
  aBones[2] = BuildBone("Foot", "Knee", 1.0f);
  CSkeleton sklRead;
  ASSERT_EQ(ReadFrom(sklRead, SerialBytes(skl)), "");
  const CStaticArray<SkeletonBone> &aRead = sklRead.skl_aSkeletonLODs[0].slod_aBones;
  EXPECT_EQ(aRead[0].sb_iParentID, -1);
  EXPECT_EQ(aRead[2].sb_iParentID, ID("Knee"));
  const std::string strConsole = (const char *)con_strCapture;
  EXPECT_EQ(strConsole, "File 'Models/Test.bs': bone 'Knee' has no parent before it, made a root\n");
}

TEST_F(Skeleton, SortingPutsParentsFirstAndComposesPlacements)
{
  // C (parent B), A (root), B (parent A), D (parent A); each translates by 1 along x from its parent
  CSkeleton skl;
  skl.skl_aSkeletonLODs.New(2);
  for (INDEX iLod = 0; iLod < 2; iLod++) {
    CStaticArray<SkeletonBone> &aBones = skl.skl_aSkeletonLODs[iLod].slod_aBones;
    aBones.New(4);
    aBones[0] = BuildBone("SortC", "SortB", 1.0f);
    aBones[1] = BuildBone("SortA", "", 1.0f);
    aBones[2] = BuildBone("SortB", "SortA", 1.0f);
    aBones[3] = BuildBone("SortD", "SortA", 1.0f);
  }
  skl.SortSkeleton();
  for (INDEX iLod = 0; iLod < 2; iLod++) {
    EXPECT_EQ(BoneNames(skl, iLod), (std::vector<std::string>{"SortA", "SortB", "SortD", "SortC"})) << iLod;
    const CStaticArray<SkeletonBone> &aBones = skl.skl_aSkeletonLODs[iLod].slod_aBones;
    const FLOAT afX[4] = {1.0f, 2.0f, 2.0f, 3.0f};
    for (INDEX i = 0; i < 4; i++) {
      EXPECT_EQ(aBones[i].sb_mAbsPlacement[3], afX[i]) << i;
      EXPECT_EQ(aBones[i].sb_mAbsPlacement[0], 1.0f);
    }
  }

  // a bone whose parent is in no LOD is not reached: the LOD keeps its count, the slot at the
  // end a default bone
  CSkeleton sklLost;
  sklLost.skl_aSkeletonLODs.New(1);
  CStaticArray<SkeletonBone> &aLost = sklLost.skl_aSkeletonLODs[0].slod_aBones;
  aLost.New(3);
  aLost[0] = BuildBone("SortE", "SortNowhere", 1.0f);
  aLost[1] = BuildBone("SortA", "", 1.0f);
  aLost[2] = BuildBone("SortB", "SortA", 1.0f);
  sklLost.SortSkeleton();
  ASSERT_EQ(aLost.Count(), 3);
  EXPECT_EQ(aLost[0].sb_iID, ID("SortA"));
  EXPECT_EQ(aLost[1].sb_iID, ID("SortB"));
  EXPECT_EQ(aLost[2].sb_iID, -1);
  EXPECT_EQ(aLost[2].sb_iParentID, -1);
  EXPECT_EQ(aLost[2].sb_mAbsPlacement[0], 1.0f);
  EXPECT_EQ(aLost[2].sb_mAbsPlacement[3], 0.0f);

  // matrix products apply the right-hand matrix first; the copying one may write over an input
  FLOAT mTurn[12] = {0, -1, 0, 5, 1, 0, 0, 0, 0, 0, 1, 0};   // 90 degrees about z, then +5 on x
  FLOAT mMove[12] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3};    // +(1, 2, 3)
  FLOAT c[12];
  MatrixMultiply(c, mTurn, mMove);
  const FLOAT cExpected[12] = {0, -1, 0, 3, 1, 0, 0, 1, 0, 0, 1, 3};
  EXPECT_EQ(memcmp(c, cExpected, sizeof(c)), 0);
  MatrixMultiplyCP(mTurn, mTurn, mMove);
  EXPECT_EQ(memcmp(mTurn, cExpected, sizeof(c)), 0);
}

TEST_F(Skeleton, FindingBonesAndEditingLods)
{
  CSkeleton skl;
  EXPECT_EQ(skl.FindBoneInLOD(ID("Pelvis"), 0), -1);
  BuildSkeleton(skl, 5);
  EXPECT_EQ(skl.FindBoneInLOD(ID("Head"), 0), 2);
  EXPECT_EQ(skl.FindBoneInLOD(ID("NoSuchBone"), 0), -1);
  EXPECT_EQ(skl.FindBoneInLOD(ID("ArmR"), 1), -1);   // the far LOD has one bone fewer
  skl.skl_aSkeletonLODs[0].slod_aBones[4].sb_iID = ID("Spine");
  EXPECT_EQ(skl.FindBoneInLOD(ID("Spine"), 0), 1);

  // adding copies; removing the first of two leaves the second at 0
  SkeletonLOD slod;
  slod = skl.skl_aSkeletonLODs[1];
  slod.slod_fMaxDistance = 1000.0f;
  skl.AddSkletonLod(slod);
  slod.slod_aBones.Clear();
  ASSERT_EQ(skl.skl_aSkeletonLODs.Count(), 3);
  EXPECT_EQ(skl.skl_aSkeletonLODs[2].slod_aBones.Count(), 4);
  EXPECT_EQ(skl.skl_aSkeletonLODs[2].slod_strSourceFile, CTString("Models/BodyFar.asf"));
  skl.RemoveSkeletonLod(&skl.skl_aSkeletonLODs[0]);
  ASSERT_EQ(skl.skl_aSkeletonLODs.Count(), 2);
  EXPECT_EQ(skl.skl_aSkeletonLODs[0].slod_fMaxDistance, 100.0f);
  EXPECT_EQ(skl.skl_aSkeletonLODs[1].slod_fMaxDistance, 1000.0f);
  skl.AddSkletonLod(skl.skl_aSkeletonLODs[0]);          // one of its own, moved by growing
  EXPECT_EQ(skl.skl_aSkeletonLODs[2].slod_aBones.Count(), 4);
  skl.RemoveSkeletonLod(&skl.skl_aSkeletonLODs[2]);
  skl.RemoveSkeletonLod(&skl.skl_aSkeletonLODs[1]);
  skl.RemoveSkeletonLod(&skl.skl_aSkeletonLODs[0]);
  EXPECT_EQ(skl.skl_aSkeletonLODs.Count(), 0);
}

}  // namespace

}  // namespace skeletoncases
