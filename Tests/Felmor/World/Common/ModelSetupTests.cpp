// Model objects dressed from class components and files, and players' appearance files: the
// format's errors with the file and line they name, its structure, and the fall-back to the
// default appearance, which is the data generator's own.

#include "../../Support/GameSession.h"
#include "../../../Engine/Base/ResourceTestSupport.h"

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/ReplaceFile.h>
#include <Engine/Base/Stream.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Models/ModelBuilder.h>
#include <Felmor/Player/PlayerSettings.h>
#include <Felmor/World/Common/Common.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

using namespace felmortest;

namespace {

std::string EngineName(const std::string &strFile)
{
  return CTFileName::convertFromWin32(strFile.c_str());
}

CTFileName GameFile(const std::string &strFile)
{
  return CTString(EngineName(strFile).c_str());
}

// A file the data generator made, laid out in the installation.
void CopyGameData(const std::string &strFile)
{
  const std::string strName = EngineName(strFile);
  std::filesystem::create_directories(std::filesystem::path(InstallDir() + strName).parent_path());
  std::error_code ec;
  std::filesystem::copy_file(ZE_GAME_DATA "/" + strName, InstallDir() + strName,
                             std::filesystem::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << "the data generator made no " << strName;
}

// The data generator's default appearance: legs, body and head, each with its skin.
const char *const _astrDefaultFiles[] = {
  "ModelsMP\\Player\\ZelkorVrem.amc",
  "ModelsMP\\Player\\ZelkorVrem\\Legs.mdl", "ModelsMP\\Player\\ZelkorVrem\\Legs.tex",
  "ModelsMP\\Player\\ZelkorVrem\\Body.mdl", "ModelsMP\\Player\\ZelkorVrem\\Body.tex",
  "ModelsMP\\Player\\ZelkorVrem\\Head.mdl", "ModelsMP\\Player\\ZelkorVrem\\Head.tex",
};

std::string FileOf(CTextureObject &to)
{
  return to.GetData() == NULL ? "" : to.GetName().str_String;
}

std::string FileOf(CModelObject &mo)
{
  return mo.GetName().str_String;
}

/*---------------------------------------------------------------------------- model set-up */

// A class of the test's own whose components are files of the data set: a model with attachment
// positions and four textures.
const ULONG _ulClassID = 31990;
const ULONG ID_MODEL = (_ulClassID << 8) + 1, ID_SKIN = (_ulClassID << 8) + 2, ID_REFLECTION = (_ulClassID << 8) + 3,
            ID_SPECULAR = (_ulClassID << 8) + 4, ID_BUMP = (_ulClassID << 8) + 5, ID_CUT_MODEL = (_ulClassID << 8) + 6,
            ID_CUT_SKIN = (_ulClassID << 8) + 7;
CEntityComponent _aecDressed[] = {
  CEntityComponent(ECT_MODEL, ID_MODEL, "EFNM" "ModelsMP\\Player\\ZelkorVrem\\Body.mdl"),
  CEntityComponent(ECT_TEXTURE, ID_SKIN, "EFNM" "ModelsMP\\Player\\ZelkorVrem\\Body.tex"),
  CEntityComponent(ECT_TEXTURE, ID_REFLECTION, "EFNM" "ModelsMP\\Player\\ZelkorVrem\\Legs.tex"),
  CEntityComponent(ECT_TEXTURE, ID_SPECULAR, "EFNM" "ModelsMP\\Player\\ZelkorVrem\\Head.tex"),
  CEntityComponent(ECT_TEXTURE, ID_BUMP, "EFNM" "ModelsMP\\Player\\ZelkorVrem\\Legs.tex"),
  // files cut short, which the test writes
  CEntityComponent(ECT_MODEL, ID_CUT_MODEL, "EFNM" "ModelsMP\\Player\\Cut\\Body.mdl"),
  CEntityComponent(ECT_TEXTURE, ID_CUT_SKIN, "EFNM" "ModelsMP\\Player\\Cut\\Body.tex"),
};
class CDressed : public CEntity {};
CEntity *Dressed_New(void)
{
  return new CDressed;
}
CDLLEntityClass _decDressed = {NULL, 0, NULL, 0, _aecDressed, (INDEX)ARRAYCOUNT(_aecDressed), "Dressed", "",
                               (INDEX)_ulClassID, &CEntity_DLLClass, &Dressed_New, NULL, NULL, NULL, NULL, NULL, NULL,
                               NULL};

class ModelSetupTest : public GameTest {
protected:
  CEntity *m_pen = nullptr;

  void SetUp(void) override
  {
    GameTest::SetUp();
    for (const char *strFile : _astrDefaultFiles) {
      ASSERT_NO_FATAL_FAILURE(CopyGameData(strFile));
    }
    // a class of no stock, which stays while the program runs
    static CEntityClass *pecl = nullptr;
    if (pecl == nullptr) {
      pecl = new CEntityClass(&_decDressed);
      pecl->AddReference();
    }
    m_pen = m_wo.CreateEntity(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)), pecl);
  }
};

