#pragma once
// The stock of CAnimData resources.

#include <Engine/Templates/Stock.h>
#include <Engine/Base/Anim.h>

class ENGINE_API CStock_CAnimData : public CStock<CAnimData, CNameTable_CAnimData> {};

ENGINE_API extern CStock_CAnimData *_pAnimStock;   // made at engine start-up, NULL after shut-down
