// The animation queue of a model instance. States stand oldest first; the newest fades in over
// the others for its fade time, and once a state is at full weight the older ones can no longer
// be seen, so every operation that starts a state first drops them. The renderer weighs each
// state by CalculateFadeFactor and places each entry in time by its start time and speed.

#include <Engine/Ska/ModelInstance.h>

#include <Engine/Base/Timer.h>
#include <Engine/Ska/AnimSet.h>

FLOAT CalculateFadeFactor(AnimList &alList)
{
  if (alList.al_fFadeTime == 0.0f) {
    return 1.0f;
  }
  const FLOAT fFade = (_pTimer->GetLerpedCurrentTick() - alList.al_fStartTime) / alList.al_fFadeTime;
  if (!(fFade >= 0.0f)) {   // below 0, or not a number
    return 0.0f;
  }
  return fFade > 1.0f ? 1.0f : fFade;
}

// Slots above the used count keep their entry storage from earlier states; a new state reuses
// it empty.
AnimList &CModelInstance::PushState(FLOAT fFadeTime)
{
  AnimList &al = mi_aAnimQueue.Push();
  al.al_fStartTime = _pTimer->CurrentTick();
  al.al_fFadeTime = fFadeTime;
  al.al_aAnims.SetAllocationStep(1);
  al.al_aAnims.PopAll();
  return al;
}

void CModelInstance::AddAnimation(INDEX iAnimID, ULONG ulFlags, FLOAT fStrength, INDEX iGroupID, FLOAT fSpeed)
{
  // an animation that already plays keeps playing, without starting a state for it
  if ((ulFlags & AE_KEEPPLAYING) && mi_aAnimQueue.Count() > 0) {
    AnimList &alNewest = mi_aAnimQueue[mi_aAnimQueue.Count() - 1];
    for (INDEX i = 0; i < alNewest.al_aAnims.Count(); i++) {
      AnimEntry &ae = alNewest.al_aAnims[i];
      if (ae.ae_iAnimID == iAnimID) {
        ae.ae_ulFlags |= ulFlags & AE_LOOP;
        return;
      }
    }
  }

  if (ulFlags & AE_NEWSTATE) {
    RemovePassedAnimsFromQueue();
    PushState(AN_STATEFADETIME);
  } else if (ulFlags & AE_CLONESTATE) {
    NewClonedState(AN_STATEFADETIME);
  }
  if (mi_aAnimQueue.Count() == 0) {
    RemovePassedAnimsFromQueue();
    PushState(0.0f);
  }

  // walking down from the end, later groups move up; equal groups keep the order of adding
  CStaticStackArray<AnimEntry> &aae = mi_aAnimQueue[mi_aAnimQueue.Count() - 1].al_aAnims;
  aae.Push();
  INDEX iNew = aae.Count() - 1;
  if (!(ulFlags & AE_NOSORT)) {
    while (iNew > 0 && aae[iNew - 1].ae_iGroupID > iGroupID) {
      aae[iNew] = aae[iNew - 1];
      iNew--;
    }
  }
  AnimEntry &ae = aae[iNew];
  ae.ae_iAnimID = iAnimID;
  ae.ae_fSpeedMul = 1.0f / fSpeed;
  ae.ae_fStartTime = _pTimer->CurrentTick();
  ae.ae_fStrength = fStrength;
  ae.ae_ulFlags = ulFlags;
  ae.ae_iGroupID = iGroupID;
}

