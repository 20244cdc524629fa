// The model file: "MDAT", a version ID, then the model's chunks in a fixed order. Writing always
// produces "V010"; reading accepts "V002" to "V010" and the older forms of every version (8-bit
// normals in "AV16", "MDPL" polygons, "STMK" patches, a missing "COLI").
//
// Every count read from a file is checked before it sizes an allocation, and every index it
// holds against its array before anything follows it; a file that fails either is damaged and
// throws "Invalid model data" with its name.

#include <Engine/Models/ModelData.h>
#include <Engine/Models/RenderModel.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Math/Functions.h>

#include <algorithm>
#include <string.h>

// set while reading when a surface needs blending
static BOOL _bHasAlpha = FALSE;

// Index i holds the ID of version _iFirstVersion + i: "V005" is entry 3, and 2 + 3 = 5. A new
// version is added at the end together with a higher _iCurrentVersion, as Read_t loops over 10 - 2
// + 1 = 9 entries and Write_t takes entry 10 - 2 = 8, which is "V010".
static const CChunkID _acidVersions[] = {"V002", "V003", "V004", "V005", "V006", "V007", "V008", "V009", "V010"};
static const INDEX _iFirstVersion = 2;
static const INDEX _iCurrentVersion = 10;

// Marked noreturn because callers rely on it not coming back: the lines after a failed check use
// the value as if it were good.
[[noreturn]] static void ThrowInvalid_t(CTStream *pstr)
{
  pstr->Throw_t(TRANS("Invalid model data"));
}

// A count from the file: not negative, and that many records of at least sqRecordBytes each
// fit in what the stream has left.
static void CheckCount_t(CTStream *pstr, SQUAD sqCount, SQUAD sqRecordBytes)
{
  // Measured from the present position, so the call belongs right after the count is read and
  // before the records are.
  const SQUAD sqLeft = (SQUAD)pstr->GetStreamSize() - pstr->GetPos_t();
  // The product is taken in 64 bits: a count of 1073741824 with 4-byte records would wrap to 0 in
  // 32 bits and pass. With 10 bytes left and 4-byte records, a count of 2 passes (8) and a count
  // of 3 throws (12).
  if (sqCount < 0 || sqCount * sqRecordBytes > sqLeft) {
    ThrowInvalid_t(pstr);
  }
}

// The first element of an array for a chunk of its elements; a harmless place for none.
template<class Type>
static Type *Elements(CStaticArray<Type> &a)
{
  // One object per element type, shared by all calls. It serves as an address for chunks of zero
  // bytes, so nothing may be read into it or written from it with a size above 0.
  static Type tNone;
  return a.Count() > 0 ? &a[0] : &tNone;
}

// A chunk of known size. Its size is read as a plain integer, as memory streams answer
// GetSize_t with their own length.
static void ReadFullChunk_t(CTStream *pstr, const CChunkID &cid, void *pvBuffer, SLONG slExpectedSize)
{
  pstr->ExpectID_t(cid);
  SLONG slSize;
  *pstr >> slSize;
  // The buffer was sized by the caller from counts read earlier, not from this chunk, so a larger
  // size in the file would write past its end. Both larger and smaller sizes throw, before a byte
  // of the data is read.
  if (slSize != slExpectedSize) {
    ThrowF_t(TRANS("Chunk size not equal as expected size"));
  }
  pstr->Read_t(pvBuffer, slSize);
}

// Valid indices are 0 to ct - 1; with ct of 0 nothing is in range, so any reference into an empty
// array fails.
static BOOL InRange(INDEX i, INDEX ct)
{
  return i >= 0 && i < ct;
}

// An INDEX list: its count, then its entries.
static void ReadIndices_t(CTStream *pFile, CStaticArray<INDEX> &ai)
{
  INDEX ct;
  *pFile >> ct;
  // This bounds the length of the list only. The entries are still raw file values here;
  // CheckMip_t compares them with their arrays once the whole mip is read.
  CheckCount_t(pFile, ct, sizeof(INDEX));
  ai.Clear();
  ai.New(ct);
  if (ct > 0) {
    pFile->Read_t(&ai[0], ct * (SLONG)sizeof(INDEX));
  }
}

static void WriteIndices_t(CTStream *pFile, CStaticArray<INDEX> &ai)
{
  *pFile << ai.Count();
  // An empty list is its count alone, as element 0 of an empty array must not be touched;
  // ReadIndices_t skips the data in the same way.
  if (ai.Count() > 0) {
    pFile->Write_t(&ai[0], ai.Count() * (SLONG)sizeof(INDEX));
  }
}

static void ReadVector_t(CTStream *pFile, FLOAT3D &v)
{
  *pFile >> v(1) >> v(2) >> v(3);
}

static void WriteVector_t(CTStream *pFile, const FLOAT3D &v)
{
  *pFile << v(1) << v(2) << v(3);
}

// ---------------------------------------------------------------- records

void ModelPolygonVertex::Read_t(CTStream *pFile)
{
  INDEX iTransformedVertex, iTextureVertex;
  *pFile >> iTransformedVertex >> iTextureVertex;
  // The pointer fields carry plain indices from here until CModelData::Read_t calls IndicesToPtrs,
  // and must not be followed before that. CheckMip_t reads them back with PointerAsIndex to test
  // their range.
  mpv_ptvTransformedVertex = IndexAsPointer<TransformedVertexData>(iTransformedVertex);
  mpv_ptvTextureVertex = IndexAsPointer<ModelTextureVertex>(iTextureVertex);
}

