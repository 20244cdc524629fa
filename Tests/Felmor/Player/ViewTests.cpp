// The player's game view: the formulas of its blends, shakes and fading, its layouts and texts on
// a recording draw port, its field of view and clip distances, its listener and shading, and the
// view entity behind the eyes that walls pull in.

#include "../Support/DrawPortRecorder.h"
#include "../Support/GameSession.h"

#include <Engine/Base/Timer.h>
#include <Engine/Engine.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/Font.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/PlayerSource.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Sound/SoundLibrary.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Player/PlayerGlobals.h>
#include <Felmor/Player/PlayerSettings.h>
#include <Felmor/Player/PlayerView.h>
#include <Felmor/Player/ViewMath.h>
#include <Felmor/Weapons/PlayerWeapons.h>
#include <Felmor/World/WorldSettingsController.h>
#include <Felmor/World/Common/Common.h>

#include <cmath>

using namespace felmortest;

namespace {

/*-------------------------------------------------------------------------- the formulas */

TEST(ViewMath, GlareFadesInAndOut)
{
  const ViewGlare vg = {1.0f, 3.8f, 0.3f, 0.3f, 0xFF804000};
  const struct {
    FLOAT tm;
    UBYTE ubAlpha;
  } acases[] = {{0.5f, 0}, {1.42f, 127}, {2.4f, 255}, {3.38f, 127}, {4.0f, 0}};
  for (const auto &c : acases) {
    const COLOR col = GlareColor(vg, c.tm);
    EXPECT_EQ(col & 0xFF, c.ubAlpha) << c.tm;
    EXPECT_EQ(col & 0xFFFFFF00, 0xFF804000u) << c.tm;
  }
  const ViewGlare vgNone = {-1.0f, 3.8f, 0.3f, 0.3f, 0xFF804000};
  EXPECT_EQ(GlareColor(vgNone, 2.4f), 0u);
}

TEST(ViewMath, DamageRedIsCapped)
{
  EXPECT_EQ(DamageRed(10.0f, FALSE), 50);
  EXPECT_EQ(DamageRed(50.0f, FALSE), 224);
  EXPECT_EQ(DamageRed(10.0f, TRUE), 57);
  EXPECT_EQ(DamageRed(0.0f, FALSE), 0);
}

TEST(ViewMath, ModelFadesBlinksAndHides)
{
  EXPECT_EQ((UBYTE)(AppearanceFade(12.5f, 10.0f, 0.0f, 0.0f) * 255.0f), 127);
  EXPECT_EQ(AppearanceFade(20.0f, 10.0f, 0.0f, 0.0f), 1.0f);
  EXPECT_EQ(AppearanceFade(20.0f, 0.0f, 0.0f, 0.0f), 1.0f);
  // spawn protection blinks between 0.5 and 1 while it lasts
  FLOAT fMin = 1.0f, fMax = 0.0f;
  for (INDEX i = 0; i < 600; i++) {
    const FLOAT f = AppearanceFade(10.0f + i * 0.005f, 0.0f, 10.0f, 3.0f);
    fMin = std::min(fMin, f);
    fMax = std::max(fMax, f);
  }
  EXPECT_NEAR(fMin, 0.5f, 0.01f);
  EXPECT_NEAR(fMax, 1.0f, 0.01f);
  EXPECT_EQ(AppearanceFade(13.5f, 0.0f, 10.0f, 3.0f), 1.0f);
  // invisibility: 17 in others' views until its last 1.28 s, at least 85 in its own
  EXPECT_EQ(InvisibleAlpha(10.0f, FALSE), 17);
  EXPECT_EQ(InvisibleAlpha(1.5f, FALSE), 17);
  EXPECT_GT(InvisibleAlpha(0.5f, FALSE), 17);
  for (FLOAT tmLeft : {10.0f, 2.5f, 1.0f, 0.5f, 0.1f}) {
    EXPECT_GE(InvisibleAlpha(tmLeft, TRUE), 85) << tmLeft;
  }
}

TEST(ViewMath, ShakesStayBoundedAndNeverBreakTheView)
{
  for (INDEX i = 0; i < 200; i++) {
    FLOAT fX, fZ;
    PlayerShakeOffsets(1.0f, 1.3f, i * 0.017f, fX, fZ);
    EXPECT_LE(fabsf(fX), 0.03f);
    EXPECT_LE(fabsf(fZ), 0.03f);
  }
  ViewEarthquake ve = {5.0f, FLOAT3D(0, 0, 0), 100.0f, 1.0f, 1.0f, 2.0f, 3.0f, 2.0f, 1.0f, 2.0f, TRUE};
  const CPlacement3D plStart(FLOAT3D(1, 2, 3), ANGLE3D(10, 0, 0));
  // at its very start a quake that builds up, and one that reaches nowhere, leave the view
  CPlacement3D pl = plStart;
  ApplyEarthquake(ve, 5.0f, pl);
  EXPECT_EQ(pl.pl_vPosition, plStart.pl_vPosition);
  EXPECT_EQ(pl.pl_aOrientation, plStart.pl_aOrientation);
  ve.ve_fFalloff = 0.0f;
  pl = plStart;
  ApplyEarthquake(ve, 5.3f, pl);
  EXPECT_EQ(pl.pl_vPosition, plStart.pl_vPosition);
  // within its reach it moves the view
  ve.ve_fFalloff = 100.0f;
  ve.ve_bFadeIn = FALSE;
  pl = plStart;
  ApplyEarthquake(ve, 5.1f, pl);
  EXPECT_NE(pl.pl_vPosition(2), plStart.pl_vPosition(2));
  EXPECT_TRUE(std::isfinite(pl.pl_vPosition(2)));
}

// Each wave of a quake is scaled by the envelope and then by the falloff, in that order, for a
// quake that builds up and for one that only decays, near the epicentre and far from it.
TEST(ViewMath, EarthquakeWavesScaleByTheEnvelopeThenTheFalloff)
{
  const DOUBLE dPi = 3.14159265358979323846;
  const CPlacement3D plStart(FLOAT3D(1, 2, 3), ANGLE3D(10, 0, 0));
  INDEX ctTold = 0;   // values where the other grouping would have given another view
  for (BOOL bFadeIn : {FALSE, TRUE}) {
    const ViewEarthquake ve = {5.0f, FLOAT3D(0, 0, 0), 37.0f, 0.7f, 1.3f, 2.1f, 3.7f, 1.9f, 0.9f, 2.3f, bFadeIn};
    for (FLOAT fX : {0.0f, 3.3f, 11.1f, 29.0f}) {
      for (INDEX i = 1; i < 60; i++) {
        const FLOAT tm = 5.0f + i * 0.05f;
        CPlacement3D pl = plStart;
        pl.pl_vPosition(1) = fX;
        ApplyEarthquake(ve, tm, pl);
        const FLOAT d = tm - ve.ve_tmStart;
        const FLOAT fFalloff = (ve.ve_fFalloff - FLOAT3D(fX, 2, 3).Length()) / ve.ve_fFalloff;
        const FLOAT fEnvelope = bFadeIn ? std::exp((DOUBLE)((d - 2.0f) * (1.0f / d) * ve.ve_fFade))
                                        : std::exp((DOUBLE)(-ve.ve_fFade * d));
        const FLOAT fTurn = d * 2.0f * dPi;
        const DOUBLE dWaveY = ve.ve_fIntensityY * std::sin((DOUBLE)(ve.ve_fFrequencyY * fTurn));
        const DOUBLE dWaveB = ve.ve_fIntensityB * std::sin((DOUBLE)(ve.ve_fFrequencyB * fTurn));
        const DOUBLE dWaveZ = ve.ve_fIntensityZ * std::sin((DOUBLE)(ve.ve_fFrequencyZ * fTurn));
        const FLOAT fY = plStart.pl_vPosition(2) + dWaveY * fEnvelope * fFalloff;
        const FLOAT fB = plStart.pl_aOrientation(3) + dWaveB * fEnvelope * fFalloff;
        const FLOAT fZ = plStart.pl_vPosition(3) + dWaveZ * fEnvelope * fFalloff;
        EXPECT_EQ(pl.pl_vPosition(2), fY) << bFadeIn << " " << fX << " " << i;
        EXPECT_EQ(pl.pl_aOrientation(3), fB) << bFadeIn << " " << fX << " " << i;
        EXPECT_EQ(pl.pl_vPosition(3), fZ) << bFadeIn << " " << fX << " " << i;
        const FLOAT fFactor = fEnvelope * fFalloff;
        ctTold += fY != (FLOAT)(plStart.pl_vPosition(2) + dWaveY * fFactor);
        ctTold += fB != (FLOAT)(plStart.pl_aOrientation(3) + dWaveB * fFactor);
        ctTold += fZ != (FLOAT)(plStart.pl_vPosition(3) + dWaveZ * fFactor);
      }
    }
  }
  EXPECT_GT(ctTold, 0);
}

/*-------------------------------------------------------------------------- the view */

const ULONG PLV_DISTANCE = 0x19303, PLV_TARGETTOCAMERA = 0x19304;

class PlayerViewTest : public GameTest {
protected:
  CFontData m_fdDisplay;
  CFontData *m_pfdOldDisplay = nullptr;
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    _pTimer->SetLerp(1.0f);
    // the libraries a running game has, without a device: the view asks them to probe and to
    // listen; and its display font (an empty one)
    _pGfx = new CGfxLibrary;
    _pSound = new CSoundLibrary;
    m_pfdOldDisplay = _pfdDisplayFont;
    _pfdDisplayFont = &m_fdDisplay;
  }
  void TearDown(void) override
  {
    plr_fFOV = 90.0f;
    plr_fFrontClipDistance = 0.25f;
    cht_bDumpPlayerShading = 0;
    cmp_ppenDHPlayer = NULL;
    GameTest::TearDown();
    _pfdDisplayFont = m_pfdOldDisplay;
    delete _pSound;
    _pSound = NULL;
    delete _pGfx;
    _pGfx = NULL;
  }
  // A player joined in slot 0 and started.
  CPlayer *Join(void)
  {
    CPlayer *pplr = (CPlayer *)Create("Player");
    pplr->en_pcCharacter = CPlayerCharacter("Bo");
    PlacePlayer(0, pplr);
    pplr->Initialize(EVoid());
    Ticks(5);
    return pplr;
  }
  // The game view drawn on a locked port of that size.
  static void RenderGame(CPlayer *pplr, DrawPortRecorder &rec, size_t ulUserData = 1)
  {
    rec.Port()->Lock();
    pplr->RenderGameView(rec.Port(), (void *)ulUserData);
    EXPECT_EQ(rec.dr_ctLocked, 1);
    EXPECT_EQ(rec.dr_acalls.back().strCall, "Lock");
    EXPECT_EQ(rec.dr_acalls.back().pdp, rec.Port());
    // every clone goes, unlinked, before the call returns
    for (size_t iCall = 0; iCall < rec.dr_acalls.size(); iCall++) {
      if (rec.dr_acalls[iCall].strCall != "Clone") {
        continue;
      }
      bool bReleased = false;
      for (size_t iLater = iCall + 1; iLater < rec.dr_acalls.size() && !bReleased; iLater++) {
        const DrawCall &dc = rec.dr_acalls[iLater];
        bReleased = dc.strCall == "Release" && dc.pdp == rec.dr_acalls[iCall].pdp;
        EXPECT_FALSE(bReleased && dc.col != 0) << "a clone left linked";
      }
      EXPECT_TRUE(bReleased) << "clone " << iCall;
    }
  }
  FLOAT SetupFOV(CPlayer *pplr, FLOAT *pfNear = nullptr)
  {
    DrawPortRecorder rec(640, 480);
    CAnyProjection3D apr;
    CEntity *penViewer;
    CPlacement3D plViewer;
    COLOR colBlend;
    pplr->SetupView(rec.Port(), apr, penViewer, plViewer, colBlend, FALSE);
    if (pfNear != nullptr) {
      *pfNear = apr.ap_Perspective.pr_fNearClipDistance;
    }
    return apr.ap_Perspective.ppr_fFOVWidth;
  }
};

