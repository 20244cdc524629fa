// Entities in a stream: the entity chunk with its older forms, the parent, the property block
// keyed by property id and type, lone entity pointers, and the two per-entity services of the
// synchronisation check (a CRC of the synchronised state and its text dump).
//
// Stored references that name nothing, and brush or terrain indices outside their archives,
// never come from the writer: they are read as no reference, or refused with a message,
// rather than followed.

#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/ShadingInfo.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/CRC.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/ReplaceFile.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Light/LightSource.h>
#include <Engine/Math/Functions.h>
#include <Engine/Physics/CollisionInfo.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Terrain/TerrainArchive.h>
#include <Engine/World/World.h>

#include <cmath>
#include <cstring>

// Chooses how EntityFromStored reads a number. Write_t and WriteEntityPointer_t store IDs, so it
// must be TRUE for their output; when FALSE the number is taken as a position in
// wo_cenAllEntities.
BOOL _bReadEntitiesByID = FALSE;
// ReadFileName_t raises this and never lowers it, so a caller that wants the answer for one load
// has to clear it beforehand.
BOOL _bFileReplacingApplied = FALSE;

// Replacements of a missing file followed at most this many times.
static const INDEX ctMaxFileReplacements = 16;

// A stored reference: an ID, or an index into all entities; NULL when it names none.
static CEntity *EntityFromStored(CWorld *pwo, ULONG ulStored)
{
  // The mark WriteEntityPointer_t stores for NULL. It is tested before the choice between ID and
  // index, since it means the same in both.
  if (ulStored == 0xFFFFFFFFUL) {
    return NULL;
  }
  if (_bReadEntitiesByID) {
    return pwo->EntityFromID(ulStored);
  }
  // The count is compared as unsigned, so a stored value with its top bit set is out of range too
  // and cannot turn into a negative index.
  if (ulStored >= (ULONG)pwo->wo_cenAllEntities.Count()) {
    return NULL;
  }
  return pwo->wo_cenAllEntities.Pointer((INDEX)ulStored);
}

/*----------------------------------------------------------------- entity chunk */

// Where an archive holds the very object; -1 when it does not.
template<class Type>
static INDEX PositionIn(CDynamicArray<Type> &a, const Type *p)
{
  // Compares addresses, not contents: two brushes with equal data are still different entries.
  for (INDEX i = 0; i < a.Count(); i++) {
    if (&a[i] == p) {
      return i;
    }
  }
  return -1;
}

// The order here is the format: header, data of the render type, optional parent, properties,
// light source. Read_t takes the parts in the same order, so a change on one side needs the same
// change on the other. The placement is not part of the chunk.
void CEntity::Write_t(CTStream *postr)
{
  CTStream &strm = *postr;
  strm.WriteID_t("ENT4");
  // Read_t reads both numbers only to get past them; the ID of the entity being read is not taken
  // from here.
  strm << en_ulID << (SLONG)0;
  strm << (INDEX)en_RenderType << en_ulPhysicsFlags << en_ulCollisionFlags << en_ulSpawnFlags << en_ulFlags;
  strm.Write_t(&en_mRotation, sizeof(en_mRotation));
  switch (en_RenderType) {
  case RT_MODEL:
  case RT_EDITORMODEL:
    WriteModelObject_t(strm, *en_pmoModelObject);
    break;
  case RT_BRUSH:
  case RT_FIELDBRUSH: {
    const INDEX iBrush = PositionIn(en_pwoWorld->wo_baBrushes->ba_abrBrushes, en_pbrBrush);
    strm << (iBrush < 0 ? 0 : iBrush);
    break;
  }
  case RT_SKAMODEL:
  case RT_SKAEDITORMODEL:
    WriteModelInstance_t(strm, *en_pmiModelInstance);
    break;
  case RT_TERRAIN: {
    const INDEX iTerrain = PositionIn(en_pwoWorld->wo_taTerrains->tar_atrTerrains, en_ptrTerrain);
    strm << (iTerrain < 0 ? 0 : iTerrain);
    break;
  }
  default:
    break;
  }
  // Written only when there is a parent. The reader looks ahead for the "PART" mark, so its
  // absence is enough to say there is none.
  if (en_penParent != NULL) {
    strm.WriteID_t("PART");
    strm << en_penParent->en_ulID;
    strm << en_plRelativeToParent;
  }
  WriteProperties_t(strm);
  CLightSource *pls = GetLightSource();
  if (pls != NULL) {
    pls->Write_t(&strm);
  }
}

