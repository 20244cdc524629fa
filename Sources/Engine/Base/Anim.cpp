/*
 * Stores animations as named lists of frame numbers with a time per frame, and works out which
 * frame to show at a given time. The data is filled from a text script, from an "ADAT" chunk or by
 * the editing methods; a play object holds a counted reference to it, a start time, two animation
 * indices and play flags. Nothing is stepped per tick: queries divide the time since the start by
 * the frame time and clip the result to the list. While paused, the start field holds the time
 * already played instead of a tick, so code that touches it must know which state applies.
 */
#include <Engine/Base/Anim.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Math/Functions.h>
#include <Engine/Templates/DynamicArray.h>
#include <Engine/Templates/Stock_CAnimData.h>

#include <cctype>
#include <cstdint>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Copies a name into a name field: at most 31 characters, the rest zero so that written
// chunks carry no stray bytes.
static void CopyAnimName(char *strDest, const char *strSource)
{
  memset(strDest, 0, NAME_SIZE);
  memcpy(strDest, strSource, strnlen(strSource, NAME_SIZE - 1));
}

// One animation of a single frame.
static void SetSingleFrame(COneAnim &oa, const char *strName, FLOAT tmFrame, INDEX iFrame)
{
  CopyAnimName(oa.oa_achName, strName);
  oa.oa_tmFrame = tmFrame;
  oa.oa_ctFrames = 1;
  // Nothing is freed here, so the animation passed in must not own a frame list yet.
  oa.oa_aiFrames = (INDEX *)AllocMemory(sizeof(INDEX));
  oa.oa_aiFrames[0] = iFrame;
}

COneAnim::COneAnim(void) : oa_tmFrame(0.0f), oa_ctFrames(0), oa_aiFrames(NULL)
{
  memset(oa_achName, 0, sizeof(oa_achName));
}

COneAnim::~COneAnim(void)
{
  FreeMemory(oa_aiFrames);
  oa_aiFrames = NULL;
}

// Makes a deep copy, so both animations own separate lists. Growing or shrinking the array relies
// on this: the old array is deleted right after its items were copied.
COneAnim &COneAnim::operator=(const COneAnim &oaOther)
{
  strcpy(oa_achName, oaOther.oa_achName);
  oa_tmFrame = oaOther.oa_tmFrame;
  oa_ctFrames = oaOther.oa_ctFrames;
  FreeMemory(oa_aiFrames);
  oa_aiFrames = NULL;
  if (oa_ctFrames > 0) {
    oa_aiFrames = (INDEX *)AllocMemory(oa_ctFrames * (INDEX)sizeof(INDEX));
    memcpy(oa_aiFrames, oaOther.oa_aiFrames, oa_ctFrames * sizeof(INDEX));
  }
  return *this;
}

CFileNameNode::CFileNameNode(const char *NewFileName, CListHead *LH)
{
  memset(cfnn_FileName, 0, sizeof(cfnn_FileName));
  // strncpy writes no terminator when the name fills the given length; the zero fill above leaves
  // one in the last byte.
  strncpy(cfnn_FileName, NewFileName, sizeof(cfnn_FileName) - 1);
  LH->AddTail(cfnn_Node);
}

// The node takes ownership of the animation and hangs itself at the tail, so the list keeps script
// order.
COneAnimNode::COneAnimNode(COneAnim *AnimToInsert, CListHead *LH) : coan_OneAnim(AnimToInsert)
{
  LH->AddTail(coan_Node);
}

COneAnimNode::~COneAnimNode(void)
{
  delete coan_OneAnim;   // its destructor frees the frame list
  coan_OneAnim = NULL;
  // The list's destructor unlinks a node before deleting it, so the node may already be out of the
  // list here.
  if (coan_Node.IsLinked()) {
    coan_Node.Remove();
  }
}

CTmpListHead::~CTmpListHead(void)
{
  while (!IsEmpty()) {
    CListNode &ln = RemHead();
    // The list links point at the member inside the node, so its offset is subtracted to get back
    // to the node itself. This list may therefore hold COneAnimNode items only.
    delete (COneAnimNode *)((UBYTE *)&ln - offsetof(COneAnimNode, coan_Node));
  }
}

// ---------------------------------------------------------------- frame-file lists

INDEX FindFrameIndex(CListHead *pFrameFileList, const char *pFileName)
{
  // The search ignores case. When nothing matches, iIndex has counted the whole list, which is
  // just the position the appended name gets: with three names in the list, an unknown fourth
  // returns 3.
  INDEX iIndex = 0;
  FOREACHINLIST(CFileNameNode, cfnn_Node, *pFrameFileList, itfnn) {
    if (strcasecmp(itfnn->cfnn_FileName, pFileName) == 0) {
      return iIndex;
    }
    iIndex++;
  }
  new CFileNameNode(pFileName, pFrameFileList);
  return iIndex;
}

// Reverse of FindFrameIndex: walks to the given position. An index outside the list gives an empty
// name rather than an error.
CTString GetFrameFileName(CListHead *pFrameFileList, INDEX iMemberInList)
{
  if (iMemberInList < 0) {
    return CTString("");
  }
  INDEX iIndex = 0;
  FOREACHINLIST(CFileNameNode, cfnn_Node, *pFrameFileList, itfnn) {
    if (iIndex == iMemberInList) {
      return CTString(itfnn->cfnn_FileName);
    }
    iIndex++;
  }
  return CTString("");
}

// ---------------------------------------------------------------- animation data

CAnimData::CAnimData(void) : ad_ctAnims(0), ad_aAnims(NULL)
{
}

CAnimData::~CAnimData(void)
{
  FreeAnimations();
  CSerial::Clear();
}

