#pragma once
// MDL model data as far as the resource layer needs it: animation data loaded from a model
// file, stocked by the model stock, with the positions where other models attach. Vertices,
// mip-models and patches join with the model subsystem.

#include <Engine/Base/Types.h>
#include <Engine/Base/Anim.h>
#include <Engine/Math/Placement.h>
#include <Engine/Templates/StaticArray.h>

// Where an attachment sits on its parent model.
class ENGINE_API CAttachedModelPosition {
public:
  CPlacement3D amp_plRelativePlacement;   // placement relative to the parent
};

class ENGINE_API CModelData : public CAnimData {
public:
  CStaticArray<CAttachedModelPosition> md_aampAttachedPosition; // attachment positions

  CModelData(void);                              // empty model
  ~CModelData(void);

  CTString GetDescription(void) override;        // one-line summary
  void Clear(void) override;                     // empty: no animations, no positions
  void Read_t(CTStream *istrFile) override;      // the model file
  void Write_t(CTStream *ostrFile) override;     // the model file
  BOOL IsAutoFreed(void) override;               // FALSE: kept until the stock frees unused data
  INDEX GetUsedMemory(void) override;            // bytes held, never negative
  void RemReference_internal(void) override;     // released to the model stock
};

// The index (0..255) of the precomputed vertex normal nearest to a vector. The table of normals
// joins with the model format; until then every vector maps to normal 0.
ENGINE_API INDEX GouraudNormal(const FLOAT avVector[3]);
