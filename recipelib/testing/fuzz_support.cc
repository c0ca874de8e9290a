/*
 * Runs a whole program many times in one process. The first RunWholeProgram has Prepare set up the
 * current folder, standard output and the way a program ends, all for the rest of the process.
 * Each run then writes its files, gets a fresh standard input and closes the program's shared
 * files at the end.
 */
#include "recipelib/testing/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "recipelib/main_flow.h"
#include "recipelib/platform/program_end_testing.h"
#include "recipelib/platform/text_file.h"

namespace recipelib::testing {
namespace {

std::string scratch_folder;

void RemoveScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_folder, ignored);
}

void WriteWholeFile(const std::string& name, std::string_view bytes) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// Makes the scratch folder the current one, sends standard output away and
// turns the end of a program into a return. Once per process.
void Prepare() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/mealwright-fuzz-XXXXXX";
  // mkdtemp replaces the X's in pattern itself, so from here on it holds the folder's real name.
  if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) std::abort();
  scratch_folder = pattern;
  // Registered after scratch_folder was constructed, so it runs before that string is destroyed.
  std::atexit(RemoveScratchFolder);
  const int null = ::open("/dev/null", O_WRONLY);
  if (null < 0) std::abort();
  ::dup2(null, STDOUT_FILENO);
  ::close(null);
  WriteWholeFile("ANSWER", "Y");
  platform::ThrowAtProgramEnd();
}

}  // namespace

void RunWholeProgram(const std::vector<FuzzFile>& files, const std::function<void()>& program) {
  Prepare();
  for (const FuzzFile& file : files) WriteWholeFile(file.first, file.second);
  // Opened anew for each run, because a descriptor already read would stand at the end of the
  // file.
  const int answer = ::open("ANSWER", O_RDONLY);
  if (answer < 0) std::abort();
  ::dup2(answer, STDIN_FILENO);
  ::close(answer);
  try {
    program();
  } catch (const platform::ProgramEnded&) {
  }
  platform::Close(SourceFile);
  platform::Close(ListFile);
  platform::Close(OutputFile);
}

std::pair<std::string_view, std::string_view> SplitAtFirstNul(std::string_view data) {
  const std::size_t nul = data.find('\0');
  // Later NULs stay in the second part: "a\0b\0c" gives "a" and "b\0c".
  if (nul == std::string_view::npos) return {data, {}};
  return {data.substr(0, nul), data.substr(nul + 1)};
}

}  // namespace recipelib::testing
