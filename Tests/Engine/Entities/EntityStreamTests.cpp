/*
 * Checks how entities go to and from streams, including damaged and older data. Written turns an
 * entity into bytes; the tests cut or patch those bytes, or build a block by hand with Bytes, and
 * feed them to another entity through ReadInto or ReadEntity, which return the thrown message or
 * an empty string. Several tests patch fixed offsets, so a change to the entity chunk's layout
 * must be carried into them. The global _bReadEntitiesByID decides whether a stored entity number
 * is an ID or an index, and is set before each test.
 */
#include "../Brushes/RoomTestSupport.h"

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/ReplaceFile.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Ska/ModelInstance.h>

#include <string>
#include <vector>

namespace {

using enttest::Create;
using enttest::Property;
using streamtest::MemoryStreamData;
using streamtest::Thrown;

// Bytes of a stream, put together field by field.
class Bytes {
public:
  std::string b_str;
  // Takes exactly four characters and no terminator. Like the other methods it returns the object
  // itself, so that a block can be written as one chain.
  Bytes &ID(const char *strID) { b_str.append(strID, 4); return *this; }
  // Goes through WriteLE32 so that the bytes are little-endian whatever the host's own order.
  Bytes &L(ULONG ul) { UBYTE aub[4]; WriteLE32(aub, ul); b_str.append((const char *)aub, 4); return *this; }
  // The length comes first and no terminator follows, so an empty string is just four zero bytes.
  Bytes &Str(const std::string &str) { L((ULONG)str.size()); b_str += str; return *this; }
  Bytes &Raw(const std::string &str) { b_str += str; return *this; }
};

// A key of the property block: id and type.
ULONG Key(ULONG ulClass, ULONG ulNumber, ULONG ulType)
{
  // Number and type take 8 bits each, so neither may pass 255 or it would run into the field
  // above. Key(302, 1, 7) is ((77312 + 1) << 8) | 7, or 19792135.
  return (((ulClass << 8) + ulNumber) << 8) | ulType;
}

// Class numbers as they stand in the property ids of these two classes; they must follow the class
// definitions, or the blocks would name properties the classes lack.
const ULONG ulHolder = 302, ulEverything = 306;

std::string Written(CEntity *pen)
{
  CTMemoryStream strm;
  pen->Write_t(&strm);
  return MemoryStreamData(strm);
}

// Takes the reading method as a pointer to member, so that a test can read a property block alone,
// without the entity chunk around it. The stream works on strData's own bytes and ends before the
// call returns.
std::string ReadInto(CEntity *pen, const std::string &strData, void (CEntity::*pRead)(CTStream &))
{
  CTMemoryStream strm((void *)strData.data(), (SLONG)strData.size(), CTStream::OPENMODE_READ);
  return Thrown([&] { (pen->*pRead)(strm); });
}

std::string ReadEntity(CEntity *pen, const std::string &strData)
{
  CTMemoryStream strm((void *)strData.data(), (SLONG)strData.size(), CTStream::OPENMODE_READ);
  return Thrown([&] { pen->Read_t(&strm); });
}

class EntityStreamTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    enttest::StartEntityParts();
    // The flag is global and PropertyEntries switches it, so it is set again here to keep one test
    // from deciding how the next one reads.
    _bReadEntitiesByID = TRUE;
  }
  CWorld m_wo;
};

