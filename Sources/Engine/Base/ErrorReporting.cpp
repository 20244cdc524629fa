#include <Engine/Base/ErrorReporting.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

static BOOL _bInFatalError = FALSE;

void FatalError(const char *strFormat, ...)
{
  // an error raised while reporting the first one must not recurse
  if (_bInFatalError) {
    return;
  }
  _bInFatalError = TRUE;
  va_list arg;
  va_start(arg, strFormat);
  fprintf(stderr, "FatalError:\n");
  vfprintf(stderr, strFormat, arg);
  fprintf(stderr, "\n");
  va_end(arg);
  exit(1);
}
