/*
 * Exercises a live world and its entities in memory: numbering, creation, timers, parent links,
 * restarts, destruction and the release of geometry. Most tests build entities in the fixture's
 * own world, change them, then read the world's containers and counters to see what remains. Two
 * conditions are kept apart throughout: an entity leaves the live list when destroyed, but its
 * memory and its ID last until the final reference goes. Predicting, checksum gathering, player
 * slots and the random seed are state outside the world, so a test that changes the first three
 * puts them back before it ends.
 */
#include "EntityTestSupport.h"

#include <Engine/Base/CRCTable.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Terrain/TerrainArchive.h>

#include <vector>

namespace {

using enttest::Create;
using enttest::Log;
using enttest::Property;

// GoogleTest builds a new fixture for each test, so m_wo starts empty and the first entity created
// in it gets ID 1. SetUp runs after m_wo has been constructed.
class WorldTest : public ::testing::Test {
protected:
  void SetUp() override { enttest::StartEntityParts(); }
  CWorld m_wo;

  // The cast is unchecked and relies on the "Machine" class deriving from CRationalEntity, which
  // the timer tests need.
  CRationalEntity *Machine(void) { return (CRationalEntity *)Create(m_wo, "Machine"); }
  // Membership in the live list is a stricter question than EntityFromID, which also finds a
  // destroyed entity that is still referenced.
  BOOL IsLive(CEntity *pen) { return m_wo.wo_cenEntities.IsMember(pen); }
};

TEST_F(WorldTest, FreshWorld)
{
  EXPECT_EQ(m_wo.wo_astSurfaceTypes.Count(), 256);
  const CSurfaceType &st = m_wo.wo_astSurfaceTypes[0];
  // This is the cosine of 45 degrees as a float, compared exactly.
  EXPECT_EQ(st.st_fClimbSlopeCos, 0.70710677f);
  EXPECT_EQ(st.st_tmWalkDamageFrequency, 100.0f);
  EXPECT_EQ(st.st_ulFlags, 0u);
  EXPECT_EQ(m_wo.wo_actContentTypes[255].ct_ulFlags, 5u);
  EXPECT_EQ(m_wo.wo_atbTextureBlendings[0].tb_colMultiply, 0xFFFFFFFFu);
  EXPECT_EQ(m_wo.wo_aetEnvironmentTypes[0].et_fSize, 7.5f);
  EXPECT_EQ(m_wo.wo_baBrushes->ba_pwoWorld, &m_wo);
  EXPECT_EQ(m_wo.wo_taTerrains->tar_pwoWorld, &m_wo);
  EXPECT_EQ(m_wo.wo_colBackground, 0xBFBFBF00u);
  EXPECT_EQ(m_wo.wo_plEditorViewer, CPlacement3D(FLOAT3D(3, 4, 10), ANGLE3D(20, -20, 0)));
}

TEST_F(WorldTest, EntitiesAreNumberedFromOneAfterEveryClear)
{
  CEntity *pen1 = Machine();
  CEntity *pen2 = Create(m_wo, "Holder");
  EXPECT_EQ(pen1->en_ulID, 1u);
  EXPECT_EQ(pen2->en_ulID, 2u);
  EXPECT_EQ(pen2->en_pwoWorld, &m_wo);
  EXPECT_EQ(m_wo.EntityFromID(2), pen2);
  EXPECT_EQ(m_wo.EntityFromID(3), nullptr);
  // Nothing outside the world holds the two entities, so pen1 and pen2 must not be used past this
  // call. Clear also sets the numbering back, which the next creation shows by getting ID 1 rather
  // than 3.
  m_wo.Clear();
  EXPECT_EQ(m_wo.wo_cenAllEntities.Count(), 0);
  EXPECT_EQ(Machine()->en_ulID, 1u);
}

TEST_F(WorldTest, AnEntityCreatesEntitiesOfItsClassComponents)
{
  CEntity *pen = Create(m_wo, "Everything");
  // The identifier packs 306 above a low byte of 4, giving 78340. The class "Everything" must
  // declare a component under exactly this number, and that component must name the class ZHolder.
  CEntity *penMade = pen->CreateEntity(CPlacement3D(FLOAT3D(1, 2, 3), ANGLE3D(90, 0, 0)), (306 << 8) + 4);
  ASSERT_NE(penMade, nullptr);
  EXPECT_TRUE(IsOfClass(penMade, "ZHolder"));
  EXPECT_EQ(penMade->en_pwoWorld, &m_wo);
  EXPECT_EQ(penMade->GetPlacement().pl_vPosition, FLOAT3D(1, 2, 3));
  FLOATmatrix3D mRotation;
  MakeRotationMatrixFast(mRotation, ANGLE3D(90, 0, 0));
  // The comparison is exact, so the entity's matrix has to equal what MakeRotationMatrixFast
  // yields for the same angles, bit rounding included.
  EXPECT_EQ(penMade->GetRotationMatrix(), mRotation);
}

TEST_F(WorldTest, EntitiesCreatedWhilePredictingArePredictors)
{
  // The counter is global rather than part of the world, so the test compares against its starting
  // value instead of zero.
  const INDEX ctPredictors = _ctPredictorEntities;
  _pNetwork->nl_psesState->sst_bPredicting = TRUE;
  CEntity *pen = Machine();
  // Switched off straight after the creation: the session state outlives this test, and entities
  // made by later tests would otherwise become predictors too. The marks must therefore have been
  // set during creation.
  _pNetwork->nl_psesState->sst_bPredicting = FALSE;
  EXPECT_EQ(pen->en_ulFlags & (ENF_PREDICTOR | ENF_TEMPORARYPREDICTOR), ENF_PREDICTOR | ENF_TEMPORARYPREDICTOR);
  EXPECT_TRUE(m_wo.wo_cenPredictor.IsMember(pen));
  EXPECT_EQ(_ctPredictorEntities, ctPredictors + 1);
  pen->Destroy();
  EXPECT_EQ(m_wo.wo_cenPredictor.Count(), 0);
  EXPECT_EQ(_ctPredictorEntities, ctPredictors);
}

TEST_F(WorldTest, CreatingAnEntityGathersItsClassFileAndLibrary)
{
  // The table is emptied before gathering is switched on, so a file found in it afterwards was
  // added by the creation below. That is what makes the negative check for "Machine" meaningful.
  CRCT_Init();
  CRCT_bGatherCRCs = TRUE;
  Create(m_wo, "Holder");
  EXPECT_TRUE(CRCT_IsFileAdded(enttest::ClassFile("Holder")));
  EXPECT_TRUE(CRCT_IsFileAdded(streamtest::Fnm("Bin/libZTest.so")));
  EXPECT_FALSE(CRCT_IsFileAdded(enttest::ClassFile("Machine")));
  // Both the table and the switch are global, so they are reset for the tests that follow.
  CRCT_Clear();
  CRCT_bGatherCRCs = FALSE;
}

TEST_F(WorldTest, OnlyTheFirstWorldBaseBindsTheWorldHooks)
{
  CEntity *penFirst = Create(m_wo, "WorldBase");
  Create(m_wo, "WorldBase");
  EXPECT_EQ(m_wo.wo_pecWorldBaseClass, penFirst->en_pecClass);
  // The description serves as a log of the hook calls. A second "init;" would show that the second
  // base had run the hook again.
  EXPECT_STREQ(m_wo.wo_strDescription.str_String, "init;");
  // a plain entity's Main ends at its return
  penFirst->Initialize(EVoid());
  EXPECT_EQ(Log(penFirst), "main;");
  m_wo.Clear();
  // Clear runs the end hook and unbinds the class but leaves the description text alone. With the
  // class pointer null again, the next world base counts as the first and adds another "init;".
  EXPECT_EQ(m_wo.wo_pecWorldBaseClass, nullptr);
  EXPECT_STREQ(m_wo.wo_strDescription.str_String, "init;end;");
  Create(m_wo, "WorldBase");
  EXPECT_STREQ(m_wo.wo_strDescription.str_String, "init;end;init;");
}

TEST_F(WorldTest, ADestroyedEntityStaysFindableWhileReferenced)
{
  CEntity *penHolder = Create(m_wo, "Holder");
  CEntity *penHeld = Machine();
  // The ID is copied while the entity exists, because penHeld dangles once the last reference is
  // dropped and only the number can still be looked up.
  const ULONG ulID = penHeld->en_ulID;
  Property<CEntityPointer>(penHolder, "Target") = penHeld;
  penHeld->Destroy();
  EXPECT_TRUE(penHeld->en_ulFlags & ENF_DELETED);
  EXPECT_FALSE(IsLive(penHeld));
  EXPECT_EQ(m_wo.EntityFromID(ulID), penHeld);
  // the last reference frees it
  Property<CEntityPointer>(penHolder, "Target") = (CEntity *)NULL;
  EXPECT_EQ(m_wo.EntityFromID(ulID), nullptr);
}

TEST_F(WorldTest, TimersBySortedTime)
{
  // In creation order these get IDs 1 to 4, which is how the expected lists below name them.
  CRationalEntity *apen[4] = {Machine(), Machine(), Machine(), Machine()};
  apen[0]->SetTimerAt(4.0f);
  apen[1]->SetTimerAt(3.0f);
  apen[2]->SetTimerAt(6.0f);
  // a new timer goes ahead of the ones with its time
  apen[3]->SetTimerAt(3.0f);
  // Walks the timer list from its head and copies ID and time pairs, so that order and times can
  // be compared in one step.
  auto Order = [&] {
    std::vector<std::pair<ULONG, FLOAT>> aOrder;
    FOREACHINLIST(CRationalEntity, en_lnInTimers, m_wo.wo_lhTimers, iten) {
      aOrder.push_back({iten->en_ulID, iten->en_timeTimer});
    }
    return aOrder;
  };
  using Order_t = std::vector<std::pair<ULONG, FLOAT>>;
  // Entity 1 at 4.0 is overtaken by entity 2 at 3.0, entity 3 at 6.0 goes last, and entity 4 at
  // 3.0 lands ahead of entity 2.
  EXPECT_EQ(Order(), (Order_t{{4, 3.0f}, {2, 3.0f}, {1, 4.0f}, {3, 6.0f}}));
  // Times before 5.0 are raised to 5.0 and the later one stays at 6.0. The order is unchanged, so
  // entities 4, 2 and 1 now share a time without being sorted again.
  m_wo.AdjustLateTimers(5.0f);
  EXPECT_EQ(Order(), (Order_t{{4, 5.0f}, {2, 5.0f}, {1, 5.0f}, {3, 6.0f}}));
  apen[2]->UnsetTimer();
  EXPECT_EQ(apen[2]->en_timeTimer, THINKTIME_NEVER);
  EXPECT_EQ(Order().size(), 3u);
}

TEST_F(WorldTest, SpawnFlagsKeepEntitiesSharingAGameModeAndADifficulty)
{
  // The filter below passes bits 0 and 16. The first row shares both and stays; the second has no
  // low bit in common and the third no high bit, so one match is not enough. The last two rows are
  // brushes, which stay whatever their flags, even with none set.
  const struct { ULONG ulSpawnFlags; BOOL bBrush; BOOL bKept; } aCases[] = {
    {(1UL << 0) | (1UL << 16) | (1UL << 17), FALSE, TRUE},
    {(1UL << 16) | (1UL << 17), FALSE, FALSE},
    {(1UL << 0) | (1UL << 1), FALSE, FALSE},
    {(1UL << 16) | (1UL << 17), TRUE, TRUE},
    {0, TRUE, TRUE},
  };
  // held by nothing but the world: the removed ones are freed by the filter
  std::vector<ULONG> aulIDs;
  for (const auto &c : aCases) {
    CEntity *pen = Machine();
    pen->en_ulSpawnFlags = c.ulSpawnFlags;
    if (c.bBrush) {
      // The render type alone makes this a brush for the filter, as the brush pointer is left
      // null.
      pen->en_RenderType = CEntity::RT_BRUSH;
      pen->en_pbrBrush = NULL;
    }
    aulIDs.push_back(pen->en_ulID);
  }
  m_wo.FilterEntitiesBySpawnFlags((1UL << 0) | (1UL << 16));
  for (size_t i = 0; i < aulIDs.size(); i++) {
    CEntity *pen = m_wo.EntityFromID(aulIDs[i]);
    EXPECT_EQ(pen != NULL, aCases[i].bKept) << i;
    if (pen != NULL) {
      EXPECT_TRUE(IsLive(pen));
      // The filter must leave no selection mark behind on the entities it keeps.
      EXPECT_EQ((pen->en_ulFlags & ENF_SELECTED), 0u) << i;
    }
  }
}

TEST_F(WorldTest, UntargetingEmptiesTheHoldersAndStartsThemAgain)
{
  CEntity *penHolder = Create(m_wo, "Holder");
  CEntity *penTarget = Create(m_wo, "Holder");
  Property<CEntityPointer>(penHolder, "Target") = penTarget;
  penHolder->Initialize(EVoid());
  penTarget->Initialize(EVoid());
  m_wo.SetBackgroundViewer(penTarget);
  EXPECT_EQ(Property<INDEX>(penHolder, "Starts"), 1);

  // Unlike a plain Destroy, which leaves references in place, this also empties pointers to the
  // entity and starts their holders again. "Starts" therefore goes from 1 to 2.
  m_wo.DestroyOneEntity(penTarget);
  EXPECT_EQ(Property<CEntityPointer>(penHolder, "Target").ep_pen, nullptr);
  EXPECT_EQ(Property<INDEX>(penHolder, "Starts"), 2);
  EXPECT_EQ(m_wo.GetBackgroundViewer(), nullptr);
  // Only the holder is left: with its pointer and the background viewer both let go, the target
  // has been freed and penTarget dangles.
  EXPECT_EQ(m_wo.wo_cenAllEntities.Count(), 1);
}

// A holder that leaves the world when it restarts without a target: the last live entity then
// takes its place in the live list, and the pass must still reach it.
TEST_F(WorldTest, RestartsThatDestroyAnEntityLeaveNoOtherOut)
{
  // Created first so that it sits ahead of penHolder in the live list. If it were last, its
  // removal would move no other entity into its slot and the test would prove nothing.
  CEntity *penQuitter = Create(m_wo, "Holder");
  CEntity *penTarget = Create(m_wo, "Holder");
  CEntity *penHolder = Create(m_wo, "Holder");
  for (CEntity *pen : {penQuitter, penHolder}) {
    Property<CEntityPointer>(pen, "Target") = penTarget;
    pen->Initialize(EVoid());
  }
  Property<BOOL>(penQuitter, "Destroy without target") = TRUE;
  const ULONG ulQuitter = penQuitter->en_ulID;
  m_wo.DestroyOneEntity(penTarget);
  EXPECT_EQ(m_wo.EntityFromID(ulQuitter), nullptr);
  EXPECT_EQ(Property<CEntityPointer>(penHolder, "Target").ep_pen, nullptr);
  EXPECT_EQ(Property<INDEX>(penHolder, "Starts"), 2);
  EXPECT_EQ(m_wo.wo_cenAllEntities.Count(), 1);

  // The same situation for ReinitializeEntities: penHolder, now without a target, comes before
  // these two in the list and quits on its restart. The new holders have no target either, but
  // stay because their "Destroy without target" is not set.
  CEntity *apen[2] = {Create(m_wo, "Holder"), Create(m_wo, "Holder")};
  for (CEntity *pen : apen) {
    pen->Initialize(EVoid());
  }
  Property<BOOL>(penHolder, "Destroy without target") = TRUE;
  m_wo.ReinitializeEntities();
  EXPECT_FALSE(IsLive(penHolder));
  for (CEntity *pen : apen) {
    EXPECT_EQ(Property<INDEX>(pen, "Starts"), 2);
  }
}

TEST_F(WorldTest, BrushesAndTerrainsGoWithTheirEntity)
{
  CEntity *penBrush = Machine();
  penBrush->en_RenderType = CEntity::RT_BRUSH;
  penBrush->en_pbrBrush = m_wo.wo_baBrushes->ba_abrBrushes.New(1);
  CEntity *penTerrain = Machine();
  penTerrain->en_RenderType = CEntity::RT_TERRAIN;
  penTerrain->en_ptrTerrain = m_wo.wo_taTerrains->tar_atrTerrains.New(1);
  {
    // ended, the entities keep their geometry until they are freed
    CEntityPointer penHoldBrush = penBrush;
    // These references keep both entities in memory past Destroy. Leaving the block releases them,
    // and only then do the archive counts fall to 0.
    CEntityPointer penHoldTerrain = penTerrain;
    penBrush->Destroy();
    penTerrain->Destroy();
    EXPECT_EQ(penBrush->en_RenderType, CEntity::RT_NONE);
    EXPECT_EQ(m_wo.wo_baBrushes->ba_abrBrushes.Count(), 1);
    EXPECT_EQ(m_wo.wo_taTerrains->tar_atrTerrains.Count(), 1);
  }
  EXPECT_EQ(m_wo.wo_baBrushes->ba_abrBrushes.Count(), 0);
  EXPECT_EQ(m_wo.wo_taTerrains->tar_atrTerrains.Count(), 0);
}

TEST_F(WorldTest, EntitiesOutlivingAClearLeaveTheWorld)
{
  CEntityPointer apenHeld[2] = {Machine(), Machine()};
  apenHeld[0]->en_RenderType = CEntity::RT_BRUSH;
  apenHeld[0]->en_pbrBrush = m_wo.wo_baBrushes->ba_abrBrushes.New(1);
  apenHeld[1]->en_RenderType = CEntity::RT_TERRAIN;
  apenHeld[1]->en_ptrTerrain = m_wo.wo_taTerrains->tar_atrTerrains.New(1);
  m_wo.Clear();
  // Clear has to null the geometry and world pointers of entities that survive it, since their
  // later deletion would otherwise act on geometry that is already gone.
  EXPECT_EQ(apenHeld[0]->en_pbrBrush, nullptr);
  EXPECT_EQ(apenHeld[1]->en_ptrTerrain, nullptr);
  EXPECT_EQ(apenHeld[0]->en_pwoWorld, nullptr);
  // the next level's geometry may take the freed memory: letting go of the old entities keeps it
  Machine()->en_pbrBrush = m_wo.wo_baBrushes->ba_abrBrushes.New(1);
  Machine()->en_ptrTerrain = m_wo.wo_taTerrains->tar_atrTerrains.New(1);
  apenHeld[0] = (CEntity *)NULL;
  apenHeld[1] = (CEntity *)NULL;
  // Still 1 each: freeing the old entities did not remove the geometry that now belongs to the new
  // ones.
  EXPECT_EQ(m_wo.wo_baBrushes->ba_abrBrushes.Count(), 1);
  EXPECT_EQ(m_wo.wo_taTerrains->tar_atrTerrains.Count(), 1);

  // a world may go before the last reference to one of its predictors
  const INDEX ctPredictors = _ctPredictorEntities;
  CEntityPointer penPredictor;
  {
    // This world is destroyed at the end of the block while penPredictor still refers to an entity
    // created in it.
    CWorld wo;
    _pNetwork->nl_psesState->sst_bPredicting = TRUE;
    penPredictor = Create(wo, "Machine");
    _pNetwork->nl_psesState->sst_bPredicting = FALSE;
  }
  EXPECT_EQ(penPredictor->en_pwoWorld, nullptr);
  // The count drops when the world goes, not when the entity is freed, so the release below must
  // not lower it a second time.
  EXPECT_EQ(_ctPredictorEntities, ctPredictors);
  // its deletion touches nothing of the freed world
  penPredictor = (CEntity *)NULL;
  EXPECT_EQ(_ctPredictorEntities, ctPredictors);
}

TEST_F(WorldTest, ReinitializingStartsEveryLiveEntityAgain)
{
  CEntity *apen[2] = {Create(m_wo, "Holder"), Create(m_wo, "Holder")};
  for (CEntity *pen : apen) {
    pen->Initialize(EVoid());
  }
  // Nothing holds this entity, so it is not looked at again; only the live one is expected to
  // restart.
  apen[1]->Destroy();
  m_wo.ReinitializeEntities();
  EXPECT_EQ(Property<INDEX>(apen[0], "Starts"), 2);
  EXPECT_FALSE(_precache_bNowPrecaching);
  EXPECT_NO_THROW(m_wo.PrecacheEntities_t());
}

TEST_F(WorldTest, ADestroyedBackgroundViewerIsLetGo)
{
  CEntity *penViewer = Machine();
  const ULONG ulID = penViewer->en_ulID;
  m_wo.SetBackgroundViewer(penViewer);
  penViewer->Destroy();
  // The world's own viewer pointer counts as a reference, so the destroyed entity can still be
  // found here.
  EXPECT_EQ(m_wo.EntityFromID(ulID), penViewer);
  // The getter is not a pure read: on finding a deleted viewer it drops the reference, which frees
  // the entity. The order of these three checks therefore matters.
  EXPECT_EQ(m_wo.GetBackgroundViewer(), nullptr);
  EXPECT_EQ(m_wo.EntityFromID(ulID), nullptr);
}

/*----------------------------------------------------------------- life cycle */

TEST_F(WorldTest, AnEntityDestroyedByItsMainIsFreedAfterItsStart)
{
  CEntity *pen = Machine();
  const ULONG ulID = pen->en_ulID;
  Property<BOOL>(pen, "Destroy at start") = TRUE;
  const INDEX ctEntities = _ctEntities;
  // Main goes on after Destroy: the entity must still be in memory then
  pen->Initialize(EVoid());
  // The memory is released by the time Initialize returns, so the check goes by ID and does not
  // touch pen.
  EXPECT_EQ(m_wo.EntityFromID(ulID), nullptr);
  EXPECT_EQ(_ctEntities, ctEntities - 1);
}

TEST_F(WorldTest, DestroyingTwiceDoesNothingMore)
{
  CEntity *pen = Machine();
  // Without this reference the first Destroy would free the entity, and reading its reference
  // count afterwards would touch freed memory.
  CEntityPointer penHold = pen;
  pen->Initialize(EVoid());
  pen->Destroy();
  const INDEX ctReferences = pen->en_ctReferences;
  pen->Destroy();
  // A second Destroy must not give up the world's reference again, or the entity could be freed
  // while penHold still points to it.
  EXPECT_EQ(pen->en_ctReferences, ctReferences);
  EXPECT_EQ(m_wo.wo_cenEntities.Count(), 0);
  EXPECT_STREQ(Log(pen).c_str(), "");
}

TEST_F(WorldTest, ChildrenOfADestroyedParentStayWhereTheyAre)
{
  CEntity *penParent = Machine();
  CEntity *penChild = Machine();
  penParent->SetPlacement(CPlacement3D(FLOAT3D(10, 0, 0), ANGLE3D(90, 0, 0)));
  penChild->SetPlacement(CPlacement3D(FLOAT3D(10, 0, -5), ANGLE3D(90, 0, 0)));
  penChild->SetParent(penParent);
  EXPECT_EQ(penChild->GetParent(), penParent);
  // Parent and child both have a heading of 90 degrees, so the child's stored orientation relative
  // to its parent is zero.
  EXPECT_EQ(penChild->en_plRelativeToParent.pl_aOrientation, ANGLE3D(0, 0, 0));
  const CPlacement3D plLerped = penChild->GetLerpedPlacement();
  EXPECT_NEAR(plLerped.pl_vPosition(1), 10.0f, 1e-4f);
  EXPECT_NEAR(plLerped.pl_vPosition(3), -5.0f, 1e-4f);

  penParent->Destroy();
  EXPECT_EQ(penChild->GetParent(), nullptr);
  EXPECT_TRUE(IsLive(penChild));
  EXPECT_EQ(penChild->GetPlacement(), CPlacement3D(FLOAT3D(10, 0, -5), ANGLE3D(90, 0, 0)));
  // Once detached, the lerped placement must equal the plain one exactly, where the attached case
  // above allows a tolerance of 1e-4.
  EXPECT_EQ(penChild->GetLerpedPlacement(), penChild->GetPlacement());
}

TEST_F(WorldTest, ParentsThatWouldMakeACycleLeaveTheEntityDetached)
{
  CEntity *penA = Machine();
  CEntity *penB = Machine();
  CEntity *penC = Machine();
  penB->SetParent(penA);
  penC->SetParent(penB);
  EXPECT_EQ(penA->GetChildOfClass("ZMachine"), penB);
  EXPECT_EQ(penA->GetChildOfClass("ZHolder"), nullptr);
  EXPECT_EQ(penA->GetChildOfClass(NULL), nullptr);

  // The chain is A over B over C, so putting A under C would close a loop. The request is refused
  // and A stays without a parent.
  penA->SetParent(penC);
  EXPECT_EQ(penA->GetParent(), nullptr);
  // B is a child of A at this point. Refusing the new parent does not restore the old one: B ends
  // up detached and A loses its child, while C stays under B.
  penB->SetParent(penB);
  EXPECT_EQ(penB->GetParent(), nullptr);
  EXPECT_EQ(penA->GetChildOfClass("ZMachine"), nullptr);
  EXPECT_EQ(penC->GetParent(), penB);
}

TEST_F(WorldTest, EntitiesOutsideAWorld)
{
  const INDEX ctEntities = _ctEntities;
  {
    // Built on the stack with no world, so the constructor and destructor alone must keep the
    // global entity count right.
    CEntity en;
    EXPECT_EQ(_ctEntities, ctEntities + 1);
    EXPECT_EQ(en.en_RenderType, CEntity::RT_NONE);
    // With all bits set, an entity shares a bit with any nonzero spawn mask by default.
    EXPECT_EQ(en.en_ulSpawnFlags, 0xFFFFFFFFu);
    EXPECT_STREQ(en.PrintStackDebug(), "not CRationalEntity");
    CForceStrength fsGravity, fsField;
    en.GetForce(0, FLOAT3D(0, 0, 0), fsGravity, fsField);
    EXPECT_EQ(fsGravity.fs_vDirection, FLOAT3D(0, -1, 0));
    EXPECT_EQ(fsGravity.fs_fAcceleration, 9.81f);
    EXPECT_EQ(fsField.fs_fAcceleration, 0.0f);
  }
  EXPECT_EQ(_ctEntities, ctEntities);
}

TEST_F(WorldTest, PlayerSlotsAndSynchronisedRandomNumbers)
{
  CPlayerEntity *pen = (CPlayerEntity *)Create(m_wo, "Player");
  CSessionState &ses = *_pNetwork->nl_psesState;
  ses.sst_aptTargets[3].pt_penPlayerEntity = pen;
  // Filling the slot is not enough; the player is returned only once the slot is marked active.
  EXPECT_EQ(CEntity::GetPlayerEntity(3), nullptr);
  ses.sst_aptTargets[3].pt_bActive = TRUE;
  EXPECT_EQ(CEntity::GetPlayerEntity(3), pen);
  for (INDEX i : {-1, 16, 1000}) {
    EXPECT_EQ(CEntity::GetPlayerEntity(i), nullptr) << i;
  }
  // The session state outlives the fixture's world, so the slot is emptied before the player
  // entity goes.
  ses.sst_aptTargets[3].pt_bActive = FALSE;
  ses.sst_aptTargets[3].pt_penPlayerEntity = NULL;

  // The seed belongs to the session, not the entity, so setting it fixes the sequence and setting
  // it again repeats it.
  ses.sst_ulRandomSeed = 1;
  std::vector<ULONG> aul;
  for (INDEX i = 0; i < 4; i++) {
    aul.push_back(pen->IRnd());
  }
  EXPECT_EQ(aul, (std::vector<ULONG>{8, 48, 216, 864}));
  ses.sst_ulRandomSeed = 1;
  // From the same seed IRnd gave 8, and 2048 is 8 times 256. The divisor is 2^24 - 1, which makes
  // the result about 0.000122.
  EXPECT_EQ(pen->FRnd(), 2048.0f / 16777215.0f);
}

}  // namespace
