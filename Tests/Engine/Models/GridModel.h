#pragma once
// A flat model of one surface: a grid of quads, the shape whose triangles the renderer's
// preparation orders along strips. The renderer's tests and the preparation benchmark build it.
// Vertex (i, j) of a grid of c x r quads is j x (c + 1) + i, at (i, j, 0), with one texture
// vertex of its own; quad (i, j) goes round from its top-left corner, (i, j + 1), (i, j), (i + 1, j),
// (i + 1, j + 1), which lets strips run up the grid's columns.

#include <Engine/Models/ModelData.h>

namespace modeltest {

// Cleared model data of one 16-bit frame and one mip, with room for its vertices.
inline void StartFlatModel(CModelData &md, INDEX ctVertices, FLOAT fStretch)
{
  md.Clear();
  md.md_ulFlags = MF_COMPRESSED_16BIT;
  md.md_VerticesCt = ctVertices;
  md.md_FramesCt = 1;
  md.md_MipCt = 1;
  md.md_Stretch = FLOAT3D(fStretch, fStretch, fStretch);
  md.md_vCenter = FLOAT3D(0.0f, 0.0f, 0.0f);
  md.md_vCompressedCenter = FLOAT3D(0.0f, 0.0f, 0.0f);
  md.md_FrameVertices16.New(ctVertices);
  md.md_MainMipVertices.New(ctVertices);
  md.md_TransformedVertices.New(ctVertices);
  md.md_VertexMipMask.New(ctVertices);
}

inline void BuildGridModel(CModelData &md, INDEX ctColumns, INDEX ctRows)
{
  const INDEX ctVertices = (ctColumns + 1) * (ctRows + 1);
  StartFlatModel(md, ctVertices, 1.0f);
  ModelMipInfo &mmi = md.md_MipInfos[0];
  mmi.mmpi_TextureVertices.New(ctVertices);
  for (INDEX iVertex = 0; iVertex < ctVertices; iVertex++) {
    const INDEX i = iVertex % (ctColumns + 1), j = iVertex / (ctColumns + 1);
    ModelFrameVertex16 &mfv = md.md_FrameVertices16[iVertex];
    mfv.mfv_swX = (SWORD)i;
    mfv.mfv_swY = (SWORD)j;
    mfv.mfv_swZ = 0;
    CompressNormal_HQ(FLOAT3D(0.0f, 0.0f, 1.0f), mfv.mfv_ubNormH, mfv.mfv_ubNormP);
    md.md_MainMipVertices[iVertex] = FLOAT3D((FLOAT)i, (FLOAT)j, 0.0f);
    md.md_VertexMipMask[iVertex] = 1;
    mmi.mmpi_TextureVertices[iVertex].mtv_iU = i * 16;
    mmi.mmpi_TextureVertices[iVertex].mtv_iV = j * 16;
  }
  md.md_FrameInfos.New(1);
  md.md_FrameInfos[0].mfi_Box = FLOATaabbox3D(FLOAT3D(0.0f, 0.0f, 0.0f), FLOAT3D((FLOAT)ctColumns, (FLOAT)ctRows, 0.0f));

  mmi.mmpi_ctPolygons = ctColumns * ctRows;
  mmi.mmpi_Polygons.New(mmi.mmpi_ctPolygons);
  for (INDEX iQuad = 0; iQuad < mmi.mmpi_ctPolygons; iQuad++) {
    const INDEX i = iQuad % ctColumns, j = iQuad / ctColumns;
    const INDEX iCorner = j * (ctColumns + 1) + i;
    const INDEX aiCorners[4] = {iCorner + ctColumns + 1, iCorner, iCorner + 1, iCorner + ctColumns + 2};
    ModelPolygon &mp = mmi.mmpi_Polygons[iQuad];
    mp.mp_PolygonVertices.New(4);
    mp.mp_Surface = 0;
    for (INDEX k = 0; k < 4; k++) {
      mp.mp_PolygonVertices[k].mpv_ptvTransformedVertex = &md.md_TransformedVertices[aiCorners[k]];
      mp.mp_PolygonVertices[k].mpv_ptvTextureVertex = &mmi.mmpi_TextureVertices[aiCorners[k]];
    }
  }
  mmi.mmpi_MappingSurfaces.New(1);
  mmi.mmpi_MappingSurfaces[0].ms_Name = "Grid";
  mmi.mmpi_MappingSurfaces[0].ms_ulRenderingFlags = SRF_CURRENTFORM;
  md.LinkDataForSurfaces(TRUE);
}

}  // namespace modeltest
