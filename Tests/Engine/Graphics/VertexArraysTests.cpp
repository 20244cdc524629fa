// The common arrays flushed as quads or elements, compiled-array locking, the line pattern
// and TruForm, on the recording fake.

#include "GLTestSupport.h"

using gltest::_fgl;

namespace {

// Drives the engine's shared batch arrays, array locking, line pattern and tessellation state
// against a fake that records OpenGL calls. Tests push into the global arrays, flush, then count
// recorded calls by name and leading arguments. Driver strings and limits must be placed in the
// fake before StartContext, which also leaves the recorded calls empty. The arrays and switches
// are globals that outlive a test, so the fixture resets them afterwards.
class VertexArrays : public gltest::FakeGLTest {
protected:
  void SetUp() override
  {
    gltest::FakeGLTest::SetUp();
    // Has to precede StartContext; the clamping test relies on this limit of 7.
    _fgl.mapValues[GL_MAX_PN_TRIANGLES_TESSELATION_LEVEL_ATI] = 7;
    StartContext();
  }
  void TearDown() override
  {
    _avtxCommon.PopAll();
    _atexCommon.PopAll();
    _acolCommon.PopAll();
    _aiCommonElements.PopAll();
    CVA_b2D = FALSE;
    ogl_bAllowQuadArrays = 0;
    gltest::FakeGLTest::TearDown();
  }
  void PushVertices(INDEX ctVertices)
  {
    // The three arrays run in parallel, one entry per vertex, so they grow together. The entries
    // stay unset, as only counts and addresses are checked.
    _avtxCommon.Push(ctVertices);
    _atexCommon.Push(ctVertices);
    _acolCommon.Push(ctVertices);
  }
};

TEST_F(VertexArrays, QuadElementsSplitEachQuadIntoTwoTriangles)
{
  // AddQuadElements appends after the quads already present, so the table is emptied to make
  // numbering start at vertex 0.
  _aiCommonQuads.PopAll();
  AddQuadElements(2);
  std::vector<INDEX> aiElements(&_aiCommonQuads[0], &_aiCommonQuads[0] + _aiCommonQuads.Count());
  EXPECT_EQ(aiElements, (std::vector<INDEX>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
}

TEST_F(VertexArrays, QuadsAreDrawnThroughTheSharedElementsWhichGrowForLargerBatches)
{
  PushVertices(8);
  gfxFlushQuads();
  // Eight vertices are two quads, and six indices each give 12.
  EXPECT_EQ(_fgl.Count("glDrawElements", {GL_TRIANGLES, 12, GL_UNSIGNED_INT, gltest::Arg(&_aiCommonQuads[0])}), 1);
  EXPECT_EQ(_fgl.Count("glVertexPointer", {3, GL_FLOAT, 20, gltest::Arg(&_avtxCommon[0])}), 1);
  EXPECT_EQ(_fgl.Count("glTexCoordPointer", {2, GL_FLOAT, 8, gltest::Arg(&_atexCommon[0])}), 1);
  EXPECT_EQ(_fgl.Count("glColorPointer", {4, GL_UNSIGNED_BYTE, 4, gltest::Arg(&_acolCommon[0])}), 1);
  // the flush leaves the arrays to their owner
  EXPECT_EQ(_avtxCommon.Count(), 8);

  EXPECT_EQ(_aiCommonQuads.Count(), 1024 * 6);
  // Tops the arrays up to 4100 vertices, or 1025 quads: one more than the table holds, so it must
  // grow. Quad 1024 then starts at vertex 4096, and 1025 * 6 gives 6150 indices.
  PushVertices(4100 - 8);
  gfxFlushQuads();
  EXPECT_GE(_aiCommonQuads.Count(), 1025 * 6);
  EXPECT_EQ(_aiCommonQuads[1024 * 6], 4096);
  EXPECT_EQ(_fgl.Count("glDrawElements", {GL_TRIANGLES, 6150}), 1);
  // a new vertex array switches the device's colours off, so each flush switches them on
  EXPECT_EQ(_fgl.Count("glEnableClientState", {GL_COLOR_ARRAY}), 2);

  ogl_bAllowQuadArrays = 1;
  gfxFlushQuads();
  EXPECT_EQ(_fgl.Count("glDrawArrays", {GL_QUADS, 0, 4100}), 1);
}

TEST_F(VertexArrays, EmptyArraysDrawNothing)
{
  gfxFlushQuads();
  gfxFlushElements();
  // Vertices without elements must not draw either, nor even set array pointers.
  PushVertices(4);
  gfxFlushElements();
  EXPECT_TRUE(_fgl.calls.empty());

  _aiCommonElements.Push() = 0;
  _aiCommonElements.Push() = 1;
  _aiCommonElements.Push() = 2;
  gfxFlushElements();
  EXPECT_EQ(_fgl.Count("glDrawElements", {GL_TRIANGLES, 3, GL_UNSIGNED_INT, gltest::Arg(&_aiCommonElements[0])}), 1);
}

TEST_F(VertexArrays, FlushesLockTheirArraysOnlyOnADeviceWithCompiledArrays)
{
  CVA_b2D = TRUE;
  PushVertices(4);
  gfxFlushQuads();
  EXPECT_EQ(_fgl.Count("glLockArraysEXT", {0, 4}), 1);
  EXPECT_EQ(_fgl.Count("glUnlockArraysEXT"), 1);
  // The flush has already unlocked, so this extra unlock must not reach the device.
  gfxUnlockArrays();
  EXPECT_EQ(_fgl.Count("glUnlockArraysEXT"), 1);

  _fgl.mapStrings[GL_EXTENSIONS] = "";
  StartContext();
  gfxFlushQuads();
  EXPECT_EQ(_fgl.Count("glLockArraysEXT"), 0);
  EXPECT_EQ(_fgl.Count("glUnlockArraysEXT"), 0);
}

TEST_F(VertexArrays, APatternIsUploadedOnceAsOneTexelABit)
{
  // Sets only bits 0 and 31, so the first and last texels are white. The pattern is symmetric and
  // so does not pin down the bit order.
  gfxSetPattern(0x80000001);
  auto apUploads = _fgl.Calls("glTexImage2D");
  ASSERT_EQ(apUploads.size(), 1u);
  EXPECT_EQ(apUploads[0]->adArgs, (std::vector<double>{GL_TEXTURE_2D, 0, GL_RGBA8, 32, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE}));
  std::vector<uint32_t> aulExpected(32, 0);
  aulExpected[0] = aulExpected[31] = 0xFFFFFFFF;
  EXPECT_EQ(apUploads[0]->aulTexels, aulExpected);
  EXPECT_EQ(_fgl.Count("glBindTexture", {GL_TEXTURE_2D, (double)_ulPatternTexture}), 1);
  // repeating, single level, whatever wrapping was wanted before
  EXPECT_EQ(_fgl.Count("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT}), 1);
  EXPECT_EQ(_fgl.Count("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}), 1);

  // Forgets the first upload, so the counts below cover the repeated pattern alone.
  _fgl.calls.clear();
  gfxSetPattern(0x80000001);
  EXPECT_EQ(_fgl.Count("glBindTexture"), 1);
  EXPECT_EQ(_fgl.Count("glTexImage2D"), 0);

  StartContext();
  gfxSetPattern(0);
  EXPECT_EQ(_fgl.Count("glBindTexture"), 1);
  EXPECT_EQ(_fgl.Count("glTexImage2D"), 0);
}

TEST_F(VertexArrays, TruformIsClampedToTheDeviceAndSetOnlyWhenItChanges)
{
  gfxSetTruform(10, TRUE);
  EXPECT_EQ(truform_iLevel, 7);
  EXPECT_EQ(_fgl.Count("glPNTrianglesiATI", {GL_PN_TRIANGLES_TESSELATION_LEVEL_ATI, 7}), 1);
  EXPECT_EQ(_fgl.Count("glPNTrianglesiATI", {GL_PN_TRIANGLES_NORMAL_MODE_ATI, GL_PN_TRIANGLES_NORMAL_MODE_LINEAR_ATI}), 1);
  // 10 clamps to 7 again and 5 counts as true, so nothing differs from the current state and the
  // total stays at two calls.
  gfxSetTruform(10, 5);
  EXPECT_EQ(_fgl.Count("glPNTrianglesiATI"), 2);
  gfxSetTruform(-3, FALSE);
  EXPECT_EQ(truform_iLevel, 0);
  EXPECT_EQ(_fgl.Count("glPNTrianglesiATI", {GL_PN_TRIANGLES_TESSELATION_LEVEL_ATI, 0}), 1);

  // tessellation switches only while a level is set
  gfxEnableTruform();
  EXPECT_EQ(_fgl.Count("glEnable", {GL_PN_TRIANGLES_ATI}), 0);
  gfxSetTruform(3, FALSE);
  gfxEnableTruform();
  // Repeated on purpose: enabling what is already enabled must not call the device again.
  gfxEnableTruform();
  EXPECT_EQ(_fgl.Count("glEnable", {GL_PN_TRIANGLES_ATI}), 1);

  _fgl.mapStrings[GL_EXTENSIONS] = "";
  StartContext();
  gfxSetTruform(5, TRUE);
  EXPECT_EQ(truform_iLevel, 0);
  EXPECT_TRUE(_fgl.calls.empty());
}

} // namespace
