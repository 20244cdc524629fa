#pragma once
// R2, the game's check program: the engine started headless once per test program on an
// installation in /tmp that holds the game's library and the class files the build wrote, and a
// game session on its world that a test steps exactly one tick at a time.
//
//   class MarkerTest : public felmortest::GameTest {};
//   TEST_F(MarkerTest, ...) {
//     WriteEditorModel("Models\\Editor\\Axis.mdl");         // the files its classes name
//     CEntity *pen = Create("Marker");                       // Classes/Marker.ecl
//     Property<CTString>(pen, 0xCA01) = "Door";              // by property id
//     pen->Initialize(EVoid());
//     Send(pen, ETrigger());                                 // delivered in the next tick
//     PlacePlayer(0, Create("Player"));                      // an active player slot
//     Tick();                                                // one tick, 0.05 s
//     EXPECT_NE(Console().find("..."), std::string::npos);
//   }
//
// Each test starts with an empty world at game time 0 and the safe single-player block of
// session properties (SafeSessionProperties); a test changes the words it needs before it ticks.
// The quick save that a single-player start asks for through gam_bQuickSave is declared here and
// served after the tick: the request is counted and cleared, as a host that saved would.

#include <Engine/Base/CTString.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/World/World.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace felmortest {

void StartGame(void);                             // the engine and the installation, once per program
std::string InstallDir(void);                     // the installation, with a separator at the end
void WriteData(const std::string &strFile, const std::string &strBytes);  // a file below it, "\\" or "/"
void WriteEditorModel(const std::string &strFile);   // a model of one frame, no animation
void WriteTexture(const std::string &strFile, INDEX pixWidth = 4, INDEX pixHeight = 4);  // a white texture, 4 x 4
void SafeSessionProperties(UBYTE *pubBlock);      // the 2048-byte block a safe single-player game has
void LayOutGameData(void);                        // the data generator's files in it, once: what the world base loads

// The property of that id of the entity's class or one of its bases; NULL when none has it.
CEntityProperty *PropertyForID(CEntity *pen, ULONG ulID);

// One row of a class's property table as a test expects it; its id is (class id << 8) + n.
struct PropertyRow {
  INDEX n;
  CEntityProperty::PropertyType eptType;
  std::string strName;   // "" hidden
  char chShortcut;       // 0 none
};
// The class's own property table holds exactly these rows, in this order.
void ExpectPropertyTable(CEntity *pen, const std::vector<PropertyRow> &aRows);

// What pen's IsTargetValid answers for the property at slPropertyOffset when the target is of
// exactly the class named strClass, of a class derived from it, of penOther's own class, and
// NULL, in that order. penOther stands for the first two: test-only class records of those
// classes take the place of its own for the call.
std::vector<BOOL> TargetAnswers(CEntity *pen, SLONG slPropertyOffset, CEntity *penOther, const char *strClass);

// Whether some state of the entity's stack lies in [slFirst, slEnd): a procedure, or one of the
// continuations that take the ids after it.
inline bool StateOnStack(CEntity *pen, SLONG slFirst, SLONG slEnd)
{
  const CStaticStackArray<SLONG> &asl = ((CRationalEntity *)pen)->en_stslStateStack;
  for (INDEX i = 0; i < asl.Count(); i++) {
    if (asl[i] >= slFirst && asl[i] < slEnd) {
      return true;
    }
  }
  return false;
}

// The place of a delivery among those every probe took, counting from 1: orders events across probes.
inline INDEX NextProbeDelivery(void)
{
  static INDEX iLast = 0;
  return ++iLast;
}

// The cosine of the angle, in the horizontal plane, between where pen heads and the way to penTo:
// 1 for an entity headed straight at it.
inline FLOAT HeadingCosineTowards(CEntity *pen, CEntity *penTo)
{
  const FLOATmatrix3D &m = pen->GetRotationMatrix();
  FLOAT3D vHeading(-m(1, 3), 0.0f, -m(3, 3));
  FLOAT3D vToTarget = penTo->GetPlacement().pl_vPosition - pen->GetPlacement().pl_vPosition;
  vToTarget(2) = 0.0f;
  return vHeading.SafeNormalize() % vToTarget.SafeNormalize();
}

// Keeps a copy of every event it takes: a target, an owner or a listener for the game's classes to
// send to. Base is the class it stands in for: CEntity for the rig's own class "Probe", a game
// class for a test's probe of a kind the game tells apart (a class derived from "Player", say).
template<class Base>
class TProbe : public Base {
public:
  std::vector<CEntityEvent *> pr_apeeEvents;     // copies, in the order of delivery
  std::vector<FLOAT> pr_atmTimes;                // the game time each came at
  std::vector<INDEX> pr_aiDeliveries;            // each one's NextProbeDelivery
  ~TProbe(void) { Forget(); }
  // none kept any more
  void Forget(void)
  {
    for (CEntityEvent *pee : pr_apeeEvents) {
      delete pee;
    }
    pr_apeeEvents.clear();
    pr_atmTimes.clear();
    pr_aiDeliveries.clear();
  }
  BOOL HandleEvent(const CEntityEvent &ee) override
  {
    pr_apeeEvents.push_back(((CEntityEvent &)ee).MakeCopy());
    pr_atmTimes.push_back(_pTimer->CurrentTick());
    pr_aiDeliveries.push_back(NextProbeDelivery());
    return TRUE;
  }
  // how many of that code arrived
  INDEX Count(SLONG slEvent) const
  {
    INDEX ct = 0;
    for (CEntityEvent *pee : pr_apeeEvents) {
      ct += pee->ee_slEvent == slEvent;
    }
    return ct;
  }
  // the last event of that code, NULL when none came
  template<class Event>
  const Event *Last(SLONG slEvent) const
  {
    for (size_t i = pr_apeeEvents.size(); i > 0; i--) {
      if (pr_apeeEvents[i - 1]->ee_slEvent == slEvent) {
        return (const Event *)pr_apeeEvents[i - 1];
      }
    }
    return nullptr;
  }
};