TEST_F(PlayerViewTest, PlaceholderUntilThePlayerIsReady)
{
  for (INDEX bSinglePlayer : {0, 1}) {
    SetSessionWord(4, bSinglePlayer);
    CPlayer *pplr = (CPlayer *)Create("Player");
    pplr->en_pcCharacter = CPlayerCharacter("Bo");
    DrawPortRecorder rec(640, 480);
    RenderGame(pplr, rec);
    ASSERT_EQ(rec.Calls("Fill").size(), 1u);
    EXPECT_EQ(rec.Calls("Fill")[0].col, 0x000000FFu);
    EXPECT_TRUE(rec.Calls("RenderView").empty());
    const std::vector<DrawCall> atexts = rec.Texts();
    if (bSinglePlayer) {
      EXPECT_TRUE(atexts.empty());
    } else {
      ASSERT_EQ(atexts.size(), 1u);
      EXPECT_EQ(atexts[0].strCall, "PutTextCXY");
      EXPECT_EQ(atexts[0].strText, std::string(pplr->GetPlayerName().str_String) + " connected");
      EXPECT_EQ(atexts[0].pixX, 320);
      EXPECT_EQ(atexts[0].pixY, 240);
      EXPECT_EQ(atexts[0].col, 0x6097CCFFu);
    }
  }
  // a started player that is not to be rendered too
  CPlayer *pplr = Join();
  pplr->m_ulFlags |= PLF_DONTRENDER;
  DrawPortRecorder rec(640, 480);
  RenderGame(pplr, rec);
  EXPECT_EQ(rec.Calls("Fill").size(), 1u);
  EXPECT_TRUE(rec.Calls("RenderView").empty());
}

