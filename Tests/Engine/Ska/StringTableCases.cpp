// The skeletal string table. The table is process-wide and other cases of the program add names
// to it, so IDs are checked against the entry count a case starts from.

#include <Engine/Ska/StringTable.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

INDEX Count(void)
{
  return _arStringTable.Count();
}

INDEX Get(const std::string &str)
{
  return ska_GetIDFromStringTable(CTString(str.c_str()));
}

std::string Name(INDEX i)
{
  return (const char *)ska_GetStringFromTable(i);
}

TEST(StringTable, EmptyNameAndOutOfRangeIDs)
{
  const INDEX ctBefore = Count();
  EXPECT_EQ(Get(""), -1);
  EXPECT_EQ(ska_FindStringInTable(CTString("")), -1);
  EXPECT_EQ(Count(), ctBefore);
  EXPECT_EQ(Name(-1), "");
  EXPECT_EQ(Name(-7), "");
  EXPECT_EQ(Name(ctBefore), "");
}

TEST(StringTable, NewNamesAreDenseAndCaseIsIgnored)
{
  const INDEX ctBefore = Count();
  EXPECT_EQ(Get("Table_Bone"), ctBefore);
  EXPECT_EQ(Get("TABLE_BONE"), ctBefore);
  EXPECT_EQ(Get("Table_Anim"), ctBefore + 1);
  EXPECT_EQ(Get("table_bone"), ctBefore);
  EXPECT_EQ(Count(), ctBefore + 2);
  // the first spelling is kept
  EXPECT_EQ(Name(ctBefore), "Table_Bone");
  EXPECT_EQ(_arStringTable[ctBefore + 1].st_iNumber, ctBefore + 2);

  // finding never adds; the next ID handed out is still the next free one
  EXPECT_EQ(ska_FindStringInTable(CTString("Table_Unknown")), -1);
  EXPECT_EQ(Count(), ctBefore + 2);
  EXPECT_EQ(ska_FindStringInTable(CTString("TABLE_ANIM")), ctBefore + 1);
  EXPECT_EQ(Get("Table_Unknown"), ctBefore + 2);
}

TEST(StringTable, GrowsBy256AndKeepsEveryID)
{
  // the table is filled to its first 256 entries, whatever other cases left in it
  ASSERT_LE(Count(), 256);
  std::vector<std::pair<INDEX, std::string>> aNames;
  for (INDEX i = 0; Count() < 256; i++) {
    const std::string str = "Grow_" + std::to_string(i);
    aNames.push_back({Get(str), str});
  }
  EXPECT_EQ(_arStringTable.sa_ctElements, 256);
  EXPECT_EQ(Get("Grow_257th"), 256);
  EXPECT_EQ(_arStringTable.sa_ctElements, 512);
  for (const auto &n : aNames) {
    EXPECT_EQ(Name(n.first), n.second);
    EXPECT_EQ(Get(n.second), n.first);
  }
  EXPECT_EQ(Name(256), "Grow_257th");
}

TEST(StringTable, AddIndexToTableAddsASecondEntry)
{
  const INDEX iFirst = Get("Table_Twice");
  const INDEX ctBefore = Count();
  EXPECT_EQ(AddIndexToTable(CTString("Table_Twice")), ctBefore);
  EXPECT_EQ(Count(), ctBefore + 1);
  EXPECT_EQ(Name(ctBefore), "Table_Twice");
  EXPECT_EQ(Get("Table_Twice"), iFirst);
  EXPECT_EQ(ska_FindStringInTable(CTString("TABLE_TWICE")), iFirst);
}

}  // namespace
