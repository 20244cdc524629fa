#pragma once
// Projections: from an object's local space through its placement into the world, from
// there into a viewer's space (x right, y up, looking along −z) and, for the screen
// projections, onto a rectangle of pixels.
//
// Callers write the fields (placements, screen box, field of view, ...), call Prepare and
// then project; the projecting functions read only what Prepare derived, so after changing a
// field the projection is prepared again. Projections are plain values and may be copied.

#include <Engine/Math/Placement.h>

class CPlanarGradients;

class ENGINE_API CProjection3D {
public:
  CPlacement3D pr_plObject;                              // placement of the projected object
  FLOAT3D pr_vObjectHandle;                              // object point the placement positions
  CPlacement3D pr_plViewer;                              // placement of the viewer
  FLOAT3D pr_vViewerPosition;                            // derived: viewer position in use (mirrored when mirroring)
  FLOAT pr_fNearClipDistance;                            // near clipping plane
  FLOAT pr_fFarClipDistance;                             // far clipping plane; negative: none
  FLOATaabbox2D pr_boxScreen;                            // screen rectangle in pixels
  FLOAT pr_fAspectRatio;                                 // aspect used by the perspective field of view
  FLOAT3D pr_vObjectStretch;                             // scale along the object's own axes
  BOOL pr_bFaceViewer;                                   // the object always turns to the viewer
  BOOL pr_bKeepUpAxis;                                   // ... about its own up axis only
  BOOL pr_bMirror;                                       // seen in the mirror plane pr_plMirror
  BOOL pr_bViewClipPlane;                                // pr_plMirror is a view-space clip plane
  FLOATplane3D pr_plMirror;                              // mirror plane in world space (or the clip plane)
  FLOATplane3D pr_plMirrorView;                          // derived: that plane in view space
  FLOAT pr_fViewStretch;                                 // overall scale of the image
  BOOL pr_bPrepared;                                     // set by Prepare
  BOOL pr_bInverted;                                     // derived: polygon winding reversed
  FLOATmatrix3D pr_mObjectToView;                        // derived: object-to-view rotation with stretch
  FLOATmatrix3D pr_mObjectToViewRotation;                // derived: the same without stretch (screen projections)
  FLOATmatrix3D pr_mWorldToView;                         // derived: inverse viewer rotation
  FLOAT3D pr_vObjectToView;                              // derived: object-to-view translation
  FLOAT2D pr_vScreenCenter;                              // derived: pixel position of the view axis
  FLOAT pr_fDepthBufferFactor;                           // derived: −near distance
  FLOAT pr_fDepthBufferMul;                              // derived: far − near of the depth range
  FLOAT pr_fDepthBufferAdd;                              // derived: near of the depth range
  FLOAT pr_fDepthBufferNear;                             // start of the depth-buffer range
  FLOAT pr_fDepthBufferFar;                              // end of the depth-buffer range
  FLOATplane3D pr_plClipLeft;                            // derived: side planes of the view volume,
  FLOATplane3D pr_plClipRight;                           //   in view space, normals pointing inwards
  FLOATplane3D pr_plClipTop;
  FLOATplane3D pr_plClipBottom;

  CProjection3D(void);                                   // the defaults; nothing derived yet

