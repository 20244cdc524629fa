// Chunk-ID streams from outside: each input is read, from a fresh memory stream each time, as
// animation data with an animation object after it, as an animation script, through the
// file-name dictionary, line by line, and as a run of chunks.

#include <Engine/Base/Anim.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Timer.h>

#include "FuzzSandbox.h"

#include <cstddef>
#include <cstdint>
#include <strings.h>

static SQUAD FrozenCounter(void) { return 0; }

// Streams on, a frozen game clock, and an empty installation directory of its own, so that a
// dictionary importing from a file finds nothing outside it.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  // a memory stream reserves this much unless its data is larger: the input's size is enough
  _ulMaxLenghtOfSavingFile = 1;
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  return 0;
}

namespace {

template<class F>
void Try(const uint8_t *pData, size_t ctSize, F f)
{
  CTMemoryStream strm((void *)pData, (SLONG)ctSize, CTStream::OPENMODE_READ);
  try {
    f(strm);
  } catch (char *) {
  }
}

void ReadAnimations(CTStream &strm)
{
  CAnimData ad;
  ad.Read_t(&strm);
  CAnimObject ao;
  ao.SetData(&ad);
  ao.Read_t(&strm);
  CAnimInfo ai;
  ao.GetAnimInfo(ao.GetAnim(), ai);
  ao.GetFrame();
  ao.GetAnimLength(ao.GetAnim());
  ao.IsAnimFinished();
  ao.SetData(NULL);
}

void ReadScript(CTStream &strm)
{
  CAnimData ad;
  CListHead lhFrames;
  try {
    ad.LoadFromScript_t(&strm, &lhFrames);
  } catch (char *) {
  }
  while (!lhFrames.IsEmpty()) {
    CListNode &ln = lhFrames.RemHead();
    delete (CFileNameNode *)((UBYTE *)&ln - offsetof(CFileNameNode, cfnn_Node));
  }
}

// Each "ANIM" line of a script copies the frames of every earlier animation of its name, so
// a few dozen of them double a list into the billions: such scripts are left out.
bool FewAnimationWords(const uint8_t *pData, size_t ctSize)
{
  int ctWords = 0;
  for (size_t i = 0; i + 4 <= ctSize && ctWords <= 16; i++) {
    ctWords += strncasecmp((const char *)pData + i, "ANIM", 4) == 0;
  }
  return ctWords <= 16;
}

void ReadNames(CTStream &strm)
{
  strm.DictionaryReadBegin_t();
  CTFileName fnm;
  for (INDEX i = 0; i < 64 && !strm.AtEOF(); i++) {
    strm >> fnm;
  }
  strm.DictionaryReadEnd_t();
}

void ReadLines(CTStream &strm)
{
  CTString strLine;
  while (!strm.AtEOF()) {
    strm.GetLine_t(strLine);
  }
}

void ReadChunks(CTStream &strm)
{
  while (!strm.AtEOF()) {
    CChunkID cid = strm.PeekID_t();
    strm.ExpectID_t(cid);
    void *pv = strm.ReadChunkAlloc_t();
    FreeMemory(pv);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t ctSize)
{
  Try(pData, ctSize, ReadAnimations);
  if (FewAnimationWords(pData, ctSize)) {
    Try(pData, ctSize, ReadScript);
  }
  Try(pData, ctSize, ReadNames);
  Try(pData, ctSize, ReadLines);
  Try(pData, ctSize, ReadChunks);
  return 0;
}
