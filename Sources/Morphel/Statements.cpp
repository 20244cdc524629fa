// Rule actions of procedures and statements (placeholder: statements are copied as written).

#include "Actions.h"

BOOL _bInProcedure = FALSE;
BOOL _bInHandler = FALSE;

void OnProcedureBegin(const SType &, const SType &, const SType &) {}
void OnProcedureEnd(const SType &) {}
SType JumpTarget(const SType *base, const SType &name) { return base ? *base + name : name; }
SType StatementBlock(const SType &a, const SType &b, const SType &c) { return a + b + c; }
SType StatementExpressionBlock(const SType &a, const SType &b, const SType &c, const SType &d) { return a + b + c + d; }
SType StatementSwitch(const SType &a, const SType &b, const SType &c, const SType &d, const SType &e, const SType &f, const SType &g) { return a + b + c + d + e + f + g; }
SType StatementIf(const SType &a, const SType &b, const SType &c, const SType &d, const SType &e, const SType &f, const SType &g) { return a + b + c + d + e + f + g; }
SType StatementIfElse(const SType &a, const SType &b, const SType &c, const SType &d, const SType &e, const SType &f, const SType &g, const SType &h, const SType &i) { return a + b + c + d + e + f + g + h + SType(" ") + i; }
SType StatementWhile(const SType &a, const SType &b, const SType &c, const SType &d, const SType &e, const SType &f, const SType &g) { return a + b + c + d + e + f + g; }
SType StatementDoWhile(const SType &a, const SType &b, const SType &c, const SType &d, const SType &e, const SType &f, const SType &g, const SType &h, const SType &i) { return a + b + c + d + e + f + g + h + i; }
SType StatementFor(const SType &a, const SType &b, const SType &c, const SType &d, const SType &e, const SType &f, const SType &g, const SType &h, const SType &i, const SType &j, const SType &k) { return a + b + c + d + e + f + g + h + i + j + k; }
void OnWaitHandlersBegin(void) {}
SType StatementWait(const SType &a, const SType &, const SType &, const SType &, const SType &) { return a; }
SType StatementAutowait(const SType &a, const SType &, const SType &) { return a; }
SType StatementWaitevent(const SType &a, const SType &, const SType &, const SType &, const SType &) { return a; }
SType StatementAutocall(const SType &a, const SType &, const SType &, const SType &, const SType &, const SType &, const SType &, const SType &) { return a; }
SType StatementJump(const SType &a, const SType &, const SType &, const SType &, const SType &) { return a; }
SType StatementCall(const SType &a, const SType &, const SType &, const SType &, const SType &) { return a; }
SType StatementStop(const SType &a, const SType &b) { return a + b; }
SType StatementReturn(const SType &a, const SType &b, const SType &c) { return a + SType(" ") + b + c; }
SType HandlerOn(const SType &a, const SType &, const SType &, const SType &, const SType &, const SType &, const SType &) { return a; }
SType HandlerOtherwise(const SType &a, const SType &, const SType &, const SType &) { return a; }
