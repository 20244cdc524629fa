#pragma once
// Shared helpers of the physics tests: what the collision grid has filed near a box.

#include <Engine/Entities/Entity.h>
#include <Engine/World/World.h>
#include <Engine/Models/ModelData.h>

#include <vector>

namespace physicstest {

// The entities FindEntitiesNearBox returns, in its order.
inline std::vector<CEntity *> Near(CWorld &wo, const FLOATaabbox3D &box)
{
  CStaticStackArray<CEntity *> apen;
  wo.FindEntitiesNearBox(box, apen);
  std::vector<CEntity *> v;
  for (INDEX i = 0; i < apen.Count(); i++) {
    v.push_back(apen[i]);
  }
  return v;
}

// Gives a model entity one frame box and one collision box; its collision body follows.
inline void SetModelBox(CEntity *pen, const CTFileName &fnmModel, const FLOATaabbox3D &box)
{
  pen->SetModel(fnmModel);
  CModelData *pmd = pen->en_pmoModelObject->GetData();
  pmd->md_FrameInfos.Clear();
  pmd->md_FrameInfos.New(1);
  pmd->md_FrameInfos[0].mfi_Box = box;
  pmd->md_acbCollisionBox[0].SetBox(box.Min(), box.Max());
  pen->ModelChangeNotify();
}

}  // namespace physicstest
