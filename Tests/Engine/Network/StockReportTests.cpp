// The resource console commands: the stock report with and without graphics and a world, the
// shadow-map cache report, the stock dump file and recaching the world's shadows.

#include "../Light/ShadowTestSupport.h"

#include <Engine/Base/Shell.h>
#include <Engine/Engine.h>
#include <Engine/Network/NetworkCommands.h>
#include <Engine/Physics/CollisionGrid.h>
#include <Engine/Sound/SoundLibrary.h>

#include <string>

namespace {

// Runs the console's resource commands with their output captured in con_strCapture and compares
// the captured text. The fixture turns the capture on and empties it. Tests then choose the
// globals the commands work from (_pGfx, the shell's current world, shd_bCacheAll), call a
// command, and read the text whole through Printed or by label through ReportLine. TearDown puts
// those globals back, because the engine parts outlive a single test.
std::string Printed(void)
{
  return con_strCapture.str_String;
}

// The line of the report that starts with the label, "" when there is none.
std::string ReportLine(const std::string &strLabel)
{
  const std::string strAll = Printed();
  // The first match anywhere in the text counts, so labels are passed with their leading blanks,
  // and where two reports share a label the earlier one is read.
  const size_t i = strAll.find(strLabel);
  if (i == std::string::npos) {
    return "";
  }
  // On a last line without a newline the count is huge, and substr stops at the end of the text.
  return strAll.substr(i, strAll.find('\n', i) - i);
}

// A map with a chosen flatness, its levels mixed white.
class TestMap : public CShadowMap {
public:
  // Set before Cache(), so that the map is already flat when it is cached.
  BOOL m_bFlat = FALSE;
  BOOL IsShadowFlat(COLOR &colFlat) override
  {
    colFlat = 0x80808000UL;
    return m_bFlat;
  }
};

class StockReport : public ::testing::Test {
protected:
  CGfxLibrary *m_pgfx = NULL;
  void SetUp() override
  {
    shadowtest::StartShadowParts();
    // the engine's start-up makes it; recaching the shadows mutes it
    if (_pSound == NULL) {
      _pSound = new CSoundLibrary;
    }
    if (_pShell == NULL) {
      _pShell = new CShell;
      _pShell->Initialize();
    }
    _pShell->sh_pwoCurrentWorld = NULL;
    // Kept because some tests set _pGfx to NULL; TearDown restores it from here.
    m_pgfx = _pGfx;
    con_bCapture = 1;
    // Emptied last, so that nothing printed during set-up precedes the text of the tests that
    // expect a report at position 0.
    con_strCapture = "";
  }
  void TearDown() override
  {
    _pGfx = m_pgfx;
    // The worlds are locals of the test bodies and are already destroyed here, so the shell must
    // not keep pointing at one.
    _pShell->sh_pwoCurrentWorld = NULL;
    shd_bCacheAll = 1;
  }
};

TEST_F(StockReport, WithoutGraphicsOrWorldOnlyTheResourcesWithNoShadowMaps)
{
  _pGfx = NULL;
  StockInfo();
  const std::string strAll = Printed();
  EXPECT_EQ(strAll.find("\nStock information:\n     Textures: "), 0u) << strAll;
  EXPECT_EQ(ReportLine("   ShadowMaps:"), "   ShadowMaps:     0 ( 0.00 MB)");
  for (const char *strLabel : {"     Entities:", "      Sectors:", "     Polygons:", " ShadowLayers:"}) {
    EXPECT_EQ(ReportLine(strLabel), std::string(strLabel) + "     0 ( 0.00 MB)");
  }
  EXPECT_EQ(ReportLine("CollisionGrid:"), "CollisionGrid: 0.00 MB");
  EXPECT_NE(strAll.find("\n--------------\n        Total: "), std::string::npos);
  // The shadow-map cache report is left out when there is no graphics library.
  EXPECT_EQ(strAll.find("Cached"), std::string::npos);
}

// One room: a sector of 6 planes, 12 edges, 6 polygons and 8 vertices in one brush entity.
TEST_F(StockReport, TheWorldsEntitiesAndBrushesAreCounted)
{
  CWorld wo;
  shadowtest::AddRoom(wo, FLOAT3D(0, 0, 0), FLOAT3D(4, 4, 4));
  _pShell->sh_pwoCurrentWorld = &wo;
  _pGfx = NULL;
  StockInfo();
  const struct {
    const char *strLabel;
    INDEX ct;
  } aLines[] = {
    {"     Entities:", 1}, {"      Sectors:", 1}, {"       Planes:", 6},
    {"        Edges:", 12}, {"     Polygons:", 6}, {"     Vertices:", 8},
  };
  for (const auto &l : aLines) {
    // The count prints as a blank and five places, hence the 6: 12 edges give "    12" after the
    // label. The memory figure behind it is not compared.
    EXPECT_EQ(ReportLine(l.strLabel).substr(0, strlen(l.strLabel) + 6), std::string(l.strLabel) + CTString(0, " %5d", l.ct).str_String);
  }
  // the grid the room's entity is in
  EXPECT_EQ(ReportLine("CollisionGrid:"), CTString(0, "CollisionGrid: %.2f MB", GetCollisionGridMemory(wo.wo_pcgCollisionGrid) / (1024.0 * 1024.0)).str_String);
  // Rules out that the line above matched only because both sides were zero.
  EXPECT_NE(ReportLine("CollisionGrid:"), "CollisionGrid: 0.00 MB");
}

// Two maps with texels (16x16 and 256x256) and a flat one: the flat saves its chain, the large
// one falls in the top size class.
TEST_F(StockReport, CachedShadowMapsBySizeWithFlatsApart)
{
  TestMap smSmall, smFlat, smLarge;
  smSmall.Initialize(0, 0, 0, 16, 16);
  smFlat.Initialize(0, 0, 0, 16, 16);
  smFlat.m_bFlat = TRUE;
  smLarge.Initialize(0, 0, 0, 256, 256);
  for (TestMap *psm : {&smSmall, &smFlat, &smLarge}) {
    psm->Cache(0);
  }
  ASSERT_TRUE(smFlat.IsFlat());
  const SLONG slSmall = smSmall.sm_slMemoryUsed, slLarge = smLarge.sm_slMemoryUsed;
  // 131072 is 128 * 1024, the lower bound of the ">128K" class checked below.
  ASSERT_GT(slLarge, 131072);
  StockInfo();

  // The flat map counts as 4 bytes instead of its sm_slMemoryUsed, and all three maps add the size
  // of their object.
  const SLONG slTotal = slSmall + 4 + slLarge + 3 * SLONG(sizeof(CShadowMap));
  EXPECT_EQ(Printed().find("\nCached shadowmaps:\n"), 0u) << Printed();
  // The count of 2 leaves the flat map out, though its bytes are in the total.
  const std::string strTotal = CTString(0, "    Total: 2 in %d KB with ", slTotal / 1024).str_String;
  EXPECT_EQ(ReportLine("    Total:").substr(0, strTotal.size()), strTotal);
  EXPECT_EQ(ReportLine("   Static:"), CTString(0, "   Static: %d KB", (slSmall + slLarge) / 1024).str_String);
  EXPECT_EQ(ReportLine("   Upload:"), "   Upload: 0 KB");
  EXPECT_EQ(ReportLine("  Dynamic:"), "  Dynamic: 0 in 0 KB");
  // The percentage is flats against the maps that are not flat: 1 to 2 is 50%, not a third of all
  // three.
  EXPECT_EQ(ReportLine("    Flats:"), CTString(0, "    Flats: 1 (50%%) with %d KB saved", smFlat.sm_slMemoryUsed / 1024).str_String);
  EXPECT_EQ(ReportLine("    >128K:"), CTString(0, "    >128K:    1 in %d KB", slLarge / 1024).str_String);
  EXPECT_EQ(ReportLine("  128-64K:"), "  128-64K:    0 in 0 KB");
  EXPECT_EQ(ReportLine("    <=16K:"), CTString(0, "    <=16K:    1 in %d KB", slSmall / 1024).str_String);
  EXPECT_EQ(ReportLine("   ShadowMaps:"), CTString(0, "   ShadowMaps:     3 (%5.2f MB)", slTotal / (1024.0 * 1024.0)).str_String);
}

TEST_F(StockReport, DumpWritesEveryStockUnderItsHeading)
{
  CWorld wo;
  enttest::Create(wo, "Base");                       // loads a class into the class stock
  StockDump();
  const std::string strDumped = "Dumped to 'Temp/StockDump.txt'\n";
  // Only the end is compared, since creating the entity may print something first.
  EXPECT_EQ(Printed().substr(Printed().size() - strDumped.size()), strDumped) << Printed();
  CTFileStream strm;
  ASSERT_EQ(streamtest::Thrown([&] { strm.Open_t(CTString("Temp/StockDump.txt")); }), "");
  std::string strFile(strm.GetStreamSize(), '\0');
  strm.Read_t(&strFile[0], SLONG(strFile.size()));
  size_t iAt = 0;
  for (const char *strHeading : {"Animations:\r\n", "Textures:\r\n", "Models:\r\n", "Sounds:\r\n", "Classes:\r\n"}) {
    // Each search starts at the previous heading, so the headings must also come in this order.
    const size_t iFound = strFile.find(strHeading, iAt);
    ASSERT_NE(iFound, std::string::npos) << strHeading << " in\n" << strFile;
    iAt = iFound;
  }
  // Searched from the last heading on, so the class has to be listed under "Classes:".
  EXPECT_NE(strFile.find("Base.ecl", iAt), std::string::npos) << strFile;
}

TEST_F(StockReport, DumpReportsAFileError)
{
  // a directory where the file would go
  const std::string strTemp = streamtest::InstallDir() + "Temp";
  streamtest::RemoveDir(strTemp);
  streamtest::MakeDirs(strTemp + "/StockDump.txt");
  StockDump();
  // rfind from position 0 can match only there, which makes this a test of the prefix.
  EXPECT_EQ(Printed().rfind("Error: Cannot create file `", 0), 0u) << Printed();
  streamtest::RemoveDir(strTemp);
}

TEST_F(StockReport, CacheShadowsNeedsAWorldToReport)
{
  _bNeedPretouch = FALSE;
  CacheShadows();
  EXPECT_EQ(Printed(), "");
  // The flag is raised even without a world; only the message depends on one.
  EXPECT_TRUE(_bNeedPretouch);

  CWorld wo;
  shadowtest::AddRoom(wo, FLOAT3D(0, 0, 0), FLOAT3D(4, 4, 4));
  _pShell->sh_pwoCurrentWorld = &wo;
  const struct {
    INDEX bCacheAll;
    const char *strPrinted;
  } aCases[] = {
    {1, "All shadows recached.\n"},
    {0, "All shadows recached, but not for long.\n(precache all shadows function is disabled)\n"},
  };
  for (const auto &c : aCases) {
    shd_bCacheAll = c.bCacheAll;
    // Lowered again for each case, so that each call has to raise it itself.
    _bNeedPretouch = FALSE;
    con_strCapture = "";
    CacheShadows();
    EXPECT_EQ(Printed(), c.strPrinted);
    EXPECT_TRUE(_bNeedPretouch);
  }
}

}  // namespace