TEST_F(PlayerViewTest, LayoutsOfCameraAndDualHead)
{
  CPlayer *pplr = Join();
  CEntity *penCamera = Create("Camera");
  // one screen: the camera only
  pplr->m_penCamera = penCamera;
  {
    DrawPortRecorder rec(640, 480);
    RenderGame(pplr, rec);
    ASSERT_EQ(rec.Calls("RenderView").size(), 1u);
    EXPECT_EQ(rec.Calls("RenderView")[0].penViewer, penCamera);
  }
  // dual head: the player on the left, the camera on the right
  {
    DrawPortRecorder rec(1280, 480);
    RenderGame(pplr, rec);
    const std::vector<DrawCall> aviews = rec.Calls("RenderView");
    ASSERT_EQ(aviews.size(), 2u);
    EXPECT_EQ(aviews[0].penViewer, pplr);
    EXPECT_EQ(aviews[0].pixLeft, 0);
    EXPECT_EQ(aviews[0].pixWidth, 640);
    EXPECT_EQ(aviews[1].penViewer, penCamera);
    EXPECT_EQ(aviews[1].pixLeft, 640);
    EXPECT_EQ(cmp_ppenDHPlayer, nullptr);
  }
  // dual head without a camera: the host shows the player's computer on the second screen
  pplr->m_penCamera = NULL;
  {
    DrawPortRecorder rec(1280, 480);
    RenderGame(pplr, rec);
    ASSERT_EQ(rec.Calls("RenderView").size(), 1u);
    EXPECT_EQ(cmp_ppenDHPlayer, pplr);
  }
}

