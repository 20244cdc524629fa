#pragma once
// The model-render record: a program built with ModelRenderRecorder.cpp draws no model; each model
// pass that is begun and each model that is set up and drawn in it is recorded instead, with the
// projection the pass was begun with and the render-model record the caller filled. The program's
// definitions take the place of the engine's for every library in it (the program exports them),
// so a program that draws models for real must not be built with it.
//
//   felmortest::ModelRenderRecorder rec;
//   pwpn->RenderWeaponModel(pr, NULL, vLight, colLight, colAmbient, TRUE, 0);
//   ASSERT_EQ(rec.Models().size(), 1u);
//   EXPECT_EQ(rec.Models()[0].fFOV, 57.0f);

#include <Engine/Base/Types.h>
#include <Engine/Math/Vector.h>
#include <Engine/Math/Matrix.h>

#include <vector>

class CModelObject;

namespace felmortest {

struct RenderedModel {
  CModelObject *pmo = nullptr;   // the model drawn
  FLOAT fFOV = 0.0f;             // the pass's projection: its field of view ...
  FLOAT fNearClip = 0.0f;        // ... near clip distance ...
  FLOAT fDepthNear = 0.0f;       // ... and depth range
  FLOAT fDepthFar = 0.0f;
  FLOAT3D vPosition;             // the record as the caller filled it
  FLOATmatrix3D mRotation;
  COLOR colLight = 0, colAmbient = 0, colTint = 0;
  FLOAT3D vLightDir;
  ULONG ulFlags = 0;
};

class ModelRenderRecorder {
public:
  ModelRenderRecorder(void);     // the current recorder
  ~ModelRenderRecorder(void);
  const std::vector<RenderedModel> &Models(void) const { return mr_amodels; }
  INDEX Passes(void) const { return mr_ctPasses; }   // passes begun and ended
  INDEX PassesBackIn2D(void) const { return mr_ctOrthoRestored; }   // ended with the draw port set back to 2D

  // for the recording functions
  static ModelRenderRecorder *Current(void);
  std::vector<RenderedModel> mr_amodels;
  INDEX mr_ctPasses = 0;
  INDEX mr_ctOrthoRestored = 0;
  INDEX mr_ctOpen = 0;
  RenderedModel mr_rmPass;       // the projection of the open pass
};

}  // namespace felmortest
