/*
 * Makes, joins, copies, compares and frees the records that describe shell types. A composite type
 * is a tree: the base index leads to the element, pointed-to or result type, and a function also
 * holds both ends of a doubly linked argument chain. Indices given to the creating functions are
 * stored, not copied, and ShellTypeDelete frees all it reaches, so two types must not share a
 * record; ShellTypeMakeDuplicate gives a second owner its own tree.
 */
#include <Engine/Base/ShellTypes.h>

CAllocationArray<ShellType> _shell_ast;
INDEX _shell_istUndeclared = -1;

INDEX ShellTypeNew(void)
{
  INDEX ist = _shell_ast.AllocateIndex();
  // This reference is good only because nothing is allocated while it is in use.
  ShellType &st = _shell_ast[ist];
  st.st_sttType = STT_ILLEGAL;
  st.st_ctArraySize = -1;
  st.st_istBaseType = -1;
  st.st_istLastArgument = -1;
  st.st_istFirstArgument = -1;
  st.st_istPrevArgument = -1;
  st.st_istNextArgument = -1;
  return ist;
}

static INDEX NewOfKind(ShellTypeType stt)
{
  INDEX ist = ShellTypeNew();
  _shell_ast[ist].st_sttType = stt;
  return ist;
}

INDEX ShellTypeNewVoid(void)   { return NewOfKind(STT_VOID); }
INDEX ShellTypeNewIndex(void)  { return NewOfKind(STT_INDEX); }
INDEX ShellTypeNewFloat(void)  { return NewOfKind(STT_FLOAT); }
INDEX ShellTypeNewString(void) { return NewOfKind(STT_STRING); }

INDEX ShellTypeNewByType(ShellTypeType stt)
{
  switch (stt) {
  case STT_INDEX:  return ShellTypeNewIndex();
  case STT_FLOAT:  return ShellTypeNewFloat();
  case STT_STRING: return ShellTypeNewString();
  // Pointers, functions and arrays also end up here as void, since a kind alone does not tell
  // their base type.
  default:         return ShellTypeNewVoid();
  }
}

INDEX ShellTypeNewPointer(INDEX istBaseType)
{
  INDEX ist = NewOfKind(STT_POINTER);
  _shell_ast[ist].st_istBaseType = istBaseType;
  return ist;
}

INDEX ShellTypeNewArray(INDEX istBaseType, INDEX ctSize)
{
  INDEX ist = NewOfKind(STT_ARRAY);
  _shell_ast[ist].st_istBaseType = istBaseType;
  _shell_ast[ist].st_ctArraySize = ctSize;
  return ist;
}

INDEX ShellTypeNewFunction(INDEX istReturnType)
{
  INDEX ist = NewOfKind(STT_FUNCTION);
  _shell_ast[ist].st_istBaseType = istReturnType;
  return ist;
}

// The argument's own links are overwritten, so it must not be in another chain. Adding b after a
// sets a's next to b, b's previous to a and the function's last to b; a first argument gets -1 as
// its previous.
void ShellTypeAddFunctionArgument(INDEX istFunction, INDEX istArgument)
{
  INDEX istLast = _shell_ast[istFunction].st_istLastArgument;
  if (istLast == -1) {
    _shell_ast[istFunction].st_istFirstArgument = istArgument;
  } else {
    _shell_ast[istLast].st_istNextArgument = istArgument;
  }
  _shell_ast[istArgument].st_istPrevArgument = istLast;
  _shell_ast[istArgument].st_istNextArgument = -1;
  _shell_ast[istFunction].st_istLastArgument = istArgument;
}

INDEX ShellTypeMakeDuplicate(INDEX istOriginal)
{
  // every ShellTypeNew may move the table: copy words out before allocating
  INDEX istNew = ShellTypeNew();
  // The neighbour links of the original are not carried over: a copied argument stands alone until
  // it is added to the new function.
  const ShellType stOrig = _shell_ast[istOriginal];
  _shell_ast[istNew].st_sttType = stOrig.st_sttType;
  switch (stOrig.st_sttType) {
  case STT_ARRAY: {
    _shell_ast[istNew].st_ctArraySize = stOrig.st_ctArraySize;
    INDEX istBase = ShellTypeMakeDuplicate(stOrig.st_istBaseType);
    _shell_ast[istNew].st_istBaseType = istBase;
    break; }
  case STT_POINTER: {
    INDEX istBase = ShellTypeMakeDuplicate(stOrig.st_istBaseType);
    _shell_ast[istNew].st_istBaseType = istBase;
    break; }
  case STT_FUNCTION: {
    INDEX istBase = ShellTypeMakeDuplicate(stOrig.st_istBaseType);
    _shell_ast[istNew].st_istBaseType = istBase;
    for (INDEX istArg = stOrig.st_istFirstArgument; istArg != -1;
         istArg = _shell_ast[istArg].st_istNextArgument) {
      INDEX istArgCopy = ShellTypeMakeDuplicate(istArg);
      ShellTypeAddFunctionArgument(istNew, istArgCopy);
    }
    break; }
  default:
    break;
  }
  return istNew;
}

// An argument is compared with the arguments before it, and a call may have any number of
// them: the walk along that chain is a loop, so only nested types (a pointer's base, a
// function's return type) take a level of recursion.
BOOL ShellTypeIsSame(INDEX ist1, INDEX ist2)
{
  for (;;) {
    if (ist1 == -1 && ist2 == -1) return TRUE;
    if (ist1 == -1 || ist2 == -1) return FALSE;
    const ShellType st1 = _shell_ast[ist1];
    const ShellType st2 = _shell_ast[ist2];
    if (st1.st_sttType != st2.st_sttType || st1.st_ctArraySize != st2.st_ctArraySize
     || !ShellTypeIsSame(st1.st_istBaseType, st2.st_istBaseType)
     || !ShellTypeIsSame(st1.st_istLastArgument, st2.st_istLastArgument)) {
      return FALSE;
    }
    // Arguments are matched from the last backwards. For (INDEX, FLOAT) against (FLOAT) the two
    // FLOATs agree, then INDEX meets -1 and the answer is FALSE.
    ist1 = st1.st_istPrevArgument;
    ist2 = st2.st_istPrevArgument;
  }
}

// Deleting an argument deletes the arguments before it, in a loop for the same reason.
void ShellTypeDelete(INDEX istToDelete)
{
  while (istToDelete != -1) {
    // The links are read from a copy, as the record is already freed when the loop moves to the
    // previous argument. A function enters its chain at the last argument, so the walk back
    // reaches the whole chain.
    const ShellType st = _shell_ast[istToDelete];
    if (st.st_istBaseType != -1)     ShellTypeDelete(st.st_istBaseType);
    if (st.st_istLastArgument != -1) ShellTypeDelete(st.st_istLastArgument);
    _shell_ast.FreeIndex(istToDelete);
    istToDelete = st.st_istPrevArgument;
  }
}

// These three index the table directly, so unlike ShellTypeIsSame they must not be given -1.
BOOL ShellTypeIsPointer(INDEX ist)  { return _shell_ast[ist].st_sttType == STT_POINTER; }
BOOL ShellTypeIsArray(INDEX ist)    { return _shell_ast[ist].st_sttType == STT_ARRAY; }
BOOL ShellTypeIsIntegral(INDEX ist) { return _shell_ast[ist].st_sttType == STT_INDEX; }
