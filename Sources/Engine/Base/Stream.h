#pragma once
// Byte streams with chunk IDs: every file format of the engine is read and written through
// these. Scalars go out as their exact little-endian bytes, strings as a 4-byte length plus
// characters, chunks as ID, 4-byte size and data. Errors are thrown as char* messages.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>
#include <Engine/Templates/DynamicStackArray.h>

#include <cstdio>

class CNameTable_CTFileName;

// A 4-character chunk identifier, kept zero-terminated so that it prints as a C text.
class ENGINE_API CChunkID {
public:
  char cid_ID[5];

  CChunkID(const char *strID = "    ");                 // the 4 characters of a 4-character text
  BOOL operator==(const CChunkID &cidOther) const;      // same 4 bytes, case matters
  BOOL operator!=(const CChunkID &cidOther) const;      // differ in any of the 4 bytes
  operator const char *(void) const { return cid_ID; }  // printable form
};

// The list of open streams and the stream-handling switch: one process-wide value each.
ENGINE_API extern BOOL _bThreadCanHandleStreams;
ENGINE_API extern CListHead *_plhOpenedStreams;
// Reflected CRC-32 table (polynomial 0xEDB88320), the one of zip and zlib.
ENGINE_API extern ULONG crc_aulCRCTable[256];
// Capacity of every memory stream, allocated whole at construction.
ENGINE_API extern ULONG _ulMaxLenghtOfSavingFile;

class ENGINE_API CTStream {
public:
  CListNode strm_lnOpened;                    // link in the list of open streams
  CTString  strm_strName;                     // appended to the stream's error messages
  INDEX strm_iDictMode;                       // file-name dictionary: 0 none, 1 active, 2 inside block
  INDEX strm_slDictPos;                       // dictionary placeholder / end position
  INDEX strm_ctDictImported;                  // leading dictionary names from an import
  CNameTable_CTFileName *strm_pntDictNames;   // name table over the dictionary names
  CDynamicStackArray<CTFileName> strm_afnmDictNames; // dictionary names in index order

  enum OpenMode   { OPENMODE_READ = 1, OPENMODE_READWRITE = 2 };
  enum CreateMode { CREATEMODE_DEFAULT = 2 };
  enum SeekDir    { SEEKDIR_BEGIN = 0, SEEKDIR_CURRENT = 1, SEEKDIR_END = 2 };

  static void EnableStreamHandling(void);     // switch on and make the list of open streams
  static void DisableStreamHandling(void);    // switch off and drop the list head

  CTStream(void);                             // unnamed, no dictionary, not linked
  virtual ~CTStream(void);                    // drops the dictionary, unlinks

  [[noreturn]] void Throw_t(const char *strFormat, ...); // "message (stream name)"
  [[noreturn]] void ThrowNamed_t(const char *strMessage); // as Throw_t when the stream has a name, else the message alone

  // byte level, provided by the stream kinds
  virtual BOOL IsReadable(void) = 0;          // reading allowed now
  virtual BOOL IsWriteable(void) = 0;         // writing allowed now
  virtual BOOL IsSeekable(void) = 0;          // seeking allowed
  virtual void Read_t(void *pvBuffer, SLONG slSize) = 0;        // raw bytes in
  virtual void Write_t(const void *pvBuffer, SLONG slSize) = 0; // raw bytes out
  virtual void Seek_t(SLONG slOffset, enum SeekDir sd) = 0;     // move by an origin
  virtual void SetPos_t(SLONG slPosition) = 0;                  // move to an absolute position
  virtual SLONG GetPos_t(void) = 0;                             // current position
  virtual SLONG GetStreamSize(void) = 0;                        // bytes of the whole content
  virtual ULONG GetStreamCRC32_t(void) = 0;                     // CRC-32 of the whole content
  virtual BOOL AtEOF(void) = 0;                                 // no more data to read

  // text
  virtual void PutLine_t(const char *strBuffer);               // text, then CR LF
  virtual void PutString_t(const char *strString);             // text with every LF as CR LF
  virtual void FPrintF_t(const char *strFormat, ...);          // formatted PutString_t
  virtual void GetLine_t(char *strBuffer, SLONG slBufferSize, char cDelimiter = '\n'); // one line
  virtual void GetLine_t(CTString &strLine, char cDelimiter = '\n'); // one line, at most 1023 chars

