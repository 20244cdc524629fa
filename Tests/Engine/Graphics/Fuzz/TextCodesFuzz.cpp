// Text from outside on a draw port of the recording fake OpenGL: each input is measured with
// GetTextWidth and drawn with PutText. Its first byte picks the port's code mode (1, -1, 0 or
// 2), whether the font is of fixed width, whether decorations are on and the text scale; the
// rest is the text. The font is the text tests' (TestFont.h), made in the target's sandbox.

#include "../FakeGL.h"
#include "../TestFont.h"

#include <Engine/Base/Timer.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/ViewPort.h>

#include "../../Base/Fuzz/FuzzSandbox.h"

#include <cstdint>
#include <cstdio>
#include <string>

static SQUAD FrozenCounter(void) { return 0; }

static CFontData *_pfd = NULL;
static CViewPort *_pvp = NULL;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzz::EnableStreamsInSandbox();
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  _pTextureStock = new CStock_CTextureData;
  gltest::StartFakeDevice();
  _pfd = new CFontData;
  try {
    fonttest::MakeFont(*_pfd, CTString("Font.tex"));
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    abort();
  }
  _pvp = new CViewPort(320, 200, NULL);
  _pvp->vp_Raster.ra_dpMain.SetFont(_pfd);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size == 0) {
    return 0;
  }
  static const INDEX aiCodeModes[4] = {1, -1, 0, 2};
  CDrawPort &dp = _pvp->vp_Raster.ra_dpMain;
  dp.dp_iCodeMode = aiCodeModes[data[0] & 3];
  _pfd->fd_bFixedWidth = (data[0] >> 2) & 1;
  gfx_bDecoratedText = (data[0] >> 3) & 1;
  dp.dp_fTextScale = 0.5f + ((data[0] >> 4) & 3) * 0.75f;
  const std::string strText((const char *)data + 1, size - 1);
  const CTString str(strText.c_str());
  const INDEX pixWidth = dp.GetTextWidth(str);
  // the pen starts anywhere from left of the port to past its right edge, above it to inside
  if (dp.Lock()) {
    dp.PutText(str, (INDEX)(data[0] >> 6) * 120 - 100, (INDEX)(data[0] & 0x30) * 4 - 20, 0xFFFFFF80);
    dp.PutTextCXY(str, 160, 100, 0x80FF80FF);
    dp.Unlock();
  }
  gltest::_fgl.calls.clear();
  (void)pixWidth;
  return 0;
}
