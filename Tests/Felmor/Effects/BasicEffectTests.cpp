// The basic effect: its class record and event, each type's life, look, sound and light, the fit
// of stains to the walls of a small level, the fading, the particles it draws (R3) and the
// precache lists (R2).

#include "ParticleTestSupport.h"
#include "../Support/GameInstall.h"
#include "../Support/GameSession.h"
#include "../Support/ParticleRecorder.h"
#include "../../Engine/Sound/WaveBuilder.h"

#include <Engine/Base/Anim.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Brushes/RoomBuilder.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Light/LightSource.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/Templates/Stock_CAnimData.h>
#include <Engine/Templates/Stock_CEntityClass.h>
#include <Engine/Templates/Stock_CSoundData.h>
#include <Felmor/Effects/BasicEffects.h>
#include <Felmor/Level/MovingBrush.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

// This file's names, apart from those of the files compiled with it.
namespace basiceffecttests {

using namespace felmortest;

namespace {

ULONG ID(INDEX n)
{
  return (601UL << 8) + n;
}

const ULONG TYPE = ID(1), WAIT = ID(2), FADE = ID(3), FADING = ID(4), STRETCH = ID(7), DEPTH_SORT = ID(10),
            FADE_IN = ID(11), SPAWN = ID(12), AFTER_DEATH = ID(13), LIGHT = ID(20), LIGHT_ANIM_OBJECT = ID(21),
            LIGHT_ANIM = ID(22), COLOR_ID = ID(23), SOUND = ID(30), SOUND_TIME = ID(31), PARTICLES = ID(40),
            GRAVITY = ID(42);
const ULONG BASE_ZONING = 0x6402, BASE_GRAVITY0 = 0x640A;
const INDEX GORE = 34;
const FLOAT TICK = CTimer::TickQuantum;
const ULONG FLAG_DYNAMIC_NONPERSISTENT = 0xA0;

// The file of a component by its number, as the class record holds it.
std::string ComponentFile(CEntity *pen, INDEX n)
{
  CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  for (INDEX i = 0; i < dec.dec_ctComponents; i++) {
    if (dec.dec_aecComponents[i].ec_slID == (SLONG)ID(n)) {
      return dec.dec_aecComponents[i].ec_fnmComponent.str_String;
    }
  }
  return "";
}

// A level of two rooms and a block: the hall (-8, 0, -8) to (8, 8, 8) of a zoning world base, a
// closet (8, 0, -2) to (12, 4, 2) behind a portal in the hall's +x wall, whose force 10 a
// gravity marker pulling along +x serves, and a block (-2, 0, -2) to (2, 2, 2) of a brush of its
// own standing in the hall, which moves. Effects are made on the hall's back wall (z = -8,
// facing +z) unless a test says otherwise.
class BasicEffectTest : public DrawerTest {
protected:
  CEntity *m_penBase = nullptr;
  CEntity *m_penBlock = nullptr;
  CEntity *m_penGravity = nullptr;

  void SetUp(void) override
  {
    DrawerTest::SetUp();
    // the generator's files: what the world base loads and what the effects name
    LayOutGameData();
    SetSessionWord(GORE, 2);
    BuildLevel();
  }

  void BuildLevel(void)
  {
    m_penGravity = Create("GravityMarker", CPlacement3D(FLOAT3D(10, 1, 0), ANGLE3D(0, 0, 90)));
    m_penGravity->Initialize(EVoid());

    m_penBase = Create("WorldBase");
    Property<BOOL>(m_penBase, BASE_ZONING) = TRUE;
    Property<CEntityPointer>(m_penBase, BASE_GRAVITY0) = m_penGravity;
    m_penBase->Initialize(EVoid());
    CBrushMip *pbm = m_penBase->en_pbrBrush->GetFirstMip();
    CStaticStackArray<FLOATaabbox3D> aboxHall, aboxCloset;
    aboxHall.Push() = FLOATaabbox3D(FLOAT3D(8, 0, -1), FLOAT3D(8, 3, 1));
    aboxCloset.Push() = aboxHall[0];
    CBrushSector &bscHall = *pbm->bm_abscSectors.New(1);
    bscHall.bsc_pbmBrushMip = pbm;
    MakeRoomSector(bscHall, FLOATaabbox3D(FLOAT3D(-8, 0, -8), FLOAT3D(8, 8, 8)), aboxHall);
    CBrushSector &bscCloset = *pbm->bm_abscSectors.New(1);
    bscCloset.bsc_pbmBrushMip = pbm;
    MakeRoomSector(bscCloset, FLOATaabbox3D(FLOAT3D(8, 0, -2), FLOAT3D(12, 4, 2)), aboxCloset);
    bscCloset.bsc_ulFlags |= 10UL << BSCB_FORCE;
    for (INDEX i = 0; i < pbm->bm_abscSectors.Count(); i++) {
      pbm->bm_abscSectors[i].UpdateSector();
    }

    m_penBlock = Create("WorldBase");
    m_penBlock->Initialize(EVoid());
    CBrushMip *pbmBlock = m_penBlock->en_pbrBrush->GetFirstMip();
    CBrushSector &bscBlock = *pbmBlock->bm_abscSectors.New(1);
    bscBlock.bsc_pbmBrushMip = pbmBlock;
    MakeBoxSector(bscBlock, FLOAT3D(-2, 0, -2), FLOAT3D(2, 2, 2), FALSE);
    bscBlock.MakePlanesFromVertices();
    bscBlock.UpdateSector();
    m_wo.wo_baBrushes->LinkPortalsAndSectors();
    m_penBlock->SetPlacement(m_penBlock->GetPlacement());
  }

