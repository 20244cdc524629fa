// Model side files: the textures and attachments a model takes from the ".ini" beside it, found at
// any byte among unrelated ones, attachments of attachments from their own side files, and damaged,
// missing and self-attaching side files. Part of the model data program.

#include "ModelTestSupport.h"
#include "SideFileSupport.h"

#include <Engine/Base/Console.h>
#include <Engine/Models/ModelObject.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

using modeltest::SideFileEntry;
using modeltest::SideFileWriter;
using streamtest::Fnm;

namespace {

// Holder: a box with 4 attachment positions. Part: a box with 2 animations and 1 position. Bare:
// a box without positions. Textures A, B, R, S and U exist.
class ModelSettingsFile : public modeltest::ModelTest {
protected:
  static void SetUpTestSuite()
  {
    ModelTest::SetUpTestSuite();
    BoxModelSpec bmsHolder;
    bmsHolder.bms_ctAttachments = 4;
    BoxModelSpec bmsPart;
    bmsPart.bms_ctAnimations = 2;
    bmsPart.bms_ctAttachments = 1;
    for (const char *strModel : {"Models/Holder.mdl", "Models/Holder2.mdl", "Models/Self.mdl", "Models/Bad.mdl"}) {
      modeltest::MakeModel(strModel, bmsHolder);
    }
    modeltest::MakeModel("Models/Part.mdl", bmsPart);
    modeltest::MakeModel("Models/Nest.mdl", bmsPart);
    modeltest::MakeModel("Models/Bare.mdl", BoxModelSpec());
    for (const char *strTexture : {"Textures/A.tex", "Textures/B.tex", "Textures/R.tex", "Textures/S.tex",
                                   "Textures/U.tex"}) {
      modeltest::MakeTexture(strTexture);
    }
  }
  static void WriteSideFile(const char *strName, SideFileWriter &sfw)
  {
    restest::WriteInstallFile(strName, sfw.Bytes());
  }
  static std::string Printed(void) { return con_strCapture.str_String; }
};

// How many lines of the text name the file.
size_t LinesNaming(const std::string &str, const std::string &strFile)
{
  size_t ct = 0;
  for (size_t iLine = 0; iLine < str.size();) {
    size_t iEnd = str.find('\n', iLine);
    iEnd = iEnd == std::string::npos ? str.size() : iEnd;
    ct += str.substr(iLine, iEnd - iLine).find(strFile) != std::string::npos;
    iLine = iEnd + 1;
  }
  return ct;
}

TEST_F(ModelSettingsFile, TexturesAreFoundAmongOtherBytesAndTheLastOfAKindWins)
{
  SideFileWriter sfw;
  // the second "WTEX" starts at an odd offset inside unrelated bytes that look almost like IDs
  sfw.Junk("WTE").Texture("WTEX", "Textures/A.tex").Junk("FXT\x01\x02").Texture("WTEX", "Textures/B.tex")
     .Texture("FXTR", "Textures/R.tex").Junk("x").Texture("FXTS", "Textures/S.tex")
     .Texture("FXTB", "Textures/U.tex").Junk("tail bytes");
  WriteSideFile("Models/Holder.ini", sfw);
  CModelObject mo;
  mo.SetData_t(Fnm("Models/Holder.mdl"));
  mo.AutoSetTextures();
  EXPECT_EQ(mo.mo_toTexture.GetName(), "Textures/B.tex");
  EXPECT_EQ(mo.mo_toReflection.GetName(), "Textures/R.tex");
  EXPECT_EQ(mo.mo_toSpecular.GetName(), "Textures/S.tex");
  EXPECT_EQ(mo.mo_toBump.GetName(), "Textures/U.tex");
  EXPECT_EQ(Printed(), "");

  // without a side file the textures stay, and nothing is said
  CModelObject moBare;
  moBare.SetData_t(Fnm("Models/Bare.mdl"));
  moBare.mo_toTexture.SetData_t(Fnm("Textures/A.tex"));
  moBare.AutoSetTextures();
  EXPECT_EQ(moBare.mo_toTexture.GetName(), "Textures/A.tex");
  EXPECT_EQ(Printed(), "");
}

TEST_F(ModelSettingsFile, ATextureThatDoesNotLoadQuietlyStopsTheRest)
{
  SideFileWriter sfw;
  sfw.Texture("FXTS", "Textures/S.tex").Texture("WTEX", "Textures/A.tex").Texture("FXTR", "Textures/Missing.tex");
  WriteSideFile("Models/Holder2.ini", sfw);
  CModelObject mo;
  mo.SetData_t(Fnm("Models/Holder2.mdl"));
  mo.AutoSetTextures();
  // main, reflection, specular, bump: the reflection fails, the specular after it is not set
  EXPECT_EQ(mo.mo_toTexture.GetName(), "Textures/A.tex");
  EXPECT_EQ(mo.mo_toSpecular.GetName(), "");
  EXPECT_EQ(Printed(), "");
}

TEST_F(ModelSettingsFile, AttachmentsOfTheVisibleEntriesWithTheirAnimationsAndOwnSideFiles)
{
  SideFileWriter sfwHolder;
  sfwHolder.Junk("?").Attachments({{1, "Models/Part.mdl", 1}, {0, "Models/Part.mdl", 1}, {1, "Models/Nest.mdl", -1}})
           .Junk("...");
  WriteSideFile("Models/Holder.ini", sfwHolder);
  // the attached models' own side files: Part's texture, Nest's own attachment
  SideFileWriter sfwPart;
  sfwPart.Texture("WTEX", "Textures/R.tex");
  WriteSideFile("Models/Part.ini", sfwPart);
  SideFileWriter sfwNest;
  sfwNest.Attachments({{1, "Models/Bare.mdl", 0}});
  WriteSideFile("Models/Nest.ini", sfwNest);

  CModelObject mo;
  mo.SetData_t(Fnm("Models/Holder.mdl"));
  mo.AddAttachmentModel(3);
  mo.AutoSetAttachments();
  ASSERT_EQ(mo.GetAttachmentsCount(), 2);
  CAttachmentModelObject *pamo0 = mo.GetAttachmentModel(0);
  CAttachmentModelObject *pamo2 = mo.GetAttachmentModel(2);
  ASSERT_NE(pamo0, nullptr);
  ASSERT_NE(pamo2, nullptr);
  EXPECT_EQ(pamo0->amo_moModelObject.GetName(), "Models/Part.mdl");
  EXPECT_EQ(pamo0->amo_moModelObject.GetAnim(), 1);
  EXPECT_EQ(pamo0->amo_moModelObject.mo_toTexture.GetName(), "Textures/R.tex");
  EXPECT_EQ(pamo2->amo_moModelObject.GetName(), "Models/Nest.mdl");
  EXPECT_EQ(pamo2->amo_moModelObject.GetAnim(), 0) << "an entry without \"AMAN\" plays animation 0";
  CAttachmentModelObject *pamoNested = mo.GetAttachmentModelList(2, 0, -1);
  ASSERT_NE(pamoNested, nullptr);
  EXPECT_EQ(pamoNested->amo_moModelObject.GetName(), "Models/Bare.mdl");
  EXPECT_EQ(Printed(), "");

  // without a side file no attachments remain
  CModelObject moBare;
  moBare.SetData_t(Fnm("Models/Holder2.mdl"));
  remove((streamtest::InstallDir() + "Models/Holder2.ini").c_str());
  moBare.AddAttachmentModel(1);
  moBare.AutoSetAttachments();
  EXPECT_EQ(moBare.GetAttachmentsCount(), 0);
  EXPECT_EQ(Printed(), "");
}

// An animation number the model lacks plays its first: above the count as the animation object
// does, and below 0 too, which would index before the model's animations.
TEST_F(ModelSettingsFile, AnAnimationTheModelLacksPlaysItsFirst)
{
  SideFileWriter sfw;
  sfw.Attachments({{1, "Models/Part.mdl", 5}, {1, "Models/Part.mdl", 1}});
  std::string strBytes = sfw.Bytes();
  const size_t iSecond = strBytes.rfind("AMAN");
  ASSERT_NE(iSecond, std::string::npos);
  const INDEX iNegative = -3;
  memcpy(&strBytes[iSecond + 4], &iNegative, 4);
  restest::WriteInstallFile("Models/Holder2.ini", strBytes);
  CModelObject mo;
  mo.SetData_t(Fnm("Models/Holder2.mdl"));
  mo.AutoSetAttachments();
  remove((streamtest::InstallDir() + "Models/Holder2.ini").c_str());
  ASSERT_EQ(mo.GetAttachmentsCount(), 2);
  for (INDEX iPosition = 0; iPosition < 2; iPosition++) {
    EXPECT_EQ(mo.GetAttachmentModel(iPosition)->amo_moModelObject.GetAnim(), 0) << iPosition;
  }
}

TEST_F(ModelSettingsFile, ADamagedSideFileQuietlyLeavesNoAttachments)
{
  SideFileWriter sfwMissingModel;
  sfwMissingModel.Attachments({{1, "Models/Part.mdl", 0}, {1, "Models/Missing.mdl", 0}});
  SideFileWriter sfwShort;
  sfwShort.Attachments({{1, "Models/Part.mdl", 0}, {1, "Models/Part.mdl", 0}});
  std::string strShort = sfwShort.Bytes();
  strShort.resize(strShort.size() - 6);
  const struct { const char *strCase; std::string strBytes; } aCases[] = {
    {"a model that does not load", sfwMissingModel.Bytes()},
    {"the list ends early", strShort},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    streamtest::CaptureConsole();
    restest::WriteInstallFile("Models/Bad.ini", c.strBytes);
    CModelObject mo;
    mo.SetData_t(Fnm("Models/Bad.mdl"));
    mo.AutoSetAttachments();
    EXPECT_EQ(mo.GetAttachmentsCount(), 0);
    EXPECT_EQ(Printed(), "");
  }
}

TEST_F(ModelSettingsFile, ASelfAttachingSideFileStopsSixteenDeep)
{
  SideFileWriter sfw;
  sfw.Attachments({{1, "Models/Self.mdl", 0}});
  WriteSideFile("Models/Self.ini", sfw);
  CModelObject mo;
  mo.SetData_t(Fnm("Models/Self.mdl"));
  mo.AutoSetAttachments();
  INDEX ctDepth = 0;
  for (CModelObject *pmo = &mo; pmo->GetAttachmentsCount() > 0; ctDepth++) {
    pmo = &pmo->GetAttachmentModel(0)->amo_moModelObject;
  }
  EXPECT_EQ(ctDepth, 16);
  EXPECT_EQ(LinesNaming(Printed(), "Models/Self.ini"), 1u) << Printed();

  // attached to itself twice, it would double sixteen times: the side files followed are counted
  SideFileWriter sfwTwice;
  sfwTwice.Attachments({{1, "Models/Self.mdl", 0}, {1, "Models/Self.mdl", 0}});
  WriteSideFile("Models/Self.ini", sfwTwice);
  mo.AutoSetAttachments();
  std::function<INDEX(CModelObject &)> CountTree = [&](CModelObject &moTree) {
    INDEX ct = 0;
    FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, moTree.mo_lhAttachments, itamo) {
      ct += 1 + CountTree(itamo->amo_moModelObject);
    }
    return ct;
  };
  // two for the model and for each of the 256 side files followed below it
  EXPECT_EQ(CountTree(mo), 2 * 257);
}

}  // namespace
