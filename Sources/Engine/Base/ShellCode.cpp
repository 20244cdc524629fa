// The code that the grammar's actions call. Errors never stop a statement: each is reported
// and replaced by a fixed substitute value (-666 for numbers, void) so the statement completes.

#include <Engine/Base/ShellCode.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Memory.h>
#include "ShellParser.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Carries out the expressions, calls, assignments, branches and declarations of shell text.
// Results travel as value structs whose strString is only a pointer, either to a variable's own
// text or to a temporary in _shell_astrTempStrings, so temporaries must outlive the values that
// point at them. Call arguments are collected one by one as 32-bit words on _ubStack, together
// with a function type describing them, and ShellCall checks that type, runs the thunk and gives
// both back. The branch functions work in sequence through the shared flags _bExecNextBlock and
// _bExecNextElse. The declaring functions all go through Declaration and delete the type they were
// handed.
UBYTE _ubStack[SHELL_ARGUMENT_STACK_SIZE];
// Byte offset of the first free place in _ubStack. It moves in steps of 4, up in PushExpression
// and down in ShellCall.
INDEX _iStack = 0;
FLOAT fDummy = -666.0f;

static const char *SymbolName(const CShellSymbol &ss) { return ss.ss_strName.str_String; }

static INDEX TypeKind(INDEX ist) { return _shell_ast[ist].st_sttType; }

// The other value makers start from this one, so every field is set whatever the kind and a struct
// copy never reads an uninitialised member.
static value ValueVoid(void)
{
  value val;
  val.sttType = STT_VOID;
  val.fFloat = 0;
  val.iIndex = 0;
  val.strString = "";
  return val;
}

static value ValueIndex(INDEX i)
{
  value val = ValueVoid();
  val.sttType = STT_INDEX;
  val.iIndex = i;
  return val;
}

static value ValueFloat(FLOAT f)
{
  value val = ValueVoid();
  val.sttType = STT_FLOAT;
  val.fFloat = f;
  return val;
}

// Keeps the pointer without copying the text. The caller has to pass text that lives as long as
// the value: a temporary, a variable's buffer or a literal.
static value ValueString(const char *str)
{
  value val = ValueVoid();
  val.sttType = STT_STRING;
  val.strString = str;
  return val;
}

// The returned pointer is the buffer of the pushed slot itself, not of the argument, so it stays
// usable after str is gone and until the slot is dropped or changed.
const char *ShellNewTempString(const CTString &str)
{
  CTString &strTemp = _shell_astrTempStrings.Push();
  strTemp = str;
  return strTemp.str_String;
}

// Whether the value's text is the newest temporary, the one an operation may use up.
static BOOL IsNewestTemp(const value &val)
{
  const INDEX ct = _shell_astrTempStrings.Count();
  // Compares addresses, not characters: a variable that happens to hold the same text as the
  // newest temporary must not cause that temporary to be dropped.
  return val.sttType == STT_STRING && ct > 0 && val.strString == _shell_astrTempStrings[ct - 1].str_String;
}

// Needs at least one temporary. The slot is emptied first because lowering the count by itself
// would leave the old text held by the unused slot.
static void DropNewestTemp(void)
{
  _shell_astrTempStrings[_shell_astrTempStrings.Count() - 1] = CTString("");
  _shell_astrTempStrings.dsa_ctUsed--;
}

// The operands of a join are used up by it: temporaries are made and consumed in the order
// of evaluation, so those of the operands are the newest ones (a token read ahead may be
// newer; then nothing is taken). The left operand's temporary grows in place, and a chain of
// joins keeps one temporary instead of a copy of every step: memory linear in the text.
static value JoinedStrings(const value &val1, const value &val2)
{
  if (IsNewestTemp(val2)) {
    const INDEX ct = _shell_astrTempStrings.Count();
    // Both operands must be the two newest temporaries, in order. With "ab" and "cd" the first
    // buffer grows to 2 + 2 + 1 = 5 bytes, "cd" and its terminator are copied to offset 2, and the
    // second slot is dropped.
    if (ct > 1 && val1.strString == _shell_astrTempStrings[ct - 2].str_String) {
      CTString &strFirst = _shell_astrTempStrings[ct - 2];
      const size_t ctFirst = strlen(strFirst.str_String), ctSecond = strlen(val2.strString);
      // Growing may move the buffer, so val1.strString must not be used from here on; the result
      // is taken from strFirst again.
      GrowMemory((void **)&strFirst.str_String, (INDEX)(ctFirst + ctSecond + 1));
      memcpy(strFirst.str_String + ctFirst, val2.strString, ctSecond + 1);
      DropNewestTemp();
      return ValueString(strFirst.str_String);
    }
  }
  // The joined text is built before anything is dropped, since the operands may point into the
  // very slots that go. val2 is tested first because it was made later; only once it is gone can
  // val1 be the newest.
  const CTString strJoined = CTString(val1.strString) + CTString(val2.strString);
  if (IsNewestTemp(val2)) {
    DropNewestTemp();
  }
  if (IsNewestTemp(val1)) {
    DropNewestTemp();
  }
  return ValueString(ShellNewTempString(strJoined));
}

