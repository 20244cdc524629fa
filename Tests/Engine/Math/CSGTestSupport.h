#pragma once
// CSG objects of the tests: boxes as an editor's primitives are made, and the measures the
// tests compare (volume, counts of polygons and portals, closed boundaries).

#include <gtest/gtest.h>

#include <map>

#include <Engine/Math/Object3D.h>
#include <Engine/Brushes/RoomBuilder.h>

namespace csgtest {

// A box of the room builder's, its polygons coloured and flagged.
inline CObjectSector &AddBox(CObject3D &ob, const DOUBLE3D &vMin, const DOUBLE3D &vMax, BOOL bRoom,
                             COLOR colColor = 0, ULONG ulFlags = 0)
{
  CObjectSector &osc = AddBoxToObject(ob, vMin, vMax, bRoom);
  for (INDEX i = 0; i < osc.osc_aopoPolygons.Count(); i++) {
    osc.osc_aopoPolygons[i].opo_colColor = colColor;
    osc.osc_aopoPolygons[i].opo_ulFlags = ulFlags;
  }
  return osc;
}

// Signed volume: positive for a room, whose faces look into it, negative for a block.
inline DOUBLE RoomVolume(CObjectSector &osc)
{
  DOUBLE dVolume = 0.0;
  for (INDEX i = 0; i < osc.osc_aopoPolygons.Count(); i++) {
    CObjectPolygon &opo = osc.osc_aopoPolygons[i];
    DOUBLE3D vArea(0.0, 0.0, 0.0);
    for (INDEX j = 0; j < opo.opo_aopePolygonEdges.Count(); j++) {
      vArea += opo.opo_aopePolygonEdges[j].Start()->ovx_vPosition * opo.opo_aopePolygonEdges[j].End()->ovx_vPosition;
    }
    dVolume += (vArea % opo.opo_poplPlane->Normal()) / 2 * opo.opo_poplPlane->pl_distance / 3;
  }
  return -dVolume;
}

inline INDEX CountPortals(CObjectSector &osc)
{
  INDEX ct = 0;
  for (INDEX i = 0; i < osc.osc_aopoPolygons.Count(); i++) {
    ct += (osc.osc_aopoPolygons[i].opo_ulFlags & OPOF_PORTAL) ? 1 : 0;
  }
  return ct;
}

// Every polygon edge runs between two distinct vertices of the sector, and every edge is used
// by exactly two polygon edges in opposite directions: a closed, shared boundary.
inline void ExpectClosed(CObjectSector &osc)
{
  std::map<CObjectEdge *, INDEX> mapUses;
  for (INDEX i = 0; i < osc.osc_aopoPolygons.Count(); i++) {
    CObjectPolygon &opo = osc.osc_aopoPolygons[i];
    for (INDEX j = 0; j < opo.opo_aopePolygonEdges.Count(); j++) {
      CObjectPolygonEdge &ope = opo.opo_aopePolygonEdges[j];
      EXPECT_NE(ope.Start(), ope.End());
      mapUses[ope.ope_poedEdge] += ope.ope_bReverse ? -1 : +1;
    }
  }
  for (auto &it : mapUses) {
    EXPECT_EQ(it.second, 0) << "an edge used unevenly";
  }
}

}  // namespace csgtest
