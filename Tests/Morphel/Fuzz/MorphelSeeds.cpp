// Seeds of the entity-source target: the entity sources of the translator's tests.
//   MorphelSeeds <dir>

#include <cstdio>
#include <string>

// Copies each source unchanged into a directory that must already exist, since fopen creates none.
// A wrong argument count returns 2 and a failed open or close returns 1.
int main(int argc, char *argv[])
{
  if (argc != 2) {
    fprintf(stderr, "usage: MorphelSeeds <dir>\n");
    return 2;
  }
  for (const char *strName : {"EngineEvents.es", "Flow.es", "KitchenSink.es", "Machine.es"}) {
    const std::string strFrom = std::string(MORPHEL_TEST_DIR) + "/Sources/" + strName;
    const std::string strTo = std::string(argv[1]) + "/" + strName;
    FILE *fIn = fopen(strFrom.c_str(), "rb");
    FILE *fOut = fopen(strTo.c_str(), "wb");
    if (fIn == NULL || fOut == NULL) {
      perror(fIn == NULL ? strFrom.c_str() : strTo.c_str());
      return 1;
    }
    char ach[4096];
    for (size_t ct; (ct = fread(ach, 1, sizeof(ach), fIn)) > 0;) {
      fwrite(ach, 1, ct, fOut);
    }
    fclose(fIn);
    // Buffered bytes may reach the disk only at this close, so a full disk can first show here.
    if (fclose(fOut) != 0) {
      perror(strTo.c_str());
      return 1;
    }
  }
  return 0;
}
