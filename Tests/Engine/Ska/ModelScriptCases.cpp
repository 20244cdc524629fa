// Skeletal model scripts: the tree a script builds, the syntax errors printed on the console,
// the scanner's edges, includes and the include stack, and loading errors. Scripts and their
// assets are written into the installation directory, the assets by the engine's own writers.

#include "SkaTestSupport.h"
#include "../Base/ResourceTestSupport.h"
#include "../Graphics/TestFont.h"

#include <Engine/Base/Shell.h>
#include <Engine/Ska/AnimSet.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/Skeleton.h>
#include <Engine/Ska/SmcScript_internal.h>
#include <gtest/gtest.h>

#include <string>

// This file's names, apart from those of the files compiled with it.
namespace modelscriptcases {

using skatest::ID;
using streamtest::Thrown;

namespace {

const char *const SCRIPT = "Models/Script/Test.smc";

// A file beside the assets.
void Write(const std::string &strFile, const std::string &strText)
{
  streamtest::WriteFile(streamtest::InstallDir() + strFile, strText);
}

class ModelScript : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    restest::StartEngineParts();
    _ulMaxLenghtOfSavingFile = 1 << 20;
    skatest::SaveScriptAssets_t("Models/Script/");
    CAnimSet asEmpty;
    asEmpty.Save_t(CTString("Models/Script/None.ba"));
    fonttest::WriteTexture(CTString("Models/Script/Red.tex"), 4, 4, [](INDEX, INDEX) { return 0xFF0000FFUL; });
  }
  void SetUp() override
  {
    streamtest::CaptureConsole();
    if (_pShell == NULL) {
      _pShell = new CShell;
    }
    m_pmi = CreateModelInstance("Before");
  }
  void TearDown() override
  {
    DeleteModelInstance(m_pmi);
    _pMeshStock->FreeUnused();
    _pSkeletonStock->FreeUnused();
    _pAnimSetStock->FreeUnused();
    _pTextureStock->FreeUnused();
  }

  // Writes the script and parses it into the test's instance: what was thrown, "" for nothing.
  std::string Parse(const std::string &strScript, const char *strFile = SCRIPT)
  {
    Write(strFile, strScript);
    con_strCapture = "";
    return Thrown([&]() { ParseSmcFile_t(*m_pmi, CTString(strFile)); });
  }

  CModelInstance *m_pmi = NULL;
};

std::string Console(void)
{
  return con_strCapture.str_String;
}

// A syntax error as the console shows it.
std::string SyntaxError(const char *strFile, const char *strMessage, INDEX iLine)
{
  return std::string("File '") + strFile + "'\n " + strMessage + " (line " + std::to_string(iLine) + ")\n";
}

std::string Unrecognized(const char *strFile, char ch, INDEX iLine)
{
  return std::string("File '") + strFile + "'\n Unrecognized character '" + ch + "' (line " + std::to_string(iLine) +
         ")";
}

void ExpectVector(const FLOAT3D &v, FLOAT x, FLOAT y, FLOAT z)
{
  EXPECT_FLOAT_EQ(v(1), x);
  EXPECT_FLOAT_EQ(v(2), y);
  EXPECT_FLOAT_EQ(v(3), z);
}

TEST_F(ModelScript, SmallestScriptNamesTheRootAndNothingElse)
{
  ASSERT_EQ(Parse("NAME \"R\"; { }"), "");
  EXPECT_EQ(Console(), "");
  EXPECT_STREQ(m_pmi->GetName().str_String, "R");
  EXPECT_EQ(m_pmi->GetID(), ID("R"));
  ExpectVector(m_pmi->mi_vOffsetPos, 0, 0, 0);
  EXPECT_EQ(m_pmi->mi_qOffsetRot.q_w, 1.0f);
  EXPECT_EQ(m_pmi->mi_aMeshInstances.Count() + m_pmi->mi_aColisionBoxes.Count() + m_pmi->mi_aChildren.Count() +
                m_pmi->mi_aAnimSets.Count() + m_pmi->mi_aAnimQueue.Count(), 0);
  EXPECT_EQ(m_pmi->mi_pSkeleton, nullptr);
  EXPECT_EQ(SMCGetBufferStackDepth(), -1);

  // the one-argument form makes the instance; the NAME line renames it
  CModelInstance *pmi = ParseSmcFile_t(CTString(SCRIPT));
  EXPECT_STREQ(pmi->GetName().str_String, "R");
  DeleteModelInstance(pmi);
}

