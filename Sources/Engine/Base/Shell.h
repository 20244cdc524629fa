#pragma once
// The shell: the engine's registry of settings, commands and script variables, and the
// entry points that run shell text. Every setting of the engine and the game is a symbol
// declared with a text such as "persistent user INDEX fil_bPreferZips;".

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/Synchronization.h>
#include <Engine/Templates/DynamicArray.h>

class CTFileName;
class CShellDeclarations;

// Symbol flags, one per declaration qualifier.
#define SSF_CONSTANT   (1UL << 0)  // cannot be assigned from shell text
#define SSF_USER       (1UL << 1)  // listed to users, stored with "user "
#define SSF_PERSISTENT (1UL << 2)  // saved by StorePersistentSymbols
#define SSF_EXTERN     (1UL << 3)  // the shell gives it storage when it has none
#define SSF_HOOK       (1UL << 4)  // a change hook: bound by pre:/post:, never called by a script

// Functions declared to the shell ("user void Echo(CTString);") are called with their
// declared arguments in order: INDEX and FLOAT by value, CTString as `const CTString &` to a
// copy the shell owns; a CTString result is returned by value. Up to five arguments; the
// signatures the shell can call are listed in ShellCalls.cpp, and a declaration of any other
// is refused.
//
// Change hooks receive the address of the variable (or array element) being assigned. The
// shell declares them as "INDEX f(INDEX)" and "void f(INDEX)"; on this platform an address
// does not fit an INDEX, so the C++ functions take it as a pointer. They are declared through
// the DeclareSymbol overloads of their own types, whose text must give the matching shell
// signature, so that a pre: or post: clause binds only functions of a hook's C++ type and a
// script never calls a hook with a number.
typedef BOOL (*ShellPreFunction)(void *pvValue);   // zero vetoes the assignment
typedef void (*ShellPostFunction)(void *pvValue);  // called after the assignment

class CWorld;

class ENGINE_API CShellSymbol {
public:
  INDEX ss_istType;                    // index into _shell_ast; _shell_istUndeclared if only named
  CTString ss_strName;                 // as first written; compared without regard to case
  void *ss_pvValue;                    // variable, first array element or function; NULL until declared
  ShellPreFunction ss_pPreFunc;        // NULL or the pre-change hook
  ShellPostFunction ss_pPostFunc;      // NULL or the post-change hook
  ULONG ss_ulFlags;                    // SSF_ bits; only ever accumulate

  CShellSymbol(void);
  void Clear(void);                              // type -1, empty name, flags 0
  BOOL IsDeclared(void) const;                   // has a type of its own
  CTString GetCompletionString(void) const;      // name, with "()" for functions, "[]" for arrays
};

class ENGINE_API CShell {
public:
  CTCriticalSection sh_csShell;                  // taken by every public operation
  CDynamicArray<CShellSymbol> sh_assSymbols;     // all symbols, in creation order
  CWorld *sh_pwoCurrentWorld;                    // the world console functions report on, or NULL

  CShell(void);                                  // reserves the undeclared type record
  ~CShell(void);                                 // frees extern storage and the symbols
  void Initialize(void);                         // declares the built-in symbols

  void DeclareSymbol(const char *strDeclaration, void *pvValue);     // declare one symbol from a text
  void DeclareSymbol(const CTString &strDeclaration, void *pvValue); // same
  void DeclareSymbol(const char *strDeclaration, ShellPreFunction pPreFunc);   // declare a pre-change hook
  void DeclareSymbol(const char *strDeclaration, ShellPostFunction pPostFunc); // declare a post-change hook
  void DeclareSymbols(const CShellDeclarations &sds);                 // declare a list in its order
  void Execute(const CTString &strCommands);                         // run shell text
  void ExecuteLines(const CTString &strName, const CTString &strText, INDEX iFirstLine); // run a script a line at a time, as strName's lines from iFirstLine

  CShellSymbol *GetSymbol(const CTString &strName, BOOL bDeclaredOnly); // find, or add undeclared

  INDEX    GetINDEX(const CTString &strName);    // -666 if missing or not an INDEX
  FLOAT    GetFLOAT(const CTString &strName);    // -666.0 if missing or not a FLOAT
  CTString GetString(const CTString &strName);   // "<invalid>" if missing or not a CTString
  CTString GetValue(const CTString &strName);    // the value as text
  void SetINDEX(const CTString &strName, INDEX iValue);
  void SetFLOAT(const CTString &strName, FLOAT fValue);
  void SetString(const CTString &strName, const CTString &strValue);
  void SetValue(const CTString &strName, const CTString &strValue);  // parsed by the symbol's kind

  void ErrorF(const char *strFormat, ...);       // report with the current buffer's name and line
  void StorePersistentSymbols(const CTFileName &fnmScript); // write every persistent symbol as a script
  void RestorePersistentSymbols(const CTFileName &fnmScript); // run that script, each line on its own
};

ENGINE_API extern CShell *_pShell;

ENGINE_API void PrintShellSymbolHelp(const CTString &strSymbol);  // the help statement's output
