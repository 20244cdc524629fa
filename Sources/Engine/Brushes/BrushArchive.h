#pragma once
// The brushes of a world. The brush archive's stream and its portal and entity links join
// when the brush geometry is built.

#include <Engine/Base/Types.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Templates/DynamicArray.h>

class CWorld;

class ENGINE_API CBrushArchive {
public:
  CDynamicArray<CBrush3D> ba_abrBrushes;   // every brush of the world
  CWorld *ba_pwoWorld;                     // the world holding the archive

  CBrushArchive(void) : ba_pwoWorld(NULL) {}
};
