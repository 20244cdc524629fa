// Resource objects in entity streams: texture, animation, model and sound objects written and
// read back, replacements of missing files from the replacement list, skipping, and damaged
// model streams.

#include "ResourceTestSupport.h"
#include "../Sound/WaveBuilder.h"

#include <Engine/Base/ReplaceFile.h>
#include <Engine/Base/Shell.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/Sound/SoundData.h>

#include <gtest/gtest.h>

// This file's names, apart from those of the files compiled with it.
namespace replacefiletests {

using namespace restest;
using streamtest::Fnm;
using streamtest::Thrown;

namespace {

const INDEX SENTINEL = 0x5E5E5E5E;
// Storage behind the shell symbol declared in SetUp. The shell outlives each test, so this has to
// be a global and not a member of the fixture.
INDEX _bUseGenericTextureReplacement = 0;

// Gives each test an empty replacement list, a fixed set of textures on disk, and helpers that
// write an object to memory and read it back.
class ReplaceFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    StartEngineParts();
    // The shell is made once and kept for the rest of the process, so the symbol is declared only
    // that one time.
    if (_pShell == NULL) {
      _pShell = new CShell;
      _pShell->Initialize();
      _pShell->DeclareSymbol("user INDEX wed_bUseGenericTextureReplacement;", &_bUseGenericTextureReplacement);
    }
    _bUseGenericTextureReplacement = 0;
    wed_bUseBaseForReplacement = 1;
    WriteInstallFile("Data/BaseForReplacingFiles.txt", "");
    for (const char *strTex : {"Textures/A.tex", "Textures/B.tex", "Textures/C.tex", "Textures/Editor/Default.tex"}) {
      // Two animations per texture, so that animation 1 is valid and can be told from the default
      // 0.
      WriteInstallFile(strTex, TextureBytes({{"T", 0.1f, {0, 1}}, {"U", 0.1f, {2}}}));
    }
  }
  // The test's own objects are destroyed before this runs, so the stocks can drop the data they
  // used. Otherwise a later test that rewrites a file under the same name would get the old data
  // from the stock.
  void TearDown() override {
    wed_bUseBaseForReplacement = 0;
    _pTextureStock->FreeUnused();
    _pModelStock->FreeUnused();
    _pAnimStock->FreeUnused();
    _pSoundStock->FreeUnused();
  }
  // A stream holding what the writer wrote, then the sentinel.
  template<class F>
  std::string Written(F fWrite) {
    CTMemoryStream strm;
    fWrite(strm);
    strm << SENTINEL;
    return MemoryStreamData(strm);
  }
  // Reads with the given function and then expects the sentinel. A reader or skipper that takes
  // too few or too many bytes fails here, even if the object itself looks right.
  template<class F>
  void ReadAll_t(const std::string &str, F fRead) {
    CTMemoryStream strm((void *)str.data(), (SLONG)str.size(), CTStream::OPENMODE_READ);
    fRead(strm);
    INDEX iSentinel = 0;
    strm >> iSentinel;
    EXPECT_EQ(iSentinel, SENTINEL) << "the reader did not end where the writer did";
  }
  std::string TextureStream(const char *strFile) {
    CTextureObject to;
    to.SetData_t(Fnm(strFile));
    // A state other than the default, so that a reader which loses the animation is noticed.
    to.PlayAnim(1, APF_LOOPING);
    return Written([&](CTStream &strm) { WriteTextureObject_t(strm, to); });
  }
};

// An unbound object gives an empty string, so callers can compare names without testing for null
// first.
const char *Name(CAnimObject &ao)
{
  return ao.GetData() == NULL ? "" : (const char *)ao.GetData()->GetName();
}

}  // namespace