TEST_F(ModelSetupTest, SetComponentsBindsEachTextureItsIdNames)
{
  CModelObject mo;
  SetComponents(m_pen, mo, ID_MODEL, ID_SKIN, ID_REFLECTION, ID_SPECULAR, ID_BUMP);
  EXPECT_EQ(FileOf(mo), "ModelsMP/Player/ZelkorVrem/Body.mdl");
  EXPECT_EQ(FileOf(mo.mo_toTexture), "ModelsMP/Player/ZelkorVrem/Body.tex");
  EXPECT_EQ(FileOf(mo.mo_toReflection), "ModelsMP/Player/ZelkorVrem/Legs.tex");
  EXPECT_EQ(FileOf(mo.mo_toSpecular), "ModelsMP/Player/ZelkorVrem/Head.tex");
  EXPECT_EQ(FileOf(mo.mo_toBump), "ModelsMP/Player/ZelkorVrem/Legs.tex");
  // id 0 takes each away
  SetComponents(m_pen, mo, ID_MODEL, ID_SKIN, 0, 0, 0);
  EXPECT_EQ(FileOf(mo.mo_toTexture), "ModelsMP/Player/ZelkorVrem/Body.tex");
  EXPECT_EQ(mo.mo_toReflection.GetData(), nullptr);
  EXPECT_EQ(mo.mo_toSpecular.GetData(), nullptr);
  EXPECT_EQ(mo.mo_toBump.GetData(), nullptr);
}

TEST_F(ModelSetupTest, AttachmentsAreAddedDressedAndRemoved)
{
  CModelObject mo;
  SetComponents(m_pen, mo, ID_MODEL, ID_SKIN, 0, 0, 0);
  AddAttachmentToModel(m_pen, mo, 13, ID_MODEL, ID_SKIN, 0, ID_SPECULAR, 0);
  CAttachmentModelObject *pamo = mo.GetAttachmentModel(13);
  ASSERT_NE(pamo, nullptr);
  EXPECT_EQ(FileOf(pamo->amo_moModelObject), "ModelsMP/Player/ZelkorVrem/Body.mdl");
  EXPECT_EQ(FileOf(pamo->amo_moModelObject.mo_toSpecular), "ModelsMP/Player/ZelkorVrem/Head.tex");
  EXPECT_EQ(pamo->amo_moModelObject.mo_toReflection.GetData(), nullptr);
  RemoveAttachmentFromModel(mo, 13);
  EXPECT_EQ(mo.GetAttachmentsCount(), 0);

  ModelAddAttachment_t(&mo, 2, GameFile("ModelsMP\\Player\\ZelkorVrem\\Head.mdl"),
                       GameFile("ModelsMP\\Player\\ZelkorVrem\\Head.tex"));
  pamo = mo.GetAttachmentModel(2);
  ASSERT_NE(pamo, nullptr);
  EXPECT_EQ(FileOf(pamo->amo_moModelObject), "ModelsMP/Player/ZelkorVrem/Head.mdl");
  EXPECT_EQ(FileOf(pamo->amo_moModelObject.mo_toTexture), "ModelsMP/Player/ZelkorVrem/Head.tex");
  // no model object or no model file: nothing
  ModelAddAttachment_t(NULL, 3, GameFile("ModelsMP\\Player\\ZelkorVrem\\Head.mdl"), CTFileName());
  ModelAddAttachment_t(&mo, 3, CTFileName(), GameFile("ModelsMP\\Player\\ZelkorVrem\\Head.tex"));
  EXPECT_EQ(mo.GetAttachmentsCount(), 1);
  // a model object without attachment positions (here without a model) takes no attachment
  CModelObject moBare;
  AddAttachmentToModel(m_pen, moBare, 0, ID_MODEL, ID_SKIN, 0, 0, 0);
  ModelAddAttachment_t(&moBare, 0, GameFile("ModelsMP\\Player\\ZelkorVrem\\Head.mdl"),
                       GameFile("ModelsMP\\Player\\ZelkorVrem\\Head.tex"));
  EXPECT_EQ(moBare.GetAttachmentsCount(), 0);
}

