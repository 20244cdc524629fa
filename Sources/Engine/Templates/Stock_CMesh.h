#pragma once
// The stock of CMesh resources.

#include <Engine/Templates/Stock.h>
#include <Engine/Ska/Mesh.h>

class ENGINE_API CStock_CMesh : public CStock<CMesh, CNameTable_CMesh> {};

ENGINE_API extern CStock_CMesh *_pMeshStock;   // made at engine start-up, NULL after shut-down