// A camera's view: letter-boxed when it wants, its field of view and blend between its ticks.
TEST_F(PlayerViewTest, CameraViewBlendAndWideScreen)
{
  const ULONG CAM_FOV = 0xDC02, CAM_LASTFOV = 0xDC05, CAM_WIDE = 0xDC07, CAM_FADESTART = 0xDC0A, CAM_FADETIME = 0xDC0B,
              CAM_BLEND0 = 0xDC32, CAM_BLEND1 = 0xDC33;
  CPlayer *pplr = Join();
  CEntity *penCamera = Create("Camera");
  pplr->m_penCamera = penCamera;
  Property<FLOAT>(penCamera, CAM_LASTFOV) = 40.0f;
  Property<FLOAT>(penCamera, CAM_FOV) = 60.0f;
  Property<COLOR>(penCamera, CAM_BLEND0) = 0x00000000;
  Property<COLOR>(penCamera, CAM_BLEND1) = 0xFF0000FF;
  Property<FLOAT>(penCamera, CAM_FADESTART) = _pTimer->GetLerpedCurrentTick() - 1.0f;
  Property<FLOAT>(penCamera, CAM_FADETIME) = 2.0f;
  _pTimer->SetLerp(0.5f);
  Property<FLOAT>(penCamera, CAM_FADESTART) = _pTimer->GetLerpedCurrentTick() - 1.0f;
  DrawPortRecorder rec(640, 480);
  RenderGame(pplr, rec);
  EXPECT_FLOAT_EQ(prPlayerProjection.ppr_fFOVWidth, 50.0f);
  const std::vector<DrawCall> aviews = rec.Calls("RenderView");
  ASSERT_EQ(aviews.size(), 1u);
  EXPECT_EQ(aviews[0].pixHeight, 360);   // a 16:9 band
  const std::vector<DrawCall> afills = rec.Calls("Fill");
  ASSERT_EQ(afills.size(), 1u);
  EXPECT_EQ(afills[0].col, LerpColor(0x00000000, 0xFF0000FF, 0.5f));
  EXPECT_EQ(afills[0].pixHeight, 480);
  // without the wide screen the whole port; no blend without alpha
  Property<BOOL>(penCamera, CAM_WIDE) = FALSE;
  Property<FLOAT>(penCamera, CAM_FADETIME) = 0.0f;
  DrawPortRecorder recWhole(640, 480);
  RenderGame(pplr, recWhole);
  ASSERT_EQ(recWhole.Calls("RenderView").size(), 1u);
  EXPECT_EQ(recWhole.Calls("RenderView")[0].pixHeight, 480);
  EXPECT_TRUE(recWhole.Calls("Fill").empty());
}

TEST_F(PlayerViewTest, FieldOfViewAndClipDistance)
{
  CPlayer *pplr = Join();
  SetSessionWord(3, 0);
  plr_fFOV = 120.0f;
  EXPECT_FLOAT_EQ(SetupFOV(pplr), 90.0f);
  SetSessionWord(3, 1);
  EXPECT_FLOAT_EQ(SetupFOV(pplr), 120.0f);
  // the host's correction, where it is enabled
  _fPlayerFOVAdjuster = 0.5f;
  EXPECT_FLOAT_EQ(SetupFOV(pplr), 60.0f);
  plr_bEnablePlayerFOVFix = 0;
  EXPECT_FLOAT_EQ(SetupFOV(pplr), 120.0f);
  plr_bEnablePlayerFOVFix = 1;
  _fPlayerFOVAdjuster = 1.0f;
  const struct {
    FLOAT fFOV, fFOVRead, fClip, fClipRead;
  } acases[] = {{200.0f, 160.0f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.0f, 0.05f}, {75.0f, 75.0f, 0.3f, 0.3f}};
  for (const auto &c : acases) {
    plr_fFOV = c.fFOV;
    plr_fFrontClipDistance = c.fClip;
    FLOAT fNear;
    SetupFOV(pplr, &fNear);
    EXPECT_FLOAT_EQ(plr_fFOV, c.fFOVRead);
    EXPECT_FLOAT_EQ(plr_fFrontClipDistance, c.fClipRead);
    EXPECT_FLOAT_EQ(fNear, c.fClipRead);
  }
  // swimming in the eyes takes two thirds of the clip distance
  pplr->m_psState = PS_SWIM;
  FLOAT fNear;
  SetupFOV(pplr, &fNear);
  EXPECT_FLOAT_EQ(fNear, 0.3f * 0.6666f);
  pplr->m_psState = PS_STAND;
  // the scope's field of view between the last tick's and this one's
  CPlayerWeapons *pwpn = pplr->GetPlayerWeapons();
  pwpn->m_iCurrentWeapon = WEAPON_SNIPER;
  pwpn->m_fSniperFOVLast = 50.0f;
  pwpn->m_fSniperFOV = 20.0f;
  _pTimer->SetLerp(0.0f);
  EXPECT_FLOAT_EQ(SetupFOV(pplr), 50.0f);
  _pTimer->SetLerp(1.0f);
  EXPECT_FLOAT_EQ(SetupFOV(pplr), 20.0f);
  EXPECT_FLOAT_EQ(prPlayerProjection.ppr_fFOVWidth, 20.0f);
}

