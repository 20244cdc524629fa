// Resource stocks: sharing by file name, use counts, which stocks keep unused objects, the
// undoing of a failed load, and the memory reports.

#include "../Base/ResourceTestSupport.h"
#include "../Sound/WaveBuilder.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>

#include <gtest/gtest.h>

using namespace restest;
using streamtest::Fnm;
using streamtest::Thrown;

namespace {

// A resource whose file holds its size, whose destructor may release another resource of its
// stock, and whose destructor throws and catches a message of its own.
class CFakeRes;
typedef CStock<CFakeRes, CNameTable<CFakeRes> > CFakeStock;
CFakeStock *_pFakeStock = NULL;
int _ctFakeDeleted = 0;

class CFakeRes : public CSerial {
public:
  INDEX fr_slMemory = 0;
  CFakeRes *fr_pfrHeld = NULL;     // released when this one is deleted
  BOOL fr_bAutoFreed = TRUE;
  ~CFakeRes(void) override {
    _ctFakeDeleted++;
    try {
      ThrowF_t("scratch message of a destructor");
    } catch (char *) {
    }
    if (fr_pfrHeld != NULL) {
      _pFakeStock->Release(fr_pfrHeld);
    }
  }
  CTString GetDescription(void) override { return "fake"; }
  void Read_t(CTStream *pstrm) override {
    pstrm->ExpectID_t(CChunkID("FAKE"));
    *pstrm >> fr_slMemory;
  }
  void Write_t(CTStream *) override {}
  INDEX GetUsedMemory(void) override { return fr_slMemory; }
  BOOL IsAutoFreed(void) override { return fr_bAutoFreed; }
};

void WriteFake(const std::string &strName, int32_t slMemory)
{
  std::string str = "FAKE";
  str.append((const char *)&slMemory, 4);
  WriteInstallFile(strName, str);
}

class StockTest : public ::testing::Test {
protected:
  void SetUp() override {
    StartEngineParts();
    _pFakeStock = new CFakeStock;
    _ctFakeDeleted = 0;
  }
  void TearDown() override {
    delete _pFakeStock;
    _pFakeStock = NULL;
  }
};

}  // namespace

TEST_F(StockTest, SameFileInOtherLetterCaseIsOneObjectWithTwoUses)
{
  WriteInstallFile("Textures/Share.tex", TextureBytes({{"A", 0.1f, {0}}}));
  const INDEX ctBefore = _pTextureStock->GetTotalCount();
  CTextureData *ptd1 = _pTextureStock->Obtain_t(Fnm("Textures/Share.tex"));
  CTextureData *ptd2 = _pTextureStock->Obtain_t(Fnm("TEXTURES/share.TEX"));
  EXPECT_EQ(ptd1, ptd2);
  EXPECT_EQ(ptd1->GetUsedCount(), 2);
  EXPECT_EQ(_pTextureStock->GetTotalCount(), ctBefore + 1);
  EXPECT_STREQ(ptd1->GetName(), "Textures/Share.tex");
  _pTextureStock->Release(ptd1);
  _pTextureStock->Release(ptd2);
  _pTextureStock->FreeUnused();
  EXPECT_EQ(_pTextureStock->GetTotalCount(), ctBefore);
}

TEST_F(StockTest, FailedObtainLeavesTheStockAsItWasAndTriesAgainNextTime)
{
  struct Case { const char *strFile; const char *strData; };
  // missing, and present but damaged (its Read_t clears the name before it fails)
  const Case acases[] = {{"Textures/Later.tex", NULL}, {"Textures/Damaged.tex", "XXXX"}};
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strFile);
    if (c.strData != NULL) {
      WriteInstallFile(c.strFile, c.strData);
    }
    const INDEX ctBefore = _pTextureStock->GetTotalCount();
    const std::string strError = Thrown([&] { _pTextureStock->Obtain_t(Fnm(c.strFile)); });
    EXPECT_NE(strError, "");
    EXPECT_EQ(_pTextureStock->GetTotalCount(), ctBefore);
    EXPECT_EQ(_pTextureStock->st_ntObjects.Find(Fnm(c.strFile)), nullptr);
    for (INDEX i = 0; i < _pTextureStock->st_ntObjects.nt_asSlots.Count(); i++) {
      CTextureData *ptd = _pTextureStock->st_ntObjects.nt_asSlots[i].nts_ptElement;
      EXPECT_TRUE(ptd == NULL || _pTextureStock->st_ctObjects.IsMember(ptd));
    }

    WriteInstallFile(c.strFile, TextureBytes({{"A", 0.1f, {0}}}));
    CTextureData *ptd = _pTextureStock->Obtain_t(Fnm(c.strFile));
    EXPECT_EQ(ptd->GetUsedCount(), 1);
    _pTextureStock->Release(ptd);
    _pTextureStock->FreeUnused();
  }
}

