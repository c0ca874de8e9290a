// A thread for work beside the program's own, such as handing a block of
// output to the system while the next records are converted. It takes none
// of the program's signals: the break key and the ending signals stay with
// the main thread, which acts on them at its own points.
#ifndef RECIPELIB_PLATFORM_BACKGROUND_THREAD_H_
#define RECIPELIB_PLATFORM_BACKGROUND_THREAD_H_

#include <functional>
#include <thread>

namespace recipelib::platform {

// Starts `work` on a new thread. Throws std::system_error when the system
// has no thread to give.
std::thread StartBackgroundThread(std::function<void()> work);

}  // namespace recipelib::platform

#endif  // RECIPELIB_PLATFORM_BACKGROUND_THREAD_H_
