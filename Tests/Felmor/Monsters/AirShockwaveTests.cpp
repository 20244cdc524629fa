// The air shockwave (R2): an expanding ring among movable test boxes. Which boxes its band
// pushes, where to and on how many ticks; what it never pushes; its end; its growth and fade as
// drawn.

#include "../Bosses/BossTestSupport.h"

#include <Felmor/Monsters/AirShockwave.h>

#include <cmath>

using namespace felmortest;

namespace {

ULONG W(INDEX n) { return (349UL << 8) + n; }
const ULONG SHOCKWAVE_START = W(4), SHOCKWAVE_END = W(5), SHOCKWAVE_FADING = W(0x1E);
const char *const BOX_MODEL = "Models\\Editor\\Axis.mdl";

// The ring of these tests: centred at (0, 1, 0), 4 high, 20 wide after 1 s. Its band is 1 either
// side of its edge, which moves out 0.4975 a tick: a box that stays lies in it about 4 ticks.
const FLOAT3D CENTRE(0, 1, 0);
const FLOAT HEIGHT = 4.0f, WIDTH = 20.0f, DURATION = 1.0f;

class AirShockwaveTest : public BossTest {
protected:
  CEntity *Shockwave(FLOAT fDuration = DURATION, FLOAT fWidth = WIDTH, CEntity *penLauncher = NULL)
  {
    CEntity *pen = Held(Create("AirShockwave", CPlacement3D(CENTRE, ANGLE3D(0, 0, 0))));
    EAirShockwave eas;
    eas.penLauncher = penLauncher;
    eas.fHeight = HEIGHT;
    eas.fEndWidth = fWidth;
    eas.fDuration = fDuration;
    pen->Initialize(eas);
    return pen;
  }
  // The time of the next tick, as the rig counts them.
  FLOAT NextTick(void) const { return (m_ctTicks + 1) * CTimer::TickQuantum; }
  // The band's inner and outer edge at that time of a ring that started then.
  static void Band(FLOAT tmNow, FLOAT tmStart, FLOAT &fInner, FLOAT &fOuter)
  {
    const FLOAT f = (tmNow - tmStart) / DURATION;
    const FLOAT d = 0.1f + (WIDTH - 0.1f) * f;
    const FLOAT b = WIDTH * CTimer::TickQuantum / DURATION;
    fInner = d / 2.0f - b;
    fOuter = d / 2.0f + b;
  }
  // An entity of that class made a movable box with collision at the offset from the centre.
  CMovableEntity *Dressed(CEntity *pen, const FLOAT3D &vOffset, bool bMovable = true)
  {
    pen->Teleport(CPlacement3D(CENTRE + vOffset, ANGLE3D(0, 0, 0)), FALSE);
    pen->InitAsModel();
    pen->SetModel(CTString(CTFileName::convertFromWin32(BOX_MODEL)));
    pen->SetPhysicsFlags(bMovable ? EPF_ISMOVABLE : 0);
    pen->SetCollisionFlags(0x12C08);
    pen->FindSectorsAroundEntity();
    return (CMovableEntity *)pen;
  }
  CMovableEntity *Box(const FLOAT3D &vOffset, bool bMovable = true)
  {
    return Body(BK_TARGET, CENTRE + vOffset, 100.0f, bMovable);
  }
  static FLOAT3D Speed(CEntity *pen) { return ((CMovableEntity *)pen)->en_vCurrentTranslation; }
  // kept where it is, without speed
  static void Still(CMovableEntity *pen, const FLOAT3D &vOffset)
  {
    pen->en_vCurrentTranslation = FLOAT3D(0, 0, 0);
    pen->SetPlacement(CPlacement3D(CENTRE + vOffset, ANGLE3D(0, 0, 0)));
  }
};

TEST_F(AirShockwaveTest, Record)
{
  EXPECT_EQ(EVENTCODE_EAirShockwave, 0x15D0000);
  EXPECT_EQ(STATE_CAirShockwave_Main, 1);
  EXPECT_EQ(CAirShockwave_DLLClass.dec_iID, 349);
  EXPECT_STREQ(CAirShockwave_DLLClass.dec_strThumbnail, "");
  EXPECT_EQ(CAirShockwave_DLLClass.dec_ctComponents, 4);
  const CEntityProperty::PropertyType E = CEntityProperty::EPT_ENTITYPTR, F = CEntityProperty::EPT_FLOAT,
                                      B = CEntityProperty::EPT_BOOL;
  ExpectPropertyTable(Create("AirShockwave"),
                      {{0x01, E, "", 0}, {0x02, F, "", 0}, {0x03, F, "", 0}, {0x04, F, "", 0}, {0x05, F, "", 0},
                       {0x06, F, "", 0}, {0x07, B, "", 0}, {0x08, F, "", 0}, {0x09, F, "", 0}, {0x0A, F, "", 0},
                       {0x14, F, "", 0}, {0x15, F, "", 0}, {0x16, F, "", 0},
                       {0x19, CEntityProperty::EPT_FLOATAABBOX3D, "", 0}, {0x1E, B, "", 0}});
  // a copy of the event holds its launcher
  CProbe *penLauncher = Probe();
  EAirShockwave eas;
  eas.penLauncher = penLauncher;
  eas.fHeight = -2.0f;
  eas.fEndWidth = 30.0f;
  eas.fDuration = 3.0f;
  const INDEX ctReferences = penLauncher->en_ctReferences;
  EAirShockwave *peeCopy = (EAirShockwave *)eas.MakeCopy();
  EXPECT_EQ(penLauncher->en_ctReferences, ctReferences + 1);
  EXPECT_EQ(peeCopy->penLauncher, (CEntity *)penLauncher);
  EXPECT_EQ(peeCopy->fHeight, -2.0f);
  EXPECT_EQ(peeCopy->fEndWidth, 30.0f);
  EXPECT_EQ(peeCopy->fDuration, 3.0f);
  delete peeCopy;
  // a ring of negative height searches below its centre
  CEntity *pen = Held(Create("AirShockwave", CPlacement3D(CENTRE, ANGLE3D(0, 0, 0))));
  pen->Initialize(eas);
  EXPECT_EQ(Property<FLOATaabbox3D>(pen, W(0x19)), FLOATaabbox3D(FLOAT3D(-15, -2, -15), FLOAT3D(15, 0, 15)));
  EXPECT_EQ(Property<FLOAT>(pen, W(0x14)), -0.4f);
  EXPECT_EQ(Property<FLOAT>(pen, W(0x16)), 300.0f);
  EXPECT_EQ(pen->GetPhysicsFlags(), 0x21u);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x3F0FC02u);
}

