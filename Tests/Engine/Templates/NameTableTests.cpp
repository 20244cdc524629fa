/*
 * Checks a hash table that stores pointers to named elements in a flat slot array, divided into
 * compartments of equal size. The hash modulo the compartment count picks the compartment, and the
 * slots inside it are searched in order. When a compartment has no free slot, the slots per
 * compartment grow by the slot step throughout the table. Find and Remove go by key rather than by
 * address, and SetAllocationParameters gives the table its slots before the first Add. The helpers
 * recompute compartments and positions so the tests can provoke collisions and see where an
 * element landed.
 */
#include <Engine/Templates/NameTable.h>
#include <Engine/Base/Translation_internal.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Stand-ins that carry their keys where the real elements do, filed under the real tables'
// key rules.
struct CResource {  // a stocked resource: its file name through GetName()
  CTString res_strName;
  explicit CResource(const char *str) : res_strName(str) {}
  const CTString &GetName(void) const { return res_strName; }
};
struct CFileNameItem : public CTString {  // a file name is its own key
  explicit CFileNameItem(const char *str) : CTString(str) {}
};
struct CCRCItem {  // a CRC entry: its file's name
  CTString crce_fnmFile;
  explicit CCRCItem(const char *str) : crce_fnmFile(str) {}
};

typedef CNameTable<CResource> CResourceTable;
typedef CNameTable<CFileNameItem, CNameTableKey<CTFileName> > CFileNameTable;
typedef CNameTable<CCRCItem, CNameTableKey<CCRCEntry> > CCRCTable;

static INDEX CompartmentOf(const char *strName, INDEX ctCompartments)
{
  // ULONG keeps the remainder unsigned, so hashes above the signed range still give 0 to
  // ctCompartments - 1; the count must not be 0.
  return (INDEX)(CTString(strName).GetHash() % (ULONG)ctCompartments);
}

// Names whose hashes fall into the same compartment of 100 as the first one.
static std::vector<std::string> NamesInOneCompartment(INDEX ct)
{
  std::vector<std::string> astr;
  const INDEX iComp = CompartmentOf("Textures\\Name0.tex", 100);
  // Name0 matches itself, so it comes first; the loop has no other limit than finding ct names.
  for (INDEX i = 0; (INDEX)astr.size() < ct; i++) {
    std::string str = "Textures\\Name" + std::to_string(i) + ".tex";
    if (CompartmentOf(str.c_str(), 100) == iComp) {
      astr.push_back(str);
    }
  }
  return astr;
}

// Position of an element inside its compartment, or -1 when it is in no slot.
template<class Table, class Type>
static INDEX PositionOf(Table &nt, Type *pt)
{
  for (INDEX i = 0; i < nt.nt_asSlots.Count(); i++) {
    if (nt.nt_asSlots[i].nts_ptElement == pt) {
      // Slot 12 with 5 slots per compartment is compartment 2, position 2.
      return i % nt.nt_ctSlotsPerCompartment;
    }
  }
  return -1;
}

TEST(NameTable, UnsetTableFindsNothing)
{
  CResourceTable nt;
  EXPECT_EQ(nt.Find("anything"), nullptr);
  EXPECT_EQ(nt.FindSlot(0, "anything"), nullptr);
  CResource res("Models\\A.mdl");
  nt.Remove(&res);  // nothing to free
  nt.SetAllocationParameters(50, 2, 2);
  nt.Add(&res);
  nt.Clear();
  EXPECT_EQ(nt.Find("Models\\A.mdl"), nullptr);
  // Clear drops the compartment layout as well as the slots, unlike Reset.
  EXPECT_EQ(nt.nt_asSlots.Count(), 0);
  EXPECT_EQ(nt.nt_ctCompartments, 0);
  EXPECT_EQ(nt.nt_ctSlotsPerCompartment, 0);
  EXPECT_EQ(nt.nt_ctSlotStep, 0);
}

