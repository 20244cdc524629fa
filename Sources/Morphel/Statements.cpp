// Rule actions of procedures and statements. A procedure becomes a state: one handler function
// that receives a single event. Every waiting statement ends the handler function being written
// and continues in new internal handlers, and an if, if/else, while or do/while whose body waits
// is rewritten into jumps between such handlers, so that no handler ever blocks.

#include "Actions.h"

#include <cstring>
#include <string>

// The state of the source being translated, as it is before its first line (ResetStatements).
BOOL _bInProcedure;
// TRUE from OnWaitHandlersBegin, before the handlers of a 'wait' are translated, until
// StatementWait puts the statement together; StatementCall accepts 'call' only in that span.
BOOL _bInHandler;

static const char *_strCurrentStateID;
// Name of the procedure being translated, without its line directive, because it is pasted into
// the names of the internal handlers created after it.
static const char *_strLastProcedureName;
// Counts the internal handlers of the current procedure and gives their names the two-digit
// ending; AddHandlerFunction sets it back to 0 for the next procedure.
static INDEX _ctInProcedureHandler;
// The two handlers of the most recent waiting statement; 'stop' jumps to its continuation.
static const char *_strInWaitName;
static const char *_strInWaitID;
static const char *_strAfterWaitName;
// An empty text means that the current procedure has had no waiting statement yet, which is what
// StatementStop tests.
static const char *_strAfterWaitID;
// Set by HandlerOtherwise while the handlers are translated and read by StatementWait, which adds
// a default case of its own only when this is FALSE.
static BOOL _bHasOtherwise;

// StartSource calls this before it restarts the scanner. The texts start as "" and not NULL
// because StatementStop reads the first character of one without a null test.
void ResetStatements(void)
{
  _bInProcedure = FALSE;
  _bInHandler = FALSE;
  _strCurrentStateID = "";
  _strLastProcedureName = "";
  _ctInProcedureHandler = 0;
  _strInWaitName = "";
  _strInWaitID = "";
  _strAfterWaitName = "";
  _strAfterWaitID = "";
  _bHasOtherwise = FALSE;
}

/*----------------------------------------------------------------- texts */

static SType S(const char *str)
{
  return SType(str);
}

// A text without any of the line directives that its tokens brought along.
static std::string WithoutDirectives(const char *str)
{
  std::string strOut;
  while (*str != 0) {
    // A directive runs from the newline before "#l" to the newline that ends it, and both newlines
    // go with it. One with no closing newline is copied like ordinary text.
    if (str[0] == '\n' && str[1] == '#' && str[2] == 'l') {
      const char *end = strchr(str + 3, '\n');
      if (end != NULL) {
        str = end + 1;
        // The blank keeps the words on both sides of the directive apart: "EVoid", a directive and
        // "e" become "EVoid e", not "EVoide".
        strOut += ' ';
        continue;
      }
    }
    strOut += *str++;
  }
  return strOut;
}

// The event type and variable name of an event specification ("EVoid e", "ETimer e", ...).
static void SplitEventSpecification(const SType &spec, const char *&strType, const char *&strVar)
{
  const std::string str = WithoutDirectives(spec.strString);
  const char *strBlanks = " \t\n";
  size_t iType = str.find_first_not_of(strBlanks);
  // For " EVoid e" the type spans 1 to 6 and the variable starts at 7. When a word is missing the
  // search gives npos, and the searches that start from npos give npos again.
  size_t iTypeEnd = str.find_first_of(strBlanks, iType);
  size_t iVar = str.find_first_not_of(strBlanks, iTypeEnd);
  size_t iVarEnd = str.find_first_of(strBlanks, iVar);
  // The npos test comes first because substr throws when it starts beyond the end. When iVarEnd is
  // npos, the oversized length is cut to the end of the text. NewString copies the characters
  // before the temporary string is destroyed.
  strType = NewString(iType == std::string::npos ? "" : str.substr(iType, iTypeEnd - iType).c_str());
  strVar = NewString(iVar == std::string::npos ? "" : str.substr(iVar, iVarEnd - iVar).c_str());
}

