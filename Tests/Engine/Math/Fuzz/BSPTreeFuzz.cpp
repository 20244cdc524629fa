// libFuzzer target: the input is a stored BSP tree read from a memory stream; a tree that
// reads is then queried, cuts a polygon and is written again, so every pointer the reader
// made gets followed.
// Built by Scripts/fuzz-engine.sh with clang, AddressSanitizer and UndefinedBehaviorSanitizer.

#include <Engine/Math/BSP.h>
#include <Engine/Base/Stream.h>

#include <stdint.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  CTStream::EnableStreamHandling();
  // memory streams allocate their whole capacity up front; a tree written back is never
  // larger than the input it was read from (64 KiB at most)
  _ulMaxLenghtOfSavingFile = 1 << 20;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  CTMemoryStream strm(const_cast<uint8_t *>(data), (SLONG)size, CTStream::OPENMODE_READ);
  BSPTree<double, 3> bt;
  try {
    bt.Read_t(strm);
  } catch (const char *) {
    return 0;
  }
  bt.TestSphere(DOUBLE3D(0, 0, 0), 1.0);
  bt.TestBox(DOUBLEobbox3D(DOUBLEaabbox3D(DOUBLE3D(-1, -1, -1), DOUBLE3D(1, 1, 1))));
  DOUBLE tMin, tMax;
  bt.FindLineMinMax(DOUBLE3D(-100, -50, -25), DOUBLE3D(100, 50, 25), tMin, tMax);
  if (bt.bt_pbnRoot != NULL) {
    // a square cut by the tree, as portal linking cuts polygons by the trees of sectors
    BSPPolygon<double, 3> bpo;
    bpo.Plane<double, 3>::operator=(DOUBLEplane3D(DOUBLE3D(0, 0, 1), 0.0));
    bpo.bspp_ulPlaneTag = 1;
    const DOUBLE3D av[4] = {DOUBLE3D(-2, -2, 0), DOUBLE3D(2, -2, 0), DOUBLE3D(2, 2, 0), DOUBLE3D(-2, 2, 0)};
    for (int i = 0; i < 4; i++) {
      bpo.AddEdge(av[i], av[(i + 1) % 4], 2 + i);
    }
    BSPCutter<double, 3> bc(bpo, *bt.bt_pbnRoot);
    BSPEdge<double, 3>::OptimizeBSPEdges(bc.bc_aedInside);
  }
  CTMemoryStream strmOut;
  bt.Write_t(strmOut);
  return 0;
}