// The brush at a stored index, taken by this entity; a brush that another entity holds
// already is not shared.
static void ReadBrushIndex_t(CEntity &en, CTStream &strm)
{
  CWorld *en_pwoWorld = en.en_pwoWorld;
  INDEX iBrush;
  strm >> iBrush;
  CDynamicArray<CBrush3D> &abr = en_pwoWorld->wo_baBrushes->ba_abrBrushes;
  // An index outside the archive stops the load with a message, because no brush could be chosen
  // in its place.
  if (iBrush < 0 || iBrush >= abr.Count()) {
    ThrowF_t(TRANS("Invalid brush index %d in entity %u"), iBrush, en.en_ulID);
  }
  CBrush3D &br = abr[iBrush];
  // The same entity may take its brush again; only a different holder counts as a conflict.
  if (br.br_penEntity != NULL && br.br_penEntity != &en) {
    CPrintF(TRANS("Warning: brush %d is used by entity %u already; entity %u gets none\n"), iBrush,
            br.br_penEntity->en_ulID, en.en_ulID);
    // The render type changes along with the pointer, so code that branches on it, such as the
    // field settings step in Read_t, does not expect a brush here.
    en.en_RenderType = CEntity::RT_NONE;
    en.en_pbrBrush = NULL;
    return;
  }
  // The link goes both ways. br_penEntity is also what the test above looks at when the next
  // entity asks for this brush.
  en.en_pbrBrush = &br;
  br.br_penEntity = &en;
}