TEST_F(PlayerViewTest, TextsBlendsAndListener)
{
  // the HUD's own texts are left out: only the view's
  struct HUDPanelsOff {
    HUDPanelsOff(void) { hud_bShowInfo = 0; }
    ~HUDPanelsOff(void) { hud_bShowInfo = 1; }
  } hpo;
  CPlayer *pplr = Join();
  SetSessionWord(3, 0);
  SetSessionWord(5, 0);
  const FLOAT tmNow = _pTimer->CurrentTick();
  pplr->m_strPickedName = "Shells";
  pplr->m_fPickedAmount = 10.0f;
  pplr->m_fPickedMana = 70.0f;
  pplr->m_tmLastPicked = tmNow;
  pplr->m_fDamageAmount = 10.0f;
  pplr->m_tmLastWounded = tmNow - 1.0f;
  {
    DrawPortRecorder rec(640, 480);
    RenderGame(pplr, rec);
    const std::vector<DrawCall> atexts = rec.Texts();
    ASSERT_EQ(atexts.size(), 2u);
    EXPECT_EQ(atexts[0].strText, "Shells +10");
    EXPECT_EQ(atexts[0].pixX, 320);
    EXPECT_EQ(atexts[0].pixY, (INDEX)(480 * 0.82f));
    EXPECT_EQ(atexts[0].col, 0xFFFFFFDDu);
    EXPECT_FLOAT_EQ(atexts[0].fTextScale, 1.0f);
    EXPECT_EQ(atexts[1].strText, "Value +70");
    EXPECT_EQ(atexts[1].pixY, (INDEX)(480 * 0.85f));
    // the wound's red in the eyes
    const std::vector<DrawCall> ablends = rec.Calls("BlendScreen");
    ASSERT_FALSE(ablends.empty());
    EXPECT_EQ(ablends[0].aulBlend[0], 50u * 255u);
    EXPECT_EQ(ablends[0].aulBlend[3], 50u);
    // heard from the eyes, without the diver's filter
    EXPECT_EQ(pplr->m_slListener.sli_penEntity, pplr);
    EXPECT_EQ(pplr->m_slListener.sli_fFilter, 0.0f);
  }
  // no value in cooperative play; a centre message hides the picked item; a diver hears muffled
  SetSessionWord(3, 1);
  pplr->m_psState = PS_DIVE;
  {
    DrawPortRecorder rec(640, 480);
    RenderGame(pplr, rec);
    ASSERT_EQ(rec.Texts().size(), 1u);
    EXPECT_EQ(pplr->m_slListener.sli_fFilter, 20.0f);
  }
  pplr->m_psState = PS_STAND;
  pplr->m_strCenterMessage = "Hello";
  pplr->m_tmCenterMessageEnd = tmNow + 3.0f;
  {
    DrawPortRecorder rec(640, 480);
    RenderGame(pplr, rec);
    ASSERT_EQ(rec.Texts().size(), 1u);
    EXPECT_EQ(rec.Texts()[0].strText, "Hello");
    EXPECT_EQ(rec.Texts()[0].pixY, (INDEX)(480 * 0.85f));
  }
  // a camera's view hears from the camera and shows the centre message only
  CEntity *penCamera = Create("Camera");
  pplr->m_penCamera = penCamera;
  {
    DrawPortRecorder rec(640, 480);
    RenderGame(pplr, rec);
    EXPECT_EQ(pplr->m_slListener.sli_penEntity, penCamera);
    ASSERT_EQ(rec.Texts().size(), 1u);
    EXPECT_EQ(rec.Texts()[0].strText, "Hello");
  }
}

// While snooping the HUD is the targeted player's; with no target, or one that is no player, the
// HUD shows none.
TEST_F(PlayerViewTest, SnoopingShowsTheTargetsHUD)
{
  CPlayer *pplrOther = (CPlayer *)Create("Player");
  pplrOther->en_pcCharacter = CPlayerCharacter("Al");
  PlacePlayer(1, pplrOther);
  pplrOther->Initialize(EVoid());
  CPlayer *pplr = Join();
  CPlayerWeapons *pwpn = pplr->GetPlayerWeapons();
  const auto Calls = [&](void) {
    DrawPortRecorder rec(640, 480);
    RenderGame(pplr, rec);
    return rec.dr_acalls.size();
  };
  const size_t ctOwn = Calls();
  pwpn->m_tmLocalSnooping = _pTimer->CurrentTick();
  pwpn->m_penTargeting = NULL;
  const size_t ctNone = Calls();
  EXPECT_LT(ctNone, ctOwn);
  pwpn->m_penTargeting = Probe();
  EXPECT_EQ(Calls(), ctNone);
  pwpn->m_penTargeting = pplrOther;
  EXPECT_GT(Calls(), ctNone);
}

