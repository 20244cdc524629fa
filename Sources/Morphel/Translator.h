#pragma once
// State and helpers shared by Morphel's three rooms: the scanner (Scanner.l), the grammar with
// its actions (Parser.y) and the code those actions call (Translator.cpp, Main.cpp).
//
// A source's texts are allocated and kept until the translation of the source is over (the
// process ends, or a driver that translates another source frees them): a parser value is a
// plain pointer that can be copied around the parser's stacks freely.

#include <cstdint>
#include <cstdio>

typedef int32_t INDEX;
typedef int32_t BOOL;
#ifndef TRUE
#define TRUE  1
#define FALSE 0
#endif

// The value of every token and grammar symbol.
struct SType {
  const char *strString;   // never NULL; "" when empty
  BOOL bCrossesStates;     // the text leaves the current state handler
  // A block statement ('{ }', an expression block or a switch) keeps what it is and, for a
  // plain block, its statements without the braces: a waiting statement may not be split
  // inside a block, except in the block of an 'else' branch, whose braces can be dropped.
  INDEX iBlockKind;        // one of the BLOCK_ values
  const char *strInner;    // the statements of a plain block
  INDEX iLine;             // a source line; -1 for none (tokens and joined texts carry none)

  SType(const char *str = "")
    : strString(str), bCrossesStates(FALSE), iBlockKind(0), strInner(""), iLine(-1) {}
};
enum { BLOCK_NONE = 0, BLOCK_PLAIN = 1, BLOCK_OTHER = 2 };
SType operator+(const SType &a, const SType &b);       // joined text, crossing flags ORed, no line

const char *NewString(const char *str);                // heap copy that lives until exit
void FreeTexts(void);                                  // frees every text, before another source
const char *KeepText(char *str);                       // keeps an allocated text until exit
const char *NewFormat(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
const char *Unquote(const char *str);                 // without its first and last character
BOOL EndsWith(const char *str, const char *suffix);

SType GetLineDirective(const SType &val);               // leading "\n#line ...\n" or ""
const char *RemoveLineDirective(const char *str);       // the text after a leading directive

// Driver state: set by the driver (Main.cpp) before a source is translated.
extern FILE *_fImplementation;
extern FILE *_fDeclaration;
extern FILE *_fTables;
extern const char *_strFileNameBase;
extern const char *_strFileNameBaseIdentifier;
extern const char *_strInputFileName;
extern INDEX ctErrors;

// Scanner state (Scanner.l).
extern INDEX _iLinesCt;
extern BOOL _bTrackLineInformation;
void RestartScanner(FILE *fInput);                      // line 1 of a new source, state as at start

void StartSource(FILE *fInput);                         // the translator at the start of a new source
void yyerror(const char *strMessage);                   // at the scanner's current line
int yylex(void);
int yyparse(void);
extern FILE *yyin;