// Reads any of four header forms, then the parts in the order Write_t puts them. The entity must
// already belong to a world, since brushes, terrains and other entities are looked up there, and
// its class should be set, because without one every stored property is skipped.
void CEntity::Read_t(CTStream *pistr)
{
  CTStream &strm = *pistr;
  // Only peeked at, because the oldest form has no mark: there these bytes are already the render
  // type.
  const CChunkID cid = strm.PeekID_t();
  INDEX iRenderType;
  if (cid == CChunkID("ENT4") || cid == CChunkID("ENT3")) {
    if (cid == CChunkID("ENT4")) {
      strm.ExpectID_t("ENT4");
      ULONG ulStoredID;
      SLONG slSize;
      strm >> ulStoredID >> slSize;
    } else {
      // ENT3 differs from ENT4 only in lacking the stored ID and size, so both share the reads
      // that follow.
      strm.ExpectID_t("ENT3");
    }
    strm >> iRenderType >> en_ulPhysicsFlags >> en_ulCollisionFlags >> en_ulSpawnFlags >> en_ulFlags;
    strm.Read_t(&en_mRotation, sizeof(en_mRotation));
  } else if (cid == CChunkID("ENT2")) {
    // ENT2 stores no rotation matrix, so en_mRotation keeps the value it had before the call.
    strm.ExpectID_t("ENT2");
    strm >> iRenderType >> en_ulPhysicsFlags >> en_ulCollisionFlags >> en_ulSpawnFlags >> en_ulFlags;
  } else {
    // The unmarked form has neither spawn flags nor rotation; both members keep their earlier
    // values.
    strm >> iRenderType >> en_ulPhysicsFlags >> en_ulCollisionFlags >> en_ulFlags;
  }
  en_RenderType = (RenderType)iRenderType;
  // code that sees the movable flag takes the entity for a mover: a stored flag on anything else
  // would have it read and write past the entity
  if (dynamic_cast<CMovableEntity *>(this) == NULL) {
    en_ulPhysicsFlags &= ~EPF_ISMOVABLE;
  }
  // nothing written is predicted (the predictors go before a world is written): a stored mark
  // would have the session and the player's view look for a predictor that is not there
  en_ulFlags &= ~(ENF_SELECTED | ENF_ATREST | ENF_SHADINGVALID | ENF_PREDICTED);
  // Cleared for every render type, as only the model cases below create shading info and none
  // creates collision info. DumpSync_t relies on NULL to tell that there is no collision info.
  en_psiShadingInfo = NULL;
  en_pciCollisionInfo = NULL;

  switch (en_RenderType) {
  case RT_MODEL:
  case RT_EDITORMODEL:
    en_pmoModelObject = new CModelObject;
    en_psiShadingInfo = new CShadingInfo;
    ReadModelObject_t(strm, *en_pmoModelObject);
    break;
  case RT_SKAMODEL:
  case RT_SKAEDITORMODEL:
    en_pmiModelInstance = CreateModelInstance("Temp");
    en_psiShadingInfo = new CShadingInfo;
    en_ulFlags &= ~ENF_SHADINGVALID;
    ReadModelInstance_t(strm, *en_pmiModelInstance);
    break;
  case RT_BRUSH:
  case RT_FIELDBRUSH:
    ReadBrushIndex_t(*this, strm);
    break;
  case RT_TERRAIN: {
    INDEX iTerrain;
    strm >> iTerrain;
    CDynamicArray<CTerrain> &atr = en_pwoWorld->wo_taTerrains->tar_atrTerrains;
    // Cleared before the range check, so that a refused index does not leave an old terrain
    // pointer behind when the throw leaves the function.
    en_ptrTerrain = NULL;
    if (iTerrain < 0 || iTerrain >= atr.Count()) {
      ThrowF_t(TRANS("Invalid terrain index %d in entity %u"), iTerrain, en_ulID);
    }
    en_ptrTerrain = &atr[iTerrain];
    en_ptrTerrain->te_penEntity = this;
    en_ptrTerrain->ReBuildTerrain(TRUE);
    break;
  }
  case RT_VOID:
    en_pmoModelObject = NULL;
    break;
  default:
    break;
  }

  // The mark decides whether parent data follows. If it is not there, nothing is consumed and the
  // property block comes next.
  if (strm.PeekID_t() == CChunkID("PART")) {
    strm.ExpectID_t("PART");
    ULONG ulParent;
    strm >> ulParent;
    CPlacement3D plRelative;
    strm >> plRelative;
    // Resolved at once, so the parent has to be in the world by now. The relative placement has
    // been read already, which keeps the stream in step even if the parent is then dropped.
    CEntity *penParent = EntityFromStored(en_pwoWorld, ulParent);
    // a parent that is missing, this entity or one of its own children would make no tree
    for (CEntity *pen = penParent; pen != NULL; pen = pen->en_penParent) {
      if (pen == this) {
        penParent = NULL;
        break;
      }
    }
    // Pointer, relative placement and membership in the parent's child list are set together or
    // not at all.
    if (penParent != NULL) {
      en_penParent = penParent;
      en_plRelativeToParent = plRelative;
      penParent->en_lhChildren.AddTail(en_lnInParent);
    }
  }
  ReadProperties_t(strm);
  // Nothing in the stream marks light data. Reading it depends on GetLightSource answering as it
  // did when the entity was written, and it is asked only after the properties have their stored
  // values.
  CLightSource *pls = GetLightSource();
  if (pls != NULL) {
    pls->ls_penEntity = this;
    pls->Read_t(&strm);
  }

  CFieldSettings *pfs = GetFieldSettings();
  // An entity that was refused its brush has become RT_NONE and is passed over here.
  if (pfs != NULL && (en_RenderType == RT_BRUSH || en_RenderType == RT_FIELDBRUSH) && en_pbrBrush != NULL) {
    en_pbrBrush->br_pfsFieldSettings = pfs;
  }
  // Brings the flag and the list into agreement: an entity that keeps ENF_PREDICTABLE is also
  // added to wo_cenPredictable, while a predictor loses the flag and is not added.
  if (en_ulFlags & ENF_PREDICTABLE) {
    en_ulFlags &= ~ENF_PREDICTABLE;
    if (!(en_ulFlags & ENF_PREDICTOR)) {
      en_ulFlags |= ENF_PREDICTABLE;
      en_pwoWorld->wo_cenPredictable.Add(this);
    }
  }
}

