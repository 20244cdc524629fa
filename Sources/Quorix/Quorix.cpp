// The stream table behind the exported interface: 64 reference-counted entries, 0 never
// handed out. A window or decoder holds a reference on the stream it reads (its slave), so
// the caller may close handles in any order.

#include "Quorix.h"

#include "abinfile.h"
#include "ampegdecoder.h"
#include "sbinfile.h"

#include <cmath>
#include <new>

namespace {

enum { KIND_NONE = 0, KIND_FREE = 2, KIND_FILE = 3, KIND_DECODER = 4, KIND_SUBFILE = 5 };

struct StreamEntry
{
  int      refcount;
  int      kind;
  int      slaves[2];
  float    bytespersec;
  binfile *stream;
  int      framebytes;   // PCM bytes per sample frame of a decoder
};

StreamEntry _astStreams[64];
unsigned char _bLibraryInitialized = 0;

bool InUse(int h)
{
  if (!_bLibraryInitialized || h < 1 || h > 63) return false;
  const StreamEntry &e = _astStreams[h];
  return e.kind != KIND_NONE && e.kind != KIND_FREE && e.stream && e.refcount > 0;
}

bool IsSource(int h)
{
  return InUse(h) && (_astStreams[h].kind == KIND_FILE || _astStreams[h].kind == KIND_SUBFILE);
}

int FindFree()
{
  if (!_bLibraryInitialized) return 0;
  for (int h = 1; h < 64; h++)
    if (_astStreams[h].kind == KIND_FREE) return h;
  return 0;
}

// Is `target` among the streams that `h` holds, directly or through their slaves?
bool Holds(int h, int target, int depth = 0)
{
  if (h < 1 || h > 63 || depth > 64) return false;
  for (int s : _astStreams[h].slaves) {
    if (s == 0) continue;
    if (s == target || Holds(s, target, depth + 1)) return true;
  }
  return false;
}

void RemStreamReference(int h)
{
  if (!InUse(h)) return;
  StreamEntry &e = _astStreams[h];
  if (--e.refcount > 0) return;
  delete e.stream;
  e.stream = nullptr;
  e.kind = KIND_FREE;
  e.refcount = 0;
  e.bytespersec = 0;
  for (int &s : e.slaves) {
    int slave = s;
    s = 0;
    if (slave) RemStreamReference(slave);
  }
}

int NewEntry(int kind, binfile *stream)
{
  int h = FindFree();
  if (!h || !stream) {
    delete stream;
    return 0;
  }
  StreamEntry &e = _astStreams[h];
  e.refcount = 1;
  e.kind = kind;
  e.slaves[0] = e.slaves[1] = 0;
  e.bytespersec = 0;
  e.framebytes = 0;
  e.stream = stream;
  return h;
}

} // namespace

int SetSlaveStream(int h, int hSlave, int slot)
{
  if (!InUse(h) || slot < 0 || slot > 1) return 0;
  StreamEntry &e = _astStreams[h];
  // a window or decoder reads the stream in its slot 1: releasing or replacing that one
  // would leave it reading a deleted stream
  if (slot == 1 && e.slaves[1] != 0 && (e.kind == KIND_DECODER || e.kind == KIND_SUBFILE))
    return hSlave == e.slaves[1];
  // the slot's stream goes first, also when the new one is then refused
  int old = e.slaves[slot];
  e.slaves[slot] = 0;
  if (old) RemStreamReference(old);
  if (hSlave == 0) return 1;
  // a stream holding itself, directly or through its slaves, could never be freed
  if (!InUse(hSlave) || hSlave == h || Holds(hSlave, h)) return 0;
  _astStreams[hSlave].refcount++;
  e.slaves[slot] = hSlave;
  return 1;
}

extern "C" {

void alInitLibrary(void)
{
  if (_bLibraryInitialized) return;
  for (StreamEntry &e : _astStreams) {
    e.refcount = 0;
    e.kind = KIND_FREE;
    e.slaves[0] = e.slaves[1] = 0;
    e.bytespersec = 0;
    e.stream = nullptr;
  }
  _bLibraryInitialized = 1;
}

void alEndLibrary(void)
{
  if (!_bLibraryInitialized) return;
  // One reference each, as alClose: a stream another one reads is held by that one's slave
  // reference too, so it goes only after its reader.
  for (int h = 0; h < 64; h++) {
    if (_astStreams[h].kind != KIND_FREE) alClose(h);
  }
  _bLibraryInitialized = 0;
}

int alOpenInputFile(const char *path)
{
  sbinfile *f = new (std::nothrow) sbinfile;
  int h = NewEntry(KIND_FILE, f);
  if (!h) return 0;
  if (f->open(path, 2) < 0) {
    RemStreamReference(h);
    return 0;
  }
  return h;
}

int alOpenSubFile(int hFile, int offset, int length)
{
  if (!IsSource(hFile)) return 0;
  abinfile *f = new (std::nothrow) abinfile;
  int h = NewEntry(KIND_SUBFILE, f);
  if (!h) return 0;
  if (!SetSlaveStream(h, hFile, 1) || f->open(*_astStreams[hFile].stream, offset, length) < 0) {
    RemStreamReference(h);
    return 0;
  }
  return h;
}

int alGetMPXHeader(int h, int *layer, int *version, int *freq, int *stereo, int *bitrate)
{
  if (!IsSource(h)) return 0;
  return ampegdecoder::getheader(*_astStreams[h].stream, *layer, *version, *freq, *stereo, *bitrate);
}

int alOpenDecoder(int hStream)
{
  if (!IsSource(hStream)) return 0;
  ampegdecoder *d = new (std::nothrow) ampegdecoder;
  int h = NewEntry(KIND_DECODER, d);
  if (!h) return 0;
  int freq = 0, stereo = 0;
  if (!SetSlaveStream(h, hStream, 1) ||
      d->open(*_astStreams[hStream].stream, freq, stereo, 1, 0, 2) < 0) {
    RemStreamReference(h);
    return 0;
  }
  _astStreams[h].bytespersec = (float)(freq * (stereo ? 4 : 2));
  _astStreams[h].framebytes = stereo ? 4 : 2;
  return h;
}

float alDecGetLen(int hDecoder)
{
  if (!InUse(hDecoder) || _astStreams[hDecoder].kind != KIND_DECODER) return 0.0f;
  const StreamEntry &e = _astStreams[hDecoder];
  return (float)e.stream->ioctl(4) / e.bytespersec;
}

int alRead(int h, void *buf, int bytes)
{
  if (!InUse(h)) return 0;
  return _astStreams[h].stream->read(buf, bytes);  // a null buffer skips
}

void alDecSeekAbs(int hDecoder, float seconds)
{
  if (!InUse(hDecoder) || _astStreams[hDecoder].kind != KIND_DECODER) return;
  StreamEntry &e = _astStreams[hDecoder];
  float bytes = seconds * e.bytespersec;
  if (!std::isfinite(bytes) || bytes < 0) bytes = 0;
  if (bytes > 2147483520.0f) bytes = 2147483520.0f;
  int pos = (int)bytes;
  // a position inside a sample frame would swap the channels from then on
  if (e.framebytes > 1) pos -= pos % e.framebytes;
  e.stream->seek(pos);
}

void alClose(int h)
{
  RemStreamReference(h);
}

} // extern "C"
