// A new context on the recording fake: the known state it is put into, the extensions and
// limits it publishes, and the multisample effect.

#include "GLTestSupport.h"

#include <Engine/Base/Shell.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxOpenGL.h>

using gltest::_fgl;

namespace {

class DeviceCapabilities : public gltest::FakeGLTest {};

// One GL call as the fake records it. Arguments are held as double so that enums, integers and
// floats compare through one vector type.
struct ExpectedCall {
  const char *strName;
  std::vector<double> adArgs;
};

TEST_F(DeviceCapabilities, ANewContextGetsTheKnownStateInOrderAndTheCacheMatchesIt)
{
  _pGfx->InitContext_OGL();
  // The order is part of the check, including the second glFrontFace. The list stops at the first
  // glGetString, so the whole known state must be in place before the driver is queried; later
  // calls are not compared here.
  const ExpectedCall aExpected[] = {
    {"glEnable", {GL_TEXTURE_2D}},
    {"glEnable", {GL_DITHER}},
    {"glDisable", {GL_BLEND}},
    {"glDisable", {GL_DEPTH_TEST}},
    {"glDisable", {GL_ALPHA_TEST}},
    {"glDisable", {GL_CLIP_PLANE0}},
    {"glDisable", {GL_CULL_FACE}},
    {"glFrontFace", {GL_CCW}},
    {"glDepthMask", {GL_FALSE}},
    {"glDepthFunc", {GL_LEQUAL}},
    {"glBlendFunc", {GL_ONE, GL_ONE}},
    {"glDepthRange", {0, 1}},
    {"glPolygonMode", {GL_FRONT_AND_BACK, GL_FILL}},
    {"glFrontFace", {GL_CCW}},
    {"glShadeModel", {GL_SMOOTH}},
    {"glEnable", {GL_SCISSOR_TEST}},
    {"glDrawBuffer", {GL_BACK}},
    {"glAlphaFunc", {GL_GEQUAL, 0.5}},
    {"glColor4f", {1, 1, 1, 1}},
    {"glMatrixMode", {GL_MODELVIEW}},
    {"glLoadIdentity", {}},
    {"glMatrixMode", {GL_TEXTURE}},
    {"glLoadIdentity", {}},
    {"glEnableClientState", {GL_VERTEX_ARRAY}},
    {"glDisableClientState", {GL_NORMAL_ARRAY}},
    {"glDisableClientState", {GL_TEXTURE_COORD_ARRAY}},
    {"glDisableClientState", {GL_COLOR_ARRAY}},
    {"glPixelStorei", {GL_PACK_ALIGNMENT, 1}},
    {"glPixelStorei", {GL_UNPACK_ALIGNMENT, 1}},
    {"glGetString", {GL_VENDOR}},
  };
  // An ASSERT, because the loop below indexes the recording and must not run past the end of a
  // shorter one.
  ASSERT_GE(_fgl.calls.size(), std::size(aExpected));
  for (size_t i = 0; i < std::size(aExpected); i++) {
    EXPECT_EQ(_fgl.calls[i].strName, aExpected[i].strName) << "call " << i;
    EXPECT_EQ(_fgl.calls[i].adArgs, aExpected[i].adArgs) << aExpected[i].strName;
  }

  EXPECT_TRUE(GFX_abTexture[0]);
  EXPECT_FALSE(GFX_abTexture[1]);
  EXPECT_EQ(GFX_iTexModulation[0], 1);
  EXPECT_EQ(GFX_iActiveTexUnit, 0);
  EXPECT_TRUE(GFX_bViewMatrix);
  EXPECT_TRUE(GFX_bClipping);
  EXPECT_FALSE(GFX_bTruform);
  EXPECT_EQ(GFX_fMaxDepthRange, 1.0f);
  EXPECT_EQ(GFX_fLastR, 0.0f);
  // every state the device was put into is known to the cache: asking for it again is free
  _fgl.calls.clear();
  // Each request repeats what InitContext_OGL has set, such as GFX_LESS_EQUAL after
  // glDepthFunc(GL_LEQUAL). A cache entry that disagreed with the device would let the call
  // through and leave it in the recording.
  gfxEnableTexture();
  gfxEnableDither();
  gfxDisableBlend();
  gfxDisableDepthTest();
  gfxDisableAlphaTest();
  gfxDisableClipPlane();
  gfxCullFace(GFX_FACE_NONE);
  gfxFrontFace(GFX_FACE_CCW);
  gfxDisableDepthWrite();
  gfxDepthFunc(GFX_LESS_EQUAL);
  gfxBlendFunc(GFX_ONE, GFX_ONE);
  gfxDepthRange(0.0f, 1.0f);
  gfxDisableColorArray();
  gfxSetTextureModulation(1);
  gfxEnableClipping();
  gfxDisableTruform();
  // The message is built only when the check fails, so front() is not reached on an empty list.
  EXPECT_TRUE(_fgl.calls.empty()) << _fgl.calls.front().strName;
}

TEST_F(DeviceCapabilities, ExtensionsArePublishedAsWholeWordsInTestOrder)
{
  // Each published name is followed by a space, and the list reads "none" when nothing matched. In
  // the first row the name first turns up as the start of a longer word, so the search has to go
  // on past it. The third row offers its two names in the reverse of the order in which they are
  // published.
  const struct {
    const char *strExtensions;
    const char *strSupported;
    ULONG ulFlagsSet;
  } aCases[] = {
    {"GL_S3_s3tcX GL_S3_s3tc", "GL_S3_s3tc ", GLF_EXTC_LEGACY | GLF_TEXTURECOMPRESSION},
    {"GL_S3_s3tcX", "none", 0},
    {"GL_EXT_texture_edge_clamp GL_S3_s3tc", "GL_S3_s3tc GL_EXT_texture_edge_clamp ",
     GLF_EXTC_LEGACY | GLF_TEXTURECOMPRESSION | GLF_EXT_EDGECLAMP},
    {"GL_EXT_clip_volume_hint GL_ARB_texture_compression GL_EXT_compiled_vertex_arrayX",
     "GL_ARB_texture_compression GL_EXT_clip_volume_hint ", GLF_EXTC_ARB | GLF_TEXTURECOMPRESSION | GLF_EXT_CLIPVOLUMEHINT},
  };
  // InitContext_OGL also decides flags outside this set, such as GLF_32BITTEXTURES from its
  // texture probe; the mask keeps them out of the comparison.
  const ULONG ulOwnFlags = GLF_TEXTURECOMPRESSION | GLF_EXT_TBUFFER | GLF_EXT_EDGECLAMP | GLF_EXT_COMPILEDVERTEXARRAYS |
                           GLF_EXT_CLIPVOLUMEHINT | GLF_EXTC_ARB | GLF_EXTC_S3TC | GLF_EXTC_FXT1 | GLF_EXTC_LEGACY;
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strExtensions);
    // Cleared for each case, so that a flag found afterwards was set by this InitContext_OGL.
    _pGfx->gl_ulFlags = 0;
    _fgl.mapStrings[GL_EXTENSIONS] = c.strExtensions;
    _pGfx->InitContext_OGL();
    EXPECT_STREQ(_pGfx->gl_strSupportedExtensions, c.strSupported);
    EXPECT_EQ(_pGfx->gl_ulFlags & ulOwnFlags, c.ulFlagsSet);
  }
  // an empty name is in every string but is no word of it
  _pGfx->TestExtension_OGL(GLF_EXT_EDGECLAMP, "");
  // The last case left this flag clear, so only the call above could have set it.
  EXPECT_FALSE(_pGfx->gl_ulFlags & GLF_EXT_EDGECLAMP);
}

