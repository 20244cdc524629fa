// Translation table files: a count, that many pairs of source text and translation, and an
// end marker, written with backslash tokens so that any text fits on any number of lines.

#include <Engine/Base/Translation_internal.h>

#include <Engine/Base/DirectoryList.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Input.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Templates/StaticStackArray.h>

#include <cctype>
#include <cstring>

static INDEX _iLine = 0;

// Tokens of the table format; plain characters are their own byte values.
enum TableToken {
  TT_ENDOFTEXT = 0x100,   // \0
  TT_STARTPAIR,           // \<
  TT_SEPARATOR,           // \>
  TT_ENDOFFILE,           // \$
};

// The smallest pair in a file: start and separator tokens, two zero bytes ending the texts.
#define TT_MINPAIRBYTES 6

// One table file held whole in memory while it is read.
struct TableFile {
  const CTFileName *tf_pfnm;
  const char *tf_strStream;   // the stream's name, for its end-of-file message
  const UBYTE *tf_pubData;
  INDEX tf_ctSize;
  INDEX tf_iPos;
};

static UBYTE NextByte_t(TableFile &tf)
{
  for (;;) {
    if (tf.tf_iPos >= tf.tf_ctSize) {
      // the stream's own end-of-file error
      ThrowF_t(TRANS("EOF reached, file %s"), tf.tf_strStream);
    }
    UBYTE ub = tf.tf_pubData[tf.tf_iPos++];
    if (ub == '\n') {
      _iLine++;
      continue;
    }
    if (ub == '\r') {
      continue;
    }
    return ub;
  }
}

static INDEX NextToken_t(TableFile &tf)
{
  UBYTE ub = NextByte_t(tf);
  if (ub == 0) {
    return TT_ENDOFTEXT;
  }
  if (ub != '\\') {
    return ub;
  }
  ub = NextByte_t(tf);
  switch (ub) {
  case '\\': return '\\';
  case 'n':  return '\n';
  case '0':  return TT_ENDOFTEXT;
  case '<':  return TT_STARTPAIR;
  case '>':  return TT_SEPARATOR;
  case '$':  return TT_ENDOFFILE;
  default:
    if (isprint(ub)) {
      ThrowF_t(TRANS("%d: unknown token '%c'"), _iLine, ub);
    }
    ThrowF_t(TRANS("%d: unknown token ascii: 0x%02x"), _iLine, ub);
  }
  return 0;
}

// The character a token shows in a message.
static char TokenChar(INDEX iToken)
{
  switch (iToken) {
  case TT_ENDOFTEXT: return '0';
  case TT_STARTPAIR: return '<';
  case TT_SEPARATOR: return '>';
  case TT_ENDOFFILE: return '$';
  default:           return (char)iToken;
  }
}

static CTString ReadText_t(TableFile &tf)
{
  CStaticStackArray<char> achText;
  for (;;) {
    INDEX iToken = NextToken_t(tf);
    if (iToken == TT_ENDOFTEXT) {
      break;
    }
    switch (iToken) {
    case TT_SEPARATOR: achText.Push() = (char)0xFD; break;
    case TT_STARTPAIR: achText.Push() = (char)0xFE; break;
    case TT_ENDOFFILE: achText.Push() = (char)0xFF; break;
    default:           achText.Push() = (char)iToken; break;
    }
  }
  achText.Push() = 0;
  return CTString(&achText[0]);
}

static void ReadTable_t(TableFile &tf)
{
  const char *strFile = tf.tf_pfnm->str_String;
  CTString strCount = ReadText_t(tf);
  INDEX ctPairs = 0;
  // a count that no rest of the file could hold is refused before anything is allocated
  const INDEX ctMaxPairs = (tf.tf_ctSize - tf.tf_iPos) / TT_MINPAIRBYTES;
  if (sscanf(strCount.str_String, "%d", &ctPairs) != 1 || ctPairs < 0 || ctPairs > ctMaxPairs) {
    ThrowF_t(TRANS("error in file <%s>, line #%d: invalid number of pairs '%s'"), strFile, _iLine, strCount.str_String);
  }
  CTranslationPair *atp = ctPairs != 0 ? _atpPairs.New(ctPairs) : NULL;

  for (INDEX iPair = 0; iPair < ctPairs; iPair++) {
    CTranslationPair &tp = atp[iPair];
    INDEX iToken = NextToken_t(tf);
    if (iToken == TT_ENDOFFILE) {
      ThrowF_t(TRANS("error in file <%s>, premature EOF in line #%d!"), strFile, _iLine);
    }
    if (iToken != TT_STARTPAIR) {
      ThrowF_t(TRANS("error in file <%s>, line #%d (pair #%d): expected '<' but found '%c'"),
        strFile, _iLine, iPair, TokenChar(iToken));
    }
    // a pair counts only when read whole: half a pair would turn its text into nothing
    CTString strSrc = ReadText_t(tf);
    iToken = NextToken_t(tf);
    if (iToken == TT_ENDOFFILE) {
      ThrowF_t(TRANS("error in file <%s>, premature EOF in line #%d!"), strFile, _iLine);
    }
    if (iToken != TT_SEPARATOR) {
      ThrowF_t(TRANS("error in file <%s>, line #%d (pair #%d): expected '>' but found '%c'"),
        strFile, _iLine, iPair, TokenChar(iToken));
    }
    CTString strDst = ReadText_t(tf);
    tp.tp_strSrc = strSrc;
    tp.tp_strDst = strDst;
  }
  if (NextToken_t(tf) != TT_ENDOFFILE) {
    ThrowF_t(TRANS("error in file <%s>: end of file marker not found in line #%d!"), strFile, _iLine);
  }
}

void AddTranslationTable_t(const CTFileName &fnmTable)
{
  _iLine = 0;
  CTFileStream strm;
  strm.Open_t(fnmTable);
  const INDEX ctSize = strm.GetStreamSize();
  UBYTE *pubData = (UBYTE *)AllocMemory(ctSize > 0 ? ctSize : 1);
  TableFile tf = {&fnmTable, strm.strm_strName.str_String, pubData, ctSize, 0};
  try {
    if (ctSize > 0) {
      strm.Read_t(pubData, ctSize);
    }
    ReadTable_t(tf);
  } catch (char *) {
    FreeMemory(pubData);
    throw;
  }
  FreeMemory(pubData);
}

void AddTranslationTablesDir_t(const CTFileName &fnmDir, const CTString &strPattern)
{
  CDynamicStackArray<CTFileName> afnmTables;
  MakeDirList(afnmTables, fnmDir, strPattern, 0);
  for (INDEX i = 0; i < afnmTables.Count(); i++) {
    AddTranslationTable_t(afnmTables[i]);
  }
}

void FinishTranslationTable(void)
{
  for (INDEX i = 0; i < _atpPairs.Count(); i++) {
    _nttpPairs.Add(&_atpPairs[i]);
  }
  // the key names shown to the player follow the table (tables finished before the input
  // exists, by a tool or a test, have no keys to rename)
  if (_pInput != NULL) {
    _pInput->SetKeyNames();
  }
}
