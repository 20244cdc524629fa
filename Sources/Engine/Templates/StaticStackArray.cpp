// Every member is compiled once here, for the element types the library keeps complete
// stacks of, so a fault in any member shows at library build time.
#include <Engine/Templates/StaticStackArray.h>
#include <Engine/Brushes/Brush.h>

template class CStaticStackArray<long>;
template class CStaticStackArray<CBrushPolygon *>;