  // An effect of that type at a point facing a surface, started with the event; held, so that
  // one that ends at once can still be looked at.
  CEntityPointer Effect(INDEX iType, const FLOAT3D &vPos = FLOAT3D(0, 4, -7.99f), const FLOAT3D &vNormal = FLOAT3D(0, 0, 1),
                  const FLOAT3D &vStretch = FLOAT3D(1, 1, 1), COLOR col = 0xFFFFFFFF,
                  const FLOAT3D &vDirection = FLOAT3D(0, 0, 0), const ANGLE3D &ang = ANGLE3D(30, 20, 0))
  {
    CEntityPointer pen = Create("BasicEffect", CPlacement3D(vPos, ang));
    ESpawnEffect ese;
    ese.betType = (BasicEffectType)iType;
    ese.vNormal = vNormal;
    ese.vDirection = vDirection;
    ese.vStretch = vStretch;
    ese.colMultiplyColor = col;
    pen->Initialize(ese);
    return pen;
  }

  static bool Gone(CEntity *pen)
  {
    return (pen->GetFlags() & ENF_DELETED) != 0;
  }

  // Ticks until the entity is destroyed: 0 when it is already, -1 when it outlives the limit.
  INDEX TicksToEnd(CEntity *pen, INDEX ctLimit = 400)
  {
    CEntityPointer penHold = pen;
    for (INDEX ct = 0; ct <= ctLimit; ct++) {
      if (Gone(pen)) {
        return ct;
      }
      Tick();
    }
    return -1;
  }

  // What the renderer's calls record, every particle and texture part in order.
  static std::vector<std::string> Recorded(ParticleRecorder &rec)
  {
    std::vector<std::string> astr;
    for (const ParticleBatch &bat : rec.Batches()) {
      astr.push_back(std::to_string((size_t)bat.pto) + " " + std::to_string((INDEX)bat.pbt) + " " + bat.strTexturePart);
      astr.insert(astr.end(), bat.astrParticles.begin(), bat.astrParticles.end());
    }
    return astr;
  }
  std::vector<std::string> Record(FLOAT tmNow, const std::function<void(void)> &fDraw)
  {
    ParticleRecorder rec;
    ViewAt(rec, tmNow);
    fDraw();
    return Recorded(rec);
  }

