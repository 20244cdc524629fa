// Animation sets: the file written and read back with its key sizes, versions, compressed
// animations with and without their full keys, damaged files, the packing of rotation keys,
// Slerp, and the key optimiser.

#include "SkaTestSupport.h"
#include "../Base/ResourceTestSupport.h"

#include <Engine/Ska/AnimSet.h>
#include <Engine/Templates/Stock_CAnimSet.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using skatest::BuildAnimation;
using skatest::BuildAnimSet;
using skatest::BuildEnvelope;
using skatest::ID;
using skatest::SerialBytes;
using streamtest::Thrown;

namespace {

class AnimSet : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    restest::StartEngineParts();
    _ulMaxLenghtOfSavingFile = 1 << 20;
  }
  void SetUp() override { streamtest::CaptureConsole(); }
  void TearDown() override
  {
    RememberUnCompresedRotatations(FALSE);
    _pAnimSetStock->FreeUnused();
  }
};

// Reads a set from bytes as the stock would from "Models/Test.ba"; the message thrown, or "".
std::string ReadFrom(CAnimSet &as, const std::string &strData)
{
  CTMemoryStream strm((void *)strData.data(), (SLONG)strData.size(), CTStream::OPENMODE_READ);
  strm.strm_strName = "Models/Test.ba";
  as.ser_FileName = CTString("Models/Test.ba");
  return Thrown([&] { as.Read_t(&strm); });
}

// offsets in the builder's file: the animation count, then Walk's envelope count, its first
// envelope's position and rotation key counts, its morph count and factor count
const size_t OFS_VERSION = 4, OFS_ANIMS = 8, OFS_ENVELOPES = 59, OFS_POSKEYS = 121, OFS_ROTKEYS = 181,
             OFS_MORPHS = 458, OFS_FACTORS = 471;

bool SameRot(const AnimRot &ar1, const AnimRot &ar2)
{
  return ar1.ar_iFrameNum == ar2.ar_iFrameNum && memcmp(&ar1.ar_qRot, &ar2.ar_qRot, 16) == 0;
}

TEST_F(AnimSet, FileWritesAndReadsBack)
{
  CAnimSet as;
  BuildAnimSet(as);
  const std::string strFile = SerialBytes(as);
  // the layout's sizes add up with keys of 14 and 18 bytes, and the counts lie where expected
  ASSERT_EQ(strFile.size(), 712u);
  EXPECT_EQ(strFile.substr(OFS_POSKEYS, 4), std::string("\x04\0\0\0", 4));
  EXPECT_EQ(strFile.substr(OFS_ROTKEYS, 4), std::string("\x04\0\0\0", 4));
  EXPECT_EQ(strFile.substr(OFS_FACTORS - 9, 13), std::string("\x05\0\0\0Smile\x04\0\0\0", 13));

  RememberUnCompresedRotatations(TRUE);
  CAnimSet asRead;
  ASSERT_EQ(ReadFrom(asRead, strFile), "");
  ASSERT_EQ(asRead.as_Anims.Count(), 2);
  for (INDEX iAnim = 0; iAnim < 2; iAnim++) {
    const Animation &an = as.as_Anims[iAnim];
    const Animation &anRead = asRead.as_Anims[iAnim];
    EXPECT_EQ(anRead.an_iID, an.an_iID);
    EXPECT_EQ(anRead.an_iFrames, an.an_iFrames);
    EXPECT_EQ(anRead.an_fSecPerFrame, an.an_fSecPerFrame);
    EXPECT_EQ(anRead.an_fThreshold, an.an_fThreshold);
    EXPECT_EQ(anRead.an_bCompressed, an.an_bCompressed);
    EXPECT_EQ(anRead.an_iReserved, 7);
    EXPECT_EQ(anRead.an_strSourceFile, an.an_strSourceFile);
    ASSERT_EQ(anRead.an_aBones.Count(), an.an_aBones.Count());
    for (INDEX iEnv = 0; iEnv < an.an_aBones.Count(); iEnv++) {
      const BoneEnvelope &be = an.an_aBones[iEnv];
      const BoneEnvelope &beRead = anRead.an_aBones[iEnv];
      EXPECT_EQ(beRead.be_iBoneID, be.be_iBoneID);
      EXPECT_EQ(memcmp(beRead.be_mDefaultPos, be.be_mDefaultPos, sizeof(be.be_mDefaultPos)), 0);
      EXPECT_EQ(beRead.be_fOffsetLength, be.be_fOffsetLength);
      ASSERT_EQ(beRead.be_apPos.Count(), be.be_apPos.Count());
      ASSERT_EQ(beRead.be_arRot.Count(), be.be_arRot.Count());
      for (INDEX i = 0; i < be.be_apPos.Count(); i++) {
        EXPECT_EQ(beRead.be_apPos[i].ap_iFrameNum, be.be_apPos[i].ap_iFrameNum);
        EXPECT_EQ(beRead.be_apPos[i].ap_vPos, be.be_apPos[i].ap_vPos);
        EXPECT_TRUE(SameRot(beRead.be_arRot[i], be.be_arRot[i])) << i;
      }
    }
    ASSERT_EQ(anRead.an_aMorphs.Count(), an.an_aMorphs.Count());
  }
  const MorphEnvelope &me = asRead.as_Anims[0].an_aMorphs[0];
  EXPECT_EQ(me.me_iMorphMapID, ID("Smile"));
  ASSERT_EQ(me.me_afFactors.Count(), 4);
  EXPECT_EQ(me.me_afFactors[3], 0.75f);
  EXPECT_EQ(SerialBytes(asRead), strFile);
  EXPECT_GT(asRead.GetUsedMemory(), as.GetUsedMemory());   // the packed keys come on top

  // an empty set
  std::string strEmpty = strFile.substr(0, OFS_ANIMS + 4);
  skatest::PutInt(strEmpty, OFS_ANIMS, 0);
  ASSERT_EQ(ReadFrom(asRead, strEmpty), "");
  EXPECT_EQ(asRead.as_Anims.Count(), 0);
  EXPECT_EQ(asRead.GetUsedMemory(), (INDEX)sizeof(CAnimSet));
}