TEST_F(ReplaceFileTest, TextureAndAnimationObjectsRoundTrip)
{
  const std::string strTex = TextureStream("Textures/A.tex");
  CTextureObject to;
  ReadAll_t(strTex, [&](CTStream &strm) { ReadTextureObject_t(strm, to); });
  EXPECT_STREQ(Name(to), "Textures/A.tex");
  EXPECT_EQ(to.GetAnim(), 1);
  // Skipping must consume exactly the bytes that reading does, though it has no object to fill.
  ReadAll_t(strTex, [&](CTStream &strm) { SkipTextureObject_t(strm); });

  WriteInstallFile("Anims/Door.ani", AdatBytes({{"OPEN", 0.1f, {0}}}));
  CAnimObject ao;
  ao.SetData_t(Fnm("Anims/Door.ani"));
  const std::string strAnim = Written([&](CTStream &strm) { WriteAnimObject_t(strm, ao); });
  CAnimObject aoRead;
  ReadAll_t(strAnim, [&](CTStream &strm) { ReadAnimObject_t(strm, aoRead); });
  EXPECT_STREQ(Name(aoRead), "Anims/Door.ani");
  ReadAll_t(strAnim, [&](CTStream &strm) { SkipAnimObject_t(strm); });

  // unbound objects go out with the empty name and come back unbound
  CTextureObject toEmpty;
  const std::string strEmpty = Written([&](CTStream &strm) { WriteTextureObject_t(strm, toEmpty); });
  CTextureObject toRead;
  // Bound beforehand, so the null below shows that reading the empty name really releases the old
  // texture.
  toRead.SetData_t(Fnm("Textures/B.tex"));
  ReadAll_t(strEmpty, [&](CTStream &strm) { ReadTextureObject_t(strm, toRead); });
  EXPECT_EQ(toRead.GetData(), nullptr);
}

TEST_F(ReplaceFileTest, MissingFilesAreReplacedFromTheList)
{
  WriteInstallFile("Textures/Gone.tex", TextureBytes({{"T", 0.1f, {0}}, {"U", 0.1f, {0}}}));
  WriteInstallFile("Textures/Loop1.tex", TextureBytes({{"T", 0.1f, {0}}, {"U", 0.1f, {0}}}));
  // The order matters: the streams are written while the files still exist, the stock is then
  // emptied so that no loaded copy can satisfy the request, and only then are the files removed.
  const std::string strGone = TextureStream("Textures/Gone.tex");
  const std::string strLoop = TextureStream("Textures/Loop1.tex");
  _pTextureStock->FreeUnused();
  remove((streamtest::InstallDir() + "Textures/Gone.tex").c_str());
  remove((streamtest::InstallDir() + "Textures/Loop1.tex").c_str());

  // strBound is the texture expected after replacement, or NULL where reading must throw an error
  // that starts with strError. The lists mix letter case, line endings and backslashes, none of
  // which may prevent a match. A line that maps a name to itself is passed over, and a replacement
  // that is missing too is looked up in its turn.
  struct Case { const char *strWhat; const char *strList; INDEX bUse; const std::string *pstr; const char *strBound; const char *strError; };
  const Case acases[] = {
    {"replaced", "\"Textures\\Gone.tex\" \"Textures\\B.tex\"\r\n", 1, &strGone, "Textures/B.tex", ""},
    {"self first, then a real line", "\"textures\\gone.tex\" \"Textures\\Gone.TEX\"\n\"Textures\\Gone.tex\" \"Textures\\C.tex\"\n",
     1, &strGone, "Textures/C.tex", ""},
    {"a chain", "\"Textures\\Gone.tex\" \"Textures\\Missing.tex\"\n\"Textures\\Missing.tex\" \"Textures\\A.tex\"\n",
     1, &strGone, "Textures/A.tex", ""},
    {"list switched off", "\"Textures\\Gone.tex\" \"Textures\\B.tex\"\n", 0, &strGone, NULL,
     "Cannot find substitution for \"Textures/Gone.tex\""},
    {"not listed", "\"Textures\\Other.tex\" \"Textures\\B.tex\"\n", 1, &strGone, NULL,
     "Cannot find substitution for \"Textures/Gone.tex\""},
    {"a cycle", "\"Textures\\Loop1.tex\" \"Textures\\Loop2.tex\"\n\"Textures\\Loop2.tex\" \"Textures\\Loop1.tex\"\n",
     1, &strLoop, NULL, "Cannot find substitution for \"Textures/Loop"},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strWhat);
    WriteInstallFile("Data/BaseForReplacingFiles.txt", c.strList);
    wed_bUseBaseForReplacement = c.bUse;
    streamtest::CaptureConsole();
    CTextureObject to;
    if (c.strBound != NULL) {
      ReadAll_t(*c.pstr, [&](CTStream &strm) { ReadTextureObject_t(strm, to); });
      EXPECT_STREQ(Name(to), c.strBound);
      // The stored animation survives although another file was loaded in place of the one named.
      EXPECT_EQ(to.GetAnim(), 1);
    } else {
      const std::string strError = Thrown([&] {
        // The reader throws before it gets to the sentinel, so ReadAll_t is of no use here.
        CTMemoryStream strm((void *)c.pstr->data(), (SLONG)c.pstr->size(), CTStream::OPENMODE_READ);
        ReadTextureObject_t(strm, to);
      });
      // Only the beginning is compared: in the cycle the message may name Loop1 or Loop2, and the
      // expected text stops before the digit.
      EXPECT_EQ(strError.substr(0, strlen(c.strError)), c.strError);
    }
    // the files that did not load are looked up without a line: the failure, if any, says it
    EXPECT_STREQ(con_strCapture.str_String, "");
    // Capture is a global switch, so it is turned off again before the next case.
    con_bCapture = 0;
  }
}