// Pointer and count are reset together, so loops over ad_ctAnims see empty data and the array can
// be filled again.
void CAnimData::FreeAnimations(void)
{
  delete[] ad_aAnims;
  ad_aAnims = NULL;
  ad_ctAnims = 0;
}

void CAnimData::Clear(void)
{
  FreeAnimations();
  CSerial::Clear();
}

BOOL CAnimData::IsAutoFreed(void)
{
  return FALSE;
}

INDEX CAnimData::GetUsedMemory(void)
{
  INDEX slUsed = (INDEX)sizeof(CAnimData) + (INDEX)strlen(ser_FileName) + 1
               + ad_ctAnims * (INDEX)sizeof(COneAnim);
  for (INDEX i = 0; i < ad_ctAnims; i++) {
    // A frame number takes 4 bytes: two animations of 5 and 3 frames add 32 bytes here.
    slUsed += 4 * ad_aAnims[i].oa_ctFrames;
  }
  return slUsed;
}

void CAnimData::RemReference_internal(void)
{
  // fonts and other late users release after the stocks are gone at shut-down
  if (_pAnimStock != NULL) {
    _pAnimStock->Release(this);
  }
}

// The count is raised on the object itself but given back through the stock, so the stock can act
// on the release.
void CAnimData::AddReference(void)
{
  MarkUsed();
}

void CAnimData::RemReference(void)
{
  RemReference_internal();
}

// Replaces all animations by ctAnimations equal ones of a single frame, to be told apart
// afterwards with SetName and SetFrames. Zero or a negative count leaves the data empty. fSpeed is
// the time per frame in seconds.
void CAnimData::CreateAnimations(INDEX ctAnimations, const CTString &strName, INDEX iDefaultFrame,
                                 FLOAT fSpeed)
{
  Clear();
  if (ctAnimations <= 0) {
    return;
  }
  ad_aAnims = new COneAnim[ctAnimations];
  ad_ctAnims = ctAnimations;
  for (INDEX i = 0; i < ctAnimations; i++) {
    SetSingleFrame(ad_aAnims[i], strName, fSpeed, iDefaultFrame);
  }
}

// The numbers are copied, so the caller keeps its array. That array is read after the old list is
// freed and must not be that list.
void CAnimData::SetFrames(INDEX iAnimation, INDEX ctFrames, INDEX *piFrames)
{
  COneAnim &oa = ad_aAnims[iAnimation];
  FreeMemory(oa.oa_aiFrames);
  oa.oa_aiFrames = NULL;
  oa.oa_ctFrames = ctFrames;
  if (ctFrames > 0) {
    oa.oa_aiFrames = (INDEX *)AllocMemory(ctFrames * (INDEX)sizeof(INDEX));
    memcpy(oa.oa_aiFrames, piFrames, ctFrames * sizeof(INDEX));
  }
}

void CAnimData::DefaultAnimation(void)
{
  // The pointer below is overwritten without a delete, so the data must be empty at this point.
  ASSERT(ad_ctAnims == 0);
  ad_aAnims = new COneAnim[1];
  ad_ctAnims = 1;
  SetSingleFrame(ad_aAnims[0], "OnlyAnim", 0.02f, 0);
}

// The array is rebuilt one item longer, so pointers to single animations taken before the call are
// no longer valid; indices stay the same.
void CAnimData::AddAnimation(void)
{
  COneAnim *aNew = new COneAnim[ad_ctAnims + 1];
  for (INDEX i = 0; i < ad_ctAnims; i++) {
    aNew[i] = ad_aAnims[i];
  }
  SetSingleFrame(aNew[ad_ctAnims], "New animation", 0.02f, 0);
  delete[] ad_aAnims;
  ad_aAnims = aNew;
  ad_ctAnims++;
}

void CAnimData::DeleteAnimation(INDEX iAnim)
{
  // The last remaining animation is kept, so deleting cannot leave the data empty.
  if (ad_ctAnims < 2) {
    return;
  }
  // The new array has exactly one place fewer, so iAnim must name an existing animation. Those
  // behind it move down by one: after deleting 1 of 4, the former 2 and 3 are 1 and 2.
  COneAnim *aNew = new COneAnim[ad_ctAnims - 1];
  INDEX iNew = 0;
  for (INDEX i = 0; i < ad_ctAnims; i++) {
    if (i != iAnim) {
      aNew[iNew++] = ad_aAnims[i];
    }
  }
  delete[] ad_aAnims;
  ad_aAnims = aNew;
  ad_ctAnims--;
}

void CAnimData::SetName(INDEX iAnimation, const CTString &strNewName)
{
  CopyAnimName(ad_aAnims[iAnimation].oa_achName, strNewName);
}

void CAnimData::SetSpeed(INDEX iAnimation, FLOAT fSpeed)
{
  // This is seconds per frame, so a larger value plays slower.
  ad_aAnims[iAnimation].oa_tmFrame = fSpeed;
}

// Turns a position in the animation's list into a frame number of the owner. Neither index is
// checked.
INDEX CAnimData::GetFrame(INDEX iAnimation, INDEX iFramePosition)
{
  return ad_aAnims[iAnimation].oa_aiFrames[iFramePosition];
}

void CAnimData::SetFrame(INDEX iAnimation, INDEX iFramePosition, INDEX iNewFrame)
{
  ad_aAnims[iAnimation].oa_aiFrames[iFramePosition] = iNewFrame;
}

// Frame numbers index the owner's frames: a file's animation that names one past them (a damaged
// or crafted file) would read past them. Each goes into 0 .. the last frame.
void CAnimData::ClampFrames(INDEX ctFrames)
{
  // With 10 frames, a stored -1 becomes 0 and a stored 12 becomes 9. With no frames at all,
  // everything becomes 0.
  const INDEX iLast = ctFrames > 0 ? ctFrames - 1 : 0;
  for (INDEX iAnim = 0; iAnim < ad_ctAnims; iAnim++) {
    COneAnim &oa = ad_aAnims[iAnim];
    for (INDEX i = 0; i < oa.oa_ctFrames; i++) {
      oa.oa_aiFrames[i] = Clamp(oa.oa_aiFrames[i], (INDEX)0, iLast);
    }
  }
}

