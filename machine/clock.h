// Virtual time and the event scheduler. One thread: the main flow advances time (port
// accesses, charged work, waits) and every event that falls due fires at its own time,
// in time order, on the same thread.
#pragma once

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "machine/types.h"

namespace machine {

class Clock;

// A device's timed event. It belongs to the device and is scheduled at most once at a time.
class Event {
 public:
  Event(Clock& clock, std::string name, std::function<void()> action);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void ScheduleAt(Nanoseconds when);
  void Cancel();
  bool Pending() const { return pending_; }
  Nanoseconds When() const { return when_; }
  const std::string& Name() const { return name_; }

 private:
  friend class Clock;
  Clock& clock_;
  std::string name_;
  std::function<void()> action_;
  Nanoseconds when_ = 0;
  bool pending_ = false;
};

class Clock {
 public:
  static constexpr Nanoseconds kNever = std::numeric_limits<Nanoseconds>::max();

  Nanoseconds Now() const { return now_; }

  // Main-flow work of the given duration. Events that fall inside it fire at their times;
  // time spent inside them (interrupt handlers doing port accesses) lengthens the work,
  // as a handler's cycles delay the interrupted code on a real CPU.
  void Charge(Nanoseconds duration) {
    // Most charges (a port access, a short piece of work) end before the next event.
    if (duration >= 0 && now_ + duration < noneBefore_) {
      now_ += duration;
      return;
    }
    ChargeWithEvents(duration);
  }

  // Waits until virtual time `when` (idle): events up to it fire. A `when` in the past does
  // nothing.
  void AdvanceTo(Nanoseconds when);

  // Time of the earliest pending event, or kNever.
  Nanoseconds NextEventTime() const;

  // Called after every event has fired: the machine delivers pending interrupts here.
  void SetAfterEvent(std::function<void()> hook) { afterEvent_ = std::move(hook); }

 private:
  friend class Event;
  Event* EarliestDue(Nanoseconds limit) const;
  void ChargeWithEvents(Nanoseconds duration);
  void Fire(Event& event);

  Nanoseconds now_ = 0;
  std::vector<Event*> events_;
  // No pending event is due before this time (it may be earlier than the earliest one: a
  // cancelled or postponed event leaves it behind until the next scan). Lets the many
  // short charges between events skip the scan.
  mutable Nanoseconds noneBefore_ = kNever;
  std::function<void()> afterEvent_;
};

}  // namespace machine
