// The movable entity: its class record and defaults, the tick's protocol over the movers list,
// its stream chunk, the game's calls and its synchronisation checksum.

#include "MoverTestSupport.h"

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Stream.h>
#include <Engine/Brushes/BrushArchive.h>

#include <cstddef>

namespace {

using enttest::Property;
using movertest::MoverTest;
using streamtest::MemoryStreamData;
using streamtest::Thrown;

// Checks the generated class record first, entry by entry, then one fresh entity in two stages:
// what construction alone leaves in it, and what SetDefaultProperties puts there.
TEST(MovableEntityRecord, GeneratedRecordAndDefaults)
{
  const CDLLEntityClass &dec = CMovableEntity_DLLClass;
  EXPECT_STREQ(dec.dec_strName, "MovableEntity");
  EXPECT_EQ(dec.dec_iID, 1);
  EXPECT_EQ(dec.dec_pdecBase, &CRationalEntity_DLLClass);
  EXPECT_EQ(dec.dec_ctComponents, 0);
  // This has to be an ASSERT, because the next two lines index handler 0.
  ASSERT_EQ(dec.dec_ctHandlers, 1);
  EXPECT_EQ(dec.dec_aeheHandlers[0].ehe_slState, 0x10000);
  EXPECT_EQ(dec.dec_aeheHandlers[0].ehe_slBaseState, -1);

  typedef CEntityProperty P;
  // The order counts as well as the content, since the loop below compares by index: 0x10e stands
  // before 0x10a, and 0x12a between 0x125 and 0x126. The offsets come from offsetof, so they
  // follow the class when its layout changes; a new property needs its row at the matching place.
  const struct { ULONG ulID; P::PropertyType eptType; size_t slOffset; } aProperties[] = {
    {0x101, P::EPT_FLOAT3D, offsetof(CMovableEntity, en_vDesiredTranslation)},
    {0x102, P::EPT_ANGLE3D, offsetof(CMovableEntity, en_aDesiredRotation)},
    {0x103, P::EPT_FLOAT3D, offsetof(CMovableEntity, en_vCurrentTranslation)},
    {0x104, P::EPT_ANGLE3D, offsetof(CMovableEntity, en_aCurrentRotation)},
    {0x106, P::EPT_ENTITYPTR, offsetof(CMovableEntity, en_penReference)},
    {0x107, P::EPT_FLOAT3D, offsetof(CMovableEntity, en_vReferencePlane)},
    {0x108, P::EPT_INDEX, offsetof(CMovableEntity, en_iReferenceSurface)},
    {0x109, P::EPT_ENTITYPTR, offsetof(CMovableEntity, en_penLastValidReference)},
    {0x10e, P::EPT_FLOAT, offsetof(CMovableEntity, en_tmLastVerticalMovement)},
    {0x10a, P::EPT_FLOAT, offsetof(CMovableEntity, en_tmLastBreathed)},
    {0x10b, P::EPT_FLOAT, offsetof(CMovableEntity, en_tmMaxHoldBreath)},
    {0x10c, P::EPT_FLOAT, offsetof(CMovableEntity, en_fDensity)},
    {0x10d, P::EPT_FLOAT, offsetof(CMovableEntity, en_tmLastEnvironmentDamage)},
    {0x114, P::EPT_INDEX, offsetof(CMovableEntity, en_iUpContent)},
    {0x115, P::EPT_INDEX, offsetof(CMovableEntity, en_iDnContent)},
    {0x116, P::EPT_FLOAT, offsetof(CMovableEntity, en_fImmersionFactor)},
    {0x119, P::EPT_FLOAT3D, offsetof(CMovableEntity, en_vGravityDir)},
    {0x11a, P::EPT_FLOAT, offsetof(CMovableEntity, en_fGravityAcceleration)},
    {0x11b, P::EPT_FLOAT, offsetof(CMovableEntity, en_fGravityVelocity)},
    {0x142, P::EPT_FLOAT3D, offsetof(CMovableEntity, en_vForceDir)},
    {0x143, P::EPT_FLOAT, offsetof(CMovableEntity, en_fForceAcceleration)},
    {0x144, P::EPT_FLOAT, offsetof(CMovableEntity, en_fForceVelocity)},
    {0x11e, P::EPT_FLOAT, offsetof(CMovableEntity, en_tmJumped)},
    {0x11f, P::EPT_FLOAT, offsetof(CMovableEntity, en_tmMaxJumpControl)},
    {0x120, P::EPT_FLOAT, offsetof(CMovableEntity, en_fJumpControlMultiplier)},
    {0x123, P::EPT_FLOAT, offsetof(CMovableEntity, en_fAcceleration)},
    {0x124, P::EPT_FLOAT, offsetof(CMovableEntity, en_fDeceleration)},
    {0x125, P::EPT_FLOAT, offsetof(CMovableEntity, en_fStepUpHeight)},
    {0x12a, P::EPT_FLOAT, offsetof(CMovableEntity, en_fStepDnHeight)},
    {0x126, P::EPT_FLOAT, offsetof(CMovableEntity, en_fBounceDampParallel)},
    {0x127, P::EPT_FLOAT, offsetof(CMovableEntity, en_fBounceDampNormal)},
    {0x128, P::EPT_FLOAT, offsetof(CMovableEntity, en_fCollisionSpeedLimit)},
    {0x129, P::EPT_FLOAT, offsetof(CMovableEntity, en_fCollisionDamageFactor)},
    {0x133, P::EPT_FLOATAABBOX3D, offsetof(CMovableEntity, en_boxMovingEstimate)},
    {0x134, P::EPT_FLOATAABBOX3D, offsetof(CMovableEntity, en_boxNearCached)},
    {0x140, P::EPT_FLOAT3D, offsetof(CMovableEntity, en_vIntendedTranslation)},
    {0x141, P::EPT_FLOATMATRIX3D, offsetof(CMovableEntity, en_mIntendedRotation)},
  };
  // Stops the test on a differing count, because the loop runs to the record's own count and would
  // otherwise read past the end of aProperties.
  ASSERT_EQ(dec.dec_ctProperties, INDEX(sizeof(aProperties) / sizeof(aProperties[0])));
  for (INDEX i = 0; i < dec.dec_ctProperties; i++) {
    const CEntityProperty &ep = dec.dec_aepProperties[i];
    EXPECT_EQ(ep.ep_ulID, aProperties[i].ulID) << i;
    EXPECT_EQ(ep.ep_eptType, aProperties[i].eptType) << i;
    EXPECT_EQ(ep.ep_slOffset, SLONG(aProperties[i].slOffset)) << i;
    EXPECT_STREQ(ep.ep_strName, "") << i;
  }

  CEntityPointer pen = dec.dec_New();
  CMovableEntity &en = (CMovableEntity &)*pen;
  // Has to be checked before SetDefaultProperties, which replaces the empty box by the small one
  // around the origin expected below.
  EXPECT_TRUE(en.en_boxMovingEstimate.IsEmpty());
  EXPECT_EQ(en.en_tmLastPredictionHead, -2.0f);
  en.SetDefaultProperties();
  EXPECT_EQ(en.en_fAcceleration, 200.0f);
  EXPECT_EQ(en.en_fDeceleration, 40.0f);
  EXPECT_EQ(en.en_fStepUpHeight, 1.0f);
  EXPECT_EQ(en.en_fStepDnHeight, -1.0f);
  EXPECT_EQ(en.en_fBounceDampParallel, 0.5f);
  EXPECT_EQ(en.en_fBounceDampNormal, 0.5f);
  EXPECT_EQ(en.en_fCollisionSpeedLimit, 20.0f);
  EXPECT_EQ(en.en_fCollisionDamageFactor, 20.0f);
  EXPECT_EQ(en.en_tmMaxHoldBreath, 5.0f);
  EXPECT_EQ(en.en_fDensity, 5000.0f);
  EXPECT_EQ(en.en_fImmersionFactor, 1.0f);
  EXPECT_EQ(en.en_vGravityDir, FLOAT3D(0, -1, 0));
  EXPECT_EQ(en.en_vForceDir, FLOAT3D(1, 0, 0));
  const FLOATaabbox3D boxDefault(FLOAT3D(-0.01f, -0.01f, -0.01f), FLOAT3D(0.01f, 0.01f, 0.01f));
  EXPECT_EQ(en.en_boxMovingEstimate, boxDefault);
  EXPECT_EQ(en.en_boxNearCached, boxDefault);
  EXPECT_EQ(en.en_mIntendedRotation, FLOATmatrix3D(0.0f));
}

// Each of these calls puts a resting entity among the movers by itself. After three of them the
// world's list still counts one, so listing an entity that is already listed adds nothing.
TEST_F(MoverTest, SettersListTheEntityOnce)
{
  CMovableEntity *pen = Mover(1);
  EXPECT_FALSE(pen->en_lnInMovers.IsLinked());
  pen->SetDesiredTranslation(FLOAT3D(1, 0, 0));
  pen->SetDesiredRotation(ANGLE3D(10, 0, 0));
  pen->GiveImpulseTranslationAbsolute(FLOAT3D(0, 1, 0));
  EXPECT_EQ(m_wo.wo_lhMovers.Count(), 1);
}

// Of the stops only the translation's leaves a resting entity out of the movers.
TEST_F(MoverTest, StopsOfTheRotationListTheEntity)
{
  const struct { const char *strStop; void (CMovableEntity::*pStop)(void); bool bListed; } aCases[] = {
    {"ForceStopTranslation", &CMovableEntity::ForceStopTranslation, false},
    {"ForceStopRotation", &CMovableEntity::ForceStopRotation, true},
    {"ForceFullStop", &CMovableEntity::ForceFullStop, true},
  };
  INDEX iEntity = 1;
  for (const auto &c : aCases) {
    // A new entity for each case, so that a listing made by one stop can't pass for the work of
    // the next.
    CMovableEntity *pen = Mover(iEntity++);
    // Written straight into the field: a setter could list the entity before the stop is called,
    // and the check could then no longer tell what the stop did.
    pen->en_aCurrentRotation = ANGLE3D(5, 0, 0);
    (pen->*c.pStop)();
    EXPECT_EQ(pen->en_lnInMovers.IsLinked() != 0, c.bListed) << c.strStop;
  }
}

// A mover whose body is discarded starts its movement anew from where it stands.
TEST_F(MoverTest, DiscardingTheBodyClearsTheMovementState)
{
  CMovableEntity *pen = Mover(1);
  // Both fields get values that differ from the expected ones, so the checks can't pass on what
  // was there before. The expected position is the placement Mover gave, (2, 1, 2).
  pen->en_vAppliedTranslation = FLOAT3D(1, 2, 3);
  pen->en_vNextPosition = FLOAT3D(9, 9, 9);
  pen->DiscardCollisionInfo();
  EXPECT_EQ(pen->en_vAppliedTranslation, FLOAT3D(0, 0, 0));
  EXPECT_EQ(pen->en_vNextPosition, pen->GetPlacement().pl_vPosition);
}

// Pushers move first, in reverse; every mover clears and pre-moves before any moves; one met
// while moving is carried along with the flag and moved only in the next tick; a deleted one
// is dropped.
TEST_F(MoverTest, TheTickMovesPushersFirstAndLateComersNextTick)
{
  CMovableEntity *pen1 = Mover(1), *pen2 = Mover(2), *pen3 = Mover(3), *pen4 = Mover(4), *pen5 = Mover(5);
  pen2->en_ulPhysicsFlags |= EPF_BLOCKREACT_PUSH;
  pen3->en_ulPhysicsFlags |= EPF_BLOCKREACT_PUSH;
  // pen4 is not listed below; it gets into the tick only because pen1 meets it while moving.
  Property<CEntityPointer>(pen1, "Meets") = pen4;
  // movers that keep turning never come to rest
  for (CMovableEntity *pen : {pen1, pen2, pen3, pen4}) {
    // The field is set directly because the setter would list the movers here, in label order,
    // while the test needs the order of the AddToMovers calls that follow.
    pen->en_aDesiredRotation = ANGLE3D(90.0f, 0.0f, 0.0f);
  }
  for (CMovableEntity *pen : {pen1, pen2, pen5, pen3}) {
    pen->AddToMovers();
  }
  // Marked only after it was listed, so the tick finds a deleted entity in its own list.
  pen5->en_ulFlags |= ENF_DELETED;
  // Taking the log also empties it, so that what is compared below comes from the tick alone.
  TakeMoverLog(pen1);

  _pNetwork->nl_psesState->HandleMovers();
  // Each entry is a step's letter and the mover's label. Listed were 1 2 5 3: the pushers 2 and 3
  // come reversed as 3 2, then 1, and 5 is gone. 4 has no c, p or d step before the others' P
  // steps, but shares the P round and the closing c round.
  EXPECT_EQ(TakeMoverLog(pen1), "c3 c2 c1 p3 p2 p1 d3 d2 d1 s4 P3 P2 P1 P4 c3 c2 c1 c4 ");
  EXPECT_EQ(MoversList(), "3 2 1 4 ");
  // The flag only marks a late comer during the tick. It is off again by the end, so the next tick
  // treats pen4 as an ordinary mover.
  EXPECT_FALSE(pen4->en_ulPhysicsFlags & EPF_ADDEDDURINGMOVING);
  EXPECT_FALSE(pen5->en_lnInMovers.IsLinked());
  pen5->en_ulFlags &= ~ENF_DELETED;

  // the late comer moves now; the pushers, listed 3 2, come reversed again
  Property<CEntityPointer>(pen1, "Meets") = (CEntity *)NULL;
  _pNetwork->nl_psesState->HandleMovers();
  // The list 3 2 1 4 left by the first tick gives 2 3 for the pushers, then 1 and 4. With nobody
  // met there is no s entry, and 4 now goes through every round.
  EXPECT_EQ(TakeMoverLog(pen1), "c2 c3 c1 c4 p2 p3 p1 p4 d2 d3 d1 d4 P2 P3 P1 P4 c2 c3 c1 c4 ");
}

// The predictor is listed first and the other mover second. Only 2 shows up in the log, and the
// list turns from 2 1 into 1 2: the skipped mover keeps its entry, while the moved one is listed
// again behind it.
TEST_F(MoverTest, PredictedTicksMoveOnlyPredictors)
{
  CMovableEntity *pen1 = Mover(1), *pen2 = Mover(2);
  pen2->en_aDesiredRotation = ANGLE3D(90.0f, 0.0f, 0.0f);
  pen2->en_ulFlags |= ENF_PREDICTOR;
  pen2->AddToMovers();
  pen1->AddToMovers();
  TakeMoverLog(pen1);
  _pNetwork->nl_psesState->sst_bPredicting = TRUE;
  _pNetwork->nl_psesState->HandleMovers();
  EXPECT_EQ(TakeMoverLog(pen1), "c2 p2 d2 P2 c2 ");
  EXPECT_EQ(MoversList(), "1 2 ");
  pen2->en_ulFlags &= ~ENF_PREDICTOR;
}

TEST_F(MoverTest, AnEntityThatCannotCollideRestsAfterOneTick)
{
  // With bCollides FALSE the helper clears the collision flags instead of setting a model box,
  // which is why there is no collision info.
  CMovableEntity *pen = Mover(1, FLOAT3D(2, 1, 2), FALSE);
  ASSERT_EQ(pen->en_pciCollisionInfo, nullptr);
  pen->SetDesiredTranslation(FLOAT3D(1, 0, 0));
  _pNetwork->nl_psesState->HandleMovers();
  EXPECT_FALSE(pen->en_lnInMovers.IsLinked());
  EXPECT_FALSE(pen->en_ulFlags & ENF_ATREST);
  // Having dropped out of the list is not final: the next setter call lists the entity again.
  pen->SetDesiredTranslation(FLOAT3D(2, 0, 0));
  EXPECT_TRUE(pen->en_lnInMovers.IsLinked());
}

// Health goes down by every hit; each hit at or below zero dies again. Nothing hurts for 0,
// and predicted play hurts only predictors.
TEST_F(MoverTest, DirectDamage)
{
  // The cases build on each other, since health is set only once, here: 10 stays 10 after a hit of
  // 0, then goes to 0, to -5, stays there for the predicted hit on a non-predictor, and ends at
  // -10. Reordering the rows changes the expected values.
  CMovableEntity *pen = Mover(1), *penOther = Mover(2);
  pen->en_fHealth = 10.0f;
  const FLOAT3D v(0, 0, 0);
  const struct {
    BOOL bPredicting;
    BOOL bPredictors;
    FLOAT fAmount;
    const char *strLog;
    FLOAT fHealth;
  } aCases[] = {
    {FALSE, FALSE, 0.0f, "", 10.0f},
    {FALSE, FALSE, 10.0f, "D6:10 X ", 0.0f},
    {FALSE, FALSE, 5.0f, "D6:5 X ", -5.0f},
    {TRUE, FALSE, 5.0f, "", -5.0f},
    {TRUE, TRUE, 5.0f, "D6:5 X ", -10.0f},
  };
  for (const auto &c : aCases) {
    Property<CTString>(pen, "Log") = "";
    _pNetwork->nl_psesState->sst_bPredicting = c.bPredicting;
    for (CEntity *penSet : {(CEntity *)pen, (CEntity *)penOther}) {
      // The flag goes on or off for both entities, the one that inflicts and the one that is hit.
      penSet->en_ulFlags = c.bPredictors ? (penSet->en_ulFlags | ENF_PREDICTOR) : (penSet->en_ulFlags & ~ENF_PREDICTOR);
    }
    penOther->InflictDirectDamage(pen, penOther, DMT_IMPACT, c.fAmount, v, v);
    _pNetwork->nl_psesState->sst_bPredicting = FALSE;
    // The log is compared only after the sent events have been handled, and these run with
    // prediction switched off again.
    CEntity::HandleSentEvents();
    EXPECT_EQ(std::string(Property<CTString>(pen, "Log").str_String), c.strLog) << c.fAmount;
    EXPECT_EQ(pen->en_fHealth, c.fHealth) << c.fAmount;
  }
  pen->en_ulFlags &= ~ENF_PREDICTOR;
  penOther->en_ulFlags &= ~ENF_PREDICTOR;
}

/*----------------------------------------------------------------- streams */

std::string Written(CEntity *pen)
{
  CTMemoryStream strm;
  pen->Write_t(&strm);
  return MemoryStreamData(strm);
}

// Returns the text of what Read_t threw, or an empty string when it read through. The stream works
// on the bytes of strData itself, so the string has to outlive it.
std::string ReadEntity(CEntity *pen, const std::string &strData)
{
  CTMemoryStream strm((void *)strData.data(), (SLONG)strData.size(), CTStream::OPENMODE_READ);
  return Thrown([&] { pen->Read_t(&strm); });
}

// Two box rooms side by side give the world twelve brush polygons, six each, so 0 to 11 are the
// valid indices. The tests name polygons by their place in m_apbpo, which is also the number that
// the stream and the sync dump use.
class MoverStream : public MoverTest {
protected:
  CBrushPolygon *m_apbpo[12];
  void SetUp() override
  {
    MoverTest::SetUp();
    CEntity *penRooms = Rooms({{FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(4, 4, 4)), 0, 0},
                               {FLOATaabbox3D(FLOAT3D(4, 0, 0), FLOAT3D(8, 4, 4)), 0, 0}});
    (void)penRooms;
    // Has to come before the loop, which reads the archive's polygon table by index.
    m_wo.wo_baBrushes->MakeIndices();
    for (INDEX i = 0; i < 12; i++) {
      m_apbpo[i] = m_wo.wo_baBrushes->ba_apbpoPolygons[i];
    }
  }
  void SetNear(CMovableEntity *pen, std::vector<CBrushPolygon *> apbpo)
  {
    // Emptied first, so a call replaces the list instead of adding to it; a test can call this
    // repeatedly on one mover.
    pen->en_apbpoNearPolygons.PopAll();
    for (CBrushPolygon *pbpo : apbpo) {
      pen->en_apbpoNearPolygons.Push() = pbpo;
    }
  }
  // A mover read from the data into a new entity, as the world's reader makes them.
  CMovableEntity *ReadMover(const std::string &strData, std::string &strError)
  {
    // The entity is created but not initialized, so its state comes from the data. It is returned
    // even when reading failed; look at strError before relying on it.
    CEntity *pen = enttest::Create(m_wo, "Mover");
    strError = ReadEntity(pen, strData);
    return (CMovableEntity *)pen;
  }
  std::vector<CBrushPolygon *> Near(CMovableEntity *pen)
  {
    std::vector<CBrushPolygon *> v;
    for (INDEX i = 0; i < pen->en_apbpoNearPolygons.Count(); i++) {
      v.push_back(pen->en_apbpoNearPolygons[i]);
    }
    return v;
  }
};

