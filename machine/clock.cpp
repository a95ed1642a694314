// The clock's events and the scheduler that fires them in time order.
#include "machine/clock.h"

#include <algorithm>

namespace machine {

Event::Event(Clock& clock, std::string name, std::function<void()> action)
    : clock_(clock), name_(std::move(name)), action_(std::move(action)) {
  clock_.events_.push_back(this);
}

Event::~Event() { std::erase(clock_.events_, this); }

void Event::ScheduleAt(Nanoseconds when) {
  when_ = when;
  pending_ = true;
  clock_.noneBefore_ = std::min(clock_.noneBefore_, when);
}

void Event::Cancel() { pending_ = false; }

Event* Clock::EarliestDue(Nanoseconds limit) const {
  if (limit < noneBefore_) return nullptr;
  Event* best = nullptr;
  for (Event* e : events_) {
    // Ties go to the event registered first, so the order never depends on the host.
    if (e->pending_ && (best == nullptr || e->when_ < best->when_)) best = e;
  }
  noneBefore_ = best ? best->when_ : kNever;
  return best && best->when_ <= limit ? best : nullptr;
}

Nanoseconds Clock::NextEventTime() const {
  Event* e = EarliestDue(kNever);
  return e ? e->when_ : kNever;
}

void Clock::Fire(Event& event) {
  event.pending_ = false;
  if (event.when_ > now_) now_ = event.when_;
  event.action_();
  if (afterEvent_) afterEvent_();
}

void Clock::ChargeWithEvents(Nanoseconds duration) {
  if (duration < 0) duration = 0;
  Nanoseconds end = now_ + duration;
  while (Event* e = EarliestDue(end)) {
    const Nanoseconds start = std::max(now_, e->when_);
    Fire(*e);
    end += now_ - start;
  }
  now_ = std::max(now_, end);
}

void Clock::AdvanceTo(Nanoseconds when) {
  while (Event* e = EarliestDue(when)) Fire(*e);
  now_ = std::max(now_, when);
}

}  // namespace machine