// By file name, and the loader's error from each function when a file is missing.
TEST_F(ModelSetupTest, FilesAreBoundByNameOrTheLoaderThrows)
{
  CModelObject mo;
  SetModel_t(&mo, GameFile("ModelsMP\\Player\\ZelkorVrem\\Legs.mdl"), GameFile("ModelsMP\\Player\\ZelkorVrem\\Legs.tex"));
  EXPECT_EQ(FileOf(mo), "ModelsMP/Player/ZelkorVrem/Legs.mdl");
  EXPECT_EQ(FileOf(mo.mo_toTexture), "ModelsMP/Player/ZelkorVrem/Legs.tex");
  const CTFileName fnmModel = GameFile("ModelsMP\\Player\\ZelkorVrem\\Legs.mdl");
  const CTFileName fnmTexture = GameFile("ModelsMP\\Player\\ZelkorVrem\\Legs.tex");
  const CTFileName fnmMissingModel = GameFile("Models\\Missing.mdl"), fnmMissingTexture = GameFile("Models\\Missing.tex");
  const struct {
    const char *strCase;
    std::function<void(void)> fCall;
    const char *strMissing;
  } aCases[] = {
    {"SetModelData_t", [&] { SetModelData_t(&mo, fnmMissingModel); }, "Models/Missing.mdl"},
    {"SetTextureData_t", [&] { SetTextureData_t(&mo, fnmMissingTexture); }, "Models/Missing.tex"},
    {"SetModel_t", [&] { SetModel_t(&mo, fnmModel, fnmMissingTexture); }, "Models/Missing.tex"},
    {"ModelAddAttachment_t", [&] { ModelAddAttachment_t(&mo, 0, fnmMissingModel, fnmTexture); }, "Models/Missing.mdl"},
  };
  for (const auto &c : aCases) {
    const std::string strError = streamtest::Thrown(c.fCall);
    EXPECT_NE(strError.find(c.strMissing), std::string::npos) << c.strCase << ": " << strError;
  }
}

/*------------------------------------------------------------------------ appearance files */

// Appearance files of the test's own beside the data generator's default, on a model of three
// animations and 16 attachment positions with two skins.
class PlayerAppearanceTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    for (const char *strFile : _astrDefaultFiles) {
      ASSERT_NO_FATAL_FAILURE(CopyGameData(strFile));
    }
    static bool bWritten = false;
    if (!bWritten) {
      BoxModelSpec bms;
      bms.bms_ctAnimations = 3;
      bms.bms_ctAttachments = 16;
      CModelData md;
      BuildBoxModel(md, bms);
      CTMemoryStream strm;
      md.Write_t(&strm);
      WriteData("Models\\Amc\\Three.mdl", streamtest::MemoryStreamData(strm));
      WriteTexture("Models\\Amc\\Red.tex");
      WriteTexture("Models\\Amc\\Blue.tex");
      bWritten = true;
    }
    plr_bOnlyVrem = 0;
  }
  void TearDown(void) override
  {
    plr_bOnlyVrem = 0;
    GameTest::TearDown();
  }

  // An appearance file of the test's text, under Models\Amc.
  CTFileName Amc(const std::string &strName, const std::string &strText)
  {
    WriteData("Models\\Amc\\" + strName + ".amc", strText);
    return GameFile("Models\\Amc\\" + strName + ".amc");
  }
  // A character that chose that appearance.
  static CPlayerCharacter Character(const char *strAppearance)
  {
    CPlayerCharacter pc("Tester");
    CPlayerSettings *pps = (CPlayerSettings *)pc.pc_aubAppearance;
    memset(pps->ps_achModelFile, 0, sizeof(pps->ps_achModelFile));
    memcpy(pps->ps_achModelFile, strAppearance, strlen(strAppearance));
    return pc;
  }
  static std::string Report(const std::string &strFile, INDEX iLine, const std::string &strError)
  {
    return "Cannot load player model:\n" + strFile + " (" + std::to_string(iLine) + ") : " + strError + "\n";
  }
};