TEST_F(ModelScript, ScriptBuildsTheTree)
{
  const INDEX iTail = ska_FindStringInTable("UnheardOfTail");
  ASSERT_EQ(iTail, -1);
  ASSERT_EQ(Parse("// a soldier\n"
                  "OFFSET 1, 2, 3, 90, 0.0, 0;\n"
                  "OFFSET 9, 9, 9, 0, 0, 0;\n"
                  "NAME \"Soldier\";\n"
                  "{\n"
                  "  /* meshes and their textures * / MESH TFNM \"Models\\Script\\Box.bm\";\n"
                  "    TEXTURES { \"Skin\" TFNM \"Models\\Script\\Red.tex\"; }\n"
                  "    TEXTURES { }\n"
                  "  PARENTBONE \"UnheardOfTail\"; NAME \"Early\"; { }\n"
                  "  SKELETON TFNM \"Models/Script/Body.bs\";\n"
                  "  ANIMSET TFNM \"Models/Script/Moves.ba\";\n"
                  "  ANIMSET { TFNM \"Models/Script/None.ba\"; TFNM \"Models/Script/Moves.ba\"; }\n"
                  "  COLISION { \"Stand\" { -1, 0, -1, 1, 2.5, 1; } \"Crouch\" { -1, 0, -1, 1, 1e0, 1.0f; } }\n"
                  "  COLISION { }\n"
                  "  ALLFRAMESBBOX 0x10, -2, -3, -4.5, 5, 6;\n"
                  "  COLOR 5;\n"
                  "  ANIMATION \"Walk\"; ANIMATION \"Jump\";\n"
                  "  PARENTBONE \"Head\"; OFFSET 0, 1, 0, 0, 0, 0; NAME \"Helmet\";\n"
                  "  {\n"
                  "    MESH TFNM \"Models/Script/Box.bm\";\n"
                  "    PARENTBONE \"Spine\"; NAME \"Plume\"; { }\n"
                  "  }\n"
                  "}\n"),
            "");
  EXPECT_EQ(Console(), "");
  CModelInstance &mi = *m_pmi;
  EXPECT_STREQ(mi.GetName().str_String, "Soldier");
  // the first OFFSET line counts
  ExpectVector(mi.mi_vOffsetPos, 1, 2, 3);
  ExpectVector(mi.GetOffsetRot(), 90, 0, 0);
  ASSERT_EQ(mi.mi_aMeshInstances.Count(), 1);
  ASSERT_EQ(mi.mi_aMeshInstances[0].mshi_aTextures.Count(), 1);
  EXPECT_EQ(mi.mi_aMeshInstances[0].mshi_aTextures[0].ti_iTextureID, ID("Skin"));
  EXPECT_STREQ(mi.mi_aMeshInstances[0].mshi_aTextures[0].GetData()->GetName().str_String, "Models/Script/Red.tex");
  ASSERT_NE(mi.mi_pSkeleton, nullptr);
  ASSERT_EQ(mi.mi_aAnimSets.Count(), 3);
  EXPECT_EQ(mi.mi_aAnimSets.Pointer(0), mi.mi_aAnimSets.Pointer(2));
  EXPECT_EQ(mi.mi_aAnimSets.Pointer(1)->as_Anims.Count(), 0);
  // two boxes, box 0 current
  ASSERT_EQ(mi.mi_aColisionBoxes.Count(), 2);
  EXPECT_EQ(mi.mi_iCurrentBox, 0);
  EXPECT_STREQ(mi.mi_aColisionBoxes[1].cb_strName.str_String, "Crouch");
  ExpectVector(mi.mi_aColisionBoxes[0].cb_vMax, 1, 2.5f, 1);
  ExpectVector(mi.mi_aColisionBoxes[1].cb_vMax, 1, 1, 1);
  // the all-frames box as written, hexadecimal and all
  ExpectVector(mi.mi_boxAllFrames.minvect, 16, -2, -3);
  ExpectVector(mi.mi_boxAllFrames.maxvect, -4.5f, 5, 6);
  EXPECT_EQ(mi.mi_colModelColor, 0xFFFFFFFFUL);
  // each starting animation loops in a state of its own that fades in over a second
  ASSERT_EQ(mi.mi_aAnimQueue.Count(), 2);
  for (INDEX iState = 0; iState < 2; iState++) {
    AnimList &al = mi.mi_aAnimQueue[iState];
    EXPECT_EQ(al.al_fFadeTime, 1.0f);
    ASSERT_EQ(al.al_aAnims.Count(), 1);
    EXPECT_EQ(al.al_aAnims[0].ae_iAnimID, ID(iState == 0 ? "Walk" : "Jump"));
    EXPECT_EQ(al.al_aAnims[0].ae_ulFlags, AE_LOOP);
    EXPECT_EQ(al.al_aAnims[0].ae_fStrength, 1.0f);
    EXPECT_EQ(al.al_aAnims[0].ae_iGroupID, 0);
    EXPECT_EQ(al.al_aAnims[0].ae_fSpeedMul, 1.0f);
  }

  // a bone not known yet hangs on bone 0, one of the loaded skeleton on itself
  ASSERT_EQ(mi.mi_aChildren.Count(), 2);
  CModelInstance &miEarly = mi.mi_aChildren[0];
  EXPECT_STREQ(miEarly.GetName().str_String, "Early");
  EXPECT_EQ(miEarly.mi_iParentBoneID, 0);
  EXPECT_EQ(ska_FindStringInTable("UnheardOfTail"), -1);
  CModelInstance &miHelmet = mi.mi_aChildren[1];
  EXPECT_EQ(miHelmet.mi_iParentBoneID, ID("Head"));
  ExpectVector(miHelmet.mi_vOffsetPos, 0, 1, 0);
  EXPECT_EQ(miHelmet.mi_aMeshInstances.Count(), 1);
  EXPECT_EQ(miHelmet.mi_aColisionBoxes.Count(), 0);
  ASSERT_EQ(miHelmet.mi_aChildren.Count(), 1);
  EXPECT_EQ(miHelmet.mi_aChildren[0].mi_iParentBoneID, ID("Spine"));
  // nothing names a source file while remembering is off
  EXPECT_STREQ(miHelmet.mi_fnmSourceFile.str_String, "");
}

