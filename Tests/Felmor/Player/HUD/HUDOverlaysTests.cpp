// The overlays: the sniper scope at the port's sizes, its readouts and its wheel, the cheat flags,
// and the state-stack display of an entity that may be destroyed while it is shown.

#include "HUDTestSupport.h"

#include <Engine/Base/ShellBuiltins.h>
#include <Engine/Graphics/Color.h>

#include <cmath>

// This file's names, apart from those of the files compiled with it.
namespace hudoverlaystests {

using namespace felmortest;
using namespace hud;

namespace {

const COLOR ALPHA = 229;

class HUDOverlaysTest : public HUDTest {
protected:
  void SetUp(void) override
  {
    HUDTest::SetUp();
    pwpn->m_iCurrentWeapon = WEAPON_SNIPER;
    pwpn->m_bSniping = TRUE;
    pwpn->m_fSniperFOV = pwpn->m_fSniperFOVLast = 30.0f;
    pwpn->m_fRayHitDistance = 123.3f;
    pwpn->m_tmLastSniperFire = 0.0f;
    At(20.0f, 1.0f);
  }
  // The scope's texts: those of the console or display font.
  std::vector<DrawCall> ScopeTexts(void)
  {
    std::vector<DrawCall> adc;
    for (const DrawCall &dc : Calls("PutTextCXY")) {
      if (dc.pfd == &m_fdConsole || dc.pfd == &m_fdDisplay) {
        adc.push_back(dc);
      }
    }
    return adc;
  }
  std::vector<DrawCall> Lines(void)
  {
    std::vector<DrawCall> adc;
    for (const DrawCall &dc : m_prec->Texts()) {
      if (dc.pfd == &m_fdConsole && dc.strCall != "PutTextCXY") {
        adc.push_back(dc);
      }
    }
    return adc;
  }
};

}  // namespace

TEST_F(HUDOverlaysTest, TheScopeFitsThePort)
{
  struct Case {
    INDEX pixW, pixH;
    INDEX pixSide;          // width of the side fills
    CFontData *pfd;         // of the readouts; NULL none
    FLOAT fScale;
    INDEX pixDistanceX;
  } aCases[] = {{640, 480, 81, &m_fdConsole, 1.0f, 640 / 2 - 159}, {1024, 768, 129, &m_fdDisplay, 1.12f, 252},
                {512, 384, 65, NULL, 0, 0}};
  for (const Case &c : aCases) {
    Draw(c.pixW, c.pixH);
    const std::vector<DrawCall> adcFills = Calls("Fill");
    ASSERT_GE(adcFills.size(), 2u);
    EXPECT_EQ(adcFills[0].pixX, 0);
    EXPECT_EQ(adcFills[0].pixX1, c.pixSide) << c.pixW;
    EXPECT_EQ(adcFills[0].pixY1, c.pixH);
    EXPECT_EQ(adcFills[0].col, 0x000000FFu);
    EXPECT_EQ(adcFills[1].pixX, c.pixW - c.pixSide + 1 - 1);
    ASSERT_EQ(Batches(_toSniperMask).size(), 1u);
    const DrawCall dcMask = Batches(_toSniperMask)[0];
    ASSERT_EQ(dcMask.aQuads.size(), 4u);
    EXPECT_FLOAT_EQ(dcMask.aQuads[0].dq_av[0].fX, (c.pixW - c.pixH) / 2.0f);
    EXPECT_FLOAT_EQ(dcMask.aQuads[0].dq_av[0].fU, 0.98f);
    EXPECT_EQ(dcMask.aQuads[0].dq_av[0].col, 0xFFFFFFFFu);
    EXPECT_EQ(Batches(_toSniperWheel).size(), 1u);
    EXPECT_EQ(Batches(_toSniperLed).size(), 1u);
    EXPECT_EQ(Batches(_toSniperArrow).size(), c.pfd != NULL ? 1u : 0u);
    EXPECT_EQ(Batches(_toSniperEye).size(), c.pfd != NULL ? 1u : 0u);
    const std::vector<DrawCall> adc = ScopeTexts();
    if (c.pfd == NULL) {
      EXPECT_TRUE(adc.empty());
      continue;
    }
    ASSERT_EQ(adc.size(), 2u);
    EXPECT_EQ(adc[0].strText, "123.3");
    EXPECT_EQ(adc[0].pfd, c.pfd);
    EXPECT_FLOAT_EQ(adc[0].fTextScale, c.fScale);
    EXPECT_EQ(adc[0].pixX, c.pixDistanceX);
    EXPECT_EQ(adc[0].col, LerpColor(0x64B4FF00, 0xFFFFFF00, 0.25f) | 0xAA);
    EXPECT_EQ(adc[1].strText, CTString(0, "%.1fx", 1.0f / tanf(30.0f * (FLOAT)M_PI / 360.0f)).str_String);
  }
  // no scope without the sniper raised
  pwpn->m_bSniping = FALSE;
  Draw();
  EXPECT_TRUE(Batches(_toSniperMask).empty());
}

TEST_F(HUDOverlaysTest, AFarHitShowsDashes)
{
  pwpn->m_fRayHitDistance = 10000.0f;
  Draw();
  ASSERT_FALSE(ScopeTexts().empty());
  EXPECT_EQ(ScopeTexts()[0].strText, "---.-");
}

// The wheel turns with the view angle between 14.2 and 53.1 degrees, and stops beyond.
TEST_F(HUDOverlaysTest, TheWheelTurnsWithinItsRange)
{
  auto wheel = [&](FLOAT fFOV) {
    pwpn->m_fSniperFOV = fFOV;
    Draw();
    return Batches(_toSniperWheel)[0].aQuads[0];
  };
  const DrawQuad dq90 = wheel(90.0f), dq53 = wheel(53.1f), dq14 = wheel(14.2f), dq5 = wheel(5.0f);
  const DrawQuad dq30 = wheel(30.0f);
  for (INDEX i = 0; i < 4; i++) {
    EXPECT_NEAR(dq90.dq_av[i].fX, dq53.dq_av[i].fX, 1e-3f);
    EXPECT_NEAR(dq90.dq_av[i].fY, dq53.dq_av[i].fY, 1e-3f);
    EXPECT_NEAR(dq5.dq_av[i].fX, dq14.dq_av[i].fX, 1e-3f);
  }
  const FLOAT fPhi = 314.0f * (FLOAT)M_PI / 180.0f, r = 40.0f;
  const FLOAT p = r * cosf(fPhi), q = r * sinf(fPhi);
  EXPECT_NEAR(dq14.dq_av[0].fX, 320 - (p + q), 1e-3f);
  EXPECT_NEAR(dq14.dq_av[0].fY, 240 - (q - p), 1e-3f);
  EXPECT_GT(fabsf(dq30.dq_av[0].fX - dq14.dq_av[0].fX), 1.0f);
  EXPECT_EQ(dq14.dq_av[0].col, LerpColor(0x64B4FF00, 0xFFFFFF00, 0.25f) | 0x44);
}

TEST_F(HUDOverlaysTest, TheLampLightsOneAndAQuarterSecondsAfterAShot)
{
  const struct {
    FLOAT tmSince;
    COLOR col;
  } aCases[] = {{1.3f, 0x44FF22BB}, {1.2f, 0xFF4422DD}, {0.0f, 0xFF4422DD}};
  for (const auto &c : aCases) {
    pwpn->m_tmLastSniperFire = 20.05f - c.tmSince;   // the lerped time is a tick on
    Draw();
    EXPECT_EQ(Batches(_toSniperLed)[0].aQuads[0].dq_av[0].col, c.col) << c.tmSince;
  }
}

// Only the flags that are on, from the bottom up, and only where cheats are allowed.
TEST_F(HUDOverlaysTest, CheatFlagsTakeLinesFromTheBottom)
{
  pwpn->m_bSniping = FALSE;
  SetSessionWord(0, 1);
  cht_bGod = 1;
  Draw();
  std::vector<DrawCall> adc = Lines();
  ASSERT_EQ(adc.size(), 1u);
  EXPECT_EQ(adc[0].strText, "god");
  EXPECT_EQ(adc[0].strCall, "PutTextR");
  EXPECT_EQ(adc[0].pixX, 639);
  EXPECT_EQ(adc[0].pixY, 480 - 16);
  EXPECT_EQ(adc[0].col & 0xFFFFFF00, 0xFFD70000u);
  EXPECT_EQ(adc[0].col & 0xFF, (COLOR)(INDEX)(sinf(20.0f * 16.0f) * 96.0f + 128.0f));

  cht_bFly = 1;
  cht_fTranslationMultiplier = 2.0f;
  Draw();
  adc = Lines();
  ASSERT_EQ(adc.size(), 3u);
  EXPECT_EQ(adc[0].strText, "turbo");
  EXPECT_EQ(adc[1].strText, "fly");
  EXPECT_EQ(adc[2].strText, "god");
  EXPECT_EQ(adc[2].pixY, 480 - 3 * 16);

  SetSessionWord(0, 0);
  Draw();
  EXPECT_TRUE(Lines().empty());
}

// The stack of the chosen entity, its header and one line a state; one destroyed is still shown
// (the display holds it) until another is chosen.
TEST_F(HUDOverlaysTest, TheStackDisplayShowsItsEntityUntilAnotherIsChosen)
{
  pwpn->m_bSniping = FALSE;
  tmp_ai[9] = 12345;
  Draw();
  EXPECT_TRUE(Lines().empty());

  CEntity *pen = Create("Test\\TestEnemy", CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)));
  pen->Initialize(EVoid());
  Tick();
  CRationalEntity *penRational = (CRationalEntity *)pen;
  const INDEX ctStates = penRational->en_stslStateStack.Count();
  ASSERT_GT(ctStates, 0);
  HUD_SetEntityForStackDisplay(penRational);
  Draw();
  std::vector<DrawCall> adc = Lines();
  ASSERT_EQ(adc.size(), (size_t)ctStates + 1);
  const INDEX y0 = (INDEX)(480 * 0.83f);
  EXPECT_EQ(adc[0].strText.rfind("-- stack of '", 0), 0u);
  EXPECT_NE(adc[0].strText.find("(TestEnemy)@"), std::string::npos);
  EXPECT_EQ(adc[0].pixY, y0 - (ctStates + 1) * 16);
  EXPECT_EQ(adc[1].strText.substr(0, 10), CTString(0, "0x%08x", (ULONG)penRational->en_stslStateStack[ctStates - 1]).str_String);
  EXPECT_EQ(adc.back().pixY, y0 - 16);
  EXPECT_EQ(adc.back().col, 0x4C80BB00 | ALPHA);

  tmp_ai[9] = 0;
  Draw();
  EXPECT_TRUE(Lines().empty());

  tmp_ai[9] = 12345;
  pen->Destroy();
  Tick();
  Draw();
  adc = Lines();
  ASSERT_FALSE(adc.empty());
  EXPECT_EQ(adc[0].strText.rfind("-- stack of '", 0), 0u);
  EXPECT_EQ((CEntity *)DBG_prenStackOutputEntity, pen);
  HUD_SetEntityForStackDisplay(NULL);
  Draw();
  EXPECT_TRUE(Lines().empty());
  tmp_ai[9] = 0;
}

}  // namespace hudoverlaystests