/*----------------------------------------------------------------- properties */

// Every property of the class record chain, from the entity's own record down to the root; an
// entity the test programs make bare, without a class, has none.
template<class Visitor>
static void ForEachProperty(CEntity &en, Visitor visit)
{
  if (en.en_pecClass == NULL) {
    return;
  }
  // Base records are visited after derived ones. Counting and writing both use this walk, so they
  // see the same properties in the same order.
  for (CDLLEntityClass *pdec = en.en_pecClass->ecl_pdecDLLClass; pdec != NULL; pdec = pdec->dec_pdecBase) {
    for (INDEX i = 0; i < pdec->dec_ctProperties; i++) {
      visit(pdec->dec_aepProperties[i]);
    }
  }
}

// Bytes of a property type that is stored as plain memory; 0 for the others.
static SLONG FixedSize(ULONG ulType)
{
  // These sizes must equal the members' sizes in memory, because values are copied to and from the
  // entity byte for byte. A vector of three 4-byte floats gives 12, a 3 by 3 matrix gives 36.
  // Changing a number also changes the stored format.
  switch (ulType) {
  case CEntityProperty::EPT_ENUM: case CEntityProperty::EPT_BOOL: case CEntityProperty::EPT_FLOAT:
  case CEntityProperty::EPT_COLOR: case CEntityProperty::EPT_RANGE: case CEntityProperty::EPT_INDEX:
  case CEntityProperty::EPT_ANIMATION: case CEntityProperty::EPT_ILLUMINATIONTYPE:
  case CEntityProperty::EPT_ANGLE: case CEntityProperty::EPT_FLAGS:
    return 4;
  case CEntityProperty::EPT_FLOATAABBOX3D: case CEntityProperty::EPT_PLACEMENT3D:
    return 24;
  case CEntityProperty::EPT_FLOAT3D: case CEntityProperty::EPT_ANGLE3D:
    return 12;
  case CEntityProperty::EPT_FLOATplane3D: case CEntityProperty::EPT_FLOATQUAT3D:
    return 16;
  case CEntityProperty::EPT_FLOATMATRIX3D:
    return 36;
  default:
    return 0;
  }
}

// Walks the properties twice, first to count them and then to write them, because the count
// precedes the values in the stream.
void CEntity::WriteProperties_t(CTStream &strm)
{
  INDEX ctProperties = 0;
  ForEachProperty(*this, [&](CEntityProperty &) { ctProperties++; });
  strm.WriteID_t("PRPS");
  strm << ctProperties;
  ForEachProperty(*this, [&](CEntityProperty &ep) {
    // Packs ID and type into one word. For class id 401 and number 3 the ID is 0x19103; as a
    // string (type 5) the key is 0x01910305. ReadProperties_t takes it apart with the low 8 bits
    // as type and the rest as ID.
    strm << ULONG((ep.ep_ulID << 8) | ((ULONG)ep.ep_eptType & 0xFF));
    UBYTE *pubValue = (UBYTE *)this + ep.ep_slOffset;
    const SLONG slFixed = FixedSize(ep.ep_eptType);
    if (slFixed > 0) {
      strm.Write_t(pubValue, slFixed);
      // Leaves only the visitor for this property; the walk goes on with the next one.
      return;
    }
    switch (ep.ep_eptType) {
    case CEntityProperty::EPT_STRING:
    case CEntityProperty::EPT_FILENAMENODEP:
      strm << *(CTString *)pubValue;
      break;
    case CEntityProperty::EPT_STRINGTRANS:
      // Translatable strings carry a mark that plain strings lack, so the reader must know which
      // of the two kinds was stored.
      strm.WriteID_t("DTRS");
      strm << *(CTString *)pubValue;
      break;
    case CEntityProperty::EPT_FILENAME:
      strm << *(CTFileName *)pubValue;
      break;
    case CEntityProperty::EPT_ENTITYPTR:
      WriteEntityPointer_t(&strm, *(CEntityPointer *)pubValue);
      break;
    case CEntityProperty::EPT_MODELOBJECT:
      WriteModelObject_t(strm, *(CModelObject *)pubValue);
      break;
    case CEntityProperty::EPT_ANIMOBJECT:
      WriteAnimObject_t(strm, *(CAnimObject *)pubValue);
      break;
    case CEntityProperty::EPT_SOUNDOBJECT:
      WriteSoundObject_t(strm, *(CSoundObject *)pubValue);
      break;
    case CEntityProperty::EPT_MODELINSTANCE:
      WriteModelInstance_t(strm, *(CModelInstance *)pubValue);
      break;
    default:
      break;
    }
  });
}

