// Ending a run at the --seconds limit from inside the machine.
#include "host/time_limit.h"

#include <cstdio>

namespace host {

namespace {

// Thrown from the limit's clock event.
struct TimeIsUp {};

class TimeLimit {
 public:
  TimeLimit(machine::Machine& m, double seconds) : event_(m.Time(), "host time limit", [] { throw TimeIsUp{}; }) {
    if (seconds > 0) event_.ScheduleAt(static_cast<machine::Nanoseconds>(seconds * 1e9));
  }

 private:
  machine::Event event_;
};

}  // namespace

int RunWithTimeLimit(machine::Machine& m, double seconds, const std::function<int()>& program) {
  TimeLimit limit(m, seconds);
  try {
    return program();
  } catch (const TimeIsUp&) {
    std::fprintf(stderr, "zorbeline: stopped after %.3f virtual seconds\n", seconds);
    return 0;
  }
}

}  // namespace host
