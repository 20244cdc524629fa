// The first-person weapon: its placement tables and settings, the models each weapon assembles and
// animates, what a set of owned weapons loads, the weapon drawn into the view (through the
// model-render record), the positions every shot starts from, and the sniper's zoom steps.

#include "../Support/GameInstall.h"
#include "../Support/GameSession.h"
#include "../Support/ModelRenderRecorder.h"
#include "WeaponsRig.h"

#include <Engine/Base/Shell.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Math/Functions.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Math/Projection.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Models/RenderModel.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Player/PlayerSettings.h>
#include <Felmor/Weapons/PlayerWeapons.h>
#include <Felmor/Weapons/WeaponView.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace felmortest;

namespace {

const FLOAT EYE_HEIGHT = 1.5f;

// The class precaches asked for: the class's name and the argument.
std::vector<std::pair<std::string, INDEX>> _aPrecachedClasses;
void RecordClassPrecache(CDLLEntityClass *pdec, INDEX iUser)
{
  _aPrecachedClasses.push_back({pdec->dec_strName, iUser});
}

class WeaponViewTest : public PlayerWeaponsTest {
protected:
  void SetUp(void) override
  {
    PlayerWeaponsTest::SetUp();
    pwpn->CheatGiveAll();
    // the player at the origin looking along -z, its eye straight above it
    pplr->SetPlacement(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)));
    pplr->en_plViewpoint = CPlacement3D(FLOAT3D(0, EYE_HEIGHT, 0), ANGLE3D(0, 0, 0));
    _pTimer->SetLerp(0.0f);
  }
  void *Data(INDEX iComponent, EntityComponentType ect)
  {
    return ect == ECT_MODEL ? (void *)pwpn->GetModelDataForComponent((402 << 8) + iComponent)
                            : (void *)pwpn->GetTextureDataForComponent((402 << 8) + iComponent);
  }
};

TEST_F(WeaponViewTest, TablesAndSettings)
{
  EXPECT_EQ(wpn_fFOV[13], 23.0f);
  EXPECT_EQ(wpn_fZ[9], -0.335001f);
  EXPECT_EQ(wpn_fFX[8], -0.1f);
  EXPECT_EQ(wpn_fH[16], 2.5f);
  for (FLOAT *pf : {wpn_fH, wpn_fP, wpn_fB, wpn_fX, wpn_fY, wpn_fZ, wpn_fFOV, wpn_fClip, wpn_fFX, wpn_fFY}) {
    EXPECT_EQ(pf[20], 0.0f);
  }
  // a saved weapon number outside the tables reads the zero row
  EXPECT_EQ(WeaponViewRow(30), 30);
  EXPECT_EQ(WeaponViewRow(31), 17);
  EXPECT_EQ(WeaponViewRow(-5), 17);
  const char *astrDeclarations[] = {
      "user INDEX wpn_iCurrent;",
      "persistent user INDEX hud_bCrosshairFixed;",
      "persistent user INDEX hud_bCrosshairColoring;",
      "persistent user FLOAT hud_fCrosshairScale;",
      "persistent user FLOAT hud_fCrosshairRatio;",
      "persistent user FLOAT hud_fCrosshairOpacity;",
      "persistent user INDEX hud_bShowPlayerName;",
      "persistent user INDEX hud_bShowCoords;",
      "persistent user FLOAT plr_tmSnoopingTime;",
      "persistent user FLOAT plr_tmSnoopingDelay;",
  };
  INDEX iRow = 0;
  for (const CShellDeclaration *psd = _sdsWeapons.sds_psdFirst; psd != NULL; psd = psd->sd_psdNext, iRow++) {
    ASSERT_LT(iRow, 10);
    EXPECT_STREQ(psd->sd_strText, astrDeclarations[iRow]) << "row " << iRow + 1;
  }
  EXPECT_EQ(iRow, 10);
  EXPECT_EQ(hud_fCrosshairRatio, 0.5f);
  EXPECT_NE(_pShell->GetSymbol("plr_tmSnoopingDelay", TRUE), nullptr);
}