// A statement's value has been printed or copied where it is stored: its temporary goes, so
// that a script of many statements keeps no copy of every value it made.
void ShellEndStatement(const value &val)
{
  if (IsNewestTemp(val)) {
    DropNewestTemp();
  }
}

// INDEX arithmetic wraps around in 32 bits, as the language promises.
static INDEX WrapAdd(INDEX a, INDEX b) { return (INDEX)((ULONG)a + (ULONG)b); }
// Unsigned arithmetic is used because signed overflow is undefined in C++. 0 - (-2147483648) comes
// back as -2147483648, which is what ShellNegate gives for the smallest INDEX.
static INDEX WrapSub(INDEX a, INDEX b) { return (INDEX)((ULONG)a - (ULONG)b); }
static INDEX WrapMul(INDEX a, INDEX b) { return (INDEX)((ULONG)a * (ULONG)b); }

// A FLOAT that no INDEX can hold (NaN included) becomes the smallest INDEX.
static INDEX FloatToIndex(FLOAT f)
{
  // The test is written as a negated range so that NaN, which fails both comparisons, is caught
  // too. The upper bound is exclusive because 2147483648 is exact as a FLOAT while 2147483647 is
  // not.
  if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT_MIN;
  return (INDEX)f;
}

// Returns the bytes pushed, 4 or, for a kind that can't be passed, 0. It doesn't check for room;
// PushArgument does that first. Text is copied to a new temporary and the slot's index is pushed,
// since a pointer need not fit in 32 bits; the thunk turns the index back into a CTString
// reference.
INDEX PushExpression(const value &val)
{
  ULONG ulWord;
  switch (val.sttType) {
  case STT_INDEX: memcpy(&ulWord, &val.iIndex, 4); break;
  case STT_FLOAT: memcpy(&ulWord, &val.fFloat, 4); break;
  case STT_STRING:
    ShellNewTempString(CTString(val.strString));
    ulWord = (ULONG)(_shell_astrTempStrings.Count() - 1);
    break;
  default:
    return 0;
  }
  memcpy(_ubStack + _iStack, &ulWord, 4);
  _iStack += 4;
  return 4;
}

// No conversion takes place, so an INDEX and a FLOAT don't match, and neither do two void values.
// On failure both kinds become 0, so callers that go on to test the kind find none of their cases
// and reach their substitute value.
BOOL MatchTypes(value &val1, value &val2)
{
  if (val1.sttType == val2.sttType
   && (val1.sttType == STT_INDEX || val1.sttType == STT_FLOAT || val1.sttType == STT_STRING)) {
    return TRUE;
  }
  val1.sttType = 0;
  val2.sttType = 0;
  _pShell->ErrorF("Type mismatch");
  return FALSE;
}

void DoComparison(value &valResult, value val1, value val2, char chOp)
{
  // Set before the types are checked, so that a mismatch still leaves a valid INDEX 0. The
  // operands are parameters by value, hence neither this line nor MatchTypes alters the caller's
  // own operands.
  valResult = ValueIndex(0);
  if (!MatchTypes(val1, val2)) return;
  int iCompare = 0;     // -1, 0 or 1; for FLOAT a NaN makes every order test false
  BOOL bUnordered = FALSE;
  switch (val1.sttType) {
  case STT_INDEX:
    iCompare = (val1.iIndex > val2.iIndex) - (val1.iIndex < val2.iIndex);
    break;
  case STT_FLOAT:
    if (std::isnan(val1.fFloat) || std::isnan(val2.fFloat)) bUnordered = TRUE;
    else iCompare = (val1.fFloat > val2.fFloat) - (val1.fFloat < val2.fFloat);
    break;
  case STT_STRING: {
    // Case is ignored, so "Abc" equals "abc". Only the sign of the result has a meaning, which is
    // why it is reduced to -1, 0 or 1.
    int i = strcasecmp(val1.strString, val2.strString);
    iCompare = (i > 0) - (i < 0);
    break; }
  }
  BOOL bResult = FALSE;
  if (bUnordered) {
    // NaN differs from every number, itself included, so "not equal" is the one test that holds.
    bResult = (chOp == '!');
  } else {
    switch (chOp) {
    case '!': bResult = iCompare != 0; break;
    case '<': bResult = iCompare < 0; break;
    case '=': bResult = iCompare == 0; break;
    case '>': bResult = iCompare > 0; break;
    case '{': bResult = iCompare <= 0; break;
    case '}': bResult = iCompare >= 0; break;
    default:  bResult = FALSE; break;
    }
  }
  valResult.iIndex = bResult ? 1 : 0;
}

