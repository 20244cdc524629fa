/*
 * Gives the global stock pointers their one definition each; as constant NULLs they are set before
 * constructors of static objects run, so a NULL test such as the one in CTerrain's constructor
 * works even that early.
 */
#include <Engine/Templates/Stock_CAnimData.h>
#include <Engine/Templates/Stock_CTextureData.h>
#include <Engine/Templates/Stock_CSoundData.h>
#include <Engine/Templates/Stock_CModelData.h>
#include <Engine/Templates/Stock_CEntityClass.h>
#include <Engine/Templates/Stock_CMesh.h>
#include <Engine/Templates/Stock_CSkeleton.h>
#include <Engine/Templates/Stock_CAnimSet.h>
#include <Engine/Templates/Stock_CShader.h>

CStock_CAnimData *_pAnimStock = NULL;
CStock_CTextureData *_pTextureStock = NULL;
CStock_CSoundData *_pSoundStock = NULL;
CStock_CModelData *_pModelStock = NULL;
CStock_CEntityClass *_pEntityClassStock = NULL;
CStock_CMesh *_pMeshStock = NULL;
CStock_CSkeleton *_pSkeletonStock = NULL;
CStock_CAnimSet *_pAnimSetStock = NULL;
CStock_CShader *_pShaderStock = NULL;
