// The larva's wall battery and floor charger (R2): the ids the two classes of id 351 share, the
// battery's damage steps, sparks, death and particles, and the charger's waking, beam, shut-down
// and energy beams.

#include "BossTestSupport.h"

#include <Engine/Models/ModelObject.h>
#include <Engine/Sound/SoundData.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Bosses/ExotechLarvaBattery.h>
#include <Felmor/Bosses/ExotechLarvaCharger.h>

#include <string>

using namespace felmortest;

namespace {

ULONG L(INDEX n) { return (351UL << 8) + n; }
const ULONG BATTERY_ACTIVE = L(1), BATTERY_HEALTH = L(2), BATTERY_STRETCH = L(3), BATTERY_SPRAY = L(5);
const ULONG CHARGER_OPERATIONAL = L(1), CHARGER_BEAM = L(2), CHARGER_SOUND_RANGE = L(8), CHARGER_SLOT = L(10);
const ULONG SPRAY_TYPE = (603UL << 8) + 1, SPRAY_OWNER = (603UL << 8) + 5;
const ULONG EFFECT_STRETCH = (601UL << 8) + 7;
const INDEX DMT_EXPLOSION_ = 1, DMT_BULLET_ = 3, DMT_BURNING_ = 8;
const INDEX BET_CANNON_ = 13;

bool HasAttachment(CEntity *pen, INDEX i) { return pen->en_pmoModelObject->GetAttachmentModel(i) != nullptr; }
INDEX Anim(CEntity *pen) { return pen->en_pmoModelObject->GetAnim(); }

std::string Playing(const CSoundObject &so)
{
  if (!so.IsPlaying() || so.so_psdData == nullptr) {
    return "";
  }
  const std::string str = so.so_psdData->GetName().str_String;
  return str.substr(str.find_last_of("/\\") + 1);
}

class LarvaChargerTest : public BossTest {
protected:
  // A battery started and past its first 0.05 s.
  CEntity *Battery(const FLOAT3D &vPos, FLOAT fStretch = 1.0f)
  {
    CEntity *pen = Create("ExotechLarvaBattery", CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
    Property<FLOAT>(pen, BATTERY_STRETCH) = fStretch;
    pen->Initialize(EVoid());
    Ticks(2);
    return pen;
  }
  // A charger with those slots filled, started and past its first 0.05 s.
  CEntity *Charger(const std::vector<CEntity *> &apenSlots)
  {
    CEntity *pen = Create("ExotechLarvaCharger", CPlacement3D(FLOAT3D(0, 1, -10), ANGLE3D(0, 0, 0)));
    Property<FLOAT>(pen, CHARGER_SOUND_RANGE) = 80.0f;
    for (size_t i = 0; i < apenSlots.size(); i++) {
      Property<CEntityPointer>(pen, CHARGER_SLOT + i) = apenSlots[i];
    }
    pen->Initialize(EVoid());
    Ticks(2);
    return pen;
  }
  void Beam(CEntity *pen, BOOL bTurnOn)
  {
    EActivateBeam eab;
    eab.bTurnOn = bTurnOn;
    Send(pen, eab);
    Tick();
  }
  static FLOAT Health(CEntity *pen) { return ((CLiveEntity *)pen)->en_fHealth; }
  // the batches drawn of that texture
  static INDEX Batches(const ParticleRecorder &rec, CTextureObject &to)
  {
    INDEX ct = 0;
    for (const ParticleBatch &bat : rec.Batches()) {
      ct += bat.pto == &to;
    }
    return ct;
  }
};

// Battery and charger share the id 351: one id names the battery's m_bActive and the charger's
// m_bOperational, the battery's Destroyed and the charger's event; each class finds its own.
TEST_F(LarvaChargerTest, SharedIdsMeanEachClassItsOwn)
{
  EXPECT_EQ(STATE_CExotechLarvaBattery_Destroyed, 0x15F0000);
  EXPECT_EQ(EVENTCODE_EActivateBeam, 0x15F0000);
  EXPECT_EQ(STATE_CExotechLarvaCharger_ActivateBeam, 0x15F0001);
  EXPECT_EQ(STATE_CExotechLarvaCharger_DeactivateBeam, 0x15F0002);
  CEntity *penBattery = Create("ExotechLarvaBattery");
  CEntity *penCharger = Create("ExotechLarvaCharger");
  EXPECT_EQ(PropertyForID(penBattery, 0x15F01)->ep_slOffset, (SLONG)offsetof(CExotechLarvaBattery, m_bActive));
  EXPECT_EQ(PropertyForID(penCharger, 0x15F01)->ep_slOffset, (SLONG)offsetof(CExotechLarvaCharger, m_bOperational));

  const CEntityProperty::PropertyType B = CEntityProperty::EPT_BOOL, F = CEntityProperty::EPT_FLOAT,
                                      E = CEntityProperty::EPT_ENTITYPTR, S = CEntityProperty::EPT_STRING,
                                      A = CEntityProperty::EPT_ANGLE3D, C = CEntityProperty::EPT_COLOR,
                                      O = CEntityProperty::EPT_SOUNDOBJECT;
  ExpectPropertyTable(penBattery, {{1, B, "", 0}, {2, F, "Health", 'H'}, {3, F, "Stretch", 'S'}, {4, F, "", 0},
                                   {5, E, "", 0}, {6, F, "", 0}, {7, S, "Name", 'N'}, {10, B, "Custom Shading", 0},
                                   {11, A, "Light direction", 'D'}, {12, C, "Light Color", 0},
                                   {13, C, "Ambient Light Color", 0}, {20, O, "", 0}});
  ExpectPropertyTable(penCharger, {{1, B, "", 0}, {2, B, "", 0}, {3, F, "Stretch", 'S'}, {7, S, "Name", 'N'},
                                   {8, CEntityProperty::EPT_RANGE, "Sound Range", 0}, {10, E, "Wall Battery 01", 0},
                                   {11, E, "Wall Battery 02", 0}, {12, E, "Wall Battery 03", 0},
                                   {13, E, "Wall Battery 04", 0}, {14, E, "Wall Battery 05", 0},
                                   {15, E, "Wall Battery 06", 0}, {20, B, "Custom Shading", 0},
                                   {21, A, "Light direction", 'D'}, {22, C, "Light Color", 0},
                                   {23, C, "Ambient Light Color", 0}, {50, O, "", 0}});
  EXPECT_EQ(penBattery->GetName(), CTString("ExotechLarva Wall Battery"));
  EXPECT_EQ(penCharger->GetName(), CTString("ExotechLarva Floor Charger"));
  // the slots take batteries only; other properties take anything
  const SLONG slSlot = PropertyForID(penCharger, CHARGER_SLOT + 3)->ep_slOffset;
  EXPECT_EQ(TargetAnswers(penCharger, slSlot, Probe(), "ExotechLarvaBattery"), (std::vector<BOOL>{TRUE, FALSE, FALSE, FALSE}));
  EXPECT_TRUE(penCharger->IsTargetValid(PropertyForID(penCharger, L(7))->ep_slOffset, Probe()));
}

// The two marks of "Health" (0.66 and 0.33 of it) each take a glowing part, a new animation and
// three Cannon blasts of 1.5 x "Stretch", the first mark first; nothing happens below 0.
TEST_F(LarvaChargerTest, BatteryLosesItsPartsInTwoSteps)
{
  const struct {
    const char *strCase;
    FLOAT fHealth, fDamage;
    bool abAttached[4];
    INDEX iAnim;
    INDEX ctCannons;
  } aCases[] = {
      {"100 -> 80", 100, 20, {true, true, true, true}, 0, 0},
      {"100 -> 60", 100, 40, {false, true, true, true}, 1, 3},
      {"60 -> 30", 60, 30, {true, false, true, true}, 2, 3},
      {"100 -> 20", 100, 80, {false, true, true, true}, 1, 3},
      {"below 0", -1, 30, {true, true, true, true}, 0, 0},
  };
  CTestBody *penShooter = Body(BK_TARGET, FLOAT3D(0, 1, 40), 100.0f);
  for (const auto &c : aCases) {
    CEntity *pen = Battery(FLOAT3D(0, 1, 0), 2.0f);
    ((CLiveEntity *)pen)->en_fHealth = c.fHealth;
    Damage(pen, penShooter, DMT_BULLET_, c.fDamage);
    for (INDEX i = 0; i < 4; i++) {
      EXPECT_EQ(HasAttachment(pen, i), c.abAttached[i]) << c.strCase << " attachment " << i;
    }
    EXPECT_EQ(Anim(pen), c.iAnim) << c.strCase;
    EXPECT_EQ(Effects(BET_CANNON_), c.ctCannons) << c.strCase;
    for (CEntity *penEffect : EffectsInOrder()) {
      EXPECT_EQ(Property<FLOAT3D>(penEffect, EFFECT_STRETCH), FLOAT3D(3, 3, 3)) << c.strCase;
    }
    if (c.fHealth < 0) {
      EXPECT_EQ(Health(pen), -1.0f);
      EXPECT_EQ(Property<CEntityPointer>(pen, BATTERY_SPRAY), (CEntity *)NULL);
    }
    // the blasts start at the battery, strewn upwards and along x by up to 0.5 each
    std::vector<CEntity *> apenEffects = EffectsInOrder();
    if (!apenEffects.empty()) {
      EXPECT_EQ(apenEffects[0]->GetPlacement().pl_vPosition, pen->GetPlacement().pl_vPosition) << c.strCase;
      const FLOAT3D vLast = apenEffects.back()->GetPlacement().pl_vPosition - pen->GetPlacement().pl_vPosition;
      EXPECT_TRUE(vLast(1) >= 0 && vLast(1) <= 1 && vLast(2) >= 0 && vLast(2) <= 1 && vLast(3) == 0) << c.strCase;
    }
    for (CEntity *penEffect : EffectsInOrder()) {
      penEffect->Destroy();
    }
    pen->Destroy();
    Tick();
  }
}

// At 0 it dies: dark, its electricity gone, the shut-down sound, the dead animation and the
// blasts, whose 25 Explosion damage (full within 5, none beyond 25) reaches a second battery.
TEST_F(LarvaChargerTest, BatteryDiesInAnExplosionThatReachesItsNeighbours)
{
  CEntity *pen = Battery(FLOAT3D(0, 1, 0));
  CEntity *penNeighbour = Battery(FLOAT3D(3, 1, 0));
  CTestBody *penNear = Body(BK_TARGET, FLOAT3D(0, 1, 3), 100.0f, false);
  CTestBody *penMiddle = Body(BK_TARGET, FLOAT3D(0, 1, -18), 100.0f, false);
  CTestBody *penFar = Body(BK_TARGET, FLOAT3D(0, 1, 40), 100.0f, false);
  ((CLiveEntity *)pen)->en_fHealth = 10.0f;
  Damage(pen, penFar, DMT_BULLET_, 10.0f);
  EXPECT_EQ(Effects(BET_CANNON_), 0);   // no mark crossed
  Tick();
  EXPECT_FALSE(Property<BOOL>(pen, BATTERY_ACTIVE));
  EXPECT_TRUE(HasAttachment(pen, 0) && HasAttachment(pen, 1));
  EXPECT_FALSE(HasAttachment(pen, 2) || HasAttachment(pen, 3));
  EXPECT_EQ(Anim(pen), 3);
  CSoundObject &so = Property<CSoundObject>(pen, L(20));
  EXPECT_EQ(Playing(so), "WallChargerShutdown.wav");
  EXPECT_EQ(so.so_fFalloff, 100.0f);
  EXPECT_EQ(so.so_fHotSpot, 50.0f);
  EXPECT_EQ(so.so_fMaxVolume, 3.5f);
  EXPECT_EQ(Effects(BET_CANNON_), 3);

  ASSERT_EQ(penNear->tb_log.bl_atd.size(), 1u);
  EXPECT_EQ(penNear->tb_log.bl_atd[0].td_penInflictor, pen);
  EXPECT_EQ(penNear->tb_log.bl_atd[0].td_iType, DMT_EXPLOSION_);
  EXPECT_EQ(penNear->tb_log.bl_atd[0].td_fAmount, 25.0f);
  ASSERT_EQ(penMiddle->tb_log.bl_atd.size(), 1u);
  EXPECT_GT(penMiddle->tb_log.bl_atd[0].td_fAmount, 0.0f);
  EXPECT_LT(penMiddle->tb_log.bl_atd[0].td_fAmount, 25.0f);
  EXPECT_TRUE(penFar->tb_log.bl_atd.empty());
  EXPECT_EQ(Health(penNeighbour), 75.0f);
  EXPECT_TRUE(Property<BOOL>(penNeighbour, BATTERY_ACTIVE));

  // dead it stays, and further hits do nothing
  Ticks(40);
  EXPECT_FALSE(Gone(pen));
  const FLOAT fDead = Health(pen);
  EXPECT_LT(fDead, 0.0f);
  Damage(pen, penFar, DMT_BULLET_, 10.0f);
  EXPECT_EQ(Health(pen), fDead);
}

// Sparks at the hit point at most every 0.4 s and never from fire: an Electricity w/o blood
// spray carried by the battery.
TEST_F(LarvaChargerTest, BatterySparksAtMostEveryFourTenths)
{
  CEntity *pen = Battery(FLOAT3D(0, 1, 0));
  CTestBody *penShooter = Body(BK_TARGET, FLOAT3D(0, 1, 40), 100.0f);
  Ticks(10);
  const struct {
    const char *strCase;
    INDEX iType;
    INDEX ctWait;   // ticks before the hit
    bool bSpray;
  } aCases[] = {
      {"a first bullet", DMT_BULLET_, 0, true},
      {"a second at once", DMT_BULLET_, 0, false},
      {"a third 0.35 s later", DMT_BULLET_, 7, false},
      {"fire 0.5 s later", DMT_BURNING_, 3, false},
      {"a bullet then", DMT_BULLET_, 0, true},
  };
  INDEX ctSprays = 0;
  for (const auto &c : aCases) {
    Ticks(c.ctWait);
    CEntity *penBefore = Property<CEntityPointer>(pen, BATTERY_SPRAY);
    Damage(pen, penShooter, c.iType, 1.0f, FLOAT3D(0.2f, 1.5f, 0.5f));
    CEntity *penSpray = Property<CEntityPointer>(pen, BATTERY_SPRAY);
    EXPECT_EQ(penSpray != penBefore, c.bSpray) << c.strCase;
    if (c.bSpray && penSpray != nullptr) {
      ctSprays++;
      EXPECT_TRUE(IsOfClass(penSpray, "Blood Spray"));
      EXPECT_EQ(penSpray->GetParent(), pen);
      EXPECT_EQ(penSpray->GetPlacement().pl_vPosition, FLOAT3D(0.2f, 1.5f, 0.5f));
      EXPECT_EQ(Property<INDEX>(penSpray, SPRAY_TYPE), 12);
      EXPECT_EQ(Property<CEntityPointer>(penSpray, SPRAY_OWNER), pen);
    }
  }
  EXPECT_EQ(ctSprays, 2);
  EXPECT_EQ(Health(pen), 95.0f);
}

// Below 0.66 x "Health" it burns, brighter as it loses more; below 1 it also smokes.
TEST_F(LarvaChargerTest, BatteryBurnsAndSmokesWhenHurt)
{
  CEntity *pen = Battery(FLOAT3D(0, 1, 0));
  const struct {
    FLOAT fHealth;
    INDEX ctFire, ctSmoke;
  } aCases[] = {{100, 0, 0}, {67, 0, 0}, {65, 1, 0}, {1, 1, 0}, {0.5f, 1, 1}, {-20, 1, 1}};
  for (const auto &c : aCases) {
    ((CLiveEntity *)pen)->en_fHealth = c.fHealth;
    ParticleRecorder rec;
    ViewAtTick(rec);
    pen->RenderParticles();
    EXPECT_EQ(Batches(rec, _toFire), c.ctFire) << c.fHealth;
    EXPECT_EQ(Batches(rec, _toChimneySmoke), c.ctSmoke) << c.fHealth;
  }
}

// Asleep it swallows a beam asked for; woken with a working battery it hums and shows its
// electricity, shows the beam when asked and takes it away again; it cannot be hurt.
TEST_F(LarvaChargerTest, ChargerWakesAndShowsItsBeamWhenAsked)
{
  CEntity *penBattery = Battery(FLOAT3D(10, 1, 0));
  CEntity *pen = Charger({NULL, penBattery});
  EXPECT_FALSE(Property<BOOL>(pen, CHARGER_OPERATIONAL));
  Beam(pen, TRUE);
  EXPECT_FALSE(Property<BOOL>(pen, CHARGER_BEAM));
  EXPECT_FALSE(HasAttachment(pen, 0));

  Send(pen, ETrigger());
  Tick();
  EXPECT_TRUE(Property<BOOL>(pen, CHARGER_OPERATIONAL));
  EXPECT_TRUE(HasAttachment(pen, 1));
  EXPECT_FALSE(HasAttachment(pen, 0));
  CSoundObject &so = Property<CSoundObject>(pen, L(50));
  EXPECT_EQ(Playing(so), "FloorChargerHum.wav");
  EXPECT_EQ(so.so_slFlags & 0x0F, 3UL);
  EXPECT_EQ(so.so_fFalloff, 80.0f);
  EXPECT_EQ(so.so_fHotSpot, 40.0f);
  EXPECT_EQ(so.so_fMaxVolume, 2.0f);

  Beam(pen, TRUE);
  EXPECT_TRUE(Property<BOOL>(pen, CHARGER_BEAM));
  EXPECT_TRUE(HasAttachment(pen, 0));
  Beam(pen, TRUE);   // asked again: still one
  EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentsCount(), 2);
  Beam(pen, FALSE);
  EXPECT_FALSE(Property<BOOL>(pen, CHARGER_BEAM));
  EXPECT_FALSE(HasAttachment(pen, 0));

