/*
 * Strips the encoding option from argv in one compacting pass, looks each name up in a fixed table
 * and stores the result in ForcedEncoding, or ends the program.
 */
#include "recipelib/encoding_option.h"

#include <array>

#include "recipelib/exit_codes.h"
#include "recipelib/main_flow.h"
#include "recipelib/platform/console.h"

namespace recipelib {

namespace {

struct EncodingName {
  std::string_view Name;
  SourceEncoding Encoding;
};

constexpr std::array<EncodingName, 6> EncodingNames = {{
    {"cp437", SourceEncoding::Cp437},
    {"cp1252", SourceEncoding::Windows1252},
    {"latin1", SourceEncoding::Windows1252},
    {"macroman", SourceEncoding::MacRoman},
    {"utf-8", SourceEncoding::Utf8},
    {"auto", SourceEncoding::Auto},
}};

constexpr std::string_view OptionName = "--encoding";

[[noreturn]] void EncodingUsageStop() {
  StartStopMessage();
  platform::WriteLine(EncodingUsageLine);
  platform::EndProgram(UsageOrOpenFailureCode);
}

}  // namespace

std::optional<SourceEncoding> EncodingNamed(std::string_view name) {
  for (const EncodingName& entry : EncodingNames) {
    if (entry.Name == name) return entry.Encoding;
  }
  return std::nullopt;
}

void TakeEncodingOption(int& argc, char** argv) {
  // The program name stays put. As kept never runs ahead of i, a write to argv[kept] cannot
  // destroy an entry that is still to be read.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) {
      argv[kept++] = argv[i];
      continue;
    }
    const std::string_view argument = argv[i];
    std::string_view name;
    if (argument == OptionName) {
      if (i + 1 >= argc || argv[i + 1] == nullptr) EncodingUsageStop();
      name = argv[++i];
    } else if (argument.starts_with(OptionName) && argument.size() > OptionName.size() &&
               argument[OptionName.size()] == '=') {
      name = argument.substr(OptionName.size() + 1);
    } else {
      argv[kept++] = argv[i];
      continue;
    }
    const std::optional<SourceEncoding> encoding = EncodingNamed(name);
    // EncodingUsageStop does not return, so the dereference below is reached only with a value.
    if (!encoding) EncodingUsageStop();
    ForcedEncoding = *encoding;
  }
  // Restores the null that closes the list when something was taken out: for prog --encoding
  // cp1252 export.mmf, argc goes from 4 to 2 and argv[2] becomes null.
  if (kept < argc) argv[kept] = nullptr;
  argc = kept;
}

}  // namespace recipelib