  // The sound data a class component names, out of the stocks so that the next use loads anew.
  void FreeStocks(void)
  {
    m_wo.Clear();
    _pEntityClassStock->FreeUnused();
    _pSoundStock->FreeUnused();
  }
};

TEST_F(BasicEffectTest, ClassRecordEventAndEnumAreTheTables)
{
  CEntity *pen = Create("BasicEffect");
  typedef CEntityProperty P;
  ExpectPropertyTable(pen, {
    {1, P::EPT_ENUM, "", 0}, {2, P::EPT_FLOAT, "", 0}, {3, P::EPT_FLOAT, "", 0}, {4, P::EPT_BOOL, "", 0},
    {5, P::EPT_FLOAT, "", 0}, {9, P::EPT_FLOAT, "", 0}, {6, P::EPT_FLOAT3D, "", 0}, {7, P::EPT_FLOAT3D, "", 0},
    {8, P::EPT_FLOAT3D, "", 0}, {10, P::EPT_FLOAT, "", 0}, {11, P::EPT_FLOAT, "", 0}, {12, P::EPT_FLOAT, "", 0},
    {13, P::EPT_FLOAT, "", 0}, {20, P::EPT_BOOL, "", 0}, {21, P::EPT_ANIMOBJECT, "", 0}, {22, P::EPT_INDEX, "", 0},
    {23, P::EPT_COLOR, "", 0}, {30, P::EPT_SOUNDOBJECT, "", 0}, {31, P::EPT_FLOAT, "", 0}, {40, P::EPT_ENUM, "", 0},
    {41, P::EPT_FLOAT, "", 0}, {42, P::EPT_FLOAT3D, "", 0}, {255, P::EPT_ENTITYPTR, "", 0},
  });
  CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  EXPECT_EQ(dec.dec_iID, 601);
  EXPECT_STREQ(dec.dec_strName, "BasicEffect");
  EXPECT_STREQ(dec.dec_strThumbnail, "");
  EXPECT_EQ(dec.dec_pdecBase, &CRationalEntity_DLLClass);
  EXPECT_EQ(dec.dec_ctComponents, 55);
  EXPECT_EQ(ComponentFile(pen, 10), "Sounds/Weapons/_Explosion02.wav");
  EXPECT_EQ(ComponentFile(pen, 100), "Models/Effects/ShockWave01/Textures/WaterWave.tex");
  EXPECT_EQ(ComponentFile(pen, 42), ComponentFile(pen, 40));
  EXPECT_EQ(STATE_CBasicEffect_EffectLoop, 0x2590003);
  // Main, its wait and what follows it, then the loop with its four waits
  ASSERT_EQ(dec.dec_ctHandlers, 16);
  EXPECT_EQ(dec.dec_aeheHandlers[0].ehe_slState, 1);
  EXPECT_EQ(dec.dec_aeheHandlers[1].ehe_slState, 0x2590001);
  EXPECT_EQ(dec.dec_aeheHandlers[3].ehe_slState, 0x2590003);
  EXPECT_EQ(dec.dec_aeheHandlers[15].ehe_slState, 0x259000F);
  EXPECT_FALSE(pen->IsTargetable());
  EXPECT_EQ(Property<FLOAT>(pen, ID(9)), 1.0f);
  EXPECT_EQ(Property<INDEX>(pen, LIGHT_ANIM), -1);
  EXPECT_EQ(Property<COLOR>(pen, COLOR_ID), 0xFFFFFFFFu);
  EXPECT_EQ(Property<CSoundObject>(pen, SOUND).so_penEntity, pen);
  EXPECT_EQ(pen->GetLightSource(), nullptr);

  ESpawnEffect ese;
  EXPECT_EQ(ese.ee_slEvent, 0x2590000);
  EXPECT_EQ((INDEX)ese.betType, 0);
  EXPECT_EQ(ese.vNormal, FLOAT3D(0, 1, 0));
  EXPECT_EQ(ese.vDirection, FLOAT3D(0, 1, 0));
  EXPECT_EQ(ese.vStretch, FLOAT3D(0, 1, 0));
  EXPECT_EQ(ese.colMultiplyColor, 0xFFFFFFFFu);

  // the enumeration in its table order, 19 after 11, the two snow holes under one name
  CEntityPropertyEnumType &epet = *PropertyForID(pen, TYPE)->ep_pepetEnumType;
  ASSERT_EQ(epet.epet_ctValues, 46);
  EXPECT_EQ(epet.epet_aepevValues[10].epev_iValue, 19);
  EXPECT_EQ(epet.epet_aepevValues[11].epev_iValue, 12);
  EXPECT_STREQ(epet.NameForValue(55), "Bullet stain snow");
  EXPECT_STREQ(epet.NameForValue(54), "Bullet stain snow");
  EXPECT_STREQ(epet.NameForValue(37), "Bullet stain underwater no sound");
}

// How long each type lives, on the hall's wall: the types without a set-up end in the tick of
// their EBegin, the others after their wait, fade, sound and particles.
TEST_F(BasicEffectTest, EachTypeLivesItsTimes)
{
  const struct {
    INDEX iType;
    INDEX ctTicks;
    CEntity::RenderType rtAtStart;
  } aCases[] = {
    {0, 0, CEntity::RT_MODEL}, {8, 0, CEntity::RT_MODEL}, {9, 0, CEntity::RT_MODEL}, {23, 0, CEntity::RT_MODEL},
    {51, 0, CEntity::RT_MODEL}, {56, 0, CEntity::RT_MODEL},
    {BET_BULLET_TRAIL, 2, CEntity::RT_MODEL},
    {BET_EXPLOSION_SMOKE, 165, CEntity::RT_EDITORMODEL},
    {BET_BULLET_STAIN_WATERNOSOUND, 40, CEntity::RT_MODEL},
    {BET_SHOCKWAVE, 10, CEntity::RT_MODEL},
    {BET_BULLET_STAIN_STONENOSOUND, 80, CEntity::RT_MODEL},
  };
  for (const auto &c : aCases) {
    CEntityPointer pen = Effect(c.iType);
    if (c.ctTicks == 0) {
      EXPECT_TRUE(Gone(pen)) << c.iType;
      continue;
    }
    EXPECT_EQ(pen->GetRenderType(), c.rtAtStart) << c.iType;
    EXPECT_EQ(TicksToEnd(pen), c.ctTicks) << c.iType;
  }
  // a default event: type 0, nothing set up
  CEntityPointer pen = Create("BasicEffect");
  pen->Initialize(ESpawnEffect());
  EXPECT_TRUE(Gone(pen));
}

// A rocket whose sound lasts 2.3 s is shown 0.95 s, then lingers as an editor model until the
// sound is done.
TEST_F(BasicEffectTest, RocketLingersHiddenWhileItsSoundPlays)
{
  FreeStocks();
  wavetest::WaveShape ws;
  ws.ulRate = 10000;
  ws.ctFrames = 23000;
  WriteData("Sounds/Weapons/_Explosion02.wav", wavetest::WaveBytes(ws));
  BuildLevel();
  CEntityPointer pen = Effect(BET_ROCKET);
  EXPECT_NEAR(Property<FLOAT>(pen, SOUND_TIME), 2.3f, 1e-4f);
  INDEX ctShown = 0, ctHidden = 0;
  while (!Gone(pen) && ctShown + ctHidden < 100) {
    (pen->GetRenderType() == CEntity::RT_MODEL ? ctShown : ctHidden)++;
    EXPECT_TRUE(ctHidden == 0 || pen->GetRenderType() == CEntity::RT_EDITORMODEL);
    Tick();
  }
  EXPECT_EQ(ctShown, 19);
  EXPECT_EQ(ctHidden, 27);
  pen = NULL;
  FreeStocks();
  ASSERT_TRUE(CopyGameData("Sounds/Weapons/_Explosion02.wav", InstallDir()));
}

// EStop during the fade and EBrushDestroyed from the brush a stain sticks to end the effect at once.
TEST_F(BasicEffectTest, StopAndADestroyedBrushEndItAtOnce)
{
  CEntityPointer penWave = Effect(BET_SHOCKWAVE);
  Ticks(9);
  ASSERT_TRUE(Property<BOOL>(penWave, FADING));
  Send(penWave, EStop());
  Tick();
  EXPECT_TRUE(Gone(penWave));

  CEntityPointer penStain = Effect(BET_EXPLOSIONSTAIN);
  ASSERT_EQ(penStain->GetParent(), m_penBase);
  Ticks(3);
  Send(penStain, EBrushDestroyed());
  Tick();
  EXPECT_TRUE(Gone(penStain));

  // other events leave it be
  CEntityPointer penOther = Effect(BET_EXPLOSIONSTAIN);
  Send(penOther, ETrigger());
  Ticks(2);
  EXPECT_FALSE(Gone(penOther));
}

// A stain that finds no polygon, a passable one, or one farther than 0.3 is an editor model that
// still runs its times; one that would have to shrink below a quarter too.
TEST_F(BasicEffectTest, StainsThatDoNotFitAreHiddenAndKeepTheirTimes)
{
  const struct {
    const char *strCase;
    FLOAT3D vPos;
    FLOAT3D vNormal;
  } aCases[] = {
    {"outside every sector", FLOAT3D(100, 100, 100), FLOAT3D(0, 0, 1)},
    {"on the portal", FLOAT3D(7.99f, 1, 0), FLOAT3D(-1, 0, 0)},
    {"0.4 off the wall", FLOAT3D(0, 4, -7.6f), FLOAT3D(0, 0, 1)},
  };
  for (const auto &c : aCases) {
    CEntityPointer pen = Effect(BET_BULLET_STAIN_STONENOSOUND, c.vPos, c.vNormal);
    EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL) << c.strCase;
    EXPECT_EQ(pen->GetParent(), nullptr) << c.strCase;
    EXPECT_EQ(TicksToEnd(pen), 80) << c.strCase;
  }
}

// A blood stain 0.2 from the wall's nearest edge: an extent of 1.0 shrinks to 0.4 of its size and
// sticks to the wall's brush; an extent of 2.0 does not fit at all.
TEST_F(BasicEffectTest, StainsShrinkToTheirPolygon)
{
  const FLOAT3D vNearEdge(-7.8f, 4, -7.99f);
  CEntity *pen = Effect(BET_BLOOD_STAIN, vNearEdge, FLOAT3D(0, 0, 1), FLOAT3D(10, 10, 10));
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_MODEL);
  EXPECT_EQ(pen->GetParent(), m_penBase);
  for (INDEX i = 1; i <= 3; i++) {
    EXPECT_NEAR(Property<FLOAT3D>(pen, STRETCH)(i), 4.0f, 1e-3f);
    EXPECT_NEAR(pen->en_pmoModelObject->mo_Stretch(i), 4.0f, 1e-3f);
  }
  EXPECT_EQ(Property<FLOAT>(pen, DEPTH_SORT), -0.1f);
  EXPECT_EQ(pen->GetDepthSortOffset(), -0.1f);

