// The skeletal grunt: its class record beside the grunt's, the names it looks up, the animations
// its overrides add to its model instance, a duel fought as the vertex-animated grunt fights it,
// its death by the scripts it may meet (without the dead box, without the falls, missing), and a
// grunt of neither type.

#include "CreatureRig.h"

#include <Engine/Entities/EntityProperties.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/StringTable.h>
#include <Felmor/Monsters/Grunt.h>
#include <Felmor/Monsters/GruntSka.h>

#include <cstdio>
#include <string>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace gruntskatests {

using namespace felmortest;

namespace {

const ULONG GRUNT_TYPE = 0x15701;
const ULONG EFFECT_TYPE = 0x25901;

// The eleven names the constructor looks up, in its order.
const char *const NAMES[11] = {"Grunt_Wound", "Grunt_Run", "Grunt_IdlePatrol", "Grunt_IdleAttack",
                               "Grunt_Fire", "Grunt_Default", "Grunt_DeathForward", "Grunt_DeathBackward",
                               "Flamer", "Normal", "Death"};

INDEX ID(const char *strName) { return ska_FindStringInTable(strName); }

// What a grunt did in a duel, with times counted from its start.
struct Duel {
  std::vector<FLOAT> afNumbers;   // its numbers once started
  std::vector<std::string> astrShots;   // "time kind x y z", the position in the grunt's frame
  std::vector<FLOAT3D> avPath;    // where it stood each second
  FLOAT fHealthHit;               // health after the hit
};

class GruntSkaTest : public CreatureTest {
protected:
  std::string m_strAside;   // a game file moved aside by the test, put back at the end