TEST_F(MoverStream, TheChunkCarriesPolygonsAndTheMoversWord)
{
  CMovableEntity *penOrg = Mover(1);
  penOrg->en_pbpoStandOn = m_apbpo[3];
  SetNear(penOrg, {m_apbpo[1], m_apbpo[11]});
  penOrg->AddToMovers();
  const std::string strData = Written(penOrg);
  penOrg->en_lnInMovers.Remove();

  std::string strError;
  CMovableEntity *pen = ReadMover(strData, strError);
  EXPECT_EQ(strError, "");
  EXPECT_EQ(pen->en_pbpoStandOn, m_apbpo[3]);
  EXPECT_EQ(Near(pen), (std::vector<CBrushPolygon *>{m_apbpo[1], m_apbpo[11]}));
  EXPECT_TRUE(pen->en_lnInMovers.IsLinked());

  // without the chunk: no polygons, but the word still counts
  const size_t iChunk = strData.rfind("MENT");
  ASSERT_NE(iChunk, std::string::npos);
  // The last four bytes are the movers word, which lies behind the chunk. Joining them to
  // everything before the chunk gives data that lacks only the chunk.
  CMovableEntity *penOld = ReadMover(strData.substr(0, iChunk) + strData.substr(strData.size() - 4), strError);
  EXPECT_EQ(strError, "");
  EXPECT_EQ(penOld->en_pbpoStandOn, nullptr);
  EXPECT_TRUE(Near(penOld).empty());
  EXPECT_TRUE(penOld->en_lnInMovers.IsLinked());
}