// Needs the pointers in their index form, which CModelData::Write_t sets up with PtrsToIndices
// before it writes the mips.
void ModelPolygonVertex::Write_t(CTStream *pFile)
{
  *pFile << PointerAsIndex(mpv_ptvTransformedVertex) << PointerAsIndex(mpv_ptvTextureVertex);
}

void ModelPolygon::Read_t(CTStream *pFile)
{
  INDEX ctVertices;
  // The ID is peeked at, not consumed, because each branch expects it again. "MDPL" keeps the
  // vertex count in a chunk of its own and has two more words at the end; "MDP2" has the bare
  // count and no such words.
  const BOOL bOld = pFile->PeekID_t() == CChunkID("MDPL");
  if (bOld) {
    pFile->ExpectID_t(CChunkID("MDPL"));
    ReadFullChunk_t(pFile, CChunkID("IMPV"), &ctVertices, sizeof(INDEX));
  } else {
    pFile->ExpectID_t(CChunkID("MDP2"));
    *pFile >> ctVertices;
  }
  // Each vertex is two indices, 8 bytes, so a triangle needs at least 24 bytes left in the stream.
  CheckCount_t(pFile, ctVertices, 2 * sizeof(INDEX));
  mp_PolygonVertices.Clear();
  mp_PolygonVertices.New(ctVertices);
  for (INDEX i = 0; i < ctVertices; i++) {
    mp_PolygonVertices[i].Read_t(pFile);
  }
  *pFile >> mp_RenderFlags >> mp_ColorAndAlpha >> mp_Surface;
  if (bOld) {
    // The two last words of the old form are read and dropped. Left in the stream, they would be
    // taken for the start of the next polygon.
    INDEX iSkipped;
    *pFile >> iSkipped >> iSkipped;
  }
}

// Writes the "MDP2" form whatever form the polygon was read from, so a model from an old file is
// converted by saving it.
void ModelPolygon::Write_t(CTStream *pFile)
{
  pFile->WriteID_t(CChunkID("MDP2"));
  *pFile << mp_PolygonVertices.Count();
  for (INDEX i = 0; i < mp_PolygonVertices.Count(); i++) {
    mp_PolygonVertices[i].Write_t(pFile);
  }
  *pFile << mp_RenderFlags << mp_ColorAndAlpha << mp_Surface;
}

// The two switches follow the file's version. Without bReadNewSurfaces the record ends after the
// zoom, and the lists and settings are filled in later by ConvertOldSurfaces; without bReadColours
// the last six colour fields keep the values they had.
void MappingSurface::Read_t(CTStream *pFile, BOOL bReadNewSurfaces, BOOL bReadColours)
{
  *pFile >> ms_Name;
  ReadVector_t(pFile, ms_vSurface2DOffset);
  ReadVector_t(pFile, ms_HPB);
  *pFile >> ms_Zoom;
  if (!bReadNewSurfaces) {
    return;
  }
  INDEX iShading, iTranslucency;
  *pFile >> iShading >> iTranslucency >> ms_ulRenderingFlags;
  ms_sstShadingType = (SurfaceShadingType)std::min(iShading, (INDEX)SST_FLAT);
  ms_sttTranslucencyType = (SurfaceTranslucencyType)iTranslucency;
  ReadIndices_t(pFile, ms_aiPolygons);
  ReadIndices_t(pFile, ms_aiTextureVertices);
  *pFile >> ms_colColor;
  if (bReadColours) {
    *pFile >> ms_colDiffuse >> ms_colReflections >> ms_colSpecular >> ms_colBump >> ms_ulOnColor >> ms_ulOffColor;
  }
  if (iTranslucency == STT_TRANSPARENT || iTranslucency == STT_TRANSLUCENT || iTranslucency == STT_ADD ||
      iTranslucency == STT_MULTIPLY) {
    // One such surface is enough for the whole model. The flag travels through the file's static
    // variable to md_bHasAlpha at the end of CModelData::Read_t, which clears it at its start.
    _bHasAlpha = TRUE;
  }
  // Decided by the surface's own flags rather than the version. ConvertOldSurfaces adds the same
  // flag to every surface of files before version 9, whatever this test finds.
  if (!(ms_ulRenderingFlags & SRF_NEWSETTINGS)) {
    ms_ulRenderingFlags |= SRF_CURRENTFORM;
  }
}

void MappingSurface::Write_t(CTStream *pFile)
{
  *pFile << ms_Name;
  WriteVector_t(pFile, ms_vSurface2DOffset);
  WriteVector_t(pFile, ms_HPB);
  *pFile << ms_Zoom;
  *pFile << (INDEX)ms_sstShadingType << (INDEX)ms_sttTranslucencyType << ms_ulRenderingFlags;
  WriteIndices_t(pFile, ms_aiPolygons);
  WriteIndices_t(pFile, ms_aiTextureVertices);
  *pFile << ms_colColor;
  *pFile << ms_colDiffuse << ms_colReflections << ms_colSpecular << ms_colBump << ms_ulOnColor << ms_ulOffColor;
}

