// The mesh file: chunk "MESH", an INDEX version, the LOD count, then each LOD: its source file,
// distance, flags, vertices and normals (16 bytes each, no count of their own), UV maps (a
// name and a coordinate pair per vertex), surfaces, weight maps and morph maps. A surface with a
// shader stores four parameter counts, the shader's file name and the parameters; version 12
// adds the shader flags, which version 11 lacks. Names are stored as strings.
//
// The renderer indexes these arrays without checks, so the reader checks every count before it
// allocates and every index it reads against its array; a file that fails is damaged and throws
// "Invalid mesh data" with the mesh's name.

#include <Engine/Ska/Mesh_internal.h>
#include <Engine/Ska/StringTable.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Graphics/Shader.h>

// bytes of the smallest record of each kind: what a count of them must leave room for
static const SQUAD _sqMinLODBytes = 32;        // source name, distance, flags and five counts
static const SQUAD _sqVertexBytes = 32;        // vertex and normal
static const SQUAD _sqMinUVMapBytes = 4;       // name
static const SQUAD _sqMinSurfaceBytes = 20;    // name, range, triangle count, shader switch
static const SQUAD _sqMinWeightMapBytes = 8;   // name and weight count
static const SQUAD _sqMinMorphMapBytes = 12;   // name, relative switch and entry count

// ---------------------------------------------------------------- checks

static void ThrowInvalid_t(CMesh &msh)
{
  ThrowF_t("File '%s'\nInvalid mesh data", (const char *)msh.ser_FileName);
}

// A count read from the file: not negative, and that many records of at least sqRecordBytes
// each fit in what the stream has left.
static void CheckCount_t(CMesh &msh, CTStream *pstr, INDEX ct, SQUAD sqRecordBytes)
{
  const SQUAD sqLeft = (SQUAD)pstr->GetStreamSize() - pstr->GetPos_t();
  if (ct < 0 || (SQUAD)ct * sqRecordBytes > sqLeft) {
    ThrowInvalid_t(msh);
  }
}

static INDEX ReadCount_t(CMesh &msh, CTStream *pstr, SQUAD sqRecordBytes)
{
  INDEX ct;
  *pstr >> ct;
  CheckCount_t(msh, pstr, ct, sqRecordBytes);
  return ct;
}

static void CheckIndex_t(CMesh &msh, INDEX i, INDEX ct)
{
  if (i < 0 || i >= ct) {
    ThrowInvalid_t(msh);
  }
}

// An array of plain records of a counted size, read or written whole.
template<class Type>
static void ReadRecords_t(CTStream *pstr, CStaticArray<Type> &a, INDEX ct)
{
  a.New(ct);
  if (ct > 0) {
    pstr->Read_t(&a[0], ct * (SLONG)sizeof(Type));
  }
}

template<class Type>
static void WriteRecords_t(CTStream *pstr, CStaticArray<Type> &a)
{
  if (a.Count() > 0) {
    pstr->Write_t(&a[0], a.Count() * (SLONG)sizeof(Type));
  }
}

static INDEX ReadName_t(CTStream *pstr)
{
  CTString strName;
  *pstr >> strName;
  return ska_GetIDFromStringTable(strName);
}

static void WriteName_t(CTStream *pstr, INDEX iID)
{
  *pstr << ska_GetStringFromTable(iID);
}

// ---------------------------------------------------------------- reading

// A surface's parameters: the counts were checked against the stream and the shader.
static void ReadShaderParams_t(CTStream *pstr, ShaderParams &sp, const MeshShaderCounts &msc, INDEX iVersion)
{
  sp.sp_aiTextureIDs.New(msc.msc_ctTextures);
  for (INDEX i = 0; i < msc.msc_ctTextures; i++) {
    sp.sp_aiTextureIDs[i] = ReadName_t(pstr);
  }
  ReadRecords_t(pstr, sp.sp_aiTexCoordsIndex, msc.msc_ctUVMaps);
  ReadRecords_t(pstr, sp.sp_acolColors, msc.msc_ctColors);
  ReadRecords_t(pstr, sp.sp_afFloats, msc.msc_ctFloats);
  sp.sp_ulFlags = 0;
  if (iVersion >= MESH_VERSION_CURRENT) {
    *pstr >> sp.sp_ulFlags;
  }
}