// A name without its line directives, and without the blank that stands in for one: it is
// pasted into longer names ("STATE_", "EVENTCODE_").
static const char *Bare(const SType &val)
{
  const std::string str = WithoutDirectives(val.strString);
  const size_t iFirst = str.find_first_not_of(" \t\n");
  const size_t iLast = str.find_last_not_of(" \t\n");
  return NewString(iFirst == std::string::npos ? "" : str.substr(iFirst, iLast - iFirst + 1).c_str());
}

// Gives two statements, the jump and the return that leaves the handler, so callers that make it
// conditional must put braces around it. STATE_CURRENT is a macro that stands for whichever
// handler the text lands in.
static SType InternalJump(const char *strID)
{
  return S(NewFormat("Jump(STATE_CURRENT,%s, FALSE, EInternal());return TRUE;", strID));
}

// Starts a handler that is entered only by an internal jump, hence the assertion on EInternal. The
// function is left open: the text that follows fills it, and a later waiting statement, split
// construct or the procedure's end closes it. The newlines around #undef and #define are needed
// because a directive must have a line to itself.
static SType ContinuationOpening(const char *strName, const char *strID, const char *strBrace)
{
  return S(NewFormat("BOOL %s::%s(const CEntityEvent &__eeInput)%s"
                     "\nASSERT(__eeInput.ee_slEvent==EVENTCODE_EInternal);"
                     "\n#undef STATE_CURRENT\n#define STATE_CURRENT %s\n",
                     _strCurrentClass, strName, strBrace, strID));
}

// Like ContinuationOpening but without the assertion, for handlers that receive other events: the
// waiting handler itself, and the continuation of a waitevent or autocall, which is handed the
// awaited event.
static SType WaitingOpening(const char *strName, const char *strID, const char *strBrace)
{
  return S(NewFormat("BOOL %s::%s(const CEntityEvent &__eeInput)%s"
                     "\n#undef STATE_CURRENT\n#define STATE_CURRENT %s\n",
                     _strCurrentClass, strName, strBrace, strID));
}

// "const <Type>&<var>= (<Type>&)__eeInput;\n"
static SType EventVariable(const char *strType, const char *strVar)
{
  // The generated variable is a reference to the incoming event, not a copy. The cast relies on
  // the case label for the same type having matched first.
  return S(NewFormat("const %s&%s= (%s&)__eeInput;\n", strType, strVar, strType));
}

/*----------------------------------------------------------------- handlers */

static void AddHandlerFunction(const SType &name, const char *strStateID, const char *strBaseStateID)
{
  // The bare name is needed inside DEBUGSTRING, since a line directive would break a string
  // literal. The declaration and the member pointer can keep the directive, which brings its own
  // newlines.
  const char *strBare = RemoveLineDirective(name.strString);
  fprintf(_fDeclaration, "  BOOL %s(const CEntityEvent &__eeInput);\n", name.strString);
  fprintf(_fTables, " {%s, %s, CEntity::pEventHandler(&%s::%s),DEBUGSTRING(\"%s::%s\")},\n",
          strStateID, strBaseStateID, _strCurrentClass, name.strString, _strCurrentClass, strBare);
  _strLastProcedureName = strBare;
  _ctInProcedureHandler = 0;
}

// Reserves an ID and writes the declaration and the table row at once, while the body is still
// only text in the caller's hands. With ID 5 as the second handler of Main, strID is "0x00000005"
// and strName is "H0x00000005_Main_02". The base state in the row is -1.
static void CreateInternalHandlerFunction(const char *&strName, const char *&strID)
{
  INDEX iID = TakeNextFreeID();
  _ctInProcedureHandler++;
  strID = NewFormat("0x%08x", iID);
  strName = NewFormat("H0x%08x_%s_%02d", iID, _strLastProcedureName, _ctInProcedureHandler);
  fprintf(_fDeclaration, "  BOOL %s(const CEntityEvent &__eeInput);\n", strName);
  fprintf(_fTables, " {0x%08x, -1, CEntity::pEventHandler(&%s::%s), DEBUGSTRING(\"%s::%s\")},\n",
          iID, _strCurrentClass, strName, _strCurrentClass, strName);
}