TEST_F(ModelScript, ParsingIntoAnInstanceKeepsItsSettings)
{
  m_pmi->AddColisionBox("Old", FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  m_pmi->mi_boxAllFrames = FLOATaabbox3D(FLOAT3D(-7, -7, -7), FLOAT3D(7, 7, 7));
  m_pmi->mi_colModelColor = 0x80808080UL;
  m_pmi->mi_vStretch = FLOAT3D(2, 3, 4);
  m_pmi->mi_iParentBoneID = 5;
  m_pmi->AddChild(CreateModelInstance("OldChild"), -1);
  ASSERT_EQ(Parse("NAME \"New\"; { COLOR 3; }"), "");
  EXPECT_EQ(m_pmi->mi_aColisionBoxes.Count(), 0);
  EXPECT_EQ(m_pmi->mi_aChildren.Count(), 0);
  ExpectVector(m_pmi->mi_boxAllFrames.minvect, -7, -7, -7);
  EXPECT_EQ(m_pmi->mi_colModelColor, 0x80808080UL);
  ExpectVector(m_pmi->mi_vStretch, 2, 3, 4);
  EXPECT_EQ(m_pmi->mi_iParentBoneID, 5);
}

TEST_F(ModelScript, SyntaxErrorsArePrintedAndKeepWhatWasBuilt)
{
  struct Case {
    const char *strScript;
    const char *strMessage;
    INDEX iLine;
  };
  const Case acase[] = {
      {"", "syntax error, unexpected $end, expecting k_NAME", 1},
      {"\n\nOFFSET 1,2,3,4,5,6;\n", "syntax error, unexpected $end, expecting k_NAME", 4},
      {"NAME \"R\"\n{ }", "syntax error, unexpected '{', expecting ';'", 2},
      {"NAME \"R\"; { }\nNAME \"S\"; { }", "syntax error, unexpected k_NAME, expecting $end", 2},
      {"NAME \"R\"; {\n COLISION { \"Box\" { 0,0,0,1,1,1; } }\n ANIMSET {} }",
       "syntax error, unexpected '}', expecting k_TFNM", 3},
      {"NAME \"R\"; {\n COLISION { \"Box\" { 0,0,0,1,1,1; } }\n COLOR 1.5; }",
       "syntax error, unexpected c_float, expecting c_int", 3},
      {"NAME \"R\"; {\n COLISION { \"Box\" { 0,0,0,1,1,1; } }\n ANIMSPEED 2; }", "syntax error, unexpected k_ANIMSPEED, expecting '}'",
       3},
      {"NAME \"R\"; {\n COLISION { \"Box\" { 0,0,0,1,1,1; } }\n SKELETON TFNM \"Models/Script/Body.bs\";\n"
       " TEXTURES { } }",
       "syntax error, unexpected k_TEXTURES, expecting '}'", 4},
      {"NAME \"R\"; {\n COLISION { \"Box\" { 0,0,0,1,1,1; } }\n OFFSET 0,0,0,0,0,0; }",
       "syntax error, unexpected k_OFFSET, expecting '}'", 3},
      {"ZE_SMC NAME \"R\"; { }", "syntax error, unexpected k_ZE_SMC, expecting k_NAME", 1},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strScript);
    EXPECT_EQ(Parse(c.strScript), "");
    EXPECT_EQ(Console(), SyntaxError(SCRIPT, c.strMessage, c.iLine));
    EXPECT_EQ(SMCGetBufferStackDepth(), -1);
    // the box read before the error stays
    if (std::string(c.strScript).find("Box") != std::string::npos) {
      EXPECT_EQ(m_pmi->mi_aColisionBoxes.Count(), 1);
    }
  }
  // an OFFSET line of a failed parse does not take the place of the next parse's first one
  EXPECT_EQ(Parse("OFFSET 1,2,3,0,0,0;"), "");
  EXPECT_EQ(Parse("OFFSET 4,5,6,0,0,0; NAME \"R\"; { }"), "");
  ExpectVector(m_pmi->mi_vOffsetPos, 4, 5, 6);

  // components of a block stay on the parser's stack until its end: it is full before 10000
  std::string strLong = "NAME \"R\"; {\n";
  for (INDEX i = 0; i < 10000; i++) {
    strLong += "COLOR 1;\n";
  }
  EXPECT_EQ(Parse(strLong + "}"), "");
  const std::string strPrinted = Console();
  EXPECT_EQ(strPrinted.rfind(std::string("File '") + SCRIPT + "'\n memory exhausted (line ", 0), 0u) << strPrinted;
  EXPECT_EQ(SMCGetBufferStackDepth(), -1);
}

