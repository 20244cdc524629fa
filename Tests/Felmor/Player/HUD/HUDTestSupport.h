#pragma once
// The HUD's tests: a started player with its weapons, frames of its HUD drawn on the recording
// draw port at a chosen size and game time, display and console fonts of known sizes, and the
// HUD's settings and shared state put back before each test.

#include "../../Support/DrawPortRecorder.h"
#include "../../Support/GameSession.h"

#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/PlayerAction.h>
#include <Felmor/Player/HUD/HUDState.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Weapons/PlayerWeapons.h>

#include <memory>
#include <string>
#include <vector>

namespace felmortest {

class HUDTest : public GameTest {
protected:
  CPlayer *pplr = nullptr;
  CPlayerWeapons *pwpn = nullptr;
  CFontData m_fdDisplay, m_fdConsole;   // 16 × 20 and 8 × 16 cells
  CFontData *m_pfdOldDisplay = nullptr, *m_pfdOldConsole = nullptr;
  std::unique_ptr<DrawPortRecorder> m_prec;

  void SetUp(void) override;
  void TearDown(void) override;
  // A started player in that slot, past its first 0.2 s, with its weapons.
  CPlayer *Join(INDEX iSlot, const char *strName);
  // The HUD's time: game time, and the lerp factor (1: the lerped time is a tick later).
  void At(FLOAT tmNow, FLOAT fLerp = 0.0f);
  // One frame of the HUD of penShown (the test's player by default) on a locked port of that size.
  DrawPortRecorder &Draw(INDEX pixW = 640, INDEX pixH = 480, FLOAT fWide = 1.0f, BOOL bSnooping = FALSE,
                         const CPlayer *penOwner = nullptr, const CPlayer *penShown = nullptr);
  // A port for calling the primitives directly, the frame state set as a frame at that size sets it.
  DrawPortRecorder &Primitives(INDEX pixW, INDEX pixH, FLOAT fWide = 1.0f);
  // The frame's calls that draw with that texture (batches) or that are of that name.
  std::vector<DrawCall> Batches(const CTextureObject &to) const;
  std::vector<DrawCall> Calls(const std::string &strCall) const { return m_prec->Calls(strCall); }
  // The values no longer shake: the health, armour and ammunition last seen are what they show.
  void Settle(void);
};

// The centre of a recorded quad.
inline FLOAT QuadX(const DrawQuad &dq) { return (dq.dq_av[0].fX + dq.dq_av[2].fX) / 2.0f; }
inline FLOAT QuadY(const DrawQuad &dq) { return (dq.dq_av[0].fY + dq.dq_av[2].fY) / 2.0f; }
inline FLOAT QuadW(const DrawQuad &dq) { return dq.dq_av[2].fX - dq.dq_av[0].fX; }
inline FLOAT QuadH(const DrawQuad &dq) { return dq.dq_av[2].fY - dq.dq_av[0].fY; }

}  // namespace felmortest