#define MODEL "Model: TFNM Models\\Amc\\Three.mdl\n"
#define RED "Texture: TFNM Models\\Amc\\Red.tex\n"
#define BLUE "Texture: TFNM Models\\Amc\\Blue.tex\n"

// Each broken file is reported once with the file and the physical line the error was found on.
TEST_F(PlayerAppearanceTest, ErrorsNameTheFileAndLine)
{
  Amc("Inner", "{\n" MODEL "Bogus\n}\n");
  Amc("InnerGood", "{\n" MODEL "}\n");
  const struct {
    const char *strCase, *strText;
    const char *strFile;   // "" for the file itself
    INDEX iLine;
    const char *strError;
  } aCases[] = {
    {"starts with a block", "{\n}\n", "", 1, "Expected name"},
    {"comments and a blank line are counted", "// one\n   // two\n\n{\n", "", 4, "Expected name"},
    {"no block", "Name: x\nModel: TFNM Models\\Amc\\Three.mdl\n", "", 2, "Expected '{'"},
    {"animation without a number", "Name: x\n{\n" MODEL "Animation:\n}\n", "", 4, "Invalid animation number"},
    {"animation past the last", "Name: x\n{\n" MODEL "Animation: 3\n}\n", "", 4,
     "Animation 3 does not exist in that model"},
    {"attachment without a number", "Name: x\n{\n" MODEL "Attachment: none\n{\n}\n}\n", "", 4,
     "Invalid attachment number"},
    {"attachment past the last", "Name: x\n{\n" MODEL "Attachment: 16\n{\n}\n}\n", "", 4,
     "Attachment 16 does not exist in that model"},
    {"attachment without a model", "Name: x\n{\nAttachment: 0\n{\n}\n}\n", "", 3,
     "Attachment 0 does not exist in that model"},
    {"attachment without its block", "Name: x\n{\n" MODEL "Attachment: 1\n" RED "}\n", "", 5, "Expected '{'"},
    {"file name without the marker", "Name: x\n{\n" MODEL "Texture: Models\\Amc\\Red.tex\n}\n", "", 4,
     "Expected TFNM before filename"},
    {"missing end of the block", "Name: x\n{\n" MODEL RED, "", 4, "Unexpected end of file"},
    {"unknown statement", "Name: x\n{\n" MODEL "Colour: red\n}\n", "", 4, "Expected texture or attachment"},
    {"error inside an included file", "Name: x\n{\n  Include: TFNM Models\\Amc\\Inner.amc\n}\n",
     "Models/Amc/Inner.amc", 3, "Expected texture or attachment"},
    {"error after an included file", "Name: x\n{\nInclude: TFNM Models\\Amc\\InnerGood.amc\n\nBogus\n}\n", "", 5,
     "Expected texture or attachment"},
  };
  for (const auto &c : aCases) {
    const CTFileName fnm = Amc("Case", c.strText);
    CModelObject mo;
    CTString strName;
    EXPECT_FALSE(SetPlayerAppearance_internal(&mo, fnm, strName, FALSE)) << c.strCase;
    EXPECT_EQ(Console(), Report(*c.strFile == 0 ? "Models/Amc/Case.amc" : c.strFile, c.iLine, c.strError)) << c.strCase;
  }
}

// Blocks nested ct deep: the file's own, and inside it from line 4 on either preview blocks or
// attachments, each of a model with attachments of its own, each block opened on the line after
// its statement.
std::string NestedBlocks(INDEX ct, const char *strStatement = "PreviewOnly\n")
{
  std::string str = "Name: deep\n{\n" MODEL;
  for (INDEX i = 1; i < ct; i++) {
    str += std::string(strStatement) + "{\n";
    if (strStatement[0] == 'A') {
      str += MODEL;
    }
  }
  for (INDEX i = 0; i < ct; i++) {
    str += "}\n";
  }
  return str;
}

// How deep an attachment hangs below the model object.
INDEX AttachmentDepth(CModelObject &mo)
{
  INDEX ct = 0;
  for (CAttachmentModelObject *pamo = mo.GetAttachmentModel(15); pamo != NULL; ct++) {
    pamo = pamo->amo_moModelObject.GetAttachmentModel(15);
  }
  return ct;
}