TEST_F(ModelScript, ScannerErrorsAreThrown)
{
  struct Case {
    const char *strScript;
    std::string strThrown;
  };
  const Case acase[] = {
      // a minus before a hexadecimal number reads the integer 0, then the x is no token
      {"NAME \"R\"; {\n ALLFRAMESBBOX -0x10, 0, 0, 0, 0, 0; }", Unrecognized(SCRIPT, 'x', 2)},
      {"NAMES \"R\"; { }", Unrecognized(SCRIPT, 'S', 1)},
      {"NAME \"R\"; { }\n// no newline", Unrecognized(SCRIPT, '/', 2)},
      {"NAME \"R\"; { mesh }", Unrecognized(SCRIPT, 'm', 1)},
      {"NAME \"R\"; { COLOR +1; }", Unrecognized(SCRIPT, '+', 1)},
      {"NAME \"R\"; { COLOR 0X1; }", Unrecognized(SCRIPT, 'X', 1)},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strScript);
    EXPECT_EQ(Parse(c.strScript), c.strThrown);
    EXPECT_EQ(Console(), "");
    EXPECT_EQ(SMCGetBufferStackDepth(), -1);
  }
  // "* /" ends a block comment, "*/" does not: the input ends inside it
  EXPECT_EQ(Parse("/* old */ NAME \"R\"; { }"), "");
  EXPECT_EQ(Console(), SyntaxError(SCRIPT, "syntax error, unexpected $end, expecting k_NAME", 1));
  EXPECT_EQ(Parse("/* old\n* / NAME \"R\"; { }"), "");
  EXPECT_EQ(Console(), "");
  // strings hold what stands between their quotes, newlines and escaped quotes too
  EXPECT_EQ(Parse("NAME \"a\\\"b\n\"; { }"), "");
  EXPECT_STREQ(m_pmi->GetName().str_String, "a\\\"b\n");
}