TEST_F(WeaponViewTest, ModelsAssembledByWeapon)
{
  // the knife: its model, the hand's skin, the blade with its reflection and specular textures
  pwpn->m_moWeapon.PlayAnim(0, 0);
  Hold(WEAPON_KNIFE);
  CModelObject &mo = pwpn->m_moWeapon;
  EXPECT_EQ(mo.GetData(), Data(22, ECT_MODEL));
  EXPECT_EQ(mo.mo_toTexture.GetData(), Data(10, ECT_TEXTURE));
  CAttachmentModelObject *pamo = mo.GetAttachmentModel(0);
  ASSERT_NE(pamo, nullptr);
  EXPECT_EQ(pamo->amo_moModelObject.GetData(), Data(20, ECT_MODEL));
  EXPECT_EQ(pamo->amo_moModelObject.mo_toTexture.GetData(), Data(21, ECT_TEXTURE));
  EXPECT_EQ(pamo->amo_moModelObject.mo_toReflection.GetData(), Data(201, ECT_TEXTURE));
  EXPECT_EQ(pamo->amo_moModelObject.mo_toSpecular.GetData(), Data(210, ECT_TEXTURE));
  EXPECT_EQ(mo.GetAnim(), 3);
  // the colt's flare rides on its attachment 0
  Hold(WEAPON_COLT);
  CAttachmentModelObject *pamoFlare = mo.GetAttachmentModelList(0, 0, -1);
  ASSERT_NE(pamoFlare, nullptr);
  EXPECT_EQ(pamoFlare->amo_moModelObject.GetData(), Data(250, ECT_MODEL));
  EXPECT_NE(mo.GetAttachmentModel(1), nullptr);
  EXPECT_NE(mo.GetAttachmentModel(2), nullptr);
  // the double colts: the left one mirrored
  Hold(WEAPON_DOUBLECOLT);
  EXPECT_EQ(pwpn->m_moWeaponSecond.GetData(), Data(30, ECT_MODEL));
  EXPECT_EQ(pwpn->m_moWeaponSecond.mo_Stretch, FLOAT3D(-1, 1, 1));
  EXPECT_EQ(pwpn->m_moWeaponSecond.GetAnim(), 4);
  EXPECT_NE(pwpn->m_moWeaponSecond.GetAttachmentModelList(0, 0, -1), nullptr);
  // the double shotgun's loading hand
  Hold(WEAPON_DOUBLESHOTGUN);
  EXPECT_EQ(pwpn->m_moWeaponSecond.GetData(), Data(55, ECT_MODEL));
  EXPECT_EQ(pwpn->m_moWeaponSecond.mo_Stretch, FLOAT3D(1, 1, 1));
  EXPECT_EQ(mo.GetAttachmentModel(3)->amo_moModelObject.mo_toReflection.GetData(), nullptr);
  // the chainsaw's teeth on its blade
  Hold(WEAPON_CHAINSAW);
  CAttachmentModelObject *pamoTeeth = mo.GetAttachmentModelList(1, 0, -1);
  ASSERT_NE(pamoTeeth, nullptr);
  EXPECT_EQ(pamoTeeth->amo_moModelObject.GetData(), Data(160, ECT_MODEL));
  // no weapon leaves both models as they are
  Hold(WEAPON_NONE);
  EXPECT_EQ(mo.GetData(), Data(150, ECT_MODEL));
  EXPECT_EQ(pwpn->m_moWeaponSecond.GetData(), Data(55, ECT_MODEL));
}

TEST_F(WeaponViewTest, DefaultAnimationsLoopSmoothly)
{
  struct Case {
    INDEX iWeapon;
    INDEX iKnifeStand;
    INDEX iAnim;   // -1: the one before stays
  } acases[] = {
      {WEAPON_TOMMYGUN, 1, 2}, {WEAPON_CHAINSAW, 1, 5}, {WEAPON_KNIFE, 1, 3}, {WEAPON_KNIFE, 3, 3},
      {WEAPON_KNIFE, 2, -1},   {WEAPON_DOUBLESHOTGUN, 1, 3}, {WEAPON_MINIGUN, 1, 1}, {WEAPON_SNIPER, 1, 4},
  };
  for (const Case &c : acases) {
    Hold(c.iWeapon);
    pwpn->m_moWeapon.PlayAnim(40, 0);
    pwpn->m_iKnifeStand = c.iKnifeStand;
    pwpn->PlayDefaultAnim();
    EXPECT_EQ(pwpn->m_moWeapon.GetAnim(), c.iAnim >= 0 ? c.iAnim : 40) << c.iWeapon;
    EXPECT_EQ((pwpn->m_moWeapon.ao_ulPlayFlags & APF_LOOPING) != 0, c.iAnim >= 0) << c.iWeapon;
  }
  Hold(WEAPON_DOUBLECOLT);
  pwpn->m_moWeaponSecond.PlayAnim(40, 0);
  pwpn->PlayDefaultAnim();
  EXPECT_EQ(pwpn->m_moWeaponSecond.GetAnim(), 4);
  EXPECT_EQ(pwpn->m_moWeapon.GetAnim(), 4);
}

