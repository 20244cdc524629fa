#pragma once
// A skeletal model instance, as far as entities reach into it so far: its name, named
// collision boxes, all-frames box, stretch and colour. Meshes, skeletons, animations and
// rendering join with the skeletal animation subsystem; until then no ".smc" file can be read.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/StaticArray.h>
#include <Engine/Templates/StaticStackArray.h>

class CTFileName;

// A named collision box; its corners are kept as given.
class ENGINE_API ColisionBox {
public:
  FLOAT3D cb_vMin;
  FLOAT3D cb_vMax;
  CTString cb_strName;
  INDEX cb_iBoxID;                         // the name's id; names are their own ids until the string table exists

  ColisionBox(void) : cb_iBoxID(-1) {}
};

class ENGINE_API CModelInstance {
public:
  CStaticArray<ColisionBox> mi_aColisionBoxes; // in the order added
  INDEX mi_iCurrentBox;                    // box in use; -1 without boxes
  ULONG mi_colModelColor;                  // 0xRRGGBBAA
  FLOAT3D mi_vStretch;                     // per-axis scale
  FLOATaabbox3D mi_boxAllFrames;           // holds the model in every frame
  CTString mi_strName;

  CModelInstance(void);                    // no boxes, white, unstretched, the default all-frames box
  void Clear(void);                        // no boxes
  void Copy(CModelInstance &miOther);      // every field of the other, deep
  void StretchModel(const FLOAT3D &vStretch) { mi_vStretch = vStretch; }
  ULONG &GetModelColor(void) { return mi_colModelColor; }
  void SetModelColor(ULONG colModel) { mi_colModelColor = colModel; }

  void AddColisionBox(CTString strName, FLOAT3D vMin, FLOAT3D vMax); // appended; the current box becomes 0
  FLOAT3D GetCollisionBoxMin(INDEX iBox);  // corners as stored, index clamped
  FLOAT3D GetCollisionBoxMax(INDEX iBox);
  INDEX GetCollisionBoxDimensionEquality(INDEX iBox); // 2 y = z, else 0 x = y, else 1
  FLOATaabbox3D &GetCurrentColisionBox(FLOATaabbox3D &box); // the current box, ordered per axis
  FLOATaabbox3D &GetAllFramesBBox(FLOATaabbox3D &box);      // the all-frames box, ordered per axis
  void GetModelVertices(CStaticStackArray<FLOAT3D> &avVertices, FLOATmatrix3D &mRotation, FLOAT3D &vPosition,
                        FLOAT fNormalOffset, FLOAT fMipFactor); // placed vertices; none until meshes exist
};

ENGINE_API CModelInstance *CreateModelInstance(CTString strName); // new and empty
ENGINE_API CModelInstance *ParseSmcFile_t(const CTFileName &fnmSmcFile); // throws: no skeletal models yet