// Takes the name and the settings but leaves the mapping data, ms_colColor and the lists of
// polygons and texture vertices alone. The order of the fields must match WriteSettings_t, as
// there is no ID or size to catch a difference.
void MappingSurface::ReadSettings_t(CTStream *pFile)
{
  INDEX iShading, iTranslucency;
  *pFile >> ms_Name >> iShading >> iTranslucency >> ms_ulRenderingFlags;
  ms_sstShadingType = (SurfaceShadingType)iShading;
  ms_sttTranslucencyType = (SurfaceTranslucencyType)iTranslucency;
  *pFile >> ms_colDiffuse >> ms_colReflections >> ms_colSpecular >> ms_colBump >> ms_ulOnColor >> ms_ulOffColor;
}

void MappingSurface::WriteSettings_t(CTStream *pFile)
{
  *pFile << ms_Name << (INDEX)ms_sstShadingType << (INDEX)ms_sttTranslucencyType << ms_ulRenderingFlags;
  *pFile << ms_colDiffuse << ms_colReflections << ms_colSpecular << ms_colBump << ms_ulOnColor << ms_ulOffColor;
}

// CModelData::Read_t turns the version into the three switches: patches from version 6, new
// surfaces from 7, surface colours from 10. Polygons must be read before surfaces, since old
// surfaces take their colour from them. Indices are stored unchecked here; CheckMip_t follows at
// once.
void ModelMipInfo::Read_t(CTStream *pFile, BOOL bReadPolygonsPerPatch, BOOL bReadNewSurfaces, BOOL bReadColours)
{
  // polygons: at least an ID, a count, flags, colour and surface each
  ReadFullChunk_t(pFile, CChunkID("IPOL"), &mmpi_ctPolygons, sizeof(INDEX));
  CheckCount_t(pFile, mmpi_ctPolygons, 20);
  mmpi_Polygons.New(mmpi_ctPolygons);
  for (INDEX i = 0; i < mmpi_ctPolygons; i++) {
    mmpi_Polygons[i].Read_t(pFile);
  }

  // texture vertices: the older forms have fewer words, the rest stay 0
  INDEX ctTextureVertices;
  *pFile >> ctTextureVertices;
  INDEX ctWords = 6;
  if (bReadNewSurfaces) {
    // GetID_t consumes the ID, so both forms go on from the same place. Words per vertex are 6 for
    // files before version 7, then 13 for "TXV2" and 7 for the other form: 24, 52 and 28 bytes.
    ctWords = pFile->GetID_t() == CChunkID("TXV2") ? 13 : 7;
  } else {
    pFile->ExpectID_t(CChunkID("TXVT"));
  }
  INDEX iSkipped;
  *pFile >> iSkipped;
  CheckCount_t(pFile, ctTextureVertices, ctWords * 4);
  mmpi_TextureVertices.New(ctTextureVertices);
  for (INDEX i = 0; i < ctTextureVertices; i++) {
    // Fills the first ctWords words of the structure as raw bytes, so the order and size of the
    // fields in ModelTextureVertex are part of the file format. Moving a field would change the
    // meaning of existing files.
    pFile->Read_t(&mmpi_TextureVertices[i], ctWords * 4);
  }

  // surfaces: a name's length and the mapping data at least
  INDEX ctSurfaces;
  *pFile >> ctSurfaces;
  // The least size is 32 bytes: 4 for the name's length and 28 for seven floats, which are the
  // offset, the angles and the zoom.
  CheckCount_t(pFile, ctSurfaces, 4 + 7 * sizeof(FLOAT));
  mmpi_MappingSurfaces.New(ctSurfaces);
  for (INDEX i = 0; i < ctSurfaces; i++) {
    MappingSurface &ms = mmpi_MappingSurfaces[i];
    ms.Read_t(pFile, bReadNewSurfaces, bReadColours);
    // the old form kept colours on the polygons: a surface takes its first polygon's
    if (!bReadNewSurfaces) {
      // Stays as it is for a surface that no polygon uses.
      ms.ms_colColor = 0xFFFFFF00UL;
      for (INDEX iPolygon = 0; iPolygon < mmpi_ctPolygons; iPolygon++) {
        // mp_Surface is not range checked yet, which does no harm as it is compared and not used
        // as an index.
        if (mmpi_Polygons[iPolygon].mp_Surface == i) {
          ms.ms_colColor = mmpi_Polygons[iPolygon].mp_ColorAndAlpha;
          break;
        }
      }
    }
  }

  if (!bReadPolygonsPerPatch) {
    return;
  }
  *pFile >> mmpi_ulFlags;
  INDEX ctPatches;
  *pFile >> ctPatches;
  CheckCount_t(pFile, ctPatches, sizeof(INDEX));
  mmpi_aPolygonsPerPatch.New(ctPatches);
  for (INDEX iPatch = 0; iPatch < ctPatches; iPatch++) {
    PolygonsPerPatch &ppp = mmpi_aPolygonsPerPatch[iPatch];
    INDEX ctPolygons;
    *pFile >> ctPolygons;
    CheckCount_t(pFile, ctPolygons, sizeof(INDEX));
    // A patch without polygons has its count and no "OCPL" chunk, just as Write_t leaves it out.
    // Expecting the chunk here would fail on the next patch's count.
    if (ctPolygons > 0) {
      ppp.ppp_iPolygons.New(ctPolygons);
      ReadFullChunk_t(pFile, CChunkID("OCPL"), &ppp.ppp_iPolygons[0], ctPolygons * (SLONG)sizeof(INDEX));
    }
  }
}

