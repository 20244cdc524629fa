#pragma once
// The placeholder of each kind of file: plain, but honest about what it stands for. A picture
// shows which file it is, a model has the animations, attachments and boxes its users ask for,
// a sound has a length its users can time. Textures, models, fonts, animation files and the
// skeletal meshes, skeletons and animation sets are written by the engine's own writers; the
// sounds, skeletal scripts, appearances and texts by the generator, in the forms the engine's
// and the game's readers take.
//
// Each writer takes the file's engine name ("Models/Player/Body.mdl"), written below the
// engine's installation directory, which the assets step points at its output directory.
//
//   Textures.cpp    textures: 64 x 64, 2 m wide, every level fine; the picture by the path
//   Models.cpp      box models sized by the path (model-sizes.tsv)
//   Sounds.cpp      WAV: 22,050 Hz, 16-bit mono tones
//   Animations.cpp  animation files of colour animations
//   Skeletal.cpp    a skeletal script with its mesh, skeleton and animation set
//   Appearance.cpp  a player appearance of legs, body and head
//   Fonts.cpp       fonts drawn from the host's glyphs, and the plain texts

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>

#include <string>
#include <vector>

class CImageInfo;
class CSerial;

namespace datagen {

// Sizes of models by their path: the first row whose pattern (wildcards '*' and '?', letter
// case ignored) matches the path gives width, height and depth in metres, and may give the time
// of each frame of its animations.
class ModelSizes {
public:
  void Load(const std::string &strFile);                 // "pattern<TAB>w<TAB>h<TAB>d[<TAB>s]" rows; throws
  FLOAT3D SizeOf(const std::string &strPath) const;      // 0.5 m a side when no row matches
  FLOAT FrameTimeOf(const std::string &strPath) const;   // the row's, else ModelFrameTime's
private:
  struct Row {
    std::string strPattern;
    FLOAT3D vSize;
    FLOAT fFrameTime;   // 0: as ModelFrameTime says
  };
  std::vector<Row> ms_arows;
};

bool MatchesPattern(const std::string &strPath, const std::string &strPattern); // ignoring case

// Textures are 64 pixels a side and 2 m wide: a model's texture coordinates, in mexels, span
// that width to show its skin whole on each face.
const INDEX TEXTURE_PIXELS = 64;
const INDEX TEXTURE_MEXELS = 2048;

// What a texture's picture shows, by its path.
enum class PictureKind { Gradient, ModelShadow, Interface, Blob, Checker };
PictureKind PictureOf(const std::string &strPath);
void DrawPicture(CImageInfo &ii, const std::string &strPath);   // 64 x 64; 24 bits for a checker, else 32

void WriteTexture_t(const std::string &strPath);
void WriteModel_t(const std::string &strPath, const ModelSizes &ms);
void WriteSound(const std::string &strPath);                    // throws std::runtime_error
void WriteAnimation_t(const std::string &strPath);
void WriteSkeletal_t(const std::string &strPath, const ModelSizes &ms);
void WriteAppearance(const std::string &strPath);               // throws std::runtime_error
void WriteFont_t(const std::string &strPath);
void WriteText(const std::string &strPath);                     // throws std::runtime_error

// The sound's samples as the WAV holds them, and its rate.
const ULONG SOUND_RATE = 22050;
std::vector<SWORD> SoundSamples(const std::string &strPath);

// Model animations: animation k shows frames k mod 16 and 15 - k mod 16.
const INDEX MODEL_FRAMES = 16;
const INDEX MODEL_ANIMATIONS = 60;
const INDEX MODEL_ATTACHMENTS = 16;
FLOAT ModelFrameTime(const std::string &strPath);               // weapons' cycles wait on their animations

// Writes a file below the installation directory, making its directories; throws std::runtime_error.
void WriteInstalled(const std::string &strPath, const std::string &strBytes);
// What the resource's own writer writes, into that file. Unlike the engine's safe save it makes
// no temporary and waits for no disk, which for a thousand small files is most of the time.
void SaveSerial_t(CSerial &ser, const std::string &strPath);
std::string BaseName(const std::string &strPath);     // "Models/Box.mdl" -> "Box"
std::string Backslashed(std::string strPath);         // as the game's texts write paths

}  // namespace datagen