// Runs before the statements of the procedure are translated: it writes the function's opening
// straight to the implementation and sets the name and counter that the internal handlers use. The
// statements are collected as text and follow in OnProcedureEnd.
void OnProcedureBegin(const SType &name, const SType &event, const SType &base)
{
  // a 'stop' continues after a waiting statement of its own procedure, never of the one before
  _strInWaitName = _strInWaitID = _strAfterWaitName = _strAfterWaitID = "";
  const char *strType, *strVar;
  SplitEventSpecification(event, strType, strVar);
  const char *strBare = RemoveLineDirective(name.strString);
  const char *strStateID;
  // Main has the fixed state 1 and takes no free ID; other procedures get the next one.
  if (strcmp(strBare, "Main") == 0) {
    strStateID = "1";
    // The thumbnail is compared with its quotes still on, so a class without one holds the two
    // characters "". Only there may Main take an event other than EVoid.
    if (strcmp(strType, "EVoid") != 0 && strcmp(_strCurrentThumbnail, "\"\"") != 0) {
      yyerror("procedure 'Main' can take input parameters only in classes without thumbnails");
    }
  } else {
    strStateID = NewFormat("0x%08x", TakeNextFreeID());
  }
  _strCurrentStateID = NewFormat("STATE_%s_%s", _strCurrentClass, strBare);
  fprintf(_fDeclaration, "#define  %s %s\n", _strCurrentStateID, strStateID);
  AddHandlerFunction(name, strStateID, base.strString);
  fprintf(_fImplementation,
          "BOOL %s::%s(const CEntityEvent &__eeInput) {\n#undef STATE_CURRENT\n#define STATE_CURRENT %s\n",
          _strCurrentClass, name.strString, _strCurrentStateID);
  fprintf(_fImplementation,
          "  ASSERTMSG(__eeInput.ee_slEvent==EVENTCODE_%s, \"%s::%s expects '%s' as input!\");",
          strType, _strCurrentClass, strBare, strType);
  fprintf(_fImplementation, "  const %s &%s = (const %s &)__eeInput;", strType, strVar, strType);
}

void OnProcedureEnd(const SType &statements)
{
  // The text may already have closed the first function and opened several others, so this ending
  // belongs to the handler opened last. The assertion fires when control reaches the end without a
  // jump or return.
  fprintf(_fImplementation, "%s ASSERT(FALSE); return TRUE;};", statements.strString);
}

/*----------------------------------------------------------------- ordinary statements */

SType StatementInList(const SType &statement)
{
  // A waiting statement closes the function being written, which can't be done from within braces
  // that stay in the output. The split if, while and do/while drop or reuse their braces, so they
  // may contain one.
  if (statement.iBlockKind != BLOCK_NONE && statement.bCrossesStates) {
    yyerror("waiting statements must not be inside a block, an expression block or a switch");
  }
  return statement;
}

SType StatementBlock(const SType &open, const SType &body, const SType &close)
{
  // operator+ carries over only bCrossesStates, so the block kind and inner text have to be set
  // after the pieces are joined. strInner is the body without braces, which StatementIfElse needs
  // when it splits an else branch.
  SType result = open + body + close;
  result.iBlockKind = BLOCK_PLAIN;
  result.strInner = body.strString;
  return result;
}

SType StatementExpressionBlock(const SType &expr, const SType &open, const SType &body,
                               const SType &close)
{
  SType result = expr + open + body + close;
  // Unlike a plain block this one keeps no inner text, so StatementIfElse can't take its braces
  // off and reports an error when it contains a waiting statement.
  result.iBlockKind = BLOCK_OTHER;
  return result;
}

