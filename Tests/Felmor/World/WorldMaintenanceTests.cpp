// The world base's console commands, typed into the shell as a designer types them: the level's
// statistics file, the re-optimisation of its brushes and its safety checks.

#include "../Support/GameSession.h"

#include <Engine/Base/Shell.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/RoomBuilder.h>
#include <Engine/Entities/EntityStats.h>
#include <Felmor/World/WorldBase.h>

#include <cstdarg>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace felmortest;

namespace {

// Test-only classes of the level-logic subsystem's names, outside the game's range of class ids:
// the properties the safety checks read by name, or some of them.
class CTestHolder : public CEntity {
public:
  // The safety checks reach these members through the property tables below, by offset and type.
  // The tests write them directly, so a member that a record's table leaves out still exists but
  // cannot be found by its property name.
  CTString m_strName;
  CEntityPointer m_penDestruction;
  CTFileName m_fnmSound;
};

CEntity *TestHolder_New(void)
{
  return new CTestHolder;
}

// Builds one property row. The checks look the property up by strName, and slOffset must point at
// a member of CTestHolder whose type matches ept.
CEntityProperty Row(CEntityProperty::PropertyType ept, ULONG ulID, SLONG slOffset, const char *strName)
{
  return CEntityProperty(ept, NULL, ulID, slOffset, strName, 0, 0, 0);
}

const SLONG slName = offsetof(CTestHolder, m_strName), slDestruction = offsetof(CTestHolder, m_penDestruction),
            slSound = offsetof(CTestHolder, m_fnmSound);
// Each id is the class id times 256 plus a row number: 31984 is 0x7CF0, so its rows are 0x7CF001
// and 0x7CF002. A new table needs its own class id to keep the property ids distinct.
CEntityProperty _aepModelHolder[] = {Row(CEntityProperty::EPT_STRING, 0x7CF001, slName, "Name"),
                                     Row(CEntityProperty::EPT_ENTITYPTR, 0x7CF002, slDestruction, "Destruction")};
// Leaves out "Destruction", so a holder of this class has nothing that could be unset.
CEntityProperty _aepModelHolderWithout[] = {Row(CEntityProperty::EPT_STRING, 0x7CF101, slName, "Name")};
CEntityProperty _aepSoundHolder[] = {Row(CEntityProperty::EPT_STRING, 0x7CF201, slName, "Name"),
                                     Row(CEntityProperty::EPT_FILENAME, 0x7CF202, slSound, "Sound")};
// Leaves out "Name", so a holder of this class must be reported with an empty name.
CEntityProperty _aepSoundHolderUnnamed[] = {Row(CEntityProperty::EPT_FILENAME, 0x7CF302, slSound, "Sound")};

// All four records share one factory and one C++ class and differ only in table, class name and
// id. ctProperties must equal the row count of aep, since the record holds only a pointer to the
// table.
CDLLEntityClass HolderRecord(CEntityProperty *aep, INDEX ctProperties, const char *strName, INDEX iID)
{
  return {aep, ctProperties, NULL, 0, NULL, 0, strName, "", iID, &CEntity_DLLClass, &TestHolder_New,
          NULL, NULL, NULL, NULL, NULL, NULL, NULL};
}

// Records with the same class name but different tables let one level hold both variants, which
// tells a check by property apart from one that trusts the class name.
CDLLEntityClass _decModelHolder = HolderRecord(_aepModelHolder, 2, "ModelHolder2", 31984);
CDLLEntityClass _decModelHolderWithout = HolderRecord(_aepModelHolderWithout, 1, "ModelHolder2", 31985);
CDLLEntityClass _decSoundHolder = HolderRecord(_aepSoundHolder, 2, "SoundHolder", 31986);
CDLLEntityClass _decSoundHolderUnnamed = HolderRecord(_aepSoundHolderUnnamed, 1, "SoundHolder", 31987);

// An entity that counts itself with the record the test gives it, or not at all.
class CCounted : public CEntity {
public:
  EntityStats cn_es;
  BOOL cn_bCounted = TRUE;
  // The record is filled in even when the answer is FALSE, so a caller that ignores the return
  // value would count the entity and fail the test.
  BOOL FillEntityStatistics(EntityStats *pes) override
  {
    *pes = cn_es;
    return cn_bCounted;
  }
};

CEntity *Counted_New(void)
{
  return new CCounted;
}

CDLLEntityClass _decCounted = {NULL, 0, NULL, 0, NULL, 0, "Counted", "", 31988, &CEntity_DLLClass, &Counted_New,
                               NULL, NULL, NULL, NULL, NULL, NULL, NULL};

const char *const strBegin = "\n****  BEGIN Level safety checking  ****\n\n";
const char *const strSteps12 = "STEP 1 - Checking model holders...\nSTEP 2 - Checking sound holders...\n";
const char *const strStep3 = "STEP 3 - Checking other important entities...\n";
// Exactly one of these two lines ends step 3. The second covers both a level with no background
// viewer and a viewer with no controller.
const char *const strControllerOK = "\n  OK! World settings controller exists!\n";
const char *const strControllerMissing =
  "\n  ERROR! World settings controller does not exist (or isn't connected to the background viewer)!\n";
const char *const strEnd = "\n****  END Level safety checking  ****\n";

// Formats through the engine's own string class and ends the line with CR LF, as the statistics
// file is expected to hold it.
std::string Line(const char *strFormat, ...)
{
  va_list args;
  va_start(args, strFormat);
  CTString str;
  str.VPrintF(strFormat, args);
  va_end(args);
  return std::string(str.str_String) + "\r\n";
}

const std::string strHeader = Line("%-40s: %8s %8s %10s %10s", "name", "count", "ammount", "health", "score");

class WorldMaintenanceTest : public GameTest {
protected:
  // The game data must be laid out before the world base is created, because loading that class
  // ends the process when its shadow texture or lightning animation is absent. The world is then
  // initialised by hand and handed to the shell, where the commands look for it. The last call
  // drops whatever the set-up printed.
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    Create("WorldBase");
    CWorldBase_DLLClass.dec_OnWorldInit(&m_wo);
    _pShell->sh_pwoCurrentWorld = &m_wo;
    ClearTemp();
    Console();
  }
  void TearDown(void) override
  {
    // The shell is global and must not keep pointing at this test's world once the world is torn
    // down.
    _pShell->sh_pwoCurrentWorld = NULL;
    ClearTemp(true);
    GameTest::TearDown();
  }
  // The installation's "Temp" folder gone, and made anew empty unless bMissing.
  void ClearTemp(bool bMissing = false)
  {
    const std::string strTemp = "'" + InstallDir() + "Temp'";
    // The rm also removes a plain file called Temp, which one of the blocker cases leaves behind.
    // The quotes keep a path with spaces in one piece.
    const std::string strCommand = "rm -rf " + strTemp + (bMissing ? "" : " && mkdir " + strTemp);
    ASSERT_EQ(system(strCommand.c_str()), 0);
  }
  // What the console prints for a command typed in.
  std::string Typed(const char *strCommand)
  {
    // Reading the console also empties it, so this first read discards older output and the second
    // returns only what the command printed.
    Console();
    _pShell->Execute(CTString(strCommand));
    return Console();
  }
  std::string StatisticsFile(void)
  {
    // Binary mode keeps the CR of each line end. A file that does not exist gives an empty string,
    // just as an empty one does.
    std::ifstream ifs(InstallDir() + "Temp/Statistics.txt", std::ios::binary);
    std::stringstream ss;
    ss << ifs.rdbuf();
    return ss.str();
  }
  CCounted *Counted(const char *strName, INDEX ctCount, INDEX ctAmount, FLOAT fValue, INDEX iScore)
  {
    CCounted *pen = (CCounted *)CreateOfRecord(_decCounted);
    pen->cn_es.es_strName = strName;
    pen->cn_es.es_ctCount = ctCount;
    pen->cn_es.es_ctAmmount = ctAmount;
    pen->cn_es.es_fValue = fValue;
    pen->cn_es.es_iScore = iScore;
    return pen;
  }
  CTestHolder *Holder(CDLLEntityClass &dec, const char *strName, const FLOAT3D &vPosition)
  {
    CTestHolder *pen = (CTestHolder *)CreateOfRecord(dec, CPlacement3D(vPosition, ANGLE3D(0, 0, 0)));
    pen->m_strName = strName;
    return pen;
  }
};

