// Seeds of the chunk-stream target, written by the engine's own writers: animation data with
// an animation object after it, an animation script, a stream with a file-name dictionary,
// text lines and a run of chunks.
//   ChunkStreamSeeds <dir>

#include <Engine/Base/Anim.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Writes five seed files into the directory given as the argument, building each in a memory
// stream and then copying it to disk. Save does the copying and ends the program on a failure, and
// SaveText first puts plain text into a stream for it. Stream handling and a timer whose counter
// stands still are set up before the first stream is made. An error string thrown while a seed is
// built is printed and ends the run with 1.
static SQUAD FrozenCounter(void) { return 0; }

static void Save(const std::string &strPath, CTMemoryStream &strm)
{
  void *pv;
  SLONG slSize;
  strm.LockBuffer(&pv, &slSize);
  FILE *f = fopen(strPath.c_str(), "wb");
  // Buffered data may fail to reach the disk only at the close, so fclose is part of the test.
  if (f == NULL || fwrite(pv, 1, slSize, f) != (size_t)slSize || fclose(f) != 0) {
    perror(strPath.c_str());
    exit(1);
  }
  strm.UnlockBuffer();
}

static void SaveText(const std::string &strPath, const char *strText)
{
  CTMemoryStream strm;
  strm.Write_t(strText, (SLONG)strlen(strText));
  Save(strPath, strm);
}

int main(int argc, char *argv[])
{
  if (argc != 2) {
    fprintf(stderr, "usage: ChunkStreamSeeds <dir>\n");
    return 2;
  }
  const std::string strDir = argv[1];
  CTStream::EnableStreamHandling();
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  try {
    CTMemoryStream strmAnims;
    CAnimData ad;
    ad.CreateAnimations(3, "Walk", 1, 0.1f);
    INDEX aiFrames[] = {0, 2, 1, 3};
    ad.SetFrames(1, 4, aiFrames);
    ad.SetName(2, "Run");
    ad.Write_t(&strmAnims);
    CAnimObject ao;
    ao.SetData(&ad);
    ao.PlayAnim(1, APF_LOOPING);
    // The object's state follows the data in the same stream, so a reader has to take the two in
    // this order.
    ao.Write_t(&strmAnims);
    ao.SetData(NULL);
    Save(strDir + "/animations", strmAnims);

    SaveText(strDir + "/script", "; frames\nDIRECTORY Textures\\Walk\nANIMATION Walk\nSPEED 0.1\n"
                                 "FRAMES 3\na.tga\nb.tga\nc.tga\nANIMATION Run\nSPEED 0.05\n"
                                 "FRAMES 2\nANIM Walk\nd.tga\nANIM_END\n");

    CTMemoryStream strmNames;
    strmNames.DictionaryWriteBegin_t(CTFileName(), 0);
    // The first name comes again as the third, so the stream holds a repeated name as well as new
    // ones.
    for (const char *str : {"Models\\A.mdl", "Textures\\B.tex", "Models\\A.mdl"}) {
      strmNames << CTFileName(CTString(str));
    }
    strmNames.DictionaryWriteEnd_t();
    Save(strDir + "/dictionary", strmNames);

    SaveText(strDir + "/lines", "first line\r\nsecond\n\nlast without an end");

    CTMemoryStream strmChunks;
    char achData[] = "chunk data";
    // sizeof counts the terminating zero, so this chunk carries 11 bytes; the next one has a
    // header and size 0.
    strmChunks.WriteFullChunk_t(CChunkID("ABCD"), achData, sizeof(achData));
    strmChunks.WriteFullChunk_t(CChunkID("EMPT"), achData, 0);
    Save(strDir + "/chunks", strmChunks);
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    return 1;
  }
  return 0;
}
