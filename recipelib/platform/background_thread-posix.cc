#include <pthread.h>
#include <signal.h>

#include <utility>

#include "recipelib/platform/background_thread.h"

namespace recipelib::platform {

std::thread StartBackgroundThread(std::function<void()> work) {
  // A new thread starts with the signal mask of the one that makes it: every
  // signal is held back for the moment it is made, so that it never takes
  // one, and the main thread's own mask is put back at once.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    std::thread thread(std::move(work));
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread;
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
}

}  // namespace recipelib::platform
