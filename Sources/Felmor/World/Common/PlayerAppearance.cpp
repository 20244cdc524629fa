// A player's look from an appearance file (".amc"), a text of one statement a line:
//
//   Name: <display name>
//   {
//     Model: TFNM <model file>
//     Texture: TFNM <texture file>          (and Specular:, Reflection:, Bump:)
//     Animation: <number>
//     Attachment: <position>
//     { <the attachment's statements> }
//     Include: TFNM <file>                  one block of that file, applied here
//     PreviewOnly
//     { <statements applied only in the menu's preview> }
//   }
//
// Leading blanks, blank lines and "//" comment lines are skipped but counted, so that an error
// names the physical line it was found on. Blocks nest to any depth a real file needs; the
// appearance a player chooses comes from the network, though, and every open block is a call of
// the reader, so a file nested deeper than the stack holds fails like any broken file, as does a
// file that includes itself, and the default appearance takes its place.

#include <Felmor/World/Common/Common.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/ReplaceFile.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Models/ModelObject.h>
#include <Felmor/Player/PlayerSettings.h>

#include <cstring>
#include <initializer_list>

CTString _strFile;
INDEX _ctLines = 0;

#define DEFAULT_APPEARANCE "ModelsMP\\Player\\ZelkorVrem.amc"
// blocks open at once, across includes: well within the stack, and no deeper than a saved game
// holds attachments, as each attachment opens a block
#define MAX_BLOCK_DEPTH MAX_ATTACHMENT_DEPTH
#define MAX_INCLUDE_DEPTH 8    // files included into one another

static INDEX _ctBlockDepth = 0;
static INDEX _ctIncludeDepth = 0;
// FALSE while a choice is only read aside, for what it says rather than for what it shows
static BOOL _bReportErrors = TRUE;

// One level deeper for its lifetime, an error's unwinding included; past the limit, the error.
class CNestingLevel {
public:
  CNestingLevel(INDEX &ctDepth, INDEX ctMax, const char *strError) : nl_ctDepth(ctDepth)
  {
    if (ctDepth >= ctMax) {
      ThrowF_t("%s", strError);
    }
    nl_ctDepth++;
  }
  ~CNestingLevel(void) { nl_ctDepth--; }

private:
  INDEX &nl_ctDepth;
};

CTString GetNonEmptyLine_t(CTStream &strm)
{
  for (;;) {
    if (strm.AtEOF()) {
      ThrowF_t(TRANS("Unexpected end of file"));
    }
    CTString strLine;
    strm.GetLine_t(strLine);
    _ctLines++;
    strLine.TrimSpacesLeft();
    if (strLine.HasPrefix("//")) {
      continue;
    }
    strLine.TrimSpacesRight();
    if (strLine != "") {
      return strLine;
    }
  }
}

void FixupFileName_t(CTString &strFnm)
{
  strFnm.TrimSpacesLeft();
  // the marker spelled in two halves, as the message spells it
  if (!strFnm.RemovePrefix(CTString("TF") + "NM ")) {
    ThrowF_t(TRANS("Expected %s%s before filename"), "TF", "NM");
  }
}

void SkipBlock_t(CTStream &strm)
{
  if (GetNonEmptyLine_t(strm) != "{") {
    ThrowF_t(TRANS("Expected '{'"));
  }
  for (INDEX ctLevel = 1; ctLevel > 0;) {
    const CTString strLine = GetNonEmptyLine_t(strm);
    if (strLine == "{") {
      ctLevel++;
    } else if (strLine == "}") {
      ctLevel--;
    }
  }
}

/*--------------------------------------------------------------------------------- statements */

// The file a statement names, written with backslashes, as the engine names it.
static CTFileName FileNameOf_t(CTString &strRest)
{
  FixupFileName_t(strRest);
  return CTFileName::convertFromWin32_t(strRest.str_String);
}

// The number a statement gives; -1 without one.
static INDEX NumberOf(CTString &strRest)
{
  INDEX i = -1;
  strRest.ScanF("%d", &i);
  return i;
}

static void PreviewOnly_t(CModelObject *pmo, CTStream &strm, BOOL bPreview, CTString &)
{
  if (bPreview) {
    ParseAMC_t(pmo, strm, bPreview);
  } else {
    SkipBlock_t(strm);
  }
}