TEST_F(ModelScript, IncludesSpliceTheirTextAndCountTheirOwnLines)
{
  Write("Models/Script/Parts.smc", "\n  COLISION { \"Inner\" { 0,0,0,1,1,1; } }\n");
  Write("Models/Script/Broken.smc", "\n\n COLOR 1.5;");
  // an include's last tokens feed rules that end in the including file
  Write("Models/Script/Tail.smc", "SKELETON TFNM \"Models/Script/Body.bs\";\nPARENTBONE \"Head\"");
  EXPECT_EQ(Parse("NAME \"R\";\n{\n #INCLUDE \"Models\\Script\\Parts.smc\"\n COLISION { \"Outer\" { 0,0,0,1,1,1; } }\n"
                  " #INCLUDE \"Models/Script/Tail.smc\"; NAME \"Hat\"; { }\n}"),
            "");
  EXPECT_EQ(Console(), "");
  ASSERT_EQ(m_pmi->mi_aColisionBoxes.Count(), 2);
  EXPECT_STREQ(m_pmi->mi_aColisionBoxes[0].cb_strName.str_String, "Inner");
  ASSERT_EQ(m_pmi->mi_aChildren.Count(), 1);
  EXPECT_EQ(m_pmi->mi_aChildren[0].mi_iParentBoneID, ID("Head"));

  // messages name the included file and its line, then lines count on in the including one
  EXPECT_EQ(Parse("NAME \"R\"; {\n #INCLUDE \"Models/Script/Broken.smc\" }"), "");
  EXPECT_EQ(Console(), SyntaxError("Models/Script/Broken.smc", "syntax error, unexpected c_float, expecting c_int", 3));
  EXPECT_EQ(Parse("NAME \"R\"; {\n #INCLUDE \"Models/Script/Parts.smc\"\n\n COLOR 1.5; }"), "");
  EXPECT_EQ(Console(), SyntaxError(SCRIPT, "syntax error, unexpected c_float, expecting c_int", 4));

  // errors of the include statement itself
  EXPECT_EQ(Parse("NAME \"R\"; {\n #INCLUDE \"Models/Script/Missing.smc\" }"),
            std::string("File '") + SCRIPT + "'\n Could not open 'Models/Script/Missing.smc' (line 2)");
  // a name is shown with its control bytes escaped and every other byte as it is
  EXPECT_EQ(Parse("NAME \"R\"; {\n #INCLUDE \"Models/Script/Mi\tss^0ing\xE9.smc\" }"),
            std::string("File '") + SCRIPT + "'\n Could not open 'Models/Script/Mi\\x09ss^0ing\xE9.smc' (line 2)");
  EXPECT_EQ(Parse("NAME \"R\"; {\n #INCLUDE x }"), std::string("File '") + SCRIPT + "'\n Wrong syntax for include statement");
  EXPECT_EQ(SMCGetBufferStackDepth(), -1);
}

