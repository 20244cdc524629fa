// The engine's movable classes built on the movable entity: their records, the collision box
// switch of model entities, the player's base and the physics profile's counts.

#include "MoverTestSupport.h"

#include <cstddef>

namespace {

TEST(MovableClasses, Records)
{
  const struct {
    const CDLLEntityClass *pdec;
    const char *strName;
    INDEX iID;
    const CDLLEntityClass *pdecBase;
    INDEX ctProperties;
    INDEX ctHandlers;
    BOOL bCreates;
  } aRecords[] = {
    {&CMovableModelEntity_DLLClass, "MovableModelEntity", 2, &CMovableEntity_DLLClass, 2, 5, TRUE},
    {&CMovableBrushEntity_DLLClass, "MovableBrushEntity", 3, &CMovableEntity_DLLClass, 0, 1, TRUE},
    {&CPlayerEntity_DLLClass, "PlayerEntity", 4, &CMovableModelEntity_DLLClass, 1, 1, FALSE},
  };
  for (const auto &r : aRecords) {
    SCOPED_TRACE(r.strName);
    EXPECT_STREQ(r.pdec->dec_strName, r.strName);
    EXPECT_STREQ(r.pdec->dec_strThumbnail, "");
    EXPECT_EQ(r.pdec->dec_iID, r.iID);
    EXPECT_EQ(r.pdec->dec_pdecBase, r.pdecBase);
    EXPECT_EQ(r.pdec->dec_ctProperties, r.ctProperties);
    EXPECT_EQ(r.pdec->dec_ctComponents, 0);
    ASSERT_EQ(r.pdec->dec_ctHandlers, r.ctHandlers);
    for (INDEX i = 0; i < r.ctHandlers; i++) {
      EXPECT_EQ(r.pdec->dec_aeheHandlers[i].ehe_slState, (r.iID << 16) + i);
      EXPECT_EQ(r.pdec->dec_aeheHandlers[i].ehe_slBaseState, -1);
    }
    CEntity *pen = r.pdec->dec_New();
    EXPECT_EQ(pen != NULL, r.bCreates);
    delete pen;
  }

  typedef CEntityProperty P;
  const struct { const CDLLEntityClass *pdec; INDEX i; ULONG ulID; P::PropertyType ept; size_t slOffset; } aProperties[] = {
    {&CMovableModelEntity_DLLClass, 0, 0x201, P::EPT_INDEX, offsetof(CMovableModelEntity, en_iCollisionBox)},
    {&CMovableModelEntity_DLLClass, 1, 0x202, P::EPT_INDEX, offsetof(CMovableModelEntity, en_iWantedCollisionBox)},
    {&CPlayerEntity_DLLClass, 0, 0x401, P::EPT_FLOAT, offsetof(CPlayerEntity, en_tmPing)},
  };
  for (const auto &p : aProperties) {
    const CEntityProperty &ep = p.pdec->dec_aepProperties[p.i];
    EXPECT_EQ(ep.ep_ulID, p.ulID);
    EXPECT_EQ(ep.ep_eptType, p.ept);
    EXPECT_EQ(ep.ep_slOffset, SLONG(p.slOffset));
    EXPECT_STREQ(ep.ep_strName, "");
  }
}

}  // namespace