TEST_F(DeviceCapabilities, ADriverWithoutExtensionsOrStringsGetsTheNeutralValues)
{
  _fgl.mapStrings.clear();   // every glGetString answers NULL
  // Raised beforehand to show that a new context withdraws a flag that is no longer true.
  _pGfx->gl_ulFlags = GLF_TEXTURECOMPRESSION;
  _pGfx->InitContext_OGL();
  EXPECT_STREQ(_pGfx->gl_strExtensions, "");
  EXPECT_STREQ(_pGfx->gl_gaAPI[GAT_OGL].ga_adaAdapters[0].da_strRenderer, "");
  EXPECT_STREQ(_pGfx->gl_strSupportedExtensions, "none");
  EXPECT_FALSE(_pGfx->gl_ulFlags & GLF_TEXTURECOMPRESSION);
  EXPECT_EQ(_pGfx->gl_fMaxTextureLODBias, 0.0f);
  EXPECT_EQ(_pGfx->gl_iMaxTextureAnisotropy, 1);
  EXPECT_EQ(_pGfx->gl_iMaxTessellationLevel, 0);
  // The entry points are globals, so they have to be null here whatever an earlier context loaded
  // into them.
  EXPECT_EQ(pglLockArraysEXT, nullptr);
  EXPECT_EQ(pglUnlockArraysEXT, nullptr);
  EXPECT_EQ(pglPNTrianglesiATI, nullptr);
  EXPECT_EQ(pglPNTrianglesfATI, nullptr);
  EXPECT_EQ(truform_iLevel, -1);
}