void ModelMipInfo::Write_t(CTStream *pFile)
{
  // mmpi_ctPolygons is kept beside the array and is what the loop below runs to, so code that
  // changes the number of polygons has to change both.
  pFile->WriteFullChunk_t(CChunkID("IPOL"), &mmpi_ctPolygons, sizeof(INDEX));
  for (INDEX i = 0; i < mmpi_ctPolygons; i++) {
    mmpi_Polygons[i].Write_t(pFile);
  }
  const INDEX ctTextureVertices = mmpi_TextureVertices.Count();
  *pFile << ctTextureVertices;
  // Writes whole structures, which Read_t takes back as 13 words each. If ModelTextureVertex
  // changes size, the form needs a new ID and word count there.
  pFile->WriteFullChunk_t(CChunkID("TXV2"), Elements(mmpi_TextureVertices), ctTextureVertices * (SLONG)sizeof(ModelTextureVertex));
  *pFile << mmpi_MappingSurfaces.Count();
  for (INDEX i = 0; i < mmpi_MappingSurfaces.Count(); i++) {
    mmpi_MappingSurfaces[i].Write_t(pFile);
  }
  *pFile << mmpi_ulFlags;
  *pFile << mmpi_aPolygonsPerPatch.Count();
  for (INDEX iPatch = 0; iPatch < mmpi_aPolygonsPerPatch.Count(); iPatch++) {
    CStaticArray<INDEX> &ai = mmpi_aPolygonsPerPatch[iPatch].ppp_iPolygons;
    *pFile << ai.Count();
    if (ai.Count() > 0) {
      pFile->WriteFullChunk_t(CChunkID("OCPL"), &ai[0], ai.Count() * (SLONG)sizeof(INDEX));
    }
  }
}

// The texture's name goes back to the caller instead of being loaded here, so that a texture that
// fails to load is handled apart from a record that fails to read.
void CModelPatch::Read_t(CTStream *pFile, CTFileName &fnmTexture)
{
  // read whole before anything changes, so that a record that fails leaves the patch as it was
  CTString strName;
  INDEX mexX, mexY;
  FLOAT fStretch;
  *pFile >> strName >> fnmTexture >> mexX >> mexY >> fStretch;
  mp_strName = strName;
  mp_mexPositionX = mexX;
  mp_mexPositionY = mexY;
  mp_fStretch = fStretch;
}

void CModelPatch::Write_t(CTStream *pFile)
{
  *pFile << mp_strName << mp_toTexture.GetName() << mp_mexPositionX << mp_mexPositionY << mp_fStretch;
}

// The name is read by ReadName_t, apart from the corners, because files before version 4 hold one
// box without a name. Write_t writes both together.
void CModelCollisionBox::Read_t(CTStream *pFile)
{
  FLOAT3D vMin, vMax;
  ReadVector_t(pFile, vMin);
  ReadVector_t(pFile, vMax);
  SetBox(vMin, vMax);
}

void CModelCollisionBox::ReadName_t(CTStream *pFile)
{
  *pFile >> mcb_strName;
}

void CModelCollisionBox::Write_t(CTStream *pFile)
{
  WriteVector_t(pFile, mcb_vCollisionBoxMin);
  WriteVector_t(pFile, mcb_vCollisionBoxMax);
  *pFile << mcb_strName;
}

void CAttachedModelPosition::Read_t(CTStream *pFile)
{
  *pFile >> amp_iCenterVertex >> amp_iFrontVertex >> amp_iUpVertex >> amp_plRelativePlacement;
}

void CAttachedModelPosition::Write_t(CTStream *pFile)
{
  *pFile << amp_iCenterVertex << amp_iFrontVertex << amp_iUpVertex << amp_plRelativePlacement;
}

// ---------------------------------------------------------------- the model