BOOL CModelInstance::IsAnimationPlaying(INDEX iAnimID)
{
  if (mi_aAnimQueue.Count() == 0) {
    return FALSE;
  }
  AnimList &alNewest = mi_aAnimQueue[mi_aAnimQueue.Count() - 1];
  for (INDEX i = 0; i < alNewest.al_aAnims.Count(); i++) {
    if (alNewest.al_aAnims[i].ae_iAnimID == iAnimID) {
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CModelInstance::AddFlagsToPlayingAnim(INDEX iAnimID, ULONG ulFlags)
{
  if (mi_aAnimQueue.Count() == 0) {
    return FALSE;
  }
  AnimList &alNewest = mi_aAnimQueue[mi_aAnimQueue.Count() - 1];
  for (INDEX i = 0; i < alNewest.al_aAnims.Count(); i++) {
    AnimEntry &ae = alNewest.al_aAnims[i];
    if (ae.ae_iAnimID == iAnimID) {
      ae.ae_ulFlags |= ulFlags;
      return TRUE;
    }
  }
  return FALSE;
}

void CModelInstance::NewClearState(FLOAT fFadeTime)
{
  RemovePassedAnimsFromQueue();
  PushState(fFadeTime);
}

void CModelInstance::NewClonedState(FLOAT fFadeTime)
{
  RemovePassedAnimsFromQueue();
  if (mi_aAnimQueue.Count() == 0) {
    PushState(fFadeTime);
  }
  // the push may move the queue, so the newest state is found again after it
  AnimList &alNew = PushState(fFadeTime);
  const INDEX ctStates = mi_aAnimQueue.Count();
  CStaticStackArray<AnimEntry> &aaeOld = mi_aAnimQueue[ctStates - 2].al_aAnims;
  for (INDEX i = 0; i < aaeOld.Count(); i++) {
    alNew.al_aAnims.Push() = aaeOld[i];
  }
}

// Removes from the entries those that match, keeping the others in their order.
template<class Matches>
static void RemoveEntries(CStaticStackArray<AnimEntry> &aae, Matches matches)
{
  INDEX ctKept = 0;
  for (INDEX i = 0; i < aae.Count(); i++) {
    if (!matches(aae[i])) {
      if (ctKept != i) {
        aae[ctKept] = aae[i];
      }
      ctKept++;
    }
  }
  aae.PopUntil(ctKept - 1);
}

void CModelInstance::RemAnimation(INDEX iAnimID)
{
  if (mi_aAnimQueue.Count() == 0) {
    return;
  }
  RemoveEntries(mi_aAnimQueue[mi_aAnimQueue.Count() - 1].al_aAnims,
                [iAnimID](const AnimEntry &ae) { return ae.ae_iAnimID == iAnimID; });
}

void CModelInstance::RemAnimsWithID(INDEX iGroupID)
{
  if (mi_aAnimQueue.Count() == 0) {
    return;
  }
  RemoveEntries(mi_aAnimQueue[mi_aAnimQueue.Count() - 1].al_aAnims,
                [iGroupID](const AnimEntry &ae) { return ae.ae_iGroupID == iGroupID; });
}

void CModelInstance::RemovePassedAnimsFromQueue(void)
{
  const INDEX ctStates = mi_aAnimQueue.Count();
  INDEX iFull = ctStates - 1;
  while (iFull >= 0) {
    AnimList &al = mi_aAnimQueue[iFull];
    if (al.al_fFadeTime == 0.0f || CalculateFadeFactor(al) == 1.0f) {
      break;
    }
    iFull--;
  }
  if (iFull <= 0) {
    return;
  }
  // the fully faded-in state and the newer ones move to the front, entries and all
  for (INDEX i = iFull; i < ctStates; i++) {
    mi_aAnimQueue[i - iFull] = mi_aAnimQueue[i];
  }
  mi_aAnimQueue.PopUntil(ctStates - iFull - 1);
}

void CModelInstance::StopAllAnimations(FLOAT fFadeTime)
{
  for (INDEX i = 0; i < mi_aChildren.Count(); i++) {
    mi_aChildren[i].StopAllAnimations(fFadeTime);
  }
  NewClearState(fFadeTime);
}

void CModelInstance::OffSetAnimationQueue(FLOAT fOffsetTime)
{
  for (INDEX i = 0; i < mi_aAnimQueue.Count(); i++) {
    mi_aAnimQueue[i].al_fStartTime += fOffsetTime;
  }
}

BOOL CModelInstance::FindAnimationByID(INDEX iAnimID, INDEX *piAnimSetIndex, INDEX *piAnimIndex)
{
  for (INDEX iSet = mi_aAnimSets.Count() - 1; iSet >= 0; iSet--) {
    CStaticArray<Animation> &aan = mi_aAnimSets[iSet].as_Anims;
    for (INDEX iAnim = 0; iAnim < aan.Count(); iAnim++) {
      if (aan[iAnim].an_iID == iAnimID) {
        *piAnimSetIndex = iSet;
        *piAnimIndex = iAnim;
        return TRUE;
      }
    }
  }
  return FALSE;
}

INDEX CModelInstance::FindFirstAnimationID(void)
{
  if (mi_aAnimSets.Count() == 0 || mi_aAnimSets[0].as_Anims.Count() == 0) {
    return -1;
  }
  return mi_aAnimSets[0].as_Anims[0].an_iID;
}

FLOAT CModelInstance::GetAnimLength(INDEX iAnimID)
{
  INDEX iSet, iAnim;
  if (!FindAnimationByID(iAnimID, &iSet, &iAnim)) {
    return 0.0f;
  }
  const Animation &an = mi_aAnimSets[iSet].as_Anims[iAnim];
  return an.an_iFrames * an.an_fSecPerFrame;
}