SType StatementSwitch(const SType &kw, const SType &open, const SType &expr, const SType &close,
                      const SType &bodyOpen, const SType &body, const SType &bodyClose)
{
  SType result = kw + open + expr + close + bodyOpen + body + bodyClose;
  result.iBlockKind = BLOCK_OTHER;
  return result;
}

/*----------------------------------------------------------------- state statements */

SType JumpTarget(const SType *base, const SType &name)
{
  // The result fills two arguments of Jump or Call. A name alone in class CFoo gives
  // "STATE_CFoo_Name, TRUE"; with a base class CBar it gives "STATE_CBar_Name, FALSE".
  if (base != NULL) {
    return S(NewFormat("STATE_%s_%s, FALSE", Bare(*base), Bare(name)));
  }
  return S(NewFormat("STATE_%s_%s, TRUE", _strCurrentClass, Bare(name)));
}

SType StatementJump(const SType &kw, const SType &target, const SType &open, const SType &event,
                    const SType &close)
{
  // yyerror only reports and counts, so translation goes on and further errors are found; main
  // then leaves the final files alone because ctErrors isn't 0.
  if (!_bInProcedure) {
    yyerror("Cannot have 'jump' in functions");
  }
  // The source keyword is replaced by "Jump", so the line directive it carried is copied
  // separately to keep the line numbers right.
  return GetLineDirective(kw) + S("Jump") + open + S("STATE_CURRENT, ") + target + S(", ") + event +
         close + S(";return TRUE;");
}

SType StatementCall(const SType &kw, const SType &target, const SType &open, const SType &event,
                    const SType &close)
{
  if (!_bInProcedure) {
    yyerror("Cannot have 'call' in functions");
  }
  // The generated text returns from the function straight after Call, and STATE_CURRENT inside a
  // 'wait' is the waiting handler.
  if (!_bInHandler) {
    yyerror("'call' must be inside a 'wait' statement");
  }
  return GetLineDirective(kw) + S("Call") + open + S("STATE_CURRENT, ") + target + S(", ") + event +
         close + S(";return TRUE;");
}

SType StatementReturn(const SType &kw, const SType &expr, const SType &semicolon)
{
  if (_bInProcedure) {
    // In a procedure the handler's own result must be TRUE, so the source's value becomes the
    // event given to Return. A plain "return;" turns into "Return(STATE_CURRENT,EVoid());return
    // TRUE;".
    SType event = (expr.strString[0] == 0) ? S("EVoid()") : expr;
    return GetLineDirective(kw) + S("Return(STATE_CURRENT,") + event + S(");") + kw + S(" TRUE") +
           semicolon;
  }
  // Outside a procedure the statement is an ordinary C++ return.
  return kw + S(" ") + expr + semicolon;
}

SType StatementStop(const SType &kw, const SType &semicolon)
{
  // With no waiting statement before it there is no continuation to go on with.
  if (_strAfterWaitID[0] == 0) {
    yyerror("'stop' must come after a waiting statement");
  }
  // The ID is taken as it stands at this point of the source. Within the handlers of a 'wait' it
  // is already that statement's continuation, because OnWaitHandlersBegin has run.
  return GetLineDirective(kw) +
         S(NewFormat("UnsetTimer();Jump(STATE_CURRENT,%s, FALSE, EInternal());", _strAfterWaitID)) +
         S("return TRUE") + semicolon;
}

/*----------------------------------------------------------------- waiting statements */

static void CreateWaitHandlers(void)
{
  // Must run before WaitStart and before the continuation is opened, as both read the names and
  // IDs stored here. The previous pair is overwritten, so only one waiting statement can be under
  // construction at a time.
  CreateInternalHandlerFunction(_strInWaitName, _strInWaitID);
  CreateInternalHandlerFunction(_strAfterWaitName, _strAfterWaitID);
  _bHasOtherwise = FALSE;
}