  // damage changes nothing, and the half-second checks keep it running
  const FLOAT fHealth = Health(pen);
  Damage(pen, penBattery, DMT_EXPLOSION_, 1000.0f);
  Ticks(20);
  EXPECT_EQ(Health(pen), fHealth);
  EXPECT_TRUE(Property<BOOL>(pen, CHARGER_OPERATIONAL));
  EXPECT_EQ(Playing(so), "FloorChargerHum.wav");
}

// Without a working battery in any slot it shuts down right after its trigger: the shut-down
// sound, no electricity, no beam. A slot that holds anything but a battery counts as empty.
TEST_F(LarvaChargerTest, ChargerWithoutBatteriesShutsDownAtOnce)
{
  const char *const astrCases[] = {"no batteries", "another class in a slot", "a dead battery"};
  for (INDEX iCase = 0; iCase < 3; iCase++) {
    std::vector<CEntity *> apenSlots;
    if (iCase == 1) {
      // a charger's own 0x15F01 is set: read as a battery's, it would seem to work
      CEntity *penOther = Create("ExotechLarvaCharger", CPlacement3D(FLOAT3D(10, 1, 0), ANGLE3D(0, 0, 0)));
      ASSERT_TRUE(Property<BOOL>(penOther, 0x15F01));
      apenSlots = {penOther};
    } else if (iCase == 2) {
      CEntity *penDead = Battery(FLOAT3D(10, 1, 0));
      Property<BOOL>(penDead, BATTERY_ACTIVE) = FALSE;
      apenSlots = {NULL, NULL, NULL, NULL, NULL, penDead};
    }
    CEntity *pen = Charger(apenSlots);
    Send(pen, ETrigger());
    Tick();
    EXPECT_FALSE(Property<BOOL>(pen, CHARGER_OPERATIONAL)) << astrCases[iCase];
    EXPECT_FALSE(HasAttachment(pen, 1)) << astrCases[iCase];
    EXPECT_EQ(Playing(Property<CSoundObject>(pen, L(50))), "FloorChargerShutdown.wav") << astrCases[iCase];
    Tick();
    EXPECT_FALSE(Property<BOOL>(pen, CHARGER_BEAM)) << astrCases[iCase];
    // the beam itself does not ask whether the charger runs
    Beam(pen, TRUE);
    EXPECT_TRUE(Property<BOOL>(pen, CHARGER_BEAM)) << astrCases[iCase];
    pen->Destroy();
    for (CEntity *penSlot : apenSlots) {
      if (penSlot != NULL) {
        penSlot->Destroy();
      }
    }
  }
}

// The last battery's death turns the beam off at the next half-second check, with the shut-down
// sound and without the electricity; after that the charger never looks again.
TEST_F(LarvaChargerTest, ChargerShutsDownWhenItsLastBatteryDies)
{
  CEntity *penA = Battery(FLOAT3D(30, 1, 0));
  CEntity *penB = Battery(FLOAT3D(-30, 1, 0));
  CEntity *pen = Charger({penA, NULL, penB});
  Send(pen, ETrigger());
  Tick();
  Beam(pen, TRUE);
  ASSERT_TRUE(Property<BOOL>(pen, CHARGER_BEAM));

  Damage(penA, penB, DMT_BULLET_, 200.0f);
  Ticks(12);
  EXPECT_TRUE(Property<BOOL>(pen, CHARGER_OPERATIONAL));
  EXPECT_TRUE(Property<BOOL>(pen, CHARGER_BEAM));

  Damage(penB, penA, DMT_BULLET_, 200.0f);
  Tick();
  ASSERT_FALSE(Property<BOOL>(penB, BATTERY_ACTIVE));
  INDEX ctTicks = 0;
  while (Property<BOOL>(pen, CHARGER_OPERATIONAL) && ctTicks < 20) {
    Tick();
    ctTicks++;
  }
  EXPECT_LE(ctTicks, 10);
  EXPECT_FALSE(Property<BOOL>(pen, CHARGER_OPERATIONAL));
  Tick();   // the beam's own event
  EXPECT_FALSE(Property<BOOL>(pen, CHARGER_BEAM));
  EXPECT_FALSE(HasAttachment(pen, 0));
  EXPECT_FALSE(HasAttachment(pen, 1));
  EXPECT_EQ(Playing(Property<CSoundObject>(pen, L(50))), "FloorChargerShutdown.wav");

  // a battery that works again is not looked at
  Property<BOOL>(penA, BATTERY_ACTIVE) = TRUE;
  Ticks(30);
  EXPECT_FALSE(Property<BOOL>(pen, CHARGER_OPERATIONAL));
}

// With the beam on, each working battery draws its energy beam and glows; a dead battery, an
// empty slot and a slot of another class draw nothing; with the beam off nothing is drawn.
TEST_F(LarvaChargerTest, ChargerDrawsABeamFromEachWorkingBattery)
{
  CEntity *penA = Battery(FLOAT3D(30, 1, 0));
  CEntity *penB = Battery(FLOAT3D(-30, 1, 0));
  CEntity *penDead = Battery(FLOAT3D(0, 1, 30));
  Property<BOOL>(penDead, BATTERY_ACTIVE) = FALSE;
  CEntity *penOther = Create("ExotechLarvaCharger", CPlacement3D(FLOAT3D(10, 1, 0), ANGLE3D(0, 0, 0)));
  CEntity *pen = Charger({penA, penDead, NULL, penOther, penB});
  Send(pen, ETrigger());
  Tick();
  const struct {
    const char *strCase;
    bool bBeam;
    INDEX ctBeams;
  } aCases[] = {{"beam off", false, 0}, {"beam on", true, 2}};
  for (const auto &c : aCases) {
    if (c.bBeam) {
      Beam(pen, TRUE);
    }
    ParticleRecorder rec;
    ViewAtTick(rec);
    pen->RenderParticles();
    EXPECT_EQ(Batches(rec, _toGhostbusterBeam), c.ctBeams) << c.strCase;
    EXPECT_EQ(Batches(rec, _toStar05), c.ctBeams) << c.strCase;
  }
}

}  // namespace
