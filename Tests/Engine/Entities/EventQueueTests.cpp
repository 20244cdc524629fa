#include "EntityTestSupport.h"

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/DynamicLoader.h>
#include <Engine/Base/Timer.h>

#include <vector>

namespace {

using enttest::Log;
using enttest::Property;

// Actions of the test machine's notes (Machine.es).
enum { ZA_NONE, ZA_SENDSELF, ZA_DESTROY, ZA_CHECKOTHER, ZA_TIMERNOW, ZA_CALL, ZA_CALLAGAIN, ZA_RETURN, ZA_JUMP,
       ZA_PASSON, ZA_DOUBLE };

// Machines of the test library in the game world, driven as the game tick drives them.
class EventQueueTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    enttest::StartEntityParts();
    _pTimer->SetCurrentTick(0.0f);
  }
  void TearDown() override { World().Clear(); }

  static CWorld &World(void) { return _pNetwork->nl_wldGame; }

  // A started machine with an empty log.
  static CRationalEntity *Machine(void)
  {
    CEntity *pen = enttest::Create(World(), "Machine");
    pen->Initialize(EVoid());
    Property<CTString>(pen, "Log") = CTString("");
    return (CRationalEntity *)pen;
  }

  // Sends a note made by the test library, which the tests do not link.
  static void Note(CEntity *pen, INDEX iAction, INDEX iLabel, INDEX iOther = 0)
  {
    typedef CEntityEvent *NewNote(INDEX, INDEX, INDEX);
    NewNote *pNewNote = (NewNote *)pen->en_pecClass->ecl_pdlLibrary->FindSymbol("ZTest_NewNote");
    ASSERT_NE(pNewNote, nullptr);
    CEntityEvent *peeNote = pNewNote(iAction, iLabel, iOther);
    pen->SendEvent(*peeNote);
    delete peeNote;
  }

  static INDEX Depth(CRationalEntity *pen) { return pen->en_stslStateStack.Count(); }
};

TEST_F(EventQueueTest, NothingIsDeliveredBeforeTheDeliveryPoint)
{
  CRationalEntity *pen = Machine();
  Note(pen, ZA_NONE, 1);
  Note(pen, ZA_NONE, 2);
  EXPECT_EQ(Log(pen), "");
  CEntity::HandleSentEvents();
  EXPECT_EQ(Log(pen), "n1 n2 ");
  CEntity::HandleSentEvents();
  EXPECT_EQ(Log(pen), "n1 n2 ");
}

TEST_F(EventQueueTest, WhilePredictingOnlyPredictorsGetEvents)
{
  CRationalEntity *pen = Machine();
  CRationalEntity *penPredictor = Machine();
  penPredictor->en_ulFlags |= ENF_PREDICTOR;
  Note(pen, ZA_NONE, 1);
  Note(penPredictor, ZA_NONE, 2);
  _pNetwork->nl_psesState->sst_bPredicting = TRUE;
  CEntity::HandleSentEvents();
  _pNetwork->nl_psesState->sst_bPredicting = FALSE;
  EXPECT_EQ(Log(penPredictor), "n2 ");
  // skipped events are dropped, not kept for later
  CEntity::HandleSentEvents();
  EXPECT_EQ(Log(pen), "");
}

TEST_F(EventQueueTest, EventsSentDuringDeliveryComeInTheSameCallAfterTheEarlierOnes)
{
  CRationalEntity *penA = Machine();
  CRationalEntity *penB = Machine();
  Note(penA, ZA_SENDSELF, 1);
  Note(penB, ZA_NONE, 10);
  Note(penA, ZA_NONE, 20);
  CEntity::HandleSentEvents();
  EXPECT_EQ(Log(penA), "n1 n20 n2 ");
  EXPECT_EQ(Log(penB), "n10 ");
}

