#pragma once
// Vectors compared to rounding, component by component.

#include <Engine/Math/Vector.h>
#include <gtest/gtest.h>

inline void ExpectNear(const FLOAT3D &v, const FLOAT3D &vExpected, FLOAT fTolerance = 1e-4f)
{
  for (int i = 1; i <= 3; i++) {
    EXPECT_NEAR(v(i), vExpected(i), fTolerance) << "component " << i;
  }
}