void CAnimData::GetAnimInfo(INDEX iAnimNo, CAnimInfo &aiInfo) const
{
  if (ad_ctAnims <= 0) {
    // nothing to describe: an empty description rather than a read through no array
    memset(aiInfo.ai_AnimName, 0, NAME_SIZE);
    aiInfo.ai_SecsPerFrame = 0.0f;
    aiInfo.ai_NumberOfFrames = 0;
    return;
  }
  // An index outside the array describes animation 0, the same fallback the play object uses.
  if (iAnimNo >= ad_ctAnims || iAnimNo < 0) {
    iAnimNo = 0;
  }
  const COneAnim &oa = ad_aAnims[iAnimNo];
  CopyAnimName(aiInfo.ai_AnimName, oa.oa_achName);
  aiInfo.ai_SecsPerFrame = oa.oa_tmFrame;
  aiInfo.ai_NumberOfFrames = oa.oa_ctFrames;
}

// ---------------------------------------------------------------- animation scripts

// Script lines are at most this long; a longer one is an error, not two lines.
#define SCRIPT_LINE_LENGTH 127

// The buffer must hold SCRIPT_LINE_LENGTH + 2 bytes, that is 129, because the terminator below is
// written at index 128.
static void GetScriptLine_t(CTStream *pstrm, char *strLine)
{
  // Should the read fill all 128 bytes without a terminator, this zero ends the string, and its
  // length of 128 then exposes the line as too long.
  strLine[SCRIPT_LINE_LENGTH + 1] = 0;
  pstrm->GetLine_t(strLine, SCRIPT_LINE_LENGTH + 1);
  if (strlen(strLine) > SCRIPT_LINE_LENGTH) {
    ThrowF_t("Line too long in animation script");
  }
}

static void LineToUpper(char *strLine)
{
  // toupper is defined only for unsigned char values and EOF, so a plain char above 127 must be
  // cast first.
  for (char *pch = strLine; *pch != 0; pch++) {
    *pch = (char)toupper((unsigned char)*pch);
  }
}

