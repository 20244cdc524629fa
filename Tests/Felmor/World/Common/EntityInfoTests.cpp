// The standard body records and the damage table by body material.

#include <Felmor/World/Common/Common.h>

#include <gtest/gtest.h>

namespace {

TEST(EntityInfoTest, StandardRecordsHoldOnlyTheirBody)
{
  EXPECT_EQ(GetStdEntityInfo((EntityInfoBodyType)0), nullptr);
  EXPECT_EQ(GetStdEntityInfo((EntityInfoBodyType)11), nullptr);
  EXPECT_EQ(GetStdEntityInfo((EntityInfoBodyType)15), nullptr);   // the largest the type holds
  EXPECT_EQ(GetStdEntityInfo(EIBT_METAL), &eiMetal);
  EXPECT_EQ(GetStdEntityInfo(EIBT_FLESH), &eiFlesh);
  EXPECT_EQ(GetStdEntityInfo(EIBT_ICE), &eiIce);
  for (INDEX iBody = EIBT_FLESH; iBody <= EIBT_ICE; iBody++) {
    const EntityInfo *pei = GetStdEntityInfo((EntityInfoBodyType)iBody);
    ASSERT_NE(pei, nullptr) << iBody;
    EXPECT_EQ(pei->Eeibt, iBody);
    EXPECT_EQ(pei->fMass, 0.0f) << iBody;
    EXPECT_EQ(pei->vSourceCenter, FLOAT3D(0, 0, 0)) << iBody;
    EXPECT_EQ(pei->vTargetCenter, FLOAT3D(0, 0, 0)) << iBody;
  }
}

// Rows of bodies 0 to 11; columns of the damage types that differ by body, and three that do not.
TEST(EntityInfoTest, DamageStrengthIsTheTable)
{
  const DamageType admt[] = {DMT_CLOSERANGE, DMT_DROWNING, DMT_BURNING, DMT_FREEZING, DMT_EXPLOSION, DMT_BULLET, DMT_NONE};
  const FLOAT aaf[][ARRAYCOUNT(admt)] = {
    // close drown burn freeze explosion bullet none
    {1, 1, 1, 1, 1, 1, 1},           // 0: no body
    {1, 1, 1, 1, 1, 1, 1},           // Flesh
    {0, 0, 0, 1, 1, 1, 1},           // Water
    {0, 1, 0, 0, 1, 1, 1},           // Rock
    {0.5f, 1, 0, 1, 1, 1, 1},        // Fire
    {0, 1, 0.5f, 1, 1, 1, 1},        // Air
    {1, 1, 1, 0, 1, 1, 1},           // Bones
    {1, 1, 1, 0, 1, 1, 1},           // Wood
    {0, 1, 0, 0, 1, 1, 1},           // Metal
    {0.5f, 1, 0.5f, 0.5f, 1, 1, 1},  // Robot
    {0.5f, 1, 3, 0, 1, 1, 1},        // Ice
    {1, 1, 1, 1, 1, 1, 1},           // 11: no body
  };
  for (INDEX iBody = 0; iBody < (INDEX)ARRAYCOUNT(aaf); iBody++) {
    for (INDEX iType = 0; iType < (INDEX)ARRAYCOUNT(admt); iType++) {
      EXPECT_EQ(DamageStrength((EntityInfoBodyType)iBody, admt[iType]), aaf[iBody][iType])
        << "body " << iBody << ", damage type " << admt[iType];
    }
  }
}

}  // namespace