TEST_F(ReplaceFileTest, ReplacementListItself)
{
  CTFileName fnm = Fnm("unchanged");
  // no list at all gives no replacement and empties the receiving name
  remove((streamtest::InstallDir() + "Data/BaseForReplacingFiles.txt").c_str());
  EXPECT_FALSE(GetReplacingFile(Fnm("Textures/X.tex"), fnm, "*.tex"));
  EXPECT_STREQ(fnm, "");
  // switched off, the receiving name is untouched
  wed_bUseBaseForReplacement = 0;
  fnm = Fnm("unchanged");
  EXPECT_FALSE(GetReplacingFile(Fnm("Textures/X.tex"), fnm, "*.tex"));
  EXPECT_STREQ(fnm, "unchanged");
  // lines without two quoted names are passed over
  wed_bUseBaseForReplacement = 1;
  WriteInstallFile("Data/BaseForReplacingFiles.txt", "garbage\n\"Textures\\X.tex\"\n\"Textures\\X.tex\" \"Models\\Y.mdl\"\n");
  // The first line has no quoted name and the second only one, so the third decides. The match
  // ignores case, and the result comes back with forward slashes.
  EXPECT_TRUE(GetReplacingFile(Fnm("TEXTURES/x.TEX"), fnm, ""));
  EXPECT_STREQ(fnm, "Models/Y.mdl");
}

TEST_F(ReplaceFileTest, BrushTexturesFallBackToTheGenericTexture)
{
  CTextureObject to;
  CTFileName fnm = Fnm("Textures/Nowhere.tex");
  // The generic replacement is still off and the list is empty, so the load has to fail with the
  // name in the message.
  EXPECT_EQ(Thrown([&] { SetTextureWithPossibleReplacing_t(to, fnm); }),
            "Unable to load world because texture \"Textures/Nowhere.tex\" can't be found.");
  _bUseGenericTextureReplacement = 1;
  SetTextureWithPossibleReplacing_t(to, fnm);
  // The name is passed by reference and rewritten to that of the texture actually loaded.
  EXPECT_STREQ(fnm, "Textures/Editor/Default.tex");
  EXPECT_STREQ(Name(to), "Textures/Editor/Default.tex");

  WriteInstallFile("Data/BaseForReplacingFiles.txt", "\"Textures\\Nowhere.tex\" \"Textures\\C.tex\"\n");
  fnm = Fnm("Textures/Nowhere.tex");
  SetTextureWithPossibleReplacing_t(to, fnm);
  // The generic switch is still on here, so an entry in the list takes precedence over the generic
  // texture.
  EXPECT_STREQ(fnm, "Textures/C.tex");
}