static const char *OperatorText(int iOperator)
{
  switch (iOperator) {
  case '&': return "&";
  case '^': return "^";
  case '|': return "|";
  case '%': return "%";
  case LOGAND: return "&&";
  case LOGOR: return "||";
  default: return "?";
  }
}

value ShellBinary(int iOperator, value val1, value val2)
{
  // May set both kinds to 0, so stt is read only afterwards. The numbers copied below are
  // meaningful only for the kind that stt names.
  BOOL bMatch = MatchTypes(val1, val2);
  INDEX stt = bMatch ? val1.sttType : 0;
  INDEX i1 = val1.iIndex, i2 = val2.iIndex;
  FLOAT f1 = val1.fFloat, f2 = val2.fFloat;

  switch (iOperator) {
  case SHL:
  case SHR:
    if (stt == STT_INDEX) {
      // Shifting by 32 or more, or by a negative count, is undefined in C++, so only the low five
      // bits count: 33 shifts by 1 and -1 shifts by 31.
      INDEX ctShift = i2 & 31;
      if (iOperator == SHL) return ValueIndex((INDEX)((ULONG)i1 << ctShift));
      // arithmetic shift: the sign bit is copied in
      return ValueIndex(i1 >= 0 ? (i1 >> ctShift) : ~((~i1) >> ctShift));
    }
    _pShell->ErrorF(iOperator == SHL ? "Wrong arguments for '<<'" : "Wrong arguments for '>>'");
    return ValueIndex(-666);

  case '&': case '^': case '|': case LOGAND: case LOGOR: case '%':
    if (stt == STT_FLOAT) {
      _pShell->ErrorF("'%s' is illegal for FLOAT values", OperatorText(iOperator));
      return ValueFloat(f1);
    }
    if (stt != STT_INDEX) return ValueFloat(-666.0f);
    switch (iOperator) {
    case '&': return ValueIndex(i1 & i2);
    case '^': return ValueIndex(i1 ^ i2);
    case '|': return ValueIndex(i1 | i2);
    // Both operands were already evaluated when this is reached, so a call on the right side has
    // run even if the left side is 0. The result is 0 or 1, not one of the operands.
    case LOGAND: return ValueIndex((i1 != 0 && i2 != 0) ? 1 : 0);
    case LOGOR:  return ValueIndex((i1 != 0 || i2 != 0) ? 1 : 0);
    default:
      if (i2 == 0) {
        _pShell->ErrorF("Division by zero!\n");
        return ValueIndex(0);
      }
      if (i2 == -1) return ValueIndex(0);   // also for the smallest INDEX, whose quotient overflows
      return ValueIndex(i1 % i2);
    }

  case '+':
    if (stt == STT_INDEX) return ValueIndex(WrapAdd(i1, i2));
    if (stt == STT_FLOAT) return ValueFloat(f1 + f2);
    if (stt == STT_STRING) {
      return JoinedStrings(val1, val2);
    }
    return ValueFloat(-666.0f);

  case '-':
  case '*':
    if (stt == STT_INDEX) return ValueIndex(iOperator == '-' ? WrapSub(i1, i2) : WrapMul(i1, i2));
    if (stt == STT_FLOAT) return ValueFloat(iOperator == '-' ? f1 - f2 : f1 * f2);
    return ValueFloat(-666.0f);

  case '/':
    if (stt == STT_INDEX) {
      if (i2 == 0) {
        _pShell->ErrorF("Division by zero!\n");
        return ValueIndex(0);
      }
      // The quotient 2147483648 doesn't fit in an INDEX and the division would be undefined, so
      // the wrapped result is returned, in line with the other INDEX arithmetic.
      if (i1 == INT_MIN && i2 == -1) return ValueIndex(INT_MIN);
      return ValueIndex(i1 / i2);
    }
    if (stt == STT_FLOAT) return ValueFloat(f1 / f2);
    return ValueFloat(-666.0f);
  }
  return ValueFloat(-666.0f);
}

value ShellNegate(value val)
{
  if (val.sttType == STT_INDEX) return ValueIndex(WrapSub(0, val.iIndex));
  if (val.sttType == STT_FLOAT) return ValueFloat(-val.fFloat);
  return ValueFloat(-666.0f);
}

value ShellUnaryPlus(value val)
{
  if (val.sttType == STT_INDEX || val.sttType == STT_FLOAT) return val;
  return ValueFloat(-666.0f);
}