TEST_F(MoverStream, UnresolvedPolygons)
{
  CMovableEntity *penOrg = Mover(1);
  penOrg->en_pbpoStandOn = m_apbpo[3];
  SetNear(penOrg, {m_apbpo[1], m_apbpo[2]});
  std::string strData = Written(penOrg);
  const size_t iChunk = strData.rfind("MENT");
  auto patch = [&](size_t iField, INDEX iValue) {
    std::string str = strData;
    // Behind the four letters of the id come 32-bit fields: 0 is the stand-on polygon, 1 the count
    // of near ones, 2 and 3 their indices. Field 3 thus starts 16 bytes into the chunk. The patch
    // is made on a copy, so each case differs from the written data in one field.
    WriteLE32((UBYTE *)&str[iChunk + 4 + 4 * iField], (ULONG)iValue);
    return str;
  };

  // a stand-on polygon outside the table is none; so is a near one, which empties the list once
  streamtest::CaptureConsole();
  std::string strError;
  CMovableEntity *pen = ReadMover(patch(0, 500), strError);
  EXPECT_EQ(strError, "");
  EXPECT_EQ(pen->en_pbpoStandOn, nullptr);
  EXPECT_EQ(Near(pen), (std::vector<CBrushPolygon *>{m_apbpo[1], m_apbpo[2]}));
  pen = ReadMover(patch(3, -1), strError);
  EXPECT_EQ(strError, "");
  EXPECT_EQ(pen->en_pbpoStandOn, m_apbpo[3]);
  // Only the second index was bad, yet the valid first one is dropped too: a single unresolved
  // polygon costs the whole list.
  EXPECT_TRUE(Near(pen).empty());
  // 12 is the first index past the table, whose last is 11.
  pen = ReadMover(patch(2, 12), strError);
  EXPECT_EQ(strError, "");
  EXPECT_TRUE(Near(pen).empty());
  // One line for each of the two reads with a bad near polygon. The stand-on polygon 500 was
  // dropped without a message.
  EXPECT_EQ(std::string(con_strCapture.str_String), "NULL saved for near polygon!\nNULL saved for near polygon!\n");
  con_bCapture = 0;

  // a count the stream does not hold ends at the stream's end
  ReadMover(patch(1, 13), strError);
  EXPECT_EQ(strError.rfind("Cannot read 4 bytes at position ", 0), 0u) << strError;
}