TEST_F(WeaponViewTest, PrecacheByOwnedWeapons)
{
  CDLLEntityClass &dec = *pwpn->en_pecClass->ecl_pdecDLLClass;
  CPlayerWeapons_Precache(0x3FFF);
  // the classes' own precaches recorded from here on
  std::vector<std::pair<CDLLEntityClass *, void (*)(CDLLEntityClass *, INDEX)>> aHooks;
  for (INDEX i = 0; i < dec.dec_ctComponents; i++) {
    CEntityComponent &ec = dec.dec_aecComponents[i];
    if (ec.ec_ectType == ECT_CLASS && ec.ec_pvData != NULL) {
      CDLLEntityClass *pdecClass = ((CEntityClass *)ec.ec_pvData)->ecl_pdecDLLClass;
      aHooks.push_back({pdecClass, pdecClass->dec_OnPrecache});
      pdecClass->dec_OnPrecache = &RecordClassPrecache;
    }
  }
  auto Obtained = [&](ULONG ulMask) {
    for (INDEX i = 0; i < dec.dec_ctComponents; i++) {
      if (dec.dec_aecComponents[i].ec_ectType != ECT_CLASS) {
        dec.dec_aecComponents[i].Release();
      }
    }
    _aPrecachedClasses.clear();
    CPlayerWeapons_Precache(ulMask);
    std::set<INDEX> aiObtained;
    for (INDEX i = 0; i < dec.dec_ctComponents; i++) {
      const CEntityComponent &ec = dec.dec_aecComponents[i];
      if (ec.ec_ectType != ECT_CLASS && ec.ec_pvData != NULL) {
        aiObtained.insert(ec.ec_slID - (402 << 8));
      }
    }
    return aiObtained;
  };
  const std::set<INDEX> aiAlways = {200, 201, 202, 203, 204, 205, 210, 211, 212, 10, 251, 250, 280};
  std::set<INDEX> aiExpected = aiAlways;
  for (INDEX i : {22, 20, 21, 23, 24, 25, 26, 30, 31, 32, 33, 34, 35, 36, 37, 38}) {
    aiExpected.insert(i);
  }
  EXPECT_EQ(Obtained(0x3), aiExpected);
  EXPECT_EQ(_aPrecachedClasses, (std::vector<std::pair<std::string, INDEX>>{{"Bullet", -1}}));
  // the rocket launcher's projectile with the rocket's kind, the cannon's ball with none
  aiExpected = aiAlways;
  for (INDEX i : {90, 91, 93, 95, 92, 96, 97, 170, 171, 173, 174, 175}) {
    aiExpected.insert(i);
  }
  EXPECT_EQ(Obtained(0x2080), aiExpected);
  EXPECT_EQ(_aPrecachedClasses,
            (std::vector<std::pair<std::string, INDEX>>{{"Bullet", -1}, {"Projectile", 0}, {"Cannon ball", -1}}));
  for (auto &hook : aHooks) {
    hook.first->dec_OnPrecache = hook.second;
  }
}

class WeaponRenderTest : public WeaponViewTest {
protected:
  CPerspectiveProjection3D m_pr;
  ModelRenderRecorder m_rec;
  void SetUp(void) override
  {
    WeaponViewTest::SetUp();
    m_pr.ppr_fFOVWidth = 90.0f;
    Hold(WEAPON_COLT);
  }
  void Render(COLOR colLight = 0x0AC81400, COLOR colAmbient = 0x28282800, BOOL bRender = TRUE)
  {
    pwpn->RenderWeaponModel(m_pr, NULL, FLOAT3D(0, -1, 0), colLight | 0xFF, colAmbient | 0x7F, bRender, 0);
  }
};

