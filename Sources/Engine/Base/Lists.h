#pragma once
// Intrusive doubly linked lists. An element embeds a CListNode per list it can sit in; the list
// never allocates. The head doubles as two overlapping sentinel nodes, so linking and unlinking
// never test for the ends of the list.

#include <Engine/Base/Types.h>

#include <cstddef>

class CListHead;

// The sentinels are a CListHead read as nodes, so both classes may alias each other.
class ENGINE_API __attribute__((__may_alias__)) CListNode {
public:
  CListNode *ln_Succ;  // successor, NULL only for the tail sentinel (and unlinked nodes)
  CListNode *ln_Pred;  // predecessor, NULL only for the head sentinel (and unlinked nodes)

  CListNode(void) : ln_Succ(NULL), ln_Pred(NULL) {}         // unlinked
  CListNode(const CListNode &) : ln_Succ(NULL), ln_Pred(NULL) {} // a copy is in no list
  CListNode &operator=(const CListNode &) { return *this; } // keeps its own links
  ~CListNode(void);                                         // unlinks when linked
  BOOL IsLinked(void) const { return ln_Pred != NULL; }     // in some list
  BOOL IsValid(void) const;                                 // links consistent with neighbours
  void Remove(void);                                        // unlink (must be linked)
  void AddAfter(CListNode &lnToAdd);                        // link another node right after this
  void AddBefore(CListNode &lnToAdd);                       // link another node right before this
  CListHead &GetHead(void);                                 // the head of the list holding this

  // walking: the tail sentinel has no successor, the head sentinel no predecessor
  CListNode &Succ(void) const { return *ln_Succ; }          // next node
  CListNode &Pred(void) const { return *ln_Pred; }          // previous node
  BOOL IsTail(void) const { return ln_Succ->ln_Succ == NULL; } // last real node
  BOOL IsHead(void) const { return ln_Pred->ln_Pred == NULL; } // first real node
  BOOL IsTailMarker(void) const { return ln_Succ == NULL; } // the tail sentinel
  BOOL IsHeadMarker(void) const { return ln_Pred == NULL; } // the head sentinel
};

class ENGINE_API __attribute__((__may_alias__)) CListHead {
public:
  CListNode *lh_Head;  // first node, or the tail sentinel when empty
  CListNode *lh_NULL;  // always NULL: successor of the tail, predecessor of the head sentinel
  CListNode *lh_Tail;  // last node, or the head sentinel when empty

  CListHead(void) { Clear(); }                              // empty
  void Clear(void);                                         // empty, without touching old nodes
  BOOL IsEmpty(void) const;                                 // no nodes
  BOOL IsValid(void) const { return TRUE; }                 // always TRUE
  void AddHead(CListNode &lnNew);                           // link in front
  void AddTail(CListNode &lnNew);                           // link at the end
  CListNode &RemHead(void);                                 // unlink the first (list not empty)
  CListNode &RemTail(void);                                 // unlink the last (list not empty)
  void RemAll(void);                                        // unlink every node
  void MoveList(CListHead &lhOther);                        // append all nodes of another list
  INDEX Count(void) const;                                  // number of nodes, by walking
  void Sort(int (*pCompare)(const void *p0, const void *p1), size_t iNodeOffset); // qsort order

  CListNode &HeadMarker(void) { return *(CListNode *)&lh_Head; } // head sentinel
  CListNode &TailMarker(void) { return *(CListNode *)&lh_NULL; } // tail sentinel
  CListNode &IterationHead(void) const { return *lh_Head; } // first node (or the tail sentinel)
  CListNode &IterationTail(void) const { return *lh_Tail; } // last node (or the head sentinel)

private:
  CListHead(const CListHead &);             // an empty head points into itself: never copied
  CListHead &operator=(const CListHead &);
};

// Walks the elements of type Type whose member node lies iOffset bytes into them.
template<class Type, size_t iOffset>
class CListIter {
  CListNode *li_CurrentNode;
public:
  CListIter(void) : li_CurrentNode(NULL) {}
  CListIter(const CListHead &lhHead) : li_CurrentNode(&lhHead.IterationHead()) {}
  void Reset(const CListHead &lhHead) { li_CurrentNode = &lhHead.IterationHead(); }
  void MoveToNext(void) { li_CurrentNode = &li_CurrentNode->Succ(); }
  void MoveToPrev(void) { li_CurrentNode = &li_CurrentNode->Pred(); }
  BOOL IsPastEnd(void) const { return li_CurrentNode->IsTailMarker(); }
  BOOL IsPastStart(void) const { return li_CurrentNode->IsHeadMarker(); }
  CListNode &CurrentNode(void) const { return *li_CurrentNode; }
  Type &Current(void) const { return *(Type *)((UBYTE *)li_CurrentNode - iOffset); }
  Type &operator*(void) const { return Current(); }
  Type *operator->(void) const { return &Current(); }
  operator Type *(void) const { return &Current(); }
};

// offsetof of a node inside an element class (classes with virtual functions included)
#define _offsetof(cl, mbr) offsetof(cl, mbr)

#define LISTITER(baseclass, member) CListIter<baseclass, _offsetof(baseclass, member)>

// for (each element iter of type baseclass in head, linked through its member node)
#define FOREACHINLIST(baseclass, member, head, iter) \
  for (LISTITER(baseclass, member) iter(head); !iter.IsPastEnd(); iter.MoveToNext())