// A copy for prediction goes on with the original's move; any other copy starts afresh. Both
// join the movers when the original is listed.
TEST_F(MoverStream, CopiesForPredictionKeepTheMovingState)
{
  CMovableEntity *penOrg = Mover(1);
  penOrg->en_pbpoStandOn = m_apbpo[3];
  SetNear(penOrg, {m_apbpo[1], m_apbpo[2]});
  // Differs from the placements of both the original and the copy, so finding it in the copy shows
  // that it was taken over.
  penOrg->en_plLastPlacement = CPlacement3D(FLOAT3D(7, 7, 7), ANGLE3D(0, 0, 0));
  penOrg->en_boxNearCached = FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1));
  penOrg->AddToMovers();
  // 4 is the flag of a copy for prediction, 0 stands for any other copy.
  for (ULONG ulFlags : {4UL, 0UL}) {
    CMovableEntity *pen = Mover(2, FLOAT3D(1, 1, 1));
    pen->Copy(*penOrg, ulFlags);
    const BOOL bPrediction = ulFlags == 4;
    EXPECT_EQ(pen->en_pbpoStandOn, bPrediction ? m_apbpo[3] : nullptr);
    EXPECT_EQ(Near(pen).size(), bPrediction ? 2u : 0u);
    EXPECT_EQ(pen->en_boxNearCached.IsEmpty(), !bPrediction);
    EXPECT_EQ(pen->en_plLastPlacement, penOrg->en_plLastPlacement);
    // The same value that construction leaves, so neither kind of copy takes the original's over.
    EXPECT_EQ(pen->en_tmLastPredictionHead, -2.0f);
    EXPECT_TRUE(pen->en_lnInMovers.IsLinked());
  }
}

