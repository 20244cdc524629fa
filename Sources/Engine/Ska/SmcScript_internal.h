#pragma once
// Shared by the model script's scanner, its grammar and ParseSmcFile_t: the node being filled,
// the include stack of input buffers, and the start and end of a parse.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>

class CModelInstance;

extern CModelInstance *_yy_mi;        // node the current block fills
extern BOOL bOffsetAllreadySet;       // an OFFSET line was taken for the header being read

// the include stack; the end-of-input flag marks the script itself
void SMCPushBuffer(const char *strName, const char *strBuffer, BOOL bParserEnd);
BOOL SMCPopBuffer(void);              // the popped buffer's end-of-input flag
const char *SMCGetBufferName(void);   // top buffer; the script's once the input has ended
INDEX SMCGetBufferLineNumber(void);
INDEX SMCGetBufferStackDepth(void);   // index of the top buffer, -1 when empty
const char *SMCGetBufferContents(void);
void SMCCountOneLine(void);

// A name from the script for a message: control bytes as \xNN, every other byte as it is.
CTString SMCShownName(const char *strName);

// text of a string token, owned by the parse until it ends
const char *SMCKeepString(const char *strText);
// An error thrown while the parser runs is kept here and thrown on once the parser has
// unwound its own stack.
void SMCKeepError(const char *strError);

// The script's text, named as its file, into the instance as ParseSmcFile_t builds it once the
// file is loaded.
void SMCParseText_t(CModelInstance &mi, const char *strName, const char *strText);

void SMCStartParse(void);             // no buffers, no strings, no kept error, normal mode
void SMCEndParse_t(void);             // frees what the parse left and throws a kept error

int engine_ska_yyparse(void);
