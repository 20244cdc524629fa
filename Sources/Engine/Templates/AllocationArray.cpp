/*
 * Holds the one checking flag shared by pools of every element type, initially off.
 */
#include <Engine/Templates/AllocationArray.h>

BOOL _bAllocationArrayParanoiaCheck = FALSE;