TEST_F(MoverStream, SyncChecksumsLeaveOutWhatTheirLevelDoesNotCover)
{
  CMovableEntity *pen = Mover(1);
  pen->en_pbpoStandOn = m_apbpo[3];
  auto crc = [&](INDEX iLevel) {
    // The checksum is accumulated into the variable passed in, so it has to start from the same
    // value each time for two results to be comparable.
    ULONG ulCRC = 0;
    pen->ChecksumForSync(ulCRC, iLevel);
    return ulCRC;
  };
  SetNear(pen, {m_apbpo[1], m_apbpo[2]});
  const ULONG aulBefore[4] = {crc(0), crc(1), crc(2), crc(3)};
  // Again two polygons, but different ones. The count stays the same, so only a level that covers
  // which polygons they are can notice, and that is level 3.
  SetNear(pen, {m_apbpo[5], m_apbpo[6]});
  EXPECT_EQ(crc(0), aulBefore[0]);
  EXPECT_EQ(crc(1), aulBefore[1]);
  EXPECT_EQ(crc(2), aulBefore[2]);
  EXPECT_NE(crc(3), aulBefore[3]);
  pen->en_vDesiredTranslation = FLOAT3D(1, 0, 0);
  EXPECT_EQ(crc(0), aulBefore[0]);
  // Level 1 was just shown not to react to the near polygons, so this difference comes from the
  // desired translation alone.
  EXPECT_NE(crc(1), aulBefore[1]);

  // the dump names the polygons the same way, in text lines
  auto dump = [&](INDEX iLevel) {
    CTMemoryStream strm;
    pen->DumpSync_t(strm, iLevel);
    return MemoryStreamData(strm);
  };
  // Level 1 gives the count of near polygons but leaves the place for their indices empty. Floats
  // appear as text and as raw bits, 3F800000 being 1.0, so that differences too small for the text
  // still show.
  EXPECT_NE(dump(1).find("standon polygon: 3\r\nnear polygons: 2 - \r\n"
                         "desired translation: 1, 0, 0 (3F800000 00000000 00000000)\r\n"), std::string::npos) << dump(1);
  EXPECT_NE(dump(3).find("near polygons: 2 - 5, 6, \r\n"), std::string::npos) << dump(3);
  EXPECT_NE(dump(1).find("reference surface: 0\r\nreference entity: none\r\n"), std::string::npos) << dump(1);
  EXPECT_EQ(dump(0).find("standon"), std::string::npos);
}

