#include "recipelib/recipe_format.h"

#include <array>

#include "recipelib/character_folding.h"
#include "recipelib/main_flow.h"
#include "recipelib/platform/text_file.h"

namespace recipelib {

void WriteRecordLine(std::string_view line) {
  // The writers fold their texts where a width applies to them; whatever
  // reaches this point still decoded is folded here, so that a record holds
  // nothing but the kept codes.
  if (!NeedsFolding(line)) {
    WriteLineChecked(OutputFile, line);
    return;
  }
  std::array<char, 255 * LongestSpelling> folded;
  WriteLineChecked(OutputFile, std::string_view(folded.data(),
                                                FoldDecodedText(line, folded.data(), folded.size())));
}

void EndRecord() { platform::MarkRecordEnd(OutputFile); }

}  // namespace recipelib
