/*
 * Fills a model with a box of eight corners and six faces, repeated over the requested frames, mip
 * levels and animations. BuildBoxModel sets the counts and texture size first, because the helpers
 * size their arrays and texture coordinates from them. BuildFrames then makes the vertices and
 * BuildMip the polygons that point at them, once per mip level. Surfaces are linked after that,
 * and collision boxes, attachments, patches and colour names follow, all numbered by simple
 * patterns.
 */
#include <Engine/Models/ModelBuilder.h>
#include <Engine/Models/ModelData.h>

// Corner i has x from bit 0, y from bit 1 and z from bit 2, each 0 for the lower side.
static FLOAT3D Corner(const FLOAT3D &vMin, const FLOAT3D &vMax, INDEX iCorner)
{
  return FLOAT3D((iCorner & 1) ? vMax(1) : vMin(1), (iCorner & 2) ? vMax(2) : vMin(2),
                 (iCorner & 4) ? vMax(3) : vMin(3));
}

// The corners of each face, counter-clockwise seen from outside: -x, +x, -y, +y, -z, +z.
static const INDEX _aaiFaces[6][4] = {
  {0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6},
};

// Needs the vertex, frame and mip counts already set in the model, and a box with a nonzero size
// on every axis, since the stretch is divided by below.
static void BuildFrames(CModelData &md, const FLOAT3D &vMin, const FLOAT3D &vMax, BOOL b16Bit)
{
  // packed coordinates span the box from -127 to 127 (or -32767 to 32767) about its centre
  const FLOAT fRange = b16Bit ? 32767.0f : 127.0f;
  md.md_vCenter = (vMin + vMax) * 0.5f;
  for (INDEX i = 1; i <= 3; i++) {
    // For a box from 0 to 2 in 8 bits the stretch is 1/127 and the compressed centre -127. Then
    // (packed - compressed centre) × stretch gives 0 for -127 and 2 for 127, the two sides of the
    // box.
    md.md_Stretch(i) = (vMax(i) - vMin(i)) * 0.5f / fRange;
    md.md_vCompressedCenter(i) = -md.md_vCenter(i) / md.md_Stretch(i);
  }
  const INDEX ctVertices = md.md_VerticesCt * md.md_FramesCt;
  if (b16Bit) {
    md.md_FrameVertices16.New(ctVertices);
  } else {
    md.md_FrameVertices8.New(ctVertices);
  }
  for (INDEX i = 0; i < ctVertices; i++) {
    // Frames lie one after another in a single array, so the remainder gives the corner: with 8
    // vertices, entry 19 is corner 3 of frame 2. Every frame holds the same box.
    const INDEX iCorner = i % md.md_VerticesCt;
    // The normal points along the diagonal out of the corner, about 0.577 on each axis once
    // normalized.
    FLOAT3D vNormal((iCorner & 1) ? 1.0f : -1.0f, (iCorner & 2) ? 1.0f : -1.0f, (iCorner & 4) ? 1.0f : -1.0f);
    vNormal.SafeNormalize();
    const SLONG slX = (iCorner & 1) ? (SLONG)fRange : -(SLONG)fRange;
    const SLONG slY = (iCorner & 2) ? (SLONG)fRange : -(SLONG)fRange;
    const SLONG slZ = (iCorner & 4) ? (SLONG)fRange : -(SLONG)fRange;
    if (b16Bit) {
      ModelFrameVertex16 &mfv = md.md_FrameVertices16[i];
      mfv.mfv_swX = (SWORD)slX;
      mfv.mfv_swY = (SWORD)slY;
      mfv.mfv_swZ = (SWORD)slZ;
      CompressNormal_HQ(vNormal, mfv.mfv_ubNormH, mfv.mfv_ubNormP);
    } else {
      ModelFrameVertex8 &mfv = md.md_FrameVertices8[i];
      mfv.mfv_sbX = (SBYTE)slX;
      mfv.mfv_sbY = (SBYTE)slY;
      mfv.mfv_sbZ = (SBYTE)slZ;
      mfv.mfv_ubNormal = (UBYTE)GouraudNormal(vNormal);
    }
  }
  md.md_FrameInfos.New(md.md_FramesCt);
  for (INDEX iFrame = 0; iFrame < md.md_FramesCt; iFrame++) {
    md.md_FrameInfos[iFrame].mfi_Box = FLOATaabbox3D(vMin, vMax);
  }
  md.md_MainMipVertices.New(md.md_VerticesCt);
  md.md_TransformedVertices.New(md.md_VerticesCt);
  md.md_VertexMipMask.New(md.md_VerticesCt);
  for (INDEX iCorner = 0; iCorner < md.md_VerticesCt; iCorner++) {
    md.md_MainMipVertices[iCorner] = Corner(vMin, vMax, iCorner);
    // One bit for each mip level, so 3 levels give binary 111 and every corner belongs to all of
    // them. From 32 levels on the mask is written out, because shifting a 32-bit value by its full
    // width is undefined.
    md.md_VertexMipMask[iCorner] = md.md_MipCt >= 32 ? 0xFFFFFFFFUL : (1UL << md.md_MipCt) - 1;
  }
}

