// Seeds of the shell target: declarations, expressions of every operator, functions, arrays,
// strings with escapes, files saved and included, and the built-ins.
//   ShellSeeds <dir>

#include <cstdio>
#include <string>

// Writes each shell text of the table to a file of its own in the directory given as the argument.
// The texts are only stored, not run, so the malformed one at the end is written like the rest.
// The first file that fails ends the program with 1 and leaves the earlier ones in place.
static const char *_astrSeeds[] = {
  "INDEX i = 3; i = i * 2 + 1; Echo(\"\" + i);",
  "FLOAT f = 1.5; f = (f + 2) / 3 - -f; Echo(f);",
  "Echo(1<<3>>1); Echo(7 % 3 & 5 | 8 ^ 2); Echo(!0 && 1 || 0 == 1 != 2 < 3 <= 4 > 5 >= 6);",
  "extern persistent user INDEX v; v = 4; Echo(v);",
  "user INDEX ai[4]; ai[2] = 7; Echo(ai[2]); ai[9] = 1;",
  "user CTString s = \"a\\\\b\\\"c\\n\"; Echo(s + ToUpper(s) + ToLower(\"XY\"));",
  "user INDEX Twice(INDEX x) { return x * 2; }; Echo(Twice(21));",
  "SaveString(\"Scripts/Saved.ini\", \"Echo(\\\"saved\\\");\"); include \"Scripts/Saved.ini\";",
  "Echo(LoadString(\"Scripts/Missing.txt\")); Echo(Matches(\"abc\", \"a*\"));",
  "Echo(RemoveSubstring(\"abcabc\", \"b\")); Echo(UndecorateString(\"^cff0000red\"));",
  "ListSymbols(); MemoryInfo(); tmp_af[3] = 0.5; tmp_ai[0] = tmp_i;",
  "Echo(; INDEX = ; ) } { 0x1F 1e3 'c' /* comment */ // line",
};

int main(int argc, char *argv[])
{
  if (argc != 2) {
    fprintf(stderr, "usage: ShellSeeds <dir>\n");
    return 2;
  }
  int iSeed = 0;
  for (const char *strSeed : _astrSeeds) {
    // The number is the text's position: twelve texts give seed0 to seed11, and one inserted in
    // the middle renames those after it.
    std::string strPath = std::string(argv[1]) + "/seed" + std::to_string(iSeed++);
    FILE *f = fopen(strPath.c_str(), "wb");
    if (f == NULL || fputs(strSeed, f) < 0 || fclose(f) != 0) {
      perror(strPath.c_str());
      return 1;
    }
  }
  return 0;
}