  void TearDown(void) override
  {
    if (!m_strAside.empty()) {
      std::rename((m_strAside + ".aside").c_str(), m_strAside.c_str());
    }
    CreatureTest::TearDown();
  }
  // A grunt of that class and type on the floor, keeping to its place while it fights.
  CEnemyBase *Grunt(const char *strClass, INDEX iType, const FLOAT3D &v = FLOAT3D(0, 0.05f, 0))
  {
    return Creature(strClass, v, [&](CEnemyBase *pen) {
      Property<INDEX>(pen, GRUNT_TYPE) = iType;
      pen->en_vGravityDir = FLOAT3D(0, -1, 0);
      pen->en_fGravityAcceleration = 30.0f;
    });
  }
  // A living player in slot 0 that stands still, for the grunt's watcher to see.
  CEntity *Player(const FLOAT3D &v)
  {
    return StandingPlayer(v, BODY_MODEL);
  }
  // The newest animation state of the instance: each entry's name and flags.
  static std::vector<std::pair<std::string, ULONG>> Newest(CModelInstance *pmi)
  {
    std::vector<std::pair<std::string, ULONG>> aae;
    if (pmi->mi_aAnimQueue.Count() == 0) {
      return aae;
    }
    AnimList &al = pmi->mi_aAnimQueue[pmi->mi_aAnimQueue.Count() - 1];
    for (INDEX i = 0; i < al.al_aAnims.Count(); i++) {
      aae.push_back({ska_GetStringFromTable(al.al_aAnims[i].ae_iAnimID).str_String, al.al_aAnims[i].ae_ulFlags});
    }
    return aae;
  }
  // Killed by a blow going that way, one that hardly pushes it.
  void Kill(CLiveEntity *pen, const FLOAT3D &vDirection)
  {
    CEntity *penProbe = Probe();
    pen->en_fHealth = 1.0f;
    penProbe->InflictDirectDamage(pen, penProbe, DMT_BULLET, 2.0f, pen->GetPlacement().pl_vPosition, vDirection);
  }
  INDEX Dust(void)
  {
    INDEX ct = 0;
    for (CEntity *pen : OfClass("BasicEffect")) {
      ct += Property<INDEX>(pen, EFFECT_TYPE) == 53;
    }
    return ct;
  }
  // A soldier of that class from the session's first random number on, before the player
  // standing 30 m away: what it does in 5 s, a hit of 10, and 5 s more; everything it made is
  // gone after.
  Duel Fight(const char *strClass, CEntity *penPlayer)
  {
    ((CLiveEntity *)penPlayer)->en_fHealth = 10000.0f;
    _pNetwork->nl_psesState->ResetRND();
    CEnemyBase *pen = Grunt(strClass, 0);
    const FLOAT tmStart = Now();
    Duel d;
    std::vector<ULONG> aulSeen;   // ids: a new entity may take the place of one destroyed
    const INDEX iFirstTick = m_ctTicks;
    auto Look = [&](INDEX ct) {
      for (INDEX i = 0; i < ct; i++) {
        Tick();
        if ((m_ctTicks - iFirstTick) % 20 == 0) {
          d.avPath.push_back(pen->GetPlacement().pl_vPosition);
        }
        for (CEntity *penShot : OfClass("Projectile")) {
          if (std::find(aulSeen.begin(), aulSeen.end(), penShot->en_ulID) != aulSeen.end()) {
            continue;
          }
          aulSeen.push_back(penShot->en_ulID);
          FLOATmatrix3D mBack = pen->GetRotationMatrix();
          mBack.Transpose();
          const FLOAT3D vIn = mBack * (penShot->GetPlacement().pl_vPosition - pen->GetPlacement().pl_vPosition);
          char ach[128];
          snprintf(ach, sizeof(ach), "%.2f %d %.3f %.3f %.3f", Now() - tmStart,
                   (int)((CProjectile *)penShot)->m_prtType, vIn(1), vIn(2), vIn(3));
          d.astrShots.push_back(ach);
        }
      }
    };
    Look(100);
    d.afNumbers = {pen->en_fHealth, pen->m_fMaxHealth, pen->m_fWalkSpeed, pen->m_aWalkRotateSpeed,
                   pen->m_fAttackRunSpeed, pen->m_aAttackRotateSpeed, pen->m_fCloseRunSpeed,
                   pen->m_aCloseRotateSpeed, pen->m_fAttackDistance, pen->m_fCloseDistance,
                   pen->m_fAttackFireTime, pen->m_fCloseFireTime, pen->m_fStopDistance, pen->m_fIgnoreRange,
                   pen->m_fBlowUpAmount, (FLOAT)pen->m_iBodyParts, pen->m_fDamageWounded, pen->m_iScore,
                   pen->GetModelStretch()(1), pen->en_fDensity};
    CEntity *penProbe = Probe();
    penProbe->InflictDirectDamage(pen, penProbe, DMT_BULLET, 10.0f, pen->GetPlacement().pl_vPosition,
                                  FLOAT3D(0, 0, 1));
    Tick();
    d.fHealthHit = pen->en_fHealth;
    Look(100);
    for (CEntity *penOther : OfClass("Projectile")) {
      penOther->Destroy();
    }
    pen->m_penWatcher->Destroy();
    pen->Destroy();
    penProbe->Destroy();
    Tick();
    return d;
  }
};

// The record answers to the grunt's id and states but is its own: its name, properties and
// components; the two entity infos hold the same values.
TEST_F(GruntSkaTest, ClassRecordBesideTheGrunts)
{
  ExpectClassRecord({&CGruntSka_DLLClass, 343, 5, 7, 30,
                     {STATE_CGruntSka_Fire, STATE_CGruntSka_SoldierAttack, STATE_CGruntSka_CommanderAttack, 1}});
  EXPECT_EQ(STATE_CGruntSka_Fire, STATE_CGrunt_Fire);
  EXPECT_EQ(STATE_CGruntSka_SoldierAttack, 0x1570009);
  EXPECT_EQ(STATE_CGruntSka_CommanderAttack, 0x1570010);
  EXPECT_STREQ(CGruntSka_DLLClass.dec_strName, "GruntSka");
  EXPECT_STREQ(CGruntSka_DLLClass.dec_strThumbnail, "Thumbnails\\Grunt.tbn");
  EXPECT_STREQ(GruntSkaType_enum.NameForValue(0), "Grunt soldier");
  EXPECT_STREQ(GruntSkaType_enum.NameForValue(1), "Grunt commander");
  const INDEX aiComponents[7] = {1, 3, 50, 52, 53, 57, 58};
  for (INDEX i = 0; i < 7; i++) {
    EXPECT_EQ(CGruntSka_DLLClass.dec_aecComponents[i].ec_slID, (343 << 8) + aiComponents[i]) << i;
  }

  CGruntSka *pen = (CGruntSka *)Create("GruntSka");
  using P = CEntityProperty;
  ExpectPropertyTable(pen, {{0x01, P::EPT_ENUM, "Type", 'Y'}, {0x0A, P::EPT_SOUNDOBJECT, "", 0},
                            {0x0B, P::EPT_SOUNDOBJECT, "", 0}, {0x14, P::EPT_FLOAT, "", 0},
                            {0x1E, P::EPT_MODELINSTANCE, "", 0}});
  EXPECT_EQ(pen->m_fTestValue, 0.0f);
  EXPECT_EQ(pen->m_miTestModel.mi_aMeshInstances.Count(), 0);
  EXPECT_EQ(pen->m_soFire2.so_penEntity, pen);
  EXPECT_EQ(pen->GetPlayerKillDescription("Sam", EDeath()), "A Grunt sent Sam into the halls of Valhalla");
  EXPECT_EQ(pen->GetComputerMessageName(),
            CTString(CTFileName::convertFromWin32("DataMP\\Messages\\Enemies\\GruntSoldier.txt")));
  CGrunt *penGrunt = (CGrunt *)Create("Grunt");
  const EntityInfo *pei = (const EntityInfo *)pen->GetEntityInfo();
  const EntityInfo *peiGrunt = (const EntityInfo *)penGrunt->GetEntityInfo();
  ASSERT_NE(pei, nullptr);
  EXPECT_NE(pei, peiGrunt) << "a record of its own";
  EXPECT_EQ(pei->Eeibt, peiGrunt->Eeibt);
  EXPECT_EQ(pei->fMass, peiGrunt->fMass);
  EXPECT_EQ(pei->vSourceCenter, peiGrunt->vSourceCenter);
  EXPECT_EQ(pei->vTargetCenter, peiGrunt->vTargetCenter);
}

// The constructor enters the eleven names in its order; another construction finds them again
// and adds nothing.
TEST_F(GruntSkaTest, NameTableInTheConstructorsOrder)
{
  Create("GruntSka");
  std::vector<INDEX> aiIDs;
  for (const char *strName : NAMES) {
    aiIDs.push_back(ID(strName));
    EXPECT_GE(aiIDs.back(), 0) << strName;
  }
  for (size_t i = 1; i < aiIDs.size(); i++) {
    EXPECT_LT(aiIDs[i - 1], aiIDs[i]) << NAMES[i];
  }
  const INDEX ctNames = _arStringTable.Count();
  Create("GruntSka");
  EXPECT_EQ(_arStringTable.Count(), ctNames);
  for (size_t i = 0; i < aiIDs.size(); i++) {
    EXPECT_EQ(ID(NAMES[i]), aiIDs[i]) << NAMES[i];
  }
  // every construction looks them up: with their entries spelled otherwise, the next one enters
  // them anew, in its order
  for (size_t i = 0; i < aiIDs.size(); i++) {
    _arStringTable[aiIDs[i]].st_strName = CTString("Hidden ") + NAMES[i];
  }
  Create("GruntSka");
  for (size_t i = 0; i < aiIDs.size(); i++) {
    EXPECT_EQ(ID(NAMES[i]), ctNames + (INDEX)i) << NAMES[i];
    _arStringTable[aiIDs[i]].st_strName = NAMES[i];
  }
  // (the class's IDs are the first entries again after one construction more)
  Create("GruntSka");
}

// Each override adds its animation by name to a new state: the lasting ones looping (11), the
// others once (8); the dust by the fall that plays.
TEST_F(GruntSkaTest, OverridesAddTheirAnimationsByName)
{
  CGruntSka *pen = (CGruntSka *)Grunt("GruntSka", 0);
  Tick();
  CModelInstance *pmi = pen->en_pmiModelInstance;
  ASSERT_NE(pmi, nullptr);
  EXPECT_EQ(pmi->mi_vStretch, FLOAT3D(1.2f, 1.2f, 1.2f));
  pen->m_vDamage = FLOAT3D(0, 0, 1);   // from the front: it faces -z
  FLOAT3D vStretch;
  const struct {
    const char *strCase;
    std::function<INDEX(void)> fn;
    const char *strAnim;
    ULONG ulFlags;
    FLOAT tmDust;
  } aRows[] = {
      {"walking", [&] { pen->WalkingAnim(); return -1; }, "Grunt_Run", 11, -1},
      {"rotating", [&] { pen->RotatingAnim(); return -1; }, "Grunt_Run", 11, -1},
      {"standing", [&] { pen->StandingAnim(); return -1; }, "Grunt_IdleAttack", 11, -1},
      {"wounded", [&] { return pen->AnimForDamage(10); }, "Grunt_Wound", 8, -1},
      {"falling backward", [&] { return pen->AnimForDeath(); }, "Grunt_DeathBackward", 8, 0.5f},
      {"falling forward", [&] { pen->m_vDamage = FLOAT3D(0, 0, -1); return pen->AnimForDeath(); },
       "Grunt_DeathForward", 8, 1.0f},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    const INDEX iReturned = r.fn();
    const std::vector<std::pair<std::string, ULONG>> aae = Newest(pmi);
    ASSERT_EQ(aae.size(), 1u);
    EXPECT_EQ(aae[0].first, r.strAnim);
    EXPECT_EQ(aae[0].second, r.ulFlags);
    if (iReturned >= 0) {
      EXPECT_EQ(iReturned, ID(r.strAnim));
    }
    EXPECT_EQ(pen->WaitForDust(vStretch), r.tmDust);
    EXPECT_EQ(vStretch, FLOAT3D(1, 1, 2));
  }
  // running on while it runs starts nothing new
  pen->RunningAnim();
  const INDEX ctStates = pmi->mi_aAnimQueue.Count();
  pen->RunningAnim();
  EXPECT_EQ(pmi->mi_aAnimQueue.Count(), ctStates);
}

// A skeletal soldier fights a player as the vertex-animated one does, draw for draw: the same
// numbers, the same shots at the same times from the same muzzle, the same path, and a hit that
// takes the same health and holds its fire as long.
TEST_F(GruntSkaTest, FightsAsTheGruntFights)
{
  CEntity *penPlayer = Player(FLOAT3D(0, 0.05f, -30));
  const Duel dGrunt = Fight("Grunt", penPlayer);
  const Duel dSka = Fight("GruntSka", penPlayer);
  EXPECT_EQ(dSka.afNumbers, dGrunt.afNumbers);
  ASSERT_GE(dGrunt.astrShots.size(), 4u) << "it fought";
  EXPECT_EQ(dSka.astrShots, dGrunt.astrShots);
  EXPECT_EQ(dSka.fHealthHit, dGrunt.fHealthHit);
  EXPECT_EQ(dGrunt.fHealthHit, 30.0f);
  ASSERT_EQ(dSka.avPath.size(), dGrunt.avPath.size());
  EXPECT_LT(dGrunt.avPath.back()(3), -1.0f) << "it came closer";
  for (size_t i = 0; i < dSka.avPath.size(); i++) {
    EXPECT_LT((dSka.avPath[i] - dGrunt.avPath[i]).Length(), 0.01f) << i;
  }
}

// Its death by the script it wears: the game's grunt lies on "Death" with the dust of its fall
// due, a script without that box keeps box 0, and one without the falls has the dust of the fall
// it was given due all the same: what is added counts as playing. (The base
// ends a skeletal death sooner than the dust would rise: only its delay is told.)
TEST_F(GruntSkaTest, DeathByTheScriptItWears)
{
  WriteData("ModelsSKA\\Test\\NoDeathBox.smc",
            "NAME \"NoDeathBox\";\n{\n"
            "  MESH TFNM \"ModelsSKA\\Enemies\\Grunt\\Grunt.bm\";\n"
            "  SKELETON TFNM \"ModelsSKA\\Enemies\\Grunt\\Grunt.bs\";\n"
            "  ANIMSET TFNM \"ModelsSKA\\Enemies\\Grunt\\Grunt.ba\";\n"
            "  COLISION\n  {\n    \"Default\" { -0.5, 0, -0.5, 0.5, 2.4, 0.5; }\n"
            "    \"Lying\" { -0.5, 0, -1.2, 0.5, 0.6, 1.2; }\n  }\n}\n");
  WriteData("ModelsSKA\\Test\\NoFalls.smc",
            "NAME \"NoFalls\";\n{\n"
            "  MESH TFNM \"ModelsSKA\\Enemies\\Grunt\\Grunt.bm\";\n"
            "  SKELETON TFNM \"ModelsSKA\\Enemies\\Grunt\\Grunt.bs\";\n"
            "  COLISION\n  {\n    \"Default\" { -0.5, 0, -0.5, 0.5, 2.4, 0.5; }\n"
            "    \"Death\" { -0.5, 0, -1.2, 0.5, 0.6, 1.2; }\n  }\n}\n");
  const struct {
    const char *strScript;   // NULL: the game's
    FLOAT3D vBlow;
    const char *strFall;
    INDEX iBox;
    FLOAT tmDust;
  } aRows[] = {
      {NULL, FLOAT3D(0, 0, 1), "Grunt_DeathBackward", 1, 0.5f},
      {NULL, FLOAT3D(0, 0, -1), "Grunt_DeathForward", 1, 1.0f},
      {"ModelsSKA\\Test\\NoDeathBox.smc", FLOAT3D(0, 0, 1), "Grunt_DeathBackward", 0, 0.5f},
      {"ModelsSKA\\Test\\NoFalls.smc", FLOAT3D(0, 0, 1), "Grunt_DeathBackward", 1, 0.5f},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strScript == NULL ? r.strFall : r.strScript);
    CGruntSka *pen = (CGruntSka *)Grunt("GruntSka", 0);
    const CEntityPointer penKept = pen;
    if (r.strScript != NULL) {
      pen->SetSkaModel_t(r.strScript);
    }
    ASSERT_TRUE(TickUntil([&] { return pen->en_penReference != NULL; }, 20)) << "stands on the floor";
    Kill(pen, r.vBlow);
    ASSERT_TRUE(TickUntil([&] { return !(pen->GetFlags() & ENF_ALIVE); }, 4));
    EXPECT_TRUE(pen->en_pmiModelInstance->IsAnimationPlaying(ID(r.strFall)));
    Ticks(2);
    EXPECT_EQ(pen->GetCollisionBoxIndex(), r.iBox);
    EXPECT_EQ(pen->en_fDensity, 500.0f);
    FLOAT3D vStretch;
    EXPECT_EQ(pen->WaitForDust(vStretch), r.tmDust);
    ASSERT_TRUE(TickUntil([&] { return (pen->GetFlags() & ENF_DELETED) != 0; }, 400)) << "removed in the end";
    for (CEntity *penEffect : OfClass("BasicEffect")) {
      penEffect->Destroy();
    }
  }
}

