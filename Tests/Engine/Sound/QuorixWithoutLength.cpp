// An MPEG decoder plug-in that lacks alDecGetLen: the decoder tests load it in place of Quorix
// to see that a missing function disables MPEG playing alone. Nothing here is ever called.

extern "C" {
void alInitLibrary(void) {}
void alEndLibrary(void) {}
int alOpenInputFile(const char *) { return 0; }
int alOpenSubFile(int, int, int) { return 0; }
int alGetMPXHeader(int, int *, int *, int *, int *, int *) { return 0; }
int alOpenDecoder(int) { return 0; }
int alRead(int, void *, int) { return 0; }
void alDecSeekAbs(int, float) {}
void alClose(int) {}
}