void CModelData::Write_t(CTStream *ostrFile)
{
  // the pointers hold their indices while the model is written, and get their elements back
  // even when the write fails
  PtrsToIndices();
  try {
    // From here on the order of the calls is the file format: Read_t expects the same sequence,
    // and most parts have no way to be skipped or found out of order.
    ostrFile->WriteID_t(CChunkID("MDAT"));
    ostrFile->WriteID_t(_acidVersions[_iCurrentVersion - _iFirstVersion]);
    *ostrFile << md_ulFlags;
    ostrFile->WriteFullChunk_t(CChunkID("IVTX"), &md_VerticesCt, sizeof(INDEX));
    ostrFile->WriteFullChunk_t(CChunkID("IFRM"), &md_FramesCt, sizeof(INDEX));
    const SLONG slFrameVertices = md_FramesCt * md_VerticesCt;
    if (md_ulFlags & MF_COMPRESSED_16BIT) {
      ostrFile->WriteFullChunk_t(CChunkID("AV17"), Elements(md_FrameVertices16),
                                 slFrameVertices * (SLONG)sizeof(ModelFrameVertex16));
    } else {
      ostrFile->WriteFullChunk_t(CChunkID("AFVX"), Elements(md_FrameVertices8),
                                 slFrameVertices * (SLONG)sizeof(ModelFrameVertex8));
    }
    ostrFile->WriteFullChunk_t(CChunkID("AFIN"), Elements(md_FrameInfos),
                               md_FramesCt * (SLONG)sizeof(ModelFrameInfo));
    ostrFile->WriteFullChunk_t(CChunkID("AMMV"), Elements(md_MainMipVertices),
                               md_VerticesCt * (SLONG)sizeof(FLOAT3D));
    ostrFile->WriteFullChunk_t(CChunkID("AVMK"), Elements(md_VertexMipMask),
                               md_VerticesCt * (SLONG)sizeof(ULONG));
    ostrFile->WriteFullChunk_t(CChunkID("IMIP"), &md_MipCt, sizeof(INDEX));
    // The whole array is written, not just md_MipCt entries. Read_t expects the same number of
    // bytes, so changing the array's length would make it refuse existing files.
    ostrFile->WriteFullChunk_t(CChunkID("FMIP"), md_MipSwitchFactors, sizeof(md_MipSwitchFactors));
    for (INDEX iMip = 0; iMip < md_MipCt; iMip++) {
      md_MipInfos[iMip].Write_t(ostrFile);
    }

    ostrFile->WriteID_t(CChunkID("PTC2"));
    // No count is stored: there are MAX_TEXTUREPATCHES records, used or not, and ReadPatches_t
    // reads that many.
    for (INDEX iPatch = 0; iPatch < MAX_TEXTUREPATCHES; iPatch++) {
      md_mpPatches[iPatch].Write_t(ostrFile);
    }
    ostrFile->WriteFullChunk_t(CChunkID("STXW"), &md_Width, sizeof(INDEX));
    ostrFile->WriteFullChunk_t(CChunkID("STXH"), &md_Height, sizeof(INDEX));
    *ostrFile << md_ShadowQuality;
    WriteVector_t(ostrFile, md_Stretch);
    WriteVector_t(ostrFile, md_vCenter);

    *ostrFile << md_acbCollisionBox.Count();
    for (INDEX iBox = 0; iBox < md_acbCollisionBox.Count(); iBox++) {
      md_acbCollisionBox[iBox].Write_t(ostrFile);
    }
    ostrFile->WriteID_t(CChunkID("COLI"));
    *ostrFile << md_bCollideAsCube;
    *ostrFile << md_aampAttachedPosition.Count();
    for (INDEX i = 0; i < md_aampAttachedPosition.Count(); i++) {
      md_aampAttachedPosition[i].Write_t(ostrFile);
    }

    INDEX ctNames = 0;
    for (INDEX iBit = 0; iBit < MAX_COLOR_NAMES; iBit++) {
      // Must be the same test as in the loop below, so that the count equals the number of pairs
      // that follow. The bit's number is stored with each name because the names left out make
      // gaps.
      ctNames += md_ColorNames[iBit] != "";
    }
    ostrFile->WriteFullChunk_t(CChunkID("ICLN"), &ctNames, sizeof(INDEX));
    for (INDEX iBit = 0; iBit < MAX_COLOR_NAMES; iBit++) {
      if (md_ColorNames[iBit] != "") {
        *ostrFile << iBit << md_ColorNames[iBit];
      }
    }
    CAnimData::Write_t(ostrFile);
    *ostrFile << md_colDiffuse << md_colReflections << md_colSpecular << md_colBump;
  } catch (char *) {
    // The error is passed on, but first the pointers must be restored: the model stays in use
    // after a failed save, and its polygons would otherwise hold small integers in place of
    // addresses.
    IndicesToPtrs();
    throw;
  }
  IndicesToPtrs();
}

