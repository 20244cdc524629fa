/*
 * Samples the polygon's shadow mapping at three points in the brush entity's space, then turns
 * them into an absolute origin and two per-unit steps.
 */
#include <Engine/Light/ShadowMapSpace.h>

#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/TextureMapping.h>

CShadowMapSpace::CShadowMapSpace(CBrushPolygon &bpo)
{
  CMappingVectors mvDefault;
  mvDefault.FromPlane(bpo.bpo_pbplPlane->bpl_plRelative);
  // 1024 mapping units apart, so that the steps carry no rounding of whole units
  FLOAT3D vOrigin, vU, vV;
  bpo.bpo_mdShadow.GetSpaceCoordinates(mvDefault, PIX2D(0, 0), vOrigin);
  bpo.bpo_mdShadow.GetSpaceCoordinates(mvDefault, PIX2D(1024, 0), vU);
  bpo.bpo_mdShadow.GetSpaceCoordinates(mvDefault, PIX2D(0, 1024), vV);
  CEntity *penBrush = bpo.bpo_pbscSector->GetEntity();
  const FLOATmatrix3D &m = penBrush->en_mRotation;
  sms_vOrigin = m * vOrigin + penBrush->en_plPlacement.pl_vPosition;
  // A step is a difference of two points, so it takes the rotation but not the position; adding
  // the position here would shift every point by it again for each unit.
  sms_vStepU = m * (vU - vOrigin) / 1024.0f;
  sms_vStepV = m * (vV - vOrigin) / 1024.0f;
}
