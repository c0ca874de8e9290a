// The run of BOOKIMPT from start to end.
#ifndef BOOKIMPT_BOOK_FLOW_H_
#define BOOKIMPT_BOOK_FLOW_H_

namespace bookimpt {

// Converts LIST.ECB and RECIPE.ECB of the current directory into RECIPE.TXT.
// A lone "--help" or "--version" is answered; every other command line is
// ignored. Never returns: every end goes through the platform's EndProgram.
[[noreturn]] void RunBookimpt(int argc = 0, char** argv = nullptr);

}  // namespace bookimpt

#endif  // BOOKIMPT_BOOK_FLOW_H_
