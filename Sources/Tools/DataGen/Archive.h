#pragma once
// The group archive the game's data is packed into: a zip archive of stored entries, each a
// local header and the file's bytes, then the central directory and its end record, as the
// engine's archive reader takes them. Entries keep the order given; no time stamp goes in
// (every entry bears 1980-01-01 00:00), so that the same files always make the same bytes.

#include <string>
#include <vector>

namespace datagen {

struct ArchiveEntry {
  std::string ae_strName;    // "Models/Box.mdl": '/' separators, as zip names are written
  std::string ae_strBytes;
};

// Throws std::runtime_error when a name is too long for the engine (512 bytes), when there are
// more entries than it reads (32767) or when the file cannot be written.
void WriteArchive(const std::string &strFile, const std::vector<ArchiveEntry> &aae);

}  // namespace datagen
