// Player appearances (".amc"): the model-configuration text the game's appearance reader takes.
// "X.amc" dresses a player in the models of the folder "X/": the legs, the body on the legs'
// attachment 0 and the head on the body's attachment 0, each skinned with the texture of its
// name. The body's model has attachment positions enough for what the player's code hangs on
// it: the weapons at 1 to 12 and the held item at 13.

#include "Placeholders.h"
#include "Manifest.h"


namespace datagen {

namespace {

// The statements of one model's block, its attachment's block nested inside, indented by level.
std::string ModelBlock(const std::vector<std::string> &astrModels, size_t iModel)
{
  const std::string strIndent((iModel + 1) * 2, ' ');
  std::string str = strIndent + "Model: TFNM " + Backslashed(astrModels[iModel]) + "\n";
  str += strIndent + "Texture: TFNM " + Backslashed(SkinOf(astrModels[iModel])) + "\n";
  if (iModel == 0) {
    str += strIndent + "Animation: 0\n";
  }
  if (iModel + 1 < astrModels.size()) {
    str += strIndent + "Attachment: 0\n" + strIndent + "{\n" + ModelBlock(astrModels, iModel + 1) + strIndent + "}\n";
  }
  return str;
}

}  // namespace

void WriteAppearance(const std::string &strPath)
{
  const std::string strName = BaseName(strPath);
  WriteInstalled(strPath, "Name: " + strName + "\n{\n" + ModelBlock(AppearanceParts(strPath), 0) + "}\n");
}

}  // namespace datagen