TEST_F(EventQueueTest, AnEntityDestroyedDuringDeliveryGetsNoMoreAndIsFreedAfterIt)
{
  // held by the test: its log shows what it got after the destruction (which empties the log)
  CRationalEntity *penHeld = Machine();
  CEntityPointer penHold = penHeld;
  Note(penHeld, ZA_DESTROY, 1);
  Note(penHeld, ZA_NONE, 2);
  CEntity::HandleSentEvents();
  EXPECT_TRUE(penHeld->en_ulFlags & ENF_DELETED);
  EXPECT_EQ(Log(penHeld), "");

  // held by nothing but the queue: still there for the rest of the call, then freed
  CRationalEntity *penFreed = Machine();
  CRationalEntity *penWatcher = Machine();
  const ULONG ulFreed = penFreed->en_ulID;
  Note(penFreed, ZA_DESTROY, 1);
  Note(penFreed, ZA_NONE, 2);
  Note(penWatcher, ZA_CHECKOTHER, 3, ulFreed);
  CEntity::HandleSentEvents();
  EXPECT_EQ(Log(penWatcher), "n3 deleted ");
  EXPECT_EQ(World().EntityFromID(ulFreed), nullptr);
}

// Entities that answer each other for ever: each delivery takes a bounded number of their sends,
// tells the cut once, naming the chain's entities, and delivers what was sent before as ever.
TEST_F(EventQueueTest, SendsThatNeverEndAreCutWithOneLine)
{
  streamtest::CaptureConsole();
  auto Name = [](CEntity *pen) { return "ZMachine " + std::to_string(pen->en_ulID); };
  auto Notes = [](CEntity *pen) { return Property<INDEX>(pen, "Notes"); };
  CRationalEntity *penA = Machine();
  CRationalEntity *penB = Machine();
  CRationalEntity *penBystander = Machine();
  const struct {
    const char *strCase;
    INDEX iAction;
    CEntity *penFirst;    // gets the first note
    CEntity *penOther;    // the first note's other entity
    INDEX ctNotes;        // the notes both machines take in the delivery
    std::string strLine;
  } aCases[] = {
    // the first note and 4096 more, each sent while the one before was handled
    {"itself", ZA_PASSON, penA, penA, 4097,
     "Events cut after a chain of 4096 sends: " + Name(penA) + " -> " + Name(penA) + "\n"},
    {"each other", ZA_PASSON, penA, penB, 4097,
     "Events cut after a chain of 4096 sends: " + Name(penB) + " -> " + Name(penA) + " -> " + Name(penB) + "\n"},
    // twice as many sends in each step: the chain is short, the sends many
    {"doubling", ZA_DOUBLE, penA, penA, 1 + 65536,
     "Events cut after 65536 sends in one delivery: " + Name(penA) + " -> " + Name(penA) + "\n"},
  };
  for (const auto &c : aCases) {
    Property<INDEX>(penA, "Notes") = 0;
    Property<INDEX>(penB, "Notes") = 0;
    Property<CTString>(penBystander, "Log") = CTString("");
    con_strCapture = "";
    Note(c.penFirst, c.iAction, -1000000, c.penOther->en_ulID);
    Note(penBystander, ZA_NONE, 7);
    CEntity::HandleSentEvents();
    EXPECT_EQ(Notes(penA) + (penB != penA ? Notes(penB) : 0), c.ctNotes) << c.strCase;
    EXPECT_EQ(con_strCapture.str_String, c.strLine) << c.strCase;
    EXPECT_EQ(Log(penBystander), "n7 ") << c.strCase;
    // the same cut again is not told again; the next delivery is as ever
    con_strCapture = "";
    Note(c.penFirst, c.iAction, -1000000, c.penOther->en_ulID);
    CEntity::HandleSentEvents();
    Note(penBystander, ZA_SENDSELF, 8);
    CEntity::HandleSentEvents();
    EXPECT_EQ(con_strCapture.str_String, std::string("")) << c.strCase;
    EXPECT_EQ(Log(penBystander), "n7 n8 n9 ") << c.strCase;
  }
  // nor when other cuts came between
  con_strCapture = "";
  for (const auto &c : aCases) {
    Note(c.penFirst, c.iAction, -1000000, c.penOther->en_ulID);
    CEntity::HandleSentEvents();
  }
  EXPECT_EQ(con_strCapture.str_String, std::string(""));
}