// Stores addresses into md_TransformedVertices, so BuildFrames must have allocated that array
// first and it must not be reallocated afterwards.
static void BuildMip(CModelData &md, ModelMipInfo &mmi, INDEX ctPatches, INDEX ctSurfaces)
{
  mmi.mmpi_ctPolygons = 6;
  mmi.mmpi_Polygons.New(6);
  mmi.mmpi_TextureVertices.New(24);
  for (INDEX iFace = 0; iFace < 6; iFace++) {
    ModelPolygon &mp = mmi.mmpi_Polygons[iFace];
    mp.mp_PolygonVertices.New(4);
    mp.mp_ColorAndAlpha = 0x7F7F7FFFUL;
    // Faces are dealt out to the surfaces in turn: with 2 surfaces, faces 0, 2 and 4 go to the
    // first. At least one surface is needed, and those past the sixth get no face.
    mp.mp_Surface = iFace % ctSurfaces;
    for (INDEX i = 0; i < 4; i++) {
      // Each face has four texture vertices of its own, because a box corner shared by three faces
      // takes different texture coordinates on each. Corners 0 to 3 get (0, 0), (width, 0),
      // (width, height) and (0, height).
      ModelTextureVertex &mtv = mmi.mmpi_TextureVertices[iFace * 4 + i];
      mtv.mtv_iU = (i == 1 || i == 2) ? md.md_Width : 0;
      mtv.mtv_iV = (i >= 2) ? md.md_Height : 0;
      ModelPolygonVertex &mpv = mp.mp_PolygonVertices[i];
      mpv.mpv_ptvTransformedVertex = &md.md_TransformedVertices[_aaiFaces[iFace][i]];
      mpv.mpv_ptvTextureVertex = &mtv;
    }
  }
  mmi.mmpi_MappingSurfaces.New(ctSurfaces);
  for (INDEX iSurface = 0; iSurface < ctSurfaces; iSurface++) {
    MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
    ms.ms_Name = "Box";
    if (iSurface > 0) {
      ms.ms_Name.PrintF("Box%d", iSurface);
    }
    ms.ms_ulRenderingFlags = SRF_CURRENTFORM;
  }
  // each patch lies on one face, or on none every other patch
  mmi.mmpi_aPolygonsPerPatch.New(ctPatches);
  // Patch 0 gets face 0, patch 2 face 1, and patch 12 face 0 again.
  for (INDEX iPatch = 0; iPatch < ctPatches; iPatch += 2) {
    mmi.mmpi_aPolygonsPerPatch[iPatch].ppp_iPolygons.New(1);
    mmi.mmpi_aPolygonsPerPatch[iPatch].ppp_iPolygons[0] = (iPatch / 2) % 6;
  }
}

