#pragma once
// Rooms made of brush sectors without the CSG editor: a box of 8 corners, its 12 edges and 6
// faces, facing in (a room) or out (a block), and a room whose faces carry doorways, each
// cut into the portal and up to four pieces of wall around it. Levels built from text and
// the engine's tests make their geometry here. Boxes for the CSG editor too: a CSG sector of
// six faces, and a template brush of one such box, as an editor's room and block primitives.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/StaticStackArray.h>

class CBrushSector;
class CBrush3D;
class CObject3D;
class CObjectSector;

// Polygon flags of a new portal: a portal that movement and rays pass.
#define ROOM_PORTALFLAGS 0x00400801UL

ENGINE_API void MakeBoxSector(CBrushSector &bsc, const FLOAT3D &vMin, const FLOAT3D &vMax, BOOL bFacingIn); // into an empty sector; no planes
ENGINE_API void MakeRoomSector(CBrushSector &bsc, const FLOATaabbox3D &boxRoom,
                               const CStaticStackArray<FLOATaabbox3D> &aboxDoorways); // facing in, with planes; doorways flat on its faces
ENGINE_API CObjectSector &AddBoxToObject(CObject3D &ob, const DOUBLE3D &vMin, const DOUBLE3D &vMax,
                                         BOOL bFacingIn); // six faces of their own vertices, no textures
ENGINE_API CBrushSector *MakeBoxTemplate(CBrush3D &br, const DOUBLE3D &vMin, const DOUBLE3D &vMax, BOOL bFacingIn,
                                         const char *strName, ULONG colAmbient); // the brush becomes the box; throws
