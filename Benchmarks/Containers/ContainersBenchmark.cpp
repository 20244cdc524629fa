// Times name-table lookups and array growth against the same work on std::unordered_map and
// std::vector. Usage: ContainersBenchmark [repeats]  (best of the repeats is reported)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"

#include <Engine/Templates/NameTable.h>
#include <Engine/Templates/DynamicArray.h>
#include <Engine/Templates/DynamicStackArray.h>
#include <Engine/Templates/StaticStackArray.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

// Runs the same work on an engine container and on its standard counterpart, then prints both
// times and their ratio. main sets the repeat count, after which BenchNameTable fills and searches
// name tables of three sizes and BenchGrowth grows arrays. Each piece of work is a closure handed
// to Time, which runs it once per repeat and keeps the fastest run. A closure must therefore set
// up its own start state or leave shared data unchanged.
struct CResource {
  CTString res_strName;
  const CTString &GetName(void) const { return res_strName; }
};

struct Record {  // a small element, like a vertex or a list entry
  float af[4];
  INDEX i;
  void Clear(void) {}
};

static volatile size_t _ulSink;  // keeps results alive against the optimiser
static INDEX _ctRepeats = 5;

// Best wall time in milliseconds of the repeats.
static double Time(const std::function<void()> &fn)
{
  return BestTime(_ctRepeats, fn) * 1e3;
}

static void Report(const char *strWhat, double dEngine, double dStd)
{
  // A ratio above 1 means the engine's container is slower: 3 ms against 2 ms prints 1.50x.
  printf("%-58s %10.2f ms %10.2f ms %7.2fx\n", strWhat, dEngine, dStd, dEngine / dStd);
}

static void BenchNameTable(INDEX ctNames, INDEX ctCompartments, INDEX ctSlots, INDEX ctStep)
{
  const INDEX ctLookups = 1000000;
  // Both tables are given pointers into this vector, so it gets its full size here and must not
  // grow afterwards.
  std::vector<CResource> ares(ctNames);
  std::vector<std::string> astrNames(ctNames);
  for (INDEX i = 0; i < ctNames; i++) {
    char str[128];
    // The running number keeps every name distinct: 40 gives Set3 and Texture40.
    snprintf(str, sizeof(str), "Models\\Enemies\\Set%d\\Texture%d.tex", i % 37, i);
    ares[i].res_strName = str;
    astrNames[i] = str;
  }
  std::vector<INDEX> aiOrder(ctLookups);
  // The fixed seed gives the same lookup order in every run of the program, and both tables share
  // it.
  std::mt19937 rng(1234);
  for (INDEX &i : aiOrder) {
    // The remainder keeps the index within 0 to ctNames - 1, so each lookup asks for a stored
    // name; ctNames must be above 0.
    i = (INDEX)(rng() % (unsigned)ctNames);
  }
  std::vector<CTString> astrQueries;
  for (const std::string &str : astrNames) {
    astrQueries.emplace_back(str.c_str());
  }

  CNameTable<CResource> nt;
  std::unordered_map<std::string, CResource *> um;
  char strTitle[128];

  snprintf(strTitle, sizeof(strTitle), "name table (%d,%d,%d): add %d names", ctCompartments, ctSlots, ctStep, ctNames);
  double dAddEngine = Time([&] {
    // A repeat starts with the table still full from the one before. The last repeat's contents
    // stay, because the lookups below search them.
    nt.Clear();
    nt.SetAllocationParameters(ctCompartments, ctSlots, ctStep);
    for (CResource &res : ares) {
      nt.Add(&res);
    }
  });
  double dAddStd = Time([&] {
    um.clear();
    // clear() need not give up the buckets; rehash(0) lets the map shrink them, so that later
    // repeats pay for growth again.
    um.rehash(0);
    for (INDEX i = 0; i < ctNames; i++) {
      um.emplace(astrNames[i], &ares[i]);
    }
  });
  Report(strTitle, dAddEngine, dAddStd);

  snprintf(strTitle, sizeof(strTitle), "name table (%d,%d,%d): %d lookups in %d", ctCompartments, ctSlots, ctStep, ctLookups, ctNames);
  double dFindEngine = Time([&] {
    size_t ul = 0;
    for (INDEX i : aiOrder) {
      // Adding up the pointers makes each result count towards the sink; the unsigned sum may wrap
      // without harm.
      ul += (size_t)nt.Find(astrQueries[i]);
    }
    _ulSink = ul;
  });
  double dFindStd = Time([&] {
    size_t ul = 0;
    for (INDEX i : aiOrder) {
      // The iterator is used without a check against end(), which holds only because every name
      // was added above.
      ul += (size_t)um.find(astrNames[i])->second;
    }
    _ulSink = ul;
  });
  Report(strTitle, dFindEngine, dFindStd);
}

