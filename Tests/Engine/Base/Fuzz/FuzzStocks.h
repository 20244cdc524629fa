#pragma once
// The engine's nine resource stocks, made once by a fuzz target or its seed program before it
// loads anything.

#include <Engine/Templates/Stock_CAnimData.h>
#include <Engine/Templates/Stock_CAnimSet.h>
#include <Engine/Templates/Stock_CEntityClass.h>
#include <Engine/Templates/Stock_CMesh.h>
#include <Engine/Templates/Stock_CModelData.h>
#include <Engine/Templates/Stock_CShader.h>
#include <Engine/Templates/Stock_CSkeleton.h>
#include <Engine/Templates/Stock_CSoundData.h>
#include <Engine/Templates/Stock_CTextureData.h>

namespace fuzz {

inline void MakeStocks(void)
{
  _pAnimStock = new CStock_CAnimData;
  _pTextureStock = new CStock_CTextureData;
  _pSoundStock = new CStock_CSoundData;
  _pModelStock = new CStock_CModelData;
  _pEntityClassStock = new CStock_CEntityClass;
  _pMeshStock = new CStock_CMesh;
  _pSkeletonStock = new CStock_CSkeleton;
  _pAnimSetStock = new CStock_CAnimSet;
  _pShaderStock = new CStock_CShader;
}

}  // namespace fuzz