value ShellNot(value val)
{
  if (val.sttType == STT_INDEX) return ValueIndex(val.iIndex == 0 ? 1 : 0);
  if (val.sttType == STT_FLOAT) {
    _pShell->ErrorF("'!' is illegal for FLOAT values");
    return val;
  }
  return ValueFloat(-666.0f);
}

value ShellCastToFloat(value val)
{
  switch (val.sttType) {
  case STT_INDEX:  return ValueFloat((FLOAT)val.iIndex);
  // atof reads the leading number and ignores the rest: "12abc" gives 12, and text without a
  // number gives 0 with no error.
  case STT_STRING: return ValueFloat((FLOAT)atof(val.strString));
  case STT_FLOAT:  return val;
  }
  _pShell->ErrorF("Cannot convert to FLOAT");
  return ValueVoid();
}

value ShellCastToIndex(value val)
{
  switch (val.sttType) {
  case STT_INDEX:  return val;
  // Base 10 only, so "0x10" stops at the x and gives 0. The result is cut to its low 32 bits:
  // where long has 64 bits, "4294967297" becomes 1.
  case STT_STRING: return ValueIndex((INDEX)(ULONG)(unsigned long)strtol(val.strString, NULL, 10));
  case STT_FLOAT:  return ValueIndex(FloatToIndex(val.fFloat));
  }
  _pShell->ErrorF("Cannot convert to INDEX");
  return ValueVoid();
}

value ShellCastToString(value val)
{
  CTString str;
  switch (val.sttType) {
  case STT_INDEX:  str.PrintF("%d", val.iIndex); break;
  // %g keeps six significant digits: 1234567 becomes "1.23457e+06", so casting the text back need
  // not return the same number.
  case STT_FLOAT:  str.PrintF("%g", (double)val.fFloat); break;
  case STT_STRING: str = val.strString; break;
  default:
    _pShell->ErrorF("Cannot convert to CTString");
    return ValueVoid();
  }
  return ValueString(ShellNewTempString(str));
}

// Stands in for a target that couldn't be resolved. The void kind makes ShellReadLValue return
// void and keeps ShellAssign from storing, while the address still points at a real FLOAT. The
// symbol is kept for its flags, hooks and name.
static LValue DummyLValue(CShellSymbol &ss)
{
  fDummy = -666.0f;
  LValue lv;
  lv.lv_sttType = STT_VOID;
  lv.lv_pssSymbol = &ss;
  lv.lv_pvAddress = &fDummy;
  return lv;
}

LValue ShellLValue(CShellSymbol &ss)
{
  if (!ss.IsDeclared()) {
    _pShell->ErrorF("Identifier '%s' is not declared", SymbolName(ss));
    return DummyLValue(ss);
  }
  INDEX stt = TypeKind(ss.ss_istType);
  if (stt != STT_INDEX && stt != STT_FLOAT && stt != STT_STRING) {
    _pShell->ErrorF("'%s' doesn't have a value", SymbolName(ss));
    return DummyLValue(ss);
  }
  LValue lv;
  lv.lv_sttType = stt;
  lv.lv_pssSymbol = &ss;
  lv.lv_pvAddress = ss.ss_pvValue;
  return lv;
}

LValue ShellLValueElement(CShellSymbol &ss, value valIndex)
{
  // A subscript of another kind is reported and then treated as 0, so the remaining checks still
  // run with a defined number.
  INDEX iElement = 0;
  if (valIndex.sttType == STT_INDEX) {
    iElement = valIndex.iIndex;
  } else {
    _pShell->ErrorF("Array subscript is not integral");
  }
  if (ss.IsDeclared() && TypeKind(ss.ss_istType) == STT_ARRAY) {
    const ShellType stArray = _shell_ast[ss.ss_istType];
    INDEX sttElement = TypeKind(stArray.st_istBaseType);
    if (sttElement == STT_INDEX || sttElement == STT_FLOAT) {
      if (iElement >= 0 && iElement < stArray.st_ctArraySize) {
        LValue lv;
        lv.lv_sttType = sttElement;
        lv.lv_pssSymbol = &ss;
        // INDEX and FLOAT elements both take 4 bytes, so element 3 starts at byte 12. Another
        // element size would need a change here.
        lv.lv_pvAddress = (UBYTE *)ss.ss_pvValue + 4 * iElement;
        return lv;
      }
      _pShell->ErrorF("Array member out of range");
      return DummyLValue(ss);
    }
  }
  _pShell->ErrorF("'%s[]' doesn't have a value", SymbolName(ss));
  return DummyLValue(ss);
}