void CModelData::Read_t(CTStream *istrFile)
{
  // Cleared for each model, or a blended surface in the one read before would mark this one as
  // well.
  _bHasAlpha = FALSE;
  istrFile->ExpectID_t(CChunkID("MDAT"));
  const CChunkID cidVersion = istrFile->GetID_t();
  INDEX iVersion = -1;
  for (INDEX i = 0; i <= _iCurrentVersion - _iFirstVersion; i++) {
    if (cidVersion == _acidVersions[i]) {
      iVersion = _iFirstVersion + i;
    }
  }
  if (iVersion < 0) {
    ThrowF_t("%s", TRANS("Invalid model version."));
  }
  // From version 8 the flags come first, since they tell which form the frame vertices have. Older
  // files have them after the patches, and are read there.
  if (iVersion >= 8) {
    *istrFile >> md_ulFlags;
  }

  ReadFullChunk_t(istrFile, CChunkID("IVTX"), &md_VerticesCt, sizeof(INDEX));
  // the render data lists a mip's model vertices in 16 bits
  if (md_VerticesCt < 0 || md_VerticesCt > MAX_MIPVERTICES) {
    ThrowInvalid_t(istrFile);
  }
  md_TransformedVertices.New(md_VerticesCt);
  ReadFullChunk_t(istrFile, CChunkID("IFRM"), &md_FramesCt, sizeof(INDEX));
  // every pass that draws or places on the model reads its vertices in a frame
  if (md_FramesCt == 0 && md_VerticesCt > 0) {
    ThrowInvalid_t(istrFile);
  }
  ReadFrames_t(istrFile);

  // empty boxes first, read over by the file's
  md_FrameInfos.New(md_FramesCt);
  ReadFullChunk_t(istrFile, CChunkID("AFIN"), Elements(md_FrameInfos), md_FramesCt * (SLONG)sizeof(ModelFrameInfo));
  md_MainMipVertices.New(md_VerticesCt);
  md_VertexMipMask.New(md_VerticesCt);
  ReadFullChunk_t(istrFile, CChunkID("AMMV"), Elements(md_MainMipVertices),
                            md_VerticesCt * (SLONG)sizeof(FLOAT3D));
  ReadFullChunk_t(istrFile, CChunkID("AVMK"), Elements(md_VertexMipMask),
                            md_VerticesCt * (SLONG)sizeof(ULONG));
  // Read into a local variable, so that md_MipCt does not hold an unchecked number when the test
  // below throws.
  INDEX ctMips;
  ReadFullChunk_t(istrFile, CChunkID("IMIP"), &ctMips, sizeof(INDEX));
  if (ctMips < 0 || ctMips > MAX_MODELMIPS) {
    ThrowInvalid_t(istrFile);
  }
  ReadFullChunk_t(istrFile, CChunkID("FMIP"), md_MipSwitchFactors, sizeof(md_MipSwitchFactors));

  // the settings follow the models loaded last
  mdl_bFineQuality = 1;
  for (INDEX iMip = 0; iMip < ctMips; iMip++) {
    // Raised one by one, so at any moment the count covers the mips read so far and the one being
    // read, but none that has not been started.
    md_MipCt = iMip + 1;
    md_MipInfos[iMip].Read_t(istrFile, iVersion >= 6, iVersion >= 7, iVersion >= 10);
    // Needs md_VerticesCt, read above, and must come before IndicesToPtrs, which turns these
    // indices into addresses.
    CheckMip_t(istrFile, md_MipInfos[iMip]);
  }

  ReadPatches_t(istrFile);
  if (iVersion < 8) {
    // the vertices are read already, in the form of the flags the data had: the file's flags
    // must not tell of the other form, whose array is empty
    ULONG ulFlags;
    *istrFile >> ulFlags;
    // Takes every flag from the file except the 16-bit one, which stays as ReadFrames_t saw it. If
    // the file has that bit set but the vertices were read as 8-bit, the result has it clear.
    md_ulFlags = (ulFlags & ~MF_COMPRESSED_16BIT) | (md_ulFlags & MF_COMPRESSED_16BIT);
  }
  *istrFile >> md_ShadowQuality;
  ReadVector_t(istrFile, md_Stretch);
  md_vCenter = FLOAT3D(0.0f, 0.0f, 0.0f);
  if (iVersion >= 3) {
    ReadVector_t(istrFile, md_vCenter);
  }
  // This value is derived and not stored, so it can be worked out only after both the stretch and
  // the centre are known. A centre of 3 with a stretch of 2 gives -1.5.
  for (INDEX i = 1; i <= 3; i++) {
    md_vCompressedCenter(i) = -md_vCenter(i) / md_Stretch(i);
  }
  ReadBoxesAndPositions_t(istrFile, iVersion);
  ReadColorNames_t(istrFile);
  CAnimData::Read_t(istrFile);
  ClampFrames(md_FramesCt);

  // By now each mip has passed CheckMip_t, so every index turned into a pointer here lies inside
  // its array.
  IndicesToPtrs();
  ConvertOldSurfaces(iVersion);
  // Diffuse came one version after the other three colours, yet stands before them in the file.
  // The two tests must stay in this order to match Write_t.
  if (iVersion >= 10) {
    *istrFile >> md_colDiffuse;
  }
  if (iVersion >= 9) {
    *istrFile >> md_colReflections >> md_colSpecular >> md_colBump;
  }
  md_bHasAlpha = _bHasAlpha;
  // Comes last, when the surfaces are converted and the flags and colours are final.
  PrepareModelForRendering(*this);
}

void CModelData::ReadFrames_t(CTStream *istrFile)
{
  // frames x vertices records must be in the file; counted in 64 bits before anything is sized
  const BOOL b16Bit = (md_ulFlags & MF_COMPRESSED_16BIT) != 0;
  const SQUAD sqRecord = b16Bit ? sizeof(ModelFrameVertex16) : sizeof(ModelFrameVertex8);
  // The frame count needs its own check because the product below is 0 for a model without
  // vertices, and would let any number of frames through to the allocation of md_FrameInfos.
  CheckCount_t(istrFile, md_FramesCt, sizeof(ModelFrameInfo));
  CheckCount_t(istrFile, (SQUAD)md_FramesCt * md_VerticesCt, sqRecord);
  const SLONG ctFrameVertices = md_FramesCt * md_VerticesCt;
  if (!b16Bit) {
    md_FrameVertices8.New(ctFrameVertices);
    ReadFullChunk_t(istrFile, CChunkID("AFVX"), Elements(md_FrameVertices8),
                              ctFrameVertices * (SLONG)sizeof(ModelFrameVertex8));
    return;
  }
  // Peeked at, so that ReadFullChunk_t can still expect the ID itself and the message below can
  // show what was found.
  const CChunkID cid = istrFile->PeekID_t();
  md_FrameVertices16.New(ctFrameVertices);
  if (cid == CChunkID("AV17")) {
    ReadFullChunk_t(istrFile, CChunkID("AV17"), Elements(md_FrameVertices16),
                              ctFrameVertices * (SLONG)sizeof(ModelFrameVertex16));
  } else if (cid == CChunkID("AV16")) {
    // the older 16-bit form indexed the table of normals; packed now as heading and pitch
    istrFile->ExpectID_t(CChunkID("AV16"));
    // The chunk's size is skipped, not compared. The loop reads ctFrameVertices records field by
    // field, because the bytes after the position mean something else than in the structure.
    INDEX iSkipped;
    *istrFile >> iSkipped;
    for (SLONG i = 0; i < ctFrameVertices; i++) {
      ModelFrameVertex16 &mfv = md_FrameVertices16[i];
      UBYTE ubNormal, ubUnused;
      *istrFile >> mfv.mfv_swX >> mfv.mfv_swY >> mfv.mfv_swZ >> ubNormal >> ubUnused;
      // The normal (0, 1, 0) points straight up and takes heading 0, which gives code 127 (0.5 *
      // 255 = 127.5, cut off). Its pitch of 90 degrees gives 191 (0.75 * 255 = 191.25).
      CompressNormal_HQ(avGouraudNormals[ubNormal], mfv.mfv_ubNormH, mfv.mfv_ubNormP);
    }
  } else {
    char strID[5] = {0};
    // An ID is four bytes without a terminator; the fifth byte of the zeroed array ends the
    // string.
    memcpy(strID, cid.cid_ID, 4);
    // the bytes come from the file: controls show as \xNN
    ThrowF_t(TRANS("Expecting chunk ID for model frame vertices but found %s"), RemoteText(strID).str_String);
  }
}