TEST_F(AnimSet, CompressedAnimationsPackTheirRotationsOnLoad)
{
  CAnimSet as;
  BuildAnimSet(as);
  const std::string strFile = SerialBytes(as);
  const BoneEnvelope &beJump = as.as_Anims[1].an_aBones[0];

  for (BOOL bAll : {FALSE, TRUE}) {
    RememberUnCompresedRotatations(bAll);
    CAnimSet asRead;
    ASSERT_EQ(ReadFrom(asRead, strFile), "");
    // the plain animation keeps its full keys only
    EXPECT_EQ(asRead.as_Anims[0].an_aBones[0].be_arRot.Count(), 4);
    EXPECT_EQ(asRead.as_Anims[0].an_aBones[0].be_arRotPacked.Count(), 0);
    const BoneEnvelope &be = asRead.as_Anims[1].an_aBones[0];
    ASSERT_EQ(be.be_arRotPacked.Count(), 3) << bAll;
    EXPECT_EQ(be.be_arRot.Count(), bAll ? 3 : 0);
    for (INDEX i = 0; i < 3; i++) {
      AnimRotPacked arp;
      PackRotation(arp, beJump.be_arRot[i]);
      const AnimRotPacked &arpRead = be.be_arRotPacked[i];
      EXPECT_EQ(arpRead.arp_iFrameNum, i);
      EXPECT_EQ(arpRead.arp_uwHeading, arp.arp_uwHeading) << i;
      EXPECT_EQ(arpRead.arp_uwPitch, arp.arp_uwPitch) << i;
      EXPECT_EQ(arpRead.arp_fAngle, arp.arp_fAngle) << i;
    }
    // what was packed only is written without rotation keys
    const std::string strWritten = SerialBytes(asRead);
    EXPECT_EQ(strWritten.size(), bAll ? strFile.size() : strFile.size() - 3 * 18) << bAll;
  }
}

