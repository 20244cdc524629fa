/*
 * Gives the two global settings of sector CSG their starting values.
 */
#include <Engine/Math/ObjectSector.h>

FLOAT mth_fCSGEpsilon = 1.0f;
INDEX wld_bFastObjectOptimization = 1;