// An entity of the rig's own class "Probe" (Probe()).
class CProbe : public TProbe<CEntity> {};

class GameTest : public ::testing::Test {
protected:
  CWorld &m_wo;                                   // the session's world
  INDEX m_ctTicks = 0;                            // ticks stepped since the test began
  INDEX m_ctQuickSaves = 0;                       // quick saves asked for and served
  // The model objects read back entities had: freed when the test ends, for what points at one
  // (an animator at the body) takes the new one only when it next looks
  std::vector<CModelObject *> m_apmoReadOver;

  GameTest(void);
  void SetUp(void) override;
  void TearDown(void) override;

  void SetSessionWord(INDEX iWord, INDEX iValue); // one 32-bit word of the session properties
  void SetSessionFloat(INDEX iWord, FLOAT fValue);
  // The time of tick n as the server counts it, the float nearest n quanta, and back.
  static FLOAT TickTime(INDEX iTick);
  static INDEX TickOf(FLOAT tmTime);
  void Tick(void);                                // exactly one game tick
  // One tick at that game time: a played game's server sums its ticks' times, which drift from
  // the tick's number times the quantum that Tick uses.
  void TickAt(FLOAT tmTick);
  void Ticks(INDEX ct);
  bool TickUntil(const std::function<bool(void)> &fn, INDEX ct);  // at most ct ticks; whether fn came to hold
  CEntity *Create(const std::string &strClass, const CPlacement3D &pl = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)));
  // The entities of that class that are not destroyed, in the order of creation.
  std::vector<CEntity *> OfClass(const char *strClass);
  CProbe *Probe(const CPlacement3D &pl = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)));
  // An entity of a class record the test defines, as the probe's; the class is made once, and
  // kept in the class stock under a name of its own, so that entities of it can be copied.
  CEntity *CreateOfRecord(CDLLEntityClass &dec, const CPlacement3D &pl = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)));
  // The entity, a player's, in that slot of the session: active, given an empty action each tick.
  // The slots are emptied before and after each test.
  void PlacePlayer(INDEX iSlot, CEntity *penPlayer);
  // A "Player" of that name created in that slot and started, ctTicks ticks run after.
  CEntity *JoinPlayer(INDEX iSlot, const char *strName, INDEX ctTicks = 6);
  // A body that rays and models meet where it stands: the model of that file (which the test
  // writes) with the collision of a model that meets models and projectiles.
  void GiveBody(CEntity *pen, const char *strModel);
  // A living "Player" that stands still at v, dressed in that model, in that slot unless it is -1.
  CEntity *StandingPlayer(const FLOAT3D &v, const char *strModel, INDEX iSlot = 0);
  void Send(CEntity *pen, const CEntityEvent &ee); // queued; delivered in the next tick
  // The entity written and read back in place as a saved game reads it (entities named by their
  // ids, the placement the world keeps beside it); fails the test when the read throws.
  void ReadBack(CEntity *pen);
  // The world's entities not destroyed, of the class of that name (or derived from it).
  std::vector<CEntity *> Alive(const char *strClass, bool bDerived = false);
  // A started world settings controller that a started background viewer names, the viewer the
  // world's: the one GetWSC finds. Their editor models are written first.
  CEntity *StartController(void);
  // A box added to the entity's brush (made when it has none), with its planes and bounding boxes:
  // a room facing in, a block facing out.
  void AddBrushBox(CEntity *pen, const FLOAT3D &vMin, const FLOAT3D &vMax, BOOL bFacingIn);
  // A started zoning world base (entities are found in its sectors) of one room sector, the box
  // facing in, linked: a hall to launch, throw and hit in. Its world base is returned.
  CEntity *Hall(const FLOATaabbox3D &boxRoom);
  std::string Console(void);                      // what the console printed since the last call

  // A property by its id, as the member type it has; fails the test when the class has none.
  template<class Type>
  Type &Property(CEntity *pen, ULONG ulID)
  {
    CEntityProperty *pep = PropertyForID(pen, ulID);
    EXPECT_NE(pep, nullptr) << std::hex << ulID;
    static Type tNone;
    return pep == NULL ? tNone : *(Type *)((UBYTE *)pen + pep->ep_slOffset);
  }
};

}  // namespace felmortest