// A file that cannot be opened, one that names a missing file, and nesting past what the reader
// holds: each is reported and the program goes on. Blocks nest as deep as any real file does.
TEST_F(PlayerAppearanceTest, UnreadableFilesAndDeepNestingAreErrors)
{
  // includes itself until too many files are open: the eighth copy reports it
  Amc("Loop", "{\nInclude: TFNM Models\\Amc\\Loop.amc\n}\n");
  const char *strTooDeep = " : Too deeply nested block\n";
  const struct {
    const char *strCase;
    std::string strText;
    BOOL bExpected;
    std::string strReport;   // the report's beginning
    std::string strEnd;      // and its end
    INDEX ctAttachmentsDeep;
  } aCases[] = {
    {"100 nested blocks", NestedBlocks(100), TRUE, "", "", 0},
    {"100 nested attachments", NestedBlocks(100, "Attachment: 15\n"), TRUE, "", "", 99},
    {"100,000 nested blocks", NestedBlocks(100000), FALSE, "Cannot load player model:\nModels/Amc/Case.amc (",
     strTooDeep, 0},
    {"100,000 nested attachments", NestedBlocks(100000, "Attachment: 15\n"), FALSE,
     "Cannot load player model:\nModels/Amc/Case.amc (", strTooDeep, -1},
    {"a file that includes itself", "Name: x\n{\nInclude: TFNM Models\\Amc\\Loop.amc\n}\n", FALSE,
     Report("Models/Amc/Loop.amc", 2, "Too deeply nested include"), "", 0},
    {"a missing model", "Name: x\n{\nModel: TFNM Models\\Amc\\None.mdl\n}\n", FALSE,
     "Cannot load player model:\nModels/Amc/Case.amc (3) : ", "", 0},
    {"a missing include", "Name: x\n{\nInclude: TFNM Models\\Amc\\None.amc\n}\n", FALSE,
     "Cannot load player model:\nModels/Amc/Case.amc (3) : Cannot open file `", "", 0},   // the including file's line
    {"a missing file", "", FALSE, "Cannot load player model:\nModels/Amc/Absent.amc (0) : Cannot open file", "", 0},
  };
  for (const auto &c : aCases) {
    const CTFileName fnm = c.strText.empty() ? GameFile("Models\\Amc\\Absent.amc") : Amc("Case", c.strText);
    CModelObject mo;
    CTString strName;
    EXPECT_EQ(SetPlayerAppearance_internal(&mo, fnm, strName, TRUE), c.bExpected) << c.strCase;
    const std::string strConsole = Console();
    EXPECT_EQ(strConsole.substr(0, c.strReport.size()), c.strReport) << c.strCase;
    EXPECT_TRUE(strConsole.size() >= c.strEnd.size() &&
                strConsole.compare(strConsole.size() - c.strEnd.size(), c.strEnd.size(), c.strEnd) == 0)
        << c.strCase << ": " << strConsole;
    EXPECT_EQ(c.strReport.empty(), strConsole.empty()) << c.strCase << ": " << strConsole;
    // what a file applied before its error stays applied
    if (c.ctAttachmentsDeep >= 0) {
      EXPECT_EQ(AttachmentDepth(mo), c.ctAttachmentsDeep) << c.strCase;
    } else {
      EXPECT_GT(AttachmentDepth(mo), 100) << c.strCase;
    }
  }
}

// A player dressed in the deepest appearance the reader takes, each attachment a block of its own,
// is written with the world as a quick save writes it and read back as a quick load reads it: every
// level of attachments comes back.
TEST_F(PlayerAppearanceTest, TheDeepestAppearanceIsSavedAndLoadedBack)
{
  LayOutGameData();
  const CTFileName fnm = Amc("Deepest", NestedBlocks(MAX_ATTACHMENT_DEPTH, "Attachment: 15\n"));
  CEntity *pen = Create("Player");
  pen->InitAsModel();
  CTString strName;
  ASSERT_TRUE(SetPlayerAppearance_internal(pen->en_pmoModelObject, fnm, strName, FALSE)) << Console();
  ASSERT_EQ(AttachmentDepth(*pen->en_pmoModelObject), MAX_ATTACHMENT_DEPTH - 1);

  CTMemoryStream strm;
  CWorld woLoaded;
  try {
    m_wo.Write_t(&strm);
    strm.SetPos_t(0);
    woLoaded.Read_t(&strm);
  } catch (char *strError) {
    FAIL() << strError;
  }
  CEntity *penLoaded = nullptr;
  for (INDEX i = 0; i < woLoaded.wo_cenEntities.Count(); i++) {
    if (IsOfClass(woLoaded.wo_cenEntities.Pointer(i), "Player")) {
      penLoaded = woLoaded.wo_cenEntities.Pointer(i);
    }
  }
  ASSERT_NE(penLoaded, nullptr);
  ASSERT_NE(penLoaded->en_pmoModelObject, nullptr);
  EXPECT_EQ(AttachmentDepth(*penLoaded->en_pmoModelObject), MAX_ATTACHMENT_DEPTH - 1);
}