// Reads the script line by line, gathering animations in a temporary list and copying them to the
// array at the end. FrameFileList is input and output: file names not yet in it are appended, and
// the stored frame numbers are positions in it. The old animations are freed first, so a failed
// script leaves the data empty.
void CAnimData::LoadFromScript_t(CTStream *File, CListHead *FrameFileList)
{
  FreeAnimations();
  CSerial::Clear();

  char achPath[1024];
  achPath[0] = 0;
  char achLine[SCRIPT_LINE_LENGTH + 2];
  // read animations wait here until the script ends; whatever fails leaves none behind
  CTmpListHead lhTempAnims;
  INDEX ctAnims = 0;

  for (;;) {
    GetScriptLine_t(File, achLine);

    if (achLine[0] == 0 || achLine[0] == ';') {
      continue;
    }
    if (strncmp(achLine, "/*", 2) == 0) {
      do {
        GetScriptLine_t(File, achLine);
      } while (strncmp(achLine, "*/", 2) != 0);
      continue;
    }
    if (strncasecmp(achLine, "DIRECTORY", 9) == 0) {
      // the name is taken only after the keyword in capitals
      char achDir[SCRIPT_LINE_LENGTH + 2];
      // The directory stays in force for later animations until another one replaces it. It is
      // recognised only in this outer loop; inside a frame list the word would be taken for a file
      // name.
      if (sscanf(achLine, "DIRECTORY %128s", achDir) == 1) {
        strcpy(achPath, achDir);
        const size_t ctLen = strlen(achPath);
        // The separator is added so that frame names can be appended directly: "Models\Foo" and
        // "A01.MDL" give "Models\Foo\A01.MDL".
        if (ctLen > 0 && achPath[ctLen - 1] != '\\') {
          strcat(achPath, "\\");
        }
      }
      continue;
    }
    if (strncasecmp(achLine, "ANIMATION", 9) == 0) {
      // Eleven characters are the least that can hold the keyword of nine, a space and a name of
      // one letter.
      if (strlen(achLine) < 11) {
        ThrowF_t("You have to give descriptive name to every animation.");
      }
      // The scan below matches the keyword in capitals only, so the line is raised first;
      // animation names thus end up in capitals too.
      LineToUpper(achLine);
      COneAnim *poaNew = new COneAnim;
      // the node owns the animation from here on, also when the script fails
      new COneAnimNode(poaNew, &lhTempAnims);
      char achName[SCRIPT_LINE_LENGTH + 2];
      // The name stays empty if only blanks follow the keyword, since the scan then stores
      // nothing.
      achName[0] = 0;
      sscanf(achLine, "ANIMATION %128s", achName);
      CopyAnimName(poaNew->oa_achName, achName);

      // The speed must be on the very next line; an empty line or a comment in between is an
      // error.
      GetScriptLine_t(File, achLine);
      if (strncasecmp(achLine, "SPEED", 5) != 0) {
        ThrowF_t("Expecting key word \"SPEED\" after key word \"ANIMATION\".");
      }
      LineToUpper(achLine);
      // Without a readable number the frame time stays 0, and FramesInTime then holds the
      // animation at its first position.
      FLOAT fSpeed = 0.0f;
      sscanf(achLine, "SPEED %f", &fSpeed);
      poaNew->oa_tmFrame = fSpeed;

      // Names are collected before they are turned into numbers, because the length of the list is
      // not known until its end.
      CDynamicArray<CTString> astrFrames;
      for (;;) {
        // The position is kept so that the line that ends the list can be handed back to the main
        // loop.
        const SLONG slLineStart = File->GetPos_t();
        GetScriptLine_t(File, achLine);
        LineToUpper(achLine);
        if (strncmp(achLine, "FRAMES", 6) == 0 || achLine[0] == ';') {
          continue;
        }
        // An empty line ends the frame list as well as a keyword does, while a line starting with
        // a semicolon is skipped above.
        if (achLine[0] == 0 || strncmp(achLine, "ANIMATION", 9) == 0
            || strncmp(achLine, "ANIM_END", 8) == 0) {
          // the main loop reads this line again
          File->SetPos_t(slLineStart);
          break;
        }
        char achWord[SCRIPT_LINE_LENGTH + 2];
        char achArg[SCRIPT_LINE_LENGTH + 2];
        achWord[0] = 0;
        achArg[0] = 0;
        const int ctWords = sscanf(achLine, "%128s %128s", achWord, achArg);
        if (ctWords < 1) {
          continue;
        }
        // The whole word is compared, so a file name that merely begins with these letters is
        // still taken as a frame.
        if (strcmp(achWord, "ANIM") == 0) {
          if (ctWords < 2) {
            continue;
          }
          // every earlier animation of that name contributes all its frames, by file name
          FOREACHINLIST(COneAnimNode, coan_Node, lhTempAnims, itoan) {
            const COneAnim *poaOld = itoan->coan_OneAnim;
            // The animation being read is already in the list, still without frames, and must not
            // match its own name.
            if (poaOld == poaNew || strcasecmp(poaOld->oa_achName, achArg) != 0) {
              continue;
            }
            for (INDEX iFrame = 0; iFrame < poaOld->oa_ctFrames; iFrame++) {
              *astrFrames.New(1) = GetFrameFileName(FrameFileList, poaOld->oa_aiFrames[iFrame]);
            }
          }
        } else {
          *astrFrames.New(1) = CTString(achPath) + achWord;
        }
      }

      const INDEX ctFrames = astrFrames.Count();
      if (ctFrames == 0) {
        ThrowF_t("Can't find any frames for animation %s.\nThere must be at least 1 frame per animation.\n"
                 "List of frames must start at line after line containing keyword SPEED.",
                 poaNew->oa_achName);
      }
      poaNew->oa_aiFrames = (INDEX *)AllocMemory(ctFrames * (INDEX)sizeof(INDEX));
      poaNew->oa_ctFrames = ctFrames;
      for (INDEX iFrame = 0; iFrame < ctFrames; iFrame++) {
        // A file used twice gets the same number. Starting from an empty list, frames A, B, A
        // become 0, 1, 0, and a following animation of B, C becomes 1, 2.
        poaNew->oa_aiFrames[iFrame] = FindFrameIndex(FrameFileList, astrFrames[iFrame]);
      }
      ctAnims++;
      continue;
    }
    if (strncasecmp(achLine, "ANIM_END", 8) == 0) {
      break;
    }
    ThrowF_t("Incorrect word readed from script file.\n"
             "Probable cause: missing \"ANIM_END\" key-word at end of animation list.");
  }

  // The items are copied deeply because the temporary list deletes its own animations when this
  // method ends. A script without animations leaves the data empty.
  if (ctAnims > 0) {
    ad_aAnims = new COneAnim[ctAnims];
    INDEX iAnim = 0;
    FOREACHINLIST(COneAnimNode, coan_Node, lhTempAnims, itoan) {
      ad_aAnims[iAnim++] = *itoan->coan_OneAnim;
    }
    ad_ctAnims = ctAnims;
  }
}

void CAnimData::ExportAnimationNames_t(CTStream *ostrFile, const CTString &strAnimationPrefix)
{
  char achLine[256];
  for (INDEX i = 0; i < ad_ctAnims; i++) {
    // With the prefix "BEAST_", the third animation WALK gives "#define BEAST_WALK 2". The number
    // is the array position, so the written names go stale once animations are deleted or
    // reordered.
    snprintf(achLine, sizeof(achLine), "#define %s%s %d", (const char *)strAnimationPrefix,
             ad_aAnims[i].oa_achName, i);
    ostrFile->PutLine_t(achLine);
  }
}

// ---------------------------------------------------------------- the "ADAT" chunk

void CAnimData::Write_t(CTStream *ostrFile)
{
  // Read_t expects exactly this order: count, then per animation the fixed-size name, frame time,
  // frame count and the numbers. An animation of 3 frames takes NAME_SIZE + 8 + 12 bytes.
  ostrFile->WriteID_t(CChunkID("ADAT"));
  *ostrFile << ad_ctAnims;
  for (INDEX i = 0; i < ad_ctAnims; i++) {
    COneAnim &oa = ad_aAnims[i];
    ostrFile->Write_t(oa.oa_achName, NAME_SIZE);
    *ostrFile << oa.oa_tmFrame;
    *ostrFile << oa.oa_ctFrames;
    for (INDEX iFrame = 0; iFrame < oa.oa_ctFrames; iFrame++) {
      *ostrFile << oa.oa_aiFrames[iFrame];
    }
  }
}

// A count read from data is believed only as far as the data left could hold that many items.
static void CheckCount_t(CTStream *pstrm, INDEX ctItems, INDEX slItemSize)
{
  const SLONG slLeft = pstrm->GetStreamSize() - pstrm->GetPos_t();
  // The product is formed in 64 bits: 1073741825 items of 4 bytes would wrap to 4 in 32 bits and
  // pass the test.
  if (ctItems < 0 || (SQUAD)ctItems * slItemSize > (SQUAD)slLeft) {
    ThrowF_t("Invalid animation data");
  }
}