// A commander whose script is missing warns, wears the default model, and fights on.
TEST_F(GruntSkaTest, AMissingScriptWarnsAndGoesOnWithTheDefault)
{
  m_strAside = InstallDir() + "ModelsSKA/Enemies/Grunt/Commander.smc";
  ASSERT_EQ(std::rename(m_strAside.c_str(), (m_strAside + ".aside").c_str()), 0);
  CEntity *penPlayer = Player(FLOAT3D(0, 0.05f, -20));
  CGruntSka *pen = (CGruntSka *)Grunt("GruntSka", 1);
  Tick();
  const std::string strConsole = Console();
  EXPECT_NE(strConsole.find("Commander.smc"), std::string::npos) << strConsole;
  EXPECT_NE(strConsole.find("Loading default model."), std::string::npos) << strConsole;
  ASSERT_NE(pen->en_pmiModelInstance, nullptr);
  EXPECT_STREQ(pen->en_pmiModelInstance->GetName().str_String, "Axis");
  EXPECT_EQ(pen->en_pmiModelInstance->mi_vStretch, FLOAT3D(1.4f, 1.4f, 1.4f));
  EXPECT_EQ(pen->en_fHealth, 60.0f);
  ASSERT_TRUE(TickUntil([&] { return pen->m_penEnemy == penPlayer; }, 40));
  ASSERT_TRUE(TickUntil([&] { return Projectiles(PT_GRUNT_COMMANDER_LASER).size() == 5; }, 80));
}

