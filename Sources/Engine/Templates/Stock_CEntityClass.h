#pragma once
// The stock of CEntityClass resources.

#include <Engine/Templates/Stock.h>
#include <Engine/Entities/EntityClass.h>

class ENGINE_API CStock_CEntityClass : public CStock<CEntityClass, CNameTable_CEntityClass> {};

ENGINE_API extern CStock_CEntityClass *_pEntityClassStock;   // made at engine start-up, NULL after shut-down