TEST_F(WeaponRenderTest, DrawsInFrontWithTheWeaponsFieldOfView)
{
  Render();
  ASSERT_EQ(m_rec.Models().size(), 1u);
  const RenderedModel &rm = m_rec.Models()[0];
  EXPECT_EQ(rm.pmo, &pwpn->m_moWeapon);
  // (10, 200, 20) raised by 22 to a darkest channel of 32; (40, 40, 40) as it is; no alpha
  EXPECT_EQ(rm.colLight, 0x20DE2A00u);
  EXPECT_EQ(rm.colAmbient, 0x28282800u);
  EXPECT_EQ(rm.colTint & 0xFF, 0xFFu);
  EXPECT_TRUE(rm.ulFlags & RMF_WEAPON);
  EXPECT_EQ(rm.fFOV, 57.0f);
  EXPECT_EQ(rm.fNearClip, 0.1f);
  EXPECT_EQ(rm.fDepthNear, 0.0f);
  EXPECT_EQ(rm.fDepthFar, 0.1f);
  EXPECT_EQ(m_rec.Passes(), 1);
  EXPECT_EQ(m_rec.PassesBackIn2D(), 1) << "the view's 2D drawing goes on after the weapon";
  // the caller's field of view comes back; the rest stays as the weapon set it
  EXPECT_EQ(m_pr.ppr_fFOVWidth, 90.0f);
  EXPECT_EQ(m_pr.pr_fDepthBufferFar, 0.1f);
  // the colt's place before the eye, turned by its row
  EXPECT_NEAR(rm.vPosition(1), 0.19f, 1e-5f);
  EXPECT_NEAR(rm.vPosition(2), EYE_HEIGHT - 0.21f, 1e-5f);
  EXPECT_NEAR(rm.vPosition(3), -0.1f, 1e-5f);
  // the engine's adjuster scales the field of view
  _fWeaponFOVAdjuster = 0.5f;
  Render();
  _fWeaponFOVAdjuster = 1.0f;
  EXPECT_EQ(m_rec.Models().back().fFOV, 28.5f);
}

TEST_F(WeaponRenderTest, InvisiblePlayersWeaponIsTranslucent)
{
  const FLOAT tmNow = _pTimer->CurrentTick();
  const struct {
    FLOAT tmLeft;
    ULONG ulAlpha;
  } acases[] = {{10.0f, 85}, {2.75f, 169}, {0.0f, 255}, {-1.0f, 255}};
  for (const auto &c : acases) {
    pplr->m_tmInvisibility = tmNow + c.tmLeft;
    Render();
    EXPECT_EQ(m_rec.Models().back().colTint & 0xFF, c.ulAlpha) << c.tmLeft;
  }
}

TEST_F(WeaponRenderTest, HiddenWeaponStillTakesItsFlare)
{
  CPlayerSettings *pps = pplr->GetSettings();
  const ULONG ulFlags = pps->ps_ulFlags;
  pps->ps_ulFlags |= PSF_HIDEWEAPON;
  pwpn->m_iFlare = 2;
  Render();
  pps->ps_ulFlags = ulFlags;
  EXPECT_TRUE(m_rec.Models().empty());
  EXPECT_EQ(pwpn->m_iFlare, 1);
  // a shown flare is stretched to the colt's size once
  pwpn->m_iFlare = 2;
  Render();
  CAttachmentModelObject *pamoFlare = pwpn->m_moWeapon.GetAttachmentModelList(0, 0, -1);
  ASSERT_NE(pamoFlare, nullptr);
  EXPECT_EQ(pamoFlare->amo_moModelObject.mo_Stretch, FLOAT3D(0.75f, 0.75f, 0.75f));
  Render();
  EXPECT_EQ(pamoFlare->amo_moModelObject.mo_Stretch, FLOAT3D(0, 0, 0));
  // nothing without a weapon or when not asked to draw
  const size_t ctBefore = m_rec.Models().size();
  Render(0, 0, FALSE);
  Hold(WEAPON_NONE);
  pwpn->m_iCurrentWeapon = WEAPON_NONE;
  Render();
  EXPECT_EQ(m_rec.Models().size(), ctBefore);
}

