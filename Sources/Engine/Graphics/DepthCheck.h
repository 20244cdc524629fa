#pragma once
// Whether a point of the screen is covered by nearer geometry, asked by the lens flares of
// lights (CDrawPort::IsPointVisible). Reading the depth buffer stalls the device, so unless
// gap_iOptimizeDepthReads is 0 the points asked for during a frame are remembered, read
// together when the renderer checks them at the start of the next frame (at most ten times a
// second per slot in mode 2), and every question is answered from the last read. Points fall
// into eight slots; the world renderer uses slot 0 for its view.

#include <Engine/Base/Types.h>
#include <Engine/Base/Timer.h>
#include <Engine/Templates/StaticStackArray.h>

class CDrawPort;

// One remembered point.
struct DepthInfo {
  INDEX di_iID;            // the caller's identifier (one per light)
  INDEX di_pixI;           // raster column
  INDEX di_pixJ;           // raster row, counted from the top
  FLOAT di_fDepth;         // its depth in depth-buffer units, 0 near to 1 far
  INDEX di_iLastRequest;   // _iCheckIteration when last asked for
  INDEX di_iSlot;          // 0..7
  BOOL di_bVisible;        // the last read: nothing nearer covers it
};

#define DEPTH_SLOTS 8
ENGINE_API extern CStaticStackArray<DepthInfo> _adiDelayed;   // remembered points of every slot
ENGINE_API extern CTimerValue _tvLast[DEPTH_SLOTS];          // last check of each slot, -1 before the first
ENGINE_API extern INDEX _iCheckIteration;                    // checks that read the buffer

ENGINE_API BOOL CheckDepthPoint(const CDrawPort *pdp, INDEX pixI, INDEX pixJ, FLOAT fOoK, INDEX iID,
                                INDEX iSlot);                 // IsPointVisible without the port's edges
ENGINE_API void CheckDelayedDepthPoints(const CDrawPort *pdp, INDEX iSlot); // reads a slot's points, once a frame
void UpdateDepthPointsVisibility(const CDrawPort *pdp, INDEX iSlot, DepthInfo *pdi,
                                 INDEX ctPoints);            // reads the slot's points asked for since the last check