TEST_F(DeviceCapabilities, ADriverWithEveryExtensionPublishesItsLimitsAndEntryPoints)
{
  _fgl.mapValues[GL_MAX_TEXTURE_LOD_BIAS_EXT] = 2.5;
  _fgl.mapValues[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 8;
  _fgl.mapValues[GL_MAX_PN_TRIANGLES_TESSELATION_LEVEL_ATI] = 7;
  _fgl.mapValues[GL_MAX_TEXTURE_SIZE] = 4096;
  // This switch is a global outside the fake, raised only around InitContext_OGL so that other
  // tests do not see it.
  _TBCapability = TRUE;
  _pGfx->InitContext_OGL();
  _TBCapability = FALSE;
  EXPECT_STREQ(_pGfx->gl_strSupportedExtensions,
               "GL_ARB_texture_compression GL_EXT_texture_compression_s3tc GL_3DFX_texture_compression_FXT1 GL_S3_s3tc "
               "GL_EXT_texture_lod_bias GL_EXT_texture_filter_anisotropic GL_EXT_compiled_vertex_array "
               "GL_ATI_pn_triangles GL_3DFX_multisample GL_EXT_texture_edge_clamp GL_EXT_clip_volume_hint ");
  // Publishing multisampling comes with one call that switches it off, so the context starts
  // without the effect.
  EXPECT_EQ(_fgl.Count("glDisable", {GL_MULTISAMPLE_3DFX}), 1);
  EXPECT_EQ(_pGfx->gl_pixMaxTextureDimension, 4096);
  EXPECT_EQ(_pGfx->gl_fMaxTextureLODBias, 2.5f);
  EXPECT_EQ(_pGfx->gl_iMaxTextureAnisotropy, 8);
  EXPECT_EQ(_pGfx->gl_iMaxTessellationLevel, 7);
  EXPECT_EQ(_pGfx->gl_iTessellationLevel, 0);
  EXPECT_NE(pglLockArraysEXT, nullptr);
  EXPECT_NE(pglUnlockArraysEXT, nullptr);
  EXPECT_NE(pglPNTrianglesiATI, nullptr);
  // multitexturing stays off whatever the driver offers
  EXPECT_EQ(_pGfx->gl_ctTextureUnits, 1);
  EXPECT_EQ(_pGfx->gl_ctRealTextureUnits, 1);
  EXPECT_EQ(pglActiveTextureARB, nullptr);
  EXPECT_EQ(pglClientActiveTextureARB, nullptr);
  EXPECT_TRUE(_pGfx->gl_ulFlags & GLF_32BITTEXTURES);
  EXPECT_TRUE(_pGfx->gl_ulFlags & GLF_EXT_TBUFFER);
}

TEST_F(DeviceCapabilities, AnUnusableLODBiasMaximumBecomesFour)
{
  // A maximum of 16 is too large and 0.05 too small, so both are replaced by 4. The same 2.0 is
  // published as it stands without a GL error, but gives way to 4 when the error state says the
  // query failed.
  const struct {
    double dReported;
    GLenum eError;
    FLOAT fPublished;
  } aCases[] = {{16, GL_NO_ERROR, 4.0f}, {0.05, GL_NO_ERROR, 4.0f}, {2.0, GL_NO_ERROR, 2.0f}, {2.0, GL_INVALID_ENUM, 4.0f}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.dReported);
    _fgl.mapValues[GL_MAX_TEXTURE_LOD_BIAS_EXT] = c.dReported;
    _fgl.eError = c.eError;
    _pGfx->InitContext_OGL();
    EXPECT_EQ(_pGfx->gl_fMaxTextureLODBias, c.fPublished);
  }
}