/*----------------------------------------------------------------- the game's calls */

TEST_F(MoverTest, FakeJumpAndLerpedPlacement)
{
  CMovableEntity *pen = Mover(1);
  // Any entity will do as a reference here; the jump has to clear it together with the plane.
  pen->en_penReference = pen;
  pen->en_vReferencePlane = FLOAT3D(0, 1, 0);
  pen->FakeJump(FLOAT3D(30, 0, 0), FLOAT3D(0, 1, 0), 40, 1, 1, 10, 0.2f);
  EXPECT_EQ(pen->en_vCurrentTranslation.Length(), 10.0f);
  // The throw is (30, 40, 0) with length 50, so a limit of 10 scales it by 0.2 to (6, 8, 0).
  EXPECT_EQ(pen->en_vCurrentTranslation, FLOAT3D(30, 40, 0) * (10.0f / 50.0f));
  // The tick 10 from SetUp, less 0.5, plus the 0.2 passed as last argument: 9.7.
  EXPECT_FLOAT_EQ(pen->en_tmJumped, 10.0f - 0.5f + 0.2f);
  EXPECT_EQ(pen->en_penReference, nullptr);
  EXPECT_EQ(pen->en_vReferencePlane, FLOAT3D(0, 0, 0));
  EXPECT_TRUE(pen->en_lnInMovers.IsLinked());

  // a jump within the limit keeps its speed
  pen->FakeJump(FLOAT3D(3, 0, 0), FLOAT3D(0, 1, 0), 4, 1, 1, 10, 0.2f);
  // Length 5 is below the limit of 10. The speed left by the first jump is replaced, not added to.
  EXPECT_EQ(pen->en_vCurrentTranslation, FLOAT3D(3, 4, 0));

  // a negative limit turns the throw round at that length; nothing to scale stays nothing
  pen->FakeJump(FLOAT3D(3, 0, 0), FLOAT3D(0, 1, 0), 4, 1, 1, -5, 0.2f);
  // Length 5 is above -5, so the throw is scaled by -5 / 5 = -1 and becomes (-3, -4, 0).
  EXPECT_EQ(pen->en_vCurrentTranslation, FLOAT3D(3, 4, 0) * (-5.0f / 5.0f));
  // A length of 0 is above -5 as well, but there is no finite factor for it; the result has to be
  // a plain zero vector.
  pen->FakeJump(FLOAT3D(0, 0, 0), FLOAT3D(0, 1, 0), 0, 1, 1, -5, 0.2f);
  EXPECT_EQ(pen->en_vCurrentTranslation, FLOAT3D(0, 0, 0));

  pen->en_plLastPlacement = CPlacement3D(FLOAT3D(-5, 0, 0), ANGLE3D(90, 0, 0));
  // Factor 1 gives the current placement and 0 the last one, both compared for exact equality.
  _pTimer->SetLerp(1.0f);
  EXPECT_EQ(pen->GetLerpedPlacement(), pen->en_plPlacement);
  _pTimer->SetLerp(0.0f);
  EXPECT_EQ(pen->GetLerpedPlacement(), pen->en_plLastPlacement);
  // The timer is shared with the other tests, and TearDown resets only its current tick.
  _pTimer->DisableLerp();
}

}  // namespace