TEST(NameTable, FullCompartmentExpandsEveryCompartmentAndKeepsPositions)
{
  std::vector<std::string> astr = NamesInOneCompartment(6);
  // Filled completely before any address is taken, since a growing vector moves its elements and
  // the table keeps pointers to them.
  std::vector<CResource> ares;
  for (const std::string &str : astr) {
    ares.emplace_back(str.c_str());
  }
  CResource resElsewhere("Sounds\\Other.wav");
  ASSERT_NE(CompartmentOf("Sounds\\Other.wav", 100), CompartmentOf(astr[0].c_str(), 100));

  CResourceTable nt;
  nt.SetAllocationParameters(100, 5, 5);
  EXPECT_EQ(nt.nt_asSlots.Count(), 500);
  nt.Add(&resElsewhere);
  for (INDEX i = 0; i < 5; i++) {
    nt.Add(&ares[i]);
  }
  EXPECT_EQ(nt.nt_asSlots.Count(), 500);
  // The sixth name finds its compartment's five slots taken: 5 + 5 = 10 slots in each of 100
  // compartments make 1000.
  nt.Add(&ares[5]);
  EXPECT_EQ(nt.nt_ctSlotsPerCompartment, 10);
  EXPECT_EQ(nt.nt_asSlots.Count(), 1000);
  for (INDEX i = 0; i < 6; i++) {
    EXPECT_EQ(PositionOf(nt, &ares[i]), i);
    EXPECT_EQ(nt.Find(astr[i].c_str()), &ares[i]);
  }
  // Its slot number may change with the wider compartments, but its position within the
  // compartment does not.
  EXPECT_EQ(PositionOf(nt, &resElsewhere), 0);
  EXPECT_EQ(nt.Find("Sounds\\Other.wav"), &resElsewhere);
}

TEST(NameTable, EveryTableButTheTranslationTableIgnoresCase)
{
  CResource res("Textures\\Wall.tex");
  CFileNameItem fnm("Textures\\Wall.tex");
  CCRCItem crce("Textures\\Wall.tex");
  CTranslationPair tp;
  tp.tp_strSrc = "Textures\\Wall.tex";
  CResourceTable ntRes;
  CFileNameTable ntFnm;
  CCRCTable ntCRC;
  CNameTable_CTranslationPair ntPair;
  ntRes.SetAllocationParameters(50, 2, 2);
  ntFnm.SetAllocationParameters(100, 5, 5);
  ntCRC.SetAllocationParameters(50, 10, 10);
  ntPair.SetAllocationParameters(100, 5, 5);
  ntRes.Add(&res);
  ntFnm.Add(&fnm);
  ntCRC.Add(&crce);
  ntPair.Add(&tp);

  const char *strOtherCase = "TEXTURES\\wall.TEX";
  EXPECT_EQ(ntRes.Find(strOtherCase), &res);
  EXPECT_EQ(ntFnm.Find(strOtherCase), &fnm);
  EXPECT_EQ(ntCRC.Find(strOtherCase), &crce);
  // The search reaches the right compartment, but this table's exact comparison rejects the
  // differing case.
  EXPECT_EQ(ntPair.Find(strOtherCase), nullptr);
  EXPECT_EQ(ntPair.Find("Textures\\Wall.tex"), &tp);

  // a pair that differs only in case shares the compartment but stays a different text
  CTranslationPair tpUpper;
  tpUpper.tp_strSrc = "TEXTURES\\WALL.TEX";
  ntPair.Add(&tpUpper);
  EXPECT_EQ(ntPair.Find("TEXTURES\\WALL.TEX"), &tpUpper);
  EXPECT_EQ(ntPair.Find("Textures\\Wall.tex"), &tp);
  // Removal must match case exactly too, or it could free the slot of tp, which comes first in the
  // compartment.
  ntPair.Remove(&tpUpper);
  EXPECT_EQ(ntPair.Find("Textures\\Wall.tex"), &tp);
}

