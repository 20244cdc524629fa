// Calls of engine functions from shell text. A function's parameters are fixed only by its
// shell declaration, so every signature a call may take (up to five INDEX, FLOAT and CTString
// arguments, any result) has a thunk here that unpacks the 32-bit argument words into a
// properly typed C++ call.

#include <Engine/Base/Shell_internal.h>
#include <Engine/Base/ShellCode.h>

#include <cstring>
#include <utility>

namespace {

// One argument word of each kind: INDEX and FLOAT by value, CTString as the index of the
// temporary copy, which the function receives by reference.
template<class Arg> struct ArgWord;
template<> struct ArgWord<INDEX> {
  static INDEX Get(ULONG ul) { INDEX i; memcpy(&i, &ul, 4); return i; }
};
template<> struct ArgWord<FLOAT> {
  static FLOAT Get(ULONG ul) { FLOAT f; memcpy(&f, &ul, 4); return f; }
};
template<> struct ArgWord<const CTString &> {
  static const CTString &Get(ULONG ul) { return _shell_astrTempStrings[(INDEX)ul]; }
};

template<class Ret> struct Result;
template<> struct Result<void> {
  template<class Call> static void Take(Call call, value &val) { call(); val.sttType = STT_VOID; }
};
template<> struct Result<INDEX> {
  template<class Call> static void Take(Call call, value &val) { val.iIndex = call(); val.sttType = STT_INDEX; }
};
template<> struct Result<FLOAT> {
  template<class Call> static void Take(Call call, value &val) { val.fFloat = call(); val.sttType = STT_FLOAT; }
};
template<> struct Result<CTString> {
  template<class Call> static void Take(Call call, value &val) {
    val.strString = ShellNewTempString(call());
    val.sttType = STT_STRING;
  }
};

template<class Ret, class... Args> struct Thunk {
  template<size_t... i>
  static void Invoke(void *pvFunction, const ULONG *pulArgs, value &val, std::index_sequence<i...>)
  {
    Ret (*pFunction)(Args...) = (Ret (*)(Args...))pvFunction;
    Result<Ret>::Take([&]() { return pFunction(ArgWord<Args>::Get(pulArgs[i])...); }, val);
  }
  static void Call(void *pvFunction, const ULONG *pulArgs, value &val)
  {
    Invoke(pvFunction, pulArgs, val, std::index_sequence_for<Args...>{});
  }
};

typedef const CTString &S;

// Every signature of up to five arguments has its thunk, at an index made from its kinds: the
// result kind picks a block, the count of arguments a part of it (the 3^k signatures of each
// shorter count come first) and the arguments a base-3 number, the first argument its highest
// digit (INDEX 0, FLOAT 1, CTString 2).
const INDEX ctMaxArguments = SHELL_MAX_CALL_ARGUMENT_BYTES / 4;
const INDEX ctSignaturesPerResult = (243 * 3 - 1) / 2;   // 3^0 + 3^1 + ... + 3^5

constexpr INDEX FirstOfCount(INDEX ctArgs)
{
  INDEX iPower = 1;
  for (INDEX i = 0; i < ctArgs; i++) iPower *= 3;
  return (iPower - 1) / 2;
}

template<class Ret, class... Args> struct FillThunks {
  static void Fill(ShellCallThunk *apThunks, INDEX iNumber)
  {
    constexpr INDEX ctArgs = sizeof...(Args);
    apThunks[FirstOfCount(ctArgs) + iNumber] = &Thunk<Ret, Args...>::Call;
    if constexpr (ctArgs < ctMaxArguments) {
      FillThunks<Ret, Args..., INDEX>::Fill(apThunks, iNumber * 3 + 0);
      FillThunks<Ret, Args..., FLOAT>::Fill(apThunks, iNumber * 3 + 1);
      FillThunks<Ret, Args..., S>::Fill(apThunks, iNumber * 3 + 2);
    }
  }
};

struct ThunkTable {
  ShellCallThunk apThunks[4][ctSignaturesPerResult];
  ThunkTable(void)
  {
    FillThunks<void>::Fill(apThunks[0], 0);
    FillThunks<INDEX>::Fill(apThunks[1], 0);
    FillThunks<FLOAT>::Fill(apThunks[2], 0);
    FillThunks<CTString>::Fill(apThunks[3], 0);
  }
};

// The result kind's block, or -1 for a kind no function returns.
INDEX ResultBlock(INDEX stt)
{
  switch (stt) {
  case STT_VOID:   return 0;
  case STT_INDEX:  return 1;
  case STT_FLOAT:  return 2;
  case STT_STRING: return 3;
  default:         return -1;
  }
}

// The digit of an argument kind, or -1 for a kind no argument passes.
INDEX ArgumentDigit(INDEX stt)
{
  switch (stt) {
  case STT_INDEX:  return 0;
  case STT_FLOAT:  return 1;
  case STT_STRING: return 2;
  default:         return -1;
  }
}

} // namespace

ShellCallThunk ShellFindCallThunk(INDEX istFunctionType)
{
  static const ThunkTable tt;
  const ShellType stFunction = _shell_ast[istFunctionType];
  const INDEX iBlock = ResultBlock(_shell_ast[stFunction.st_istBaseType].st_sttType);
  if (iBlock < 0) return NULL;
  INDEX ctArgs = 0;
  INDEX iNumber = 0;
  for (INDEX ist = stFunction.st_istFirstArgument; ist != -1; ist = _shell_ast[ist].st_istNextArgument) {
    const INDEX stt = _shell_ast[ist].st_sttType;
    // a lone void argument is the empty parameter list
    if (stt == STT_VOID && ctArgs == 0 && _shell_ast[ist].st_istNextArgument == -1) break;
    const INDEX iDigit = ArgumentDigit(stt);
    if (iDigit < 0 || ctArgs >= ctMaxArguments) return NULL;
    iNumber = iNumber * 3 + iDigit;
    ctArgs++;
  }
  return tt.apThunks[iBlock][FirstOfCount(ctArgs) + iNumber];
}
