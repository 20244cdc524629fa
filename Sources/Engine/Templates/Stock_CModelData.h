#pragma once
// The stock of CModelData resources.

#include <Engine/Templates/Stock.h>
#include <Engine/Models/ModelData.h>

class ENGINE_API CStock_CModelData : public CStock<CModelData, CNameTable_CModelData> {};

ENGINE_API extern CStock_CModelData *_pModelStock;   // made at engine start-up, NULL after shut-down
