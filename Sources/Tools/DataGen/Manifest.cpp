/*
 * Gathers the names of data files from class files, class tables, sources, level texts and an
 * extra list, and keeps them as rows of path, kind and origin. BuildManifest runs one scanner for
 * each sort of input and hands the joined rows to Normalize, which adds the files that named files
 * bring, merges spellings that differ only in case and sorts. WriteManifest and ReadManifest are
 * the two ends of the tab-separated text between the steps. A path's kind follows from its
 * extension alone, and paths use '/' whatever the input used. Bad input throws std::runtime_error,
 * except in CheckClassFiles, which returns its findings as a list.
 */
#include "Manifest.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace datagen {

namespace {

struct KindOfExt {
  const char *strExt;
  const char *strKind;
};
// Extensions stand in lower case, as Extension returns them. A kind added here also needs a branch
// in WriteEntry_t or an owner that writes it, or the assets step stops at it.
const KindOfExt _akoeKinds[] = {
  {".tex", "texture"}, {".mdl", "model"},   {".wav", "sound"},      {".ogg", "sound"},    {".mp3", "sound"},
  {".ani", "animation"}, {".fnt", "font"},  {".amc", "appearance"}, {".smc", "skeletal"}, {".ecl", "class"},
  {".txt", "text"},    {".bm", "mesh"},     {".bs", "skeleton"},    {".ba", "animset"},
};

// The kinds of the component types of the class tables.
const std::map<std::string, std::string> _mapComponentKinds = {
  {"TEXTURE", "texture"}, {"MODEL", "model"}, {"SOUND", "sound"}, {"CLASS", "class"},
};

// Names the engine writes, never reads from the game's data.
bool IsWrittenByTheGame(const std::string &strPath)
{
  // A search from the end limited to position 0 is a prefix test: "Temp/Shot.tex" matches,
  // "Models/Temp/Box.mdl" does not.
  return ToLower(strPath).rfind("temp/", 0) == 0;
}

std::string Extension(const std::string &strPath)
{
  const size_t iDot = strPath.rfind('.');
  const size_t iSlash = strPath.rfind('/');
  // A dot before the last slash belongs to a folder: "Old.d/Readme" has no extension, while
  // "Box.TEX" has ".tex".
  if (iDot == std::string::npos || (iSlash != std::string::npos && iDot < iSlash)) {
    return "";
  }
  return ToLower(strPath.substr(iDot));
}

std::string NoExt(const std::string &strPath)
{
  // Lowering the case keeps the length, so the length of the lowered extension cuts the original
  // correctly: "Models/Box.MDL" gives "Models/Box".
  return strPath.substr(0, strPath.size() - Extension(strPath).size());
}

// A literal that names a data file: a path of plain characters with a name before its
// extension; formats ("%s.wav") and bare extensions are not names.
bool IsFileName(const std::string &str)
{
  static const std::regex reName("[A-Za-z0-9_ .\\-]+(/[A-Za-z0-9_ .\\-]+)*");
  const char *strKind = KindOfExtension(str);
  // The test for a kind comes first and also rejects an empty string, so str[0] and back() are
  // valid after it. The pattern refuses a leading slash, a doubled slash and '%'; the search for
  // "/." refuses a bare extension inside a folder, such as "Models/.mdl".
  return strKind != NULL && std::regex_match(str, reName) && str[0] != '.' && str.back() != ' ' &&
         str.find("/.") == std::string::npos && str.size() > Extension(str).size();
}

// The text of a C string literal body (escapes resolved) with backslashes turned into '/'.
std::string Unescape(const std::string &strBody)
{
  std::string str;
  for (size_t i = 0; i < strBody.size(); i++) {
    char ch = strBody[i];
    // A pair is consumed whole, so the two backslashes of a source's "Models\\Box.mdl" become one,
    // which the replacement after the loop turns into '/'. Replacing earlier would destroy the
    // escapes. Apart from \n and \t, an escape yields just the character after its backslash.
    if (ch == '\\' && i + 1 < strBody.size()) {
      ch = strBody[++i];
      ch = ch == 'n' ? '\n' : ch == 't' ? '\t' : ch;
    }
    str += ch;
  }
  std::replace(str.begin(), str.end(), '\\', '/');
  return str;
}

// The string literals of a C-like source, comments and character literals skipped.
std::vector<std::string> StringLiterals(const std::string &strText)
{
  std::vector<std::string> astr;
  const size_t ct = strText.size();
  for (size_t i = 0; i < ct;) {
    const char ch = strText[i];
    // Comments are tested only between literals, because a literal is skipped as a whole; a "//"
    // inside quotes therefore starts no comment. A comment left open runs to the end of the text.
    if (ch == '/' && i + 1 < ct && strText[i + 1] == '/') {
      i = strText.find('\n', i);
      i = i == std::string::npos ? ct : i;
    } else if (ch == '/' && i + 1 < ct && strText[i + 1] == '*') {
      i = strText.find("*/", i + 2);
      i = i == std::string::npos ? ct : i + 2;
    } else if (ch == '"' || ch == '\'') {
      // Character literals take the same path, so that the quote in '"' does not open a string. A
      // backslash skips two characters, which keeps \" from closing the literal and can carry iEnd
      // past the end; hence the check against ct before the text is taken. A line end stops the
      // scan, so a stray quote upsets no more than its own line.
      size_t iEnd = i + 1;
      while (iEnd < ct && strText[iEnd] != ch && strText[iEnd] != '\n') {
        iEnd += strText[iEnd] == '\\' ? 2 : 1;
      }
      if (ch == '"' && iEnd < ct) {
        astr.push_back(Unescape(strText.substr(i + 1, iEnd - i - 1)));
      }
      i = iEnd + 1;
    } else {
      i++;
    }
  }
  return astr;
}

// The class a class file's "Class: " line names, "" when it has none.
std::string ClassOfClassFile(const std::string &strText)
{
  // The name must follow at the start of a line, and the first such line wins. The text is read in
  // binary, and \w+ leaves a carriage return at the line's end out of the name.
  static const std::regex reClass("(^|\n)Class: (\\w+)");
  std::smatch m;
  return std::regex_search(strText, m, reClass) ? m[2].str() : "";
}

std::string FileOf(const std::string &strPath)
{
  return fs::path(strPath).filename().string();
}

void Add(std::vector<ManifestEntry> &ame, const std::string &strPath, const std::string &strKind,
         const std::string &strOrigin)
{
  // The scanners of tables, literals, levels and the extra list add their rows here and so share
  // this filter; class files and the files brought by others are pushed directly.
  if (!IsWrittenByTheGame(strPath)) {
    ame.push_back({strPath, strKind, strOrigin});
  }
}

// The files of a directory tree with one of the endings, in name order.
std::vector<std::string> FilesEndingIn(const std::string &strDir, const std::string &strEnding)
{
  std::vector<std::string> astr;
  // A missing directory is an error, since skipping it would quietly shorten the manifest.
  if (!fs::is_directory(strDir)) {
    throw std::runtime_error(strDir + ": not a directory");
  }
  for (const fs::directory_entry &de : fs::recursive_directory_iterator(strDir, fs::directory_options::follow_directory_symlink)) {
    const std::string strFile = de.path().string();
    // The ending is compared with the tail of the whole path, case included, because "_tables.h"
    // is more than an extension.
    if (strFile.size() >= strEnding.size() && strFile.compare(strFile.size() - strEnding.size(), std::string::npos, strEnding) == 0) {
      astr.push_back(strFile);
    }
  }
  // Directory iteration has no fixed order. Normalize keeps the first spelling and origin it
  // meets, so without the sort the manifest could change from one machine to another.
  std::sort(astr.begin(), astr.end());
  return astr;
}

}  // namespace

