#include <utility>

#include "recipelib/platform/background_thread.h"

namespace recipelib::platform {

// The console's break handler runs on a thread of the system's own, so a
// thread made here needs nothing held back.
std::thread StartBackgroundThread(std::function<void()> work) { return std::thread(std::move(work)); }

}  // namespace recipelib::platform