// Skips a stored value of a type that no property of the class takes.
static void SkipProperty_t(CTStream &strm, ULONG ulType)
{
  const SLONG slFixed = FixedSize(ulType);
  if (slFixed > 0) {
    strm.Seek_t(slFixed, CTStream::SEEKDIR_CURRENT);
    return;
  }
  CTString strDummy;
  CTFileName fnmDummy;
  switch (ulType) {
  case CEntityProperty::EPT_ENTITYPTR:
    // The size of the single ULONG that WriteEntityPointer_t stores.
    strm.Seek_t(4, CTStream::SEEKDIR_CURRENT);
    break;
  case CEntityProperty::EPT_STRING:
  case CEntityProperty::EPT_FILENAMENODEP:
    strm >> strDummy;
    break;
  case CEntityProperty::EPT_STRINGTRANS:
    strm.ExpectID_t("DTRS");
    strm >> strDummy;
    break;
  case CEntityProperty::EPT_FILENAME:
    // Read directly and not through ReadFileName_t, so a missing file named by a dropped property
    // starts no search for a replacement and does not stop the load.
    strm >> fnmDummy;
    break;
  case CEntityProperty::EPT_MODELOBJECT:
    SkipModelObject_t(strm);
    break;
  case CEntityProperty::EPT_ANIMOBJECT:
    SkipAnimObject_t(strm);
    break;
  case CEntityProperty::EPT_SOUNDOBJECT:
    SkipSoundObject_t(strm);
    break;
  case CEntityProperty::EPT_MODELINSTANCE:
    SkipModelInstance_t(strm);
    break;
  default:
    break;
  }
}

// A named file that is missing is replaced while replacements are known; a replacement that
// comes round again, or too many of them, end the search.
static void ReadFileName_t(CTStream &strm, CTFileName &fnm)
{
  strm >> fnm;
  // An empty name is a valid value meaning no file, so it is not checked for existence.
  if (fnm == "") {
    return;
  }
  CTFileName afnmTried[ctMaxFileReplacements];
  // Each round starts with a name whose file is missing and ends with a replacement or a throw. If
  // A is replaced by B and B by A, the second round finds A among the tried names and gives up.
  for (INDEX ctTried = 0; !FileExists(fnm); ctTried++) {
    afnmTried[ctTried] = fnm;
    CTFileName fnmReplacement;
    // The bound is tested before asking, so at most 15 replacements are followed: with ctTried at
    // 15 the sum is 16 and the search ends. This also keeps ctTried inside the array.
    BOOL bReplaced = ctTried + 1 < ctMaxFileReplacements && GetReplacingFile(fnm, fnmReplacement, "All files (*.*)\0*.*\0");
    for (INDEX i = 0; bReplaced && i <= ctTried; i++) {
      bReplaced = !(afnmTried[i] == fnmReplacement);
    }
    if (!bReplaced) {
      // Names the last file in the chain, which after a replacement is not the name that was
      // stored.
      ThrowF_t(TRANS("File '%s' does not exist"), (const char *)fnm);
    }
    fnm = fnmReplacement;
    // Set for each step, so it is TRUE even if the replacement turns out to be missing and the
    // load then fails.
    _bFileReplacingApplied = TRUE;
  }
}

