// Calls of engine functions from shell text. A function's parameters are fixed only by its
// shell declaration, so each signature the engine and the game declare has a thunk here
// that unpacks the 32-bit argument words into a properly typed C++ call.

#include <Engine/Base/Shell_internal.h>

#include <cstring>
#include <utility>

namespace {

// One argument word of each kind: INDEX and FLOAT by value, CTString as the index of the
// temporary copy, which the function receives by reference.
template<class Arg> struct ArgWord;
template<> struct ArgWord<INDEX> {
  static const char chCode = 'I';
  static INDEX Get(ULONG ul) { INDEX i; memcpy(&i, &ul, 4); return i; }
};
template<> struct ArgWord<FLOAT> {
  static const char chCode = 'F';
  static FLOAT Get(ULONG ul) { FLOAT f; memcpy(&f, &ul, 4); return f; }
};
template<> struct ArgWord<const CTString &> {
  static const char chCode = 'S';
  static const CTString &Get(ULONG ul) { return _shell_astrTempStrings[(INDEX)ul]; }
};

template<class Ret> struct Result;
template<> struct Result<void> {
  static const char chCode = 'v';
  template<class Call> static void Take(Call call, value &val) { call(); val.sttType = STT_VOID; }
};
template<> struct Result<INDEX> {
  static const char chCode = 'I';
  template<class Call> static void Take(Call call, value &val) { val.iIndex = call(); val.sttType = STT_INDEX; }
};
template<> struct Result<FLOAT> {
  static const char chCode = 'F';
  template<class Call> static void Take(Call call, value &val) { val.fFloat = call(); val.sttType = STT_FLOAT; }
};
template<> struct Result<CTString> {
  static const char chCode = 'S';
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

struct ThunkEntry {
  char strSignature[8];     // result code, then one code per argument
  ShellCallThunk pThunk;
};

template<class Ret, class... Args> constexpr ThunkEntry Entry(void)
{
  return ThunkEntry{ { Result<Ret>::chCode, ArgWord<Args>::chCode..., 0 }, &Thunk<Ret, Args...>::Call };
}

typedef const CTString &S;

// Every result kind with up to three arguments of any kind, and the longer signatures
// that are declared.
#define ZE_ALL_ARGS(Ret) \
  Entry<Ret>(), \
  Entry<Ret, INDEX>(), Entry<Ret, FLOAT>(), Entry<Ret, S>(), \
  Entry<Ret, INDEX, INDEX>(), Entry<Ret, INDEX, FLOAT>(), Entry<Ret, INDEX, S>(), \
  Entry<Ret, FLOAT, INDEX>(), Entry<Ret, FLOAT, FLOAT>(), Entry<Ret, FLOAT, S>(), \
  Entry<Ret, S, INDEX>(), Entry<Ret, S, FLOAT>(), Entry<Ret, S, S>(), \
  Entry<Ret, INDEX, INDEX, INDEX>(), Entry<Ret, INDEX, INDEX, FLOAT>(), Entry<Ret, INDEX, INDEX, S>(), \
  Entry<Ret, INDEX, FLOAT, INDEX>(), Entry<Ret, INDEX, FLOAT, FLOAT>(), Entry<Ret, INDEX, FLOAT, S>(), \
  Entry<Ret, INDEX, S, INDEX>(), Entry<Ret, INDEX, S, FLOAT>(), Entry<Ret, INDEX, S, S>(), \
  Entry<Ret, FLOAT, INDEX, INDEX>(), Entry<Ret, FLOAT, INDEX, FLOAT>(), Entry<Ret, FLOAT, INDEX, S>(), \
  Entry<Ret, FLOAT, FLOAT, INDEX>(), Entry<Ret, FLOAT, FLOAT, FLOAT>(), Entry<Ret, FLOAT, FLOAT, S>(), \
  Entry<Ret, FLOAT, S, INDEX>(), Entry<Ret, FLOAT, S, FLOAT>(), Entry<Ret, FLOAT, S, S>(), \
  Entry<Ret, S, INDEX, INDEX>(), Entry<Ret, S, INDEX, FLOAT>(), Entry<Ret, S, INDEX, S>(), \
  Entry<Ret, S, FLOAT, INDEX>(), Entry<Ret, S, FLOAT, FLOAT>(), Entry<Ret, S, FLOAT, S>(), \
  Entry<Ret, S, S, INDEX>(), Entry<Ret, S, S, FLOAT>(), Entry<Ret, S, S, S>()

const ThunkEntry _ateThunks[] = {
  ZE_ALL_ARGS(void),
  ZE_ALL_ARGS(INDEX),
  ZE_ALL_ARGS(FLOAT),
  ZE_ALL_ARGS(CTString),
  Entry<INDEX, INDEX, INDEX, INDEX, INDEX>(),
  Entry<void, INDEX, INDEX, INDEX, INDEX>(),
  Entry<INDEX, INDEX, INDEX, INDEX, INDEX, INDEX>(),
  Entry<void, INDEX, INDEX, INDEX, INDEX, INDEX>(),
  Entry<void, S, S, S, S, S>(),
  Entry<void, FLOAT, FLOAT, FLOAT, FLOAT>(),
};

char KindCode(INDEX stt)
{
  switch (stt) {
  case STT_VOID:   return 'v';
  case STT_INDEX:  return 'I';
  case STT_FLOAT:  return 'F';
  case STT_STRING: return 'S';
  default:         return '?';
  }
}

} // namespace

ShellCallThunk ShellFindCallThunk(INDEX istFunctionType)
{
  char strSignature[8];
  const ShellType stFunction = _shell_ast[istFunctionType];
  strSignature[0] = KindCode(_shell_ast[stFunction.st_istBaseType].st_sttType);
  INDEX ctArgs = 0;
  for (INDEX ist = stFunction.st_istFirstArgument; ist != -1; ist = _shell_ast[ist].st_istNextArgument) {
    if (ctArgs >= 6) return NULL;
    strSignature[1 + ctArgs++] = KindCode(_shell_ast[ist].st_sttType);
  }
  strSignature[1 + ctArgs] = 0;
  // a lone void argument is the empty parameter list
  if (ctArgs == 1 && strSignature[1] == 'v') strSignature[1] = 0;

  for (size_t i = 0; i < sizeof(_ateThunks) / sizeof(_ateThunks[0]); i++) {
    if (strcmp(_ateThunks[i].strSignature, strSignature) == 0) return _ateThunks[i].pThunk;
  }
  return NULL;
}