// The band's test, run at the current tick on boxes set around the ring (read before the tick's
// movement slows them): one exactly at either edge of the band is not pushed, one just inside is;
// one straight above the centre goes straight up, one at the centre's level out at atan(1/2) =
// 26.6 degrees, one steeper than that along its own direction; one at the very centre, in the
// band of the first check, straight up.
TEST_F(AirShockwaveTest, WhatTheBandPushes)
{
  CAirShockwave *pen = (CAirShockwave *)Shockwave();
  Tick();
  const FLOAT tmStart = Property<FLOAT>(pen, SHOCKWAVE_START);
  ASSERT_EQ(tmStart, Now());
  CEntity *penCentred = Box(FLOAT3D(0, 0, 0));
  pen->TestForCollisionAndLaunchEntity();
  EXPECT_EQ(Speed(penCentred), FLOAT3D(0, 50, 0));
  penCentred->Destroy();
  Ticks(6);

  FLOAT fInner, fOuter;
  Band(Now(), tmStart, fInner, fOuter);
  const FLOAT fMiddle = (fInner + fOuter) / 2.0f;
  const FLOAT3D vSteep(0, 3, -fMiddle * 0.8f);
  const struct {
    const char *strCase;
    FLOAT3D vOffset;
    FLOAT3D vSpeed;
  } aRows[] = {
      {"inner edge", FLOAT3D(fInner, 0, 0), FLOAT3D(0, 0, 0)},
      {"outer edge", FLOAT3D(0, 0, -fOuter), FLOAT3D(0, 0, 0)},
      {"just inside", FLOAT3D(-(fInner + 0.01f), 0, 0), FLOAT3D(-2, 1, 0) / sqrtf(5.0f) * 50.0f},
      {"above", FLOAT3D(0, fMiddle, 0), FLOAT3D(0, 50, 0)},
      {"level", FLOAT3D(fMiddle, 0, 0), FLOAT3D(2, 1, 0) / sqrtf(5.0f) * 50.0f},
      {"steeper than half", vSteep, vSteep / vSteep.Length() * 50.0f},
  };
  std::vector<CEntity *> apen;
  for (const auto &r : aRows) {
    apen.push_back(Box(r.vOffset));
  }
  pen->TestForCollisionAndLaunchEntity();
  for (size_t i = 0; i < apen.size(); i++) {
    SCOPED_TRACE(aRows[i].strCase);
    const FLOAT3D v = Speed(apen[i]);
    EXPECT_LT((v - aRows[i].vSpeed).Length(), 0.001f) << v(1) << " " << v(2) << " " << v(3);
  }
  const FLOAT3D vLevel = Speed(apen[4]);
  EXPECT_NEAR(atan2(vLevel(2), vLevel(1)) * 180.0 / 3.14159265358979, 26.565, 0.01);
}