// Goes by what is stored, not by what the class declares. A stored property the class no longer
// has is skipped, and a declared property that is not stored keeps its present value, so classes
// can gain and lose properties without breaking older worlds.
void CEntity::ReadProperties_t(CTStream &strm)
{
  strm.ExpectID_t("PRPS");
  INDEX ctProperties;
  strm >> ctProperties;
  for (INDEX iProperty = 0; iProperty < ctProperties; iProperty++) {
    ULONG ulKey;
    strm >> ulKey;
    const ULONG ulType = ulKey & 0xFF;
    const ULONG ulID = ulKey >> 8;
    CEntityProperty *pep = en_pecClass != NULL ? PropertyForTypeAndID(ulType, ulID) : NULL;
    BOOL bPlainIntoTrans = FALSE;
    // A property that was a plain string when stored may since have become translatable. The ID is
    // then tried once more under the new type, and the flag remembers that the stored value has
    // the old form.
    if (pep == NULL && en_pecClass != NULL && ulType == CEntityProperty::EPT_STRING) {
      pep = PropertyForTypeAndID(CEntityProperty::EPT_STRINGTRANS, ulID);
      bPlainIntoTrans = pep != NULL;
    }
    if (pep == NULL) {
      SkipProperty_t(strm, ulType);
      continue;
    }
    UBYTE *pubValue = (UBYTE *)this + pep->ep_slOffset;
    const SLONG slFixed = FixedSize(pep->ep_eptType);
    if (slFixed > 0) {
      // Overwrites the member in place with raw bytes; the offset comes from the class's table and
      // must fit this very object.
      strm.Read_t(pubValue, slFixed);
      continue;
    }
    switch (pep->ep_eptType) {
    case CEntityProperty::EPT_STRING:
    case CEntityProperty::EPT_FILENAMENODEP:
      strm >> *(CTString *)pubValue;
      break;
    case CEntityProperty::EPT_STRINGTRANS:
      // A value stored as a plain string has no "DTRS" mark, and expecting one would fail on the
      // text itself.
      if (!bPlainIntoTrans) {
        strm.ExpectID_t("DTRS");
      }
      strm >> *(CTString *)pubValue;
      break;
    case CEntityProperty::EPT_FILENAME:
      // Unlike the other text properties, this one must name an existing file or be empty,
      // otherwise the load ends with a throw.
      ReadFileName_t(strm, *(CTFileName *)pubValue);
      break;
    case CEntityProperty::EPT_ENTITYPTR:
      ReadEntityPointer_t(&strm, *(CEntityPointer *)pubValue);
      break;
    case CEntityProperty::EPT_MODELOBJECT:
      ReadModelObject_t(strm, *(CModelObject *)pubValue);
      break;
    case CEntityProperty::EPT_ANIMOBJECT:
      ReadAnimObject_t(strm, *(CAnimObject *)pubValue);
      break;
    case CEntityProperty::EPT_SOUNDOBJECT:
      ReadSoundObject_t(strm, *(CSoundObject *)pubValue);
      ((CSoundObject *)pubValue)->SetOwner(this);
      break;
    case CEntityProperty::EPT_MODELINSTANCE:
      ReadModelInstance_t(strm, *(CModelInstance *)pubValue);
      break;
    default:
      break;
    }
  }
}

void CEntity::WriteEntityPointer_t(CTStream *postr, CEntityPointer pen)
{
  *postr << (pen != NULL ? pen->en_ulID : (ULONG)0xFFFFFFFFUL);
}

// The number is looked up immediately, so the entities referred to must be in the world before
// properties are read. Assigning to the counted pointer takes a reference to the entity found and
// releases the one held before.
void CEntity::ReadEntityPointer_t(CTStream *pistr, CEntityPointer &pen)
{
  ULONG ulStored;
  *pistr >> ulStored;
  pen = EntityFromStored(en_pwoWorld, ulStored);
}

/*----------------------------------------------------------------- synchronisation check */

// Flags that differ between machines without the game differing.
static const ULONG ulUnsyncedFlags = 0x900B1UL;

static ULONG FloatBits(FLOAT f)
{
  // Copies the bits unchanged, so 1.0 gives 0x3F800000; a cast would convert the number to 1
  // instead.
  ULONG ul;
  memcpy(&ul, &f, sizeof(ul));
  return ul;
}