// The generator's default, read back: legs playing animation 0, the body on them, the head on the body.
TEST_F(PlayerAppearanceTest, TheGeneratorsDefaultReadsBack)
{
  CModelObject mo;
  CTString strName;
  ASSERT_TRUE(SetPlayerAppearance_internal(&mo, GameFile("ModelsMP\\Player\\ZelkorVrem.amc"), strName, FALSE))
      << Console();
  EXPECT_STREQ(strName.str_String, "ZelkorVrem");
  EXPECT_EQ(FileOf(mo), "ModelsMP/Player/ZelkorVrem/Legs.mdl");
  EXPECT_EQ(FileOf(mo.mo_toTexture), "ModelsMP/Player/ZelkorVrem/Legs.tex");
  EXPECT_EQ(mo.GetAnim(), 0);
  EXPECT_TRUE(mo.ao_ulPlayFlags & APF_LOOPING);
  ASSERT_EQ(mo.GetAttachmentsCount(), 1);
  CAttachmentModelObject *pamoBody = mo.GetAttachmentModel(0);
  ASSERT_NE(pamoBody, nullptr);
  EXPECT_EQ(FileOf(pamoBody->amo_moModelObject), "ModelsMP/Player/ZelkorVrem/Body.mdl");
  EXPECT_EQ(FileOf(pamoBody->amo_moModelObject.mo_toTexture), "ModelsMP/Player/ZelkorVrem/Body.tex");
  CAttachmentModelObject *pamoHead = pamoBody->amo_moModelObject.GetAttachmentModel(0);
  ASSERT_NE(pamoHead, nullptr);
  EXPECT_EQ(FileOf(pamoHead->amo_moModelObject), "ModelsMP/Player/ZelkorVrem/Head.mdl");
  EXPECT_EQ(FileOf(pamoHead->amo_moModelObject.mo_toTexture), "ModelsMP/Player/ZelkorVrem/Head.tex");
  EXPECT_EQ(Console(), "");
}

// Letter case, blanks, comments, preview blocks, includes and a model that replaces attachments.
TEST_F(PlayerAppearanceTest, StatementsApplyAsTheFileSays)
{
  Amc("Part", "// the block of another file\n{\n" BLUE "Specular: TFNM Models\\Amc\\Red.tex\n}\nName: ignored\n");
  const CTFileName fnm = Amc("Good",
                             "name:    Lower Case  \n"
                             "{\n"
                             "  model: tfnm Models\\Amc\\Three.mdl\n"
                             "  Attachment: 5\n"
                             "  {\n"
                             "  }\n"
                             "  MODEL:   TFNM Models\\Amc\\Three.mdl\n"   // the attachment goes with it
                             "  Attachment: 15\n"
                             "  {\n"
                             "    " MODEL "    " BLUE "    Animation: 1\n"
                             "  }\n"
                             "  " RED
                             "  PreviewOnly, with anything after it\n"
                             "  {\n"
                             "    Attachment: 3\n"
                             "    {\n"
                             "    }\n"
                             "    Animation: 2\n"
                             "  }\n"
                             "  Reflection: TFNM Models\\Amc\\Blue.tex\n"
                             "  Bump: TFNM Models\\Amc\\Red.tex\n"
                             "  Include: TFNM Models\\Amc\\Part.amc\n"
                             "}\n");
  for (const BOOL bPreview : {FALSE, TRUE}) {
    CModelObject mo;
    CTString strName;
    const std::string strCase = bPreview ? "with preview" : "without";
    ASSERT_TRUE(SetPlayerAppearance_internal(&mo, fnm, strName, bPreview)) << strCase << Console();
    EXPECT_STREQ(strName.str_String, "Lower Case") << strCase;
    CAttachmentModelObject *pamo = mo.GetAttachmentModel(15);
    ASSERT_NE(pamo, nullptr) << strCase;
    EXPECT_EQ(FileOf(pamo->amo_moModelObject.mo_toTexture), "Models/Amc/Blue.tex") << strCase;
    EXPECT_EQ(pamo->amo_moModelObject.GetAnim(), 1) << strCase;
    // the preview block: skipped with the block inside it, or applied
    EXPECT_EQ(mo.GetAnim(), bPreview ? 2 : 0) << strCase;
    EXPECT_EQ(mo.GetAttachmentsCount(), bPreview ? 2 : 1) << strCase;
    EXPECT_EQ(mo.GetAttachmentModel(3) != nullptr, bPreview == TRUE) << strCase;
    EXPECT_EQ(FileOf(mo.mo_toReflection), "Models/Amc/Blue.tex") << strCase;
    EXPECT_EQ(FileOf(mo.mo_toBump), "Models/Amc/Red.tex") << strCase;
    // the included block, and nothing after it
    EXPECT_EQ(FileOf(mo.mo_toTexture), "Models/Amc/Blue.tex") << strCase;
    EXPECT_EQ(FileOf(mo.mo_toSpecular), "Models/Amc/Red.tex") << strCase;
    EXPECT_EQ(Console(), "") << strCase;
  }
}