namespace {

// A model with two attachment positions whose first attachment carries a model of its own.
class ModelStreamTest : public ReplaceFileTest {
protected:
  // A counted reference, held from SetUp to TearDown.
  CModelData *mst_pmdParent = NULL;
  void SetUp() override {
    ReplaceFileTest::SetUp();
    WriteInstallFile("Models/Parent.mdl", ModelBytes({{"STAND", 0.1f, {0}}}));
    WriteInstallFile("Models/Child.mdl", ModelBytes({{"WAVE", 0.1f, {0, 1}}, {"BOW", 0.2f, {2}}}));
    mst_pmdParent = _pModelStock->Obtain_t(Fnm("Models/Parent.mdl"));
    // The positions are added to the loaded data only, not to the file. Holding a reference keeps
    // this very object in the stock, so later loads by name find the positions; a reload from disk
    // would lose them.
    mst_pmdParent->md_aampAttachedPosition.New(2);
    mst_pmdParent->md_aampAttachedPosition[1].amp_plRelativePlacement.pl_vPosition(2) = 5.0f;
    CModelData *pmdChild = _pModelStock->Obtain_t(Fnm("Models/Child.mdl"));
    pmdChild->md_aampAttachedPosition.New(1);
  }
  void TearDown() override {
    _pModelStock->Release(mst_pmdParent);
    // The child's pointer was not kept, so it is found again by name. Both references must be
    // given back before the base TearDown, which frees only what is unused.
    _pModelStock->Release(_pModelStock->st_ntObjects.Find(Fnm("Models/Child.mdl")));
    ReplaceFileTest::TearDown();
  }
  // Writes a parent with three of its four textures set and two attachments, the first of which
  // carries an attachment of its own. The reflection texture stays unbound, so the stream also
  // holds an empty name between full ones.
  std::string ModelStream(void) {
    CModelObject mo;
    mo.SetData_t(Fnm("Models/Parent.mdl"));
    mo.mo_colBlendColor = 0x80FF40C0;
    mo.mo_toTexture.SetData_t(Fnm("Textures/A.tex"));
    mo.mo_toBump.SetData_t(Fnm("Textures/B.tex"));
    mo.mo_toSpecular.SetData_t(Fnm("Textures/C.tex"));
    CAttachmentModelObject *pamo1 = mo.AddAttachmentModel(1);
    // Only the angle is changed here; the offset of 5 comes from the model's attachment position.
    // The reading test checks both.
    pamo1->amo_plRelative.pl_aOrientation(1) = 90.0f;
    pamo1->amo_moModelObject.SetData_t(Fnm("Models/Child.mdl"));
    pamo1->amo_moModelObject.PlayAnim(1, 0);
    CAttachmentModelObject *pamoNested = pamo1->amo_moModelObject.AddAttachmentModel(0);
    pamoNested->amo_moModelObject.SetData_t(Fnm("Models/Parent.mdl"));
    CAttachmentModelObject *pamo0 = mo.AddAttachmentModel(7);   // clamped to position 1
    pamo0->amo_moModelObject.SetData_t(Fnm("Models/Child.mdl"));
    return Written([&](CTStream &strm) { WriteModelObject_t(strm, mo); });
  }
};

// Steps i nodes along the list and subtracts the node's offset to get the attachment that contains
// it. Nothing stops it at the tail, so i must be below the attachment count; the tests assert that
// count first.
CAttachmentModelObject &Attachment(CModelObject &mo, INDEX i)
{
  CListNode *pln = &mo.mo_lhAttachments.IterationHead();
  while (i-- > 0) {
    pln = &pln->Succ();
  }
  return *(CAttachmentModelObject *)((UBYTE *)pln - offsetof(CAttachmentModelObject, amo_lnInMain));
}

}  // namespace

TEST_F(ModelStreamTest, ModelWithTexturesAndNestedAttachmentsRoundTrips)
{
  const std::string str = ModelStream();
  CModelObject mo;
  ReadAll_t(str, [&](CTStream &strm) { ReadModelObject_t(strm, mo); });
  EXPECT_STREQ(Name(mo), "Models/Parent.mdl");
  EXPECT_EQ(mo.mo_colBlendColor, 0x80FF40C0u);
  EXPECT_STREQ(Name(mo.mo_toTexture), "Textures/A.tex");
  EXPECT_STREQ(Name(mo.mo_toBump), "Textures/B.tex");
  EXPECT_STREQ(Name(mo.mo_toReflection), "");
  EXPECT_STREQ(Name(mo.mo_toSpecular), "Textures/C.tex");
  ASSERT_EQ(mo.GetAttachmentsCount(), 2);
  CAttachmentModelObject &amo1 = Attachment(mo, 0);
  EXPECT_EQ(amo1.amo_iAttachedPosition, 1);
  EXPECT_EQ(amo1.amo_plRelative.pl_vPosition(2), 5.0f);
  EXPECT_EQ(amo1.amo_plRelative.pl_aOrientation(1), 90.0f);
  EXPECT_STREQ(Name(amo1.amo_moModelObject), "Models/Child.mdl");
  EXPECT_EQ(amo1.amo_moModelObject.GetAnim(), 1);
  ASSERT_EQ(amo1.amo_moModelObject.GetAttachmentsCount(), 1);
  EXPECT_STREQ(Name(Attachment(amo1.amo_moModelObject, 0).amo_moModelObject), "Models/Parent.mdl");
  EXPECT_EQ(Attachment(mo, 1).amo_iAttachedPosition, 1);

  ReadAll_t(str, [&](CTStream &strm) { SkipModelObject_t(strm); });
}