void CAnimData::Read_t(CTStream *istrFile)
{
  istrFile->ExpectID_t(CChunkID("ADAT"));
  INDEX ctAnims;
  *istrFile >> ctAnims;
  // name, frame time and frame count at least per animation
  CheckCount_t(istrFile, ctAnims, NAME_SIZE + 8);

  // a texture file may repeat its animation chunk: the last one holds, the others are freed;
  // a failed read leaves what was read to the caller, who discards the data
  FreeAnimations();
  if (ctAnims > 0) {
    ad_aAnims = new COneAnim[ctAnims];
    ad_ctAnims = ctAnims;
  }
  for (INDEX i = 0; i < ctAnims; i++) {
    COneAnim &oa = ad_aAnims[i];
    istrFile->Read_t(oa.oa_achName, NAME_SIZE);
    // The name comes straight from the stream and may fill the field without a terminator.
    oa.oa_achName[NAME_SIZE - 1] = 0;
    *istrFile >> oa.oa_tmFrame;
    INDEX ctFrames;
    *istrFile >> ctFrames;
    CheckCount_t(istrFile, ctFrames, 4);
    if (ctFrames > 0) {
      oa.oa_aiFrames = (INDEX *)AllocMemory(ctFrames * (INDEX)sizeof(INDEX));
      for (INDEX iFrame = 0; iFrame < ctFrames; iFrame++) {
        *istrFile >> oa.oa_aiFrames[iFrame];
      }
      // The count is set after the numbers have been read. If reading fails in between, the
      // animation still counts zero frames, and its destructor frees the list.
      oa.oa_ctFrames = ctFrames;
    }
  }
}

// ---------------------------------------------------------------- animation objects

// Truncation toward zero that stays defined for times far outside any animation.
static INDEX TruncToIndex(FLOAT f)
{
  // The negated comparison also catches NaN, which fails every ordering test; it is then told
  // apart by f != f and gives 0. The limit is the largest float below 2 to the power of 31, since
  // casting a float outside the integer range is undefined.
  if (!(f > -2147483520.0f)) {
    return f != f ? 0 : INT32_MIN;
  }
  if (f >= 2147483520.0f) {
    return INT32_MAX;
  }
  return (INDEX)f;
}

// Rounding to the nearest integer, halves to even, as the frame queries count.
static INDEX RoundToIndex(FLOAT f)
{
  // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  return TruncToIndex(nearbyintf(f));
}

// Frame numbers of a time span; a frame time of 0 or less has only frame 0.
static FLOAT FramesInTime(FLOAT tm, FLOAT tmFrame)
{
  return tmFrame > 0.0f ? tm / tmFrame : 0.0f;
}

// The frame index at a list position; an animation without frames shows frame 0.
static INDEX FrameAt(const COneAnim &oa, INDEX iPosition)
{
  // The position must have gone through ClipFrame or an equal check. The -1 that ClipFrame gives
  // for an empty animation is stopped here.
  if (oa.oa_ctFrames <= 0 || oa.oa_aiFrames == NULL) {
    return 0;
  }
  return oa.oa_aiFrames[iPosition];
}

static FLOAT CurrentTick(void)
{
  return _pTimer->CurrentTick();
}

CAnimObject::CAnimObject(void)
  : ao_tmStart(0.0f), ao_iAnim(-1), ao_ulPlayFlags(APF_PAUSED), ao_iPreviousAnim(-1), ao_pData(NULL)
{
}

CAnimObject::~CAnimObject(void)
{
  if (ao_pData != NULL) {
    ao_pData->RemReference_internal();
  }
}

INDEX CAnimObject::ClampToAnims(INDEX iAnim) const
{
  // An index outside the array becomes 0, not the nearest valid one: 5 among 3 animations gives 0.
  if (ao_pData == NULL || iAnim < 0 || iAnim >= ao_pData->ad_ctAnims) {
    return 0;
  }
  return iAnim;
}

// Returns NULL when no data is bound or it holds no animations, which callers must check. The
// pointer leads into the data's own array and is good only until that array changes.
const COneAnim *CAnimObject::CurrentAnim(void) const
{
  if (ao_pData == NULL || ao_pData->ad_ctAnims <= 0) {
    return NULL;
  }
  // data read again with fewer animations must not send the index past the array
  return &ao_pData->ad_aAnims[ClampToAnims(ao_iAnim)];
}

void CAnimObject::SetData(CAnimData *pAD)
{
  // the new reference first: binding the same data again must not free it in between
  if (pAD != NULL) {
    pAD->MarkUsed();
  }
  if (ao_pData != NULL) {
    ao_pData->RemReference_internal();
  }
  ao_pData = pAD;
  if (pAD != NULL) {
    // If animation 0 was already selected, the start time is kept and the new data continues in
    // the same phase. A new object has index -1, so its first binding starts at the current tick.
    if (ao_iAnim != 0) {
      ao_tmStart = CurrentTick();
    }
    ao_iAnim = 0;
    ao_iPreviousAnim = 0;
    MarkChanged();
    ao_ulPlayFlags = APF_LOOPING;
  }
  MarkChanged();
}

void CAnimObject::SetData_t(const CTFileName &fnmAnim)
{
  if (fnmAnim == "") {
    SetData(NULL);
    return;
  }
  // Obtain_t takes a reference for this method and SetData takes one for the object, so the first
  // is released at the end. If loading throws, SetData is not reached and the old data stays
  // bound.
  CAnimData *pad = _pAnimStock->Obtain_t(fnmAnim);
  SetData(pad);
  _pAnimStock->Release(pad);
}

void CAnimObject::Copy(CAnimObject &aoOther)
{
  // Must come first, because binding resets the indices and flags and may reset the start time;
  // the lines below then overwrite them.
  SetData(aoOther.ao_pData);
  ao_tmStart = aoOther.ao_tmStart;
  ao_iAnim = aoOther.ao_iAnim;
  ao_iPreviousAnim = aoOther.ao_iPreviousAnim;
  ao_ulPlayFlags = aoOther.ao_ulPlayFlags;
}