void BuildBoxModel(CModelData &md, const BoxModelSpec &bms)
{
  md.Clear();
  // animations through every frame; making animations clears the data, so they come first
  md.CreateAnimations(bms.bms_ctAnimations, "Default", 0, 0.02f);
  CStaticArray<INDEX> aiFrames;
  aiFrames.New(bms.bms_ctFrames);
  for (INDEX i = 0; i < bms.bms_ctFrames; i++) {
    aiFrames[i] = i;
  }
  for (INDEX iAnim = 0; iAnim < bms.bms_ctAnimations; iAnim++) {
    // Without frames there is no first element whose address could be taken, so NULL is passed.
    md.SetFrames(iAnim, bms.bms_ctFrames, bms.bms_ctFrames > 0 ? &aiFrames[0] : NULL);
    if (iAnim > 0) {
      CTString strName;
      strName.PrintF("Anim%d", iAnim);
      md.SetName(iAnim, strName);
    }
  }
  // The box stands on y = 0 and is centred in x and z.
  const FLOAT3D vMin(-bms.bms_vSize(1) * 0.5f, 0.0f, -bms.bms_vSize(3) * 0.5f);
  const FLOAT3D vMax(bms.bms_vSize(1) * 0.5f, bms.bms_vSize(2), bms.bms_vSize(3) * 0.5f);
  md.md_ulFlags = bms.bms_b16Bit ? MF_COMPRESSED_16BIT : 0;
  md.md_VerticesCt = 8;
  md.md_FramesCt = bms.bms_ctFrames;
  md.md_MipCt = bms.bms_ctMips;
  md.md_Width = 1024;
  md.md_Height = 1024;
  BuildFrames(md, vMin, vMax, bms.bms_b16Bit);
  for (INDEX iMip = 0; iMip < md.md_MipCt; iMip++) {
    BuildMip(md, md.md_MipInfos[iMip], bms.bms_ctPatches, bms.bms_ctSurfaces);
  }
  md.SpreadMipSwitchFactors(0, 0.0f);
  md.LinkDataForSurfaces(TRUE);

  CModelCollisionBox *pcb = md.md_acbCollisionBox.New(bms.bms_ctCollisionBoxes);
  for (INDEX iBox = 0; iBox < bms.bms_ctCollisionBoxes; iBox++) {
    // The boxes grow by halves: 1, 1.5, 2 and so on. The lower side is at y = 0, so scaling leaves
    // it there.
    const FLOAT fScale = 1.0f + iBox * 0.5f;
    pcb[iBox].SetBox(vMin * fScale, vMax * fScale);
    pcb[iBox].mcb_strName.PrintF("Box%d", iBox);
  }
  CAttachedModelPosition *pamp = md.md_aampAttachedPosition.New(bms.bms_ctAttachments);
  // each position's frame stands on a corner, its front along x and its up along y to the
  // neighbouring corners
  for (INDEX i = 0; i < bms.bms_ctAttachments; i++) {
    pamp[i].amp_iCenterVertex = i % 8;
    // Flipping bit 0 gives the neighbour along x and flipping bit 1 the one along y: corner 5
    // takes 4 as front and 7 as up.
    pamp[i].amp_iFrontVertex = (i % 8) ^ 1;
    pamp[i].amp_iUpVertex = (i % 8) ^ 2;
    pamp[i].amp_plRelativePlacement.pl_vPosition = FLOAT3D(0.0f, vMax(2) + i, 0.0f);
  }
  for (INDEX iPatch = 0; iPatch < bms.bms_ctPatches; iPatch++) {
    CModelPatch &mp = md.md_mpPatches[iPatch];
    mp.mp_strName.PrintF("Patch%d", iPatch);
    mp.mp_mexPositionX = 1024 * iPatch;
    mp.mp_mexPositionY = 512 * iPatch;
    mp.mp_fStretch = 1.0f + iPatch * 0.25f;
  }
  for (INDEX i = 0; i < bms.bms_ctColorNames; i++) {
    // Fills only even slots: three names go to 0, 2 and 4.
    md.md_ColorNames[i * 2].PrintF("Colour%d", i * 2);
  }
}
