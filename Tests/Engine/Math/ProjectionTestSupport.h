#pragma once
// Projections the drawing tests view their scenes through.

#include <Engine/Math/Projection.h>

namespace prtest {

// A prepared 90-degree perspective view over a screen of the given size, from the origin
// along -z, near plane at 0.5 unless given and no far plane: a unit at distance d is width / 2 / d
// pixels.
inline CPerspectiveProjection3D Perspective90(FLOAT fWidth, FLOAT fHeight, FLOAT fNear = 0.5f)
{
  CPerspectiveProjection3D pr;
  pr.ppr_fFOVWidth = 90.0f;
  pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(fWidth, fHeight));
  pr.pr_fAspectRatio = 1.0f;
  pr.pr_fNearClipDistance = fNear;
  pr.pr_fFarClipDistance = -1.0f;
  pr.Prepare();
  return pr;
}

}  // namespace prtest