  CEntity *penLarge = Effect(BET_BLOOD_STAIN, vNearEdge, FLOAT3D(0, 0, 1), FLOAT3D(20, 20, 20));
  EXPECT_EQ(penLarge->GetRenderType(), CEntity::RT_EDITORMODEL);
  EXPECT_EQ(penLarge->GetParent(), nullptr);
  EXPECT_EQ(Property<FLOAT3D>(penLarge, STRETCH), FLOAT3D(20, 20, 20));

  // a stain without a size on the polygon's very edge fits as it is, its stretch no number divided by 0
  CEntity *penFlat = Effect(BET_BLOOD_STAIN, FLOAT3D(-7.8f, 8, -8), FLOAT3D(0, 0, 1), FLOAT3D(0, 0, 0));
  EXPECT_EQ(penFlat->GetRenderType(), CEntity::RT_MODEL);
  EXPECT_EQ(Property<FLOAT3D>(penFlat, STRETCH), FLOAT3D(0, 0, 0));
  EXPECT_EQ(penFlat->en_pmoModelObject->mo_Stretch, FLOAT3D(0, 0, 0));
}

// A bullet hole keeps the spark direction the spawner passed after its model shrank, and takes
// the gravity of the polygon's sector; its sparks are drawn with them.
TEST_F(BasicEffectTest, BulletHoleKeepsItsSparkDirectionAndTakesTheSectorsGravity)
{
  // on the closet's far wall, 0.05 from its floor: the model shrinks
  const FLOAT3D vSparks(0, 2, 3);
  CEntity *pen = Effect(BET_BULLET_STAIN_SAND, FLOAT3D(11.99f, 0.05f, 0), FLOAT3D(-1, 0, 0), vSparks);
  ASSERT_EQ(pen->GetRenderType(), CEntity::RT_MODEL);
  EXPECT_EQ(pen->GetParent(), m_penBase);
  EXPECT_LT(pen->en_pmoModelObject->mo_Stretch(1), 1.5f);
  EXPECT_EQ(Property<FLOAT3D>(pen, STRETCH), vSparks);
  CForceStrength fsGravity, fsField;
  m_penBase->GetForce(10, pen->GetPlacement().pl_vPosition, fsGravity, fsField);
  EXPECT_GT(std::fabs(fsGravity.fs_vDirection(1)), 0.9f);
  EXPECT_EQ(Property<FLOAT3D>(pen, GRAVITY), fsGravity.fs_vDirection);
  EXPECT_EQ(Property<INDEX>(pen, PARTICLES), (INDEX)EFPT_BULLET_SAND);

  Ticks(3);
  const FLOAT tmNow = TickTime(m_ctTicks);
  const std::vector<std::string> astrDrawn = Record(tmNow, [&] { pen->RenderParticles(); });
  const std::vector<std::string> astrSpray = Record(tmNow, [&] {
    Particles_BulletSpray(pen->en_ulID, pen->GetLerpedPlacement().pl_vPosition, fsGravity.fs_vDirection,
                          EFPT_BULLET_SAND, 0.0f, vSparks, 0.3f);
  });
  EXPECT_FALSE(astrSpray.empty());
  EXPECT_EQ(astrDrawn, astrSpray);

  // the water hit is not stuck to anything and takes the gravity of the sector it is in
  CEntity *penWater = Effect(BET_BULLET_STAIN_WATER, FLOAT3D(10, 1, 0), FLOAT3D(0, 1, 0));
  EXPECT_EQ(penWater->GetParent(), nullptr);
  EXPECT_EQ(Property<FLOAT3D>(penWater, GRAVITY), fsGravity.fs_vDirection);
  EXPECT_EQ(penWater->en_pmoModelObject->mo_Stretch, FLOAT3D(0.25f, 0.25f, 0.25f));
  EXPECT_STREQ(penWater->GetModelMainTexture().str_String, ComponentFile(pen, 100).c_str());
}