TEST_F(ModelStreamTest, AttachmentsOfAModelWithoutPositionsAreSkipped)
{
  const std::string str = ModelStream();
  // The stream was written while the model had positions. Now the reader has nowhere to put the
  // attachments but must still consume them, nested one included, to arrive at the sentinel.
  mst_pmdParent->md_aampAttachedPosition.Clear();
  CModelObject mo;
  ReadAll_t(str, [&](CTStream &strm) { ReadModelObject_t(strm, mo); });
  EXPECT_STREQ(Name(mo), "Models/Parent.mdl");
  EXPECT_EQ(mo.GetAttachmentsCount(), 0);
}

TEST_F(ModelStreamTest, OlderStreamWithOneTexture)
{
  CModelObject moOld;
  moOld.SetData_t(Fnm("Models/Child.mdl"));
  CTextureObject to;
  to.SetData_t(Fnm("Textures/B.tex"));
  const std::string str = Written([&](CTStream &strm) {
    // The older layout is put together by hand: name, animation state and a single texture, with
    // neither the MTEX nor the ATCH chunk that newer streams carry. The reader has to tell the two
    // apart by the missing id.
    strm << Fnm("Models/Child.mdl");
    moOld.Write_t(&strm);
    WriteTextureObject_t(strm, to);
  });
  CModelObject mo;
  // Bound beforehand to show that the older form, which says nothing about a bump texture, leaves
  // it as it was.
  mo.mo_toBump.SetData_t(Fnm("Textures/C.tex"));
  ReadAll_t(str, [&](CTStream &strm) { ReadModelObject_t(strm, mo); });
  EXPECT_STREQ(Name(mo.mo_toTexture), "Textures/B.tex");
  EXPECT_STREQ(Name(mo.mo_toBump), "Textures/C.tex");   // untouched
  EXPECT_STREQ(Name(mo.mo_toReflection), "");
  ReadAll_t(str, [&](CTStream &strm) { SkipModelObject_t(strm); });
}

TEST_F(ModelStreamTest, DamagedAttachmentListsAreRejected)
{
  // each level: the parent model, its state, four empty textures, one attachment at position 0
  auto nested = [&](INDEX ctLevels, INDEX ctAttachments) {
    return Written([&](CTStream &strm) {
      CModelObject mo;
      CTextureObject to;
      for (INDEX i = 0; i < ctLevels; i++) {
        strm << Fnm("Models/Parent.mdl");
        mo.Write_t(&strm);
        strm.WriteID_t(CChunkID("MTEX"));
        for (INDEX t = 0; t < 4; t++) {
          WriteTextureObject_t(strm, to);
        }
        strm.WriteID_t(CChunkID("ATCH"));
        strm << (i + 1 == ctLevels ? ctAttachments : (INDEX)1);
        strm << (INDEX)0 << CPlacement3D();
      }
    });
  };
  // a negative count reads as none; a nesting past the bound is refused
  const std::string strNegative = nested(1, -1);
  // One level more than the bound allows.
  const std::string strDeep = nested(MAX_ATTACHMENT_DEPTH + 1, 1);
  // Reading and skipping both recurse through attachments, so each has to keep the bound and
  // accept the negative count.
  for (BOOL bSkip : {FALSE, TRUE}) {
    CModelObject mo;
    auto read = [&](const std::string &str) {
      return Thrown([&] {
        CTMemoryStream strm((void *)str.data(), (SLONG)str.size(), CTStream::OPENMODE_READ);
        if (bSkip) {
          SkipModelObject_t(strm);
        } else {
          ReadModelObject_t(strm, mo);
        }
      });
    };
    // Thrown returns an empty string when nothing was thrown.
    EXPECT_EQ(read(strNegative), "");
    EXPECT_EQ(mo.GetAttachmentsCount(), 0);
    EXPECT_EQ(read(strDeep).substr(0, 27), "Attachments nested too deep");
  }
}