  // chunks
  virtual CChunkID GetID_t(void);                              // next 4 bytes as an ID
  virtual CChunkID PeekID_t(void);                             // next ID, position kept
  virtual void ExpectID_t(const CChunkID &cidExpected);        // throws on another ID
  virtual void ExpectKeyword_t(const CTString &strKeyword);    // throws on another text
  virtual SLONG GetSize_t(void);                               // a 4-byte size
  virtual void ReadRawChunk_t(void *pvBuffer, SLONG slSize);   // bytes only
  virtual void ReadChunk_t(void *pvBuffer, SLONG slExpectedSize); // size, then bytes
  virtual void ReadFullChunk_t(const CChunkID &cidExpected, void *pvBuffer, SLONG slExpectedSize); // ID, size, bytes
  virtual void *ReadChunkAlloc_t(SLONG slSize = 0);            // chunk into new memory (0: read size)
  virtual void ReadStream_t(CTStream &strmOther);              // nothing
  virtual void WriteID_t(const CChunkID &cidSave);             // 4 characters of the ID
  virtual void WriteSize_t(SLONG slSize);                      // a 4-byte size
  virtual void WriteRawChunk_t(void *pvBuffer, SLONG slSize);  // bytes only
  virtual void WriteChunk_t(void *pvBuffer, SLONG slSize);     // size, then bytes
  virtual void WriteFullChunk_t(const CChunkID &cidSave, void *pvBuffer, SLONG slSize); // ID, size, bytes
  virtual void WriteStream_t(CTStream &strmOther);             // nothing
  virtual BOOL PointerInStream(void *pPointer);                // address inside the stream's memory

  // file-name dictionary: each name written once, referred to by index
  void DictionaryWriteBegin_t(const CTFileName &fnmImportFrom, SLONG slImportOffset); // names as indices from here on
  void DictionaryWriteEnd_t(void);                             // the names block; fills in its position
  SLONG DictionaryReadBegin_t(void);                           // reads the names; 0 when there are none
  void DictionaryPreload_t(void);                              // textures and models of the names into the stocks
  void DictionaryReadEnd_t(void);                              // past the names block; preloads released
  void ReadDictionary_intenal_t(SLONG slOffset);               // one names block at that position
  void CopyDictionary(CTStream &strmOther);                    // the other stream's names

  // scalars: the raw little-endian bytes of their in-memory form
  CTStream &operator>>(SLONG &sl)  { Read_t(&sl, sizeof(sl)); return *this; }
  CTStream &operator>>(ULONG &ul)  { Read_t(&ul, sizeof(ul)); return *this; }
  CTStream &operator>>(SWORD &sw)  { Read_t(&sw, sizeof(sw)); return *this; }
  CTStream &operator>>(UWORD &uw)  { Read_t(&uw, sizeof(uw)); return *this; }
  CTStream &operator>>(SBYTE &sb)  { Read_t(&sb, sizeof(sb)); return *this; }
  CTStream &operator>>(UBYTE &ub)  { Read_t(&ub, sizeof(ub)); return *this; }
  CTStream &operator>>(char &ch)   { Read_t(&ch, sizeof(ch)); return *this; }
  CTStream &operator>>(FLOAT &f)   { Read_t(&f, sizeof(f)); return *this; }
  CTStream &operator>>(DOUBLE &d)  { Read_t(&d, sizeof(d)); return *this; }
  CTStream &operator<<(const SLONG &sl) { Write_t(&sl, sizeof(sl)); return *this; }
  CTStream &operator<<(const ULONG &ul) { Write_t(&ul, sizeof(ul)); return *this; }
  CTStream &operator<<(const SWORD &sw) { Write_t(&sw, sizeof(sw)); return *this; }
  CTStream &operator<<(const UWORD &uw) { Write_t(&uw, sizeof(uw)); return *this; }
  CTStream &operator<<(const SBYTE &sb) { Write_t(&sb, sizeof(sb)); return *this; }
  CTStream &operator<<(const UBYTE &ub) { Write_t(&ub, sizeof(ub)); return *this; }
  CTStream &operator<<(const char &ch)  { Write_t(&ch, sizeof(ch)); return *this; }
  CTStream &operator<<(const FLOAT &f)  { Write_t(&f, sizeof(f)); return *this; }
  CTStream &operator<<(const DOUBLE &d) { Write_t(&d, sizeof(d)); return *this; }

protected:
  // One byte for GetLine_t; FALSE when the data had ended. A disk file learns of its end
  // only through a read that finds nothing, memory data knows it from the position.
  virtual BOOL GetLineByte_t(UBYTE &ub);
  void DropDictionary(void);                  // dictionary back to none, names emptied
  void CheckChunkSize_t(SLONG slSize);        // a size read from data fits the bytes left
};