TEST_F(EventQueueTest, CallAndReturnRestoreTheStack)
{
  CRationalEntity *pen = Machine();
  std::vector<SLONG> aslBefore(&pen->en_stslStateStack[0], &pen->en_stslStateStack[0] + Depth(pen));
  ASSERT_EQ(aslBefore.size(), 1u);
  Note(pen, ZA_CALL, 1);
  CEntity::HandleSentEvents();
  EXPECT_EQ(Depth(pen), 2);

  // the called state starts with EVoid (50001); the returned EZBack (12D0001) goes to the caller
  Note(pen, ZA_RETURN, 2);
  CEntity::HandleSentEvents();
  EXPECT_EQ(Log(pen), "n1 50001 n2 12D0001 back ");
  ASSERT_EQ(Depth(pen), 1);
  EXPECT_EQ(pen->en_stslStateStack[0], aslBefore[0]);
}

TEST_F(EventQueueTest, AJumpDropsTheStatesItsStateCalled)
{
  CRationalEntity *pen = Machine();
  Note(pen, ZA_CALL, 1);
  Note(pen, ZA_CALLAGAIN, 2);
  CEntity::HandleSentEvents();
  EXPECT_EQ(Depth(pen), 3);
  // the called states pass it down to Main's, which jumps
  Note(pen, ZA_JUMP, 3);
  CEntity::HandleSentEvents();
  EXPECT_EQ(Depth(pen), 1);
  EXPECT_EQ(Log(pen), "n1 50001 n2 50001 n3 50001 idle ");
}

TEST_F(EventQueueTest, StateMachineEdges)
{
  CRationalEntity *pen = Machine();
  // an empty stack: Return has nothing to return from; Jump makes its target the state
  pen->en_stslStateStack.PopAll();
  EXPECT_FALSE(pen->Return(0x12345, EVoid()));
  EXPECT_EQ(Depth(pen), 0);
  pen->Jump(0x12345, 1, FALSE, EVoid());
  EXPECT_EQ(Depth(pen), 1);
  // a Return from a state not on the stack pops the top
  pen->en_stslStateStack.Push() = 0x7FFF0001;
  pen->Return(0x7FFF0002, EVoid());
  EXPECT_EQ(Depth(pen), 1);
  EXPECT_STREQ(pen->PrintStackDebug(), "ok");
}

TEST_F(EventQueueTest, StatesThatReadTheirEventAsOneTypeTakeNoOther)
{
  // a saved game may leave these at rest on the stack, where every event is offered to them
  struct Case {
    const char *strCase;
    SLONG slState;
    const char *strRun;  // what the state writes down when it takes a note
  } aCases[] = {
      {"a procedure's first handler (Noted, of an EZNote)", 0x012D000D, "noted5"},
      {"the continuation of an autocall (AwaitNote's, of an EZNote)", 0x012D0010, "after"},
  };
  for (const Case &c : aCases) {
    CRationalEntity *pen = Machine();
    pen->en_stslStateStack.Push() = c.slState;
    // an EVoid, smaller than the note it would be read as, goes on down; the state stays
    pen->SendEvent(EVoid());
    CEntity::HandleSentEvents();
    EXPECT_EQ(Log(pen), "50001 ") << c.strCase;
    ASSERT_EQ(Depth(pen), 2) << c.strCase;
    EXPECT_EQ(pen->en_stslStateStack[1], c.slState) << c.strCase;
    // a note is its event: it runs, and returns EVoid to Main's wait
    Note(pen, ZA_NONE, 5);
    CEntity::HandleSentEvents();
    EXPECT_EQ(Log(pen), std::string("50001 n5 ") + c.strRun + " 50001 ") << c.strCase;
    EXPECT_EQ(Depth(pen), 1) << c.strCase;
  }
}