TEST(NameTable, FreedSlotIsAHoleUntilTheNextAddIntoItsCompartment)
{
  std::vector<std::string> astr = NamesInOneCompartment(4);
  std::vector<CResource> ares;
  for (const std::string &str : astr) {
    ares.emplace_back(str.c_str());
  }
  CResourceTable nt;
  nt.SetAllocationParameters(100, 5, 5);
  for (INDEX i = 0; i < 3; i++) {
    nt.Add(&ares[i]);
  }
  nt.Remove(&ares[1]);
  EXPECT_EQ(nt.Find(astr[1].c_str()), nullptr);
  EXPECT_EQ(nt.Find(astr[2].c_str()), &ares[2]);  // the search passes the hole
  // The add takes the lowest free slot, the hole at 1, rather than position 3 after the last
  // entry.
  nt.Add(&ares[3]);
  EXPECT_EQ(PositionOf(nt, &ares[3]), 1);
  EXPECT_EQ(PositionOf(nt, &ares[2]), 2);

  CResource resStranger("Never\\Added.tex");
  nt.Remove(&resStranger);
  for (INDEX i : {0, 2, 3}) {
    EXPECT_EQ(nt.Find(astr[i].c_str()), &ares[i]);
  }
}

TEST(NameTable, EqualKeysAreBothStoredAndTheLowerOneAnswers)
{
  // The names differ only in case, so this table sees one key and puts both in the same
  // compartment.
  CResource resFirst("Models\\Twin.mdl"), resSecond("MODELS\\TWIN.MDL");
  CResourceTable nt;
  nt.SetAllocationParameters(50, 2, 2);
  nt.Add(&resFirst);
  nt.Add(&resSecond);
  EXPECT_EQ(PositionOf(nt, &resFirst), 0);
  EXPECT_EQ(PositionOf(nt, &resSecond), 1);
  EXPECT_EQ(nt.Find("models\\twin.mdl"), &resFirst);
  nt.Remove(&resSecond);  // by key: the lower slot is freed, whichever was passed
  EXPECT_EQ(PositionOf(nt, &resFirst), -1);
  EXPECT_EQ(nt.Find("models\\twin.mdl"), &resSecond);
}

TEST(NameTable, ResetEmptiesAndKeepsCapacity)
{
  CResource resA("A"), resB("B");
  CResourceTable nt;
  nt.SetAllocationParameters(50, 2, 2);
  nt.Add(&resA);
  nt.Add(&resB);
  nt.Reset();
  EXPECT_EQ(nt.Find("A"), nullptr);
  EXPECT_EQ(nt.Find("B"), nullptr);
  // 50 compartments of 2 slots remain allocated, although the entries are gone.
  EXPECT_EQ(nt.nt_asSlots.Count(), 100);
  EXPECT_EQ(nt.nt_ctSlotsPerCompartment, 2);
}

TEST(NameTable, TopHashFallsIntoAnUnsignedCompartment)
{
  // the single byte 0xFF adds -1 to a hash of 0: 4294967295, compartment 95 of 100
  CResource res("\xFF");
  ASSERT_EQ(res.GetName().GetHash(), 4294967295u);
  CResourceTable nt;
  nt.SetAllocationParameters(100, 5, 5);
  nt.Add(&res);
  // Compartment 95 starts at slot 475; a signed hash of -1 would leave remainder -1 and point
  // before the array.
  EXPECT_EQ(nt.nt_asSlots[95 * 5].nts_ptElement, &res);
  EXPECT_EQ(nt.nt_asSlots[95 * 5].nts_ulHash, 4294967295u);
  EXPECT_EQ(nt.Find("\xFF"), &res);
  EXPECT_EQ(nt.FindSlot(4294967295u, "\xFF"), &nt.nt_asSlots[95 * 5]);
}
