// Every member is compiled once here, for the arrays the library keeps complete (file names,
// shell symbols, the sectors of a brush mip, the brush archive, a model's attachments) and the
// stacks of file names, so a fault in any member shows at library build time.
#include <Engine/Templates/DynamicArray.h>
#include <Engine/Templates/DynamicStackArray.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Shell.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Models/ModelData.h>

template class CDynamicArray<CTFileName>;
template class CDynamicArray<CShellSymbol>;
template class CDynamicArray<CBrushSector>;
// A brush holds a list head, which cannot be assigned: the archive's array has every member
// but the copying ones.
template CDynamicArray<CBrush3D>::CDynamicArray(void);
template CDynamicArray<CBrush3D>::~CDynamicArray(void);
template CBrush3D *CDynamicArray<CBrush3D>::New(INDEX);
template void CDynamicArray<CBrush3D>::Delete(CBrush3D *);
template void CDynamicArray<CBrush3D>::Clear(void);
template CBrush3D *CDynamicArray<CBrush3D>::Pointer(INDEX);
template const CBrush3D *CDynamicArray<CBrush3D>::Pointer(INDEX) const;
template CBrush3D &CDynamicArray<CBrush3D>::operator[](INDEX);
template const CBrush3D &CDynamicArray<CBrush3D>::operator[](INDEX) const;
template INDEX CDynamicArray<CBrush3D>::Count(void) const;
template INDEX CDynamicArray<CBrush3D>::Index(const CBrush3D *) const;
template void CDynamicArray<CBrush3D>::MoveArray(CDynamicArray<CBrush3D> &);
template CBrush3D *CDynamicArray<CBrush3D>::AllocBlock(INDEX);
template void CDynamicArray<CBrush3D>::GrowPointers(INDEX);
template void CDynamicArray<CBrush3D>::ShrinkPointers(INDEX);
template INDEX CDynamicArray<CBrush3D>::GetIndex(const CBrush3D *) const;
template class CDynamicArray<CAttachedModelPosition>;
template class CDynamicStackArray<CTFileName>;
