// The tactics holder and changer: their records, a holder's activation and its pause, and a
// changer that writes its tactic into a holder after the level's first tenth of a second.

#include "../Support/GameSession.h"

#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Felmor/World/Global.h>

using namespace felmortest;

namespace {

ULONG TH(INDEX n) { return (235UL << 8) + n; }
ULONG TC(INDEX n) { return (236UL << 8) + n; }

class TacticsTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
  }
  CEntity *Started(const char *strClass)
  {
    CEntity *pen = Create(strClass);
    pen->Initialize(EVoid());
    return pen;
  }
};

std::string ComponentFile(CEntity *pen, ULONG ulID)
{
  CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  for (INDEX i = 0; i < dec.dec_ctComponents; i++) {
    if (dec.dec_aecComponents[i].ec_slID == (SLONG)ulID) {
      return dec.dec_aecComponents[i].ec_fnmComponent.str_String;
    }
  }
  return "";
}

TEST_F(TacticsTest, ClassRecords)
{
  using P = CEntityProperty;
  CEntity *penHolder = Create("TacticsHolder");
  CDLLEntityClass &decHolder = *penHolder->en_pecClass->ecl_pdecDLLClass;
  EXPECT_EQ(decHolder.dec_iID, 235);
  EXPECT_STREQ(decHolder.dec_strThumbnail, "Thumbnails\\TacticsHolder.tbn");
  EXPECT_EQ(decHolder.dec_pdecBase, &CRationalEntity_DLLClass);
  EXPECT_EQ(decHolder.dec_ctHandlers, 7);
  EXPECT_EQ(ComponentFile(penHolder, TH(1)), "ModelsMP/Editor/TacticsHolder.mdl");
  EXPECT_EQ(ComponentFile(penHolder, TH(2)), "ModelsMP/Editor/TacticsHolder.tex");
  const std::vector<PropertyRow> aRows = {
    {0x01, P::EPT_STRING, "Name", 'N'},        {0x02, P::EPT_STRING, "", 0},
    {0x0A, P::EPT_ENUM, "Type", 'Y'},          {0x0B, P::EPT_FLOAT, "Parameter 1", 'D'},
    {0x0C, P::EPT_FLOAT, "Parameter 2", 'F'},  {0x0D, P::EPT_FLOAT, "Parameter 3", 'G'},
    {0x0E, P::EPT_FLOAT, "Parameter 4", 'H'},  {0x0F, P::EPT_FLOAT, "Parameter 5", 'J'},
  };
  std::vector<PropertyRow> aHolder = aRows;
  aHolder.push_back({0x14, P::EPT_FLOAT, "", 0});
  ExpectPropertyTable(penHolder, aHolder);
  EXPECT_STREQ(penHolder->GetName().str_String, "TacticsHolder");
  EXPECT_TRUE(penHolder->IsTargetable());
  Property<CTString>(penHolder, TH(2)) = "holds";
  EXPECT_STREQ(penHolder->GetDescription().str_String, "holds");
  const CEntityPropertyEnumType *pepet = PropertyForID(penHolder, TH(0x0A))->ep_pepetEnumType;
  ASSERT_NE(pepet, nullptr);
  ASSERT_EQ(pepet->epet_ctValues, 4);
  const char *astrTypes[] = {"None", "Damp angle strafe", "Parallel random distance", "Static random V distance"};
  for (INDEX i = 0; i < 4; i++) {
    EXPECT_EQ(pepet->epet_aepevValues[i].epev_iValue, i);
    EXPECT_STREQ(pepet->epet_aepevValues[i].epev_strName, astrTypes[i]);
  }

  CEntity *penChanger = Create("TacticsChanger");
  CDLLEntityClass &decChanger = *penChanger->en_pecClass->ecl_pdecDLLClass;
  EXPECT_EQ(decChanger.dec_iID, 236);
  EXPECT_STREQ(decChanger.dec_strThumbnail, "Thumbnails\\TacticsChanger.tbn");
  EXPECT_EQ(decChanger.dec_ctHandlers, 9);
  EXPECT_EQ(ComponentFile(penChanger, TC(1)), "ModelsMP/Editor/TacticsChanger.mdl");
  EXPECT_EQ(ComponentFile(penChanger, TC(2)), "ModelsMP/Editor/TacticsChanger.tex");
  std::vector<PropertyRow> aChanger = aRows;
  aChanger.push_back({0x12, P::EPT_ENTITYPTR, "Tactics holder", 'H'});
  ExpectPropertyTable(penChanger, aChanger);
  EXPECT_STREQ(penChanger->GetName().str_String, "TacticsChanger");
  // only a holder of that very class may be its holder
  EXPECT_EQ(TargetAnswers(penChanger, PropertyForID(penChanger, TC(0x12))->ep_slOffset, Probe(), "TacticsHolder"),
            std::vector<BOOL>({TRUE, FALSE, FALSE, FALSE}));
}

