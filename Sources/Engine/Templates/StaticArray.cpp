// Every member is compiled once here, so a fault in any of them shows at library build time.
#include <Engine/Templates/StaticArray.h>

template class CStaticArray<long>;