TEST_F(StockTest, FailedObtainRethrowsTheLoadersMessageIntact)
{
  // the fake's destructor throws a message of its own while the stock undoes the load
  WriteInstallFile("Fake/Bad.fak", "NOPE");
  const std::string strError = Thrown([&] { _pFakeStock->Obtain_t(Fnm("Fake/Bad.fak")); });
  EXPECT_NE(strError.find("Expected ID \"FAKE\""), std::string::npos) << strError;
  EXPECT_EQ(_ctFakeDeleted, 1);
  EXPECT_EQ(_pFakeStock->GetTotalCount(), 0);
}

// Obtains a file into a stock and releases it once; reports whether the object stayed.
template<class Stock>
void ReleaseLastUse(Stock *pStock, const char *strFile, BOOL &bKept, BOOL &bFreedLater)
{
  const INDEX ctBefore = pStock->GetTotalCount();
  auto *pObject = pStock->Obtain_t(Fnm(strFile));
  const INDEX ctUsed = pStock->GetUsedCount();
  pStock->Release(pObject);
  bKept = pStock->GetTotalCount() == ctBefore + 1;
  if (bKept) {
    EXPECT_EQ(pStock->GetUsedCount(), ctUsed - 1);
  }
  pStock->FreeUnused();
  bFreedLater = pStock->GetTotalCount() == ctBefore;
}

TEST_F(StockTest, FirstFiveStocksKeepUnusedObjectsUntilFreeUnusedTheOthersDeleteAtOnce)
{
  WriteInstallFile("Res/a.tex", TextureBytes({{"A", 0.1f, {0}}}));
  WriteInstallFile("Res/a.mdl", ModelBytes({{"A", 0.1f, {0}}}));
  WriteInstallFile("Res/a.ani", AdatBytes({{"A", 0.1f, {0}}}));
  WriteInstallFile("Res/a.wav", wavetest::WaveBytes(wavetest::WaveShape()));
  // a class file names its library: the loader tests' library stands in for a game's
  WriteInstallFile("Res/a.ecl", "Package: TFNM Bin\\Stock.dll\nClass: CPlayer\n");
  const std::string strCopy = "mkdir -p '" + streamtest::InstallDir() + "Bin' && cp '" ZE_TEST_BINARY_DIR
                              "/Tests/libLoaderProbe.so' '" + streamtest::InstallDir() + "Bin/libStock.so'";
  ASSERT_EQ(system(strCopy.c_str()), 0);
  // a mesh file without levels of detail: "MESH", version 12, no LODs
  WriteInstallFile("Res/a.bm", std::string("MESH\x0c\0\0\0\0\0\0\0", 12));
  // a skeleton without levels of detail and a set without animations: chunk ID, version, count 0
  WriteInstallFile("Res/a.bs", std::string("SKEL\x06\0\0\0\0\0\0\0", 12));
  WriteInstallFile("Res/a.ba", std::string("ANIM\x0e\0\0\0\0\0\0\0", 12));
  // a shader definition names two functions of a library, which are looked up and never called
  WriteInstallFile("Res/a.sha", "Package: TFNM Bin\\Stock.dll\nName: Imm_DeleteDevice\nInfo: immUnloadFile\n");

  struct Row { const char *strStock; BOOL bKept; BOOL bFreedLater; };
  std::vector<Row> arows;
  auto run = [&](const char *strStock, auto *pStock, const char *strFile) {
    Row r{strStock, FALSE, FALSE};
    ReleaseLastUse(pStock, strFile, r.bKept, r.bFreedLater);
    arows.push_back(r);
  };
  run("anim", _pAnimStock, "Res/a.ani");
  run("texture", _pTextureStock, "Res/a.tex");
  run("sound", _pSoundStock, "Res/a.wav");
  run("model", _pModelStock, "Res/a.mdl");
  run("entity class", _pEntityClassStock, "Res/a.ecl");
  run("mesh", _pMeshStock, "Res/a.bm");
  run("skeleton", _pSkeletonStock, "Res/a.bs");
  run("anim set", _pAnimSetStock, "Res/a.ba");
  run("shader", _pShaderStock, "Res/a.sha");

  const BOOL abKept[] = {TRUE, TRUE, TRUE, TRUE, TRUE, FALSE, FALSE, FALSE, FALSE};
  ASSERT_EQ(arows.size(), 9u);
  for (size_t i = 0; i < arows.size(); i++) {
    SCOPED_TRACE(arows[i].strStock);
    EXPECT_EQ(arows[i].bKept, abKept[i]);
    EXPECT_TRUE(arows[i].bFreedLater);
  }
}