// A file of the virtual file system: a disk file, or an archive entry unpacked into memory.
class ENGINE_API CTFileStream : public CTStream {
public:
  FILE *fs_pFile;                 // the open disk file, or NULL
  INDEX fs_iArchiveHandle;        // the open archive entry, or -1
  INDEX fs_slArchivePos;          // read position in the entry's copy
  UBYTE *fs_pubArchiveData;       // the whole unpacked entry, or NULL
  INDEX fs_slArchiveSize;         // the entry's uncompressed size
  BOOL fs_bReadOnly;              // no writing through this stream

  CTFileStream(void);                                           // closed, read-only
  ~CTFileStream(void);                                          // closes when open

  void Open_t(const CTFileName &fnFileName, enum CTStream::OpenMode om = CTStream::OPENMODE_READ); // existing file or entry
  void Create_t(const CTFileName &fnFileName, enum CTStream::CreateMode cm = CTStream::CREATEMODE_DEFAULT); // new disk file
  void Close(void);                                             // nothing when not open

  BOOL IsReadable(void) override;
  BOOL IsWriteable(void) override;
  BOOL IsSeekable(void) override;
  void Read_t(void *pvBuffer, SLONG slSize) override;
  void Write_t(const void *pvBuffer, SLONG slSize) override;
  void Seek_t(SLONG slOffset, enum SeekDir sd) override;
  void SetPos_t(SLONG slPosition) override;
  SLONG GetPos_t(void) override;
  SLONG GetStreamSize(void) override;
  ULONG GetStreamCRC32_t(void) override;
  BOOL AtEOF(void) override;
  BOOL PointerInStream(void *pPointer) override;

protected:
  BOOL GetLineByte_t(UBYTE &ub) override;
  BOOL IsOpen(void) const { return fs_pFile != NULL || fs_iArchiveHandle != -1; }
};

// A readable, writeable, seekable stream on one buffer of fixed capacity, taken whole when the
// stream is made: the buffer never grows or moves, so a locked buffer is written like any other.
// The capacity is an anonymous mapping whose pages cost memory only once they are written.
class ENGINE_API CTMemoryStream : public CTStream {
public:
  BOOL ms_bReadable;              // TRUE for every memory stream
  BOOL ms_bWriteable;             // FALSE over given data opened for reading
  INDEX ms_ctLocks;               // LockBuffer calls not yet unlocked
  UBYTE *ms_pubBuffer;            // start of the buffer
  UBYTE *ms_pubBufferEnd;         // start of the buffer plus the capacity
  INDEX ms_slPosition;            // current position
  UBYTE *ms_pubDataEnd;           // end of the data written so far

  CTMemoryStream(void);                                           // empty, read and write
  CTMemoryStream(void *pvBuffer, SLONG slSize, CTStream::OpenMode om = CTStream::OPENMODE_READWRITE); // copy of the data
  ~CTMemoryStream(void);                                          // frees the buffer, unlinks

  void LockBuffer(void **ppvBuffer, SLONG *pslSize);              // the buffer and its data size
  void UnlockBuffer(void);                                        // matches one LockBuffer

  BOOL IsReadable(void) override;
  BOOL IsWriteable(void) override;
  BOOL IsSeekable(void) override;
  void Read_t(void *pvBuffer, SLONG slSize) override;
  void Write_t(const void *pvBuffer, SLONG slSize) override;
  void Seek_t(SLONG slOffset, enum SeekDir sd) override;
  void SetPos_t(SLONG slPosition) override;
  SLONG GetPos_t(void) override;
  SLONG GetSize_t(void) override;
  SLONG GetStreamSize(void) override;
  ULONG GetStreamCRC32_t(void) override;
  BOOL AtEOF(void) override;
  BOOL PointerInStream(void *pPointer) override;

private:
  void Construct(ULONG ulCapacity);           // the buffer of that capacity, linked, named
};

// Refuses a file larger than slMaxSize bytes before anything of it is read; the message gives
// the file's name and size.
ENGINE_API void STREAM_CheckFileSize_t(CTFileStream &strmFile, SLONG slMaxSize);
// A disk file whole in a memory stream, at the file's position (the file stays there): one
// read from the disk, then every read from memory. A file larger than slMaxSize, or than the
// memory stream can take, is refused before it is read.
ENGINE_API void STREAM_ReadWholeFile_t(CTFileStream &strmFile, CTMemoryStream &strmMemory,
                                       SLONG slMaxSize = 0x7FFFFFFF);