// What every waiting statement begins with: its timer statement (or the autocall's target),
// then the jump into the waiting handler, which ends the current handler function.
static SType WaitStart(const SType &kw, const SType &timer)
{
  // The jump is written before STATE_CURRENT is redefined, so it still names the handler being
  // left. The closing brace after it ends that handler, and the text continues inside the waiting
  // one.
  return GetLineDirective(kw) + timer + S(";\n") +
         S(NewFormat("Jump(STATE_CURRENT, %s, FALSE, EBegin());return TRUE;}", _strInWaitID)) +
         WaitingOpening(_strInWaitName, _strInWaitID, " {");
}

// Has to run before the handler bodies are translated, since 'call' and 'stop' in them depend on
// the flag and on the continuation's ID.
void OnWaitHandlersBegin(void)
{
  if (!_bInProcedure) {
    yyerror("Cannot have 'wait' in functions");
  }
  CreateWaitHandlers();
  _bInHandler = TRUE;
}

SType StatementWait(const SType &kw, const SType &timer, const SType &open,
                    const SType &handlers, const SType &close)
{
  // An inner waiting statement has replaced the shared names and IDs by now, so the outer one can
  // no longer be put together.
  if (handlers.bCrossesStates) {
    yyerror("'wait' statements must not be nested");
    return S("");
  }
  _bInHandler = FALSE;
  // Without an 'otherwise' handler, unexpected events get FALSE. A handler that breaks out of the
  // switch reaches "return TRUE;}", which closes the waiting function before the continuation
  // opens.
  SType result = WaitStart(kw, timer) + S("switch(__eeInput.ee_slEvent)") + open + handlers +
                 S(_bHasOtherwise ? "" : "default: return FALSE; break;") + close +
                 S("return TRUE;}") + ContinuationOpening(_strAfterWaitName, _strAfterWaitID, "{");
  // Tells the enclosing if or loop that it must be split, and StatementInList that a surrounding
  // block is an error; operator+ hands the flag on to whatever contains this text.
  result.bCrossesStates = TRUE;
  return result;
}

SType HandlerOn(const SType &open, const SType &event, const SType &close, const SType &colon,
                const SType &bodyOpen, const SType &body, const SType &bodyClose)
{
  const char *strType, *strVar;
  SplitEventSpecification(event, strType, strVar);
  // For "ETimer e" the label is EVENTCODE_ETimer and the body starts with a reference e of that
  // type. The body is expected to leave by a return, so the assertion after it fires if it runs
  // through.
  return S("case") + open + S(NewFormat("EVENTCODE_%s", strType)) + close + colon + bodyOpen +
         EventVariable(strType, strVar) + body + bodyClose + S("ASSERT(FALSE);break;");
}

SType HandlerOtherwise(const SType &colon, const SType &bodyOpen, const SType &body,
                       const SType &bodyClose)
{
  _bHasOtherwise = TRUE;
  return S("default") + colon + bodyOpen + body + bodyClose + S("ASSERT(FALSE);break;");
}

SType StatementAutowait(const SType &kw, const SType &timer, const SType &semicolon)
{
  if (!_bInProcedure) {
    yyerror("Cannot have 'autowait' in functions");
  }
  CreateWaitHandlers();
  // The waiting handler accepts EBegin and stays, goes on to the continuation at ETimer, and
  // answers FALSE to the rest. The source's semicolon ends up as an empty statement in the
  // continuation.
  SType result = WaitStart(kw, timer) + S("switch(__eeInput.ee_slEvent) {") +
                 S("case EVENTCODE_EBegin: return TRUE;") +
                 S(NewFormat("case EVENTCODE_ETimer: Jump(STATE_CURRENT,%s, FALSE, EInternal()); return TRUE;",
                             _strAfterWaitID)) +
                 S("default: return FALSE; }}") +
                 ContinuationOpening(_strAfterWaitName, _strAfterWaitID, "{") + semicolon;
  result.bCrossesStates = TRUE;
  return result;
}

