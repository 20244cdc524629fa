#pragma once
// The stock of CAnimSet resources.

#include <Engine/Templates/Stock.h>
#include <Engine/Ska/AnimSet.h>

class ENGINE_API CStock_CAnimSet : public CStock<CAnimSet, CNameTable_CAnimSet> {};

ENGINE_API extern CStock_CAnimSet *_pAnimSetStock;   // made at engine start-up, NULL after shut-down