TEST_F(ModelScript, ThirtyOneNestedIncludesWorkAndTheNextFails)
{
  // Nest<i> includes Nest<i+1>; the last one holds a box
  const INDEX ctFiles = 33;
  for (INDEX i = 1; i <= ctFiles; i++) {
    const std::string strNext = "Models/Script/Nest" + std::to_string(i + 1) + ".smc";
    Write("Models/Script/Nest" + std::to_string(i) + ".smc",
                              i == ctFiles ? "COLISION { \"Deep\" { 0,0,0,1,1,1; } }" : "#INCLUDE \"" + strNext + "\"");
  }
  // 31 below the script: Nest3 to Nest33
  EXPECT_EQ(Parse("NAME \"R\"; { #INCLUDE \"Models/Script/Nest3.smc\" }"), "");
  EXPECT_EQ(Console(), "");
  EXPECT_EQ(m_pmi->mi_aColisionBoxes.Count(), 1);
  // 32 below the script
  EXPECT_EQ(Parse("NAME \"R\"; { #INCLUDE \"Models/Script/Nest2.smc\" }"),
            "File 'Models/Script/Nest32.smc' line 1\nIncludes nested too deeply 'Models/Script/Nest33.smc\"'");
  EXPECT_EQ(SMCGetBufferStackDepth(), -1);
  // and the next parse starts afresh
  EXPECT_EQ(Parse("NAME \"R\"; { #INCLUDE \"Models/Script/Nest3.smc\" }"), "");
  EXPECT_EQ(m_pmi->mi_aColisionBoxes.Count(), 1);
}

TEST_F(ModelScript, LoadingErrorsAreThrownAndANewInstanceIsDeleted)
{
  // a missing script: the instance is cleared, nothing parsed
  m_pmi->AddColisionBox("Old", FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  EXPECT_NE(Thrown([&]() { ParseSmcFile_t(*m_pmi, CTString("Models/Script/NoSuch.smc")); }), "");
  EXPECT_EQ(m_pmi->mi_aColisionBoxes.Count(), 0);

  // a missing mesh: what was built before stays in the given instance
  const char *strScript = "NAME \"R\"; { SKELETON TFNM \"Models/Script/Body.bs\"; MESH TFNM \"Models/Script/No.bm\"; }";
  EXPECT_NE(Parse(strScript), "");
  EXPECT_NE(m_pmi->mi_pSkeleton, nullptr);
  EXPECT_EQ(SMCGetBufferStackDepth(), -1);
  CSkeleton *pskl = m_pmi->mi_pSkeleton;
  const INDEX ctUsed = pskl->GetUsedCount();
  // and a new instance goes with its references
  EXPECT_NE(Thrown([&]() { ParseSmcFile_t(CTString(SCRIPT)); }), "");
  EXPECT_EQ(pskl->GetUsedCount(), ctUsed);
}

TEST_F(ModelScript, RememberedSourcesNameTheFileOfEachNode)
{
  Write("Models/Script/Hat.smc", "PARENTBONE \"Head\"; NAME \"Hat\"; { }");
  EnableSrcRememberFN(TRUE);
  const std::string strThrown = Parse("NAME \"R\"; { #INCLUDE \"Models\\Script\\Hat.smc\" PARENTBONE \"Spine\"; NAME \"Cape\"; { } }");
  EnableSrcRememberFN(FALSE);
  ASSERT_EQ(strThrown, "");
  EXPECT_STREQ(m_pmi->mi_fnmSourceFile.str_String, SCRIPT);
  ASSERT_EQ(m_pmi->mi_aChildren.Count(), 2);
  EXPECT_STREQ(m_pmi->mi_aChildren[0].mi_fnmSourceFile.str_String, "Models/Script/Hat.smc");
  EXPECT_STREQ(m_pmi->mi_aChildren[1].mi_fnmSourceFile.str_String, SCRIPT);
}

}  // namespace

}  // namespace modelscriptcases
