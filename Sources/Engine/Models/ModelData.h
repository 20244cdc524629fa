#pragma once
// MDL model data as far as the resource layer and the entities need it: animation data loaded
// from a model file, stocked by the model stock, with the positions where other models attach,
// the box of every frame and the collision boxes. Vertices, mip-models and patches join with the
// model subsystem; until then models are built in code, and a model file carries only its
// animations and gets the default collision box on reading.

#include <Engine/Base/Types.h>
#include <Engine/Base/Anim.h>
#include <Engine/Math/Placement.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/DynamicArray.h>
#include <Engine/Templates/StaticArray.h>

// Where an attachment sits on its parent model.
class ENGINE_API CAttachedModelPosition {
public:
  CPlacement3D amp_plRelativePlacement;   // placement relative to the parent
};

// The box of one frame, in object space.
class ENGINE_API ModelFrameInfo {
public:
  FLOATaabbox3D mfi_Box;
};

// A box the model collides with; the dimension equality says which two of its sizes are equal
// (0 width and height, 1 width and length, 2 height and length).
class ENGINE_API CModelCollisionBox {
public:
  FLOAT3D mcb_vCollisionBoxMin;              // (-0.5, 0, -0.5)
  FLOAT3D mcb_vCollisionBoxMax;              // (0.5, 2, 0.5)
  INDEX mcb_iCollisionBoxDimensionEquality;  // 1
  CTString mcb_strName;                      // "PART_NAME"

  CModelCollisionBox(void);                  // the defaults above
  void SetBox(const FLOAT3D &vMin, const FLOAT3D &vMax); // corners and their dimension equality
};

class ENGINE_API CModelData : public CAnimData {
public:
  CStaticArray<CAttachedModelPosition> md_aampAttachedPosition; // attachment positions
  CStaticArray<ModelFrameInfo> md_FrameInfos;                   // box of every frame
  CDynamicArray<CModelCollisionBox> md_acbCollisionBox;         // at least one after reading

  CModelData(void);                              // empty model
  ~CModelData(void);

  CTString GetDescription(void) override;        // one-line summary
  void Clear(void) override;                     // empty: no animations, no positions
  void Read_t(CTStream *istrFile) override;      // the model file
  void Write_t(CTStream *ostrFile) override;     // the model file
  BOOL IsAutoFreed(void) override;               // FALSE: kept until the stock frees unused data
  INDEX GetUsedMemory(void) override;            // bytes held, never negative
  void RemReference_internal(void) override;     // released to the model stock

  void GetAllFramesBBox(FLOATaabbox3D &box);     // grown by every frame's box
  FLOAT3D GetCollisionBoxMin(INDEX iBox);        // index clamped to the boxes
  FLOAT3D GetCollisionBoxMax(INDEX iBox);
  INDEX GetCollisionBoxDimensionEquality(INDEX iBox);
  CModelCollisionBox &CollisionBox(INDEX iBox);  // box iBox, index clamped
};

// The index (0..255) of the precomputed vertex normal nearest to a vector. The table of normals
// joins with the model format; until then every vector maps to normal 0.
ENGINE_API INDEX GouraudNormal(const FLOAT avVector[3]);
