#pragma once
// Shared between the shell's three rooms: the scanner (Scanner.l), the grammar
// (Parser.y) and the code its actions call (Shell.cpp, ShellCode.cpp, ShellCalls.cpp).

#include <Engine/Base/Shell.h>
#include <Engine/Base/ShellTypes.h>
#include <Engine/Templates/DynamicStackArray.h>

// A value computed by an expression. Only the field of its kind is meaningful.
struct value {
  INDEX sttType;          // STT_VOID, STT_INDEX, STT_FLOAT or STT_STRING; 0 after a failed match
  FLOAT fFloat;
  INDEX iIndex;
  const char *strString;  // owned by a temporary string or by a CTString variable
};

// What an lvalue refers to: one variable or array element of a symbol.
struct LValue {
  INDEX lv_sttType;         // kind of the element, STT_VOID when it has none
  CShellSymbol *lv_pssSymbol;
  void *lv_pvAddress;
};

// An argument list being built: its function type and the bytes pushed for it.
struct arguments {
  INDEX istType;
  INDEX ctBytes;        // bytes actually on the argument stack
  INDEX bOverflow;      // an argument did not fit and was not pushed
  INDEX ctArguments;    // arguments given; those past SHELL_MAX_TYPED_ARGUMENTS have no type record
};

// The grammar's semantic value (a union, as the generated parser expects).
union ShellSemanticValue {
  value val;
  LValue lvLValue;
  ULONG ulFlags;
  INDEX istType;
  void *pvFunction;
  CShellSymbol *pssSymbol;
  arguments arg;
  INDEX bChosen;          // k_if and k_else_if: whether their branch runs
};

// Storage shared with the parser.
ENGINE_API extern CDynamicStackArray<CTString> _shell_astrTempStrings; // expression strings, one parse long
ENGINE_API extern CDynamicStackArray<CTString> _shell_astrExtStrings;  // CTString symbols declared extern
ENGINE_API extern CDynamicStackArray<FLOAT> _shell_afExtFloats;        // INDEX and FLOAT symbols declared extern
extern void *_pvNextToDeclare;   // the address the next parsed declaration binds to
extern INDEX _sttNextHookReturn; // while a hook is declared, what it returns: STT_INDEX before a change, STT_VOID after; else STT_ILLEGAL
extern INDEX _iParsing;          // nesting depth of Execute and DeclareSymbol
extern INDEX _bExecNextBlock;    // statements of the next block are run
extern INDEX _bExecNextElse;     // a following else branch may still run

// Script buffers and scanner (Scanner.l).
#define SHELL_BUFFER_STACK_SIZE 64
BOOL  ShellPushBuffer(const char *strName, const char *strBuffer, INDEX bParserEnd); // FALSE when the stack is full
INDEX ShellPopBuffer(void);                  // the released entry's end-of-parse flag
const char *ShellGetBufferName(void);        // name of the top buffer
const char *ShellGetBufferContents(void);    // text of the top buffer
INDEX ShellGetBufferLineNumber(void);        // current line of the top buffer
INDEX ShellGetBufferStackDepth(void);        // index of the top entry, -1 when empty
BOOL  ShellGetErrorPlace(const char *&strName, const char *&strContents, INDEX &iLine); // buffer an error is in
void  ShellForgetEndedBuffer(void);          // the parse that ended with its buffer is over
void  ShellCountOneLine(void);               // next line of the top buffer
void  ShellSetBufferLineNumber(INDEX iLine); // the top buffer's text starts at this line
void  ShellResetScanner(void);               // initial state, no open blocks, no command
void  ShellPopBuffersAbove(INDEX iDepth);    // drop buffers a stopped parse left behind
void  TranscriptEsc(CTString &strText);      // unquote and unescape in place

// Runs one text as a parse of its own, its errors reported under the name from the given line on (Shell.cpp).
void ShellRunText(const char *strName, const CTString &strText, INDEX iFirstLine);

// A script file's whole text, carriage returns dropped; the name in the engine's backslash form (Shell.cpp).
void ShellLoadScriptText_t(const CTString &strFileName, CTString &strText);

// The parser (Parser.y).
int yyparse_engine_base_parser(void);
void yyerror_engine_base_parser(const char *strMessage);

// Code the grammar's actions call (ShellCode.cpp).
const char *ShellNewTempString(const CTString &str);  // copy kept until the outermost parse ends
BOOL Declaration(ULONG ulQualifiers, INDEX istType, CShellSymbol &ssNew,
                 ShellPreFunction pPreFunc, ShellPostFunction pPostFunc);

// Calls of engine functions through signature-keyed thunks (ShellCalls.cpp). Arguments are
// 32-bit words: INDEX and FLOAT by value, CTString as the index of a temporary string.
typedef void (*ShellCallThunk)(void *pvFunction, const ULONG *pulArgs, value &valResult);
ShellCallThunk ShellFindCallThunk(INDEX istFunctionType);  // NULL when the signature has none
