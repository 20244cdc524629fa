#pragma once
// The recording fake of OpenGL (FakeGL.h) under a test fixture: a graphics library in an
// OpenGL mode whose table is bound to the fake.

#include "FakeGL.h"
#include "../Base/ResourceTestSupport.h"

#include <Engine/Math/Projection.h>

#include <gtest/gtest.h>

namespace gltest {

// A graphics library in an OpenGL mode whose table is bound to the fake, with the fake's log
// emptied, over the engine parts the resource tests use. No window and no shell: the context's initialisation runs on demand.
class FakeGLTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    streamtest::CaptureConsole();
    restest::StartEngineParts();
    _fgl = FakeGL();
    _pGfx = new CGfxLibrary;
    _pGfx->gl_eCurrentAPI = GAT_OGL;
    GFX_SetFunctionPointers(GAT_OGL);
    DetermineSupportedTextureFormats(GAT_OGL);
    BindFakeTable();
    AnswerLikeADevice(_strAllExtensions);
  }
  void TearDown() override
  {
    // the library's shutdown would end an SDL context that was never made
    _pGfx->gl_eCurrentAPI = GAT_NONE;
    delete _pGfx;
    _pGfx = NULL;
    _pSDL_GL_GetProcAddress = SDL_GL_GetProcAddress;
  }
  // A new context on the fake device, with the log emptied after it; a mode start clears the
  // flags of the context before.
  void StartContext(void)
  {
    _pGfx->gl_ulFlags &= GLF_ADJUSTABLEGAMMA;
    _pGfx->InitContext_OGL();
    _fgl.calls.clear();
  }
};

// A 90-degree view over 640 x 480 looking along -z, its near plane at 0.5 and no far one.
inline CPerspectiveProjection3D Perspective90(void)
{
  CPerspectiveProjection3D pr;
  pr.ppr_fFOVWidth = 90.0f;
  pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(640, 480));
  pr.pr_fAspectRatio = 1.0f;
  pr.pr_fNearClipDistance = 0.5f;
  pr.pr_fFarClipDistance = -1.0f;
  return pr;
}

} // namespace gltest