void CAnimObject::Synchronize(CAnimObject &aoOther)
{
  // The object keeps its own data, which may have fewer animations than the other's. Indices are
  // limited to the last one: 7 becomes 3 where there are 4 animations.
  const INDEX iLast = ao_pData != NULL ? ao_pData->ad_ctAnims - 1 : 0;
  ao_tmStart = aoOther.ao_tmStart;
  ao_ulPlayFlags = aoOther.ao_ulPlayFlags;
  ao_iAnim = aoOther.ao_iAnim < iLast ? aoOther.ao_iAnim : iLast;
  ao_iPreviousAnim = aoOther.ao_iPreviousAnim < iLast ? aoOther.ao_iPreviousAnim : iLast;
}

void CAnimObject::PlayAnim(INDEX iNew, ULONG ulFlags)
{
  if (ao_pData == NULL) {
    return;
  }
  if (iNew >= ao_pData->ad_ctAnims) {
    iNew = 0;
  }
  // Without a restart the start time stays, yet the flags below are still replaced.
  if (!((ulFlags & APF_NORESTART) && iNew == ao_iAnim)) {
    if (!(ulFlags & APF_SMOOTHCHANGE)) {
      ao_iPreviousAnim = iNew;
      ao_iAnim = iNew;
      ao_tmStart = CurrentTick();
    } else {
      // the new animation starts when the old one reaches its end
      const FLOAT tmNow = CurrentTick();
      const COneAnim *poa = CurrentAnim();
      const FLOAT tmFrame = poa != NULL ? poa->oa_tmFrame : 0.0f;
      // Length and position belong to the old animation and are clipped by its flags, so this must
      // happen before the index and flags change.
      const FLOAT tmLength = GetCurrentAnimLength();
      const FLOAT fFrame = FramesInTime(tmNow - ao_tmStart, tmFrame);
      const INDEX iFrame = TruncToIndex(fFrame);
      const FLOAT fFraction = fFrame - (FLOAT)iFrame;
      const INDEX iPosition = ClipFrame(iFrame);
      // The start is put into the future by what is left of the old animation. With 10 frames of
      // 0.1 s and 0.34 s played, the position is 3 and the fraction 0.4, so the new one starts in
      // 0.66 s. Until then GetFrame with a ratio sees a negative time and shows the previous
      // animation.
      ao_tmStart = tmNow + (tmLength - tmFrame * ((FLOAT)iPosition + fFraction));
      ao_iPreviousAnim = ao_iAnim;
      ao_iAnim = iNew;
    }
  }
  // The other two flags steer this call alone and are not stored.
  ao_ulPlayFlags = ulFlags & (APF_PAUSED | APF_LOOPING);
  MarkChanged();
}

void CAnimObject::StartAnim(INDEX iNew)
{
  if (ao_pData == NULL) {
    return;
  }
  // An animation that is already selected keeps its start time, so it does not begin again.
  SetAnim(iNew);
  ao_ulPlayFlags = APF_LOOPING;
}

void CAnimObject::SetAnim(INDEX iNew)
{
  if (ao_pData == NULL) {
    return;
  }
  if (iNew >= ao_pData->ad_ctAnims) {
    iNew = 0;
  }
  if (iNew != ao_iAnim) {
    ao_tmStart = CurrentTick();
  }
  ao_iAnim = iNew;
  ao_iPreviousAnim = iNew;
  MarkChanged();
}

// Leaves the start time and flags alone, so the time played so far carries over to the new
// animation.
void CAnimObject::SwitchToAnim(INDEX iNew)
{
  if (ao_pData == NULL) {
    return;
  }
  if (iNew >= ao_pData->ad_ctAnims) {
    iNew = 0;
  }
  ao_iAnim = iNew;
  ao_iPreviousAnim = iNew;
}

void CAnimObject::ResetAnim(void)
{
  if (ao_pData == NULL) {
    return;
  }
  ao_tmStart = CurrentTick();
  MarkChanged();
}

void CAnimObject::NextAnim(void)
{
  if (ao_pData == NULL || ao_pData->ad_ctAnims <= 0) {
    return;
  }
  ao_iAnim = (ao_iAnim + 1) % ao_pData->ad_ctAnims;
  ao_iPreviousAnim = ao_iAnim;
  ao_tmStart = CurrentTick();
  MarkChanged();
}

void CAnimObject::PrevAnim(void)
{
  if (ao_pData == NULL || ao_pData->ad_ctAnims <= 0) {
    return;
  }
  // The count is added first because % keeps the sign in C++: with 5 animations, index 0 gives (5
  // + 0 - 1) % 5 = 4.
  ao_iAnim = (ao_pData->ad_ctAnims + ao_iAnim - 1) % ao_pData->ad_ctAnims;
  ao_iPreviousAnim = ao_iAnim;
  ao_tmStart = CurrentTick();
  MarkChanged();
}

void CAnimObject::PauseAnim(void)
{
  // A second pass would turn the stored duration back into a meaningless difference, so a paused
  // object is left alone.
  if (ao_ulPlayFlags & APF_PAUSED) {
    return;
  }
  ao_ulPlayFlags |= APF_PAUSED;
  // From here the field means time played: started at 10.0 and paused at 12.5, it holds 2.5.
  ao_tmStart = CurrentTick() - ao_tmStart;
  MarkChanged();
}