// A saved game may name entities of other classes as the controller's scroll, text, credits and
// picture holders that show: the view draws none of them, and nothing else changes.
TEST_F(PlayerViewTest, ShowingHoldersOfAnotherClassAreNotDrawn)
{
  struct HUDPanelsOff {
    HUDPanelsOff(void) { hud_bShowInfo = 0; }
    ~HUDPanelsOff(void) { hud_bShowInfo = 1; }
  } hpo;
  CEntity *penController = StartController();
  CPlayer *pplr = Join();
  size_t ctCalls = 0;
  {
    DrawPortRecorder rec(640, 480);
    RenderGame(pplr, rec);
    ctCalls = rec.dr_acalls.size();
  }
  CEntity *penWrong = Create("Marker");
  for (INDEX n = 70; n <= 73; n++) {
    Property<CEntityPointer>(penController, (605UL << 8) + n) = penWrong;
  }
  ReadBack(penController);
  DrawPortRecorder rec(640, 480);
  RenderGame(pplr, rec);
  EXPECT_EQ(rec.dr_acalls.size(), ctCalls);
  EXPECT_TRUE(rec.Texts().empty());
}

// Sharp turning takes this frame's turn at once, the pitch held within 90 degrees; without it the
// eyes are those between the ticks.
TEST_F(PlayerViewTest, SharpTurningClampsThePitch)
{
  CPlayer *pplr = Join();
  // the player of this machine's first source
  ASSERT_GT(_pNetwork->nl_aplsLocal.Count(), 0);
  CPlayerSource &pls = _pNetwork->nl_aplsLocal[0];
  const INDEX iPlayerBefore = pls.ps_iPlayer;
  pls.ps_iPlayer = 0;
  ASSERT_TRUE(_pNetwork->IsPlayerLocal(pplr));
  pplr->Teleport(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)), FALSE);
  pplr->en_plLastPlacement = pplr->GetPlacement();
  pplr->en_aDesiredRotation = ANGLE3D(0, 0, 0);
  pplr->en_plViewpoint = CPlacement3D(FLOAT3D(0, 1.5f, 0), ANGLE3D(0, 20, 0));
  pplr->en_plLastViewpoint = pplr->en_plViewpoint;
  pplr->m_aLastRotation = ANGLE3D(0, 0, 0);
  pplr->m_aLocalRotation = ANGLE3D(0, 100, 0);
  CPlacement3D pl;
  pplr->GetLerpedAbsoluteViewPlacement(pl);
  EXPECT_NEAR(pl.pl_aOrientation(2), 20.0f, 0.01f);
  pplr->GetSettings()->ps_ulFlags |= PSF_SHARPTURNING;
  pplr->GetLerpedAbsoluteViewPlacement(pl);
  EXPECT_NEAR(pl.pl_aOrientation(2), 90.0f, 0.01f);
  EXPECT_NEAR(pl.pl_vPosition(2), 1.5f, 0.01f);
  pplr->GetSettings()->ps_ulFlags &= ~PSF_SHARPTURNING;
  pls.ps_iPlayer = iPlayerBefore;
}

TEST_F(PlayerViewTest, WorldGlareAndShaking)
{
  CPlayer *pplr = Join();
  EXPECT_EQ(pplr->GetWorldGlaring(), 0u);   // no controller
  CWorldSettingsController *pwsc = (CWorldSettingsController *)StartController();
  Tick();
  ASSERT_EQ(GetWSC(pplr), pwsc);
  pwsc->m_tmGlaringStarted = _pTimer->GetLerpedCurrentTick() - 0.2f;
  pwsc->m_tmGlaringEnded = pwsc->m_tmGlaringStarted + 1.0f;
  pwsc->m_colGlare = 0xFFFFFF00;
  EXPECT_EQ(pplr->GetWorldGlaring() & 0xFF, 255u);
  // the player's own shake stays within 0.03 of x and z
  pplr->m_tmShakeEnd = _pTimer->CurrentTick() + 10.0f;
  pplr->m_fShakeStrength = 1.0f;
  pplr->m_fShakeFrequency = 1.7f;
  for (INDEX i = 0; i < 20; i++) {
    _pTimer->SetLerp(i / 20.0f);
    CPlacement3D pl(FLOAT3D(1, 2, 3), ANGLE3D(0, 0, 0));
    pplr->ApplyShaking(pl);
    EXPECT_LE(fabsf(pl.pl_vPosition(1) - 1.0f), 0.03f + 1e-6f);
    EXPECT_EQ(pl.pl_vPosition(2), 2.0f);
    EXPECT_LE(fabsf(pl.pl_vPosition(3) - 3.0f), 0.03f + 1e-6f);
  }
}

