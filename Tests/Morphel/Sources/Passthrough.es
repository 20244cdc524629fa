201
%{
#include <EntityStub.h>
#include <cstring>

struct Pair { INDEX a, b; };
static INDEX SumPair(Pair p) { return p.a + p.b; }
template<class F> static INDEX Twice(F f, INDEX i) { return f(f(i)); }
%}
uses "EngineEvents";

// C++ in function and procedure bodies that the translator passes through as it stands.
class CPassthrough : CRationalEntity {
name "Passthrough";
thumbnail "";

properties:
  1 INDEX m_iFromLambda = 0,
  2 INDEX m_iFromList = 0,

components:

functions:
  INDEX SumOfList(void) {
    INDEX ai[4] = {1, 2, 3, 4, };
    INDEX iSum = 0;
    for (INDEX i = 0; i < 4; i++) { iSum += ai[i]; }
    return iSum;
  }
  INDEX Corner(void) { INDEX aai[2][2] = {{1, 2}, {3, 4}}; return aai[1][0]; }
  INDEX CountToThree(void) {
    INDEX i = 0;
    for (;;) {
      if (++i == 3) { break; }
    }
    return i;
  }
  INDEX Unused(INDEX iUnused) {
    (void)iUnused;
    return (INDEX)sizeof(void *);
  }
  INDEX Lambdas(INDEX i) { return Twice([](INDEX j) { return j + 1; }, i) + SumPair({3, 4}); }

procedures:
  Main() {
    // a lambda's return is its own, not the procedure's
    INDEX ai[2] = {4, 8};
    for (;;) { break; }
    m_iFromLambda = Twice([&](INDEX j) { return j * 2; }, ai[0]);
    m_iFromList = SumPair({ai[0], ai[1]});
    return;
  }
};