// The end of a waitevent or autocall: the awaited event goes on into the continuation. The
// variable keeps its line directive, which may stand before a declarator; the type cannot
// keep one inside "EVENTCODE_".
static SType EventWaitEnd(const char *strType, const SType &var, const SType &semicolon)
{
  // The variable is optional in the source, but the generated reference needs a name, so "__e"
  // stands in.
  const char *strVar = (var.strString[0] == 0) ? "__e" : var.strString;
  // The event itself is passed on instead of EInternal, so the continuation is opened with
  // WaitingOpening, whose function doesn't assert EInternal.
  SType result =
      S(NewFormat("case EVENTCODE_%s: Jump(STATE_CURRENT,%s, FALSE, __eeInput); return TRUE;",
                  strType, _strAfterWaitID)) +
      S("default: return FALSE; }}") + WaitingOpening(_strAfterWaitName, _strAfterWaitID, "{") +
      EventVariable(strType, strVar) + semicolon;
  result.bCrossesStates = TRUE;
  return result;
}

SType StatementWaitevent(const SType &kw, const SType &timer, const SType &event,
                         const SType &var, const SType &semicolon)
{
  if (!_bInProcedure) {
    yyerror("Cannot have 'waitevent' in functions");
  }
  CreateWaitHandlers();
  return WaitStart(kw, timer) + S("switch(__eeInput.ee_slEvent) {") +
         S("case EVENTCODE_EBegin: return TRUE;") + EventWaitEnd(Bare(event), var, semicolon);
}

SType StatementAutocall(const SType &kw, const SType &target, const SType &open,
                        const SType &event, const SType &close, const SType &eventType,
                        const SType &var, const SType &semicolon)
{
  if (!_bInProcedure) {
    yyerror("Cannot have 'autocall' in functions");
  }
  CreateWaitHandlers();
  // The target is used twice: in the timer's place it is just an expression statement such as
  // "STATE_CFoo_Name, TRUE;", and in Call it supplies two arguments. The call is made on EBegin,
  // when STATE_CURRENT is already the waiting handler that receives the awaited event.
  return WaitStart(kw, target) + S("switch(__eeInput.ee_slEvent) {") +
         S("case EVENTCODE_EBegin: Call") + open + S("STATE_CURRENT, ") + target + S(", ") + event +
         close + S(";return TRUE;") + EventWaitEnd(Bare(eventType), var, semicolon);
}

/*----------------------------------------------------------------- split control flow */

SType StatementIf(const SType &kw, const SType &open, const SType &cond, const SType &close,
                  const SType &bodyOpen, const SType &body, const SType &bodyClose)
{
  // A body that doesn't wait stays ordinary C++, braces included.
  if (!body.bCrossesStates) {
    return kw + open + cond + close + bodyOpen + body + bodyClose;
  }
  const char *strName, *strID;
  CreateInternalHandlerFunction(strName, strID);
  // The inverted condition jumps past the body to the new handler, and the end of the body jumps
  // there too. The body's own braces are left out: its text closes this function and opens others,
  // so they would no longer pair up.
  return kw + S("(!") + open + cond + close + S("){ ") + InternalJump(strID) + S("}") + body +
         InternalJump(strID) + S("}") + ContinuationOpening(strName, strID, "{");
}