TEST_F(DeviceCapabilities, A16BitTextureDeviceIsNotPublishedAs32Bit)
{
  // The upload asks for GL_RGBA8, but the driver reports 5 green bits, as a 16-bit format would.
  // The flag is raised first, so the probe has to take it away and not merely leave it unset.
  _fgl.mapTexLevel[GL_TEXTURE_GREEN_SIZE] = 5;
  _pGfx->gl_ulFlags = GLF_32BITTEXTURES;
  _pGfx->InitContext_OGL();
  EXPECT_FALSE(_pGfx->gl_ulFlags & GLF_32BITTEXTURES);
  // the probe texture is gone again; the names left are the engine's own
  EXPECT_EQ(_fgl.Count("glDeleteTextures"), 1);
}

TEST_F(DeviceCapabilities, ANewContextMakesItsOwnTexturesAndUploadsTheFlatTexture)
{
  _fgl.mapValues[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 4;
  // Both settings start too high: 333 comes back as 222, and 16 is cut to the driver's maximum of
  // 4.
  gap_iTextureFiltering = 333;
  gap_iTextureAnisotropy = 16;
  _bNeedPretouch = FALSE;
  // Sizes left over from an earlier context. They must drop to 0, because the new textures do not
  // hold the old contents.
  _fog_pixSizeH = _fog_pixSizeL = _haze_pixSize = 16;
  _pGfx->InitContext_OGL();
  EXPECT_EQ(_fog_pixSizeH + _fog_pixSizeL + _haze_pixSize, 0);
  EXPECT_NE(_fog_ulTexture, 0u);
  EXPECT_NE(_haze_ulTexture, 0u);
  EXPECT_NE(_ulPatternTexture, 0u);
  EXPECT_EQ(_ulLastUploadedPattern, 0u);
  EXPECT_TRUE(_bNeedPretouch);
  // the settings are clamped in place and wanted from then on
  EXPECT_EQ(gap_iTextureFiltering, 222);
  EXPECT_EQ(gap_iTextureAnisotropy, 4);
  EXPECT_EQ(_tpGlobal[0].tp_iFilter, 222);
  // one opaque white texel in 32-bit RGBA, once for the probe and once for the flat texture
  const auto apUploads = _fgl.Calls("glTexImage2D");
  ASSERT_EQ(apUploads.size(), 2u);
  for (const gltest::GLCall *pcall : apUploads) {
    EXPECT_EQ(pcall->adArgs, (std::vector<double>{GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE}));
    EXPECT_EQ(pcall->aulTexels, std::vector<uint32_t>{0xFFFFFFFF});
  }
  EXPECT_NE(_ptdFlat->td_ulName, 0u);
  EXPECT_TRUE(_ptdFlat->td_tpParams.tp_bSingleMipmap);
  // InitContext_OGL changed these globals in place; without the reset later tests would start from
  // 222 and 4.
  gap_iTextureFiltering = 21;
  gap_iTextureAnisotropy = 1;
}

TEST_F(DeviceCapabilities, TheShellSeesTheAbilitiesOfTheContext)
{
  // The shell is set up before Init and InitContext_OGL, and the abilities are then read back from
  // it by name.
  _pShell = new CShell;
  _pShell->Initialize();
  _pGfx->Init();
  _fgl.mapStrings[GL_EXTENSIONS] = "GL_EXT_texture_filter_anisotropic GL_ATI_pn_triangles";
  _fgl.mapValues[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 2;
  _fgl.mapValues[GL_MAX_PN_TRIANGLES_TESSELATION_LEVEL_ATI] = 3;
  _pGfx->InitContext_OGL();
  // With only two extensions offered, compression, LOD bias and compiled vertex arrays read 0,
  // while anisotropy with its limit of 2 and truform with its limit of 3 read 1.
  const struct {
    const char *strName;
    INDEX iValue;
  } aCases[] = {
    {"sys_bHasTextureCompression", 0}, {"sys_bHasTextureAnisotropy", 1}, {"sys_bHasAdjustableGamma", 0},
    {"sys_bHasTextureLODBias", 0}, {"sys_bHasMultitexturing", 0}, {"sys_bHas32bitTextures", 1},
    {"sys_bHasSwapInterval", 0}, {"sys_bHasHardwareTnL", 1}, {"sys_bHasTruform", 1}, {"sys_bHasCVAs", 0},
    {"sys_bUsingOpenGL", 1}, {"sys_bUsingDirect3D", 0},
  };
  for (const auto &c : aCases) {
    EXPECT_EQ(_pShell->GetINDEX(c.strName), c.iValue) << c.strName;
  }
  delete _pShell;
  _pShell = NULL;
}

TEST_F(DeviceCapabilities, TheMultisampleSettingsAreClampedAndOnlyAPublishedEffectIsTouched)
{
  // Effects are held to 0..2. Sample counts drop to a power of two, 6 to 4 and 9 to 8, while 1 is
  // too few and becomes 4. The results are written back into the settings themselves.
  const struct {
    INDEX iEffect, iSamples;
    INDEX iEffectAfter, iSamplesAfter;
  } aCases[] = {{5, 6, 2, 4}, {-1, 9, 0, 8}, {1, 1, 1, 4}, {2, 2, 2, 2}};
  _pGfx->gl_ctTBufferBuffers = 2;
  for (const auto &c : aCases) {
    ogl_iTBufferEffect = c.iEffect;
    ogl_iTBufferSamples = c.iSamples;
    SetTBufferEffect(TRUE);
    EXPECT_EQ(ogl_iTBufferEffect, c.iEffectAfter) << c.iEffect;
    EXPECT_EQ(ogl_iTBufferSamples, c.iSamplesAfter) << c.iSamples;
  }
  // Without GLF_EXT_TBUFFER the settings are still clamped, but the device gets no call.
  EXPECT_TRUE(_fgl.calls.empty());

  // With the flag set, effect 1 and the 2 samples left by the last row, TRUE enables multisampling
  // once and FALSE disables it once.
  _pGfx->gl_ulFlags |= GLF_EXT_TBUFFER;
  ogl_iTBufferEffect = 1;
  SetTBufferEffect(TRUE);
  SetTBufferEffect(FALSE);
  EXPECT_EQ(_fgl.Count("glEnable", {GL_MULTISAMPLE_3DFX}), 1);
  EXPECT_EQ(_fgl.Count("glDisable", {GL_MULTISAMPLE_3DFX}), 1);
  ogl_iTBufferEffect = 0;
  ogl_iTBufferSamples = 2;
}

} // namespace
