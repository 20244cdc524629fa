// Every member is compiled once here, for the element types the library keeps complete
// arrays of, so a fault in any member shows at library build time.
#include <Engine/Templates/StaticArray.h>
#include <Engine/Brushes/Brush.h>

template class CStaticArray<long>;
template class CStaticArray<CBrushPolygon>;
