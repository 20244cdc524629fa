// Writes the seed corpus of BSPTreeFuzz: trees built from a few closed volumes, stored by
// the engine's own writer.
//   BSPTreeSeeds <dir>

#include <Engine/Math/BSP.h>
#include <Engine/Base/Stream.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

typedef BSPPolygon<double, 3> DPolygon;

// A convex volume given by the planes of its faces (normals pointing in); each face is a
// large square on its plane, which is all the tree builder needs from it.
static void AddFace(CDynamicArray<DPolygon> &abpo, const DOUBLE3D &vNormal, double dDistance)
{
  DPolygon &bpo = *abpo.New(1);
  bpo.Plane<double, 3>::operator=(DOUBLEplane3D(vNormal, dDistance));
  bpo.bspp_ulPlaneTag = abpo.Count();
  DOUBLE3D vU = std::fabs(vNormal(2)) > 0.5 ? DOUBLE3D(1, 0, 0) : DOUBLE3D(0, 1, 0);
  vU = (vU * vNormal).Normalize() * 10.0;
  const DOUBLE3D vV = vNormal * vU;
  const DOUBLE3D vCenter = vNormal * dDistance;
  const DOUBLE3D av[4] = {vCenter - vU - vV, vCenter + vU - vV, vCenter + vU + vV, vCenter - vU + vV};
  for (int i = 0; i < 4; i++) {
    bpo.AddEdge(av[i], av[(i + 1) % 4], abpo.Count() * 100 + i + 1);
  }
}

static void WriteSeed(const std::string &strDir, const char *strName, CDynamicArray<DPolygon> &abpo)
{
  BSPTree<double, 3> bt(abpo);
  CTMemoryStream strm;
  bt.Write_t(strm);
  std::vector<char> ach(strm.GetStreamSize());
  strm.SetPos_t(0);
  strm.Read_t(ach.data(), (SLONG)ach.size());
  FILE *f = fopen((strDir + "/" + strName).c_str(), "wb");
  if (f == NULL || fwrite(ach.data(), 1, ach.size(), f) != ach.size()) {
    throw "cannot write a seed";
  }
  fclose(f);
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "usage: BSPTreeSeeds <dir>\n");
    return 2;
  }
  CTStream::EnableStreamHandling();
  const std::string strDir = argv[1];
  try {
    CDynamicArray<DPolygon> abpo;
    WriteSeed(strDir, "empty.bsp", abpo);
    AddFace(abpo, DOUBLE3D(0, 1, 0), 0);
    WriteSeed(strDir, "plane.bsp", abpo);
    for (int iAxis = 1; iAxis <= 3; iAxis++) {
      for (double dSign = -1; dSign <= 1; dSign += 2) {
        DOUBLE3D vNormal;
        vNormal(iAxis) = dSign;
        AddFace(abpo, vNormal, -1);
      }
    }
    WriteSeed(strDir, "cube.bsp", abpo);
    // a tetrahedron: slanted planes make split pieces on every side
    const double d = 1.0 / std::sqrt(3.0);
    AddFace(abpo, DOUBLE3D(0, 1, 0), -1);
    AddFace(abpo, DOUBLE3D(d, -d, d), -1);
    AddFace(abpo, DOUBLE3D(-d, -d, d), -1);
    AddFace(abpo, DOUBLE3D(0, -d, -std::sqrt(2.0 / 3.0)), -1);
    WriteSeed(strDir, "tetrahedron.bsp", abpo);
  } catch (const char *strError) {
    fprintf(stderr, "BSPTreeSeeds: %s\n", strError);
    return 1;
  }
  return 0;
}
