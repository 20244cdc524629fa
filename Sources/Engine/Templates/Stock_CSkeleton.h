#pragma once
// The stock of CSkeleton resources.

#include <Engine/Templates/Stock.h>
#include <Engine/Ska/Skeleton.h>

class ENGINE_API CStock_CSkeleton : public CStock<CSkeleton, CNameTable_CSkeleton> {};

ENGINE_API extern CStock_CSkeleton *_pSkeletonStock;   // made at engine start-up, NULL after shut-down