// What the player's appearance becomes, by character and setting; the model always cleared first.
TEST_F(PlayerAppearanceTest, PlayersFallBackToTheDefault)
{
  WriteData("ModelsMP\\Player\\Chosen.amc", "Name: Chosen\n{\n" MODEL RED "}\n");
  // applies a model and specular texture, then fails on its fourth line
  WriteData("ModelsMP\\Player\\Half.amc",
            "Name: Half\n{\n" MODEL "Specular: TFNM Models\\Amc\\Blue.tex\nAnimation: 7\n}\n");
  // what a name leading out of the players' folder would reach
  WriteData("ModelsMP\\Outside.amc", "Name: Outside\n{\n" MODEL "Specular: TFNM Models\\Amc\\Blue.tex\n}\n");
  const std::string strLegs = "ModelsMP/Player/ZelkorVrem/Legs.mdl";
  const struct {
    const char *strCase;
    const char *strAppearance;   // NULL: no character
    INDEX iOnlyDefault;
    BOOL bResult;
    const char *strName, *strModel, *strSpecular;
    std::string strConsole;
  } aCases[] = {
    {"no character", NULL, 0, FALSE, "ZelkorVrem", strLegs.c_str(), "", ""},
    {"the chosen appearance", "Chosen", 0, TRUE, "Chosen", "Models/Amc/Three.mdl", "", ""},
    {"the default chosen", "", 0, TRUE, "ZelkorVrem", strLegs.c_str(), "", ""},
    {"the default for everyone", "Chosen", 1, TRUE, "ZelkorVrem", strLegs.c_str(), "", ""},
    {"a file that fails half-way", "Half", 0, TRUE, "ZelkorVrem", strLegs.c_str(), "Models/Amc/Blue.tex",
     Report("ModelsMP/Player/Half.amc", 5, "Animation 7 does not exist in that model")},
    {"a missing file", "Missing", 0, TRUE, "ZelkorVrem", strLegs.c_str(), "",
     "Cannot load player model:\nModels/Player/Missing.amc (0) : Cannot open file"},
    {"a name leading outside", "..\\Outside", 0, TRUE, "ZelkorVrem", strLegs.c_str(), "",
     Report("..\\Outside", 0, "Invalid appearance name")},
    {"a name with a separator", "/Outside", 0, TRUE, "ZelkorVrem", strLegs.c_str(), "",
     Report("/Outside", 0, "Invalid appearance name")},
    // another machine's name, shown without its colour and with its line break as a code
    {"a name with codes", "^cFF0000Red\nLine", 0, TRUE, "ZelkorVrem", strLegs.c_str(), "",
     "Cannot load player model:\nModels/Player/Red\\x0ALine.amc (0) : Cannot open file"},
  };
  for (const auto &c : aCases) {
    // what the model held before is cleared
    CModelObject mo;
    SetModel_t(&mo, GameFile("Models\\Amc\\Three.mdl"), GameFile("Models\\Amc\\Red.tex"));
    mo.AddAttachmentModel(4);
    mo.mo_toReflection.SetData_t(GameFile("Models\\Amc\\Red.tex"));
    plr_bOnlyVrem = c.iOnlyDefault;
    CPlayerCharacter pc = Character(c.strAppearance == NULL ? "" : c.strAppearance);
    CTString strName;
    EXPECT_EQ(SetPlayerAppearance(&mo, c.strAppearance == NULL ? NULL : &pc, strName, FALSE), c.bResult) << c.strCase;
    EXPECT_STREQ(strName.str_String, c.strName) << c.strCase;
    EXPECT_EQ(FileOf(mo), c.strModel) << c.strCase;
    EXPECT_EQ(FileOf(mo.mo_toSpecular), c.strSpecular) << c.strCase;
    EXPECT_EQ(mo.mo_toReflection.GetData(), nullptr) << c.strCase;
    EXPECT_EQ(mo.GetAttachmentModel(4), nullptr) << c.strCase;
    const std::string strConsole = Console();
    EXPECT_EQ(strConsole.substr(0, c.strConsole.size()), c.strConsole) << c.strCase;
    EXPECT_EQ(std::count(strConsole.begin(), strConsole.end(), '\n'), c.strConsole.empty() ? 0 : 2) << c.strCase;
    EXPECT_EQ(strConsole.find('^'), std::string::npos) << c.strCase;
  }
}