// Items, twisters, air elementals, other shockwaves and non-movable boxes are never pushed; a
// box that stays where it is lies in the band on several ticks in a row and is pushed on each.
TEST_F(AirShockwaveTest, NeverPushedAndPushedAgain)
{
  const FLOAT3D vAt(3, 0, 0), vStay(0, 0, 3);
  std::vector<CEntity *> apenNever = {
      Dressed(Create("HealthItem"), vAt), Dressed(Create("Twister"), vAt), Dressed(Create("AirElemental"), vAt),
      Dressed(Create("AirShockwave"), vAt), Box(vAt, false)};
  CMovableEntity *penStay = Box(vStay);
  Shockwave();
  std::vector<INDEX> aiPushedTicks;
  for (INDEX i = 0; i < 25; i++) {
    Tick();
    const FLOAT3D vSpeed = Speed(penStay);
    if (vSpeed.Length() > 0.0f) {
      // out and up at 50, less what the tick's move took
      EXPECT_LT((vSpeed / vSpeed.Length() - FLOAT3D(0, 1, 2) / sqrtf(5.0f)).Length(), 0.001f);
      EXPECT_GT(vSpeed.Length(), 45.0f);
      EXPECT_LE(vSpeed.Length(), 50.0f);
      aiPushedTicks.push_back(i);
    }
    Still(penStay, vStay);
    for (CEntity *pen : apenNever) {
      EXPECT_EQ(Speed(pen), FLOAT3D(0, 0, 0)) << pen->GetClass()->ecl_pdecDLLClass->dec_strName;
    }
  }
  ASSERT_GE(aiPushedTicks.size(), 3u);
  EXPECT_EQ(aiPushedTicks.back() - aiPushedTicks.front() + 1, (INDEX)aiPushedTicks.size());   // in a row
}

// A life of 0 or less, or one that is not a number, ends at the first check without a push; a
// life of 1 s ends 1 s after the start; an infinite life goes on, a ring that never widens and
// pushes nothing.
TEST_F(AirShockwaveTest, End)
{
  const struct {
    const char *strCase;
    FLOAT fDuration;
    INDEX ctTicks;   // until it is gone, -1 still there
  } aRows[] = {{"0", 0.0f, 1}, {"negative", -1.0f, 1}, {"not a number", NAN, 1}, {"infinite", INFINITY, -1},
               {"1 s", 1.0f, 21}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CEntity *penCentred = Box(FLOAT3D(0, 0, 0));
    CEntity *pen = Shockwave(r.fDuration);
    EXPECT_EQ(TicksUntilGone(pen, 30), r.ctTicks);
    if (r.ctTicks != 21) {
      EXPECT_EQ(Speed(penCentred), FLOAT3D(0, 0, 0));
    }
    if (r.ctTicks == -1) {
      pen->Destroy();
    }
    penCentred->Destroy();
  }
}

// As drawn: the ring widens from stretch 1 to 10 x the width over its life and from 60 % of it
// fades, its alpha falling to 0 at the end.
TEST_F(AirShockwaveTest, GrowthAndFadeAsDrawn)
{
  const FLOAT fLerp = _pTimer->tm_fLerp, fLerp2 = _pTimer->tm_fLerp2;
  _pTimer->SetLerp(0.0f);
  CEntity *pen = Shockwave();
  Tick();
  const FLOAT tmStart = Property<FLOAT>(pen, SHOCKWAVE_START);
  EXPECT_EQ(Property<FLOAT>(pen, SHOCKWAVE_END), tmStart + DURATION);
  CModelObject &moRing = pen->en_pmoModelObject->GetAttachmentModel(0)->amo_moModelObject;
  const struct {
    INDEX ctTicks;   // since the start
    FLOAT fStretch;
    BOOL bFading;
    INDEX iAlpha;
  } aRows[] = {{0, 1.0f, FALSE, 255},   {10, 100.5f, FALSE, 255}, {11, 110.45f, FALSE, 255},
               {13, 130.35f, TRUE, 223}, {16, 160.2f, TRUE, 127},  {19, 190.05f, TRUE, 31}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.ctTicks);
    while (Now() < tmStart + r.ctTicks * CTimer::TickQuantum - 0.001f) {
      Tick();
    }
    FLOAT3D vLight;
    COLOR colLight, colAmbient;
    pen->AdjustShadingParameters(vLight, colLight, colAmbient);
    EXPECT_NEAR(moRing.mo_Stretch(1), r.fStretch, 0.01f);
    EXPECT_NEAR(moRing.mo_Stretch(2), HEIGHT / 5.0f, 0.0001f);
    EXPECT_EQ(Property<BOOL>(pen, SHOCKWAVE_FADING), r.bFading);
    EXPECT_NEAR((INDEX)(moRing.mo_colBlendColor & 0xFF), r.iAlpha, 1);
  }
  _pTimer->tm_fLerp = fLerp;
  _pTimer->tm_fLerp2 = fLerp2;
}

}  // namespace