SType StatementIfElse(const SType &kw, const SType &open, const SType &cond, const SType &close,
                      const SType &bodyOpen, const SType &body, const SType &bodyClose,
                      const SType &kwElse, const SType &stmElse)
{
  // One waiting branch is enough to split both, since the two have to meet again in the same
  // handler.
  if (!body.bCrossesStates && !stmElse.bCrossesStates) {
    return kw + open + cond + close + bodyOpen + body + bodyClose + kwElse + S(" ") + stmElse;
  }
  SType elseBranch = stmElse;
  if (stmElse.bCrossesStates && stmElse.iBlockKind == BLOCK_PLAIN) {
    // The else branch becomes a handler of its own, so its braces go like the body's.
    elseBranch = S(stmElse.strInner);
    // S() builds a new value from the text alone, so the flag has to be set again for operator+ to
    // pass it on.
    elseBranch.bCrossesStates = TRUE;
  } else if (stmElse.bCrossesStates && stmElse.iBlockKind == BLOCK_OTHER) {
    yyerror("waiting statements must not be inside a block, an expression block or a switch");
  }
  const char *strName, *strID, *strElseName, *strElseID;
  CreateInternalHandlerFunction(strName, strID);
  CreateInternalHandlerFunction(strElseName, strElseID);
  // Order of the output: a false condition jumps to the else handler, the body runs and jumps to
  // the common handler, then the else handler does its branch and jumps there as well. The common
  // handler is left open for the statements after the if/else.
  return kw + S("(!") + open + cond + close + S("){ ") + InternalJump(strElseID) + S("}") + body +
         InternalJump(strID) + S("}") + ContinuationOpening(strElseName, strElseID, "{") +
         elseBranch + InternalJump(strID) + S("}\n") + ContinuationOpening(strName, strID, "{");
}

// Opening of a loop's exit handler (a blank before its brace).
static SType LoopExitOpening(const char *strName, const char *strID)
{
  return ContinuationOpening(strName, strID, " {");
}

SType StatementWhile(const SType &kw, const SType &open, const SType &cond, const SType &close,
                     const SType &bodyOpen, const SType &body, const SType &bodyClose)
{
  if (!body.bCrossesStates) {
    return kw + open + cond + close + bodyOpen + body + bodyClose;
  }
  const char *strHead, *strHeadID, *strExit, *strExitID;
  CreateInternalHandlerFunction(strHead, strHeadID);
  CreateInternalHandlerFunction(strExit, strExitID);
  // The loop head is a handler of its own so that the end of the body can jump back and test the
  // condition again. The source's opening brace becomes that of the head function, and its closing
  // brace ends whichever handler the body opened last.
  return GetLineDirective(kw) + InternalJump(strHeadID) + S("}") +
         ContinuationOpening(strHead, strHeadID, bodyOpen.strString) + S("if(!") + open + cond +
         close + S("){ ") + InternalJump(strExitID) + S("}") + body + InternalJump(strHeadID) +
         bodyClose + LoopExitOpening(strExit, strExitID);
}

SType StatementDoWhile(const SType &kw, const SType &bodyOpen, const SType &body,
                       const SType &bodyClose, const SType &kwWhile, const SType &open,
                       const SType &cond, const SType &close, const SType &semicolon)
{
  if (!body.bCrossesStates) {
    return kw + bodyOpen + body + bodyClose + kwWhile + open + cond + close + semicolon;
  }
  const char *strHead, *strHeadID, *strExit, *strExitID;
  CreateInternalHandlerFunction(strHead, strHeadID);
  CreateInternalHandlerFunction(strExit, strExitID);
  // Same layout as the split while, but the condition is tested after the body, so the body runs
  // at least once. The test therefore stands in the last handler of the body.
  return GetLineDirective(kw) + InternalJump(strHeadID) + S("}") +
         ContinuationOpening(strHead, strHeadID, bodyOpen.strString) + body + S("if(!") + open +
         cond + close + S("){ ") + InternalJump(strExitID) + S("}") + InternalJump(strHeadID) +
         bodyClose + LoopExitOpening(strExit, strExitID);
}

SType StatementFor(const SType &kw, const SType &open, const SType &init, const SType &semi1,
                   const SType &cond, const SType &semi2, const SType &step, const SType &close,
                   const SType &bodyOpen, const SType &body, const SType &bodyClose)
{
  SType result = kw + open + init + semi1 + cond + semi2 + step + close + bodyOpen + body + bodyClose;
  if (body.bCrossesStates) {
    const char *strHead, *strHeadID, *strExit, *strExitID;
    CreateInternalHandlerFunction(strHead, strHeadID);
    CreateInternalHandlerFunction(strExit, strExitID);
    // A 'for' is not rewritten into handlers; the joined text is still returned so that
    // translation can go on and report later errors.
    yyerror("For loops across states are not supported");
  }
  return result;
}