TEST_F(PlayerViewTest, ModelAlphaAndShading)
{
  CPlayer *pplr = Join();
  const FLOAT tmNow = _pTimer->GetLerpedCurrentTick();
  pplr->m_tmAppearFadeStart = tmNow - 2.5f;
  EXPECT_EQ(pplr->GetModelForRendering()->mo_colBlendColor & 0xFF, 127u);
  pplr->m_tmAppearFadeStart = 0.0f;
  pplr->m_tmInvisibility = tmNow + 10.0f;
  EXPECT_EQ(pplr->GetModelForRendering()->mo_colBlendColor & 0xFF, 17u);
  _ulPlayerRenderingMask = 1UL << pplr->GetMyPlayerIndex();
  EXPECT_GE(pplr->GetModelForRendering()->mo_colBlendColor & 0xFF, 85u);
  _ulPlayerRenderingMask = 0;

  // a dark ambient raised outside cooperative play
  SetSessionWord(3, 0);
  const struct {
    UBYTE ubValue, ubRaised;
  } acases[] = {{10, 22}, {30, 30}};
  for (const auto &c : acases) {
    FLOAT3D vLight(0, -1, 0);
    COLOR colLight = 0x808080FF, colAmbient = HSVToColor(0, 0, c.ubValue) | 0xFF;
    pplr->AdjustShadingParameters(vLight, colLight, colAmbient);
    UBYTE ubH, ubS, ubV;
    ColorToHSV(colAmbient, ubH, ubS, ubV);
    EXPECT_EQ(ubV, c.ubRaised);
  }
  cht_bDumpPlayerShading = 1;
  Console();
  FLOAT3D vLight(0, -1, 0);
  COLOR colLight = 0x102030FF, colAmbient = 0x405060FF;
  pplr->AdjustShadingParameters(vLight, colLight, colAmbient);
  EXPECT_NE(Console().find("Ambient: 64,80,96, Color: 16,32,48, Direction HPB ("), std::string::npos);
}

/*-------------------------------------------------------------------------- the view entity */

class PlayerViewEntityTest : public PlayerViewTest {
protected:
  // A view of that kind for the player, started.
  CPlayerView *View(CPlayer *pplr, INDEX iType, BOOL bFixed = FALSE)
  {
    CPlayerView *pen = (CPlayerView *)Create("PlayerView", pplr->GetPlacement());
    EViewInit eInit;
    eInit.penOwner = pplr;
    eInit.vtView = (ViewType)iType;
    eInit.bFixed = bFixed;
    pen->Initialize(eInit);
    Tick();
    return pen;
  }
};

TEST_F(PlayerViewEntityTest, ClassPropertiesAndEvent)
{
  CEntity *pen = Create("PlayerView");
  const CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  EXPECT_EQ(dec.dec_iID, 403);
  EXPECT_STREQ(dec.dec_strName, "Player View");
  EXPECT_STREQ(dec.dec_pdecBase->dec_strName, "MovableEntity");
  ASSERT_EQ(dec.dec_ctComponents, 2);
  EXPECT_EQ(dec.dec_aecComponents[0].ec_slID, 0x19301);
  EXPECT_EQ(dec.dec_aecComponents[1].ec_slID, 0x19302);
  using E = CEntityProperty;
  ExpectPropertyTable(pen, {{1, E::EPT_ENTITYPTR, "", 0}, {2, E::EPT_INDEX, "", 0}, {3, E::EPT_FLOAT, "", 0},
                            {4, E::EPT_FLOAT3D, "", 0}, {5, E::EPT_FLOAT3D, "", 0}, {6, E::EPT_BOOL, "", 0},
                            {255, E::EPT_ENTITYPTR, "", 0}});
  EXPECT_FLOAT_EQ(Property<FLOAT>(pen, PLV_DISTANCE), 1.0f);
  EXPECT_EQ(EViewInit().ee_slEvent, 0x1930000);
  // a copied event holds its entities
  CEntity *penOwner = Probe();
  const INDEX ctRefs = penOwner->en_ctReferences;
  EViewInit eInit;
  eInit.penOwner = penOwner;
  eInit.penCamera = penOwner;
  CEntityEvent *peeCopy = eInit.MakeCopy();
  EXPECT_EQ(penOwner->en_ctReferences, ctRefs + 4);
  delete peeCopy;
  EXPECT_EQ(penOwner->en_ctReferences, ctRefs + 2);
}

TEST_F(PlayerViewEntityTest, WallsPullTheCameraIn)
{
  // a room whose back wall stands a known distance behind the player's eyes
  const struct {
    FLOAT fWallBehind, fDistance;
  } acases[] = {{2.0f, 1.25f}, {0.3f, 0.0f}, {20.0f, 3.5f}};
  for (const auto &c : acases) {
    CEntity *penHall = Hall(FLOATaabbox3D(FLOAT3D(-10, -10, -30), FLOAT3D(10, 10, c.fWallBehind)));
    CPlayer *pplr = Join();
    pplr->en_plViewpoint.pl_aOrientation = ANGLE3D(0, 0, 0);
    pplr->Teleport(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)), FALSE);
    pplr->en_plViewpoint.pl_vPosition = FLOAT3D(0, 0, 0);
    CPlayerView *pen = View(pplr, VT_DEATHVIEW);
    pen->SetCameraPosition();
    EXPECT_NEAR(Property<FLOAT>(pen, PLV_DISTANCE), c.fDistance, 0.01f) << c.fWallBehind;
    EXPECT_NEAR(pen->GetPlacement().pl_vPosition(3), c.fDistance, 0.01f) << c.fWallBehind;
    // a view 2 units or closer gives way to the eyes
    pplr->m_pen3rdPersonView = pen;
    pplr->m_iViewState = 3;
    EXPECT_EQ(pplr->GetViewEntity(), c.fDistance > 2.0f ? (CEntity *)pen : (CEntity *)pplr) << c.fWallBehind;
    pplr->m_pen3rdPersonView = NULL;
    pplr->m_iViewState = 0;
    pen->SendEvent(EEnd());
    PlacePlayer(0, NULL);
    pplr->Destroy();
    penHall->Destroy();
    Tick();
  }
}

