// Writes the seed corpus of ShaderFileFuzz: the definitions of the test shader library's
// shaders and one definition for each way reading fails.
//   ShaderFileSeeds <dir>

#include <cstdio>
#include <cstdlib>
#include <string>

static void Save(const std::string &strDir, const std::string &strName, const std::string &strDefinition)
{
  FILE *f = fopen((strDir + "/" + strName).c_str(), "wb");
  if (f == NULL) {
    perror(strName.c_str());
    exit(1);
  }
  fwrite(strDefinition.data(), 1, strDefinition.size(), f);
  fclose(f);
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: ShaderFileSeeds <dir>\n");
    return 1;
  }
  const std::string strDir = argv[1];
  const std::string astrValid[] = {
    "Package: TFNM Bin\\ZTestShader.dll\nName: ZTS_Lit\nInfo: ZTS_LitDesc\n",
    "Package: TFNM Bin\\ZTestShader.dll\r\nName: ZTS_Many\r\nInfo: ZTS_ManyDesc\r\n",
    "Package: TFNM Bin/libZTestShader.so\nName: ZTS_Lit\nInfo: ZTS_ManyDesc",
  };
  const std::string astrErrors[] = {
    "Package: TFNM Bin\\Missing.dll\nName: ZTS_Lit\nInfo: ZTS_LitDesc\n",              // no library
    "Package: TFNM Bin\\ZTestShader.dll\nName: ZTS_Nothing\nInfo: ZTS_LitDesc\n",      // no shader function
    "Package: TFNM Bin\\ZTestShader.dll\nName: ZTS_Lit\nInfo: ZTS_NoDesc\n",           // no description
    "Package: TFNM Bin\\ZTestShader.dll\nShader: ZTS_Lit\nInfo: ZTS_LitDesc\n",        // keyword
    "Package: Bin\\ZTestShader.dll\nName: ZTS_Lit\nInfo: ZTS_LitDesc\n",               // no "TFNM "
    "Package: TFNM /usr/lib/x86_64-linux-gnu/libz.dll\nName: ZTS_Lit\nInfo: ZTS_LitDesc\n", // absolute
    "Package: TFNM ..\\Bin\\ZTestShader.dll\nName: ZTS_Lit\nInfo: ZTS_LitDesc\n",      // climbs out
    "Package: TFNM \nName: ZTS_Lit\nInfo: ZTS_LitDesc\n",                              // no name
    "Package: TFNM Bin\\ZTestShader.dll\nName: ZTS_Lit\n",                             // short
  };
  int iSeed = 0;
  for (const std::string &str : astrValid) {
    Save(strDir, "Valid" + std::to_string(iSeed++) + ".sha", str);
  }
  iSeed = 0;
  for (const std::string &str : astrErrors) {
    Save(strDir, "Error" + std::to_string(iSeed++) + ".sha", str);
  }
  return 0;
}