TEST_F(ReplaceFileTest, SoundObjectsPlayAgainWhenStoredPlaying)
{
  WriteInstallFile("Sounds/Hum.wav", wavetest::WaveBytes(wavetest::WaveShape()));
  CSoundObject so;
  so.Play_t(Fnm("Sounds/Hum.wav"), SPF_LOOP);
  // Set on so_spNew after playing has begun, yet the object read back has the value in so_sp, so
  // the writer must take the newer parameters.
  so.so_spNew.sp_fPitchShift = 1.5f;
  so.so_fFalloff = 40.0f;
  const std::string strPlaying = Written([&](CTStream &strm) { WriteSoundObject_t(strm, so); });
  // The same object is written a second time, now stopped, to compare the two forms of the stream.
  so.Stop();
  const std::string strStopped = Written([&](CTStream &strm) { WriteSoundObject_t(strm, so); });

  CSoundObject soRead;
  ReadAll_t(strPlaying, [&](CTStream &strm) { ReadSoundObject_t(strm, soRead); });
  ASSERT_NE(soRead.so_psdData, nullptr);
  EXPECT_STREQ(soRead.so_psdData->GetName(), "Sounds/Hum.wav");
  // The flags show that reading started the sound again by itself, with SPF_RESTORING added to
  // those it was stored with.
  EXPECT_EQ(soRead.so_slFlags, SPF_LOOP | SPF_PLAYING | SPF_RESTORING);
  EXPECT_EQ(soRead.so_sp.sp_fPitchShift, 1.5f);
  EXPECT_EQ(soRead.so_fFalloff, 40.0f);
  // Only soRead counts as a user, so the stopped object no longer holds the data.
  EXPECT_EQ(soRead.so_psdData->GetUsedCount(), 1);

  CSoundObject soStopped;
  ReadAll_t(strStopped, [&](CTStream &strm) { ReadSoundObject_t(strm, soStopped); });
  // A sound stored while stopped comes back with no data at all.
  EXPECT_EQ(soStopped.so_psdData, nullptr);
  ReadAll_t(strStopped, [&](CTStream &strm) { SkipSoundObject_t(strm); });
}

TEST_F(ModelStreamTest, ModelInAFileWithADictionaryOfNames)
{
  // a world-like file: names as dictionary indices, the textures and models preloaded on reading
  {
    CModelObject mo;
    mo.SetData_t(Fnm("Models/Parent.mdl"));
    mo.mo_toTexture.SetData_t(Fnm("Textures/A.tex"));
    // The same texture in two slots, so the names repeat and reading has to share one texture
    // between them.
    mo.mo_toReflection.SetData_t(Fnm("Textures/A.tex"));
    mo.AddAttachmentModel(0)->amo_moModelObject.SetData_t(Fnm("Models/Child.mdl"));
    CTFileStream strm;
    strm.Create_t(Fnm("Temp/World.wld"));
    // The dictionary has to be open before the first name is written and closed after the last,
    // since names go out as indices into it.
    strm.DictionaryWriteBegin_t(Fnm(""), 0);
    WriteModelObject_t(strm, mo);
    strm << SENTINEL;
    // Leaving this block destroys both the model and the stream, so the file is closed and the
    // textures are unreferenced before reading begins.
    strm.DictionaryWriteEnd_t();
  }
  CModelObject mo;
  CTFileStream strm;
  strm.Open_t(Fnm("Temp/World.wld"));
  EXPECT_NE(strm.DictionaryReadBegin_t(), 0);
  // Needs the names that DictionaryReadBegin_t has just read, and has to come before the model,
  // whose names are indices into them.
  strm.DictionaryPreload_t();
  ReadModelObject_t(strm, mo);
  INDEX iSentinel = 0;
  strm >> iSentinel;
  EXPECT_EQ(iSentinel, SENTINEL);
  strm.DictionaryReadEnd_t();
  EXPECT_STREQ(Name(mo.mo_toTexture), "Textures/A.tex");
  EXPECT_EQ(mo.mo_toTexture.GetData(), mo.mo_toReflection.GetData());
  // The two slots are the only users, so preloading leaves no reference behind once the dictionary
  // is ended.
  EXPECT_EQ(mo.mo_toTexture.GetData()->GetUsedCount(), 2);
  ASSERT_EQ(mo.GetAttachmentsCount(), 1);
  EXPECT_STREQ(Name(Attachment(mo, 0).amo_moModelObject), "Models/Child.mdl");
}

}  // namespace replacefiletests
