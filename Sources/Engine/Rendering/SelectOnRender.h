#pragma once
// Selection on render: an editor points these at its selections and lasso, renders the view,
// and every vertex or entity drawn inside the lasso joins or leaves the selection; without a
// lasso a click toggles the vertices drawn near it.
//
// The lasso becomes a mask of the draw port, a byte a pixel, for the length of one render of
// renderer 0; a mirror rendered inside that frame tests against the same mask.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>

class CEntity;
class CBrushVertex;
class CProjection3D;
template<class cType, unsigned long ulFlag> class CSelection;
template<class Type> class CStaticStackArray;

// The editor's vertex selection to edit while rendering (flag 0x2: BVXF_SELECTED); NULL none.
ENGINE_API extern CSelection<CBrushVertex, 0x2> *_pselbvxtSelectOnRender;
// The editor's entity selection to edit while rendering (flag 0x1: ENF_SELECTED); NULL none.
ENGINE_API extern CSelection<CEntity, 0x1> *_pselenSelectOnRender;
// The lasso in draw-port pixels, j downwards; NULL selects by the point below.
ENGINE_API extern CStaticStackArray<PIX2D> *_pavpixSelectLasso;
ENGINE_API extern PIX2D _vpixSelectNearPoint;       // the click of a point selection
ENGINE_API extern BOOL _bSelectAlternative;         // deselect instead of select
ENGINE_API extern INDEX _pixDeltaAroundVertex;      // a click takes vertices nearer than this; 10
// The lasso mask of the current render: rows of the draw-port width, non-zero inside; NULL none.
ENGINE_API extern UBYTE *_pubLassoBuffer;

ENGINE_API void InitSelectOnRender(INDEX pixSizeI, INDEX pixSizeJ);               // before a view of a draw port
ENGINE_API void EndSelectOnRender(void);                                          // after it: the mask freed
ENGINE_API void SelectVertexOnRender(CBrushVertex &bvx, const PIX2D &vpix);       // bvx drawn at vpix
ENGINE_API void SelectEntityOnRender(CProjection3D &prProjection, CEntity &en); // en drawn: wholly inside the lasso?
ENGINE_API BOOL IsVertexInLasso(CProjection3D &pr, const FLOAT3D &v, const FLOATmatrix3D *pm, const FLOAT3D &vOffset);
ENGINE_API BOOL IsBoundingBoxInLasso(CProjection3D &pr, const FLOATaabbox3D &box, const FLOATmatrix3D *pm, const FLOAT3D &vOffset);
