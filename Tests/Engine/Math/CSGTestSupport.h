#pragma once
// CSG objects of the tests: boxes made polygon by polygon, as an editor's primitives are, and
// the measures the tests compare (volume, counts of polygons and portals).

#include <gtest/gtest.h>

#include <map>

#include <Engine/Math/Object3D.h>

namespace csgtest {

// A box of six faces, each walked counter-clockwise about its normal: into the box for a room,
// out of it for a block. The faces come with their own vertices; Optimize shares them.
inline CObjectSector &AddBox(CObject3D &ob, const DOUBLE3D &vMin, const DOUBLE3D &vMax, BOOL bRoom,
                             COLOR colColor = 0, ULONG ulFlags = 0)
{
  CObjectSector &osc = *ob.ob_aoscSectors.New();
  for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
    const INDEX iU = iAxis % 3 + 1, iV = (iAxis + 1) % 3 + 1;
    for (INDEX iSide = 0; iSide < 2; iSide++) {
      // the face at the minimum has its outward normal along −axis
      const BOOL bOutwardPositive = iSide == 1;
      const BOOL bNormalPositive = bRoom ? !bOutwardPositive : bOutwardPositive;
      DOUBLE3D av[4];
      const DOUBLE adU[4] = {vMin(iU), vMax(iU), vMax(iU), vMin(iU)};
      const DOUBLE adV[4] = {vMin(iV), vMin(iV), vMax(iV), vMax(iV)};
      for (INDEX i = 0; i < 4; i++) {
        // u, v, axis is right-handed: this order runs counter-clockwise about +axis
        const INDEX iCorner = bNormalPositive ? i : 3 - i;
        av[i](iAxis) = iSide == 0 ? vMin(iAxis) : vMax(iAxis);
        av[i](iU) = adU[iCorner];
        av[i](iV) = adV[iCorner];
      }
      CObjectMaterial &omt = *osc.osc_aomtMaterials.New();
      omt.omt_astrTextures[0] = "";  // no texture to bind when it becomes a brush
      omt.omt_colColor = colColor;
      osc.CreatePolygon(4, av, omt, ulFlags, FALSE);
    }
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
