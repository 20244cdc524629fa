#pragma once
// Shell symbols declared one line each. A line defines the variable with its default and
// records its declaration text, made from the line, in a list that its subsystem gives the
// shell at start-up (CShell::DeclareSymbols) in the order the lines are written; the lines of
// a list lie in one source file, as static initialisation keeps order only within a file. So
//   SHELL_SETTING(_sdsSound, "persistent user ", INDEX, snd_iFormat, 3, " post:SndPostFunc");
// defines `INDEX snd_iFormat = 3;` and declares "persistent user INDEX snd_iFormat post:SndPostFunc;".
// The flags come with their trailing blank; whatever the text holds between the name and the
// semicolon (a hook clause, or the blanks of a few old texts) comes last. A setting that no
// other file reads is written with `static` in front of its line.

#include <Engine/Base/Types.h>
#include <Engine/Base/Shell.h>

class CShellDeclarations;

// The address of a field of an object that the engine makes at start-up.
struct CShellFieldAddress {
  void *(*sfa_pfnAddress)(void);      // called when the list is declared
};

// One entry of a list: a declaration text and what it binds, or another list declared in its place.
class ENGINE_API CShellDeclaration {
public:
  const char *sd_strText = NULL;                        // NULL for an included list
  void *sd_pvValue = NULL;                              // variable, first array element or function
  void *(*sd_pfnAddress)(void) = NULL;                  // or a field, found when declared
  ShellPreFunction sd_pPreFunc = NULL;                  // or a pre-change hook
  ShellPostFunction sd_pPostFunc = NULL;                // or a post-change hook
  const CShellDeclarations *sd_psdsIncluded = NULL;     // or the included list
  const CShellDeclaration *sd_psdNext = NULL;           // next entry of the list

  CShellDeclaration(CShellDeclarations &sds, const char *strText, void *pvValue);
  CShellDeclaration(CShellDeclarations &sds, const char *strText, CShellFieldAddress sfa);
  CShellDeclaration(CShellDeclarations &sds, const char *strText, ShellPreFunction pPreFunc);
  CShellDeclaration(CShellDeclarations &sds, const char *strText, ShellPostFunction pPostFunc);
  template<class Result, class... Arguments>                            // any other function
  CShellDeclaration(CShellDeclarations &sds, const char *strText, Result (*pfn)(Arguments...))
    : CShellDeclaration(sds, strText, (void *)pfn) {}
  CShellDeclaration(CShellDeclarations &sds, const CShellDeclarations &sdsIncluded);
  void Declare(CShell &sh) const;                       // gives the entry to the shell
};

// The entries in the order they were recorded. Constant-initialised, so a list is valid before
// any file's entries are made, whichever file the program initialises first.
class ENGINE_API CShellDeclarations {
public:
  const CShellDeclaration *sds_psdFirst = NULL;
  CShellDeclaration *sds_psdLast = NULL;

  constexpr CShellDeclarations(void) {}
  void Add(CShellDeclaration &sd);                      // appends an entry
};

#define SHELL_JOIN2(a, b) a##b
#define SHELL_JOIN(a, b) SHELL_JOIN2(a, b)
#define SHELL_ENTRY static CShellDeclaration SHELL_JOIN(_sd_, __LINE__)

// A variable of its own with its default.
#define SHELL_SETTING(list, flags, type, name, value, ...) \
  type name = value; \
  SHELL_ENTRY(list, flags #type " " #name __VA_ARGS__ ";", (void *)&name)

// An array of its own, its elements zero.
#define SHELL_ARRAY(list, flags, type, name, count) \
  type name[count] = {}; \
  SHELL_ENTRY(list, flags #type " " #name "[" #count "];", (void *)name)

// A function or change hook of that name, declared above the line.
#define SHELL_FUNCTION(list, flags, result, name, arguments) \
  SHELL_ENTRY(list, flags #result " " #name #arguments ";", &name)

// A symbol bound to a variable or function of another name, given by its address.
#define SHELL_SYMBOL(list, text, address) SHELL_ENTRY(list, text, address)

// A symbol bound to a field of an object that the engine makes at start-up.
#define SHELL_FIELD(list, text, field) \
  SHELL_ENTRY(list, text, CShellFieldAddress{[]() -> void * { return &(field); }})

// Another file's list, declared in this place.
#define SHELL_LIST(list, included) SHELL_ENTRY(list, included)