// A file that cannot be opened is an error of the including file; one inside it names it.
static void Include_t(CModelObject *pmo, CTStream &, BOOL bPreview, CTString &strRest)
{
  CNestingLevel nlInclude(_ctIncludeDepth, MAX_INCLUDE_DEPTH, TRANS("Too deeply nested include"));
  const CTFileName fnmInclude = FileNameOf_t(strRest);
  CTFileStream strmInclude;
  strmInclude.Open_t(fnmInclude);
  const CTString strOuterFile = _strFile;
  const INDEX ctOuterLines = _ctLines;
  _strFile = fnmInclude;
  _ctLines = 0;
  ParseAMC_t(pmo, strmInclude, bPreview);
  strmInclude.Close();
  _strFile = strOuterFile;
  _ctLines = ctOuterLines;
}

static void Model_t(CModelObject *pmo, CTStream &, BOOL, CTString &strRest)
{
  pmo->SetData_t(FileNameOf_t(strRest));
}

static void Animation_t(CModelObject *pmo, CTStream &, BOOL, CTString &strRest)
{
  const INDEX iAnim = NumberOf(strRest);
  if (iAnim < 0) {
    ThrowF_t(TRANS("Invalid animation number"));
  }
  if (iAnim >= pmo->GetAnimsCt()) {
    ThrowF_t(TRANS("Animation %d does not exist in that model"), iAnim);
  }
  pmo->PlayAnim(iAnim, APF_LOOPING);
}

static void Texture_t(CModelObject *pmo, CTStream &, BOOL, CTString &strRest)
{
  pmo->mo_toTexture.SetData_t(FileNameOf_t(strRest));
}

static void Specular_t(CModelObject *pmo, CTStream &, BOOL, CTString &strRest)
{
  pmo->mo_toSpecular.SetData_t(FileNameOf_t(strRest));
}

static void Reflection_t(CModelObject *pmo, CTStream &, BOOL, CTString &strRest)
{
  pmo->mo_toReflection.SetData_t(FileNameOf_t(strRest));
}

static void Bump_t(CModelObject *pmo, CTStream &, BOOL, CTString &strRest)
{
  pmo->mo_toBump.SetData_t(FileNameOf_t(strRest));
}

// The block after it describes the attachment's own model.
static void Attachment_t(CModelObject *pmo, CTStream &strm, BOOL bPreview, CTString &strRest)
{
  const INDEX iAttachment = NumberOf(strRest);
  if (iAttachment < 0) {
    ThrowF_t(TRANS("Invalid attachment number"));
  }
  CModelData *pmd = pmo->GetData();
  if (pmd == NULL || iAttachment >= pmd->md_aampAttachedPosition.Count()) {
    ThrowF_t(TRANS("Attachment %d does not exist in that model"), iAttachment);
  }
  CAttachmentModelObject *pamo = pmo->AddAttachmentModel(iAttachment);
  ParseAMC_t(&pamo->amo_moModelObject, strm, bPreview);
}

// The statements in the order they are tried, each known by how its line begins (letter case
// aside); the rest of the line goes to it.
static const struct {
  const char *as_strKeyword;
  void (*as_pApply_t)(CModelObject *pmo, CTStream &strm, BOOL bPreview, CTString &strRest);
} _aasStatements[] = {
  {"PreviewOnly", &PreviewOnly_t},
  {"Include:", &Include_t},
  {"Model:", &Model_t},
  {"Animation:", &Animation_t},
  {"Texture:", &Texture_t},
  {"Specular:", &Specular_t},
  {"Reflection:", &Reflection_t},
  {"Bump:", &Bump_t},
  {"Attachment:", &Attachment_t},
};

void ParseAMC_t(CModelObject *pmo, CTStream &strm, BOOL bPreview)
{
  if (GetNonEmptyLine_t(strm) != "{") {
    ThrowF_t(TRANS("Expected '{'"));
  }
  CNestingLevel nlBlock(_ctBlockDepth, MAX_BLOCK_DEPTH, TRANS("Too deeply nested block"));
  for (;;) {
    CTString strLine = GetNonEmptyLine_t(strm);
    if (strLine == "}") {
      return;
    }
    BOOL bKnown = FALSE;
    for (const auto &as : _aasStatements) {
      if (strLine.RemovePrefix(as.as_strKeyword)) {
        as.as_pApply_t(pmo, strm, bPreview, strLine);
        bKnown = TRUE;
        break;
      }
    }
    if (!bKnown) {
      ThrowF_t(TRANS("Expected texture or attachment"));
    }
  }
}