static void BenchGrowth(void)
{
  const INDEX ctPushes = 1000000;

  double dDSA = Time([&] {
    // Made inside the closure, so each repeat grows from empty and the destructor is timed too.
    CDynamicStackArray<Record> dsa;
    for (INDEX i = 0; i < ctPushes; i++) {
      dsa.Push().i = i;
    }
    _ulSink = dsa.Count();
  });
  double dSSA = Time([&] {
    CStaticStackArray<Record> ssa;
    for (INDEX i = 0; i < ctPushes; i++) {
      ssa.Push().i = i;
    }
    _ulSink = ssa.Count();
  });
  double dVec = Time([&] {
    std::vector<Record> v;
    for (INDEX i = 0; i < ctPushes; i++) {
      v.emplace_back().i = i;
    }
    _ulSink = v.size();
  });
  Report("dynamic stack array: 1000000 single pushes", dDSA, dVec);
  Report("static stack array: 1000000 single pushes", dSSA, dVec);

  // the reuse a scratch stack is made for: fill, PopAll, fill again
  double dDSAReuse = Time([&] {
    CDynamicStackArray<Record> dsa;
    for (INDEX iFrame = 0; iFrame < 100; iFrame++) {
      for (INDEX i = 0; i < 10000; i++) {
        dsa.Push().i = i;
      }
      dsa.PopAll();
    }
    _ulSink = dsa.da_ctMembers;
  });
  double dVecReuse = Time([&] {
    // Declared outside the frame loop: clear() keeps a vector's capacity, so only the first frame
    // has to allocate.
    std::vector<Record> v;
    for (INDEX iFrame = 0; iFrame < 100; iFrame++) {
      for (INDEX i = 0; i < 10000; i++) {
        v.emplace_back().i = i;
      }
      v.clear();
    }
    // The size is 0 after clear(), so the capacity is stored instead.
    _ulSink = v.capacity();
  });
  Report("dynamic stack array: 100 frames of 10000 pushes + PopAll", dDSAReuse, dVecReuse);

  // a dynamic array grown one member at a time reallocates its pointer array every time
  const INDEX ctNews = 20000;
  double dDA = Time([&] {
    CDynamicArray<Record> da;
    for (INDEX i = 0; i < ctNews; i++) {
      da.New(1)->i = i;
    }
    _ulSink = da.Count();
  });
  double dVecPtr = Time([&] {
    // Each element is a heap object of its own, and the vector reallocates only its pointers, in
    // growing steps.
    std::vector<std::unique_ptr<Record> > v;
    for (INDEX i = 0; i < ctNews; i++) {
      v.emplace_back(new Record)->i = i;
    }
    _ulSink = v.size();
  });
  Report("dynamic array: 20000 New(1) (vector of unique_ptr)", dDA, dVecPtr);

  double dDABulk = Time([&] {
    CDynamicArray<Record> da;
    Record *p = da.New(ctPushes);
    p[0].i = 0;
    _ulSink = da.Count();
  });
  double dVecBulk = Time([&] {
    // This constructor zeroes all million records, which counts towards the standard side's time.
    std::vector<Record> v(ctPushes);
    v[0].i = 0;
    _ulSink = v.size();
  });
  Report("dynamic array: one New(1000000) (vector of 1000000)", dDABulk, dVecBulk);
}

int main(int argc, char **argv)
{
  const char *strUsage = "Usage: ContainersBenchmark [repeats]   (default 5; the best is reported)\n";
  CheckCommandLine(argc, argv, 1, strUsage);
  PrintReportHead("ContainersBenchmark", 1);
  if (argc > 1) {
    // Has to precede the benchmarks, as Time reads the count; a value outside 1 to 1000000 ends
    // the program here.
    _ctRepeats = CountArgument(argv[1], strUsage);
  }
  printf("%-58s %13s %13s %8s\n", "work (best of runs)", "engine", "std", "ratio");
  BenchNameTable(100, 50, 2, 2);      // a stock's parameters, typical fill
  BenchNameTable(500, 100, 5, 5);     // a dictionary's parameters
  // 5000 names over 50 compartments average 100 each, against 2 in the first call and 5 in the
  // second.
  BenchNameTable(5000, 50, 2, 2);     // an overfilled stock: long compartments
  BenchGrowth();
  return 0;
}
