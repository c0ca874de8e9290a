// The --encoding option of the three programs: it forces one reading of the
// sources for the whole run (see ForcedEncoding).
#ifndef RECIPELIB_ENCODING_OPTION_H_
#define RECIPELIB_ENCODING_OPTION_H_

#include <optional>
#include <string_view>

#include "recipelib/character_folding.h"

namespace recipelib {

// The line that names the choices, shown for an unknown or missing name.
inline constexpr std::string_view EncodingUsageLine =
    "Usage: --encoding cp437|cp1252|latin1|macroman|utf-8|auto";

// The encoding that `name` names: cp437, cp1252, latin1 (read as
// Windows-1252), macroman, utf-8 or auto; nothing for any other name.
std::optional<SourceEncoding> EncodingNamed(std::string_view name);

// Takes every "--encoding NAME" (or "--encoding=NAME") out of the argument
// list, before the other arguments are looked at, and sets ForcedEncoding
// from the last one; the arguments after it move up and `argc` shrinks. An
// unknown or missing name shows EncodingUsageLine, a stop message, and ends
// the program with UsageOrOpenFailureCode (2) before any file is opened.
void TakeEncodingOption(int& argc, char** argv);

}  // namespace recipelib

#endif  // RECIPELIB_ENCODING_OPTION_H_
