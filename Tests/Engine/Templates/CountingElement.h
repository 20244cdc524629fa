#pragma once
// An element that counts what the containers do to it: default constructions, copy
// constructions (which the containers must never do), assignments, destructions and
// Clear() calls. Tests reset the counts, run one operation and compare.

#include <Engine/Base/Types.h>

struct CCounted {
  static inline INDEX ctConstructed = 0;
  static inline INDEX ctCopied = 0;
  static inline INDEX ctAssigned = 0;
  static inline INDEX ctDestroyed = 0;
  static inline INDEX ctCleared = 0;

  static void ResetCounts(void)
  {
    ctConstructed = ctCopied = ctAssigned = ctDestroyed = ctCleared = 0;
  }

  // value of a default-constructed element, and of one emptied by Clear()
  enum { DEFAULT = -1, CLEARED = -2 };

  INDEX ce_iValue;

  CCounted(void) : ce_iValue(DEFAULT) { ctConstructed++; }
  CCounted(const CCounted &other) : ce_iValue(other.ce_iValue) { ctCopied++; }
  ~CCounted(void) { ctDestroyed++; }
  CCounted &operator=(const CCounted &other)
  {
    ce_iValue = other.ce_iValue;
    ctAssigned++;
    return *this;
  }
  void Clear(void)
  {
    ce_iValue = CLEARED;
    ctCleared++;
  }
};

// The counts since the last reset, compared as one value so a failure shows all of them.
struct CCounts {
  INDEX ctConstructed, ctAssigned, ctDestroyed, ctCleared;
  bool operator==(const CCounts &o) const
  {
    return ctConstructed == o.ctConstructed && ctAssigned == o.ctAssigned &&
           ctDestroyed == o.ctDestroyed && ctCleared == o.ctCleared;
  }
};

inline CCounts CurrentCounts(void)
{
  return CCounts{CCounted::ctConstructed, CCounted::ctAssigned, CCounted::ctDestroyed,
                 CCounted::ctCleared};
}

#include <ostream>
inline std::ostream &operator<<(std::ostream &os, const CCounts &c)
{
  return os << "{constructed " << c.ctConstructed << ", assigned " << c.ctAssigned
            << ", destroyed " << c.ctDestroyed << ", cleared " << c.ctCleared << "}";
}

// Base of the container test fixtures: every test starts from zero counts and must end
// without a single copy construction.
#include <gtest/gtest.h>
class CountingTest : public ::testing::Test {
protected:
  void SetUp(void) override { CCounted::ResetCounts(); }
  void TearDown(void) override { EXPECT_EQ(CCounted::ctCopied, 0) << "containers copy by assignment only"; }
};
