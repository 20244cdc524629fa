#pragma once
// Named frame animations and the play state of their users.
//
// CAnimData is shared: every texture and MDL model carries a set of animations, and plain
// animation data is stocked by file name. Each animation lists frame indices into the frames
// of its owner. CAnimObject is one user's view of the data: which animation plays, since
// when, looping or paused, and which one played before a smooth change. Game time comes from
// _pTimer.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Base/Serial.h>
#include <Engine/Base/Changeable.h>

class CTStream;

#define NAME_SIZE 32             // bytes of an animation name, terminator included

// play flags; only the first two are ever stored
#define APF_PAUSED       (1UL << 0)  // time stands; ao_tmStart holds the time played
#define APF_LOOPING      (1UL << 1)  // the animation repeats
#define APF_NORESTART    (1UL << 2)  // PlayAnim leaves an already current animation running
#define APF_SMOOTHCHANGE (1UL << 3)  // PlayAnim starts the new animation where the old one ends

// One animation.
class ENGINE_API COneAnim {
public:
  char oa_achName[NAME_SIZE];    // NUL-terminated, at most 31 characters
  FLOAT oa_tmFrame;              // seconds per frame
  INDEX oa_ctFrames;             // frames in the list
  INDEX *oa_aiFrames;            // frame indices into the owner's frames (AllocMemory), or NULL

  COneAnim(void);                                   // no name, no frames
  ~COneAnim(void);                                  // frees the frame list
  COneAnim &operator=(const COneAnim &oaOther);     // copies name, time and a fresh frame list
};

// A frame file named by an animation script; its position in the list is its frame index.
class ENGINE_API CFileNameNode {
public:
  char cfnn_FileName[1024];      // the file name, at most 1023 characters
  CListNode cfnn_Node;           // link in the script's frame-file list

  CFileNameNode(const char *NewFileName, CListHead *LH);  // copies the name, appends to the list
};

// An animation read from a script, kept until the script ends.
class ENGINE_API COneAnimNode {
public:
  CListNode coan_Node;           // link in the temporary list
  COneAnim *coan_OneAnim;        // the animation, owned

  COneAnimNode(COneAnim *AnimToInsert, CListHead *LH);    // appends to the list
  ~COneAnimNode(void);                                    // deletes the animation, unlinks
};

// A list of COneAnimNodes that deletes whatever is still in it.
class ENGINE_API CTmpListHead : public CListHead {
public:
  ~CTmpListHead(void);
};

// The description of one animation handed out by GetAnimInfo.
class ENGINE_API CAnimInfo {
public:
  char ai_AnimName[NAME_SIZE];   // the name
  FLOAT ai_SecsPerFrame;         // seconds per frame
  INDEX ai_NumberOfFrames;       // frames in the animation
};

class ENGINE_API CAnimData : public CSerial {
public:
  INDEX ad_ctAnims;              // number of animations; 0 exactly when the array is NULL
  COneAnim *ad_aAnims;           // the animations (array new), or NULL

  CAnimData(void);                                           // no animations
  ~CAnimData(void);                                          // frees the animations

  // resource services
  void Clear(void) override;                                 // frees the animations, then CSerial::Clear
  void Read_t(CTStream *istrFile) override;                  // the "ADAT" chunk
  void Write_t(CTStream *ostrFile) override;                 // the "ADAT" chunk
  BOOL IsAutoFreed(void) override;                           // FALSE: kept until the stock frees unused data
  INDEX GetUsedMemory(void) override;                        // object, name, animations and frame lists
  virtual void RemReference_internal(void);                  // released to the stock it came from
  void AddReference(void);                                   // one user more
  void RemReference(void);                                   // through RemReference_internal

  // creation and editing
  void CreateAnimations(INDEX ctAnimations, const CTString &strName, INDEX iDefaultFrame,
                        FLOAT fSpeed);                       // count copies of one single-frame animation
  void SetFrames(INDEX iAnimation, INDEX ctFrames, INDEX *piFrames); // replaces a frame list
  void DefaultAnimation(void);                               // one animation "OnlyAnim", 0.02 s, frame 0
  void AddAnimation(void);                                   // appends "New animation", 0.02 s, frame 0
  void DeleteAnimation(INDEX iAnim);                         // removes one; never the last one
  void SetName(INDEX iAnimation, const CTString &strNewName); // at most 31 characters
  void SetSpeed(INDEX iAnimation, FLOAT fSpeed);             // seconds per frame
  INDEX GetFrame(INDEX iAnimation, INDEX iFramePosition);    // frame index at a list position
  void SetFrame(INDEX iAnimation, INDEX iFramePosition, INDEX iNewFrame); // stores one frame index
  void ClampFrames(INDEX ctFrames);                          // every frame index within the owner's frames
  INDEX GetAnimsCt(void) const { return ad_ctAnims; }        // number of animations
  void GetAnimInfo(INDEX iAnimNo, CAnimInfo &aiInfo) const;  // index past the count reads animation 0