TEST_F(AnimSet, OtherVersionsAndDamagedFilesFail)
{
  CAnimSet as;
  BuildAnimSet(as);
  const std::string strFile = SerialBytes(as);
  std::string str = strFile;
  skatest::PutInt(str, OFS_VERSION, 13);
  CAnimSet asRead;
  EXPECT_EQ(ReadFrom(asRead, str),
            "File 'Models/Test.ba'.\nInvalid animset file version. Expected Ver \"14\" but found \"13\"\n");

  static const bool bDirMade = (restest::WriteInstallFile("Models/Damaged.ba", ""), true);
  (void)bDirMade;
  auto ObtainFrom = [](const std::string &strData) {
    streamtest::WriteFile(streamtest::InstallDir() + "Models/Damaged.ba", strData);
    return Thrown([] {
      CAnimSet *pas = _pAnimSetStock->Obtain_t(CTFileName(CTString("Models/Damaged.ba")));
      _pAnimSetStock->Release(pas);
    });
  };
  ASSERT_EQ(ObtainFrom(strFile), "");
  ASSERT_EQ(_pAnimSetStock->GetTotalCount(), 0);
  const struct { size_t iOffset; int32_t iValue; } aRows[] = {
    {OFS_ANIMS, -1}, {OFS_ANIMS, 0x7FFFFFFF}, {OFS_ENVELOPES, -1}, {OFS_ENVELOPES, 1000000},
    {OFS_POSKEYS, -1}, {OFS_POSKEYS, 0x7FFFFFFF}, {OFS_ROTKEYS, -2}, {OFS_ROTKEYS, 100000},
    {OFS_MORPHS, -1}, {OFS_MORPHS, 1000}, {OFS_FACTORS, -1}, {OFS_FACTORS, 0x40000000},
  };
  for (const auto &r : aRows) {
    std::string strDamaged = strFile;
    skatest::PutInt(strDamaged, r.iOffset, r.iValue);
    EXPECT_EQ(ObtainFrom(strDamaged), "File 'Models/Damaged.ba'\nInvalid animset data") << r.iOffset << " " << r.iValue;
    EXPECT_EQ(_pAnimSetStock->GetTotalCount(), 0);
  }
  for (size_t ctBytes = 0; ctBytes < strFile.size(); ctBytes += 1 + ctBytes / 9) {
    const std::string strError = ObtainFrom(strFile.substr(0, ctBytes));
    EXPECT_TRUE(strError.find("Invalid animset data") != std::string::npos ||
                strError.find("Cannot read") != std::string::npos ||
                strError.find("Invalid string length") != std::string::npos) << ctBytes << ": " << strError;
    EXPECT_EQ(_pAnimSetStock->GetTotalCount(), 0) << ctBytes;
  }
}

TEST_F(AnimSet, AddingAndRemovingAnimations)
{
  CAnimSet as;
  BuildAnimSet(as);
  as.AddAnimation(&as.as_Anims[0]);
  ASSERT_EQ(as.as_Anims.Count(), 3);
  as.as_Anims[0].an_aBones[0].be_apPos[0].ap_vPos(1) = 9.0f;        // the copy is deep
  EXPECT_EQ(as.as_Anims[2].an_aBones[0].be_apPos[0].ap_vPos(1), 0.0f);
  EXPECT_EQ(as.as_Anims[2].an_aMorphs[0].me_afFactors.Count(), 4);
  as.RemoveAnimation(&as.as_Anims[0]);
  ASSERT_EQ(as.as_Anims.Count(), 2);
  EXPECT_EQ(as.as_Anims[0].an_iID, ID("Jump"));
  EXPECT_EQ(as.as_Anims[1].an_iID, ID("Walk"));
  as.Clear();
  EXPECT_EQ(as.as_Anims.Count(), 0);
}

// ---------------------------------------------------------------- packing and Slerp

TEST_F(AnimSet, PackingRotationKeys)
{
  const struct { FLOATquat3D q; UWORD uwHeading, uwPitch; FLOAT fAngle; } aRows[] = {
    {FLOATquat3D(1, 0, 0, 0), 16383, 32767, 0.0f},           // no axis: (1, 0, 0), heading -90
    {FLOATquat3D(0, 0, 1, 0), 32767, 49151, 571.9008f},      // 180 about y: pitch 90
    {FLOATquat3D(0, 0, -1, 0), 32767, 16383, 571.9008f},     // 180 about -y: pitch -90
    {FLOATquat3D(0, 0, 0, 1), 0, 32767, 571.9008f},          // 180 about z: heading -180
    {FLOATquat3D(0, 0, 0, -1), 32767, 32767, 571.9008f},     // 180 about -z: heading 0
    // one radian about the axes of headings 60 and -60, whose codes 43690 and 21845 are whole
    // numbers: worked in single precision they come out just above and just below them
    {FLOATquat3D(0.87758255f, -0.41519469f, 0, -0.239712775f), 43690, 32767, 182.0417f},
    {FLOATquat3D(0.87758255f, 0.41519469f, 0, -0.239712775f), 21844, 32767, 182.0417f},
  };
  for (const auto &r : aRows) {
    AnimRot ar;
    ar.ar_iFrameNum = 12;
    ar.ar_qRot = r.q;
    AnimRotPacked arp;
    PackRotation(arp, ar);
    EXPECT_EQ(arp.arp_iFrameNum, 12);
    EXPECT_EQ(arp.arp_uwHeading, r.uwHeading) << r.q.q_w << " " << r.q.q_y << " " << r.q.q_z;
    EXPECT_EQ(arp.arp_uwPitch, r.uwPitch) << r.q.q_w << " " << r.q.q_y << " " << r.q.q_z;
    EXPECT_NEAR(arp.arp_fAngle, r.fAngle, 0.0005f);
  }
}