// Adds this entity's state to a running CRC. The values must go in the same order on each machine,
// and all must use the same iExtensiveSyncCheck, since the two levels feed different data.
void CEntity::ChecksumForSync(ULONG &ulCRC, INDEX iExtensiveSyncCheck)
{
  if (iExtensiveSyncCheck > 0) {
    CRC_AddLONG(ulCRC, en_ulFlags & ~ulUnsyncedFlags);
    CRC_AddLONG(ulCRC, en_ulPhysicsFlags);
    CRC_AddLONG(ulCRC, en_ulCollisionFlags);
    // With the reference count included, a reference held on one machine but not on another shows
    // up as a difference.
    CRC_AddLONG(ulCRC, (ULONG)en_ctReferences);
    CRC_AddLONG(ulCRC, (ULONG)en_RenderType);
    CRC_AddLONG(ulCRC, en_ulID);
    CRC_AddFLOAT(ulCRC, en_fSpatialClassificationRadius);
    for (INDEX i = 1; i <= 3; i++) {
      CRC_AddFLOAT(ulCRC, en_plPlacement.pl_vPosition(i));
    }
    for (INDEX i = 1; i <= 3; i++) {
      CRC_AddFLOAT(ulCRC, en_plPlacement.pl_aOrientation(i));
    }
    // Taken as raw bytes, so even a difference in the last bit of one element changes the CRC.
    const UBYTE *pubRotation = (const UBYTE *)&en_mRotation;
    for (size_t i = 0; i < sizeof(en_mRotation); i++) {
      CRC_AddBYTE(ulCRC, pubRotation[i]);
    }
  } else {
    CRC_AddLONG(ulCRC, (ULONG)en_RenderType);
    // whole units only: machines may differ in the last bits of a position
    for (INDEX i = 1; i <= 3; i++) {
      // Truncating first leaves FloatToInt a whole number, so its way of rounding cannot matter:
      // 12.75 becomes 12 and -3.9 becomes -3.
      CRC_AddLONG(ulCRC, (ULONG)FloatToInt(std::trunc(en_plPlacement.pl_vPosition(i))));
    }
  }
}

