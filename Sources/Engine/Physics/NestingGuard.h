#pragma once
// World searches share process-wide marks and lists (the sectors' active-list node, the
// entities' temporary mark, the clip move's found-entities array), so none may start while
// another of its kind runs. Debug builds check that with one counter per facility.

#include <Engine/Base/Types.h>

class CNestingGuard {
public:
#ifndef NDEBUG
  INDEX &ng_ctDepth;
  explicit CNestingGuard(INDEX &ctDepth) : ng_ctDepth(ctDepth) { ASSERT(ng_ctDepth == 0); ng_ctDepth++; }
  ~CNestingGuard(void) { ng_ctDepth--; }
#else
  explicit CNestingGuard(INDEX &) {}
#endif
  CNestingGuard(const CNestingGuard &) = delete;
  CNestingGuard &operator=(const CNestingGuard &) = delete;
};
