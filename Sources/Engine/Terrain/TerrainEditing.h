#pragma once
// Records of the terrain services that the editing tools call.

#include <Engine/Base/Types.h>

// A rectangle of height-map vertices: x from left up to right, z from top up to bottom, right
// and bottom exclusive.
struct Rect {
  INDEX rc_iLeft;
  INDEX rc_iRight;
  INDEX rc_iTop;
  INDEX rc_iBottom;
};

// One height-map vertex.
struct Point {
  INDEX pt_iX;
  INDEX pt_iZ;
};
