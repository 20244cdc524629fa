#pragma once
// Projections: from an object's local space through its placement into the world, from
// there into a viewer's space (x right, y up, looking along −z) and, for the screen
// projections, onto a rectangle of pixels.
//
// Callers write the fields (placements, screen box, field of view, ...), call Prepare and
// then project; the projecting functions read only what Prepare derived, so after changing a
// field the projection is prepared again. Projections are plain values and may be copied.

#include <Engine/Math/Placement.h>
#include <Engine/Rendering/PlanarGradients.h>

class ENGINE_API CProjection3D {
public:
  CPlacement3D pr_plObject;                              // placement of the projected object
  FLOAT3D pr_vObjectHandle;                              // object point the placement positions
  CPlacement3D pr_plViewer;                              // placement of the viewer
  FLOAT3D pr_vViewerPosition;                            // derived: viewer position in use (mirrored when mirroring)
  FLOAT pr_fNearClipDistance;                            // near clipping plane
  FLOAT pr_fFarClipDistance;                             // far clipping plane; negative: none
  FLOATaabbox2D pr_boxScreen;                            // screen rectangle in pixels
  FLOATaabbox2D pr_boxCentering;                         // when not empty, gives a perspective projection its centre and size instead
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
  FLOATmatrix3D FacingUpAxisRotation(const FLOATmatrix3D &mObject) const; // W × frame turned about the object's up axis

protected:
  // Steps the projections share.
  FLOAT3D ObjectToView(const FLOAT3D &vObject) const;   // M × p + T
  FLOAT ViewDistance(const FLOAT3D &vObject) const;      // z of that
  void ProjectPlaneBy(const FLOATmatrix3D &mRotation, const FLOATplane3D &plObject,
                      FLOATplane3D &plView) const;       // normal turned by the matrix, moved by T
  void PrepareViewer(FLOATmatrix3D &mObject);            // O, W, viewer position, winding, mirror reflection
  void PrepareTranslation(void);                         // pr_vObjectToView from the matrices
  void PrepareDepthBuffer(void);                         // the depth-buffer factors
  INDEX TestSphereToPlanes(const FLOAT3D &vViewCenter, FLOAT fRadius) const; // near, far and side planes
  INDEX TestBoxToPlanes(const FLOATobbox3D &boxView) const;                  // same, strict at the planes
  ULONG ClipLineAtViewPlane(FLOAT3D &vPoint0, FLOAT3D &vPoint1) const;       // clipped at z = 0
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

// The view of a camera: a field of view, perspective ratios, an optional fixed scale and an
// optional clip rectangle. Screen y grows downwards after PostClip; ProjectCoordinate keeps
// y growing upwards from the centre.
class ENGINE_API CPerspectiveProjection3D : public CProjection3D {
public:
  FLOAT ppr_fFOVWidth;                                   // horizontal field of view in degrees
  FLOAT ppr_fMipRatio;                                   // derived: screen width / (ratio x × 640)
  FLOAT ppr_fRatioX;                                     // derived: horizontal focal length in pixels (negative)
  FLOAT ppr_fRatioY;                                     // derived: vertical focal length in pixels (negative)
  FLOAT ppr_fUnitsPerPixel;                              // > 0: fixed scale, world units per pixel ...
  FLOAT ppr_fReferenceDistance;                          // ... at this distance
  FLOATaabbox2D ppr_boxClip;                             // optional narrower view rectangle, in screen coordinates

  CPerspectiveProjection3D(void);

  void Prepare(void) override;
  BOOL IsPerspective(void) const override;               // TRUE
  void ProjectCoordinate(const FLOAT3D &vObject, FLOAT3D &vScreen) const override;
  FLOAT GetDistance(const FLOAT3D &vObject) const override;
  void ProjectDirection(const FLOAT3D &vObject, FLOAT3D &vView) const override;   // without stretch
  void ProjectAABBox(const FLOATaabbox3D &boxObject, FLOATaabbox3D &boxView) const override; // nothing
  void PreClip(const FLOAT3D &vObject, FLOAT3D &vView) const override;
  ULONG ClipLine(FLOAT3D &vPoint0, FLOAT3D &vPoint1) const override;             // at the near and far planes
  void PostClip(const FLOAT3D &vView, FLOAT3D &vScreen) const override;
  void PostClip(const FLOAT3D &vView, FLOAT fSize, FLOAT3D &vScreen, FLOAT &fScreenSize) const override;
  INDEX TestSphereToFrustum(const FLOAT3D &vViewCenter, FLOAT fRadius) const override;
  INDEX TestBoxToFrustum(const FLOATobbox3D &boxView) const override;
  void RayThroughPoint(const FLOAT3D &vScreen, CPlacement3D &plRay) const override;
  void Project(const FLOATplane3D &plObject, FLOATplane3D &plView) const override;
  BOOL IsObjectPlaneVisible(const FLOATplane3D &plObject) const override;        // the viewer strictly in front
  BOOL IsViewerPlaneVisible(const FLOATplane3D &plView) const override;          // distance < −0.01
  FLOAT MipFactor(FLOAT fDistance) const override;
  FLOAT MipFactor(void) const override;
  void MakeOoKGradient(const FLOATplane3D &plView, CPlanarGradients &pgOoK) const override;
};

// An orthographic view scaled by one zoom factor.
class ENGINE_API CIsometricProjection3D : public CProjection3D {
public:
  FLOAT ipr_fZoomFactor = 0.0f;                          // pixels per world unit; set before Prepare

