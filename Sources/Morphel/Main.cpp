// Morphel: translates one entity source into a C++ implementation, a class header and a
// tables header beside it. The outputs are written to temporaries first and replace the final
// files only after the whole source has translated without error.

#include "Translator.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// Temporaries that still have to go when the run ends without putting them in place: a
// failing exit after all three are created (a reported error, a file that can't be opened, a
// fatal scanner error) leaves none of them behind. Only paths this run created are listed.
static std::string _astrTemporaries[3];

static void RemoveTemporaries(void)
{
  for (std::string &str : _astrTemporaries) {
    if (!str.empty()) {
      remove(str.c_str());
      str.clear();
    }
  }
}

static void Forget(const std::string &strTemporary)
{
  for (std::string &str : _astrTemporaries) {
    if (str == strTemporary) {
      str.clear();
    }
  }
}

static void Fail(const char *strFile)
{
  fprintf(stderr, "Can't open file '%s': %s\n", strFile, strerror(errno));
  exit(1);
}

static FILE *FOpen(const char *strFile, const char *strMode)
{
  FILE *f = fopen(strFile, strMode);
  if (f == NULL) {
    Fail(strFile);
  }
  return f;
}

// Opens an output for writing without following a symbolic link put in its place; NULL when
// it can't be created.
static FILE *OpenOutput(const char *strFile, int iExtraFlags)
{
  int fd = open(strFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | iExtraFlags, 0666);
  return (fd < 0) ? NULL : fdopen(fd, "wb");
}

static FILE *FCreate(const char *strFile, int iExtraFlags)
{
  FILE *f = OpenOutput(strFile, iExtraFlags);
  if (f == NULL) {
    Fail(strFile);
  }
  return f;
}

// Creates the temporary of the given slot. One that can't be created ends the run, and the
// temporaries created before it stay on disk.
static FILE *CreateTemporary(INDEX iSlot, const std::string &strTemporary)
{
  FILE *f = OpenOutput(strTemporary.c_str(), 0);
  if (f == NULL) {
    const int iError = errno;
    for (std::string &str : _astrTemporaries) {
      str.clear();
    }
    errno = iError;
    Fail(strTemporary.c_str());
  }
  _astrTemporaries[iSlot] = strTemporary;
  return f;
}

static std::string ChangeFileNameExtension(const std::string &strPath, const char *strExt)
{
  size_t iDot = strPath.rfind('.');
  return (iDot == std::string::npos ? strPath : strPath.substr(0, iDot)) + strExt;
}

static void TranslateBackSlashes(char *str)
{
  for (; *str != 0; str++) {
    if (*str == '\\') {
      *str = '/';
    }
  }
}

static void Replace(const std::string &strFinal, const std::string &strTemporary)
{
  remove(strFinal.c_str());
  if (rename(strTemporary.c_str(), strFinal.c_str()) != 0) {
    Fail(strFinal.c_str());
  }
  Forget(strTemporary);
}

static bool ReadLine(FILE *f, std::string &strLine)
{
  strLine.clear();
  int ch;
  while ((ch = fgetc(f)) != EOF) {
    strLine += (char)ch;
    if (ch == '\n') {
      break;
    }
  }
  return !strLine.empty();
}

// The lines that count when comparing outputs: "#line" directives shift whenever the source
// gains or loses a line, and must not make everything that includes a header rebuild.
static bool ReadLinesWithoutDirectives(FILE *f, std::string &strAll)
{
  std::string strLine;
  while (ReadLine(f, strLine)) {
    if (strLine.compare(0, 2, "#l") != 0) {
      strAll += strLine;
      strAll += '\0';
    }
  }
  return !ferror(f);
}

static void ReplaceIfChanged(const std::string &strFinal, const std::string &strTemporary)
{
  FILE *fOld = fopen(strFinal.c_str(), "rb");
  if (fOld == NULL) {
    Replace(strFinal, strTemporary);
    return;
  }
  FILE *fNew = FOpen(strTemporary.c_str(), "rb");
  std::string strOld, strNew;
  bool bSame = ReadLinesWithoutDirectives(fOld, strOld) && ReadLinesWithoutDirectives(fNew, strNew)
            && strOld == strNew;
  fclose(fOld);
  fclose(fNew);
  if (bSame) {
    remove(strTemporary.c_str());
    Forget(strTemporary);
  } else {
    Replace(strFinal, strTemporary);
  }
}

// The length of the character literal that starts at the quote, 0 when none does (an
// apostrophe in a comment or in the text of a C++ block).
static size_t CharLiteralLength(const std::string &strLine, size_t iQuote)
{
  const size_t ctLeft = strLine.size() - iQuote;
  if (ctLeft >= 3 && strLine[iQuote + 1] != '\\' && strLine[iQuote + 2] == '\'') {
    return 3;
  }
  if (ctLeft >= 4 && strLine[iQuote + 1] == '\\' && strLine[iQuote + 3] == '\'') {
    return 4;
  }
  return 0;
}