TEST_F(EventQueueTest, TimerSetForThisTickFiresInThisTicksPass)
{
  CRationalEntity *pen = Machine();
  _pTimer->SetCurrentTick(1.5f);
  Note(pen, ZA_TIMERNOW, 1);
  CEntity::HandleSentEvents();
  EXPECT_EQ(pen->en_timeTimer, 1.5f);
  EXPECT_TRUE(pen->en_lnInTimers.IsLinked());

  // a pass a hair before the time is still in time
  _pNetwork->nl_psesState->HandleTimers(1.5f - 0.00005f);
  EXPECT_EQ(Log(pen), "n1 50004 timer ");
  EXPECT_EQ(pen->en_timeTimer, THINKTIME_NEVER);
  EXPECT_FALSE(pen->en_lnInTimers.IsLinked());
  _pNetwork->nl_psesState->HandleTimers(2.0f);
  EXPECT_EQ(Log(pen), "n1 50004 timer ");

  // during prediction only predictors fire
  pen->SetTimerAt(3.0f);
  _pNetwork->nl_psesState->sst_bPredicting = TRUE;
  _pNetwork->nl_psesState->HandleTimers(3.0f);
  _pNetwork->nl_psesState->sst_bPredicting = FALSE;
  EXPECT_TRUE(pen->en_lnInTimers.IsLinked());
}

/*----------------------------------------------------------------- the rational part of the stream */

// The entity's own chunk, ahead of what live and rational entities append.
std::string EntityChunk(CEntity *pen)
{
  CTMemoryStream strm;
  pen->CEntity::Write_t(&strm);
  return streamtest::MemoryStreamData(strm);
}

TEST_F(EventQueueTest, StreamOfTimerAndStates)
{
  CRationalEntity *pen = Machine();
  pen->en_fHealth = 7.0f;
  Note(pen, ZA_CALL, 1);
  CEntity::HandleSentEvents();
  // a time without the list counts as no timer, in the stream and in the entity
  pen->en_timeTimer = 3.0f;
  CTMemoryStream strm;
  pen->Write_t(&strm);
  EXPECT_EQ(pen->en_timeTimer, THINKTIME_NEVER);
  // the rational part follows the entity's own chunk
  const std::string strData = streamtest::MemoryStreamData(strm);
  const size_t iOwn = EntityChunk(pen).size();
  ASSERT_EQ(strData.size(), iOwn + 4u * 5);
  const UBYTE *pub = (const UBYTE *)strData.data() + iOwn;
  EXPECT_EQ(ReadLE32(pub + 0), 0x40E00000u);   // 7.0
  EXPECT_EQ(ReadLE32(pub + 4), 0xBF800000u);   // -1.0
  EXPECT_EQ(ReadLE32(pub + 8), 2u);
  EXPECT_EQ((SLONG)ReadLE32(pub + 12), pen->en_stslStateStack[0]);
  EXPECT_EQ((SLONG)ReadLE32(pub + 16), pen->en_stslStateStack[1]);

  CRationalEntity *penRead = Machine();
  penRead->en_stslStateStack.SetAllocationStep(100);
  std::string strTimed = strData;
  WriteLE32((UBYTE *)&strTimed[iOwn + 4], 0x41100000);   // 9.0
  CTMemoryStream strmRead((void *)strTimed.data(), (SLONG)strTimed.size(), CTStream::OPENMODE_READ);
  penRead->Read_t(&strmRead);
  EXPECT_EQ(penRead->en_fHealth, 7.0f);
  EXPECT_EQ(penRead->en_timeTimer, 9.0f);
  EXPECT_TRUE(penRead->en_lnInTimers.IsLinked());
  EXPECT_EQ(penRead->en_stslStateStack.ssa_ctStep, 5);
  ASSERT_EQ(Depth(penRead), 2);
  EXPECT_EQ(penRead->en_stslStateStack[1], pen->en_stslStateStack[1]);

  // a stored state without a timer takes the entity out of the timer list
  CTMemoryStream strmUntimed((void *)strData.data(), (SLONG)strData.size(), CTStream::OPENMODE_READ);
  penRead->Read_t(&strmUntimed);
  EXPECT_EQ(penRead->en_timeTimer, THINKTIME_NEVER);
  EXPECT_FALSE(penRead->en_lnInTimers.IsLinked());
}