std::string ToLower(std::string str)
{
  // The character goes through unsigned char because tolower is undefined for negative values,
  // which bytes above 127 can be in a plain char.
  std::transform(str.begin(), str.end(), str.begin(), [](unsigned char ch) { return (char)tolower(ch); });
  return str;
}

std::vector<TableRow> TableRows(const std::string &strFile)
{
  std::vector<TableRow> atr;
  std::istringstream ss(ReadText(strFile));
  int iLine = 0;
  for (std::string strLine; std::getline(ss, strLine);) {
    // Skipped lines are counted too, so that Where gives the line number an editor shows. Only a
    // '#' in the first column makes a comment here; BuildManifest strips the others from the extra
    // list.
    iLine++;
    if (!strLine.empty() && strLine[0] != '#') {
      atr.push_back({strFile, iLine, strLine});
    }
  }
  return atr;
}

std::string TableRow::Where(void) const
{
  return tr_strFile + "(" + std::to_string(tr_iLine) + "): ";
}

std::string ReadText(const std::string &strFile)
{
  // Binary mode keeps the bytes as they are, which PackAssets needs for models and sounds. An
  // empty file gives an empty string.
  std::ifstream f(strFile, std::ios::binary);
  if (!f) {
    throw std::runtime_error(strFile + ": cannot be read");
  }
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Returns a literal that lives as long as the program, or NULL for an unknown extension. Test for
// NULL before making a std::string of it.
const char *KindOfExtension(const std::string &strPath)
{
  const std::string strExt = Extension(strPath);
  for (const KindOfExt &koe : _akoeKinds) {
    if (strExt == koe.strExt) {
      return koe.strKind;
    }
  }
  return NULL;
}

// One rule for three places: loose files get no placeholder, stay out of the archive and may not
// be named in two spellings.
bool IsLoose(const std::string &strKind)
{
  return strKind == "class";
}

std::string FontAtlas(const std::string &strFont)
{
  return NoExt(strFont) + ".tex";
}

std::vector<std::string> SkeletalParts(const std::string &strSmc)
{
  const std::string strBase = NoExt(strSmc);
  return {strBase + ".bm", strBase + ".bs", strBase + ".ba"};
}

std::vector<std::string> AppearanceParts(const std::string &strAmc)
{
  // "Players/A.amc" gives "Players/A/Legs.mdl" and so on. The order counts: the appearance writer
  // nests each model in the one before it.
  const std::string strDir = NoExt(strAmc) + "/";
  return {strDir + "Legs.mdl", strDir + "Body.mdl", strDir + "Head.mdl"};
}

std::string SkinOf(const std::string &strModel)
{
  return NoExt(strModel) + ".tex";
}

std::vector<std::string> FilesBroughtBy(const std::string &strPath)
{
  // Nothing returned here brings files in its turn, which is what lets the growing loop in
  // Normalize end. A model named by itself does not bring its skin; only an appearance does.
  const std::string strExt = Extension(strPath);
  if (strExt == ".fnt") {
    return {FontAtlas(strPath)};
  }
  if (strExt == ".smc") {
    return SkeletalParts(strPath);
  }
  std::vector<std::string> astr;
  if (strExt == ".amc") {
    for (const std::string &strModel : AppearanceParts(strPath)) {
      astr.push_back(strModel);
      astr.push_back(SkinOf(strModel));
    }
  }
  return astr;
}

std::vector<ManifestEntry> ClassFilesOf(const std::string &strInstall)
{
  std::vector<ManifestEntry> ame;
  for (const std::string &strFile : FilesEndingIn(strInstall + "/Classes", ".ecl")) {
    const std::string strClass = ClassOfClassFile(ReadText(strFile));
    if (strClass.empty()) {
      throw std::runtime_error(strFile + ": no \"Class: \" line");
    }
    // The path is made relative to the installation with '/' separators, as in "Classes/Box.ecl".
    // The origin of these rows is the class the file names, not a file.
    ame.push_back({fs::relative(strFile, strInstall).generic_string(), "class", strClass});
  }
  return ame;
}

std::vector<ManifestEntry> ComponentsOfTables(const std::string &strTables, const std::string &strFile)
{
  static const std::regex reClass("#define ENTITYCLASS (\\w+)");
  // The second group takes an escaped character as a pair, so an escaped quote does not end the
  // name early; Unescape then resolves it.
  static const std::regex reRow("CEntityComponent\\(ECT_(\\w+),\\s*\\w+,\\s*\"EFNM\"\\s*\"((?:[^\"\\\\]|\\\\.)*)\"\\)");
  std::smatch m;
  // Rows are credited to the class the table defines, or to the table's file name when it has no
  // such define.
  const std::string strClass = std::regex_search(strTables, m, reClass) ? m[1].str() : FileOf(strFile);
  std::vector<ManifestEntry> ame;
  for (std::sregex_iterator it(strTables.begin(), strTables.end(), reRow), itEnd; it != itEnd; ++it) {
    const std::string strPath = Unescape((*it)[2].str());
    const auto itKind = _mapComponentKinds.find((*it)[1].str());
    const char *strKind = KindOfExtension(strPath);
    // The declared type and the extension must agree: an ECT_TEXTURE row naming a ".wav" throws.
    // The NULL test stands before the comparison because a std::string cannot be compared with a
    // null pointer.
    if (itKind == _mapComponentKinds.end() || strKind == NULL || itKind->second != strKind) {
      throw std::runtime_error(strFile + ": component '" + strPath + "' of " + strClass + " is of type ECT_" +
                               (*it)[1].str() + ", not a " + (strKind != NULL ? strKind : "data") + " file");
    }
    Add(ame, strPath, strKind, strClass);
  }
  return ame;
}

std::vector<ManifestEntry> LiteralsOfSource(const std::string &strSource, const std::string &strOrigin)
{
  std::vector<ManifestEntry> ame;
  for (const std::string &str : StringLiterals(strSource)) {
    // Most text in a source is no file name, so literals that fail the test are passed over
    // without a message. Adjacent literals are not joined; each is judged alone.
    if (IsFileName(str)) {
      Add(ame, str, KindOfExtension(str), strOrigin);
    }
  }
  return ame;
}

std::vector<ManifestEntry> FilesOfLevel(const std::string &strLevel, const std::string &strOrigin)
{
  std::vector<ManifestEntry> ame;
  std::istringstream ss(strLevel);
  for (std::string strLine; std::getline(ss, strLine);) {
    // a word, a quoted text, or a property's value after "Name"=
    static const std::regex reToken("\"([^\"]*)\"|([^\\s\"=]+)");
    for (std::sregex_iterator it(strLine.begin(), strLine.end(), reToken), itEnd; it != itEnd; ++it) {
      const std::string strWord = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
      // An unquoted word starting with '#' comments out the rest of the line; inside quotes it is
      // ordinary text. An unquoted match has at least one character, so strWord[0] exists, while a
      // quoted one may be empty.
      if (!(*it)[1].matched && strWord[0] == '#') {
        break;
      }
      std::string strPath = strWord;
      // Backslashes in a level are plain separators, not escapes, so Unescape is not used:
      // "Models\Box.mdl" becomes "Models/Box.mdl".
      std::replace(strPath.begin(), strPath.end(), '\\', '/');
      if (IsFileName(strPath)) {
        Add(ame, strPath, KindOfExtension(strPath), strOrigin);
      }
    }
  }
  return ame;
}

std::vector<ManifestEntry> Normalize(std::vector<ManifestEntry> ame, std::vector<std::string> &astrNotes)
{
  // the files named files bring, after what names them
  for (size_t i = 0; i < ame.size(); i++) {
    // The vector grows while it is walked, so it is indexed and its size read anew each time.
    // Brought files go to the end, which lets a file that is also named outright keep that
    // spelling and origin.
    for (const std::string &strPart : FilesBroughtBy(ame[i].me_strPath)) {
      ame.push_back({strPart, KindOfExtension(strPart), ame[i].me_strPath});
    }
  }
  // one line a file: the first spelling and the first origin stay
  std::vector<ManifestEntry> ameOut;
  // Maps a lowered path to its index in ameOut; an index stays valid when the vector reallocates.
  std::map<std::string, size_t> mapByLower;
  std::string strErrors;
  for (const ManifestEntry &me : ame) {
    const std::string strLower = ToLower(me.me_strPath);
    const auto it = mapByLower.find(strLower);
    if (it == mapByLower.end()) {
      mapByLower[strLower] = ameOut.size();
      ameOut.push_back(me);
      continue;
    }
    const ManifestEntry &meFirst = ameOut[it->second];
    if (meFirst.me_strPath == me.me_strPath) {
      continue;
    }
    // With "Models/Box.mdl" first and "models/box.mdl" later, the first is kept and a note tells
    // of the second. For a class file the same clash is an error. Errors are collected, so that
    // one run reports them all.
    if (IsLoose(me.me_strKind)) {
      strErrors += "'" + me.me_strPath + "' (" + me.me_strOrigin + ") and '" + meFirst.me_strPath + "' (" +
                   meFirst.me_strOrigin + ") differ only in case, and a " + me.me_strKind + " file is not packed\n";
    } else {
      astrNotes.push_back("'" + me.me_strPath + "' (" + me.me_strOrigin + ") is packed as '" + meFirst.me_strPath +
                          "' (" + meFirst.me_strOrigin + "): the two differ only in case");
    }
  }
  if (!strErrors.empty()) {
    throw std::runtime_error(strErrors.substr(0, strErrors.size() - 1));
  }
  // Sorting waits until the merge is over, as it would make the indexes in mapByLower wrong. The
  // lowered paths are unique by now, so the order is fully determined.
  std::sort(ameOut.begin(), ameOut.end(), [](const ManifestEntry &me1, const ManifestEntry &me2) {
    return ToLower(me1.me_strPath) < ToLower(me2.me_strPath);
  });
  return ameOut;
}

std::vector<ManifestEntry> BuildManifest(const ManifestSources &ms, std::vector<std::string> &astrNotes)
{
  std::vector<ManifestEntry> ame;
  auto append = [&](const std::vector<ManifestEntry> &ameMore) { ame.insert(ame.end(), ameMore.begin(), ameMore.end()); };
  // The order of the sources is a ranking, since Normalize keeps the first mention: class files,
  // class tables, entity sources, other sources, levels, then the extra list. Moving a block can
  // change spellings and origins in the manifest.
  if (!ms.ms_strInstall.empty()) {
    append(ClassFilesOf(ms.ms_strInstall));
  }
  for (const std::string &strDir : ms.ms_astrTableDirs) {
    for (const std::string &strFile : FilesEndingIn(strDir, "_tables.h")) {
      append(ComponentsOfTables(ReadText(strFile), strFile));
    }
  }
  for (const std::string &strDir : ms.ms_astrTableDirs) {
    for (const std::string &strFile : FilesEndingIn(strDir, ".es")) {
      append(LiteralsOfSource(ReadText(strFile), FileOf(strFile)));
    }
  }
  for (const std::string &strFile : ms.ms_astrSources) {
    append(LiteralsOfSource(ReadText(strFile), FileOf(strFile)));
  }
  for (const std::string &strFile : ms.ms_astrLevels) {
    append(FilesOfLevel(ReadText(strFile), FileOf(strFile)));
  }
  if (!ms.ms_strExtra.empty()) {
    for (const TableRow &tr : TableRows(ms.ms_strExtra)) {
      // Strips leading blanks, a trailing comment with the blanks before it, and trailing blanks:
      // "  Models/Box.mdl  # crate" leaves "Models/Box.mdl". A row holding only an indented
      // comment becomes empty and is skipped.
      std::string strPath = std::regex_replace(tr.tr_strLine, std::regex("^\\s+|\\s*#.*$|\\s+$"), "");
      std::replace(strPath.begin(), strPath.end(), '\\', '/');
      if (strPath.empty()) {
        continue;
      }
      // Unlike a literal in a source, each remaining row here is meant as a name, so one that is
      // not stops the step and reports its line.
      if (!IsFileName(strPath)) {
        throw std::runtime_error(tr.Where() + "'" + strPath + "' is not the name of a data file");
      }
      Add(ame, strPath, KindOfExtension(strPath), FileOf(ms.ms_strExtra));
    }
  }
  return Normalize(ame, astrNotes);
}

std::vector<std::string> ClassesOfTables(const std::vector<std::string> &astrTableDirs)
{
  // Takes the first argument of each definition. Repeated names do no harm, as the list is only
  // searched.
  static const std::regex reDefinition("ENTITY_CLASSDEFINITION\\((\\w+),");
  std::vector<std::string> astr;
  for (const std::string &strDir : astrTableDirs) {
    for (const std::string &strFile : FilesEndingIn(strDir, "_tables.h")) {
      const std::string strText = ReadText(strFile);
      for (std::sregex_iterator it(strText.begin(), strText.end(), reDefinition), itEnd; it != itEnd; ++it) {
        astr.push_back((*it)[1].str());
      }
    }
  }
  return astr;
}

std::vector<std::string> CheckClassFiles(const std::vector<ManifestEntry> &ame, const std::string &strInstallDir,
                                         const std::vector<std::string> &astrClasses)
{
  // Goes through all the class files and returns a message for each bad one; an empty result means
  // success. With no classes given, each file that has a class line is reported.
  std::vector<std::string> astrErrors;
  for (const ManifestEntry &me : ame) {
    if (me.me_strKind != "class") {
      continue;
    }
    const std::string strWho = me.me_strPath + " (named by " + me.me_strOrigin + ")";
    const fs::path pathFile = fs::path(strInstallDir) / me.me_strPath;
    if (!fs::is_regular_file(pathFile)) {
      astrErrors.push_back(strWho + ": no such class file in " + strInstallDir);
      continue;
    }
    const std::string strClass = ClassOfClassFile(ReadText(pathFile.string()));
    if (strClass.empty()) {
      astrErrors.push_back(strWho + ": no \"Class: \" line");
    } else if (std::find(astrClasses.begin(), astrClasses.end(), strClass) == astrClasses.end()) {
      astrErrors.push_back(strWho + ": the library has no class " + strClass);
    }
  }
  return astrErrors;
}

void WriteManifest(const std::string &strFile, const std::vector<ManifestEntry> &ame)
{
  std::ostringstream ss;
  // The header starts with '#', so TableRows skips it on reading. Fields are not escaped: path and
  // kind must hold no tab, and the origin comes last because it takes the rest of the line.
  ss << "# path\tkind\torigin\n";
  for (const ManifestEntry &me : ame) {
    ss << me.me_strPath << '\t' << me.me_strKind << '\t' << me.me_strOrigin << '\n';
  }
  // unchanged text leaves the file alone, so that the steps after it do not run again
  const std::string strText = ss.str();
  // The existence test comes first because ReadText throws for a missing file.
  if (fs::exists(strFile) && ReadText(strFile) == strText) {
    return;
  }
  std::ofstream f(strFile, std::ios::binary);
  f << strText;
  if (!f.flush()) {
    throw std::runtime_error(strFile + ": cannot be written");
  }
}

std::vector<ManifestEntry> ReadManifest(const std::string &strFile)
{
  std::vector<ManifestEntry> ame;
  for (const TableRow &tr : TableRows(strFile)) {
    const std::string &strLine = tr.tr_strLine;
    const size_t iTab1 = strLine.find('\t');
    // A missing first tab is passed on as npos, so the one test below covers both. In "A.tex",
    // tab, "texture", tab, "Box" the tabs are at 5 and 13, and the kind is the 13 - 5 - 1 = 7
    // characters from 6. The kind is not checked here; WriteEntry_t refuses an unknown one.
    const size_t iTab2 = iTab1 == std::string::npos ? iTab1 : strLine.find('\t', iTab1 + 1);
    if (iTab2 == std::string::npos) {
      throw std::runtime_error(tr.Where() + "expected path, kind and origin");
    }
    ame.push_back({strLine.substr(0, iTab1), strLine.substr(iTab1 + 1, iTab2 - iTab1 - 1), strLine.substr(iTab2 + 1)});
  }
  return ame;
}

}  // namespace datagen
