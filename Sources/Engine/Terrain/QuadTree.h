#pragma once
// The quadtree of a terrain's tile boxes, for culling, ray casting and editing. Level 0 holds
// one node per tile, in tile order; each level above joins up to 2 x 2 nodes of the one below
// until a level of one node, the root. Boxes are in the terrain's own space.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>

struct QuadTreeNode {
  FLOATaabbox3D qtn_boxBounds;             // terrain space
  INDEX qtn_iTileIndex;                    // tile of a level-0 node; -1 above
  INDEX qtn_aiChildren[4];                 // nodes (x, z), (x+1, z), (x, z+1), (x+1, z+1) below; -1 missing
};

struct QuadTreeLevel {
  INDEX qtl_iFirstNode;                    // in the terrain's nodes
  INDEX qtl_ctNodes;
  INDEX qtl_ctNodesX;                      // nodes a row
  INDEX qtl_ctNodesZ;                      // rows
};