TEST_F(EntityStreamTest, PropertyEntries)
{
  // the holders 1 to 4; holder 1 reads the blocks
  std::vector<CEntity *> apen;
  for (INDEX i = 0; i < 4; i++) {
    apen.push_back(Create(m_wo, "Holder"));
  }
  // the fourth by index is the one with ID 4; ID 3 is the third
  const ULONG ulTarget = Key(ulHolder, 1, 7), ulStarts = Key(ulHolder, 2, 9);
  // Before each case Target is apen[1] and Starts is 0, so an iTarget of 1 with a ctStarts of 0
  // means nothing was touched. Where an entry is skipped, the Starts entry behind it shows that
  // the skip had the right length: one byte off and its key would not be recognised.
  struct Case {
    const char *strCase;
    std::string strBlock;
    BOOL bByID;
    INDEX iTarget;   // index into apen, -1 for NULL
    INDEX ctStarts;
  } acase[] = {
    {"no entries", Bytes().ID("PRPS").L(0).b_str, TRUE, 1, 0},
    {"unknown placement skipped by 24 bytes", Bytes().ID("PRPS").L(2).L(Key(ulHolder, 9, 18)).Raw(std::string(24, 'x')).L(ulStarts).L(5).b_str, TRUE, 1, 5},
    {"a known id with another type is skipped", Bytes().ID("PRPS").L(1).L(Key(ulHolder, 2, 3)).L(0x40000000).b_str, TRUE, 1, 0},
    {"-1 releases the old target", Bytes().ID("PRPS").L(1).L(ulTarget).L(0xFFFFFFFF).b_str, TRUE, -1, 0},
    {"3 by ID", Bytes().ID("PRPS").L(1).L(ulTarget).L(3).b_str, TRUE, 2, 0},
    {"3 by index", Bytes().ID("PRPS").L(1).L(ulTarget).L(3).b_str, FALSE, 3, 0},
    {"an ID that names no entity", Bytes().ID("PRPS").L(1).L(ulTarget).L(77).b_str, TRUE, -1, 0},
    {"an index past the entities", Bytes().ID("PRPS").L(1).L(ulTarget).L(4).b_str, FALSE, -1, 0},
    {"type 0 and types past 26 skip nothing", Bytes().ID("PRPS").L(3).L(Key(ulHolder, 7, 0)).L(Key(ulHolder, 8, 27)).L(ulStarts).L(6).b_str, TRUE, 1, 6},
  };
  for (const Case &c : acase) {
    CEntity *pen = apen[0];
    // Earlier cases leave their values behind, so both properties are set again.
    Property<CEntityPointer>(pen, "Target") = apen[1];
    Property<INDEX>(pen, "Starts") = 0;
    // Taken after Target is set, so it includes the reference held by that property.
    const INDEX ctReferences = apen[1]->en_ctReferences;
    _bReadEntitiesByID = c.bByID;
    EXPECT_EQ(ReadInto(pen, c.strBlock, &CEntity::ReadProperties_t), "") << c.strCase;
    CEntity *penExpected = c.iTarget < 0 ? NULL : apen[c.iTarget];
    EXPECT_EQ((CEntity *)Property<CEntityPointer>(pen, "Target"), penExpected) << c.strCase;
    EXPECT_EQ(Property<INDEX>(pen, "Starts"), c.ctStarts) << c.strCase;
    // Replacing the target must release the old one; a pointer overwritten as raw bytes would
    // leave the count too high.
    if (penExpected != apen[1]) {
      EXPECT_EQ(apen[1]->en_ctReferences, ctReferences - 1) << c.strCase;
    }
  }
}

TEST_F(EntityStreamTest, StringsIntoTranslatableStrings)
{
  CEntity *pen = Create(m_wo, "Everything");
  // The id without a type, because the blocks below store the same property under two types: 5 for
  // a plain string and 22 for a translatable one.
  const ULONG ulTrans = (ulEverything << 8) + 4;
  // stored as a plain string: no "DTRS"; stored translatable: with it
  EXPECT_EQ(ReadInto(pen, Bytes().ID("PRPS").L(1).L((ulTrans << 8) | 5).Str("plain").b_str, &CEntity::ReadProperties_t), "");
  EXPECT_EQ(Property<CTString>(pen, "Translated"), CTString("plain"));
  EXPECT_EQ(ReadInto(pen, Bytes().ID("PRPS").L(1).L((ulTrans << 8) | 22).ID("DTRS").Str("marked").b_str, &CEntity::ReadProperties_t), "");
  EXPECT_EQ(Property<CTString>(pen, "Translated"), CTString("marked"));
  // a translatable string without its mark is damaged
  EXPECT_NE(ReadInto(pen, Bytes().ID("PRPS").L(1).L((ulTrans << 8) | 22).Str("x").b_str, &CEntity::ReadProperties_t), "");
}

