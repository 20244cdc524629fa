#pragma once
// A draw port is a rectangle of a raster that the engine draws into: locking it locks its
// raster and points the device's viewport, scissor and projection at the rectangle. The main
// draw port of a raster covers all of it; others cover a rectangle of pixels inside it. Text,
// lines, pictures and grabbing join with the drawing interfaces.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Graphics/DrawingState.h>

class CRaster;

class ENGINE_API CDrawPort {
public:
  CListNode dp_NodeInRaster;      // in the raster's list of draw ports; first, the list relies on it
  CRaster *dp_Raster;             // raster drawn into, NULL for none
  INDEX dp_Width, dp_Height;      // size in pixels
  INDEX dp_MinI, dp_MinJ;         // clip rectangle in raster pixels, inclusive, row 0 at the top
  INDEX dp_MaxI, dp_MaxJ;
  INDEX dp_pixLeft, dp_pixTop;    // wanted rectangle in raster pixels; a size of -1 reaches the raster's edge
  INDEX dp_pixWidth, dp_pixHeight;

  CDrawPort(CRaster *praBase = NULL);                       // the whole of a raster
  CDrawPort(CDrawPort *pdpBase, INDEX pixLeft, INDEX pixTop, INDEX pixWidth, INDEX pixHeight); // a rectangle of a port's raster, linked into it
  ~CDrawPort(void) {}                                       // the list node unlinks itself

  void RecalculateDimensions(void);                         // size and clip rectangle from the raster's size
  ULONG GetID(void) const;                                  // the same for the same rectangles of the same raster size
  void SetOrtho(void) const;                                // pixel-exact 2D projection over the port
  BOOL Lock(void);                                          // raster locked and device readied; FALSE when empty or the raster refuses
  void Unlock(void);                                        // unlocks the raster
  void Fill(COLOR col);                                     // opaque: clears the colour buffer; translucent: blends a rectangle over it
  void FillZBuffer(FLOAT fDepth);                           // depth cleared to it, stencil to 0
};