// Writes the implementation without line directives and with one statement a line.
static void ReplaceFileRL(const std::string &strFinal, const std::string &strTemporary)
{
  FILE *fIn = FOpen(strTemporary.c_str(), "rb");
  remove(strFinal.c_str());
  FILE *fOut = FCreate(strFinal.c_str(), O_EXCL);
  std::string strLine, strOut;
  while (ReadLine(fIn, strLine)) {
    if (strLine.compare(0, 5, "#line") == 0) {
      continue;
    }
    strOut.clear();
    bool bString = false;
    bool bComment = false;
    for (size_t i = 0; i < strLine.size(); i++) {
      char ch = strLine[i];
      char chNext = (i + 1 < strLine.size()) ? strLine[i + 1] : 0;
      strOut += ch;
      if (bComment) {
        continue;
      }
      const size_t ctLiteral = ch == '\'' ? CharLiteralLength(strLine, i) : 0;
      if (ch == '/' && chNext == '/') {
        bComment = true;
      } else if (bString) {
        if (ch == '\\' && chNext != 0) {
          strOut += chNext;   // an escaped character never ends the string
          i++;
        } else if (ch == '"') {
          bString = false;
        }
      } else if (ch == '"') {
        bString = true;
      } else if (ctLiteral > 0) {
        // a character literal ('x' or '\x') is copied whole: its ';' or '"' is no code
        const size_t ctRest = ctLiteral - 1;
        strOut.append(strLine, i + 1, ctRest);
        i += ctRest;
      } else if ((ch == ';' || ch == '{' || ch == '}') && chNext != '\r' && chNext != '\n') {
        strOut += "\r\n";
      }
    }
    fwrite(strOut.data(), 1, strOut.size(), fOut);
  }
  bool bFailed = ferror(fIn) || fclose(fOut) != 0;
  fclose(fIn);
  if (bFailed) {
    Fail(strFinal.c_str());
  }
  remove(strTemporary.c_str());
  Forget(strTemporary);
}

// No ';', '{' or '}' in the banner: "-line" would break its comment line apart.
static void WriteBanner(FILE *f)
{
  fprintf(f, "/*\n * Generated by Morphel from an entity source - edit the source, not this file.\n"
             " */\n\n");
}

int main(int argc, char *argv[])
{
  if (argc < 2) {
    printf("Usage: Morphel <es_file_name>\n       -line\n");
    return 1;
  }
  const bool bRemoveLineDirective = argc > 2 && strcmp(argv[2], "-line") == 0;
  const char *strInput = argv[1];
  FILE *fInput = FOpen(strInput, "r");

  const std::string strBase = ChangeFileNameExtension(strInput, "");
  const std::string strImplementation = strBase + ".cpp";
  const std::string strDeclaration = strBase + ".h";
  const std::string strTables = strBase + "_tables.h";
  const std::string strImplementationTmp = strImplementation + "_tmp";
  const std::string strDeclarationTmp = strDeclaration + "_tmp";
  const std::string strTablesTmp = strTables + "_tmp";

  atexit(RemoveTemporaries);
  _fImplementation = CreateTemporary(0, strImplementationTmp);
  _fDeclaration = CreateTemporary(1, strDeclarationTmp);
  _fTables = CreateTemporary(2, strTablesTmp);

  _strFileNameBase = NewString(strBase.c_str());
  std::string strIdentifier = strBase;
  for (char &ch : strIdentifier) {
    if (ch == '/' || ch == '\\') {
      ch = '_';
    }
  }
  _strFileNameBaseIdentifier = NewString(strIdentifier.c_str());

  WriteBanner(_fImplementation);
  WriteBanner(_fDeclaration);
  WriteBanner(_fTables);

  char *strReal = realpath(strInput, NULL);
  char *strInputFileName = strdup(strReal != NULL ? strReal : strInput);
  free(strReal);
  KeepText(strInputFileName);
  TranslateBackSlashes(strInputFileName);
  _strInputFileName = strInputFileName;

  StartSource(fInput);
  yyparse();

  bool bWriteFailed = false;
  for (FILE *f : {_fImplementation, _fDeclaration, _fTables}) {
    // every file is closed, whatever the others did
    const bool bError = ferror(f) != 0;
    const bool bCloseFailed = fclose(f) != 0;
    bWriteFailed = bWriteFailed || bError || bCloseFailed;
  }
  fclose(fInput);
  if (bWriteFailed) {
    fprintf(stderr, "Can't write the outputs of '%s': %s\n", strInput, strerror(errno));
    return 1;
  }
  if (ctErrors != 0) {
    return 1;
  }

  if (bRemoveLineDirective) {
    ReplaceFileRL(strImplementation, strImplementationTmp);
  } else {
    Replace(strImplementation, strImplementationTmp);
  }
  ReplaceIfChanged(strDeclaration, strDeclarationTmp);
  ReplaceIfChanged(strTables, strTablesTmp);
  return 0;
}