TEST_F(AnimSet, SlerpTakesTheShorterWay)
{
  const FLOATquat3D q1(1, 0, 0, 0);
  const FLOATquat3D q2(0.7071068f, 0, 0.7071068f, 0);
  auto Same = [](const FLOATquat3D &qa, const FLOATquat3D &qb) {
    return std::fabs(qa.q_w - qb.q_w) < 1e-6f && std::fabs(qa.q_x - qb.q_x) < 1e-6f &&
           std::fabs(qa.q_y - qb.q_y) < 1e-6f && std::fabs(qa.q_z - qb.q_z) < 1e-6f;
  };
  EXPECT_TRUE(Same(Slerp(0.0f, q1, q2), q1));
  EXPECT_TRUE(Same(Slerp(1.0f, q1, q2), q2));
  // halfway round is 22.5 degrees about y, still of unit length
  EXPECT_TRUE(Same(Slerp(0.5f, q1, q2), FLOATquat3D(0.9238795f, 0, 0.3826834f, 0)));
  // a negative dot product goes the other way round: towards -q2
  EXPECT_TRUE(Same(Slerp(1.0f, q1, -q2), q2));
  // nearly equal keys blend linearly, unnormalised
  const FLOATquat3D qNear(0.9995f, 0.03f, 0, 0);
  const FLOATquat3D qHalf = Slerp(0.5f, q1, qNear);
  EXPECT_EQ(qHalf.q_w, 0.5f * 1.0f + 0.5f * 0.9995f);
  EXPECT_EQ(qHalf.q_x, 0.5f * 0.03f);
}

// ---------------------------------------------------------------- the optimiser

std::vector<int> PosFrames(const BoneEnvelope &be)
{
  std::vector<int> ai;
  for (INDEX i = 0; i < be.be_apPos.Count(); i++) {
    ai.push_back(be.be_apPos[i].ap_iFrameNum);
  }
  return ai;
}

std::vector<int> RotFrames(const BoneEnvelope &be)
{
  std::vector<int> ai;
  for (INDEX i = 0; i < be.be_arRot.Count(); i++) {
    ai.push_back(be.be_arRot[i].ar_iFrameNum);
  }
  return ai;
}