// Writes as text the state that ChecksumForSync sums up, plus class, name and collision data, so
// that dumps from two machines can be compared line by line. A level below 1 ends after the
// placement.
void CEntity::DumpSync_t(CTStream &strm, INDEX iExtensiveSyncCheck)
{
  // 0 is printed for an entity outside the container as well as for the first one in it, so the
  // number alone does not prove membership.
  INDEX iInAll = 0, iLive = 0;
  // the test programs dump entities made outside a world and without a class
  if (en_pwoWorld != NULL) {
    if (en_pwoWorld->wo_cenAllEntities.IsMember(this)) {
      iInAll = en_pwoWorld->wo_cenAllEntities.Index(this);
    }
    if (en_pwoWorld->wo_cenEntities.IsMember(this)) {
      iLive = en_pwoWorld->wo_cenEntities.Index(this);
    }
  }
  strm.FPrintF_t("\n---- #%05d ($%05d)----------------\n", iInAll, iLive);
  // A deleted entity can still be dumped, since it exists as long as something holds a reference
  // to it.
  if (en_ulFlags & ENF_DELETED) {
    strm.FPrintF_t("*** DELETED ***\n");
  }
  strm.FPrintF_t("class: '%s'\n", en_pecClass != NULL ? en_pecClass->ecl_pdecDLLClass->dec_strName : "");
  strm.FPrintF_t("name: '%s'\n", (const char *)GetName());
  if (iExtensiveSyncCheck > 0) {
    // Masked like the CRC, so the dump does not show flag differences that the check itself
    // ignores.
    strm.FPrintF_t("en_ulFlags:          0x%08X\n", en_ulFlags & ~ulUnsyncedFlags);
    strm.FPrintF_t("en_ulPhysicsFlags:   0x%08X\n", en_ulPhysicsFlags);
    strm.FPrintF_t("en_ulCollisionFlags: 0x%08X\n", en_ulCollisionFlags);
    strm.FPrintF_t("en_ctReferences: %d\n", en_ctReferences);
  }
  strm.FPrintF_t("en_RenderType: %d\n", (INDEX)en_RenderType);
  strm.FPrintF_t("en_ulID: 0x%08x\n", en_ulID);
  if (iExtensiveSyncCheck > 0) {
    strm.FPrintF_t("en_fSpatialClassificationRadius: %g(%08x)\n", en_fSpatialClassificationRadius,
                   FloatBits(en_fSpatialClassificationRadius));
  }
  const FLOAT3D &v = en_plPlacement.pl_vPosition;
  const ANGLE3D &a = en_plPlacement.pl_aOrientation;
  strm.FPrintF_t("placement: %g,%g,%g : %g,%g,%g\n", v(1), v(2), v(3), a(1), a(2), a(3));
  if (iExtensiveSyncCheck < 1) {
    return;
  }
  // The same six numbers as bit patterns: %g prints about six digits, so values that differ only
  // in their last bits look equal in the line above.
  strm.FPrintF_t("placement raw:\n %08X %08X %08X\n %08X %08X %08X\n", FloatBits(v(1)), FloatBits(v(2)),
                 FloatBits(v(3)), FloatBits(a(1)), FloatBits(a(2)), FloatBits(a(3)));
  const FLOATmatrix3D &m = en_mRotation;
  strm.FPrintF_t("matrix:\n %g %g %g\n %g %g %g\n %g %g %g\n", m(1, 1), m(1, 2), m(1, 3), m(2, 1), m(2, 2),
                 m(2, 3), m(3, 1), m(3, 2), m(3, 3));
  strm.FPrintF_t("matrix raw:\n %08X %08X %08X\n %08X %08X %08X\n %08X %08X %08X\n", FloatBits(m(1, 1)),
                 FloatBits(m(1, 2)), FloatBits(m(1, 3)), FloatBits(m(2, 1)), FloatBits(m(2, 2)), FloatBits(m(2, 3)),
                 FloatBits(m(3, 1)), FloatBits(m(3, 2)), FloatBits(m(3, 3)));
  // Tested before the info is dereferenced. Read_t leaves the pointer NULL, so an entity just
  // loaded can end here.
  if (en_pciCollisionInfo == NULL) {
    strm.FPrintF_t("Collision info NULL\n");
    return;
  }
  // For brushes the dump stops at this line and prints none of the heights, handles or box below.
  if (en_RenderType == RT_BRUSH || en_RenderType == RT_FIELDBRUSH) {
    strm.FPrintF_t("Collision info: Brush entity\n");
    return;
  }
  CCollisionInfo &ci = *en_pciCollisionInfo;
  strm.FPrintF_t("Collision info:\n");
  strm.FPrintF_t("Min height, Max height: %g, %g\n", ci.ci_fMinHeight, ci.ci_fMaxHeight);
  strm.FPrintF_t("Handle Y, Handle R: %g, %g\n", ci.ci_fHandleY, ci.ci_fHandleR);
  // The box corners are printed as decimals and as bits, for the same reason as the placement.
  const FLOAT3D &vMin = ci.ci_boxCurrent.Min();
  const FLOAT3D &vMax = ci.ci_boxCurrent.Max();
  strm.FPrintF_t("en_pciCollisionInfo->ci_boxCurrent.Min():  %g,%g,%g %08x,%08x,%08x\n", vMin(1), vMin(2), vMin(3),
                 FloatBits(vMin(1)), FloatBits(vMin(2)), FloatBits(vMin(3)));
  strm.FPrintF_t("en_pciCollisionInfo->ci_boxCurrent.Max():  %g,%g,%g %08x,%08x,%08x\n", vMax(1), vMax(2), vMax(3),
                 FloatBits(vMax(1)), FloatBits(vMax(2)), FloatBits(vMax(3)));
  strm.FPrintF_t("en_pciCollisionInfo->ci_ulFlags:  %08x\n", ci.ci_ulFlags);
}
