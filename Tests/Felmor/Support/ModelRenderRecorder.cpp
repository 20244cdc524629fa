// The model passes and the drawing of a model, recorded: these definitions stand in for the
// engine's in a program that is built with them.

#include "ModelRenderRecorder.h"

#include <Engine/Math/Projection.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Models/RenderModel.h>

#include <gtest/gtest.h>

namespace felmortest {

// The functions below have the engine's signatures and no room for a recorder argument, so they
// find it here. Not owned: the recorder is an object of the test.
static ModelRenderRecorder *_pmrCurrent = nullptr;

ModelRenderRecorder::ModelRenderRecorder(void)
{
  _pmrCurrent = this;
}

ModelRenderRecorder::~ModelRenderRecorder(void)
{
  // Only the current recorder clears the pointer: if B was made after A, the end of A leaves B
  // recording, while the end of B leaves none.
  if (_pmrCurrent == this) {
    _pmrCurrent = nullptr;
  }
}

ModelRenderRecorder *ModelRenderRecorder::Current(void)
{
  return _pmrCurrent;
}

}  // namespace felmortest

using felmortest::ModelRenderRecorder;

void BeginModelRenderingView(CAnyProjection3D &apr, CDrawPort *pdp)
{
  ModelRenderRecorder *pmr = ModelRenderRecorder::Current();
  if (pmr == nullptr) {
    return;
  }
  EXPECT_EQ(pmr->mr_ctOpen, 0) << "a model pass begun inside another";
  pmr->mr_ctOpen++;
  // A fresh record, so nothing of the last pass's projection stays; without a perspective
  // projection the four values remain 0.
  pmr->mr_rmPass = felmortest::RenderedModel();
  if (apr.IsPerspective()) {
    const CPerspectiveProjection3D &pr = apr.ap_Perspective;
    pmr->mr_rmPass.fFOV = pr.ppr_fFOVWidth;
    pmr->mr_rmPass.fNearClip = pr.pr_fNearClipDistance;
    pmr->mr_rmPass.fDepthNear = pr.pr_fDepthBufferNear;
    pmr->mr_rmPass.fDepthFar = pr.pr_fDepthBufferFar;
  }
}

void EndModelRenderingView(BOOL bRestoreOrtho)
{
  ModelRenderRecorder *pmr = ModelRenderRecorder::Current();
  if (pmr == nullptr) {
    return;
  }
  EXPECT_EQ(pmr->mr_ctOpen, 1) << "a model pass ended that was not begun";
  // Set to 0 rather than counted down, so one unmatched begin or end does not fail the passes
  // after it.
  pmr->mr_ctOpen = 0;
  pmr->mr_ctPasses++;
  if (bRestoreOrtho) {
    pmr->mr_ctOrthoRestored++;
  }
}

// Empty, as RenderModel takes what it records straight from the caller's rm.
void CModelObject::SetupModelRendering(CRenderModel &rm)
{
}

void CModelObject::RenderModel(CRenderModel &rm)
{
  ModelRenderRecorder *pmr = ModelRenderRecorder::Current();
  if (pmr == nullptr) {
    return;
  }
  EXPECT_EQ(pmr->mr_ctOpen, 1) << "a model drawn outside a pass";
  // Starts as a copy of the open pass, so two models drawn in one pass both carry its projection.
  felmortest::RenderedModel rmd = pmr->mr_rmPass;
  rmd.pmo = this;
  rmd.vPosition = rm.rm_vPosition;
  rmd.mRotation = rm.rm_mRotation;
  rmd.colLight = rm.rm_colLight;
  rmd.colAmbient = rm.rm_colAmbient;
  rmd.colTint = rm.rm_colTint;
  rmd.vLightDir = rm.rm_vLightDir;
  rmd.ulFlags = rm.rm_ulFlags;
  pmr->mr_amodels.push_back(rmd);
}
