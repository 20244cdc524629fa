// Text lookup: the marker is skipped, a finished table translates exact texts only.

#include <Engine/Base/Translation_internal.h>

#include <gtest/gtest.h>

namespace {

// What finishing a table does with the pairs read from its files.
void LoadPairs(std::initializer_list<std::pair<const char *, const char *>> apairs)
{
  InitTranslation();
  CTranslationPair *atp = _atpPairs.New((INDEX)apairs.size());
  INDEX i = 0;
  for (const auto &pair : apairs) {
    atp[i].tp_strSrc = pair.first;
    atp[i].tp_strDst = pair.second;
    i++;
  }
  for (INDEX itp = 0; itp < _atpPairs.Count(); itp++) {
    _nttpPairs.Add(&_atpPairs[itp]);
  }
}

TEST(Translation, WithoutATableTheTextAfterTheMarkerComesBack)
{
  const char *str = "ETRSHello";
  EXPECT_EQ(TranslateConst(str), str + 4);
  EXPECT_EQ(Translate(str, 4), str + 4);
  // The marker is not checked, only its length skipped.
  const char *strOther = "XXXXHello";
  EXPECT_EQ(Translate(strOther), strOther + 4);
  // Shorter than the marker: unchanged.
  const char *strShort = "ab";
  EXPECT_EQ(TranslateConst(strShort, 4), strShort);
  const char *strExact = "ETRS";
  EXPECT_STREQ(TranslateConst(strExact, 4), "");
  const char *strTitle = "Warning";
  EXPECT_EQ(TranslateConst(strTitle, 0), strTitle);
  EXPECT_STREQ(TRANS("Yes"), "Yes");
}

TEST(Translation, FinishedTableTranslatesExactTextsOnly)
{
  LoadPairs({{"Hello", "Hallo"}, {"Warning", "Warnung"}, {"Line\n", "Zeile\n"}});
  const struct { const char *str; INDEX iMarker; const char *strExpected; } acases[] = {
    {"ETRSHello", 4, "Hallo"},
    {"ETRShello", 4, "hello"},          // letter case matters
    {"ETRSHello ", 4, "Hello "},
    {"Warning", 0, "Warnung"},          // fixed texts without the marker
    {"ETRSLine\n", 4, "Zeile\n"},
    {"ab", 4, "ab"},
  };
  for (const auto &c : acases) {
    EXPECT_STREQ(Translate(c.str, c.iMarker), c.strExpected) << c.str;
    EXPECT_STREQ(TranslateConst(c.str, c.iMarker), c.strExpected) << c.str;
  }
  // A translation is the pair's own text, not a copy.
  EXPECT_EQ(Translate("ETRSHello"), _atpPairs[0].tp_strDst.str_String);

  InitTranslation();
  EXPECT_EQ(_atpPairs.Count(), 0);
  const char *str = "ETRSHello";
  EXPECT_EQ(Translate(str), str + 4);
}

// Names that differ only in case share a compartment of the table; both are found exactly.
TEST(Translation, TextsDifferingInCaseAreDistinctPairs)
{
  LoadPairs({{"Save", "Speichern"}, {"SAVE", "SPEICHERN"}});
  EXPECT_STREQ(Translate("ETRSSave"), "Speichern");
  EXPECT_STREQ(Translate("ETRSSAVE"), "SPEICHERN");
  EXPECT_STREQ(Translate("ETRSsave"), "save");
  InitTranslation();
}

}  // namespace