  void Prepare(void) override;
  void ProjectCoordinate(const FLOAT3D &vObject, FLOAT3D &vScreen) const override;
  FLOAT GetDistance(const FLOAT3D &vObject) const override;
  void ProjectDirection(const FLOAT3D &vObject, FLOAT3D &vView) const override;   // without stretch
  void ProjectAABBox(const FLOATaabbox3D &boxObject, FLOATaabbox3D &boxView) const override; // nothing
  void PreClip(const FLOAT3D &vObject, FLOAT3D &vView) const override;
  ULONG ClipLine(FLOAT3D &vPoint0, FLOAT3D &vPoint1) const override;             // at z = 0
  void PostClip(const FLOAT3D &vView, FLOAT3D &vScreen) const override;
  void PostClip(const FLOAT3D &vView, FLOAT fSize, FLOAT3D &vScreen, FLOAT &fScreenSize) const override;
  INDEX TestSphereToFrustum(const FLOAT3D &vViewCenter, FLOAT fRadius) const override;
  INDEX TestBoxToFrustum(const FLOATobbox3D &boxView) const override;
  void RayThroughPoint(const FLOAT3D &vScreen, CPlacement3D &plRay) const override; // from the view plane
  void Project(const FLOATplane3D &plObject, FLOATplane3D &plView) const override;
  BOOL IsObjectPlaneVisible(const FLOATplane3D &plObject) const override;
  BOOL IsViewerPlaneVisible(const FLOATplane3D &plView) const override;
  FLOAT MipFactor(FLOAT fDistance) const override;
  FLOAT MipFactor(void) const override;
  void MakeOoKGradient(const FLOATplane3D &plView, CPlanarGradients &pgOoK) const override; // nothing
};

// An oblique parallel view: depth shifts the image by a fixed amount per unit, and each
// screen axis has its own scale.
class ENGINE_API CParallelProjection3D : public CProjection3D {
public:
  FLOAT pap_fZToScreenX = 0.0f;                          // pixels of horizontal shift per unit of z
  FLOAT pap_fZToScreenY = 0.0f;                          // pixels of vertical shift per unit of z
  FLOAT pap_fScaleX = 0.0f;                              // pixels per unit of x
  FLOAT pap_fScaleY = 0.0f;                              // pixels per unit of y
  FLOAT3D pap_vViewDirection;                            // derived: the direction that projects onto one pixel

  void Prepare(void) override;
  void ProjectCoordinate(const FLOAT3D &vObject, FLOAT3D &vScreen) const override;
  FLOAT GetDistance(const FLOAT3D &vObject) const override;
  void ProjectDirection(const FLOAT3D &vObject, FLOAT3D &vView) const override;
  void ProjectAABBox(const FLOATaabbox3D &boxObject, FLOATaabbox3D &boxView) const override; // nothing
  void PreClip(const FLOAT3D &vObject, FLOAT3D &vView) const override;
  ULONG ClipLine(FLOAT3D &vPoint0, FLOAT3D &vPoint1) const override;             // at z = 0
  void PostClip(const FLOAT3D &vView, FLOAT3D &vScreen) const override;
  void PostClip(const FLOAT3D &vView, FLOAT fSize, FLOAT3D &vScreen, FLOAT &fScreenSize) const override;
  INDEX TestSphereToFrustum(const FLOAT3D &vViewCenter, FLOAT fRadius) const override;
  INDEX TestBoxToFrustum(const FLOATobbox3D &boxView) const override;
  void RayThroughPoint(const FLOAT3D &vScreen, CPlacement3D &plRay) const override; // nothing
  void Project(const FLOATplane3D &plObject, FLOATplane3D &plView) const override;
  BOOL IsObjectPlaneVisible(const FLOATplane3D &plObject) const override;
  BOOL IsViewerPlaneVisible(const FLOATplane3D &plView) const override;
  FLOAT MipFactor(FLOAT fDistance) const override;
  FLOAT MipFactor(void) const override;
  void MakeOoKGradient(const FLOATplane3D &plView, CPlanarGradients &pgOoK) const override;
};

// One projection of each kind and the one in use. Renderers take it by reference and call
// through the pointer; whoever sets it up fills a member and points at it (assigning a
// projection does both). Copies point at their own members.
class ENGINE_API CAnyProjection3D {
public:
  CSimpleProjection3D ap_Simple;
  CIsometricProjection3D ap_Isometric;
  CPerspectiveProjection3D ap_Perspective;
  CParallelProjection3D ap_Parallel;
  CProjection3D *ap_CurrentProjection;                   // one of the four, or NULL before set-up

  CAnyProjection3D(void);                                // none in use
  CAnyProjection3D(const CAnyProjection3D &apr);
  CAnyProjection3D &operator=(const CAnyProjection3D &apr);
  CAnyProjection3D &operator=(const CSimpleProjection3D &pr);      // fills that member and uses it
  CAnyProjection3D &operator=(const CIsometricProjection3D &pr);
  CAnyProjection3D &operator=(const CPerspectiveProjection3D &pr);
  CAnyProjection3D &operator=(const CParallelProjection3D &pr);
  CProjection3D *operator->(void) const;                 // the projection in use
  CProjection3D &operator*(void) const;
  BOOL IsSimple(void) const;                             // which member is in use
  BOOL IsIsometric(void) const;
  BOOL IsPerspective(void) const;
  BOOL IsParallel(void) const;

private:
  template<class ProjectionType>
  CAnyProjection3D &Use(ProjectionType &prMember, const ProjectionType &pr); // fills a member, points at it
};
