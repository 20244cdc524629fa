#pragma once
// A pool of elements addressed by index, with a stack of the indices that are free.
//
// Allocating pops a free index; freeing pushes it back (last in, first out). An empty free
// stack grows the pool by aa_ctStep elements, whose indices are then handed out from the
// highest down. The pool reallocates when it grows, so owners keep indices, never addresses.

#include <Engine/Templates/StaticArray.h>
#include <Engine/Templates/StaticStackArray.h>

// Exported for tools that want to check pools; no operation of the template reads it.
ENGINE_API extern BOOL _bAllocationArrayParanoiaCheck;

template<class Type>
class CAllocationArray : public CStaticArray<Type> {
public:
  CStaticStackArray<INDEX> aa_aiFree;   // indices of the free elements
  INDEX aa_ctStep;                      // elements added to the pool per growth

  CAllocationArray(void);               // empty pool, steps 256
  ~CAllocationArray(void) {}            // the free stack, then the pool (members before base)

  inline INDEX AllocateIndex(void);     // index of a free element; grows the pool when none is
  inline void FreeIndex(INDEX iIndex);  // gives an index back; the element is not touched
  inline void Clear(void);              // empties pool and free stack, steps kept
};

template<class Type>
inline CAllocationArray<Type>::CAllocationArray(void)
  : aa_ctStep(256)
{
}

template<class Type>
inline INDEX CAllocationArray<Type>::AllocateIndex(void)
{
  if (aa_aiFree.Count() == 0) {
    const INDEX ctOld = this->Count();
    this->Expand(ctOld + aa_ctStep);
    // ascending, so that the highest new index is on top and goes out first
    INDEX *piFree = &aa_aiFree.Push(aa_ctStep);
    for (INDEX i = 0; i < aa_ctStep; i++) {
      piFree[i] = ctOld + i;
    }
  }
  return aa_aiFree.Pop();
}

template<class Type>
inline void CAllocationArray<Type>::FreeIndex(INDEX iIndex)
{
  aa_aiFree.Push() = iIndex;
}

template<class Type>
inline void CAllocationArray<Type>::Clear(void)
{
  CStaticArray<Type>::Clear();
  aa_aiFree.Clear();
}
