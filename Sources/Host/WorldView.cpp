#include "WorldView.h"

#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Math/Projection.h>
#include <Engine/Rendering/Renderer.h>
#include <Engine/World/World.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Where the camera stands when no placement is given: at the height of a standing player's
// eyes over the origin, looking down -z.
CPlacement3D _plView(FLOAT3D(0.0f, 1.7f, 0.0f), ANGLE3D(0.0f, 0.0f, 0.0f));
CWorld *_pwo = NULL;
CEntity *_penCamera = NULL;

CTFileName EngineName(const char *strName)
{
  return CTString(CTFileName::convertFromWin32(strName));
}

}  // namespace

BOOL WorldView_ParsePlacement(const char *strView)
{
  FLOAT af[6];
  int ctChars = 0;
  if (sscanf(strView, "%f,%f,%f,%f,%f,%f%n", &af[0], &af[1], &af[2], &af[3], &af[4], &af[5], &ctChars) != 6 ||
      strView[ctChars] != 0) {
    return FALSE;
  }
  for (FLOAT f : af) {
    if (!std::isfinite(f)) {
      return FALSE;
    }
  }
  _plView = CPlacement3D(FLOAT3D(af[0], af[1], af[2]), ANGLE3D(af[3], af[4], af[5]));
  return TRUE;
}

BOOL WorldView_Start(const char *strWorld)
{
  _pwo = new CWorld;
  try {
    _pwo->Load_t(EngineName(strWorld));
    _penCamera = _pwo->CreateEntity_t(_plView, EngineName("Classes/Camera.ecl"));
  } catch (char *strError) {
    fprintf(stderr, "ZelkorVrem: %s: %s\n", strWorld, strError);
    WorldView_Stop();
    return FALSE;
  }
  _penCamera->Initialize(_eVoidEvent);
  return TRUE;
}

void WorldView_Draw(CDrawPort *pdp)
{
  WorldView_Render(*_pwo, *_penCamera, pdp);
}

void WorldView_Render(CWorld &wo, CEntity &enCamera, CDrawPort *pdp)
{
  // 90 degrees across, square pixels, the near plane close enough for a camera in a doorway
  // and no far plane: a room is seen to its far wall however long it is
  CPerspectiveProjection3D pr;
  pr.ppr_fFOVWidth = 90.0f;
  pr.pr_fAspectRatio = 1.0f;
  pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0.0f, 0.0f), FLOAT2D(FLOAT(pdp->dp_pixWidth), FLOAT(pdp->dp_pixHeight)));
  pr.pr_fNearClipDistance = 0.05f;
  pr.pr_fFarClipDistance = -1.0f;
  pr.pr_plViewer = enCamera.GetPlacement();
  CAnyProjection3D apr;
  apr = pr;
  RenderView(wo, enCamera, apr, *pdp);
}

BOOL WorldView_Grab(CDrawPort *pdp, const char *strFile)
{
  CImageInfo ii;
  pdp->GrabScreen(ii, 0);
  try {
    ii.SaveTGA_t(EngineName(strFile));
  } catch (char *strError) {
    fprintf(stderr, "ZelkorVrem: %s: %s\n", strFile, strError);
    return FALSE;
  }
  return TRUE;
}

void WorldView_Stop(void)
{
  _penCamera = NULL;
  delete _pwo;
  _pwo = NULL;
}