TEST_F(PlayerViewEntityTest, ThirdPersonFollowsTheCrosshairAndFixedViewsLookDown)
{
  CPlayer *pplr = Join();
  CPlayerWeapons *pwpn = pplr->GetPlayerWeapons();
  CPlayerView *pen = View(pplr, VT_THIRDPERSON);
  // a target at the camera gives straight up
  pen->SetCameraPosition();
  pwpn->m_vRayHit = pen->GetPlacement().pl_vPosition;
  pen->SetCameraPosition();
  EXPECT_EQ(Property<FLOAT3D>(pen, PLV_TARGETTOCAMERA), FLOAT3D(0, 1, 0));
  // the third-person camera 4.2 behind, pitched down 12 degrees
  EXPECT_NEAR(Property<FLOAT>(pen, PLV_DISTANCE), 4.2f, 0.001f);
  // without the owner's weapons it stays where it is; a death view, which follows no crosshair,
  // still goes behind the eyes
  CPlayerView *penDeath = View(pplr, VT_DEATHVIEW);
  const CPlacement3D plBefore = pen->GetPlacement();
  const FLOAT3D vDeathBefore = penDeath->GetPlacement().pl_vPosition;
  pplr->m_penWeapons = NULL;
  pplr->Teleport(CPlacement3D(FLOAT3D(5, 0, 5), ANGLE3D(90, 0, 0)), FALSE);
  pen->SetCameraPosition();
  EXPECT_EQ(pen->GetPlacement().pl_vPosition, plBefore.pl_vPosition);
  penDeath->SetCameraPosition();
  EXPECT_NE(penDeath->GetPlacement().pl_vPosition, vDeathBefore);
  EXPECT_NEAR((penDeath->GetPlacement().pl_vPosition - FLOAT3D(5, 1.7f, 5)).Length(), 3.5f, 0.01f);
  pplr->m_penWeapons = pwpn;
  // a fixed view stays, looks down, and measures the fall
  CPlayerView *penFixed = View(pplr, VT_DEATHVIEW, TRUE);
  const FLOAT3D vFixed = penFixed->GetPlacement().pl_vPosition;
  pplr->Teleport(CPlacement3D(FLOAT3D(5, -20, 5), ANGLE3D(90, 0, 0)), FALSE);
  penFixed->SetCameraPosition();
  EXPECT_EQ(penFixed->GetPlacement().pl_vPosition, vFixed);
  EXPECT_EQ(penFixed->GetPlacement().pl_aOrientation, ANGLE3D(0, -90, 0));
  EXPECT_NEAR(Property<FLOAT>(penFixed, PLV_DISTANCE), (vFixed - FLOAT3D(5, -20, 5)).Length(), 0.001f);
  Tick();   // the teleports' events delivered
}

// A weapon's point is placed in the frame of the eyes while the third-person camera shows the
// player; the view asked for after it is the camera's again.
TEST_F(PlayerViewEntityTest, WeaponPointsFollowTheEyesInThirdPerson)
{
  CPlayer *pplr = Join();
  CPlayerView *pen = View(pplr, VT_THIRDPERSON);
  pen->SetCameraPosition();
  Tick();
  CPlacement3D plEyes, plCamera;
  pplr->GetLerpedAbsoluteViewPlacement(plEyes);
  pplr->m_pen3rdPersonView = pen;
  pplr->m_iViewState = 3;
  ASSERT_EQ(pplr->GetViewEntity(), (CEntity *)pen);
  pplr->GetLerpedAbsoluteViewPlacement(plCamera);
  ASSERT_GT((plCamera.pl_vPosition - plEyes.pl_vPosition).Length(), 2.0f);
  CPlacement3D plPoint;
  pplr->GetLerpedWeaponPosition(FLOAT3D(0, 0, -1), plPoint);
  CPlacement3D plExpected(FLOAT3D(0, 0, -1), ANGLE3D(0, 0, 0));
  plExpected.RelativeToAbsolute(plEyes);
  EXPECT_LT((plPoint.pl_vPosition - plExpected.pl_vPosition).Length(), 1e-4f);
  CPlacement3D plNext;
  pplr->GetLerpedAbsoluteViewPlacement(plNext);
  EXPECT_EQ(plNext.pl_vPosition, plCamera.pl_vPosition);
  pplr->m_pen3rdPersonView = NULL;
  pplr->m_iViewState = 0;
}

}  // namespace