// Tests every index the mip holds: surfaces, vertices and texture vertices of polygons, model
// vertices of texture vertices, and the lists of surfaces and patches. It reads the polygon
// vertices' pointers as indices, so it works only before IndicesToPtrs. A new index field in the
// format needs a test here too.
void CModelData::CheckMip_t(CTStream *istrFile, ModelMipInfo &mmi)
{
  const INDEX ctPolygons = mmi.mmpi_Polygons.Count();
  const INDEX ctTextureVertices = mmi.mmpi_TextureVertices.Count();
  const INDEX ctSurfaces = mmi.mmpi_MappingSurfaces.Count();
  for (INDEX iPolygon = 0; iPolygon < ctPolygons; iPolygon++) {
    ModelPolygon &mp = mmi.mmpi_Polygons[iPolygon];
    if (!InRange(mp.mp_Surface, ctSurfaces)) {
      ThrowInvalid_t(istrFile);
    }
    for (INDEX i = 0; i < mp.mp_PolygonVertices.Count(); i++) {
      const ModelPolygonVertex &mpv = mp.mp_PolygonVertices[i];
      if (!InRange(PointerAsIndex(mpv.mpv_ptvTransformedVertex), md_VerticesCt) ||
          !InRange(PointerAsIndex(mpv.mpv_ptvTextureVertex), ctTextureVertices)) {
        ThrowInvalid_t(istrFile);
      }
    }
  }
  // the mask pass writes to the model vertex a texture vertex names
  for (INDEX i = 0; i < ctTextureVertices; i++) {
    if (!InRange(mmi.mmpi_TextureVertices[i].mtv_iTransformedVertex, md_VerticesCt)) {
      ThrowInvalid_t(istrFile);
    }
  }
  for (INDEX iSurface = 0; iSurface < ctSurfaces; iSurface++) {
    const MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
    for (INDEX i = 0; i < ms.ms_aiPolygons.Count(); i++) {
      if (!InRange(ms.ms_aiPolygons[i], ctPolygons)) {
        ThrowInvalid_t(istrFile);
      }
    }
    for (INDEX i = 0; i < ms.ms_aiTextureVertices.Count(); i++) {
      if (!InRange(ms.ms_aiTextureVertices[i], ctTextureVertices)) {
        ThrowInvalid_t(istrFile);
      }
    }
  }
  for (INDEX iPatch = 0; iPatch < mmi.mmpi_aPolygonsPerPatch.Count(); iPatch++) {
    const CStaticArray<INDEX> &ai = mmi.mmpi_aPolygonsPerPatch[iPatch].ppp_iPolygons;
    for (INDEX i = 0; i < ai.Count(); i++) {
      if (!InRange(ai[i], ctPolygons)) {
        ThrowInvalid_t(istrFile);
      }
    }
  }
}

void CModelData::SetPatchTexture(CTStream *istrFile, INDEX iPatch, const CTFileName &fnmTexture)
{
  // a texture that does not load leaves the patch without one, quietly
  try {
    md_mpPatches[iPatch].mp_toTexture.SetData_t(fnmTexture);
  } catch (char *) {
  }
}

void CModelData::ReadPatches_t(CTStream *istrFile)
{
  const CChunkID cid = istrFile->PeekID_t();
  if (cid == CChunkID("PTC2")) {
    istrFile->ExpectID_t(CChunkID("PTC2"));
    for (INDEX iPatch = 0; iPatch < MAX_TEXTUREPATCHES; iPatch++) {
      // a patch that fails is left as it is, quietly; the model is still good without it
      CTFileName fnmTexture;
      try {
        md_mpPatches[iPatch].Read_t(istrFile, fnmTexture);
      } catch (char *) {
        continue;
      }
      SetPatchTexture(istrFile, iPatch, fnmTexture);
    }
    ReadFullChunk_t(istrFile, CChunkID("STXW"), &md_Width, sizeof(INDEX));
    ReadFullChunk_t(istrFile, CChunkID("STXH"), &md_Height, sizeof(INDEX));
    return;
  }
  if (cid != CChunkID("STMK")) {
    ThrowF_t(TRANS("Expecting chunk containing patch data but found unrecognisable chunk ID."));
  }
  ULONG ulMask;
  ReadFullChunk_t(istrFile, CChunkID("STMK"), &ulMask, sizeof(ULONG));
  for (INDEX iPatch = 0; iPatch < MAX_TEXTUREPATCHES; iPatch++) {
    // Bit i stands for patch i, and names are stored for set bits alone: a mask of 5 is followed
    // by two names, for patches 0 and 2.
    if (ulMask & (1UL << iPatch)) {
      CTFileName fnmTexture;
      *istrFile >> fnmTexture;
      SetPatchTexture(istrFile, iPatch, fnmTexture);
    }
  }
  ReadFullChunk_t(istrFile, CChunkID("STXW"), &md_Width, sizeof(INDEX));
  ReadFullChunk_t(istrFile, CChunkID("STXH"), &md_Height, sizeof(INDEX));
  istrFile->ExpectID_t(CChunkID("POSS"));
  INDEX iSkipped;
  *istrFile >> iSkipped;
  // Unlike the names, the positions are there for all patches, whatever the mask says.
  for (INDEX iPatch = 0; iPatch < MAX_TEXTUREPATCHES; iPatch++) {
    *istrFile >> md_mpPatches[iPatch].mp_mexPositionX >> md_mpPatches[iPatch].mp_mexPositionY;
  }
}

