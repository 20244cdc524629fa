// Every member is compiled once here, for the element types the library keeps complete
// arrays of, so a fault in any member shows at library build time.
#include <Engine/Templates/StaticArray.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Sound/SoundLibrary.h>

template class CStaticArray<long>;
template class CStaticArray<CBrushPolygon>;
template class CStaticArray<CBrushPolygonEdge>;
template class CStaticArray<MappingSurface>;
template class CStaticArray<ModelPolygon>;
template class CStaticArray<ModelPolygonVertex>;
template class CStaticArray<ModelTextureVertex>;
template class CStaticArray<PolygonsPerPatch>;
template class CStaticArray<CSoundListener>;