value ShellReadLValue(const LValue &lv)
{
  switch (lv.lv_sttType) {
  case STT_INDEX:  return ValueIndex(*(const INDEX *)lv.lv_pvAddress);
  case STT_FLOAT:  return ValueFloat(*(const FLOAT *)lv.lv_pvAddress);
  // Points at the variable's own buffer. It is therefore not a temporary and a join never uses it
  // up, but assigning to the variable may invalidate it.
  case STT_STRING: return ValueString(((const CTString *)lv.lv_pvAddress)->str_String);
  case STT_VOID:   return ValueVoid();
  }
  _pShell->ErrorF("'%s' is of wrong type", SymbolName(*lv.lv_pssSymbol));
  return ValueFloat(-666.0f);
}

// Every argument is one 32-bit word; nothing is pushed past the bytes a call may take or
// past the end of the stack (the call then reports too many arguments).
static void PushArgument(arguments &arg, const value &val)
{
  // No function can be called with that many: the call is refused, and the rest of a huge list
  // costs no records (the table grows a step at a time, copying itself).
  arg.ctArguments++;
  if (arg.ctArguments > SHELL_MAX_TYPED_ARGUMENTS) {
    arg.bOverflow = TRUE;
    return;
  }
  // The type is recorded before the value is known to be pushable, so the list that ShellCall
  // compares includes void values as well and a call with one is judged on what was really
  // written.
  INDEX istArg = ShellTypeNewByType((ShellTypeType)val.sttType);
  ShellTypeAddFunctionArgument(arg.istType, istArg);
  BOOL bPushable = val.sttType == STT_INDEX || val.sttType == STT_FLOAT || val.sttType == STT_STRING;
  if (!bPushable) return;
  // The limit is five words: with 20 bytes already counted a sixth would make 24. Only the word is
  // left out; its type has been recorded, so ShellCall can still compare the parameters before it
  // looks at bOverflow.
  if (arg.ctBytes + 4 > SHELL_MAX_CALL_ARGUMENT_BYTES || _iStack + 4 > SHELL_ARGUMENT_STACK_SIZE) {
    arg.bOverflow = TRUE;
    return;
  }
  arg.ctBytes += PushExpression(val);
}

// The arguments a function type declares.
static INDEX CountArguments(INDEX istFunction)
{
  INDEX ct = 0;
  for (INDEX ist = _shell_ast[istFunction].st_istFirstArgument; ist != -1;
       ist = _shell_ast[ist].st_istNextArgument) {
    ct++;
  }
  return ct;
}

static arguments NewArguments(void)
{
  arguments arg;
  // The void return type is a placeholder, replaced by ShellCall once the called symbol is known.
  // The function type belongs to the arguments record until ShellCall deletes it.
  INDEX istReturn = ShellTypeNewVoid();
  arg.istType = ShellTypeNewFunction(istReturn);
  arg.ctBytes = 0;
  arg.bOverflow = FALSE;
  arg.ctArguments = 0;
  return arg;
}

arguments ShellArgumentsEmpty(void)
{
  arguments arg = NewArguments();
  // An empty list is written as one void argument, the form a declared (void) list is compared
  // against. ctArguments and ctBytes stay 0.
  INDEX istVoid = ShellTypeNewVoid();
  ShellTypeAddFunctionArgument(arg.istType, istVoid);
  return arg;
}

arguments ShellArgumentsFirst(value val)
{
  arguments arg = NewArguments();
  PushArgument(arg, val);
  return arg;
}

arguments ShellArgumentsNext(arguments arg, value val)
{
  PushArgument(arg, val);
  return arg;
}

