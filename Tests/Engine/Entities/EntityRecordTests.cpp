/*
 * Checks what entity code is built on: event codes and defaults, enum tables, and the class
 * records that list properties and state handlers. The tests on EntityRecordTest create entities
 * in a world and reach the record through en_pecClass, then compare what the record says with what
 * the entity does. The remaining tests need no world: they read static records, or build records
 * by hand to reach a case in isolation. Lookups go from a derived record to its base through
 * dec_pdecBase, so derived entries win.
 */
#include "EntityTestSupport.h"

#include <Engine/Entities/EntityClassRecord.h>

namespace {

using enttest::Create;
using enttest::Property;

// Gives each test its own world. The world is constructed before SetUp runs, so the entity parts
// are started afterwards but before the first Create.
class EntityRecordTest : public ::testing::Test {
protected:
  void SetUp() override { enttest::StartEntityParts(); }
  CWorld m_wo;
};

TEST(EngineEventsTest, CodesAndFieldDefaults)
{
  const struct { SLONG slCode; SLONG slExpected; } aCodes[] = {
    {EInternal().ee_slEvent, 0x50000},        {EVoid().ee_slEvent, 0x50001},
    {EReturn().ee_slEvent, 0x50002},          {EBegin().ee_slEvent, 0x50003},
    {ETimer().ee_slEvent, 0x50004},           {ETouch().ee_slEvent, 0x50005},
    {EPass().ee_slEvent, 0x50006},            {EBlock().ee_slEvent, 0x50007},
    {EWouldFall().ee_slEvent, 0x50008},       {ETeleport().ee_slEvent, 0x50009},
    {EPreLevelChange().ee_slEvent, 0x5000a},  {EPostLevelChange().ee_slEvent, 0x5000b},
    {EFirstWorldBase().ee_slEvent, 0x5000c},  {EDamage().ee_slEvent, 0x5000d},
    {EDeath().ee_slEvent, 0x5000e},           {ETakingBreath().ee_slEvent, 0x5000f},
  };
  for (const auto &c : aCodes) {
    EXPECT_EQ(c.slCode, c.slExpected);
  }
  EDeath eDeath;
  // The event nested in EDeath carries its own code, not the 0x5000e of the event around it.
  EXPECT_EQ(eDeath.eLastDamage.ee_slEvent, 0x5000d);
  ETouch eTouch;
  EXPECT_EQ(eTouch.plCollision, FLOATplane3D(FLOAT3D(0, 1, 0), 0));
  EXPECT_EQ(eDeath.eLastDamage.vDirection, FLOAT3D(0, 1, 0));
  EXPECT_EQ(eDeath.eLastDamage.penInflictor.ep_pen, nullptr);
  EXPECT_EQ(eDeath.eLastDamage.dmtType, 0);
}

TEST(EngineEventsTest, DamageTypeNames)
{
  // Names are looked up by value, not by position: 9999 has a name although the table holds 19
  // values, while 19, which no entry uses, gives an empty string and not NULL.
  EXPECT_EQ(DamageType_enum.epet_ctValues, 19);
  EXPECT_STREQ(DamageType_enum.NameForValue(DMT_EXPLOSION), "Explosion");
  EXPECT_STREQ(DamageType_enum.NameForValue(18), "Chain saw");
  EXPECT_STREQ(DamageType_enum.NameForValue(9999), "no damage");
  EXPECT_STREQ(DamageType_enum.NameForValue(19), "");
}

TEST_F(EntityRecordTest, CopiedEventsHoldTheirOwnReferences)
{
  CEntity *pen = Create(m_wo, "Holder");
  // Creating the entity already leaves references on it, so the checks count relative to this
  // number.
  const INDEX ctBefore = pen->en_ctReferences;
  EDamage eDamage;
  eDamage.penInflictor = pen;
  eDamage.fAmount = 5.0f;
  CEntityEvent *peeCopy = eDamage.MakeCopy();
  // One reference comes from eDamage.penInflictor and one from the copy's own pointer; a bytewise
  // copy would have added just one.
  EXPECT_EQ(pen->en_ctReferences, ctBefore + 2);
  EXPECT_EQ(((EDamage *)peeCopy)->fAmount, 5.0f);
  EXPECT_EQ(peeCopy->ee_slEvent, EVENTCODE_EDamage);
  // Deleting through the base pointer must still run EDamage's destructor, or the copy's reference
  // would stay behind and the next check would see ctBefore + 2.
  delete peeCopy;
  EXPECT_EQ(pen->en_ctReferences, ctBefore + 1);
  eDamage.penInflictor = (CEntity *)NULL;
  EXPECT_EQ(pen->en_ctReferences, ctBefore);
}

TEST_F(EntityRecordTest, PropertiesAreFoundInTheDerivedClassFirst)
{
  CEntity *pen = Create(m_wo, "Derived");
  CDLLEntityClass *pdec = pen->en_pecClass->ecl_pdecDLLClass;
  // both classes name a property "Value"; the search ignores case
  CEntityProperty *pep = pen->PropertyForName(CTString("VALUE"));
  ASSERT_NE(pep, nullptr);
  // A property id is the class number shifted left by 8 plus the property's number: (304 << 8) + 1
  // is 77825 in the derived class, (303 << 8) + 1 is 77569 in its base.
  EXPECT_EQ(pep->ep_ulID, (304u << 8) + 1);
  EXPECT_EQ(pen->PropertyForName(CTString("Log"))->ep_ulID, (303u << 8) + 1);
  EXPECT_EQ(pen->PropertyForName(CTString("Nothing")), nullptr);

  // by id: the base's property is found through the chain, but only with its own type
  EXPECT_EQ(pdec->PropertyForTypeAndID(CEntityProperty::EPT_INDEX, (303u << 8) + 2), pen->PropertyForName(CTString("Log")) + 1);
  // The id alone is not enough. 77570 is found as an index above but gives NULL as a float, and
  // the derived class's own 77825 does the same.
  EXPECT_EQ(pdec->PropertyForTypeAndID(CEntityProperty::EPT_FLOAT, (303u << 8) + 2), nullptr);
  EXPECT_EQ(pdec->PropertyForTypeAndID(CEntityProperty::EPT_FLOAT, (304u << 8) + 1), nullptr);
  EXPECT_EQ(Property<INDEX>(pen, "value"), 2);
}

TEST_F(EntityRecordTest, StatesAndOverrides)
{
  CEntity *pen = Create(m_wo, "Derived");
  CDLLEntityClass *pdec = pen->en_pecClass->ecl_pdecDLLClass;
  CDLLEntityClass *pdecBase = pdec->dec_pdecBase;
  // the derived table: Greet overriding the base's, then Greet2 overriding Greet
  const SLONG slBaseGreet = pdec->dec_aeheHandlers[0].ehe_slBaseState;
  // Row 0 links two states: the base's greet state, which it overrides, and the state that
  // replaces it. The loop below looks for the row that in turn overrides that replacement.
  const SLONG slGreet = pdec->dec_aeheHandlers[0].ehe_slState;
  // Stays -1 if no row overrides slGreet, which the assertion below turns into a failure before
  // the value is used.
  SLONG slGreet2 = -1;
  for (INDEX i = 0; i < pdec->dec_ctHandlers; i++) {
    if (pdec->dec_aeheHandlers[i].ehe_slBaseState == slGreet) {
      slGreet2 = pdec->dec_aeheHandlers[i].ehe_slState;
    }
  }
  // procedures take the event they are declared with: EVoid here
  const SLONG slVoid = EVoid().ee_slEvent;
  ASSERT_NE(pdecBase->HandlerForStateAndEvent(slBaseGreet, slVoid), nullptr);
  ASSERT_NE(slGreet2, -1);

  // Greet is overridden in the derived table, and that override again
  EXPECT_EQ(pdec->GetOverridenState(slBaseGreet), slGreet2);
  // Asked of the base record, the same state maps to itself, because overrides are looked up from
  // the record that is asked and the base knows nothing of the derived table.
  EXPECT_EQ(pdecBase->GetOverridenState(slBaseGreet), slBaseGreet);
  EXPECT_EQ(pdec->GetOverridenState(1), 1);

  // the derived class has no Main: its base's runs, and its jump honours the overrides
  EXPECT_EQ(pdec->HandlerForStateAndEvent(1, slVoid), pdecBase->HandlerForStateAndEvent(1, slVoid));
  // Starts the entity in the inherited Main. Its jump names the base's greet state, yet the log
  // shows greet2, the end of the chain checked above.
  pen->Initialize(EVoid());
  EXPECT_EQ(enttest::Log(pen), "base main;derived greet2;");

  // State 1 has a handler with an empty name, so an empty result differs from an unknown state,
  // which gives a fixed text.
  EXPECT_STREQ(pdec->HandlerNameForState(1), "");
  EXPECT_STREQ(pdec->HandlerNameForState(0x7FFF0000), "no handler!?");
  EXPECT_EQ(pdec->HandlerForStateAndEvent(0x7FFF0000, 0), nullptr);
}

TEST_F(EntityRecordTest, ClassTests)
{
  CEntity *penDerived = Create(m_wo, "Derived");
  CEntity *penBase = Create(m_wo, "Base");
  CEntity *penOther = Create(m_wo, "Derived");
  // IsOfClass compares the exact class name with case and ignores bases; IsDerivedFromClass also
  // climbs to the bases, but never down from base to derived.
  EXPECT_TRUE(IsOfClass(penDerived, "ZDerived"));
  EXPECT_FALSE(IsOfClass(penDerived, "zderived"));
  EXPECT_FALSE(IsOfClass(penDerived, "ZBase"));
  EXPECT_TRUE(IsDerivedFromClass(penDerived, "ZBase"));
  EXPECT_FALSE(IsDerivedFromClass(penBase, "ZDerived"));
  EXPECT_TRUE(IsOfSameClass(penDerived, penOther));
  EXPECT_FALSE(IsOfSameClass(penDerived, penBase));
  // A NULL entity or a NULL name answers FALSE, so callers may ask without checking first.
  EXPECT_FALSE(IsOfClass(NULL, "ZBase"));
  EXPECT_FALSE(IsOfClass(penBase, NULL));
  EXPECT_FALSE(IsDerivedFromClass(NULL, "ZBase"));
  EXPECT_FALSE(IsOfSameClass(NULL, penBase));
}

TEST_F(EntityRecordTest, PropertiesStartAtTheirDefaults)
{
  CEntity *pen = Create(m_wo, "Everything");
  EXPECT_EQ(Property<INDEX>(pen, "Shape"), 3);
  EXPECT_EQ(Property<ULONG>(pen, "Shapes"), 0x9u);
  EXPECT_STREQ(Property<CTString>(pen, "Name").str_String, "thing");
  EXPECT_STREQ(Property<CTFileName>(pen, "File").str_String, "Models\\ZTest\\Box.mdl");
  EXPECT_EQ(Property<COLOR>(pen, "Colour"), 0x11223344u);
  EXPECT_EQ(Property<INDEX>(pen, "Index"), -7);
  EXPECT_EQ(Property<CEntityPointer>(pen, "Other").ep_pen, nullptr);
  EXPECT_EQ(Property<FLOATplane3D>(pen, "Plane"), FLOATplane3D(FLOAT3D(0, 0, 1), 2.0f));
  EXPECT_EQ(Property<CPlacement3D>(pen, "Placement"), CPlacement3D(FLOAT3D(1, 2, 3), ANGLE3D(10, 20, 30)));
  // A sound object has to know the entity that owns it, so its default is the new entity itself
  // and not NULL.
  EXPECT_EQ(Property<CSoundObject>(pen, "Sound").so_penEntity, pen);
  CEntityProperty *pep = pen->PropertyForName(CTString("Shape"));
  EXPECT_EQ(pep->ep_eptType, CEntityProperty::EPT_ENUM);
  EXPECT_STREQ(pep->ep_pepetEnumType->NameForValue(3), "Ball");
  EXPECT_EQ(pep->ep_chShortcut, 'S');
  EXPECT_EQ(pen->PropertyForName(CTString("Animation"))->ep_eptType, CEntityProperty::EPT_ANIMATION);
  EXPECT_EQ(pen->en_pecClass->ecl_pdecDLLClass->dec_ctProperties, 26);
}

// Main keeps the id 1 when it overrides its base's Main: its row maps 1 to 1, which ends the
// mapping instead of being followed for ever.
TEST(EngineRecordsTest, AMainOverridingItsBasesMainMapsToItself)
{
  // A row starts with its state and the state it overrides, -1 for none. The handler pointers can
  // be NULL because only the mapping is asked for and nothing is run.
  CEventHandlerEntry aeheBase[] = {{1, -1, NULL, ""}};
  CEventHandlerEntry aeheDerived[] = {{0x1230000, -1, NULL, ""}, {1, 1, NULL, ""}};
  CDLLEntityClass decBase = {NULL, 0, aeheBase, 1, NULL, 0, "B", "", 0x122, NULL,
                             NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
  // The 2 must match the rows in aeheDerived, and &decBase makes this the derived record, so the
  // search has a base table to go on to.
  CDLLEntityClass decDerived = {NULL, 0, aeheDerived, 2, NULL, 0, "D", "", 0x123, &decBase,
                                NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
  EXPECT_EQ(decDerived.GetOverridenState(1), 1);
  EXPECT_EQ(decDerived.GetOverridenState(0x1230000), 0x1230000);
}

TEST(EngineRecordsTest, BaseClassRecordsAreEmpty)
{
  const struct { CDLLEntityClass *pdec; INDEX iID; } aRecords[] = {
    {&CEntity_DLLClass, 32000}, {&CLiveEntity_DLLClass, 32001}, {&CRationalEntity_DLLClass, 32002},
  };
  for (const auto &r : aRecords) {
    EXPECT_EQ(r.pdec->dec_iID, r.iID);
    // Counts are not negative, so a sum of 0 means that all three are 0.
    EXPECT_EQ(r.pdec->dec_ctProperties + r.pdec->dec_ctHandlers + r.pdec->dec_ctComponents, 0);
    EXPECT_STREQ(r.pdec->dec_strName, "");
    EXPECT_EQ(r.pdec->dec_pdecBase, nullptr);
    EXPECT_EQ(r.pdec->dec_New, nullptr);
    EXPECT_EQ(r.pdec->PropertyForName(CTString("")), nullptr);
  }
}

}  // namespace
