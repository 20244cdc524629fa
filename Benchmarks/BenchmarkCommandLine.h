#pragma once
// The command line of a benchmark program: "--help" prints its usage and ends it; an option it
// does not know, more arguments than it takes, or a count that is not a whole number above 0
// prints the usage and ends it with 2, rather than running with a value nobody asked for.

#include <cstdio>
#include <cstdlib>
#include <cstring>

// ctMaxArgs: arguments the program takes after its name, -1 for any number.
inline void CheckCommandLine(int argc, char **argv, int ctMaxArgs, const char *strUsage)
{
  for (int iArg = 1; iArg < argc; iArg++) {
    if (strcmp(argv[iArg], "--help") == 0 || strcmp(argv[iArg], "-h") == 0) {
      printf("%s", strUsage);
      exit(0);
    }
  }
  for (int iArg = 1; iArg < argc; iArg++) {
    if (argv[iArg][0] == '-') {
      fprintf(stderr, "%s: unknown option '%s'\n%s", argv[0], argv[iArg], strUsage);
      exit(2);
    }
  }
  if (ctMaxArgs >= 0 && argc - 1 > ctMaxArgs) {
    fprintf(stderr, "%s: too many arguments\n%s", argv[0], strUsage);
    exit(2);
  }
}

inline int CountArgument(const char *str, const char *strUsage)
{
  char *pchEnd = NULL;
  long lCount = strtol(str, &pchEnd, 10);
  if (pchEnd == str || *pchEnd != 0 || lCount < 1 || lCount > 1000000) {
    fprintf(stderr, "'%s' is not a count\n%s", str, strUsage);
    exit(2);
  }
  return (int)lCount;
}
