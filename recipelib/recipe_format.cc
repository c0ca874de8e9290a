/*
 * Writes decoded lines to OutputFile, folding only those that need it; DropUnfinishedRecord can
 * still take them back until EndRecord marks them finished.
 */
#include "recipelib/recipe_format.h"

#include <array>

#include "recipelib/character_folding.h"
#include "recipelib/main_flow.h"
#include "recipelib/platform/text_output.h"

namespace recipelib {

void WriteDecodedRecordLine(std::string_view decoded) {
  if (!NeedsFolding(decoded)) {
    WriteLineChecked(OutputFile, decoded);
    return;
  }
  // Sized for the worst case, 255 characters that each fold to the longest spelling.
  std::array<char, 255 * LongestSpelling> folded;
  const std::size_t length = FoldDecodedText(decoded, folded.data(), folded.size());
  WriteLineChecked(OutputFile, std::string_view(folded.data(), length));
}

void EndRecord() {
  const platform::FileResult result = platform::MarkRecordEnd(OutputFile);
  // The failure may belong to an earlier block, handed over while later lines were written.
  if (result != platform::FileResult::Ok) FileFailureStop(OutputFile, result);
}

void DropUnfinishedRecord() { platform::DropUnfinishedLines(OutputFile); }

}  // namespace recipelib