// The shader part of a surface, after its switch said it has one.
static void ReadSurfaceShader_t(CMesh &msh, CTStream *pstr, MeshSurface &msrf, INDEX iVersion)
{
  MeshShaderCounts mscFile;
  mscFile.msc_ctTextures = ReadCount_t(msh, pstr, 4);
  mscFile.msc_ctUVMaps = ReadCount_t(msh, pstr, 4);
  mscFile.msc_ctColors = ReadCount_t(msh, pstr, 4);
  mscFile.msc_ctFloats = ReadCount_t(msh, pstr, 4);
  CTString strShader;
  *pstr >> strShader;
  // each kind takes at least 4 bytes a parameter: all of them together must fit as well
  CheckCount_t(msh, pstr, 1, 4 * ((SQUAD)mscFile.msc_ctTextures + mscFile.msc_ctUVMaps +
                                  mscFile.msc_ctColors + mscFile.msc_ctFloats));

  try {
    msrf.msrf_pShader = Mesh_ObtainShader_t(strShader);
  } catch (char *strError) {
    // a missing shader is not fatal: the surface is drawn plainly and keeps no parameters
    CPrintF("%s\n", strError);
    msrf.msrf_pShader = NULL;
    ShaderParams spScratch;
    ReadShaderParams_t(pstr, spScratch, mscFile, iVersion);
    return;
  }

  const MeshShaderCounts mscShader = Mesh_CountShaderParams(*msrf.msrf_pShader);
  const char *strMesh = msh.ser_FileName;
  if (mscShader.msc_ctTextures != mscFile.msc_ctTextures) {
    ThrowF_t("File '%s'\nWrong texture count %d", strMesh, mscFile.msc_ctTextures);
  }
  if (mscShader.msc_ctUVMaps != mscFile.msc_ctUVMaps) {
    ThrowF_t("File '%s'\nWrong uvmaps count %d", strMesh, mscFile.msc_ctUVMaps);
  }
  if (mscShader.msc_ctColors != mscFile.msc_ctColors) {
    ThrowF_t("File '%s'\nWrong colors count %d", strMesh, mscFile.msc_ctColors);
  }
  if (mscShader.msc_ctFloats != mscFile.msc_ctFloats) {
    ThrowF_t("File '%s'\nWrong floats count %d", strMesh, mscFile.msc_ctFloats);
  }
  ReadShaderParams_t(pstr, msrf.msrf_ShaderParams, mscFile, iVersion);
}

static void ReadSurface_t(CMesh &msh, CTStream *pstr, MeshSurface &msrf, INDEX ctVertices, INDEX iVersion)
{
  msrf.msrf_iSurfaceID = ReadName_t(pstr);
  *pstr >> msrf.msrf_iFirstVertex >> msrf.msrf_ctVertices;
  if (msrf.msrf_iFirstVertex < 0 || msrf.msrf_ctVertices < 0 ||
      (SQUAD)msrf.msrf_iFirstVertex + msrf.msrf_ctVertices > ctVertices) {
    ThrowInvalid_t(msh);
  }
  const INDEX ctTriangles = ReadCount_t(msh, pstr, sizeof(MeshTriangle));
  ReadRecords_t(pstr, msrf.msrf_aTriangles, ctTriangles);
  for (INDEX iTri = 0; iTri < ctTriangles; iTri++) {
    for (INDEX iCorner = 0; iCorner < 3; iCorner++) {
      CheckIndex_t(msh, msrf.msrf_aTriangles[iTri].iVertex[iCorner], msrf.msrf_ctVertices);
    }
  }

  BOOL bShader;
  *pstr >> bShader;
  msrf.msrf_pShader = NULL;
  if (bShader) {
    ReadSurfaceShader_t(msh, pstr, msrf, iVersion);
  }
}