TEST_F(StockTest, FreeUnusedDeletesWhatADeletedObjectReleasedInTheSameCall)
{
  WriteFake("Fake/Base.fak", 10);
  WriteFake("Fake/Effect.fak", 20);
  CFakeRes *pfrBase = _pFakeStock->Obtain_t(Fnm("Fake/Base.fak"));
  CFakeRes *pfrEffect = _pFakeStock->Obtain_t(Fnm("Fake/Effect.fak"));
  pfrBase->fr_bAutoFreed = FALSE;     // so that only FreeUnused deletes it
  pfrEffect->fr_pfrHeld = pfrBase;    // the effect holds the base's only use
  pfrEffect->MarkUnused();            // and nobody holds the effect
  EXPECT_EQ(_pFakeStock->GetUsedCount(), 1);
  _pFakeStock->FreeUnused();
  EXPECT_EQ(_pFakeStock->GetTotalCount(), 0);
  EXPECT_EQ(_ctFakeDeleted, 2);
}

TEST_F(StockTest, ReleaseWithoutUsersChangesNothingAndForeignObjectsAreNotDeleted)
{
  WriteFake("Fake/Once.fak", 10);
  CFakeRes *pfr = _pFakeStock->Obtain_t(Fnm("Fake/Once.fak"));
  pfr->MarkUnused();                  // a user that went without releasing
  _pFakeStock->Release(pfr);
  EXPECT_EQ(pfr->GetUsedCount(), 0);
  EXPECT_EQ(_pFakeStock->GetTotalCount(), 1);
  EXPECT_EQ(_ctFakeDeleted, 0);

  // an object of the same name that the stock does not hold stays alive
  CFakeRes frForeign;
  frForeign.ser_FileName = Fnm("Fake/Once.fak");
  frForeign.MarkUsed();
  _pFakeStock->Release(&frForeign);
  EXPECT_EQ(_ctFakeDeleted, 0);
  EXPECT_EQ(_pFakeStock->GetTotalCount(), 1);
  EXPECT_EQ(_pFakeStock->st_ntObjects.Find(Fnm("Fake/Once.fak")), pfr);
}

TEST_F(StockTest, DestructorDeletesOnlyUnusedObjects)
{
  WriteFake("Fake/Kept.fak", 1);
  WriteFake("Fake/Gone.fak", 1);
  CFakeRes *pfrKept = _pFakeStock->Obtain_t(Fnm("Fake/Kept.fak"));
  _pFakeStock->Obtain_t(Fnm("Fake/Gone.fak"))->MarkUnused();
  delete _pFakeStock;
  _pFakeStock = NULL;
  EXPECT_EQ(_ctFakeDeleted, 1);
  EXPECT_EQ(pfrKept->GetUsedCount(), 1);
  delete pfrKept;
}

TEST_F(StockTest, UsedMemoryAndDumpLines)
{
  EXPECT_EQ(_pFakeStock->CalculateUsedMemory(), 0);
  WriteFake("a.tex", 1536);
  WriteFake("b.tex", 100);
  CFakeRes *pfrA = _pFakeStock->Obtain_t(Fnm("a.tex"));
  CFakeRes *pfrB = _pFakeStock->Obtain_t(Fnm("b.tex"));
  _pFakeStock->Obtain_t(Fnm("b.tex"));
  EXPECT_EQ(_pFakeStock->CalculateUsedMemory(), 1636);
  {
    CTMemoryStream strm;
    _pFakeStock->DumpMemoryUsage_t(strm);
    EXPECT_EQ(MemoryStreamData(strm), "    1.5k a.tex(1) fake\r\n    0.1k b.tex(2) fake\r\n");
  }
  // a size that cannot be told ends the report
  pfrB->fr_slMemory = -1;
  EXPECT_EQ(_pFakeStock->CalculateUsedMemory(), -1);
  CTMemoryStream strm;
  _pFakeStock->DumpMemoryUsage_t(strm);
  EXPECT_EQ(MemoryStreamData(strm), "    1.5k a.tex(1) fake\r\nError!\r\n");
  _pFakeStock->Release(pfrA);
  _pFakeStock->Release(pfrB);
  _pFakeStock->Release(pfrB);
}

TEST_F(StockTest, ReleasesAfterTheStockIsGoneDoNothing)
{
  WriteInstallFile("Textures/Late.tex", TextureBytes({{"A", 0.1f, {0}}}));
  CTextureObject *pto = new CTextureObject;
  pto->SetData_t(Fnm("Textures/Late.tex"));
  CTextureData *ptd = pto->GetData();
  CStock_CTextureData *pStock = _pTextureStock;
  _pTextureStock = NULL;    // shut-down deleted the stocks before this user went
  delete pto;
  _pTextureStock = pStock;
  EXPECT_EQ(ptd->GetUsedCount(), 1);
  _pTextureStock->Release(ptd);
  _pTextureStock->FreeUnused();
}