/*---------------------------------------------------------------------------------- the files */

// The file is named after what a remote player's appearance asks for, and so may be the error
// about it: both shown as another machine's text is.
static void ReportError(const CTString &strFile, INDEX iLine, const char *strError)
{
  if (!_bReportErrors) {
    return;
  }
  CPrintF("Cannot load player model:\n%s (%d) : %s\n", RemoteText(strFile).str_String, iLine,
          RemoteText(TranslateConst(strError, 0)).str_String);
}

BOOL SetPlayerAppearance_internal(CModelObject *pmo, const CTFileName &fnmAMC, CTString &strName, BOOL bPreview)
{
  try {
    // named before it is opened, so that a file that cannot be read is reported by its name
    _strFile = fnmAMC;
    _ctLines = 0;
    CTFileStream strm;
    strm.Open_t(fnmAMC);
    CTString strLine = GetNonEmptyLine_t(strm);
    if (!strLine.RemovePrefix("Name: ")) {
      ThrowF_t(TRANS("Expected name"));
    }
    strLine.TrimSpacesLeft();
    strName = strLine;
    ParseAMC_t(pmo, strm, bPreview);
    return TRUE;
  } catch (const char *strError) {
    ReportError(_strFile, _ctLines, strError);
    return FALSE;
  }
}

// The character's chosen appearance; FALSE when it fails. The name comes from a remote player,
// so one that could lead out of the players' folder is not read at all.
static BOOL SetChosenAppearance(CModelObject *pmo, const CPlayerCharacter &pc, const CTFileName &fnmDefault,
                                CTString &strName, BOOL bPreview)
{
  const CPlayerSettings &ps = *(const CPlayerSettings *)pc.pc_aubAppearance;
  char achName[sizeof(ps.ps_achModelFile) + 1];
  memcpy(achName, ps.ps_achModelFile, sizeof(ps.ps_achModelFile));
  achName[sizeof(ps.ps_achModelFile)] = 0;
  if (strchr(achName, '\\') != NULL || strchr(achName, '/') != NULL || strstr(achName, "..") != NULL) {
    ReportError(achName, 0, TRANS("Invalid appearance name"));
    return FALSE;
  }
  CTFileName fnm = ps.GetModelFilename();
  if (fnm.FileName() == "") {
    fnm = fnmDefault;
  }
  return SetPlayerAppearance_internal(pmo, fnm, strName, bPreview);
}

BOOL SetPlayerAppearance(CModelObject *pmo, CPlayerCharacter *ppc, CTString &strName, BOOL bPreview)
{
  pmo->SetData(NULL);
  for (CTextureObject *pto : {&pmo->mo_toTexture, &pmo->mo_toReflection, &pmo->mo_toSpecular, &pmo->mo_toBump}) {
    pto->SetData(NULL);
  }
  const CTFileName fnmDefault = CTString(CTFileName::convertFromWin32(DEFAULT_APPEARANCE));
  if (ppc == NULL) {
    if (!SetPlayerAppearance_internal(pmo, fnmDefault, strName, bPreview)) {
      FatalError("%s", TRANS("Cannot load default player model!"));
    }
    return FALSE;
  }
  // a file that failed half-way keeps what it applied: the default goes on top of it
  if (!plr_bOnlyVrem && SetChosenAppearance(pmo, *ppc, fnmDefault, strName, bPreview)) {
    return TRUE;
  }
  return SetPlayerAppearance_internal(pmo, fnmDefault, strName, bPreview);
}

// Read aside, the choice is not shown, so a choice that does not read is not reported either.
BOOL GetChosenAppearanceName(const CPlayerCharacter &pc, CTString &strName)
{
  CModelObject mo;
  const CTFileName fnmDefault = CTString(CTFileName::convertFromWin32(DEFAULT_APPEARANCE));
  _bReportErrors = FALSE;
  const BOOL bRead = SetChosenAppearance(&mo, pc, fnmDefault, strName, FALSE);
  _bReportErrors = TRUE;
  return bRead;
}
