// Writes the seed corpus of EncodedAudioFuzz: the short stereo and the mono Ogg Vorbis and MPEG
// audio streams of the decoder tests, made by the installed SoX and lame, and the stereo Ogg
// stream cut inside its first page, which vorbisfile refuses to open.
//   EncodedAudioSeeds <dir>

#include "../EncodedAudioFiles.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: EncodedAudioSeeds <dir>\n");
    return 1;
  }
  char *pchDir = realpath(argv[1], NULL);
  if (pchDir == NULL) {
    perror(argv[1]);
    return 1;
  }
  const std::string strDir = pchDir;
  free(pchDir);
  const std::string strWork = strDir + "/encoders";
  if (!encodedtest::MakeEncodedAudio(strWork)) {
    fprintf(stderr, "EncodedAudioSeeds: sox or lame failed\n");
    return 1;
  }
  const std::string strCommand = "cd '" + strWork + "' && mv Short.ogg Short.mp3 Mono.ogg Mono.mp3 '" + strDir +
                                 "/' && cd / && rm -rf '" + strWork + "'";
  if (system(strCommand.c_str()) != 0) {
    return 1;
  }
  FILE *pfIn = fopen((strDir + "/Short.ogg").c_str(), "rb");
  FILE *pfOut = fopen((strDir + "/Cut.ogg").c_str(), "wb");
  char ach[64];
  const size_t ct = pfIn != NULL ? fread(ach, 1, sizeof(ach), pfIn) : 0;
  const bool bWritten = pfOut != NULL && ct == sizeof(ach) && fwrite(ach, 1, ct, pfOut) == ct;
  if (pfIn != NULL) {
    fclose(pfIn);
  }
  if (pfOut != NULL) {
    fclose(pfOut);
  }
  return bWritten ? 0 : 1;
}