// A stain on the block moves with it.
TEST_F(BasicEffectTest, StainOnAMovingBrushMovesWithIt)
{
  CEntity *pen = Effect(BET_EXPLOSIONSTAIN, FLOAT3D(0, 2.01f, 0), FLOAT3D(0, 1, 0));
  ASSERT_EQ(pen->GetParent(), m_penBlock);
  m_penBlock->SetPlacement(CPlacement3D(FLOAT3D(1, 0.5f, 0), ANGLE3D(0, 0, 0)));
  const FLOAT3D vPos = pen->GetPlacement().pl_vPosition;
  EXPECT_NEAR(vPos(1), 1.0f, 1e-4f);
  EXPECT_NEAR(vPos(2), 2.51f, 1e-4f);
  EXPECT_NEAR(vPos(3), 0.0f, 1e-4f);
}

// The sounds' parameters, the volumes of the cannons and the stretches and looks of the recipes.
TEST_F(BasicEffectTest, RecipesSetTheirSoundsStretchesAndLooks)
{
  const struct {
    INDEX iType;
    FLOAT3D vStretch;
    FLOAT fFallOff, fHotSpot, fVolume;
  } aSounds[] = {
    {BET_CANNON, FLOAT3D(1, 1, 1), 150, 3, 1},
    {BET_LIGHT_CANNON, FLOAT3D(1, 1, 1), 150, 3, 0.5f},
    {BET_CANNON_NO_LIGHT, FLOAT3D(1, 1, 1), 150, 3, 0.5f},
    {BET_BOMB, FLOAT3D(2, 2, 2), 100, 20, 2},
    {BET_TELEPORT, FLOAT3D(3, 1, 1), 120, 30, 1},
    {BET_BLOOD_EXPLODE, FLOAT3D(1, 1, 1), 7.5f, 5, 1},
  };
  for (const auto &c : aSounds) {
    CEntity *pen = Effect(c.iType, FLOAT3D(0, 4, 0), FLOAT3D(0, 1, 0), c.vStretch);
    CSoundObject &so = Property<CSoundObject>(pen, SOUND);
    EXPECT_EQ(so.so_fFalloff, c.fFallOff) << c.iType;
    EXPECT_EQ(so.so_fHotSpot, c.fHotSpot) << c.iType;
    EXPECT_EQ(so.so_fMaxVolume, c.fVolume) << c.iType;
    EXPECT_NEAR(Property<FLOAT>(pen, SOUND_TIME), 0.15f, 1e-3f) << c.iType;
  }

  // the explosion stain keeps the model's own size; the cannon's takes the event's
  CEntity *penStain = Effect(BET_EXPLOSIONSTAIN, FLOAT3D(0, 4, -7.99f), FLOAT3D(0, 0, 1), FLOAT3D(2, 2, 2));
  EXPECT_EQ(penStain->en_pmoModelObject->mo_Stretch, FLOAT3D(1, 1, 1));
  CEntity *penCannonStain = Effect(BET_CANNON_EXPLOSION_STAIN, FLOAT3D(0, 4, -7.99f), FLOAT3D(0, 0, 1), FLOAT3D(2, 2, 2));
  EXPECT_EQ(penCannonStain->en_pmoModelObject->mo_Stretch, FLOAT3D(2, 2, 2));
  CEntity *penLaser = Effect(BET_LASERWAVE);
  EXPECT_EQ(penLaser->en_pmoModelObject->mo_Stretch, FLOAT3D(0.75f, 0.75f, 0.75f));

  // the bullet holes by their surface
  const struct {
    INDEX iType;
    INDEX iTexture;
    FLOAT fStretch;
    COLOR col;
    INDEX eptType;
  } aHoles[] = {
    {BET_BULLET_STAIN_STONE, 19, 1.0f, 0xFFFFFFFF, EFPT_BULLET_STONE},
    {BET_BULLET_STAIN_UNDERWATER_NO_SOUND, 19, 1.0f, 0xFFFFFFFF, EFPT_BULLET_UNDER_WATER},
    {BET_BULLET_STAIN_SANDNOSOUND, 94, 1.5f, 0xFFFFFFFF, EFPT_BULLET_SAND},
    {BET_BULLET_STAIN_RED_SAND, 94, 1.5f, 0x805030FF, EFPT_BULLET_RED_SAND},
    {BET_BULLET_STAIN_GRASS_NO_SOUND, 19, 1.5f, 0x80F080FF, EFPT_BULLET_GRASS},
    {BET_BULLET_STAIN_WOOD, 19, 1.5f, 0xFFC080FF, EFPT_BULLET_WOOD},
    {BET_BULLET_STAIN_SNOW_NO_SOUND, 19, 1.5f, 0x7F7F7FFF, EFPT_BULLET_SNOW},
  };
  for (const auto &c : aHoles) {
    CEntity *pen = Effect(c.iType);
    EXPECT_STREQ(pen->GetModelMainTexture().str_String, ComponentFile(pen, c.iTexture).c_str()) << c.iType;
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(c.fStretch, c.fStretch, c.fStretch)) << c.iType;
    EXPECT_EQ(pen->GetModelColor(), c.col) << c.iType;
    EXPECT_EQ(Property<INDEX>(pen, PARTICLES), c.eptType) << c.iType;
    EXPECT_EQ(pen->GetParent(), m_penBase) << c.iType;
  }
}