TEST_F(EntityStreamTest, ModelInstancePropertiesAreReadOrSkipped)
{
  CEntity *pen = Create(m_wo, "Everything");
  CModelInstance *pmi = CreateModelInstance("Stored");
  pmi->AddColisionBox("Stand", FLOAT3D(-1, 0, -1), FLOAT3D(1, 2, 1));
  pmi->AddChild(CreateModelInstance("Child"), 5);
  CTMemoryStream strmInstance;
  WriteModelInstance_t(strmInstance, *pmi);
  const std::string strInstance = MemoryStreamData(strmInstance);
  // From here on just the bytes in strInstance remain, so what is read below cannot come from the
  // original objects.
  DeleteModelInstance(pmi);
  // one the class lacks, skipped whole, then the class's own
  const std::string strBlock = Bytes().ID("PRPS").L(2).L(Key(ulEverything, 99, 26)).Raw(strInstance)
                                   .L(Key(ulEverything, 14, 26)).Raw(strInstance).b_str;
  // The second entry is reached only if the skip passes over the whole first instance, its
  // collision box and child included.
  EXPECT_EQ(ReadInto(pen, strBlock, &CEntity::ReadProperties_t), "");
  CModelInstance &miRead = Property<CModelInstance>(pen, "Skeletal model");
  EXPECT_EQ(miRead.GetName(), CTString("Stored"));
  EXPECT_EQ(miRead.mi_aColisionBoxes.Count(), 1);
  // Stops the test here if the child is missing, since the next line indexes it.
  ASSERT_EQ(miRead.mi_aChildren.Count(), 1);
  EXPECT_EQ(miRead.mi_aChildren[0].GetName(), CTString("Child"));
  // a form that is neither is refused, naming the stream
  EXPECT_EQ(ReadInto(pen, Bytes().ID("PRPS").L(1).L(Key(ulEverything, 14, 26)).ID("MI02").b_str,
                     &CEntity::ReadProperties_t).rfind("Unknown model instance format (", 0), 0u);
}

TEST_F(EntityStreamTest, MissingFilesAreReplacedUntilTheReplacementsRunOut)
{
  CEntity *pen = Create(m_wo, "Everything");
  // The one file that exists. The rows below map a name to its replacement, and a replacement can
  // itself be replaced: Gone leads to AlsoGone, which leads to There.
  restest::WriteInstallFile("Data/ZTest/There.txt", "x");
  restest::WriteInstallFile("Data/BaseForReplacingFiles.txt",
                            "\"Data\\ZTest\\Gone.txt\" \"Data\\ZTest\\AlsoGone.txt\"\n"
                            "\"Data\\ZTest\\AlsoGone.txt\" \"Data\\ZTest\\There.txt\"\n"
                            "\"Data\\ZTest\\Cycle1.txt\" \"Data\\ZTest\\Cycle2.txt\"\n"
                            "\"Data\\ZTest\\Cycle2.txt\" \"Data\\ZTest\\Cycle1.txt\"\n"
                            "\"Data\\ZTest\\Lost.txt\" \"Data\\ZTest\\LostToo.txt\"\n");
  // The switch is global, so its value is kept and put back at the end of the test.
  const INDEX bUseBaseOld = wed_bUseBaseForReplacement;
  wed_bUseBaseForReplacement = 1;
  const ULONG ulFile = Key(ulEverything, 5, 8);
  auto block = [&](const char *strName) {
    CTMemoryStream strm;
    strm.WriteID_t("PRPS");
    strm << (INDEX)1 << ulFile << streamtest::Fnm(strName);
    return MemoryStreamData(strm);
  };
  // Cleared first, so that finding it TRUE afterwards proves that this read replaced a file.
  _bFileReplacingApplied = FALSE;
  EXPECT_EQ(ReadInto(pen, block("Data/ZTest/Gone.txt"), &CEntity::ReadProperties_t), "");
  EXPECT_EQ(Property<CTFileName>(pen, "File"), streamtest::Fnm("Data/ZTest/There.txt"));
  EXPECT_TRUE(_bFileReplacingApplied);
  // the message names the last name tried: the replacement that is missing as well
  EXPECT_EQ(ReadInto(pen, block("Data/ZTest/Lost.txt"), &CEntity::ReadProperties_t),
            "File 'Data/ZTest/LostToo.txt' does not exist");
  // Cycle2's replacement is Cycle1 again. The search must give up there with an error instead of
  // going round for ever.
  EXPECT_EQ(ReadInto(pen, block("Data/ZTest/Cycle1.txt"), &CEntity::ReadProperties_t),
            "File 'Data/ZTest/Cycle2.txt' does not exist");
  EXPECT_EQ(ReadInto(pen, block("Data/ZTest/Nowhere.txt"), &CEntity::ReadProperties_t),
            "File 'Data/ZTest/Nowhere.txt' does not exist");
  EXPECT_EQ(ReadInto(pen, block(""), &CEntity::ReadProperties_t), "");
  wed_bUseBaseForReplacement = bUseBaseOld;
}