  // scripts and headers
  void LoadFromScript_t(CTStream *File, CListHead *FrameFileList); // animation script text
  void ExportAnimationNames_t(CTStream *ostrFile, const CTString &strAnimationPrefix); // "#define" lines

protected:
  void FreeAnimations(void);                                 // destroys the array, count 0
};

// Frame-file lists of animation scripts.
ENGINE_API INDEX FindFrameIndex(CListHead *pFrameFileList, const char *pFileName); // position, appended when new
ENGINE_API CTString GetFrameFileName(CListHead *pFrameFileList, INDEX iMemberInList); // name at a position, or ""

// The play state of one user of animation data.
class ENGINE_API CAnimObject {
public:
  CChangeable ao_Changeable;     // stamped at every change renderers see
  FLOAT ao_tmStart;              // playing: game time the animation started; paused: time played
  INDEX ao_iAnim;                // current animation, -1 until data is first bound
  ULONG ao_ulPlayFlags;          // APF_PAUSED and APF_LOOPING
  INDEX ao_iPreviousAnim;        // animation before the last smooth change, -1 until bound
  CAnimData *ao_pData;           // bound data holding one reference, or NULL

  CAnimObject(void);                                  // unbound, paused
  ~CAnimObject(void);                                 // releases the data

  // binding
  void SetData(CAnimData *pAD);                       // binds, restarting animation 0 looping
  void SetData_t(const CTFileName &fnmAnim);          // from the animation stock; "" unbinds
  CAnimData *GetData(void) { return ao_pData; }       // the bound data, or NULL
  void Copy(CAnimObject &aoOther);                    // same data and play state
  void Synchronize(CAnimObject &aoOther);             // other's play state on own data

  // starting and switching
  void PlayAnim(INDEX iNew, ULONG ulFlags);           // start, keep or blend into an animation
  void StartAnim(INDEX iNew);                         // restart when different, looping
  void SetAnim(INDEX iNew);                           // restart when different, flags kept
  void SwitchToAnim(INDEX iNew);                      // other animation, same time
  void ResetAnim(void);                               // current animation from its start
  void NextAnim(void);                                // following animation, wrapping
  void PrevAnim(void);                                // preceding animation, wrapping

  // pausing and stepping
  void PauseAnim(void);                               // time stands still
  void ContinueAnim(void);                            // resumes at the start of the paused frame
  void OffsetPhase(FLOAT tm);                         // shifts the time, not marked changed
  void SelectFrameInTime(FLOAT tmOffset);             // sets the time
  void FirstFrame(void);                              // time 0
  void LastFrame(void);                               // time of the last frame
  void NextFrame(void);                               // one frame time later
  void PrevFrame(void);                               // one frame time earlier
  BOOL IsPaused(void) { return ao_ulPlayFlags & APF_PAUSED; }

  // queries
  INDEX GetAnimsCt(void) const;                       // animations of the data, 1 unbound
  INDEX GetAnim(void) const { return ao_iAnim; }      // current animation
  FLOAT GetAnimLength(INDEX iAnim) const;             // seconds, 1.0 unbound
  FLOAT GetCurrentAnimLength(void) const;             // seconds of the current animation
  INDEX GetFramesInCurrentAnim(void) const;           // frames of the current animation
  void GetAnimInfo(INDEX iAnimNo, CAnimInfo &aiInfo) const; // as the data's GetAnimInfo
  INDEX ClipFrame(INDEX iFrame) const;                // frame number to list position
  INDEX FrameInTime(FLOAT tmTime) const;              // frame index shown at a game time
  INDEX GetFrame(void) const;                         // frame index shown now
  void GetFrame(INDEX &iFrame0, INDEX &iFrame1, FLOAT &fRatio) const; // frames to blend now
  FLOAT GetPassedTime(void) const;                    // time played, in whole frames
  BOOL IsAnimFinished(void) const;                    // a non-looping animation reached its end
  BOOL IsUpToDate(const CUpdateable &ud) const;       // own and data's stamps both older

  // streams
  void Write_t(CTStream *pstr);                       // the "ANOB" chunk
  void Read_t(CTStream *pstr);                        // "ANOB", or the older form without it

private:
  CAnimObject(const CAnimObject &aoOther);            // copying would share a reference uncounted
  CAnimObject &operator=(const CAnimObject &aoOther);
  void MarkChanged(void) { ao_Changeable.MarkChanged(); }
  INDEX ClampToAnims(INDEX iAnim) const;              // at or past the count (or negative): 0
  const COneAnim *CurrentAnim(void) const;            // NULL when unbound or without animations
};