static void ReadLOD_t(CMesh &msh, CTStream *pstr, MeshLOD &mlod, INDEX iVersion)
{
  *pstr >> mlod.mlod_strSourceFile;
  *pstr >> mlod.mlod_fMaxDistance;
  *pstr >> mlod.mlod_ulFlags;
  // version 11 stored whatever the writer's memory held; some writers never set the word
  if (iVersion == MESH_VERSION_OLD || mlod.mlod_ulFlags == MESH_FLAGS_UNSET) {
    mlod.mlod_ulFlags = 0;
  }

  const INDEX ctVertices = ReadCount_t(msh, pstr, _sqVertexBytes);
  ReadRecords_t(pstr, mlod.mlod_aVertices, ctVertices);
  ReadRecords_t(pstr, mlod.mlod_aNormals, ctVertices);

  const INDEX ctUVMaps = ReadCount_t(msh, pstr, _sqMinUVMapBytes + (SQUAD)ctVertices * sizeof(MeshTexCoord));
  mlod.mlod_aUVMaps.New(ctUVMaps);
  for (INDEX i = 0; i < ctUVMaps; i++) {
    MeshUVMap &muv = mlod.mlod_aUVMaps[i];
    muv.muv_iID = ReadName_t(pstr);
    ReadRecords_t(pstr, muv.muv_aTexCoords, ctVertices);
  }

  const INDEX ctSurfaces = ReadCount_t(msh, pstr, _sqMinSurfaceBytes);
  mlod.mlod_aSurfaces.New(ctSurfaces);
  for (INDEX i = 0; i < ctSurfaces; i++) {
    ReadSurface_t(msh, pstr, mlod.mlod_aSurfaces[i], ctVertices, iVersion);
  }

  const INDEX ctWeightMaps = ReadCount_t(msh, pstr, _sqMinWeightMapBytes);
  mlod.mlod_aWeightMaps.New(ctWeightMaps);
  for (INDEX i = 0; i < ctWeightMaps; i++) {
    MeshWeightMap &mwm = mlod.mlod_aWeightMaps[i];
    mwm.mwm_iID = ReadName_t(pstr);
    const INDEX ctWeights = ReadCount_t(msh, pstr, sizeof(MeshVertexWeight));
    ReadRecords_t(pstr, mwm.mwm_aVertexWeight, ctWeights);
    for (INDEX iWeight = 0; iWeight < ctWeights; iWeight++) {
      CheckIndex_t(msh, mwm.mwm_aVertexWeight[iWeight].mww_iVertex, ctVertices);
    }
  }

  const INDEX ctMorphMaps = ReadCount_t(msh, pstr, _sqMinMorphMapBytes);
  mlod.mlod_aMorphMaps.New(ctMorphMaps);
  for (INDEX i = 0; i < ctMorphMaps; i++) {
    MeshMorphMap &mmp = mlod.mlod_aMorphMaps[i];
    mmp.mmp_iID = ReadName_t(pstr);
    *pstr >> mmp.mmp_bRelative;
    const INDEX ctMorphs = ReadCount_t(msh, pstr, sizeof(MeshVertexMorph));
    ReadRecords_t(pstr, mmp.mmp_aMorphMap, ctMorphs);
    for (INDEX iMorph = 0; iMorph < ctMorphs; iMorph++) {
      CheckIndex_t(msh, mmp.mmp_aMorphMap[iMorph].mvm_iVertex, ctVertices);
    }
  }
}

void CMesh::Read_t(CTStream *istrFile)
{
  istrFile->ExpectID_t(CChunkID("MESH"));
  INDEX iVersion;
  *istrFile >> iVersion;
  if (iVersion != MESH_VERSION_OLD && iVersion != MESH_VERSION_CURRENT) {
    ThrowF_t(TRANS("File '%s'.\nInvalid Mesh file version.\nExpected Ver \"%d\" but found \"%d\"\n"),
             (const char *)istrFile->strm_strName, MESH_VERSION_CURRENT, iVersion);
  }
  INDEX ctLods;
  *istrFile >> ctLods;
  // a count below 1 is a mesh without LODs, as files have always been read
  if (ctLods < 1) {
    return;
  }
  CheckCount_t(*this, istrFile, ctLods, _sqMinLODBytes);
  for (INDEX iLod = 0; iLod < ctLods; iLod++) {
    const INDEX iNew = msh_aMeshLODs.Count();
    msh_aMeshLODs.Expand(iNew + 1);
    ReadLOD_t(*this, istrFile, msh_aMeshLODs[iNew], iVersion);
  }
}