value ShellCall(CShellSymbol &ss, arguments arg)
{
  value valResult = ValueVoid();
  if (!ss.IsDeclared()) {
    _pShell->ErrorF("Identifier '%s' is not declared", SymbolName(ss));
  } else if (TypeKind(ss.ss_istType) != STT_FUNCTION || (ss.ss_ulFlags & SSF_HOOK)) {
    _pShell->ErrorF("Can't call '%s'", SymbolName(ss));
  } else {
    INDEX sttReturn = TypeKind(_shell_ast[ss.ss_istType].st_istBaseType);
    // The call text doesn't say what it expects back, so the symbol's own return kind is filled in
    // and the comparison below depends on the arguments alone.
    _shell_ast[_shell_ast[arg.istType].st_istBaseType].st_sttType = sttReturn;
    // Past the limit the argument types are no longer recorded, so only the counts can be
    // compared. If they agree, bOverflow is set and the call ends in the "too many arguments"
    // message instead.
    if (arg.ctArguments > SHELL_MAX_TYPED_ARGUMENTS ? CountArguments(ss.ss_istType) != arg.ctArguments
                                                    : !ShellTypeIsSame(ss.ss_istType, arg.istType)) {
      _pShell->ErrorF("Wrong parameters for '%s'", SymbolName(ss));
    } else if (arg.bOverflow || arg.ctBytes > SHELL_MAX_CALL_ARGUMENT_BYTES) {
      _pShell->ErrorF("Function '%s' has too many arguments!", SymbolName(ss));
    } else {
      ShellCallThunk pThunk = ShellFindCallThunk(ss.ss_istType);
      // A signature with a result or argument kind that the thunk table doesn't cover: the
      // function isn't called and the substitute is returned.
      if (pThunk == NULL) {
        valResult = ValueFloat(-666.0f);
      } else {
        ULONG aulArgs[SHELL_MAX_CALL_ARGUMENT_BYTES / 4];
        // The words of this call are the topmost ctBytes: with _iStack at 12 and 8 bytes of
        // arguments, bytes 4 to 11 are copied. The copy also gives the thunk properly aligned
        // words, which a byte array doesn't promise.
        memcpy(aulArgs, _ubStack + _iStack - arg.ctBytes, arg.ctBytes);
        pThunk(ss.ss_pvValue, aulArgs, valResult);
      }
    }
  }
  // Runs after errors as well. In f(1, g(2)) the word for 2 lies above the one for 1 and must be
  // gone before the result of g is pushed, or f would receive the wrong words.
  _iStack -= arg.ctBytes;
  ShellTypeDelete(arg.istType);
  return valResult;
}

void ShellPrintValue(const value &val)
{
  switch (val.sttType) {
  // The hexadecimal form shows the same 32 bits, so -1 prints as -1(0xFFFFFFFF).
  case STT_INDEX:  CPrintF("%d(0x%08X)\n", val.iIndex, (ULONG)val.iIndex); break;
  case STT_FLOAT:  CPrintF("%g\n", (double)val.fFloat); break;
  case STT_STRING: CPrintF("\"%s\"\n", val.strString); break;
  case STT_VOID:   break;
  default:         _pShell->ErrorF("Expression cannot be printed"); break;
  }
}

void ShellAssign(const LValue &lv, const value &val)
{
  CShellSymbol &ss = *lv.lv_pssSymbol;
  if (ss.ss_ulFlags & SSF_CONSTANT) {
    _pShell->ErrorF("Symbol '%s' is a constant", SymbolName(ss));
    return;
  }
  // Called before the store, so the old value is still at the address. Returning FALSE refuses the
  // change: nothing is written and the post function isn't called.
  if (ss.ss_pPreFunc != NULL && !ss.ss_pPreFunc(lv.lv_pvAddress)) return;

  // An INDEX is widened for a FLOAT target, but a FLOAT is not narrowed for an INDEX target; the
  // script has to cast it.
  if (lv.lv_sttType == STT_INDEX && val.sttType == STT_INDEX) {
    *(INDEX *)lv.lv_pvAddress = val.iIndex;
  } else if (lv.lv_sttType == STT_STRING && val.sttType == STT_STRING) {
    *(CTString *)lv.lv_pvAddress = CTString(val.strString);
  } else if (lv.lv_sttType == STT_FLOAT && val.sttType == STT_FLOAT) {
    *(FLOAT *)lv.lv_pvAddress = val.fFloat;
  } else if (lv.lv_sttType == STT_FLOAT && val.sttType == STT_INDEX) {
    *(FLOAT *)lv.lv_pvAddress = (FLOAT)val.iIndex;
  } else {
    _pShell->ErrorF("Cannot assign: different types");
  }
  if (ss.ss_pPostFunc != NULL) ss.ss_pPostFunc(lv.lv_pvAddress);
}

static INDEX ChooseBranch(const value &val)
{
  // NaN is unequal to 0 and so counts as true. A condition that is neither FLOAT nor INDEX is
  // reported and counts as false.
  if (val.sttType == STT_FLOAT) return val.fFloat != 0 ? 1 : 0;
  if (val.sttType == STT_INDEX) return val.iIndex != 0 ? 1 : 0;
  _pShell->ErrorF("If expression is not integral");
  return 0;
}

// The returned flag has to be handed to ShellEndBranch after the block. For if (0), else if (1),
// else: the first returns 0 and so allows the next, the second returns 1 and runs, which clears
// _bExecNextElse, and ShellBeginElse then turns the last block off.
INDEX ShellBeginIf(const value &val)
{
  _bExecNextBlock = 0;
  INDEX bChosen = ChooseBranch(val);
  _bExecNextBlock = bChosen;
  return bChosen;
}

INDEX ShellBeginElseIf(const value &val)
{
  _bExecNextBlock = 0;
  // The condition is looked at only while no branch has run, so a condition of the wrong kind
  // after a chosen branch isn't reported.
  if (_bExecNextElse) {
    INDEX bChosen = ChooseBranch(val);
    _bExecNextBlock = bChosen;
    return bChosen;
  }
  // an earlier branch ran: this one counts as chosen so no later branch runs
  _bExecNextElse = 0;
  return 1;
}