// The safety check prints its opening banner before it looks for a world, and stops without the
// closing one. The statistics command must leave no file behind.
TEST_F(WorldMaintenanceTest, WithoutAWorldTheCommandsSaySo)
{
  _pShell->sh_pwoCurrentWorld = NULL;
  EXPECT_EQ(Typed("MakeWorldStatistics();"), "No current world.\n");
  EXPECT_EQ(Typed("ReoptimizeAllBrushes();"), "No current world.\n");
  EXPECT_EQ(Typed("DoLevelSafetyChecks();"), std::string(strBegin) + "Error - no current world.\n");
  EXPECT_EQ(StatisticsFile(), "");
}

TEST_F(WorldMaintenanceTest, StatisticsCountEntitiesByName)
{
  // nothing counted: the header alone
  EXPECT_EQ(Typed("MakeWorldStatistics();"), "Dumped to 'Temp/Statistics.txt'\n");
  EXPECT_EQ(StatisticsFile(), strHeader);
  // 40 for the name, 2 for the colon and space, 8 + 1 + 8 + 1 + 10 + 1 + 10 for the columns make
  // 81, and CR LF makes 83.
  EXPECT_EQ(strHeader.size(), 83u);

  Counted("Grunt", 3, 10, 2.5f, 100);
  Counted("Ammo box", 1, 50, 0.0f, 0);
  Counted("GRUNT", 1, 1, 1.0f, 1);          // the same line, in any case
  Counted("Hidden", 1, 1, 1.0f, 1)->cn_bCounted = FALSE;
  // Amount, health and score are multiplied by the entity's count before they are added up: 3 * 10
  // + 1 * 1 = 31, 3 * 2.5 + 1 * 1 = 8.5 and 3 * 100 + 1 * 1 = 301. The merged line keeps the first
  // spelling, and lines stand in the order the names were first met.
  const std::string strExpected = strHeader + Line("%-40s: %8d %8d %10g %10d", "Grunt", 4, 31, 8.5, 301) +
                                  Line("%-40s: %8d %8d %10g %10d", "Ammo box", 1, 50, 0.0, 0);
  // Totals carried over from the first run would show 8 grunts instead of 4.
  for (INDEX iRun = 0; iRun < 2; iRun++) {   // the second run counts afresh
    EXPECT_EQ(Typed("MakeWorldStatistics();"), "Dumped to 'Temp/Statistics.txt'\n") << iRun;
    EXPECT_EQ(StatisticsFile(), strExpected) << iRun;
  }
}

