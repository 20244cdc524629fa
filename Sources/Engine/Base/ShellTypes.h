#pragma once
// Types of shell symbols. Records live in one pool and refer to one another by index:
// the pool moves when it grows, so no pointer to a record is ever kept.

#include <Engine/Base/Types.h>
#include <Engine/Templates/AllocationArray.h>

enum ShellTypeType {
  STT_ILLEGAL  = 0,   // a freshly allocated record
  STT_POINTER  = 1,
  STT_FUNCTION = 2,
  STT_ARRAY    = 3,
  STT_VOID     = 4,
  STT_INDEX    = 5,
  STT_FLOAT    = 6,
  STT_STRING   = 7,
};

// Seven 32-bit words; an argument record is an ordinary type chained into its function.
struct ShellType {
  INDEX st_sttType;        // a ShellTypeType
  INDEX st_ctArraySize;    // elements of an array, -1 otherwise
  INDEX st_istBaseType;    // pointed-to, element or result type, -1 otherwise
  INDEX st_istLastArgument;
  INDEX st_istFirstArgument;
  INDEX st_istPrevArgument;
  INDEX st_istNextArgument;
};

ENGINE_API extern CAllocationArray<ShellType> _shell_ast;  // the type table
ENGINE_API extern INDEX _shell_istUndeclared;             // marks symbols known only by name

ENGINE_API INDEX ShellTypeNew(void);                                 // record of kind 0, all links -1
ENGINE_API INDEX ShellTypeNewVoid(void);                             // kind void
ENGINE_API INDEX ShellTypeNewIndex(void);                            // kind INDEX
ENGINE_API INDEX ShellTypeNewFloat(void);                            // kind FLOAT
ENGINE_API INDEX ShellTypeNewString(void);                           // kind CTString
ENGINE_API INDEX ShellTypeNewByType(ShellTypeType stt);              // INDEX, FLOAT, CTString, else void
ENGINE_API INDEX ShellTypeNewPointer(INDEX istBaseType);             // pointer to the base type
ENGINE_API INDEX ShellTypeNewArray(INDEX istBaseType, INDEX ctSize); // array of ctSize elements
ENGINE_API INDEX ShellTypeNewFunction(INDEX istReturnType);          // function with no arguments yet
ENGINE_API void  ShellTypeAddFunctionArgument(INDEX istFunction, INDEX istArgument); // append an argument
ENGINE_API INDEX ShellTypeMakeDuplicate(INDEX istOriginal);          // deep copy
ENGINE_API BOOL  ShellTypeIsSame(INDEX ist1, INDEX ist2);            // structural equality
ENGINE_API void  ShellTypeDelete(INDEX istToDelete);                 // free a record and all below it
ENGINE_API BOOL  ShellTypeIsPointer(INDEX ist);                      // kind is pointer
ENGINE_API BOOL  ShellTypeIsArray(INDEX ist);                        // kind is array
ENGINE_API BOOL  ShellTypeIsIntegral(INDEX ist);                     // kind is INDEX