TEST_F(EntityStreamTest, OlderEntityChunks)
{
  CEntity *pen = Create(m_wo, "Holder");
  // Different values in each field, so that a reader taking fields in the wrong order is noticed.
  pen->en_ulPhysicsFlags = 0x11;
  pen->en_ulCollisionFlags = 0x22;
  pen->en_ulSpawnFlags = 0x33;
  // Of these flags only ENF_ALIVE is expected after reading; the other three must not survive the
  // trip.
  pen->en_ulFlags = ENF_SELECTED | ENF_ATREST | ENF_SHADINGVALID | ENF_ALIVE;
  pen->en_mRotation(1, 2) = 0.5f;
  const std::string strENT4 = Written(pen);
  ASSERT_EQ(strENT4.substr(0, 4), "ENT4");
  // The tag and eight more bytes fill the first 12. Then come five 32-bit fields up to 32 and nine
  // rotation floats up to 68. The older forms are pieced together from these parts, so just their
  // layout differs, not their values.
  const std::string strFields = strENT4.substr(12, 20), strRotation = strENT4.substr(32, 36), strRest = strENT4.substr(68);
  // the render type, physics and collision flags, then the spawn flags and the flags
  const std::string strNoSpawn = strFields.substr(0, 12) + strFields.substr(16, 4);
  // What a form does not store gets a fallback: without spawn flags all bits are set, 0xFFFFFFFF,
  // and without a rotation the element (1, 2) is 0.
  struct Case {
    const char *strCase;
    std::string strData;
    ULONG ulSpawnFlags;
    FLOAT fRotation;
  } acase[] = {
    {"ENT4", strENT4, 0x33, 0.5f},
    {"ENT3", "ENT3" + strFields + strRotation + strRest, 0x33, 0.5f},
    {"ENT2", "ENT2" + strFields + strRest, 0x33, 0.0f},
    {"no header", strNoSpawn + strRest, 0xFFFFFFFF, 0.0f},
  };
  for (const Case &c : acase) {
    // A new entity for each case, so that no value can be left over from the form read before.
    CEntity *penRead = Create(m_wo, "Holder");
    ASSERT_EQ(ReadEntity(penRead, c.strData), "") << c.strCase;
    EXPECT_EQ(penRead->en_ulPhysicsFlags, 0x11u) << c.strCase;
    EXPECT_EQ(penRead->en_ulCollisionFlags, 0x22u) << c.strCase;
    EXPECT_EQ(penRead->en_ulSpawnFlags, c.ulSpawnFlags) << c.strCase;
    EXPECT_EQ(penRead->en_ulFlags, (ULONG)ENF_ALIVE) << c.strCase;
    EXPECT_EQ(penRead->en_mRotation(1, 2), c.fRotation) << c.strCase;
    EXPECT_EQ(penRead->en_penParent, nullptr) << c.strCase;
  }
}

TEST_F(EntityStreamTest, ParentsAndPredictability)
{
  CEntity *penParent = Create(m_wo, "Holder");
  CEntity *pen = Create(m_wo, "Holder");
  EXPECT_EQ(Written(pen).find("PART"), std::string::npos);
  pen->SetParent(penParent);
  pen->en_ulFlags |= ENF_PREDICTABLE;
  std::string strData = Written(pen);
  const size_t iPart = strData.find("PART");
  ASSERT_NE(iPart, std::string::npos);

  CEntity *penRead = Create(m_wo, "Holder");
  ASSERT_EQ(ReadEntity(penRead, strData), "");
  EXPECT_EQ(penRead->en_penParent, penParent);
  EXPECT_EQ(penRead->en_ulFlags & ENF_PREDICTABLE, ENF_PREDICTABLE);
  INDEX ctPredictable = 0;
  // Counted by hand because IsMember would not show an entity that was added twice.
  for (INDEX i = 0; i < m_wo.wo_cenPredictable.Count(); i++) {
    ctPredictable += m_wo.wo_cenPredictable.Pointer(i) == penRead;
  }
  EXPECT_EQ(ctPredictable, 1);

  // a parent that names no entity gives none; a predictor is not predictable
  WriteLE32((UBYTE *)&strData[iPart + 4], 99);
  // The flags are the fifth 32-bit field after the first 12 bytes: 12 + 4 * 4 = 28.
  const size_t iFlags = 28;
  // ENF_PREDICTABLE is still set in the data, so the reader itself has to drop it when it meets
  // ENF_PREDICTOR.
  WriteLE32((UBYTE *)&strData[iFlags], ReadLE32((const UBYTE *)&strData[iFlags]) | ENF_PREDICTOR);
  CEntity *penOrphan = Create(m_wo, "Holder");
  ASSERT_EQ(ReadEntity(penOrphan, strData), "");
  EXPECT_EQ(penOrphan->en_penParent, nullptr);
  EXPECT_EQ(penOrphan->en_ulFlags & ENF_PREDICTABLE, 0u);
  EXPECT_FALSE(m_wo.wo_cenPredictable.IsMember(penOrphan));

  // a stored mark of a predicted entity is dropped: its predictor is not there
  WriteLE32((UBYTE *)&strData[iFlags], ReadLE32((const UBYTE *)&strData[iFlags]) | ENF_PREDICTED);
  CEntity *penMarked = Create(m_wo, "Holder");
  ASSERT_EQ(ReadEntity(penMarked, strData), "");
  EXPECT_EQ(penMarked->en_ulFlags & ENF_PREDICTED, 0u);
}

