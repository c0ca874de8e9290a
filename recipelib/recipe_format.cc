#include "recipelib/recipe_format.h"

#include "recipelib/main_flow.h"
#include "recipelib/platform/text_file.h"

namespace recipelib {

void WriteRecordLine(std::string_view line) { WriteLineChecked(OutputFile, line); }

void EndRecord() { platform::MarkRecordEnd(OutputFile); }

void DropUnfinishedRecord() { platform::DropUnfinishedLines(OutputFile); }

}  // namespace recipelib