// A grunt of type 2 loads no model: it neither crashes nor animates, fires nothing, and dies.
TEST_F(GruntSkaTest, ATypeOfNeitherKindHasNoModel)
{
  CEntity *penPlayer = Player(FLOAT3D(0, 0.05f, -20));
  CGruntSka *pen = (CGruntSka *)Grunt("GruntSka", 2);
  pen->en_fHealth = 40.0f;
  ASSERT_TRUE(TickUntil([&] { return pen->m_penEnemy == penPlayer; }, 40));
  Ticks(60);
  EXPECT_EQ(pen->en_pmiModelInstance, nullptr);
  EXPECT_EQ(pen->GetEntityInfo(), nullptr);
  EXPECT_TRUE(OfClass("Projectile").empty());
  pen->StandingAnim();
  pen->RunningAnim();
  EXPECT_EQ(pen->AnimForDamage(1), ID("Grunt_Wound"));
  FLOAT3D vStretch;
  EXPECT_EQ(pen->WaitForDust(vStretch), -1.0f);
  const CEntityPointer penKept = pen;
  Kill(pen, FLOAT3D(0, 0, 1));
  ASSERT_TRUE(TickUntil([&] { return (pen->GetFlags() & ENF_DELETED) != 0; }, 400));
  EXPECT_EQ(Dust(), 0);
}

}  // namespace

}  // namespace gruntskatests