// A file that cannot be made is reported with the stream's message, and what was counted goes;
// a missing folder is no fault.
TEST_F(WorldMaintenanceTest, AStatisticsFileThatCannotBeWrittenIsReported)
{
  Counted("Grunt", 3, 10, 2.5f, 100);
  const struct {
    const char *strCase;
    std::string strCommand;
  } aBlockers[] = {
    {"a folder where the file goes", "mkdir -p '" + InstallDir() + "Temp/Statistics.txt'"},
    {"a file where the folder goes", "echo file > '" + InstallDir() + "Temp'"},
  };
  for (const auto &c : aBlockers) {
    // Each case needs the folder gone first: the first then makes a directory under the file's own
    // name, the second a plain file under the folder's name.
    ClearTemp(true);
    ASSERT_EQ(system(c.strCommand.c_str()), 0) << c.strCommand;
    // the stream's own warnings may come first; the command's report is the last line
    const std::string strConsole = Typed("MakeWorldStatistics();");
    // The output ends in a newline, so the search starts one character before it and finds the end
    // of the previous line. With a single line nothing is found, and npos + 1 wraps to 0, the
    // start of the text.
    const size_t iLast = strConsole.rfind('\n', strConsole.size() - 2) + 1;
    EXPECT_EQ(strConsole.compare(iLast, 27, "Error: Cannot create file `"), 0) << c.strCase << ": " << strConsole;
    EXPECT_NE(strConsole.find("Statistics.txt", iLast), std::string::npos) << c.strCase << ": " << strConsole;
    EXPECT_EQ(strConsole.find("Dumped"), std::string::npos) << c.strCase << ": " << strConsole;
  }
  // a missing folder is made by the stream
  ClearTemp(true);
  const std::string strConsole = Typed("MakeWorldStatistics();");
  EXPECT_EQ(strConsole.substr(strConsole.find("Dumped")), "Dumped to 'Temp/Statistics.txt'\n") << strConsole;
  // Two failed runs came before this one. Had they kept their totals, the line would read 9, 90,
  // 22.5 and 900.
  EXPECT_EQ(StatisticsFile(), strHeader + Line("%-40s: %8d %8d %10g %10d", "Grunt", 3, 30, 7.5, 300));
}

