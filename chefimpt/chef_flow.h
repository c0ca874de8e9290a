// The run of CHEFIMPT from start to end: the shared main-flow steps with the
// Compu-Chef reader and writer between them.
#ifndef CHEFIMPT_CHEF_FLOW_H_
#define CHEFIMPT_CHEF_FLOW_H_

namespace chefimpt {

// Converts the Compu-Chef export named by the first command-line argument
// into RECIPE.TXT in the current directory. Never returns: every end goes
// through the platform's EndProgram.
[[noreturn]] void RunChefimpt(int argc, char** argv);

}  // namespace chefimpt

#endif  // CHEFIMPT_CHEF_FLOW_H_
