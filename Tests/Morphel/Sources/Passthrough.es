201
%{
#include <EntityStub.h>
#include <cstring>

struct Pair { INDEX a, b; };
static INDEX SumPair(Pair p) { return p.a + p.b; }
static Pair MakePair(INDEX a, INDEX b)
{
  Pair p = {a, b};
  return p;
}
static const INDEX _aiList[4] = {1, 2, 3, 4};
%}
uses "EngineEvents";

%{
// A member of the class by its number, through a table of member pointers.
static INDEX CPassthrough::*const _aiNumbered[2] = {&CPassthrough::m_iFirst, &CPassthrough::m_iSecond};
static INDEX &Numbered(CPassthrough *pen, INDEX i) { return pen->*_aiNumbered[i]; }
%}

// C++ in function and procedure bodies that the translator passes through as it stands, and what
// the bodies leave to the C++ blocks: initialiser lists, member pointers, helpers.
class CPassthrough : CRationalEntity {
name "Passthrough";
thumbnail "";

properties:
  1 INDEX m_iFirst = 4,
  2 INDEX m_iSecond = 8,
  3 INDEX m_iFromSwitch = 0,

components:

functions:
  INDEX SumOfList(void) {
    INDEX iSum = 0;
    for (INDEX i = 0; i < 4; i++) { iSum += _aiList[i]; }
    return iSum;
  }
  INDEX CountToThree(void) {
    INDEX i = 0;
    while (TRUE) {
      if (++i == 3) { break; }
    }
    return i;
  }
  INDEX Member(INDEX i) { return Numbered(this, i) + (INDEX)sizeof(Pair); }
  // a switch's default label is written as an expression, before a statement or a block
  INDEX Classify(INDEX i) {
    switch (i) {
      case 1: return 10;
      case 2: i = 20; break;
      default: { return -1; }
    }
    return i;
  }

procedures:
  Main() {
    switch (m_iFirst) {
      case 1: m_iFromSwitch = 1; break;
      default: m_iFromSwitch = SumPair(MakePair(m_iFirst, m_iSecond)); break;
    }
    return;
  }
};