  // The table every projection fills in; callers go through it. Frustum tests answer −1
  // wholly outside, 0 crossing, +1 wholly inside. ClipLine answers one code byte per point
  // (0x80 unmoved, 0x01 moved onto the near plane, 0x02 onto the far plane), 0 when the
  // whole line is clipped away.
  virtual void Prepare(void) = 0;                                                   // derives the fields marked derived
  virtual BOOL IsPerspective(void) const;                                           // TRUE for the perspective projection only
  virtual void ProjectCoordinate(const FLOAT3D &vObject, FLOAT3D &vProjected) const = 0; // object point to screen/view
  virtual FLOAT GetDistance(const FLOAT3D &vObject) const = 0;                      // its view-space z
  virtual void ProjectDirection(const FLOAT3D &vObject, FLOAT3D &vView) const = 0;  // object direction to view space
  virtual void ProjectAABBox(const FLOATaabbox3D &boxObject, FLOATaabbox3D &boxView) const = 0; // box containing a projected box
  virtual void PreClip(const FLOAT3D &vObject, FLOAT3D &vView) const = 0;           // object point to view space
  virtual ULONG ClipLine(FLOAT3D &vPoint0, FLOAT3D &vPoint1) const = 0;             // clips a view-space line
  virtual void PostClip(const FLOAT3D &vView, FLOAT3D &vScreen) const = 0;          // view-space point to screen
  virtual void PostClip(const FLOAT3D &vView, FLOAT fSize, FLOAT3D &vScreen, FLOAT &fScreenSize) const = 0; // with a size
  virtual INDEX TestSphereToFrustum(const FLOAT3D &vViewCenter, FLOAT fRadius) const = 0; // view-space sphere
  virtual INDEX TestBoxToFrustum(const FLOATobbox3D &boxView) const = 0;            // view-space oriented box
  virtual void RayThroughPoint(const FLOAT3D &vScreen, CPlacement3D &plRay) const = 0; // ray from the viewer through a pixel
  virtual void Project(const FLOATplane3D &plObject, FLOATplane3D &plView) const = 0; // object plane to view space
  virtual BOOL IsObjectPlaneVisible(const FLOATplane3D &plObject) const = 0;        // the viewer sees its front
  virtual BOOL IsViewerPlaneVisible(const FLOATplane3D &plView) const = 0;          // same for a view-space plane
  virtual FLOAT MipFactor(FLOAT fDistance) const = 0;                               // mip factor at a distance
  virtual FLOAT MipFactor(void) const = 0;                                          // mip factor of the object
  virtual void MakeOoKGradient(const FLOATplane3D &plView, CPlanarGradients &pgOoK) const = 0; // 1/z gradient of a plane
};

// Object space to view space only; also the engine of the placement conversions.
class ENGINE_API CSimpleProjection3D : public CProjection3D {
public:
  void Prepare(void) override;
  void ProjectCoordinate(const FLOAT3D &vObject, FLOAT3D &vView) const override;
  FLOAT GetDistance(const FLOAT3D &vObject) const override;
  void ProjectDirection(const FLOAT3D &vObject, FLOAT3D &vView) const override;
  void ProjectAABBox(const FLOATaabbox3D &boxObject, FLOATaabbox3D &boxView) const override; // cube of edge 4 × largest extent
  void PreClip(const FLOAT3D &vObject, FLOAT3D &vView) const override;
  ULONG ClipLine(FLOAT3D &vPoint0, FLOAT3D &vPoint1) const override;    // clips nothing
  void PostClip(const FLOAT3D &vView, FLOAT3D &vScreen) const override;  // copies
  void PostClip(const FLOAT3D &vView, FLOAT fSize, FLOAT3D &vScreen, FLOAT &fScreenSize) const override;
  INDEX TestSphereToFrustum(const FLOAT3D &vViewCenter, FLOAT fRadius) const override; // always inside
  INDEX TestBoxToFrustum(const FLOATobbox3D &boxView) const override;   // always inside
  void RayThroughPoint(const FLOAT3D &vScreen, CPlacement3D &plRay) const override; // nothing
  void Project(const FLOATplane3D &plObject, FLOATplane3D &plView) const override;  // not renormalised
  BOOL IsObjectPlaneVisible(const FLOATplane3D &plObject) const override;          // always
  BOOL IsViewerPlaneVisible(const FLOATplane3D &plView) const override;            // normal z > 0
  FLOAT MipFactor(FLOAT fDistance) const override;                                 // 0
  FLOAT MipFactor(void) const override;                                            // 0
  void MakeOoKGradient(const FLOATplane3D &plView, CPlanarGradients &pgOoK) const override; // nothing

  void ProjectPlacement(const CPlacement3D &plSrc, CPlacement3D &plDst) const;       // angles snapped to 0.25°
  void ProjectPlacementSmooth(const CPlacement3D &plSrc, CPlacement3D &plDst) const; // angles not snapped
};
