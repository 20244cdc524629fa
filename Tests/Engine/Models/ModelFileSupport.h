/*
 * Turns a CModelData in memory into a stream that follows the field order of a chosen version.
 * WriteOldModel leads: it writes the header, vertices and frames, hands each mip to WriteOldMip,
 * then goes on with patches, boxes, attachments, colour names, animation and colours. Much of the
 * stream has no tag, so a field's place and its test on iVersion decide whether a reader finds it.
 * One OldForms value goes to both functions. Chunks copied straight from memory rely on element
 * sizes given here as plain numbers, which must match the structs.
 */
#pragma once
// Model files of older versions and forms, for the model tests and the fuzz seeds: the engine
// writes only "V010", so these are written here from model data, chunk by chunk in the layout
// each version had.

#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Models/ModelBuilder.h>
#include <Engine/Models/ModelData.h>

#include <cstring>
#include <string>

namespace modeltest {

// Saves a texture of one grey 2 x 2 picture, for models and side files to name.
inline void SaveGreyTexture(const CTFileName &fnmTexture)
{
  // Twelve bytes, three for each of the four pixels, to match the 24 bits given to Attach.
  UBYTE *pub = (UBYTE *)AllocMemory(2 * 2 * 3);
  memset(pub, 0x80, 2 * 2 * 3);
  CImageInfo ii;
  ii.Attach(pub, 2, 2, 24);
  CTextureData td;
  td.Create_t(&ii, 256, 1, FALSE);
  td.Save_t(fnmTexture);
}

// A 16-bit box model with everything a file can hold: 3 mips, 3 frames, 2 collision boxes, 4
// attachment positions, 3 patches and 2 colour names.
inline BoxModelSpec RichModel(void)
{
  BoxModelSpec bms;
  bms.bms_b16Bit = TRUE;
  bms.bms_ctMips = 3;
  bms.bms_ctFrames = 3;
  bms.bms_ctCollisionBoxes = 2;
  bms.bms_ctAttachments = 4;
  bms.bms_ctPatches = 3;
  bms.bms_ctColorNames = 2;
  return bms;
}

// Which older forms a file takes besides its version's layout.
struct OldForms {
  // The flags depend neither on each other nor on iVersion. With all four false a 16-bit model is
  // written with AV17, MDP2, PTC2 and COLI.
  bool of_bAV16 = false;    // 16-bit frame vertices with table normals
  bool of_bMDPL = false;    // polygons as "MDPL"
  bool of_bSTMK = false;    // patches as a texture mask, positions in "POSS"
  bool of_bNoCOLI = false;  // no collision mode
};

inline void WriteVector(CTStream &strm, const FLOAT3D &v)
{
  strm << v(1) << v(2) << v(3);
}

inline void WriteOldMip(CTStream &strm, ModelMipInfo &mmi, INDEX iVersion, const OldForms &of)
{
  INDEX ctPolygons = mmi.mmpi_Polygons.Count();
  strm.WriteFullChunk_t(CChunkID("IPOL"), &ctPolygons, sizeof(INDEX));
  for (INDEX i = 0; i < ctPolygons; i++) {
    ModelPolygon &mp = mmi.mmpi_Polygons[i];
    INDEX ctVertices = mp.mp_PolygonVertices.Count();
    if (of.of_bMDPL) {
      strm.WriteID_t(CChunkID("MDPL"));
      // The count is a chunk of its own here, with id and size; after MDP2 it is a bare number.
      strm.WriteFullChunk_t(CChunkID("IMPV"), &ctVertices, sizeof(INDEX));
    } else {
      strm.WriteID_t(CChunkID("MDP2"));
      strm << ctVertices;
    }
    for (INDEX iVertex = 0; iVertex < ctVertices; iVertex++) {
      mp.mp_PolygonVertices[iVertex].Write_t(&strm);
    }
    strm << mp.mp_RenderFlags << mp.mp_ColorAndAlpha << mp.mp_Surface;
    if (of.of_bMDPL) {
      // An MDPL polygon ends with two more numbers, left zero; after MDP2 the next polygon follows
      // the surface at once.
      strm << (INDEX)0 << (INDEX)0;
    }
  }
  const INDEX ctTextureVertices = mmi.mmpi_TextureVertices.Count();
  strm << ctTextureVertices;
  // six words before "V007", thirteen after
  const INDEX ctWords = iVersion < 7 ? 6 : 13;
  strm.WriteID_t(CChunkID(iVersion < 7 ? "TXVT" : "TXV2"));
  // The size in bytes: 8 texture vertices take 8 x 6 x 4 = 192 before version 7 and 8 x 13 x 4 =
  // 416 from then on.
  strm << (INDEX)(ctTextureVertices * ctWords * 4);
  for (INDEX i = 0; i < ctTextureVertices; i++) {
    // Copies the head of each struct, so the six old words must stay first in it.
    strm.Write_t(&mmi.mmpi_TextureVertices[i], ctWords * 4);
  }
  strm << mmi.mmpi_MappingSurfaces.Count();
  for (INDEX i = 0; i < mmi.mmpi_MappingSurfaces.Count(); i++) {
    MappingSurface &ms = mmi.mmpi_MappingSurfaces[i];
    strm << ms.ms_Name;
    WriteVector(strm, ms.ms_vSurface2DOffset);
    WriteVector(strm, ms.ms_HPB);
    strm << ms.ms_Zoom;
    if (iVersion < 7) {
      continue;
    }
    strm << (INDEX)ms.ms_sstShadingType << (INDEX)ms.ms_sttTranslucencyType << ms.ms_ulRenderingFlags;
    strm << ms.ms_aiPolygons.Count();
    for (INDEX j = 0; j < ms.ms_aiPolygons.Count(); j++) {
      strm << ms.ms_aiPolygons[j];
    }
    strm << ms.ms_aiTextureVertices.Count();
    for (INDEX j = 0; j < ms.ms_aiTextureVertices.Count(); j++) {
      strm << ms.ms_aiTextureVertices[j];
    }
    strm << ms.ms_colColor;
    if (iVersion >= 10) {
      strm << ms.ms_colDiffuse << ms.ms_colReflections << ms.ms_colSpecular << ms.ms_colBump << ms.ms_ulOnColor
           << ms.ms_ulOffColor;
    }
  }
  if (iVersion < 6) {
    return;
  }
  strm << mmi.mmpi_ulFlags;
  strm << mmi.mmpi_aPolygonsPerPatch.Count();
  for (INDEX i = 0; i < mmi.mmpi_aPolygonsPerPatch.Count(); i++) {
    CStaticArray<INDEX> &ai = mmi.mmpi_aPolygonsPerPatch[i].ppp_iPolygons;
    strm << ai.Count();
    // An empty patch has its zero count and no OCPL chunk, as &ai[0] would name no element.
    if (ai.Count() > 0) {
      strm.WriteFullChunk_t(CChunkID("OCPL"), &ai[0], ai.Count() * 4);
    }
  }
}

// The model as a file of version "V00n" (2..10) with the older forms asked for.
inline void WriteOldModel(CTStream &strm, CModelData &md, INDEX iVersion, const OldForms &of = OldForms())
{
  // This changes md itself, and nothing below changes it back, so the caller's model stays in the
  // form with indices.
  md.PtrsToIndices();
  char strVersion[5];
  snprintf(strVersion, sizeof(strVersion), "V%03d", iVersion);
  strm.WriteID_t(CChunkID("MDAT"));
  strm.WriteID_t(CChunkID(strVersion));
  // The flags are written once: here from version 8, and after the patches and texture size before
  // that.
  if (iVersion >= 8) {
    strm << md.md_ulFlags;
  }
  strm.WriteFullChunk_t(CChunkID("IVTX"), &md.md_VerticesCt, sizeof(INDEX));
  strm.WriteFullChunk_t(CChunkID("IFRM"), &md.md_FramesCt, sizeof(INDEX));
  const INDEX ctFrameVertices = md.md_FramesCt * md.md_VerticesCt;
  // the form of the vertices the model holds, whatever its flags say
  if (md.md_FrameVertices16.Count() == 0) {
    strm.WriteFullChunk_t(CChunkID("AFVX"), &md.md_FrameVertices8[0], ctFrameVertices * 4);
  } else if (of.of_bAV16) {
    strm.WriteID_t(CChunkID("AV16"));
    // Eight bytes a vertex: three 16-bit coordinates, the index of the normal in the table and a
    // zero byte to fill up.
    strm << (INDEX)(ctFrameVertices * 8);
    for (INDEX i = 0; i < ctFrameVertices; i++) {
      const ModelFrameVertex16 &mfv = md.md_FrameVertices16[i];
      FLOAT3D vNormal;
      DecompressNormal_HQ(vNormal, mfv.mfv_ubNormH, mfv.mfv_ubNormP);
      strm << mfv.mfv_swX << mfv.mfv_swY << mfv.mfv_swZ << (UBYTE)GouraudNormal(vNormal) << (UBYTE)0;
    }
  } else {
    strm.WriteFullChunk_t(CChunkID("AV17"), &md.md_FrameVertices16[0], ctFrameVertices * 8);
  }
  strm.WriteFullChunk_t(CChunkID("AFIN"), &md.md_FrameInfos[0], md.md_FramesCt * 24);
  strm.WriteFullChunk_t(CChunkID("AMMV"), &md.md_MainMipVertices[0], md.md_VerticesCt * 12);
  strm.WriteFullChunk_t(CChunkID("AVMK"), &md.md_VertexMipMask[0], md.md_VerticesCt * 4);
  strm.WriteFullChunk_t(CChunkID("IMIP"), &md.md_MipCt, sizeof(INDEX));
  // A fixed 128 bytes, room for 32 factors, however few mips the model has.
  strm.WriteFullChunk_t(CChunkID("FMIP"), md.md_MipSwitchFactors, 128);
  for (INDEX iMip = 0; iMip < md.md_MipCt; iMip++) {
    WriteOldMip(strm, md.md_MipInfos[iMip], iVersion, of);
  }

  if (of.of_bSTMK) {
    ULONG ulMask = 0;
    for (INDEX i = 0; i < MAX_TEXTUREPATCHES; i++) {
      // Bit i stands for patch i: textures on patches 0 and 2 give a mask of 5, followed by two
      // names.
      ulMask |= md.md_mpPatches[i].mp_toTexture.GetName() != "" ? (1UL << i) : 0;
    }
    strm.WriteFullChunk_t(CChunkID("STMK"), &ulMask, sizeof(ULONG));
    for (INDEX i = 0; i < MAX_TEXTUREPATCHES; i++) {
      if (ulMask & (1UL << i)) {
        strm << md.md_mpPatches[i].mp_toTexture.GetName();
      }
    }
  } else {
    strm.WriteID_t(CChunkID("PTC2"));
    for (INDEX i = 0; i < MAX_TEXTUREPATCHES; i++) {
      md.md_mpPatches[i].Write_t(&strm);
    }
  }
  strm.WriteFullChunk_t(CChunkID("STXW"), &md.md_Width, sizeof(INDEX));
  strm.WriteFullChunk_t(CChunkID("STXH"), &md.md_Height, sizeof(INDEX));
  // STMK holds nothing but names, so the positions follow separately, for patches without a
  // texture too.
  if (of.of_bSTMK) {
    strm.WriteID_t(CChunkID("POSS"));
    strm << (INDEX)(MAX_TEXTUREPATCHES * 8);
    for (INDEX i = 0; i < MAX_TEXTUREPATCHES; i++) {
      strm << md.md_mpPatches[i].mp_mexPositionX << md.md_mpPatches[i].mp_mexPositionY;
    }
  }
  if (iVersion < 8) {
    strm << md.md_ulFlags;
  }
  strm << md.md_ShadowQuality;
  WriteVector(strm, md.md_Stretch);
  if (iVersion >= 3) {
    WriteVector(strm, md.md_vCenter);
  }
  // Before version 4 there is one box without a count: the model needs at least one, and further
  // boxes are dropped.
  if (iVersion >= 4) {
    strm << md.md_acbCollisionBox.Count();
    for (INDEX i = 0; i < md.md_acbCollisionBox.Count(); i++) {
      md.md_acbCollisionBox[i].Write_t(&strm);
    }
  } else {
    WriteVector(strm, md.md_acbCollisionBox[0].mcb_vCollisionBoxMin);
    WriteVector(strm, md.md_acbCollisionBox[0].mcb_vCollisionBoxMax);
  }
  if (!of.of_bNoCOLI) {
    strm.WriteID_t(CChunkID("COLI"));
    strm << md.md_bCollideAsCube;
  }
  if (iVersion >= 5) {
    strm << md.md_aampAttachedPosition.Count();
    for (INDEX i = 0; i < md.md_aampAttachedPosition.Count(); i++) {
      md.md_aampAttachedPosition[i].Write_t(&strm);
    }
  }
  // The count comes first in the stream, so the names are gone through twice. Each is stored with
  // its index, which keeps gaps.
  INDEX ctNames = 0;
  for (INDEX i = 0; i < MAX_COLOR_NAMES; i++) {
    ctNames += md.md_ColorNames[i] != "";
  }
  strm.WriteFullChunk_t(CChunkID("ICLN"), &ctNames, sizeof(INDEX));
  for (INDEX i = 0; i < MAX_COLOR_NAMES; i++) {
    if (md.md_ColorNames[i] != "") {
      strm << i << md.md_ColorNames[i];
    }
  }
  // The qualified call writes the animation part alone, not a whole model.
  md.CAnimData::Write_t(&strm);
  // Version 9 ends with three colours; version 10 puts the diffuse colour before them.
  if (iVersion >= 10) {
    strm << md.md_colDiffuse;
  }
  if (iVersion >= 9) {
    strm << md.md_colReflections << md.md_colSpecular << md.md_colBump;
  }
}

}  // namespace modeltest