// Every mip of every brush goes through the re-optimisation: the left-over edges of a triangulated
// face are dropped in each.
TEST_F(WorldMaintenanceTest, ReoptimizingReachesEveryMipOfEveryBrush)
{
  std::vector<CBrushMip *> apbm;
  for (INDEX iBrush = 0; iBrush < 2; iBrush++) {
    CEntity *pen = Probe();
    pen->InitAsBrush();
    CBrush3D *pbr = pen->en_pbrBrush;
    CBrushMip *pbmSecond = new CBrushMip;
    pbmSecond->bm_pbrBrush = pbr;
    // The second mip goes to the tail with twice the first one's distance, so the list runs from
    // the nearer mip to the farther.
    pbmSecond->bm_fMaxDistance = 2 * pbr->GetFirstMip()->bm_fMaxDistance;
    pbr->br_lhBrushMips.AddTail(pbmSecond->bm_lnInBrush);
    for (CBrushMip *pbm : {pbr->GetFirstMip(), pbmSecond}) {
      CBrushSector &bsc = *pbm->bm_abscSectors.New(1);
      bsc.bsc_pbmBrushMip = pbm;
      MakeBoxSector(bsc, FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1), TRUE);
      bsc.MakePlanesFromVertices();
      bsc.UpdateSector();
      bsc.TriangularizePolygon(&bsc.bsc_abpoPolygons[2]);
      // Makes sure there is something to drop, or the count after the command would prove nothing.
      ASSERT_EQ(bsc.bsc_abedEdges.Count(), 18);
      apbm.push_back(pbm);
    }
  }
  EXPECT_EQ(Typed("ReoptimizeAllBrushes();"), "All brushes reoptimized.\n");
  for (CBrushMip *pbm : apbm) {
    ASSERT_EQ(pbm->bm_abscSectors.Count(), 1);
    // A box has 12 edges, and splitting one square face into two triangles needs a single diagonal
    // more, which makes 13. The other 5 of the 18 were left over.
    EXPECT_EQ(pbm->bm_abscSectors[0].bsc_abedEdges.Count(), 13);
  }
}

TEST_F(WorldMaintenanceTest, SafetyChecksListTheLevelsOversights)
{
  CEntity *penProbe = Probe();
  Holder(_decModelHolder, "Crate", FLOAT3D(1.5f, -2.0f, 3.25f));
  Holder(_decModelHolder, "Vase", FLOAT3D(0, 0, 0))->m_penDestruction = penProbe;
  Holder(_decModelHolderWithout, "Statue", FLOAT3D(0, 0, 0));   // its class has no destruction
  // The default sound must be recognised in any letter case and with either slash: this path and
  // the one of the unnamed holder below differ in both.
  Holder(_decSoundHolder, "Hum", FLOAT3D(-10, 0, 0.3f))->m_fnmSound = CTString("SOUNDS/default.WAV");
  Holder(_decSoundHolder, "Wind", FLOAT3D(0, 0, 0))->m_fnmSound = CTString("Sounds/Wind.wav");
  Holder(_decSoundHolderUnnamed, "", FLOAT3D(4, 5, 6))->m_fnmSound = CTString("Sounds\\Default.wav");
  // Vase, which has a destruction, Statue, whose class has no such property, and Wind, which has a
  // sound of its own, must not appear. Coordinates are printed with two decimals, so 0.3 reads
  // 0.30.
  const std::string strHolders =
    "STEP 1 - Checking model holders...\n"
    "  model holder 'Crate' at (1.50, -2.00, 3.25) has no destruction\n"
    "STEP 2 - Checking sound holders...\n"
    "  sound holder 'Hum' at (-10.00, 0.00, 0.30) has default sound!\n"
    "  sound holder '' at (4.00, 5.00, 6.00) has default sound!\n";

  // no viewer, a viewer without a controller, and one with
  EXPECT_EQ(Typed("DoLevelSafetyChecks();"), strBegin + strHolders + strStep3 + strControllerMissing + strEnd);
  WriteEditorModel("Models\\Editor\\Axis.mdl");
  WriteTexture("Models\\Editor\\Vector.tex");
  Create("BackgroundViewer")->Initialize(EVoid());
  EXPECT_EQ(Typed("DoLevelSafetyChecks();"), strBegin + strHolders + strStep3 + strControllerMissing + strEnd);
  StartController();
  EXPECT_EQ(Typed("DoLevelSafetyChecks();"), strBegin + strHolders + strStep3 + strControllerOK + strEnd);

  // an empty level has nothing to list
  m_wo.Clear();
  EXPECT_EQ(Typed("DoLevelSafetyChecks();"), strBegin + std::string(strSteps12) + strStep3 + strControllerMissing + strEnd);
}

}  // namespace