void ShellEndBranch(INDEX bChosen)
{
  _bExecNextElse = bChosen ? 0 : 1;
  _bExecNextBlock = 1;
}

void ShellBeginElse(void)
{
  _bExecNextBlock = _bExecNextElse;
}

void ShellEndElse(void)
{
  _bExecNextBlock = 1;
}

static void *NewExternStorage(INDEX stt)
{
  if (stt == STT_INDEX || stt == STT_FLOAT) {
    // INDEX and FLOAT variables share these 4-byte slots, and all bits zero reads as 0 in both.
    // Symbols keep the returned address, so the container must not move its items when more are
    // pushed.
    FLOAT &f = _shell_afExtFloats.Push();
    memset(&f, 0, sizeof(f));
    return &f;
  }
  if (stt == STT_STRING) {
    CTString &str = _shell_astrExtStrings.Push();
    str = "";
    return &str;
  }
  return NULL;
}

// A hook takes the address of the value that changes, which the shell declares as one INDEX.
static BOOL HasHookSignature(INDEX istType, INDEX sttReturn)
{
  if (TypeKind(istType) != STT_FUNCTION) return FALSE;
  const ShellType st = _shell_ast[istType];
  // First and last argument being the same record means that there is exactly one; -1 means there
  // is none.
  return TypeKind(st.st_istBaseType) == sttReturn && st.st_istFirstArgument != -1
      && st.st_istFirstArgument == st.st_istLastArgument && TypeKind(st.st_istFirstArgument) == STT_INDEX;
}

static void ReportHookSignature(CShellSymbol &ss, INDEX sttReturn)
{
  if (sttReturn == STT_INDEX) {
    _pShell->ErrorF("'%s' must return 'INDEX' and take 'INDEX' as input", SymbolName(ss));
  } else {
    _pShell->ErrorF("'%s' must return 'void' and take 'INDEX' as input", SymbolName(ss));
  }
}

BOOL Declaration(ULONG ulQualifiers, INDEX istType, CShellSymbol &ssNew,
                 ShellPreFunction pPreFunc, ShellPostFunction pPostFunc)
{
  // istType stays the caller's: a new symbol gets a duplicate, and the caller deletes its own.
  // Each return of FALSE comes before the first change to ssNew, so a refused declaration leaves
  // the symbol as it was.
  INDEX stt = TypeKind(istType);
  void *pvValue = _pvNextToDeclare;
  // a hook is called through the C++ type it was declared with: its text must say the same
  if (_sttNextHookReturn != STT_ILLEGAL) {
    if (!HasHookSignature(istType, _sttNextHookReturn)) {
      ReportHookSignature(ssNew, _sttNextHookReturn);
      return FALSE;
    }
    // The flag is stored with the symbol: ShellCall refuses to call such a function and
    // ShellHookFunction accepts no other.
    ulQualifiers |= SSF_HOOK;
  }
  // only variables of the three kinds have extern storage; a script run again (a server's, say)
  // declares its externs again, and they keep their storage
  if ((ulQualifiers & SSF_EXTERN) && (stt == STT_INDEX || stt == STT_FLOAT || stt == STT_STRING)) {
    pvValue = ssNew.ss_pvValue != NULL ? ssNew.ss_pvValue : NewExternStorage(stt);
  }
  if (pvValue == NULL) {
    _pShell->ErrorF("Only external declarations are supported");
    return FALSE;
  }

  // The XOR leaves the bits in which the old and new flags differ, so only a change of the
  // constant flag or, for functions, the hook flag is refused; other flags may differ.
  if (ssNew.IsDeclared()) {
    // a hook and a function a script calls have different C++ types
    if (!ShellTypeIsSame(ssNew.ss_istType, istType)
     || ((ssNew.ss_ulFlags ^ ulQualifiers) & SSF_CONSTANT)
     || (stt == STT_FUNCTION && ((ssNew.ss_ulFlags ^ ulQualifiers) & SSF_HOOK))) {
      _pShell->ErrorF("Symbol '%s' is already declared diferrently", SymbolName(ssNew));
      return FALSE;
    }
    // A script may have declared and set the variable before code supplies its address. The value
    // then sits in extern storage and is copied to the new address, since the symbol is about to
    // point there.
    switch (TypeKind(ssNew.ss_istType)) {
    case STT_INDEX:
    case STT_FLOAT:
      if (ssNew.ss_pvValue != NULL && ssNew.ss_pvValue != pvValue) memcpy(pvValue, ssNew.ss_pvValue, 4);
      break;
    case STT_STRING:
      if (ssNew.ss_pvValue != NULL && ssNew.ss_pvValue != pvValue) {
        *(CTString *)pvValue = *(const CTString *)ssNew.ss_pvValue;
      }
      break;
    case STT_FUNCTION:
    case STT_ARRAY:
      break;
    default:
      _pShell->ErrorF("'%s': old value couldn't be retained", SymbolName(ssNew));
      return FALSE;
    }
  } else {
    ssNew.ss_istType = ShellTypeMakeDuplicate(istType);
  }

  // a script that declares an existing variable again keeps the variable's storage
  if (!(ssNew.ss_pvValue != NULL && (ulQualifiers & SSF_EXTERN))) {
    ssNew.ss_pvValue = pvValue;
  }
  // Flags are only added, and a hook that is already set is kept, so declaring again with NULL
  // hooks doesn't remove the earlier ones.
  ssNew.ss_ulFlags |= ulQualifiers;
  if (ssNew.ss_pPreFunc == NULL)  ssNew.ss_pPreFunc = pPreFunc;
  if (ssNew.ss_pPostFunc == NULL) ssNew.ss_pPostFunc = pPostFunc;
  return TRUE;
}