// The dynamic light of the types that have one, none for a predictor, and rebuilt after loading.
TEST_F(BasicEffectTest, LightsByType)
{
  const struct {
    INDEX iType;
    bool bLight;
    COLOR col;
    FLOAT fHotSpot, fFallOff;
    INDEX iAnimation;
  } aCases[] = {
    {BET_ROCKET, true, 0x64646400, 3.0f, 12.5f, 0},
    {BET_GRENADE, true, 0xC8C8C800, 0.0f, 12.5f, 1},
    {BET_CANNON, true, 0xC8C8C800, 0.0f, 12.5f, 1},
    {BET_LIGHT_CANNON, true, 0xC8C8C800, 0.0f, 12.5f, 1},
    {BET_BOMB, true, 0x64646400, 0.0f, 8.0f, 1},
    {BET_LASERWAVE, true, 0x00400000, 0.0f, 1.5f, -1},
    {BET_CANNON_NO_LIGHT, false, 0, 0, 0, -1},
    {BET_TELEPORT, false, 0, 0, 0, -1},
    {BET_SHOCKWAVE, false, 0, 0, 0, -1},
  };
  for (const auto &c : aCases) {
    CEntity *pen = Effect(c.iType);
    CLightSource *pls = pen->GetLightSource();
    ASSERT_EQ(pls != nullptr, c.bLight) << c.iType;
    EXPECT_EQ(Property<INDEX>(pen, LIGHT_ANIM), c.iAnimation) << c.iType;
    if (!c.bLight) {
      continue;
    }
    EXPECT_EQ(pls->ls_ulFlags, FLAG_DYNAMIC_NONPERSISTENT) << c.iType;
    EXPECT_EQ(pls->ls_colColor, c.col) << c.iType;
    EXPECT_EQ(pls->ls_rHotSpot, c.fHotSpot) << c.iType;
    EXPECT_EQ(pls->ls_rFallOff, c.fFallOff) << c.iType;
    EXPECT_EQ(pls->ls_penEntity, pen) << c.iType;
    EXPECT_EQ(pls->ls_plftLensFlare, nullptr) << c.iType;
    CAnimObject &ao = Property<CAnimObject>(pen, LIGHT_ANIM_OBJECT);
    if (c.iAnimation < 0) {
      EXPECT_EQ(pls->ls_paoAnimation, nullptr) << c.iType;
    } else {
      EXPECT_EQ(pls->ls_paoAnimation, &ao) << c.iType;
      EXPECT_EQ(ao.GetAnim(), c.iAnimation) << c.iType;
      EXPECT_FALSE(ao.ao_ulPlayFlags & APF_LOOPING) << c.iType;
    }
  }

  // a predictor shows none
  CEntity *pen = Effect(BET_ROCKET);
  pen->SetFlags(pen->GetFlags() | ENF_PREDICTOR);
  EXPECT_EQ(pen->GetLightSource(), nullptr);
  pen->SetFlags(pen->GetFlags() & ~ENF_PREDICTOR);

  // saved and read back, the light is built again
  CTMemoryStream strm;
  pen->Write_t(&strm);
  CEntity *penRead = Create("BasicEffect");
  strm.SetPos_t(0);
  penRead->Read_t(&strm);
  CLightSource *pls = penRead->GetLightSource();
  ASSERT_NE(pls, nullptr);
  EXPECT_EQ(pls->ls_colColor, 0x64646400u);
  EXPECT_EQ(pls->ls_rHotSpot, 3.0f);
  EXPECT_EQ(pls->ls_penEntity, penRead);
  EXPECT_NE(pls->ls_paoAnimation, nullptr);

  CTMemoryStream strmDump;
  pen->DumpSync_t(strmDump, 0);
  void *pvDump;
  SLONG slDump;
  strmDump.LockBuffer(&pvDump, &slDump);
  const std::string strDump((const char *)pvDump, slDump);
  strmDump.UnlockBuffer();
  EXPECT_NE(strDump.find("Type: 1"), std::string::npos) << strDump;
}

// Without its animation file a rocket warns and shines unanimated.
TEST_F(BasicEffectTest, RocketShinesUnanimatedWithoutItsAnimationFile)
{
  // the animation out of the stock, so that the rocket loads it anew
  m_wo.Clear();
  _pAnimStock->FreeUnused();
  BuildLevel();
  const std::string strAnim = InstallDir() + "Animations/BasicEffects.ani";
  ASSERT_EQ(std::rename(strAnim.c_str(), (strAnim + ".away").c_str()), 0);
  Console();
  CEntity *pen = Effect(BET_ROCKET);
  const std::string strConsole = Console();
  ASSERT_EQ(std::rename((strAnim + ".away").c_str(), strAnim.c_str()), 0);
  EXPECT_NE(strConsole.find("Cannot load Animations\\BasicEffects.ani: "), std::string::npos) << strConsole;
  CLightSource *pls = pen->GetLightSource();
  ASSERT_NE(pls, nullptr);
  EXPECT_EQ(pls->ls_paoAnimation, nullptr);
  EXPECT_EQ(pls->ls_colColor, 0x64646400u);
}