TEST_F(EntityStreamTest, BrushesAreTakenOnceAndOnlyFromTheArchive)
{
  CEntity *penRoom = Create(m_wo, "Room");
  roomtest::AttachBrush(penRoom);
  const std::string strData = Written(penRoom);
  // a brush that is not in the archive is written as the first, with a warning
  CBrush3D brLoose;
  CBrush3D *pbrKept = penRoom->en_pbrBrush;
  // Swapped in just for one write. It must be taken out again below, because brLoose ends with
  // this function while the entity lives on in m_wo.
  penRoom->en_pbrBrush = &brLoose;
  // Offset 68, right after the rotation, is where the brush's index stands.
  EXPECT_EQ(ReadLE32((const UBYTE *)&Written(penRoom)[68]), 0u);
  penRoom->en_pbrBrush = pbrKept;

  // the brush is taken already: the reader gets none
  CEntity *penSecond = Create(m_wo, "Room");
  // A taken brush is no error: the read succeeds and the entity ends up with RT_NONE, while the
  // first owner keeps its brush.
  ASSERT_EQ(ReadEntity(penSecond, strData), "");
  EXPECT_EQ(penSecond->en_RenderType, CEntity::RT_NONE);
  EXPECT_EQ(pbrKept->br_penEntity, penRoom);

  std::string strOutside = strData;
  // An index outside the archive is refused with a message, unlike a brush that is merely taken.
  WriteLE32((UBYTE *)&strOutside[68], 5);
  CEntity *penThird = Create(m_wo, "Room");
  EXPECT_EQ(ReadEntity(penThird, strOutside), "Invalid brush index 5 in entity " + std::to_string(penThird->en_ulID));
}

TEST_F(EntityStreamTest, SyncChecksumsCountWholeUnitsUnlessExtensive)
{
  CEntity *pen = Create(m_wo, "Holder");
  // Starts from a CRC of 0 at every call and changes just the x position, so two results differ
  // only through fX and iLevel.
  auto checksum = [&](FLOAT fX, INDEX iLevel) {
    pen->en_plPlacement.pl_vPosition(1) = fX;
    ULONG ulCRC = 0;
    pen->ChecksumForSync(ulCRC, iLevel);
    return ulCRC;
  };
  // Both pairs agree once the fraction is cut off toward zero: 1.9 and 1.2 give 1, -0.5 and 0.5
  // give 0. Rounding to nearest would split the first pair, rounding down the second.
  const FLOAT afPairs[][2] = {{1.9f, 1.2f}, {-0.5f, 0.5f}};
  for (const auto &af : afPairs) {
    EXPECT_EQ(checksum(af[0], 0), checksum(af[1], 0)) << af[0];
    EXPECT_NE(checksum(af[0], 1), checksum(af[1], 1)) << af[0];
  }
  EXPECT_NE(checksum(1.0f, 0), checksum(2.0f, 0));

  CTMemoryStream strm;
  pen->en_plPlacement = CPlacement3D(FLOAT3D(1.5f, 2, 3), ANGLE3D(90, 0, 0));
  pen->DumpSync_t(strm, 0);
  // The dump shows 1.5 in full even at level 0, where the checksum cuts fractions. The health is
  // followed by its bits in hex, and the ID is 1 because this is the world's first entity.
  EXPECT_EQ(MemoryStreamData(strm), "\r\n---- #00000 ($00000)----------------\r\nclass: 'ZHolder'\r\nname: ''\r\n"
                                    "en_RenderType: 2\r\nen_ulID: 0x00000001\r\nplacement: 1.5,2,3 : 90,0,0\r\n"
                                    "en_fHealth:    0(00000000)\r\n");
}

}  // namespace
