// The exit codes of the three programs, one for each kind of end, so that a
// script over many files can tell them apart.
#ifndef RECIPELIB_EXIT_CODES_H_
#define RECIPELIB_EXIT_CODES_H_

namespace recipelib {

// The normal end, and the answer "N".
inline constexpr int NormalEndCode = 0;
// A read, write or close that failed after the files were opened, a source
// that is RECIPE.TXT itself, a scratch copy that could not be made.
inline constexpr int FileFailureCode = 1;
// The usage message, and a file that cannot be found or opened.
inline constexpr int UsageOrOpenFailureCode = 2;
// A source that ends inside a recipe.
inline constexpr int UnexpectedEndCode = 3;
// BOOKIMPT's two files do not list the same recipes.
inline constexpr int ComparisonAbortCode = 4;
// The insufficient-memory stop.
inline constexpr int InsufficientMemoryCode = 5;
// The break key.
inline constexpr int BreakKeyCode = 255;

}  // namespace recipelib

#endif  // RECIPELIB_EXIT_CODES_H_