TEST_F(WeaponRenderTest, DoubleColtsDrawTheLeftOneMirrored)
{
  Hold(WEAPON_DOUBLECOLT);
  Render();
  ASSERT_EQ(m_rec.Models().size(), 2u);
  const RenderedModel &rmLeft = m_rec.Models()[0], &rmRight = m_rec.Models()[1];
  EXPECT_EQ(rmLeft.pmo, &pwpn->m_moWeaponSecond);
  EXPECT_EQ(rmRight.pmo, &pwpn->m_moWeapon);
  EXPECT_NEAR(rmLeft.vPosition(1), -rmRight.vPosition(1), 1e-5f);
  EXPECT_NEAR(rmLeft.vPosition(2), rmRight.vPosition(2), 1e-5f);
  FLOATmatrix3D mLeft, mRight;
  MakeRotationMatrixFast(mLeft, ANGLE3D(1, 0, 0));   // the colt's row turned -1
  MakeRotationMatrixFast(mRight, ANGLE3D(-1, 0, 0));
  for (INDEX i = 1; i <= 3; i++) {
    for (INDEX j = 1; j <= 3; j++) {
      EXPECT_NEAR(rmLeft.mRotation(i, j), mLeft(i, j), 1e-5f);
      EXPECT_NEAR(rmRight.mRotation(i, j), mRight(i, j), 1e-5f);
    }
  }
  // a single colt draws one
  Hold(WEAPON_COLT);
  Render();
  EXPECT_EQ(m_rec.Models().size(), 3u);
}

/*-------------------------------------------------------------------------- positions */

TEST_F(WeaponViewTest, WeaponPositions)
{
  Hold(WEAPON_COLT);
  const FLOAT fScale = sinf(ToRadians(57.0f / 2.0f)) / 0.70710677f;
  CPlacement3D pl, plMirrored;
  pwpn->m_bMirrorFire = FALSE;
  pwpn->CalcWeaponPosition(FLOAT3D(0, 0, 0), pl, FALSE);
  EXPECT_NEAR(pl.pl_vPosition(1), 0.19f * fScale, 1e-5f);
  EXPECT_NEAR(pl.pl_vPosition(2), EYE_HEIGHT - 0.21f * fScale, 1e-5f);
  EXPECT_NEAR(pl.pl_vPosition(3), -0.1f * fScale, 1e-5f);
  // the left colt's shot: the mirror image in x
  pwpn->m_bMirrorFire = TRUE;
  pwpn->CalcWeaponPosition(FLOAT3D(0, 0, 0), plMirrored, FALSE);
  EXPECT_NEAR(plMirrored.pl_vPosition(1), -pl.pl_vPosition(1), 1e-5f);
  EXPECT_NEAR(plMirrored.pl_vPosition(2), pl.pl_vPosition(2), 1e-5f);
  EXPECT_NEAR(plMirrored.pl_vPosition(3), pl.pl_vPosition(3), 1e-5f);
  pwpn->m_bMirrorFire = FALSE;
  // z reset; a point given relative to the weapon is scaled with it
  pwpn->CalcWeaponPosition(FLOAT3D(0, 0, -1), pl, TRUE);
  EXPECT_NEAR(pl.pl_vPosition(3), 0.0f, 1e-5f);
  pwpn->CalcWeaponPosition(FLOAT3D(0, 0, -1), pl, FALSE);
  EXPECT_NEAR(pl.pl_vPosition(3), -1.1f * fScale, 1e-5f);
  // the third-person form from the body's fixed eye height
  pwpn->CalcWeaponPosition3rdPersonView(FLOAT3D(0, 0, 0), pl, FALSE);
  EXPECT_NEAR(pl.pl_vPosition(2), 1.25118f - 0.21f * fScale, 1e-5f);
  // the zoomed sniper shoots from the eye
  Hold(WEAPON_SNIPER);
  pwpn->m_bSniping = TRUE;
  pwpn->CalcWeaponPosition(FLOAT3D(0, 0, 0), pl, FALSE);
  EXPECT_NEAR(pl.pl_vPosition(1), 0.0f, 1e-5f);
  EXPECT_NEAR(pl.pl_vPosition(2), EYE_HEIGHT, 1e-5f);
  EXPECT_NEAR(pl.pl_vPosition(3), 0.0f, 1e-5f);
  pwpn->m_bSniping = FALSE;
  // the imprecise form: two draws of the session's generator, heading first
  CSessionState &ses = *_pNetwork->nl_psesState;
  const ULONG ulSeed = ses.sst_ulRandomSeed;
  const FLOAT fFirst = pwpn->FRnd(), fSecond = pwpn->FRnd();
  ses.sst_ulRandomSeed = ulSeed;
  pwpn->CalcWeaponPositionImprecise(FLOAT3D(0, 0, 0), pl, FALSE, 10.0f);
  EXPECT_NEAR(pl.pl_aOrientation(1), (fFirst - 0.5f) * 10.0f, 1e-4f);
  EXPECT_NEAR(pl.pl_aOrientation(2), (fSecond - 0.5f) * 10.0f, 1e-4f);
  EXPECT_NEAR(pl.pl_aOrientation(3), 0.0f, 1e-4f);
}

