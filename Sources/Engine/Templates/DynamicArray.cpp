// Every member is compiled once here, for the sectors of a brush mip, so a fault in any
// member shows at library build time.
#include <Engine/Templates/DynamicArray.h>
#include <Engine/Templates/DynamicStackArray.h>
#include <Engine/Brushes/Brush.h>

template class CDynamicArray<CBrushSector>;
template class CDynamicStackArray<float>;