// ---------------------------------------------------------------- writing

static void WriteSurface_t(CTStream *pstr, MeshSurface &msrf)
{
  WriteName_t(pstr, msrf.msrf_iSurfaceID);
  *pstr << msrf.msrf_iFirstVertex << msrf.msrf_ctVertices;
  *pstr << msrf.msrf_aTriangles.Count();
  WriteRecords_t(pstr, msrf.msrf_aTriangles);

  const BOOL bShader = msrf.msrf_pShader != NULL;
  *pstr << bShader;
  if (!bShader) {
    return;
  }
  // as many parameters as the shader describes now; the surface holds at least that many
  const MeshShaderCounts msc = Mesh_CountShaderParams(*msrf.msrf_pShader);
  ShaderParams &sp = msrf.msrf_ShaderParams;
  *pstr << msc.msc_ctTextures << msc.msc_ctUVMaps << msc.msc_ctColors << msc.msc_ctFloats;
  *pstr << (const CTString &)msrf.msrf_pShader->GetName();
  for (INDEX i = 0; i < msc.msc_ctTextures; i++) {
    WriteName_t(pstr, sp.sp_aiTextureIDs[i]);
  }
  for (INDEX i = 0; i < msc.msc_ctUVMaps; i++) {
    *pstr << sp.sp_aiTexCoordsIndex[i];
  }
  for (INDEX i = 0; i < msc.msc_ctColors; i++) {
    *pstr << sp.sp_acolColors[i];
  }
  for (INDEX i = 0; i < msc.msc_ctFloats; i++) {
    *pstr << sp.sp_afFloats[i];
  }
  *pstr << sp.sp_ulFlags;
}

static void WriteLOD_t(CTStream *pstr, MeshLOD &mlod)
{
  *pstr << mlod.mlod_strSourceFile;
  *pstr << mlod.mlod_fMaxDistance << mlod.mlod_ulFlags;
  *pstr << mlod.mlod_aVertices.Count();
  WriteRecords_t(pstr, mlod.mlod_aVertices);
  WriteRecords_t(pstr, mlod.mlod_aNormals);

  *pstr << mlod.mlod_aUVMaps.Count();
  for (INDEX i = 0; i < mlod.mlod_aUVMaps.Count(); i++) {
    WriteName_t(pstr, mlod.mlod_aUVMaps[i].muv_iID);
    WriteRecords_t(pstr, mlod.mlod_aUVMaps[i].muv_aTexCoords);
  }

  *pstr << mlod.mlod_aSurfaces.Count();
  for (INDEX i = 0; i < mlod.mlod_aSurfaces.Count(); i++) {
    WriteSurface_t(pstr, mlod.mlod_aSurfaces[i]);
  }

  *pstr << mlod.mlod_aWeightMaps.Count();
  for (INDEX i = 0; i < mlod.mlod_aWeightMaps.Count(); i++) {
    MeshWeightMap &mwm = mlod.mlod_aWeightMaps[i];
    WriteName_t(pstr, mwm.mwm_iID);
    *pstr << mwm.mwm_aVertexWeight.Count();
    WriteRecords_t(pstr, mwm.mwm_aVertexWeight);
  }

  *pstr << mlod.mlod_aMorphMaps.Count();
  for (INDEX i = 0; i < mlod.mlod_aMorphMaps.Count(); i++) {
    MeshMorphMap &mmp = mlod.mlod_aMorphMaps[i];
    WriteName_t(pstr, mmp.mmp_iID);
    *pstr << mmp.mmp_bRelative;
    *pstr << mmp.mmp_aMorphMap.Count();
    WriteRecords_t(pstr, mmp.mmp_aMorphMap);
  }
}

void CMesh::Write_t(CTStream *ostrFile)
{
  ostrFile->WriteID_t(CChunkID("MESH"));
  *ostrFile << (INDEX)MESH_VERSION_CURRENT;
  *ostrFile << msh_aMeshLODs.Count();
  for (INDEX iLod = 0; iLod < msh_aMeshLODs.Count(); iLod++) {
    WriteLOD_t(ostrFile, msh_aMeshLODs[iLod]);
  }
}