TEST_F(WeaponViewTest, SwayAndCharge)
{
  // the walking sway and the damped weapon height, read from the animator
  Property<FLOAT>(penAnimator, 0x1961F) = Property<FLOAT>(penAnimator, 0x19620) = 1.0f;
  Property<FLOAT>(penAnimator, 0x1961B) = Property<FLOAT>(penAnimator, 0x1961C) = 0.1f;
  Hold(WEAPON_COLT);
  FLOAT3D v(0, 0, 0);
  pwpn->WeaponMovingOffset(v);
  EXPECT_NEAR(v(1), -0.02f, 1e-6f);
  EXPECT_NEAR(v(2), 30.0f * 0.0004f + 0.015f, 1e-6f);
  EXPECT_EQ(v(3), 0.0f);
  Property<FLOAT>(penAnimator, 0x1961F) = Property<FLOAT>(penAnimator, 0x19620) = 0.0f;
  Property<FLOAT>(penAnimator, 0x1961B) = Property<FLOAT>(penAnimator, 0x1961C) = 0.0f;
  // a charging grenade launcher draws its pipe back to the charge, itself half as far
  Hold(WEAPON_GRENADELAUNCHER);
  pwpn->m_fDrawPowerLast = pwpn->m_fDrawPower = 0.3f;
  v = FLOAT3D(0, 0, 0);
  pwpn->WeaponMovingOffset(v);
  EXPECT_NEAR(v(3), 0.15f, 1e-6f);
  EXPECT_NEAR(pwpn->m_moWeapon.GetAttachmentModel(2)->amo_plRelative.pl_vPosition(3), 0.3f, 1e-6f);
  Hold(WEAPON_IRONCANNON);
  v = FLOAT3D(0, 0, 0);
  pwpn->WeaponMovingOffset(v);
  EXPECT_NEAR(v(3), 0.3f, 1e-6f);
  pwpn->ResetWeaponMovingOffset();
  EXPECT_EQ(pwpn->m_fDrawPower + pwpn->m_fDrawPowerLast + pwpn->m_tmDrawStart, 0.0f);
}

TEST_F(WeaponViewTest, SniperZoomSteps)
{
  const struct {
    INDEX iDirection;
    FLOAT fFrom, fTo;
    BOOL bChanged, bSniping;
  } acases[] = {
      {+1, 90.0f, 53.1f, TRUE, TRUE},  {+1, 53.1f, 28.0f, TRUE, TRUE},   {+1, 28.0f, 14.2f, TRUE, TRUE},
      {+1, 14.2f, 14.2f, FALSE, TRUE}, {+1, 100.0f, 90.0f, TRUE, FALSE}, {-1, 28.0f, 53.1f, TRUE, TRUE},
      {-1, 14.2f, 28.0f, TRUE, TRUE},  {-1, 53.1f, 53.1f, FALSE, TRUE},  {-1, 90.0f, 90.0f, FALSE, FALSE},
  };
  for (const auto &c : acases) {
    pwpn->m_fSniperFOV = pwpn->m_fSniperFOVLast = c.fFrom;
    BOOL bChanged = 7;
    EXPECT_EQ(pwpn->SniperZoomDiscrete(c.iDirection, bChanged), c.bSniping) << c.iDirection << " " << c.fFrom;
    EXPECT_EQ(bChanged, c.bChanged) << c.iDirection << " " << c.fFrom;
    EXPECT_EQ(pwpn->m_fSniperFOV, c.fTo) << c.iDirection << " " << c.fFrom;
    EXPECT_EQ(pwpn->m_fSniperFOVLast, c.fTo) << c.iDirection << " " << c.fFrom;
    EXPECT_EQ(pwpn->m_bSniping, c.bSniping);
  }
  // a body without the chainsaw's attachments has no teeth
  EXPECT_EQ(pwpn->GetChainSawTeeth(), nullptr);
}

}  // namespace
