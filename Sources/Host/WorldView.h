#pragma once
// The host's view of a world of its own, without a game: the world loaded into the host's
// CWorld, a camera entity of the test library standing at a placement, and the world drawn as
// that camera sees it into the window's draw port each frame.

#include <Engine/Base/Types.h>

class CDrawPort;
class CEntity;
class CWorld;

BOOL WorldView_ParsePlacement(const char *strView);  // "x,y,z,h,p,b" for the camera; FALSE when not six numbers
BOOL WorldView_Start(const char *strWorld);          // loads the world and places the camera; FALSE: printed why not
void WorldView_Draw(CDrawPort *pdp);                 // the world as the camera sees it, into the locked port
void WorldView_Render(CWorld &wo, CEntity &enCamera, CDrawPort *pdp); // any world through the host's projection
BOOL WorldView_Grab(CDrawPort *pdp, const char *strFile); // the locked port's picture as a TGA; FALSE: printed why not
void WorldView_Stop(void);                           // the world and the camera gone
