// Santa: its record and model, the throws a hit makes (at most one an interval, the slot picked
// among the filled count, nothing from an empty slot or a destroyed template, the copy above
// it), damage counted raw without wound, push or spray, and the running sound from its first
// walk to its death; and a throw that cannot start in a served game ends the host with the reason.

#include "CreatureRig.h"
#include "../Support/GameInstall.h"
#include "../Support/ScriptedHost.h"

#include <Engine/Models/ModelObject.h>
#include <Engine/Sound/SoundData.h>
#include <Felmor/Monsters/Santa.h>
#include <Felmor/Player/Item.h>

#include <string>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace santatests {

using namespace felmortest;

namespace {

const ULONG SANTA_TEMPLATE0 = 0x1630A;
const INDEX TICKS_A_SECOND = 20;

bool EndsWith(const std::string &str, const std::string &strEnd)
{
  return str.size() >= strEnd.size() && str.compare(str.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}
// The file the sound object plays, "" when none.
std::string Playing(CSoundObject &so)
{
  return so.IsPlaying() && so.so_psdData != NULL ? std::string(so.so_psdData->GetName().str_String) : "";
}

class SantaTest : public CreatureTest {
protected:
  CEntity *m_penProbe = nullptr;

  // Santa where it stands, its properties set before it starts.
  CSanta *Santa(const std::function<void(CSanta *)> &fnBefore = nullptr, const CPlacement3D &pl = At(FLOAT3D(0, 0, 0)))
  {
    CSanta *pen = (CSanta *)Create("Santa", pl);
    if (fnBefore) {
      fnBefore(pen);
    }
    pen->Initialize(EVoid());
    Tick();
    return pen;
  }
  // An item to throw copies of, worth that much; it stays where it is put.
  CItem *Template(FLOAT fValue)
  {
    CItem *pen = (CItem *)Create("Test/TestItem", At(FLOAT3D(50, 1, 50)));
    pen->m_fValue = fValue;
    ((CEntity *)pen)->Initialize(EVoid());
    return pen;
  }
  // The template slot n of Santa.
  CEntityPointer &Slot(CSanta *pen, INDEX n) { return Property<CEntityPointer>(pen, SANTA_TEMPLATE0 + n); }
  // A hit of that much from the test's probe, coming from the front.
  void Hit(CSanta *pen, FLOAT fDamage, CEntity *penInflictor = nullptr)
  {
    if (m_penProbe == nullptr) {
      m_penProbe = Probe();
    }
    CEntity *pen0 = penInflictor != nullptr ? penInflictor : m_penProbe;
    pen0->InflictDirectDamage(pen, pen0, DMT_BULLET, fDamage, pen->GetPlacement().pl_vPosition, FLOAT3D(0, 0, 1));
  }
  // The copies thrown so far: the items but the templates.
  std::vector<CItem *> Copies(const std::vector<CEntity *> &apenTemplates)
  {
    std::vector<CItem *> apen;
    for (CEntity *pen : OfClass("TestItem")) {
      if (std::find(apenTemplates.begin(), apenTemplates.end(), pen) == apenTemplates.end()) {
        apen.push_back((CItem *)pen);
      }
    }
    return apen;
  }
  void Clear(CSanta *pen)
  {
    for (CEntity *penItem : OfClass("TestItem")) {
      penItem->Destroy();
    }
    pen->m_soSound.Stop();
    pen->m_soRunning.Stop();
    if (pen->m_penWatcher != NULL) {
      pen->m_penWatcher->Destroy();
    }
    pen->Destroy();
  }
};

// The record, the editor's names of its properties, its air body and its model from the
// appearance file.
TEST_F(SantaTest, RecordAndModel)
{
  ExpectClassRecord({&CSanta_DLLClass, 355, 10, 4, 3, {0x1630000, 0x1630001, 1}});
  EXPECT_STREQ(CSanta_DLLClass.dec_strName, "Santa");
  EXPECT_STREQ(CSanta_DLLClass.dec_strThumbnail, "Thumbnails\\Santa.tbn");
  using P = CEntityProperty;
  CSanta *pen = Santa();
  ExpectPropertyTable(pen, {{0x01, P::EPT_FLOAT, "", 0}, {0x02, P::EPT_FLOAT, "Min spawn interval", 0},
                            {0x03, P::EPT_FLOAT, "Santa Health", 0}, {0x04, P::EPT_SOUNDOBJECT, "", 0},
                            {0x05, P::EPT_BOOL, "", 0}, {0x0A, P::EPT_ENTITYPTR, "Item template 0", 0},
                            {0x0B, P::EPT_ENTITYPTR, "Item template 1", 0}, {0x0C, P::EPT_ENTITYPTR, "Item template 2", 0},
                            {0x0D, P::EPT_ENTITYPTR, "Item template 3", 0}, {0x0E, P::EPT_ENTITYPTR, "Item template 4", 0}});
  EXPECT_EQ(pen->m_tmLastSpawn, -10000.0f);
  EXPECT_EQ(pen->m_fMinSpawnInterval, 1.0f);
  EXPECT_EQ(pen->en_fHealth, 100.0f);
  EXPECT_EQ(pen->m_fMaxHealth, 100.0f);
  EXPECT_EQ(pen->m_iScore, 1000.0f);
  EXPECT_EQ(pen->m_fStopDistance, 4.5f);
  EXPECT_EQ(pen->m_iBodyParts, 30);
  EXPECT_EQ(pen->en_fDensity, 3000.0f);
  EXPECT_EQ(pen->GetComputerMessageName(), CTString(""));
  const EntityInfo *pei = (const EntityInfo *)pen->GetEntityInfo();
  EXPECT_EQ(pei->Eeibt, EIBT_AIR);
  EXPECT_EQ(pei->fMass, 100.0f);
  EXPECT_EQ(pei->vSourceCenter, FLOAT3D(0, 1.6f, 0));
  EXPECT_EQ(pei->vTargetCenter, FLOAT3D(0, 1, 0));
  ASSERT_NE(pen->en_pmoModelObject->GetData(), nullptr);
  EXPECT_TRUE(EndsWith(pen->en_pmoModelObject->GetData()->GetName().str_String, "Santa/Legs.mdl"));
  EXPECT_EQ(pen->en_RenderType, CEntity::RT_MODEL);
}

// A hit throws when the interval has passed since the last throw: two hits 0.5 s apart throw
// once, a hit exactly an interval after the last throw throws again.
TEST_F(SantaTest, AtMostOneThrowAnInterval)
{
  const struct {
    const char *strCase;
    std::vector<INDEX> aiHitTicks;
    size_t ctCopies;
  } aRows[] = {
      {"0.5 s apart", {0, 10}, 1},
      {"an interval apart", {0, 20}, 2},
      {"0.5 s, then the interval after the first", {0, 10, 20}, 2},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CItem *penTemplate = Template(1);
    CSanta *pen = Santa([&](CSanta *pen) { pen->m_penItemTemplate0 = penTemplate; });
    INDEX iTick = 0;
    for (INDEX iHit : r.aiHitTicks) {
      Ticks(iHit - iTick);
      iTick = iHit;
      Hit(pen, 1);
    }
    EXPECT_EQ(Copies({penTemplate}).size(), r.ctCopies);
    EXPECT_EQ(pen->en_fHealth, 100.0f - r.aiHitTicks.size());
    Clear(pen);
  }
}

// With templates in slots 0 and 3 two slots count: slot 0 or slot 1 is picked about equally;
// slot 1 is empty and throws nothing, yet Santa groans and the interval restarts; slot 3 is
// never reached.
TEST_F(SantaTest, PickAmongTheFilledCount)
{
  CItem *penFirst = Template(1);
  CItem *penFourth = Template(4);
  CSanta *pen = Santa([&](CSanta *pen) {
    pen->m_fMinSpawnInterval = 0.0f;
    pen->m_fSantaHealth = 1e6f;
    pen->m_penItemTemplate0 = penFirst;
    pen->m_penItemTemplate3 = penFourth;
  });
  const INDEX ctHits = 400;
  INDEX ctThrown = 0;
  for (INDEX i = 0; i < ctHits; i++) {
    const size_t ctBefore = Copies({penFirst, penFourth}).size();
    pen->m_soSound.Stop();
    Hit(pen, 1);
    EXPECT_EQ(pen->m_tmLastSpawn, Now());
    EXPECT_TRUE(EndsWith(Playing(pen->m_soSound), "Santa/Sounds/Wound.wav")) << Playing(pen->m_soSound);
    const size_t ctAfter = Copies({penFirst, penFourth}).size();
    ASSERT_LE(ctAfter - ctBefore, 1u);
    ctThrown += (INDEX)(ctAfter - ctBefore);
    Tick();
  }
  // about half: a throw draws twice more from the session's generator, after which its next
  // pick leans a little to slot 1 (some 41 of 100 throws in the long run)
  EXPECT_GT(ctThrown, ctHits * 3 / 10);
  EXPECT_LT(ctThrown, ctHits * 7 / 10);
  for (CItem *penCopy : Copies({penFirst, penFourth})) {
    EXPECT_EQ(penCopy->m_fValue, 1.0f) << "a copy of slot 0's";
  }
  Clear(pen);
}

// Without templates, or with a destroyed one, a hit after the interval groans and restarts the
// interval, and nothing is thrown.
TEST_F(SantaTest, NothingToThrow)
{
  for (const bool bDestroyed : {false, true}) {
    SCOPED_TRACE(bDestroyed);
    CItem *penTemplate = bDestroyed ? Template(1) : nullptr;
    CSanta *pen = Santa([&](CSanta *pen) { pen->m_penItemTemplate2 = penTemplate; });
    if (penTemplate != nullptr) {
      penTemplate->Destroy();
    }
    m_penProbe = Probe();
    Tick();
    const INDEX ctEntities = m_wo.wo_cenAllEntities.Count();
    for (INDEX i = 0; i < 3; i++) {
      pen->m_soSound.Stop();
      Hit(pen, 1);
      EXPECT_EQ(pen->m_tmLastSpawn, Now());
      EXPECT_TRUE(EndsWith(Playing(pen->m_soSound), "Wound.wav"));
      EXPECT_EQ(m_wo.wo_cenAllEntities.Count(), ctEntities);
      // past the interval: a second to the tick is as near as the times round to either side
      Ticks(TICKS_A_SECOND + 1);
    }
    Clear(pen);
  }
}

// The copy lands 1.5 units along Santa's up axis from it, turned as Santa is, even where
// something already stands; the template stays where it was.
TEST_F(SantaTest, TheCopyLandsAboveSanta)
{
  const CPlacement3D plSanta(FLOAT3D(3, 2, 4), ANGLE3D(30, 0, 20));
  CItem *penTemplate = Template(1);
  CItem *penInTheWay = Template(2);
  CSanta *pen = Santa([&](CSanta *pen) { pen->m_penItemTemplate0 = penTemplate; }, plSanta);
  const CPlacement3D pl = pen->GetPlacement();
  const FLOATmatrix3D &m = pen->GetRotationMatrix();
  const FLOAT3D vAbove = pl.pl_vPosition + FLOAT3D(m(1, 2), m(2, 2), m(3, 2)) * 1.5f;
  penInTheWay->Teleport(CPlacement3D(vAbove, ANGLE3D(0, 0, 0)), FALSE);
  Hit(pen, 1);
  const std::vector<CItem *> apenCopies = Copies({penTemplate, penInTheWay});
  ASSERT_EQ(apenCopies.size(), 1u);
  EXPECT_LT((apenCopies[0]->GetPlacement().pl_vPosition - vAbove).Length(), 1e-4f);
  EXPECT_LT((apenCopies[0]->GetPlacement().pl_aOrientation - pl.pl_aOrientation).Length(), 1e-3f);
  EXPECT_LT(std::fabs(vAbove(2) - pl.pl_vPosition(2)), 1.5f) << "tilted with Santa";
  EXPECT_EQ(penTemplate->GetPlacement().pl_vPosition(1), 50.0f);
  EXPECT_EQ(penTemplate->GetPlacement().pl_vPosition(3), 50.0f);
  EXPECT_FALSE(penInTheWay->GetFlags() & ENF_DELETED) << "no telefrag";
  Clear(pen);
}

// Hits count as they come: 100 in any split kills it at "Santa Health" 100, less does not; it
// is not pushed, sprays no blood, shows no wound, never turns on the one who hit it, and its
// body vanishes at its death without blowing up.
TEST_F(SantaTest, RawDamageWithoutWoundOrPush)
{
  const struct {
    const char *strCase;
    std::vector<FLOAT> afHits;
    bool bDies;
  } aRows[] = {
      {"one of 100", {100}, true},
      {"30, 30 and 40", {30, 30, 40}, true},
      {"99.5 in all", {50, 49.5f}, false},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CEntity *penPlayer = StandingPlayer(FLOAT3D(0, 0, 90), BODY_MODEL);
    // it notices nothing by itself: only the hits could turn it on the player
    CSanta *pen = Santa([](CSanta *pen) {
      pen->m_bBlind = TRUE;
      pen->m_bDeaf = TRUE;
    });
    const CEntityPointer penKept = pen;
    const FLOAT3D vBefore = pen->GetPlacement().pl_vPosition;
    for (FLOAT fHit : r.afHits) {
      Hit(pen, fHit, penPlayer);
      Tick();
    }
    EXPECT_EQ(pen->m_penEnemy, nullptr);
    EXPECT_TRUE(OfClass("BloodSpray").empty());
    EXPECT_EQ((pen->GetFlags() & ENF_ALIVE) == 0, r.bDies);
    Ticks(10);
    EXPECT_LT((pen->GetPlacement().pl_vPosition - vBefore).Length(), 1e-3f) << "not pushed";
    if (r.bDies) {
      EXPECT_EQ(pen->en_RenderType, CEntity::RT_EDITORMODEL) << "vanished";
      EXPECT_TRUE(OfClass("Debris").empty());
      ASSERT_TRUE(TickUntil([&] { return (pen->GetFlags() & ENF_DELETED) != 0; }, 400)) << "removed in the end";
    } else {
      EXPECT_EQ(pen->en_fHealth, 0.5f);
      EXPECT_EQ(pen->en_RenderType, CEntity::RT_MODEL);
      Clear(pen);
    }
    PlacePlayer(0, NULL);
    penPlayer->Destroy();
  }
  CSanta *pen = Santa();
  EXPECT_TRUE(pen->HandleEvent(EDamage()));
  EXPECT_TRUE(pen->HandleEvent(ETouch()));
  Clear(pen);
}

// A player ahead: Santa runs to it without hurting it, its running sound looping from the
// first walk; the sound stops when it dies.
TEST_F(SantaTest, RunsAfterAPlayerWithItsRunningSound)
{
  CEntity *penPlayer = StandingPlayer(FLOAT3D(0, 0, -20), BODY_MODEL);
  ((CLiveEntity *)penPlayer)->en_fHealth = 100.0f;
  CSanta *pen = Santa();
  const CEntityPointer penKept = pen;
  EXPECT_FALSE(pen->m_bRunSoundPlaying);
  ASSERT_TRUE(TickUntil([&] { return pen->m_bRunSoundPlaying != FALSE; }, 80)) << "runs";
  EXPECT_TRUE(EndsWith(Playing(pen->m_soRunning), "Santa/Sounds/Running.wav"));
  EXPECT_EQ(pen->m_soRunning.so_slFlags & 3, 3u) << "looping, 3D";
  Ticks(100);
  EXPECT_LT(pen->CalcDist(penPlayer), 10.0f) << "came close";
  EXPECT_TRUE(pen->m_soRunning.IsPlaying());
  EXPECT_EQ(((CLiveEntity *)penPlayer)->en_fHealth, 100.0f);
  Hit(pen, 100);
  Tick();
  EXPECT_FALSE(pen->m_soRunning.IsPlaying());
  EXPECT_FALSE(pen->m_bRunSoundPlaying);
  ASSERT_TRUE(TickUntil([&] { return (pen->GetFlags() & ENF_DELETED) != 0; }, 400));
  PlacePlayer(0, NULL);
}

// R1: a world damaged on disk, its bird's "Texture" naming a file that is there, so that the world
// loads, but is no texture. The bird is Santa's template: a hit throws a copy of it, whose start
// fails half way through the server's tick. Nothing can finish that tick, so the host ends at once,
// with the loader's message and a failing exit code rather than an abort on an uncaught error,
// and no tick after it runs.
TEST(SantaLevel, AThrowThatCannotStartEndsTheServedGameWithTheReason)
{
  ScriptedHost host;
  ASSERT_NO_FATAL_FAILURE(BuildWorldWithABirdThatCannotStart(host, "entity Santa as santa at -8 0 -8 0 0 0 \"Item template 0\"=@bird\n"
                                                             "entity Damager at 0 0 0 0 0 0 \"Entity to Damage\"=@santa \"Ammount\"=1\n"));

  const ScriptRun run = host.Serve("if (cmd_tmTick >= 0.98 && cmd_tmTick < 1.02) { ZV_SendEvent(\"Damager\", \"ETrigger\"); }\n"
                                   "if (cmd_tmTick >= 1.48) { ZV_Expect(1, \"played on\"); ZV_Quit(0); }");
  EXPECT_EQ(run.iExit, 1) << run.strOut;
  EXPECT_NE(run.strOut.find("FatalError:\nZelkorVrem: the game cannot go on: Chunk ID validation failed.\n"
                            "Expected ID \"TVER\" but found \"MDAT\""),
            std::string::npos)
    << run.strOut;
  EXPECT_EQ(run.strOut.find("played on"), std::string::npos) << run.strOut;
  EXPECT_EQ(run.strOut.find("terminate called"), std::string::npos) << run.strOut;
}

}  // namespace

}  // namespace santatests
