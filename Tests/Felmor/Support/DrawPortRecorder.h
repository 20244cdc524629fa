#pragma once
// The recording draw port: a program built with DrawPortRecorder.cpp draws nothing through any
// draw port; the text, picture and locking calls that the game makes are recorded instead, with
// the port's text settings and font at the time of each call. The program's own definitions of
// those members take the place of the engine's for every library in it (the program exports
// them), so a test program that draws for real must not be built with it.
//
//   felmortest::DrawPortRecorder rec(640, 480);     // a port of that size, recording until it ends
//   CScrollHolder::Credits_Render(pen, rec.Port());
//   ASSERT_EQ(rec.Texts().size(), 19u);
//   EXPECT_EQ(rec.Texts()[18].pixY, 468);

#include "GameSession.h"

#include <Engine/Base/Types.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/Font.h>

#include <string>
#include <vector>

class CFontData;
class CTextureObject;

namespace felmortest {

struct DrawCall {
  std::string strCall;         // "PutText", "PutTextC", "PutTextCXY", "PutTextR", "PutTexture", "Lock",
                               // "Unlock", "Fill", "BlendScreen", "Clone", "Release", "RenderView"
  std::string strText;         // the text drawn
  INDEX pixX = 0, pixY = 0;    // where the text goes; a picture's box from here ...
  INDEX pixX1 = 0, pixY1 = 0;  // ... to here
  COLOR col = 0;
  FLOAT fTextScale = 0.0f;     // the port's settings when it was drawn
  FLOAT fTextAspect = 0.0f;
  CFontData *pfd = nullptr;
  CTextureObject *pto = nullptr;
  CDrawPort *pdp = nullptr;    // the port drawn on; a clone's own port
  INDEX pixLeft = 0, pixWidth = 0, pixHeight = 0;   // the port's left edge and size
  ULONG aulBlend[4] = {0, 0, 0, 0};  // the tint's red, green, blue and alpha sums at BlendScreen
  CEntity *penViewer = nullptr;      // RenderView's viewer
};

class DrawPortRecorder {
public:
  DrawPortRecorder(INDEX pixWidth, INDEX pixHeight);   // the current recorder
  ~DrawPortRecorder(void);
  CDrawPort *Port(void) { return &dr_dp; }
  std::vector<DrawCall> Texts(void) const;    // every text drawn, in order
  std::vector<DrawCall> Pictures(void) const; // every picture drawn, in order
  std::vector<DrawCall> Calls(const char *strCall) const;   // every call of that name, in order
  void Forget(void) { dr_acalls.clear(); }

  // for the recording members
  static DrawPortRecorder *Current(void);
  CDrawPort dr_dp;
  std::vector<DrawCall> dr_acalls;
  INDEX dr_ctLocked = 0;        // locks not yet unlocked
};

// The tests of the screen-text holders: a display font of their own (an empty font, told apart
// from others by its address), a session without a real-time factor, the holders' editor model,
// and text files the test writes.
class ScreenTest : public GameTest {
protected:
  CFontData m_fdDisplay;
  CFontData *m_pfdOldDisplay = nullptr;
  void SetUp(void) override;
  void TearDown(void) override;
  // a text file below the installation, named as a holder's property names it
  CTString WriteText(const std::string &strFile, const std::string &strText);
  // a holder of that class with that file in that property, started and past its first wait
  CEntity *Holder(const std::string &strClass, ULONG ulFileProperty, const CTString &strFile);
  // the renderer's time: the tick and the lerp factor
  void RenderAt(FLOAT tmTick, FLOAT fLerp = 1.0f);
};

}  // namespace felmortest