TEST_F(EventQueueTest, CopiesChecksumsAndDumps)
{
  CRationalEntity *pen = Machine();
  pen->en_fHealth = 3.0f;
  Note(pen, ZA_CALL, 1);
  CEntity::HandleSentEvents();
  // after the call: a wait without time unsets the timer
  pen->SetTimerAt(4.0f);

  // a full copy takes the timer, linked in its own world, and the stack
  CRationalEntity *penCopy = Machine();
  penCopy->Copy(*pen, 0);
  EXPECT_EQ(penCopy->en_fHealth, 3.0f);
  EXPECT_EQ(penCopy->en_timeTimer, 4.0f);
  EXPECT_TRUE(penCopy->en_lnInTimers.IsLinked());
  ASSERT_EQ(Depth(penCopy), 2);
  EXPECT_EQ(penCopy->en_stslStateStack[1], pen->en_stslStateStack[1]);
  // copy mode 2 leaves the state behind
  CRationalEntity *penBare = Machine();
  penBare->Copy(*pen, 2);
  EXPECT_EQ(penBare->en_fHealth, 3.0f);
  EXPECT_EQ(penBare->en_timeTimer, THINKTIME_NEVER);
  EXPECT_EQ(Depth(penBare), 1);

  // timer bits and stack depth count only in the extensive check, most significant byte first
  ULONG ulPlain = 0, ulExtensive = 0, ulOwnPlain = 0, ulExpected = 0;
  pen->ChecksumForSync(ulPlain, 0);
  pen->ChecksumForSync(ulExtensive, 1);
  pen->CEntity::ChecksumForSync(ulOwnPlain, 0);
  pen->CEntity::ChecksumForSync(ulExpected, 1);
  EXPECT_EQ(ulPlain, ulOwnPlain);
  for (ULONG ul : {0x40800000UL, 2UL}) {
    for (INDEX iShift = 24; iShift >= 0; iShift -= 8) {
      ulExpected = (ulExpected >> 8) ^ crc_aulCRCTable[(ulExpected ^ (ul >> iShift)) & 0xFF];
    }
  }
  EXPECT_EQ(ulExtensive, ulExpected);

  CTMemoryStream strm, strmOwn;
  pen->DumpSync_t(strm, 1);
  pen->CEntity::DumpSync_t(strmOwn, 1);
  EXPECT_EQ(streamtest::MemoryStreamData(strm), streamtest::MemoryStreamData(strmOwn) +
                                                "en_timeTimer:  4(40800000)\r\nen_stslStateStack.Count(): 2\r\n"
                                                "en_fHealth:    3(40400000)\r\n");
}

TEST_F(EventQueueTest, ImpossibleStateCountsAreRefused)
{
  CRationalEntity *pen = Machine();
  for (INDEX ctStates : {-1, 3, 0x40000000}) {
    std::string strData = EntityChunk(pen);
    UBYTE aub[16];
    WriteLE32(aub + 0, 0);
    WriteLE32(aub + 4, 0xBF800000);   // no timer
    WriteLE32(aub + 8, (ULONG)ctStates);
    WriteLE32(aub + 12, 1);
    strData.append((const char *)aub, sizeof(aub));
    CTMemoryStream strm((void *)strData.data(), (SLONG)strData.size(), CTStream::OPENMODE_READ);
    const std::string strError = streamtest::Thrown([&] { pen->Read_t(&strm); });
    EXPECT_EQ(strError, "Invalid number of entity states: " + std::to_string(ctStates));
  }
}

}  // namespace
