#pragma once
// Settings of the CSG sector optimisation, declared to the shell at engine start-up.

#include <Engine/Base/Types.h>

ENGINE_API extern FLOAT mth_fCSGEpsilon;              // scales the tolerance of equal planes and vertices
ENGINE_API extern INDEX wld_bFastObjectOptimization;  // find equal ones by sorting, not pairwise