// The gore word decides the blood: none, green, red or flowers; slime is green but as flowers.
TEST_F(BasicEffectTest, GoreDecidesTheBlood)
{
  const std::string strFlowers = "Models/Effects/Flowers/";
  const struct {
    INDEX iType;
    INDEX iGore;
    COLOR col;   // 0: nothing set up
    bool bFlower;
  } aCases[] = {
    {BET_BLOOD_STAIN, 0, 0, false}, {BET_BLOOD_STAIN, -1, 0, false}, {BET_BLOOD_SPILL, 0, 0, false},
    {BET_BLOOD_EXPLODE, -1, 0, false}, {BET_GIZMO_STAIN, 0, 0, false},
    {BET_BLOOD_STAIN, 1, 0x00FA00FF, false}, {BET_BLOOD_STAIN, 2, 0xFA1414FF, false},
    {BET_BLOOD_STAINGROW, 2, 0xFA1414FF, false}, {BET_BLOOD_EXPLODE, 1, 0x00FA00FF, false},
    {BET_BLOOD_SPILL, 1, 0x00FA00FF, false}, {BET_BLOOD_SPILL, 2, 0x12345678, false},
    {BET_GIZMO_STAIN, 1, 0x00FA00FF, false}, {BET_GIZMO_STAIN, 2, 0x00FA00FF, false},
    {BET_BLOOD_STAIN, 3, 0xFFFFFFFF, true}, {BET_BLOOD_SPILL, 3, 0xFFFFFFFF, true},
    {BET_BLOOD_EXPLODE, 3, 0xFFFFFFFF, true}, {BET_GIZMO_STAIN, 3, 0xFFFFFFFF, true},
  };
  for (const auto &c : aCases) {
    SetSessionWord(GORE, c.iGore);
    CEntityPointer pen = Effect(c.iType, FLOAT3D(0, 4, -7.99f), FLOAT3D(0, 0, 1), FLOAT3D(1, 1, 1), 0x12345678);
    if (c.col == 0) {
      EXPECT_TRUE(Gone(pen)) << c.iType << " gore " << c.iGore;
      continue;
    }
    EXPECT_EQ(pen->GetModelColor(), c.col) << c.iType << " gore " << c.iGore;
    const std::string strTexture = pen->GetModelMainTexture().str_String;
    EXPECT_EQ(strTexture.compare(0, strFlowers.size(), strFlowers) == 0, c.bFlower) << c.iType << " " << strTexture;
  }
}

// A stain runs its -y axis along the direction in the wall's plane; with a direction exactly
// along the normal, or none, it faces the normal with a random banking, never NaN.
TEST_F(BasicEffectTest, StainsOrientByNormalAndDirection)
{
  CEntity *pen = Effect(BET_BLOOD_STAIN, FLOAT3D(0, 4, -7.99f), FLOAT3D(0, 0, 1), FLOAT3D(1, 1, 1), 0xFFFFFFFF,
                        FLOAT3D(1, 0, 0));
  const FLOATmatrix3D &m = pen->GetRotationMatrix();
  // the -y axis is column 2 negated; -z is the normal
  EXPECT_NEAR(-m(1, 2), 1.0f, 1e-4f);
  EXPECT_NEAR(-m(3, 3), 1.0f, 1e-4f);
  // however little of the direction lies in the wall's plane, the stain runs along it
  CEntity *penSteep = Effect(BET_BLOOD_STAIN, FLOAT3D(0, 4, -7.99f), FLOAT3D(0, 0, 1), FLOAT3D(1, 1, 1), 0xFFFFFFFF,
                             FLOAT3D(0.005f, 0, 1));
  EXPECT_NEAR(-penSteep->GetRotationMatrix()(1, 2), 1.0f, 1e-4f);
  EXPECT_NEAR(-penSteep->GetRotationMatrix()(3, 3), 1.0f, 1e-4f);

  for (const FLOAT3D &vDirection : {FLOAT3D(0, 0, 1), FLOAT3D(0, 0, 0)}) {
    CEntity *penAlong = Effect(BET_BLOOD_STAIN, FLOAT3D(0, 4, -7.99f), FLOAT3D(0, 0, 1), FLOAT3D(1, 1, 1), 0xFFFFFFFF,
                               vDirection);
    const CPlacement3D &pl = penAlong->GetPlacement();
    ANGLE3D angNormal;
    DirectionVectorToAngles(FLOAT3D(0, 0, 1), angNormal);
    for (INDEX i = 1; i <= 3; i++) {
      EXPECT_TRUE(std::isfinite(pl.pl_aOrientation(i)));
      EXPECT_TRUE(std::isfinite(pl.pl_vPosition(i)));
    }
    EXPECT_EQ(pl.pl_aOrientation(1), angNormal(1));
    EXPECT_EQ(pl.pl_aOrientation(2), angNormal(2));
    EXPECT_EQ(penAlong->GetRenderType(), CEntity::RT_MODEL);
  }
}

// The shock wave fades from full alpha over its 0.1 s; a growing stain reaches full alpha after a
// quarter of its wait.
TEST_F(BasicEffectTest, FadesOutAndGrowsIn)
{
  FLOAT3D vDir;
  COLOR colLight, colAmbient;
  CEntity *pen = Effect(BET_SHOCKWAVE);
  Ticks(7);
  EXPECT_FALSE(pen->AdjustShadingParameters(vDir, colLight, colAmbient));
  EXPECT_EQ(pen->GetModelColor() & 0xFF, 0xFFu);
  INDEX ct = 0;
  while (!Property<BOOL>(pen, FADING) && ct++ < 20) {
    Tick();
  }
  ASSERT_TRUE(Property<BOOL>(pen, FADING));
  Tick();
  pen->AdjustShadingParameters(vDir, colLight, colAmbient);
  EXPECT_EQ(pen->GetModelColor() & 0xFF, 127u);

  CEntity *penGrow = Effect(BET_BLOOD_STAINGROW);
  const FLOAT fWait = Property<FLOAT>(penGrow, WAIT), tmSpawn = Property<FLOAT>(penGrow, SPAWN);
  EXPECT_EQ(Property<FLOAT>(penGrow, FADE_IN), 4.0f);
  _pTimer->SetCurrentTick(tmSpawn + fWait / 8.0f);
  penGrow->AdjustShadingParameters(vDir, colLight, colAmbient);
  EXPECT_NEAR((INDEX)(penGrow->GetModelColor() & 0xFF), 127, 1);
  _pTimer->SetCurrentTick(tmSpawn + fWait / 4.0f + 0.001f);
  penGrow->AdjustShadingParameters(vDir, colLight, colAmbient);
  EXPECT_EQ(penGrow->GetModelColor() & 0xFF, 0xFFu);
  // without a wait there is nothing to grow into: whole at once, not a division by zero
  Property<FLOAT>(penGrow, WAIT) = 0.0f;
  penGrow->SetModelColor(0xFFFFFF00);
  _pTimer->SetCurrentTick(tmSpawn);
  penGrow->AdjustShadingParameters(vDir, colLight, colAmbient);
  EXPECT_EQ(penGrow->GetModelColor() & 0xFF, 0xFFu);
  // a negative wait grows backwards: nothing shows after the spawn
  Property<FLOAT>(penGrow, WAIT) = -1.0f;
  _pTimer->SetCurrentTick(tmSpawn + 0.05f);
  penGrow->AdjustShadingParameters(vDir, colLight, colAmbient);
  EXPECT_EQ(penGrow->GetModelColor() & 0xFF, 0u);
}

