// Texts, the driver's state, the start of a source and error reporting, shared by the
// scanner, the rule actions and the drivers.

#include "Actions.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

FILE *_fImplementation;
FILE *_fDeclaration;
FILE *_fTables;
const char *_strFileNameBase = "";
const char *_strFileNameBaseIdentifier = "";
const char *_strInputFileName = "";
INDEX ctErrors = 0;

// Every text stays reachable until the process ends, or until a driver that translates another
// source frees them all (FreeTexts); nothing else frees them, by design.
static std::vector<char *> *_pastrTexts = new std::vector<char *>;

const char *KeepText(char *str)
{
  if (str == NULL) {
    fprintf(stderr, "out of memory\n");
    exit(2);
  }
  _pastrTexts->push_back(str);
  return str;
}

void FreeTexts(void)
{
  for (char *str : *_pastrTexts) {
    free(str);
  }
  _pastrTexts->clear();
}

const char *NewString(const char *str)
{
  return KeepText(strdup(str));
}

const char *NewFormat(const char *fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  char *str = NULL;
  if (vasprintf(&str, fmt, args) < 0) {
    fprintf(stderr, "out of memory\n");
    exit(2);
  }
  va_end(args);
  return KeepText(str);
}

SType operator+(const SType &a, const SType &b)
{
  SType result(NewFormat("%s%s", a.strString, b.strString));
  result.bCrossesStates = a.bCrossesStates || b.bCrossesStates;
  return result;
}

const char *Unquote(const char *str)
{
  size_t len = strlen(str);
  return len < 2 ? "" : KeepText(strndup(str + 1, len - 2));
}

BOOL EndsWith(const char *str, const char *suffix)
{
  size_t len = strlen(str), lenSuffix = strlen(suffix);
  return len >= lenSuffix && strcmp(str + len - lenSuffix, suffix) == 0;
}

SType GetLineDirective(const SType &val)
{
  const char *str = val.strString;
  if (str[0] == '\n' && str[1] == '#' && str[2] == 'l') {
    const char *end = strchr(str + 3, '\n');
    if (end != NULL) {
      return SType(KeepText(strndup(str, end - str + 1)));
    }
  }
  return SType("");
}

const char *RemoveLineDirective(const char *str)
{
  if (str[0] == '\n' && str[1] == '#') {
    const char *end = strchr(str + 2, '\n');
    if (end != NULL) {
      return end + 1;
    }
  }
  return str;
}

void StartSource(FILE *fInput)
{
  ctErrors = 0;
  ResetDeclarations();
  ResetStatements();
  RestartScanner(fInput);
}

// Errors are reported at the line the scanner has reached, which may already lie past the
// construct that is reported.
void yyerror(const char *strMessage)
{
  fprintf(stderr, "%s(%d): Error: %s\n", _strInputFileName, _iLinesCt, strMessage);
  ctErrors++;
}