TEST_F(AnimSet, OptimizerKeepsWhatInterpolationCannotRebuild)
{
  const struct {
    std::vector<FLOAT> afX, afHeading;
    FLOAT fTreshold;
    std::vector<int> aiPosKept, aiRotKept;
  } aRows[] = {
    {{1, 1, 1, 1}, {30, 30, 30, 30}, 0.005f, {0, 3}, {0, 3}},          // still
    {{0, 1, 2, 3, 4}, {0, 10, 20, 30, 40}, 0.005f, {0, 4}, {0, 4}},    // straight on
    {{0, 5, 0}, {0, 40, 0}, 0.005f, {0, 1, 2}, {0, 1, 2}},             // turning points
    {{0, 0.0005f, 0}, {0, 0.05f, 0}, 0.005f, {0, 2}, {0, 2}},          // turning within the limits
    {{0, 0.51f, 1}, {0, 10, 20}, 0.005f, {0, 1, 2}, {0, 2}},           // 0.01 off the line
    {{0, 0.51f, 1}, {0, 10, 20}, 0.02f, {0, 2}, {0, 2}},
    {{0, 1, 2, 2, 2}, {0, 10, 20, 20, 20}, 0.005f, {0, 2, 4}, {0, 2, 4}}, // a corner
  };
  for (const auto &r : aRows) {
    Animation an;
    BuildAnimation(an, "Optimized", (INDEX)r.afX.size(), FALSE);
    an.an_aBones.New(1);
    BuildEnvelope(an.an_aBones[0], "Pelvis", r.afX, r.afHeading);
    an.an_aBones[0].be_fOffsetLength = 0.0f;
    CAnimSet as;
    as.OptimizeAnimation(an, r.fTreshold);
    const BoneEnvelope &be = an.an_aBones[0];
    EXPECT_EQ(PosFrames(be), r.aiPosKept) << r.afX[1] << " at " << r.fTreshold;
    EXPECT_EQ(RotFrames(be), r.aiRotKept) << r.afHeading[1] << " at " << r.fTreshold;
    EXPECT_EQ(be.be_fOffsetLength, 5.0f);                              // the default matrix moves by (3, 4, 0)
    // the kept keys are the loaded ones
    EXPECT_EQ(be.be_apPos[be.be_apPos.Count() - 1].ap_vPos(1), r.afX.back());
  }
  EXPECT_EQ(FindNextFrame(0), -1);                                     // the table is emptied after
  EXPECT_EQ((const char *)con_strCapture, std::string(""));
}

TEST_F(AnimSet, OptimizerDropsStillMorphsAndLeavesIrregularEnvelopes)
{
  CAnimSet as;
  BuildAnimSet(as);
  Animation &an = as.as_Anims[0];
  an.an_aMorphs.Expand(3);
  an.an_aMorphs[1].me_iMorphMapID = ID("Still");
  an.an_aMorphs[1].me_afFactors.New(4);
  for (INDEX i = 0; i < 4; i++) {
    an.an_aMorphs[1].me_afFactors[i] = 0.0f;
  }
  an.an_aMorphs[2] = an.an_aMorphs[1];
  an.an_aMorphs[2].me_iMorphMapID = ID("Twitch");
  an.an_aMorphs[2].me_afFactors[2] = 0.001f;
  an.an_aMorphs[0].me_afFactors[1] = 0.0f;
  // the second envelope misses a rotation key: the tables could not be indexed by its frames
  BoneEnvelope &beIrregular = an.an_aBones[1];
  beIrregular.be_arRot.Clear();
  beIrregular.be_arRot.New(1);
  beIrregular.be_arRot[0].ar_iFrameNum = 3;

  as.Optimize();
  ASSERT_EQ(an.an_aMorphs.Count(), 2);
  EXPECT_EQ(an.an_aMorphs[0].me_iMorphMapID, ID("Smile"));
  EXPECT_EQ(an.an_aMorphs[1].me_iMorphMapID, ID("Twitch"));
  EXPECT_EQ(PosFrames(an.an_aBones[0]), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(PosFrames(beIrregular), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(RotFrames(beIrregular), (std::vector<int>{3}));
  // its offset length is learnt all the same, and nothing is printed
  EXPECT_EQ(beIrregular.be_fOffsetLength, 5.0f);
  EXPECT_EQ((const char *)con_strCapture, std::string(""));
  // the compressed animation, as built, has its full keys: it was thinned as well
  EXPECT_EQ(PosFrames(as.as_Anims[1].an_aBones[0]), (std::vector<int>{0, 1, 2}));
}

TEST_F(AnimSet, OptimizerLeavesAnAnimationWithoutFramesNoKeys)
{
  for (INDEX ctFrames : {0, -3}) {
    Animation an;
    BuildAnimation(an, "Frameless", ctFrames, FALSE);
    an.an_aBones.New(1);
    BuildEnvelope(an.an_aBones[0], "Pelvis", {0.0f, 1.0f, 2.0f}, {0.0f, 10.0f, 20.0f});
    CAnimSet as;
    as.OptimizeAnimation(an, 0.005f);
    const BoneEnvelope &be = an.an_aBones[0];
    EXPECT_EQ(be.be_apPos.Count(), 0) << ctFrames;
    EXPECT_EQ(be.be_arRot.Count(), 0) << ctFrames;
    EXPECT_EQ(be.be_fOffsetLength, 5.0f) << ctFrames;
  }
  EXPECT_EQ((const char *)con_strCapture, std::string(""));
}

}  // namespace