void ShellDeclareVariable(ULONG ulFlags, INDEX istType, CShellSymbol &ss,
                          ShellPreFunction pPreFunc, ShellPostFunction pPostFunc)
{
  Declaration(ulFlags, istType, ss, pPreFunc, pPostFunc);
  ShellTypeDelete(istType);
}

void ShellDeclareFunction(ULONG ulFlags, INDEX istReturnType, CShellSymbol &ss, INDEX istFunction)
{
  // The return type must be linked in before Declaration, which compares and duplicates the
  // function type as a whole.
  _shell_ast[istFunction].st_istBaseType = istReturnType;
  Declaration(ulFlags, istFunction, ss, NULL, NULL);
  ShellTypeDelete(istFunction);
}

void ShellDeclareArray(ULONG ulFlags, INDEX istElementType, CShellSymbol &ss, value valSize)
{
  if (valSize.sttType != STT_INDEX) {
    // the size is unknown, so no storage can be trusted with it
    _pShell->ErrorF("Array size is not integral");
    ShellTypeDelete(istElementType);
    return;
  }
  INDEX istArray = ShellTypeNewArray(istElementType, valSize.iIndex);
  Declaration(ulFlags, istArray, ss, NULL, NULL);
  ShellTypeDelete(istArray);
}

void ShellDeclareWithInitializer(ULONG ulFlags, INDEX istType, CShellSymbol &ss, value val)
{
  // Read now because istType is deleted before the initializer is stored.
  INDEX stt = TypeKind(istType);
  BOOL bDeclared = Declaration(ulFlags, istType, ss, NULL, NULL);
  ShellTypeDelete(istType);
  if (!bDeclared) return;
  if (ss.ss_ulFlags & SSF_CONSTANT) {
    _pShell->ErrorF("Symbol '%s' is a constant", SymbolName(ss));
  }
  if (stt == STT_INDEX && val.sttType == STT_INDEX) {
    *(INDEX *)ss.ss_pvValue = val.iIndex;
  } else if (stt == STT_FLOAT && val.sttType == STT_FLOAT) {
    *(FLOAT *)ss.ss_pvValue = val.fFloat;
  } else if (stt == STT_FLOAT && val.sttType == STT_INDEX) {
    // Unlike ShellAssign, this widening is reported, but the converted value is still stored.
    _pShell->ErrorF("Warning: assigning INDEX to FLOAT!");
    *(FLOAT *)ss.ss_pvValue = (FLOAT)val.iIndex;
  } else if (stt == STT_STRING && val.sttType == STT_STRING) {
    *(CTString *)ss.ss_pvValue = CTString(val.strString);
  } else {
    // The declaration stands; only the value is left as it was.
    _pShell->ErrorF("Symbol '%s' and its initializer have different types", SymbolName(ss));
  }
}

// Returns the address for the caller to call through the matching hook type, or NULL after
// reporting why not. An undeclared symbol gets the signature message, and a function with the
// right signature but no hook flag gets its own.
void *ShellHookFunction(CShellSymbol &ss, INDEX sttReturn)
{
  if (ss.IsDeclared() && HasHookSignature(ss.ss_istType, sttReturn)) {
    // only a function declared as a hook has the C++ type a hook is called through
    if (ss.ss_ulFlags & SSF_HOOK) {
      return ss.ss_pvValue;
    }
    _pShell->ErrorF("'%s' is not declared as a change hook", SymbolName(ss));
    return NULL;
  }
  ReportHookSignature(ss, sttReturn);
  return NULL;
}
