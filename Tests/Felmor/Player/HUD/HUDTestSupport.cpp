// The HUD's test fixture.

#include "HUDTestSupport.h"

#include <Engine/Base/ShellBuiltins.h>
#include <Engine/Engine.h>

namespace felmortest {

// Sets up a fixed player, clock and HUD state, then runs the drawing code against a recorder whose
// calls the tests read back. SetUp replaces the global fonts and HUD settings and joins the
// player; a test then changes values, calls Settle if they should not count as fresh changes, and
// calls Draw or Primitives before it reads m_prec. Much of the state is global, so each SetUp
// assigns it again.
static const ULONG PLR_WEAPONS = 0x19110;

void HUDTest::SetUp(void)
{
  GameTest::SetUp();
  LayOutGameData();   // the player's class loads the HUD's files
  m_fdDisplay.fd_pixCharWidth = 16;
  m_fdDisplay.fd_pixCharHeight = 20;
  m_fdConsole.fd_pixCharWidth = 8;
  m_fdConsole.fd_pixCharHeight = 16;
  m_pfdOldDisplay = _pfdDisplayFont;
  m_pfdOldConsole = _pfdConsoleFont;
  _pfdDisplayFont = &m_fdDisplay;
  _pfdConsoleFont = &m_fdConsole;

  hud_fOpacity = 0.9f;
  hud_fScaling = 1.0f;
  hud_tmWeaponsOnScreen = 3.0f;
  hud_iSortPlayers = -1;
  hud_bShowScore = 1;
  hud_bShowMessages = 1;
  hud_bShowKills = 0;
  hud_bShowPing = 0;
  hud_bShowLatency = 0;
  hud_bShowMatchInfo = 1;
  hud_iShowPlayers = -1;
  cht_fTranslationMultiplier = 1.0f;
  cht_bInvisible = cht_bGhost = cht_bFly = cht_bGod = 0;
  tmp_ai[9] = 0;
  hud::_tmLast = -1.0f;
  for (hud::AmmoInfo &ai : hud::_aaiAmmo) {
    ai.ai_iLastAmmo = 0;
    ai.ai_tmAmmoChanged = -9.0f;
  }

  pplr = Join(0, "Bo");
  pwpn = (CPlayerWeapons *)pplr->m_penWeapons.ep_pen;
  ASSERT_NE(pwpn, nullptr);
}

void HUDTest::TearDown(void)
{
  HUD_SetEntityForStackDisplay(NULL);
  m_prec.reset();
  // The replacement fonts are members of the fixture, so the global pointers must stop referring
  // to them before it is destroyed.
  _pfdDisplayFont = m_pfdOldDisplay;
  _pfdConsoleFont = m_pfdOldConsole;
  _pTimer->SetLerp(1.0f);
  GameTest::TearDown();
}

CPlayer *HUDTest::Join(INDEX iSlot, const char *strName)
{
  CPlayer *pplrNew = (CPlayer *)JoinPlayer(iSlot, strName, 5);
  EXPECT_NE(Property<CEntityPointer>(pplrNew, PLR_WEAPONS), nullptr);
  return pplrNew;
}

void HUDTest::At(FLOAT tmNow, FLOAT fLerp)
{
  _pTimer->SetCurrentTick(tmNow);
  _pTimer->SetLerp(fLerp);
}

DrawPortRecorder &HUDTest::Draw(INDEX pixW, INDEX pixH, FLOAT fWide, BOOL bSnooping, const CPlayer *penOwner,
                                const CPlayer *penShown)
{
  // Destroys the old recorder before the next is constructed; a lone reset(new ...) would have
  // both alive for a moment. References returned by earlier calls dangle from here on.
  m_prec.reset();
  m_prec.reset(new DrawPortRecorder(pixW, pixH));
  CDrawPort *pdp = m_prec->Port();
  pdp->dp_fWideFactor = fWide;
  pdp->Lock();
  // A null owner becomes pplr, except when snooping, where null is passed on as it is.
  DrawHUD(penShown != nullptr ? penShown : pplr, pdp, bSnooping, penOwner != nullptr || bSnooping ? penOwner : pplr);
  pdp->Unlock();
  return *m_prec;
}

DrawPortRecorder &HUDTest::Primitives(INDEX pixW, INDEX pixH, FLOAT fWide)
{
  m_prec.reset();
  m_prec.reset(new DrawPortRecorder(pixW, pixH));
  CDrawPort *pdp = m_prec->Port();
  pdp->dp_fWideFactor = fWide;
  pdp->Lock();
  hud::_pDP = pdp;
  hud::_pixDPWidth = pixW;
  hud::_pixDPHeight = pixH;
  hud::_fWideFactor = fWide;
  hud::_fResolutionScaling = pixW / 640.0f;
  hud::_fCustomScaling = 1.0f;
  hud::_fCustomScalingAdjustment = 1.0f;
  // 0xE5 is 229, which is also what the default opacity gives: 0.9 × 255 = 229.5, cut to 229.
  hud::_ulAlphaHUD = 0xE5;
  hud::_tmNow = _pTimer->CurrentTick();
  hud::SetColors(0xFFD70000, 0xFF6B0000, 0xFF000000, 0.5f, 0.25f);
  return *m_prec;
}

std::vector<DrawCall> HUDTest::Batches(const CTextureObject &to) const
{
  std::vector<DrawCall> acalls;
  for (const DrawCall &dc : m_prec->Calls("Batch")) {
    // Textures are matched by address, so an equal copy would not be found.
    if (dc.pto == &to) {
      acalls.push_back(dc);
    }
  }
  return acalls;
}

void HUDTest::Settle(void)
{
  const FLOAT fHealth = pplr->en_fHealth > 0.0f ? pplr->en_fHealth : 0.0f;
  // Stored as the panel shows it: 350 becomes 999, 40.2 becomes 41 and -5 becomes 0.
  pplr->m_iLastHealth = fHealth > 300.0f ? 999 : (INDEX)ceilf(fHealth);
  pplr->m_tmHealthChanged = -9.0f;
  pplr->m_iLastArmor = (INDEX)pplr->m_fArmor;
  pplr->m_tmArmorChanged = -9.0f;
  pplr->m_iLastAmmo = pwpn->GetAmmo();
  pplr->m_tmAmmoChanged = -9.0f;
  // The order must be that of hud::_aaiAmmo, since both are indexed by the same i.
  const INDEX aiAmmo[8] = {pwpn->m_iShells, pwpn->m_iBullets, pwpn->m_iRockets, pwpn->m_iGrenades,
                           pwpn->m_iNapalm, pwpn->m_iElectricity, pwpn->m_iIronBalls, pwpn->m_iSniperBullets};
  for (INDEX i = 0; i < 8; i++) {
    hud::_aaiAmmo[i].ai_iLastAmmo = aiAmmo[i];
    hud::_aaiAmmo[i].ai_tmAmmoChanged = -9.0f;
  }
}

}  // namespace felmortest
