#pragma once
// Screen-space gradients of a value over a plane, per pixel. The projections fill the 1/z
// gradient's first three values; the renderer adds its texture gradients after them.

#include <Engine/Base/Types.h>

class CPlanarGradients {
public:
  FLOAT pg_f00;                                          // value at pixel (0, 0)
  FLOAT pg_fDOverDI;                                     // step per pixel in x
  FLOAT pg_fDOverDJ;                                     // step per pixel in y
};