// The particle types call their drawers; explosion smoke starts after its wait.
TEST_F(BasicEffectTest, ParticleTypesCallTheirDrawers)
{
  CEntity *penDebris = Effect(BET_EXPLOSION_DEBRIS, FLOAT3D(0, 4, 0), FLOAT3D(0, 1, 0), FLOAT3D(2, 2, 2), 0x80FF40FF);
  Ticks(4);
  const FLOAT tmNow = TickTime(m_ctTicks);
  const std::vector<std::string> astrDebris = Record(tmNow, [&] {
    Particles_ExplosionDebris1(penDebris, 0.0f, FLOAT3D(2, 2, 2), 0x80FF40FF);
    Particles_ExplosionDebris2(penDebris, 0.0f, FLOAT3D(2, 2, 2), 0x80FF40FF);
    Particles_ExplosionDebris3(penDebris, 0.0f, FLOAT3D(2, 2, 2), 0x80FF40FF);
  });
  EXPECT_FALSE(astrDebris.empty());
  EXPECT_EQ(Record(tmNow, [&] { penDebris->RenderParticles(); }), astrDebris);

  CEntity *penSmoke = Effect(BET_EXPLOSION_SMOKE, FLOAT3D(0, 4, 0), FLOAT3D(0, 1, 0), FLOAT3D(1, 1, 1));
  const FLOAT tmSpawn = Property<FLOAT>(penSmoke, SPAWN);
  EXPECT_TRUE(Record(tmSpawn + 0.25f, [&] { penSmoke->RenderParticles(); }).empty());
  const std::vector<std::string> astrSmoke = Record(tmSpawn + 1.0f, [&] {
    Particles_ExplosionSmoke(penSmoke, tmSpawn + 0.25f, FLOAT3D(1, 1, 1), 0xFFFFFFFF);
  });
  EXPECT_FALSE(astrSmoke.empty());
  EXPECT_EQ(Record(tmSpawn + 1.0f, [&] { penSmoke->RenderParticles(); }), astrSmoke);

  // a shock wave draws none
  CEntity *penWave = Effect(BET_SHOCKWAVE);
  EXPECT_TRUE(Record(tmNow, [&] { penWave->RenderParticles(); }).empty());
}

// The precache hook obtains exactly the components of each type's list, in order.
TEST_F(BasicEffectTest, PrecacheListsByType)
{
  CEntity *pen = Create("BasicEffect");
  CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  const std::vector<INDEX> aiRocket = {10, 1, 3, 7, 9, 2, 3, 8, 9};
  const std::vector<INDEX> aiGrenade = {10, 4, 6, 7, 9, 5, 6, 8, 9};
  const std::vector<INDEX> aiBlood = {23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33};
  const std::vector<INDEX> aiCannon = {10, 11, 13, 12, 13, 42, 43};
  const std::vector<INDEX> aiBullet = {15, 16, 94, 40, 100, 90, 91, 92, 18, 19, 95, 96, 97};
  std::map<INDEX, std::vector<INDEX>> mapLists = {
    {1, aiRocket}, {2, aiRocket}, {3, aiGrenade}, {4, aiGrenade}, {18, aiGrenade}, {5, {45, 46}}, {6, {40, 41}},
    {7, {50, 51}}, {10, aiBlood}, {11, aiBlood}, {19, aiBlood}, {22, aiBlood}, {12, {21, 22, 93}},
    {13, aiCannon}, {14, aiCannon}, {16, aiCannon}, {40, aiCannon}, {41, aiCannon}, {15, {47, 48}},
    {17, {61, 62, 63}}, {20, {71, 70}}, {21, {15, 16, 80}},
  };
  for (INDEX i = 30; i <= 39; i++) {
    mapLists[i] = aiBullet;
  }
  for (INDEX i : {42, 43, 44, 45, 54, 55}) {
    mapLists[i] = aiBullet;
  }
  // the class hook is called with each sub-type; what it obtains is what the components hold
  for (INDEX iUser = -1; iUser <= 57; iUser++) {
    for (INDEX i = 0; i < dec.dec_ctComponents; i++) {
      CEntityComponent &ec = dec.dec_aecComponents[i];
      ec.Release();
    }
    dec.dec_OnPrecache(&dec, iUser);
    std::vector<INDEX> aiObtained;
    for (INDEX i = 0; i < dec.dec_ctComponents; i++) {
      if (dec.dec_aecComponents[i].ec_pvData != NULL) {
        aiObtained.push_back(dec.dec_aecComponents[i].ec_slID & 0xFF);
      }
    }
    std::vector<INDEX> aiExpected = mapLists.count(iUser) ? mapLists[iUser] : std::vector<INDEX>();
    std::sort(aiExpected.begin(), aiExpected.end());
    aiExpected.erase(std::unique(aiExpected.begin(), aiExpected.end()), aiExpected.end());
    EXPECT_EQ(aiObtained, aiExpected) << iUser;
  }
}

}  // namespace

}  // namespace basiceffecttests
