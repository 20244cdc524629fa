#pragma once
// A raster is the pixel surface of a view port, with the draw ports that cover it. Locks
// nest: only the first lock and the last unlock reach the graphics library, which makes the
// raster's view port current on the device.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Graphics/DrawPort.h>

class CViewPort;

class ENGINE_API CRaster {
public:
  CViewPort *ra_pvpViewPort;      // view port owning the raster, set by the view port
  CDrawPort ra_dpMain;            // draw port covering the whole raster
  CListHead ra_lhDrawPorts;       // draw ports that follow the raster's size: the main one
  INDEX ra_pixWidth;              // size in pixels
  INDEX ra_pixHeight;
  INDEX ra_ctLocks;               // 0 when unlocked
  ULONG ra_ulFlags;               // as given; nothing reads them

  CRaster(INDEX pixWidth, INDEX pixHeight, ULONG ulFlags);  // not clamped; the main draw port covers it
  virtual ~CRaster(void);                                   // unlinks its draw ports
  virtual BOOL Lock(void);                                  // FALSE when empty or the library refuses; nests
  virtual void Unlock(void);                                // the last one tells the library
  void Resize(INDEX pixWidth, INDEX pixHeight);             // each side at least 1; draw ports recalculated
  void RecalculateDrawPortsDimensions(void);                // every draw port, from the head
};
