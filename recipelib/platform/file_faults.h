// Test seam of the text-file layer: makes one chosen open, read, write or
// close fail, so that every failure path of the programs can be exercised.
// Only tests include this header.
#ifndef RECIPELIB_PLATFORM_FILE_FAULTS_H_
#define RECIPELIB_PLATFORM_FILE_FAULTS_H_

namespace recipelib::platform {

enum class FileOperation { Open, Read, Write, Close };

// Makes the `nth` call (1 = the next one) of `operation` from now on fail
// with an input/output error. Opening covers OpenForReading, Rewind,
// CreateForWriting and OpenForWriting; reading covers ReadLine and SkipLine;
// writing fails at WriteLine. A later call replaces an earlier one for the same operation.
void FailFileOperation(FileOperation operation, int nth);

// Forgets every planned failure.
void ClearFileFaults();

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_FILE_FAULTS_H_
