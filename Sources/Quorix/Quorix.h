#pragma once
// The decoder library's one door: integer stream handles (1..63) for input files, windows on
// them and MPEG audio decoders. Callers bind these functions by name through pointers, so the
// signatures (the float argument and result included) are part of the interface.

#if defined(QUORIX_BUILD)
#define QUORIX_API __attribute__((visibility("default")))
#else
#define QUORIX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

QUORIX_API void  alInitLibrary(void);
QUORIX_API void  alEndLibrary(void);
QUORIX_API int   alOpenInputFile(const char *path);
QUORIX_API int   alOpenSubFile(int hFile, int offset, int length);
QUORIX_API int   alGetMPXHeader(int h, int *layer, int *version, int *freq, int *stereo, int *bitrate);
QUORIX_API int   alOpenDecoder(int hStream);
QUORIX_API float alDecGetLen(int hDecoder);
QUORIX_API int   alRead(int h, void *buf, int bytes);
QUORIX_API void  alDecSeekAbs(int hDecoder, float seconds);
QUORIX_API void  alClose(int h);

#ifdef __cplusplus
}

QUORIX_API int SetSlaveStream(int h, int hSlave, int slot);
#endif