void CAnimObject::ContinueAnim(void)
{
  if (!(ao_ulPlayFlags & APF_PAUSED)) {
    return;
  }
  const COneAnim *poa = CurrentAnim();
  if (poa == NULL || poa->oa_ctFrames < 1) {
    return;
  }
  const INDEX ctFrames = poa->oa_ctFrames;
  const INDEX iPlayed = TruncToIndex(FramesInTime(ao_tmStart, poa->oa_tmFrame));
  // PrevFrame can take the paused time below zero; the second modulo brings -1 of 10 frames to 9.
  const INDEX iFrame = ((iPlayed % ctFrames) + ctFrames) % ctFrames;
  // Turns the time played back into a start tick, dropping finished rounds and the part of a
  // frame. With 10 frames of 0.5 s and 6.2 s played, frame 12 wraps to 2 and the start lies 1.0 s
  // back.
  ao_tmStart = CurrentTick() - (FLOAT)iFrame * poa->oa_tmFrame;
  ao_ulPlayFlags &= ~APF_PAUSED;
  MarkChanged();
}

void CAnimObject::OffsetPhase(FLOAT tm)
{
  // While playing, a positive value moves the start later and so sets the animation back; while
  // paused it moves it forward.
  ao_tmStart += tm;
}

// The value is stored as time played, the meaning the field has while paused. The frame stepping
// methods below go through here and share that condition.
void CAnimObject::SelectFrameInTime(FLOAT tmOffset)
{
  ao_tmStart = tmOffset;
  MarkChanged();
}

void CAnimObject::FirstFrame(void)
{
  SelectFrameInTime(0.0f);
}

void CAnimObject::LastFrame(void)
{
  const COneAnim *poa = CurrentAnim();
  if (poa == NULL) {
    return;
  }
  // Gives the time at which the last frame begins: 10 frames of 0.5 s give 4.5 s, which is
  // position 9.
  SelectFrameInTime(GetCurrentAnimLength() - poa->oa_tmFrame);
}

void CAnimObject::NextFrame(void)
{
  const COneAnim *poa = CurrentAnim();
  if (poa == NULL) {
    return;
  }
  SelectFrameInTime(ao_tmStart + poa->oa_tmFrame);
}

void CAnimObject::PrevFrame(void)
{
  const COneAnim *poa = CurrentAnim();
  if (poa == NULL) {
    return;
  }
  SelectFrameInTime(ao_tmStart - poa->oa_tmFrame);
}

INDEX CAnimObject::GetAnimsCt(void) const
{
  return ao_pData != NULL ? ao_pData->ad_ctAnims : 1;
}

FLOAT CAnimObject::GetAnimLength(INDEX iAnim) const
{
  // Unbound or empty data reports a length of one second, not zero.
  if (ao_pData == NULL || ao_pData->ad_ctAnims <= 0) {
    return 1.0f;
  }
  const COneAnim &oa = ao_pData->ad_aAnims[ClampToAnims(iAnim)];
  return (FLOAT)oa.oa_ctFrames * oa.oa_tmFrame;
}

FLOAT CAnimObject::GetCurrentAnimLength(void) const
{
  return GetAnimLength(ao_iAnim);
}

INDEX CAnimObject::GetFramesInCurrentAnim(void) const
{
  const COneAnim *poa = CurrentAnim();
  return poa != NULL ? poa->oa_ctFrames : 0;
}

void CAnimObject::GetAnimInfo(INDEX iAnimNo, CAnimInfo &aiInfo) const
{
  // Unlike the queries around it, this one needs bound data.
  ao_pData->GetAnimInfo(iAnimNo, aiInfo);
}

INDEX CAnimObject::ClipFrame(INDEX iFrame) const
{
  const COneAnim *poa = CurrentAnim();
  if (poa == NULL) {
    return 0;
  }
  const INDEX ctFrames = poa->oa_ctFrames;
  // The looping branch is no signed modulo: -1 becomes 7 among 8 frames, but 5 among 10, since
  // 4294967295 % 10 is 5.
  if (ao_ulPlayFlags & APF_LOOPING) {
    if (ctFrames <= 0) {
      return 0;
    }
    // a frame before the start wraps as its unsigned 32-bit value does
    return (INDEX)((ULONG)iFrame % (ULONG)ctFrames);
  }
  if (iFrame < 0) {
    return 0;
  }
  // past the end: the last position, -1 for an animation without frames (ended at once; no
  // frame is read there)
  if (iFrame >= ctFrames) {
    return ctFrames - 1;
  }
  return iFrame;
}

INDEX CAnimObject::FrameInTime(FLOAT tmTime) const
{
  const COneAnim *poa = CurrentAnim();
  if (poa == NULL) {
    return 0;
  }
  INDEX iPosition;
  if (ao_ulPlayFlags & APF_PAUSED) {
    // A paused object ignores tmTime and uses the stored time played.
    const INDEX iFrame = RoundToIndex(FramesInTime(ao_tmStart, poa->oa_tmFrame));
    iPosition = ClipFrame(poa->oa_ctFrames + ClipFrame(iFrame));
  } else {
    // Rounds to the nearest frame, whereas the version of GetFrame with a ratio truncates: 0.3 s
    // at 0.5 s per frame is position 1 here and 0 there.
    const INDEX iFrame = RoundToIndex(FramesInTime(tmTime - ao_tmStart, poa->oa_tmFrame));
    iPosition = ClipFrame(iFrame);
  }
  return FrameAt(*poa, iPosition);
}

INDEX CAnimObject::GetFrame(void) const
{
  return FrameInTime(CurrentTick());
}

