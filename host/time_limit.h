// The --seconds limit of a run: an event at that virtual time ends the program from inside
// the machine, wherever its main flow is.
#pragma once

#include <functional>

#include "machine/machine.h"

namespace host {

// Runs `program` (which returns the exit code) for at most `seconds` of virtual time (0: no
// limit). A run cut short ends with exit code 0 and says so on standard error.
int RunWithTimeLimit(machine::Machine& m, double seconds, const std::function<int()>& program);

}  // namespace host
