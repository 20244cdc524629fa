#pragma once
// Selection on render: an editor points these at its selections and lasso, renders the view,
// and every vertex or entity drawn inside the lasso joins or leaves the selection.

#include <Engine/Base/Types.h>

class CEntity;
class CAnyProjection3D;
template<class cType, unsigned long ulFlag> class CSelection;

// The editor's entity selection to edit while rendering (flag 0x1: ENF_SELECTED); NULL none.
ENGINE_API extern CSelection<CEntity, 0x1> *_pselenSelectOnRender;

void InitSelectOnRender(INDEX pixSizeI, INDEX pixSizeJ);          // before a view of a draw port
void EndSelectOnRender(void);                                 // after it
void SelectEntityOnRender(CAnyProjection3D &prProjection, CEntity &en); // en drawn: inside the lasso?