void CModelData::ReadBoxesAndPositions_t(CTStream *istrFile, INDEX iVersion)
{
  if (iVersion >= 4) {
    INDEX ctBoxes;
    *istrFile >> ctBoxes;
    // Two corners of three floats and the name's length make 28 bytes at least.
    CheckCount_t(istrFile, ctBoxes, 6 * sizeof(FLOAT) + 4);
    CModelCollisionBox *pcb = md_acbCollisionBox.New(ctBoxes);
    for (INDEX iBox = 0; iBox < ctBoxes; iBox++) {
      pcb[iBox].Read_t(istrFile);
      pcb[iBox].ReadName_t(istrFile);
    }
  } else {
    // Files before version 4 have no count here, just the corners of a single box.
    md_acbCollisionBox.New(1)->Read_t(istrFile);
  }
  // every box query needs one box: a model that has none gets the standard one
  if (md_acbCollisionBox.Count() == 0) {
    md_acbCollisionBox.New(1);
  }

  md_bCollideAsCube = 0;
  // The chunk is optional, so a peek decides and leaves the stream untouched when it is missing.
  // What follows then may be the number of positions; those four letters read as a number would be
  // about 1.2 billion, so a real count is not mistaken for them.
  if (istrFile->PeekID_t() == CChunkID("COLI")) {
    istrFile->ExpectID_t(CChunkID("COLI"));
    *istrFile >> md_bCollideAsCube;
  }

  if (iVersion < 5) {
    return;
  }
  INDEX ctPositions;
  *istrFile >> ctPositions;
  CheckCount_t(istrFile, ctPositions, 3 * sizeof(INDEX) + 6 * sizeof(FLOAT));
  // a position stands on three of the model's vertices
  if (ctPositions > 0 && md_VerticesCt == 0) {
    ThrowInvalid_t(istrFile);
  }
  CAttachedModelPosition *pamp = md_aampAttachedPosition.New(ctPositions);
  const INDEX iLast = md_VerticesCt - 1;
  for (INDEX i = 0; i < ctPositions; i++) {
    pamp[i].Read_t(istrFile);
    // Out-of-range vertices are moved to the nearest valid one instead of failing the model: with
    // 100 vertices, 250 becomes 99 and -1 becomes 0. The test above for a model without vertices
    // keeps iLast from being -1 here.
    pamp[i].amp_iCenterVertex = Clamp(pamp[i].amp_iCenterVertex, (INDEX)0, iLast);
    pamp[i].amp_iFrontVertex = Clamp(pamp[i].amp_iFrontVertex, (INDEX)0, iLast);
    pamp[i].amp_iUpVertex = Clamp(pamp[i].amp_iUpVertex, (INDEX)0, iLast);
  }
}

void CModelData::ReadColorNames_t(CTStream *istrFile)
{
  INDEX ctNames;
  ReadFullChunk_t(istrFile, CChunkID("ICLN"), &ctNames, sizeof(INDEX));
  CheckCount_t(istrFile, ctNames, 2 * sizeof(INDEX));
  for (INDEX i = 0; i < ctNames; i++) {
    INDEX iBit;
    CTString strName;
    *istrFile >> iBit >> strName;
    // the colour mask has 32 bits; a name for another is damage, and only that name is lost
    if (!InRange(iBit, MAX_COLOR_NAMES)) {
      CPrintF(TRANS("Model %s: colour name \"%s\" for bit %d left out\n"), (const char *)istrFile->strm_strName,
              RemoteText(strName).str_String, iBit);
      continue;
    }
    // If a bit appears twice, the later name replaces the earlier.
    md_ColorNames[iBit] = strName;
  }
}

void CModelData::ConvertOldSurfaces(INDEX iVersion)
{
  // the oldest surfaces had no lists and no settings: both come from their polygons
  if (iVersion < 7) {
    // Must run before the loop, which takes the settings from the first entry of each surface's
    // polygon list; those files do not store the list.
    LinkDataForSurfaces(TRUE);
  }
  for (INDEX iMip = 0; iMip < md_MipCt; iMip++) {
    ModelMipInfo &mmi = md_MipInfos[iMip];
    for (INDEX iSurface = 0; iSurface < mmi.mmpi_MappingSurfaces.Count(); iSurface++) {
      MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
      // Surfaces without polygons have nothing to take settings from and keep what they have.
      if (iVersion < 7 && ms.ms_aiPolygons.Count() > 0) {
        ms.SetRenderingParameters(mmi.mmpi_Polygons[ms.ms_aiPolygons[0]].mp_RenderFlags);
      }
      if (iVersion < 9) {
        ms.ms_ulRenderingFlags |= SRF_CURRENTFORM;
      }
    }
  }
}
