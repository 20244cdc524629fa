// The ejected shells (R2): thrown from their creation placement in a hall, gone after their time;
// an unknown kind ends at once.

#include "../Support/GameSession.h"

#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Weapons/PlayerWeaponsEffects.h>

using namespace felmortest;

namespace {

class ShellTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    Hall(FLOATaabbox3D(FLOAT3D(-20, 0, -20), FLOAT3D(20, 10, 20)));
  }
  // Held, so that it can be looked at after it has gone.
  CEntityPointer Eject(INDEX iType)
  {
    CEntityPointer pen = Create("PlayerWeaponsEffects", CPlacement3D(FLOAT3D(0, 5, 0), ANGLE3D(0, 0, 0)));
    EWeaponEffectInit ewei;
    ewei.penOwner = NULL;
    ewei.wetEffect = (WeaponEffectType)iType;
    pen->Initialize(ewei);
    return pen;
  }
};

TEST_F(ShellTest, ShellsFlyAndGoAfterTheirTime)
{
  const struct {
    INDEX iType;
    FLOAT tmLife;
  } acases[] = {{WET_SHOTGUNSHELL, 1.5f}, {WET_MACHINEGUNSHELL, 0.5f}};
  for (const auto &c : acases) {
    CEntityPointer pen = Eject(c.iType);
    CMovableEntity *pme = (CMovableEntity *)(CEntity *)pen;
    ASSERT_FALSE(pen->GetFlags() & ENF_DELETED) << c.iType;
    EXPECT_EQ(pen->GetRenderType(), CEntity::RT_MODEL);
    EXPECT_EQ(pen->GetPhysicsFlags(), 0x60000202u);
    EXPECT_EQ(pen->GetCollisionFlags(), 0x10420u);
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(0.5f, 0.5f, 0.5f));
    EXPECT_NE(pen->GetFlags() & ENF_TRANSPARENTTORAYS, 0u);
    // right, up and forward in its own frame
    const FLOAT3D v = pme->en_vCurrentTranslation;
    EXPECT_TRUE(v(1) >= 2.0f && v(1) <= 3.0f) << v(1);
    EXPECT_TRUE(v(2) >= 5.0f && v(2) <= 6.0f) << v(2);
    EXPECT_TRUE(v(3) <= -2.0f && v(3) >= -3.0f) << v(3);
    const FLOAT tmStart = _pTimer->CurrentTick();
    INDEX ct = 0;
    while (!(pen->GetFlags() & ENF_DELETED) && ct < 100) {
      Tick();
      ct++;
    }
    EXPECT_NEAR(_pTimer->CurrentTick() - tmStart, c.tmLife, 0.051f) << c.iType;
  }
  // the draws differ from shell to shell
  CEntityPointer pen1 = Eject(WET_SHOTGUNSHELL);
  CEntityPointer pen2 = Eject(WET_SHOTGUNSHELL);
  EXPECT_NE(((CMovableEntity &)*pen1).en_vCurrentTranslation, ((CMovableEntity &)*pen2).en_vCurrentTranslation);
}

TEST_F(ShellTest, AnUnknownKindEndsAtOnce)
{
  CEntityPointer pen = Eject(2);
  EXPECT_NE(pen->GetFlags() & ENF_DELETED, 0u);
  Tick();
  EXPECT_TRUE(OfClass("Player Weapons Effects").empty());
}

}  // namespace