// A trigger activates the holder; what arrives in the next 0.1 s is lost.
TEST_F(TacticsTest, HolderActivatesOnceInATenth)
{
  CEntity *pth = Started("TacticsHolder");
  FLOAT &tmActivation = Property<FLOAT>(pth, TH(0x14));
  EXPECT_EQ(tmActivation, 0.0f);
  Ticks(2);
  Send(pth, ETrigger());
  Tick();
  const FLOAT tmFirst = tmActivation;
  EXPECT_GT(tmFirst, 0.0f);
  Send(pth, ETrigger());
  Tick();
  EXPECT_EQ(tmActivation, tmFirst);
  Ticks(3);
  Send(pth, ETrigger());
  Tick();
  EXPECT_GT(tmActivation, tmFirst);
}

// A changer copies type and parameters and activates the holder, even when nothing changes;
// the last of two changers wins; without a holder, or aimed at something else, nothing changes.
TEST_F(TacticsTest, ChangersWriteTheirTacticIntoTheHolder)
{
  CEntity *pth = Started("TacticsHolder");
  FLOAT &tmActivation = Property<FLOAT>(pth, TH(0x14));
  // type and parameters 1 to 5 of a changer (in its own numbers) and of the holder
  auto Changer = [&](INDEX iType, FLOAT fBase, CEntity *penHolder) {
    CEntity *ptc = Create("TacticsChanger");
    Property<INDEX>(ptc, TC(0x0A)) = iType;
    for (INDEX i = 0; i < 5; i++) {
      Property<FLOAT>(ptc, TC(0x0B + i)) = fBase + i + 1;
    }
    Property<CEntityPointer>(ptc, TC(0x12)) = penHolder;
    ptc->Initialize(EVoid());
    return ptc;
  };
  auto ExpectTactic = [&](INDEX iType, FLOAT fBase) {
    EXPECT_EQ(Property<INDEX>(pth, TH(0x0A)), iType);
    for (INDEX i = 0; i < 5; i++) {
      EXPECT_EQ(Property<FLOAT>(pth, TH(0x0B + i)), fBase == 0.0f ? 0.0f : fBase + i + 1) << i;
    }
  };
  CEntity *ptc1 = Changer(2, 10.0f, pth);
  CEntity *ptc2 = Changer(3, 20.0f, pth);
  CEntity *ptcNone = Changer(1, 30.0f, nullptr);
  CEntity *ptcProbe = Changer(1, 40.0f, Probe());
  // lost in the level's first tenth of a second
  Send(ptc1, ETrigger());
  Tick();
  EXPECT_EQ(tmActivation, 0.0f);
  ExpectTactic(0, 0.0f);
  Ticks(2);
  Send(ptc1, ETrigger());
  Tick();
  ExpectTactic(2, 10.0f);
  FLOAT tmLast = tmActivation;
  EXPECT_EQ(tmLast, _pTimer->CurrentTick());
  Send(ptc2, ETrigger());
  Tick();
  ExpectTactic(3, 20.0f);
  EXPECT_GT(tmActivation, tmLast);
  // the same values again still activate
  Ticks(2);
  tmLast = tmActivation;
  Send(ptc2, ETrigger());
  Tick();
  ExpectTactic(3, 20.0f);
  EXPECT_GT(tmActivation, tmLast);
  tmLast = tmActivation;
  Ticks(2);
  Send(ptcNone, ETrigger());
  Send(ptcProbe, ETrigger());
  Tick();
  ExpectTactic(3, 20.0f);
  EXPECT_EQ(tmActivation, tmLast);
}

}  // namespace