// Without the default appearance a player cannot be shown at all: read without a character (the
// player's own model) it stops the program, the editor's box there or not; with a character the
// failure is told and FALSE returned. The child starts the program afresh, so that no model of
// this process is shared with it.
TEST_F(PlayerAppearanceTest, ABrokenDefaultIsFatalWithoutACharacter)
{
  WriteEditorModel("Models\\Editor\\Axis.mdl");
  const std::string strFile = InstallDir() + EngineName("ModelsMP\\Player\\ZelkorVrem.amc");
  const std::string strKept = strFile + ".kept";
  ASSERT_EQ(rename(strFile.c_str(), strKept.c_str()), 0);
  WriteData("ModelsMP\\Player\\ZelkorVrem.amc", "Name: broken\n{\n");
  const std::string strStyle = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  _bUnattended = TRUE;   // a display the test may have must not show the box
  CModelObject mo;
  CTString strName;
  EXPECT_EXIT(SetPlayerAppearance(&mo, NULL, strName, FALSE), ::testing::ExitedWithCode(1),
              "FatalError:\nCannot load default player model!\n");
  GTEST_FLAG_SET(death_test_style, strStyle);
  CPlayerCharacter pc = Character("Missing");
  EXPECT_FALSE(SetPlayerAppearance(&mo, &pc, strName, FALSE));
  EXPECT_EQ(mo.GetData(), nullptr);
  const std::string strConsole = Console();
  EXPECT_EQ(strConsole.rfind("Cannot load player model:\nModels/Player/Missing.amc (0) : Cannot open file", 0), 0u)
      << strConsole;
  const std::string strDefault = Report("ModelsMP/Player/ZelkorVrem.amc", 2, "Unexpected end of file");
  EXPECT_EQ(strConsole.substr(strConsole.find(strDefault)), strDefault) << strConsole;
  ASSERT_EQ(rename(strKept.c_str(), strFile.c_str()), 0);
}

// A component whose file does not load stops the program with the loader's message, which names
// the file.
TEST_F(ModelSetupTest, AComponentThatDoesNotLoadIsFatal)
{
  WriteData("ModelsMP\\Player\\Cut\\Body.mdl", "MDATV010" + std::string(2, '\x01'));
  WriteData("ModelsMP\\Player\\Cut\\Body.tex", "TVER" + std::string("\x04\0\0\0", 4) + "TDAT" + std::string(2, '\x01'));
  const std::string strStyle = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  _bUnattended = TRUE;   // a display the test may have must not show the box
  const struct {
    const char *strCase;
    ULONG ulModel, ulTexture;
    std::string strMessage;
  } aCases[] = {
    // (the child's installation is a directory of its own)
    {"model", ID_CUT_MODEL, ID_SKIN, "Cannot read 4 bytes at position 8 of 10 \\(/[^)]*/ModelsMP/Player/Cut/Body.mdl\\)"},
    {"texture", ID_MODEL, ID_CUT_SKIN, "Cannot read 4 bytes at position 12 of 14 \\(/[^)]*/ModelsMP/Player/Cut/Body.tex\\)"},
  };
  for (const auto &c : aCases) {
    CModelObject mo;
    EXPECT_EXIT(SetComponents(m_pen, mo, c.ulModel, c.ulTexture, 0, 0, 0), ::testing::ExitedWithCode(1),
                "FatalError:\n" + c.strMessage)
        << c.strCase;
  }
  GTEST_FLAG_SET(death_test_style, strStyle);
}

}  // namespace