void CAnimObject::GetFrame(INDEX &iFrame0, INDEX &iFrame1, FLOAT &fRatio) const
{
  // Defaults for unbound or empty data: frame 0 twice and no blending.
  iFrame0 = 0;
  iFrame1 = 0;
  fRatio = 0.0f;
  const COneAnim *poa = CurrentAnim();
  if (poa == NULL || poa->oa_ctFrames <= 0) {
    return;
  }
  if (ao_ulPlayFlags & APF_PAUSED) {
    const INDEX iFrame = TruncToIndex(FramesInTime(ao_tmStart, poa->oa_tmFrame));
    iFrame0 = iFrame1 = FrameAt(*poa, ClipFrame(iFrame));
    return;
  }
  // The fraction of the running tick is added so that frames drawn between two ticks move
  // smoothly.
  const FLOAT tmNow = _pTimer->CurrentTick() + _pTimer->tm_fLerp * CTimer::TickQuantum;
  const FLOAT tmPlayed = tmNow - ao_tmStart;
  if (tmPlayed >= 0.0f) {
    const FLOAT fFrame = FramesInTime(tmPlayed, poa->oa_tmFrame);
    iFrame0 = FrameAt(*poa, ClipFrame(TruncToIndex(fFrame)));
    iFrame1 = FrameAt(*poa, ClipFrame(TruncToIndex(fFrame + 1.0f)));
    // At 3.4 the result is positions 3 and 4 with ratio 0.4. At 9.4 of 10 frames, a looping
    // animation blends 9 with 0, while one that does not loop stays on 9 for both.
    fRatio = fFrame - floorf(fFrame);
    return;
  }
  // a smooth change is still playing out the previous animation
  const COneAnim &oaPrev = ao_pData->ad_aAnims[ClampToAnims(ao_iPreviousAnim)];
  const INDEX ctPrev = oaPrev.oa_ctFrames;
  if (ctPrev <= 0) {
    iFrame0 = iFrame1 = FrameAt(*poa, 0);
    return;
  }
  // The played time is negative here and counts back from the end of the previous animation: 0.66
  // s before the change, with 10 frames of 0.1 s, gives 10 - 6.6 = 3.4, the place where PlayAnim
  // left it.
  const FLOAT fFrame = (FLOAT)ctPrev + FramesInTime(tmPlayed, oaPrev.oa_tmFrame);
  INDEX iPos0 = TruncToIndex(fFrame);
  INDEX iPos1 = TruncToIndex(fFrame + 1.0f);
  // A wait longer than the previous animation holds it on its first frame.
  iPos0 = iPos0 < 0 ? 0 : (iPos0 >= ctPrev ? ctPrev - 1 : iPos0);
  iFrame0 = FrameAt(oaPrev, iPos0);
  if (iPos1 < ctPrev) {
    iPos1 = iPos1 < 0 ? 0 : iPos1;
    iFrame1 = FrameAt(oaPrev, iPos1);
  } else {
    // During its last frame the previous animation blends into the first frame of the new one.
    iFrame1 = FrameAt(*poa, 0);
  }
  fRatio = fFrame - floorf(fFrame);
}

FLOAT CAnimObject::GetPassedTime(void) const
{
  const COneAnim *poa = CurrentAnim();
  if (poa == NULL) {
    return 0.0f;
  }
  const FLOAT tmPlayed = (ao_ulPlayFlags & APF_PAUSED) ? ao_tmStart : CurrentTick() - ao_tmStart;
  const INDEX iFrame = TruncToIndex(FramesInTime(tmPlayed, poa->oa_tmFrame));
  // Counts whole frames and, when looping, the current round alone: 6.2 s of 10 frames of 0.5 s
  // gives 1.0.
  return (FLOAT)ClipFrame(iFrame) * poa->oa_tmFrame;
}

BOOL CAnimObject::IsAnimFinished(void) const
{
  const COneAnim *poa = CurrentAnim();
  if (poa == NULL || (ao_ulPlayFlags & APF_LOOPING)) {
    return FALSE;
  }
  const FLOAT tmPlayed = (ao_ulPlayFlags & APF_PAUSED) ? ao_tmStart : CurrentTick() - ao_tmStart;
  const INDEX iFrame = TruncToIndex(FramesInTime(tmPlayed, poa->oa_tmFrame));
  // Turns true when the last frame begins, not when it ends: 10 frames of 0.5 s are finished from
  // 4.5 s on, and a single frame at once.
  return ClipFrame(iFrame) == poa->oa_ctFrames - 1;
}

BOOL CAnimObject::IsUpToDate(const CUpdateable &ud) const
{
  // A change in the object or in its data makes the dependent stale. Data must be bound when the
  // object itself is up to date, as it is asked next.
  return ao_Changeable.IsUpToDate(ud) && ao_pData->IsUpToDate(ud);
}

void CAnimObject::Write_t(CTStream *pstr)
{
  pstr->WriteID_t(CChunkID("ANOB"));
  *pstr << ao_tmStart;
  *pstr << ao_iAnim;
  *pstr << ao_iPreviousAnim;
  *pstr << ao_ulPlayFlags;
}

void CAnimObject::Read_t(CTStream *pstr)
{
  // Peeking leaves the ID in the stream, so data without it can be read from the same place.
  if (pstr->PeekID_t() == CChunkID("ANOB")) {
    pstr->ExpectID_t(CChunkID("ANOB"));
    *pstr >> ao_tmStart;
    *pstr >> ao_iAnim;
    *pstr >> ao_iPreviousAnim;
    *pstr >> ao_ulPlayFlags;
  } else {
    // written before the chunk existed
    *pstr >> ao_tmStart;
    *pstr >> ao_iAnim;
    // Equal indices mean no previous animation to play out, and zero flags mean running without
    // looping.
    ao_iPreviousAnim = ao_iAnim;
    ao_ulPlayFlags = 0;
  }
  // stored indices may name animations the data no longer has, or none at all (0 unbound)
  ao_iAnim = ClampToAnims(ao_iAnim);
  // Both indices are checked against the data bound at this moment, so binding has to come before
  // reading if they are to survive.
  ao_iPreviousAnim = ClampToAnims(ao_iPreviousAnim);
}
