#pragma once
// Many-to-many relations without containers: the source end and the destination end are
// embedded in their owners, and every related pair is one link sitting in both ends' lists.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>

class CRelationLnk;

// The end embedded in an object of the first kind.
class ENGINE_API CRelationSrc : public CListHead {
public:
  CRelationSrc(void);                                        // no links
  ~CRelationSrc(void);                                       // deletes every link of this end
  void Clear(void);                                          // deletes every link of this end
};

// The end embedded in an object of the second kind.
class ENGINE_API CRelationDst : public CListHead {
public:
  CRelationDst(void);                                        // no links
  ~CRelationDst(void);                                       // deletes every link of this end
  void Clear(void);                                          // deletes every link of this end
};

// One related pair, owned by the relation.
class ENGINE_API CRelationLnk {
public:
  CRelationSrc *rl_prsSrc;                                   // source end
  CRelationDst *rl_prdDst;                                   // destination end
  CListNode rl_lnSrc;                                        // link in the source's list
  CListNode rl_lnDst;                                        // link in the destination's list

  CRelationLnk(void);                                        // both nodes unlinked
  ~CRelationLnk(void);                                       // unlinks from both lists
  CRelationSrc &GetSrc(void) { return *rl_prsSrc; }          // the source end
  CRelationDst &GetDst(void) { return *rl_prdDst; }          // the destination end

  static CRelationLnk *FromSrcNode(CListNode *pln);          // link of a node of a source's list
  static CRelationLnk *FromDstNode(CListNode *pln);          // link of a node of a destination's list
};

ENGINE_API void AddRelationPair(CRelationSrc &rsSrc, CRelationDst &rdDst);         // tail of both lists
ENGINE_API void AddRelationPairTailTail(CRelationSrc &rsSrc, CRelationDst &rdDst); // same as AddRelationPair
ENGINE_API void AddRelationPairHeadHead(CRelationSrc &rsSrc, CRelationDst &rdDst); // head of both lists
