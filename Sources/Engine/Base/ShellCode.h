#pragma once
// What the grammar's actions call: values of expressions, assignments, declarations,
// conditional blocks and calls of engine functions.

#include <Engine/Base/Shell_internal.h>

#define SHELL_MAX_CALL_ARGUMENT_BYTES 20     // five 32-bit arguments
#define SHELL_ARGUMENT_STACK_SIZE     1024
#define SHELL_MAX_TYPED_ARGUMENTS     256    // arguments of a call that get type records

extern UBYTE _ubStack[SHELL_ARGUMENT_STACK_SIZE];  // arguments of calls being made
extern INDEX _iStack;                               // bytes in use
extern FLOAT fDummy;                                // stands for elements that have none

// Expressions.
INDEX PushExpression(const value &val);                       // bytes pushed: 4, or 0 for other kinds
BOOL  MatchTypes(value &val1, value &val2);                   // same usable kind, else "Type mismatch"
void  DoComparison(value &valResult, value val1, value val2, char chOp); // INDEX 1 or 0
value ShellBinary(int iOperator, value val1, value val2);     // an infix operator other than comparisons
value ShellNegate(value val);                                 // prefix '-'
value ShellUnaryPlus(value val);                              // prefix '+'
value ShellNot(value val);                                    // prefix '!'
value ShellCastToFloat(value val);                            // (FLOAT)
value ShellCastToIndex(value val);                            // (INDEX)
value ShellCastToString(value val);                           // (CTString)
LValue ShellLValue(CShellSymbol &ss);                         // a variable
LValue ShellLValueElement(CShellSymbol &ss, value valIndex);  // an array element
value ShellReadLValue(const LValue &lv);                      // current value of a reference

// Calls.
arguments ShellArgumentsEmpty(void);                          // ()
arguments ShellArgumentsFirst(value val);                     // (a
arguments ShellArgumentsNext(arguments arg, value val);       // , b
value ShellCall(CShellSymbol &ss, arguments arg);             // call and take the arguments off

// Statements.
void  ShellPrintValue(const value &val);
void  ShellAssign(const LValue &lv, const value &val);
void  ShellEndStatement(const value &val);     // the statement's value, printed or stored, is done with
INDEX ShellBeginIf(const value &val);          // after if (...): whether the block runs
INDEX ShellBeginElseIf(const value &val);      // after else if (...)
void  ShellEndBranch(INDEX bChosen);           // after an if or else-if block
void  ShellBeginElse(void);                    // after else
void  ShellEndElse(void);                      // after the else block

// Declarations.
void  ShellDeclareVariable(ULONG ulFlags, INDEX istType, CShellSymbol &ss,
                           ShellPreFunction pPreFunc, ShellPostFunction pPostFunc);
void  ShellDeclareFunction(ULONG ulFlags, INDEX istReturnType, CShellSymbol &ss, INDEX istFunction);
void  ShellDeclareArray(ULONG ulFlags, INDEX istElementType, CShellSymbol &ss, value valSize);
void  ShellDeclareWithInitializer(ULONG ulFlags, INDEX istType, CShellSymbol &ss, value val);
void *ShellHookFunction(CShellSymbol &ss, INDEX sttReturn);  // a pre or post hook, or NULL
