#pragma once
// The base of every resource that is loaded from one file, shared by file name and counted
// by its users. The stocks create, share and free these objects; each resource class
// supplies how it reads and writes itself.

#include <Engine/Base/Types.h>
#include <Engine/Base/Changeable.h>
#include <Engine/Base/FileName.h>

class CTStream;

class ENGINE_API CSerial : public CChangeable {
public:
  INDEX ser_ctUsed;            // number of current users
  CTFileName ser_FileName;     // file last loaded from or saved to; empty when cleared

  CSerial(void);                                   // no users, no file name
  virtual ~CSerial(void);                          // frees the file name

  virtual CTString GetDescription(void);           // one-line summary, "<no description>" here
  virtual void Clear(void);                        // marks changed, empties the file name
  virtual void Read_t(CTStream *istrFile) = 0;     // the class's file format, in
  virtual void Write_t(CTStream *ostrFile) = 0;    // the class's file format, out
  virtual BOOL IsAutoFreed(void);                  // deleted by its stock at its last release
  virtual INDEX GetUsedMemory(void);               // bytes held, -1 when it cannot be told
  virtual void AddToCRCTable(void);                // its file joins the file CRC table

  void Load_t(const CTFileName &fnFileName);       // read from the file, then take its name
  void Reload(void);                               // clear, then read its own file again
  void Save_t(const CTFileName &fnFileName);       // write to the file, then take its name

  inline void MarkUsed(void) { ser_ctUsed++; }     // one user more, unchecked
  inline void MarkUnused(void) { ser_ctUsed--; }   // one user less, unchecked
  inline BOOL IsUsed(void) const { return ser_ctUsed > 0; }
  inline INDEX GetUsedCount(void) const { return ser_ctUsed; }
  inline const CTFileName &GetName(void) const { return ser_FileName; } // the key of its stock
};
