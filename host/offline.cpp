// The offline frame writer: the trace in the run's thread, the frames' PNGs on workers.
#include "host/offline.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "host/frame_colors.h"
#include "png/png_writer.h"

namespace host {

namespace {

// Encoding a frame takes a few times as long as making it: a handful of workers keep up.
constexpr unsigned kMaxThreads = 8;
// Frames waiting per worker: enough to ride out a slow write, little memory (65 KB each).
constexpr std::size_t kQueuedPerThread = 4;

unsigned ThreadsFor(unsigned asked) {
  if (asked != 0) return asked;
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMaxThreads);
}

}  // namespace

OfflineFrameWriter::OfflineFrameWriter(OfflineOptions options) : options_(std::move(options)) {
  if (options_.framesEvery == 0) options_.framesEvery = 1;
  std::error_code ec;
  std::filesystem::create_directories(options_.folder, ec);
  if (ec) error_ = "cannot create " + options_.folder.string() + ": " + ec.message();
  trace_ = std::make_unique<TraceWriter>(options_.folder / "trace.tsv");
  if (error_.empty() && !trace_->Ok()) error_ = "cannot create " + (options_.folder / "trace.tsv").string();
  threads_ = ThreadsFor(options_.threads);
  if (threads_ > 1) {
    capacity_ = kQueuedPerThread * threads_;
    for (unsigned i = 0; i < threads_; ++i) workers_.emplace_back([this] { Work(); });
  }
}

OfflineFrameWriter::~OfflineFrameWriter() { Finish(); }

std::string OfflineFrameWriter::FrameFileName(std::uint64_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame%06" PRIu64 ".png", number);
  return name;
}

void OfflineFrameWriter::Attach(machine::Vga& vga) {
  vga.SetFrameSink([this](const machine::VgaFrame& frame) { OnFrame(frame); });
}

bool OfflineFrameWriter::Ok() const {
  const std::lock_guard lock(mutex_);
  return error_.empty() && trace_->Ok();
}

std::string OfflineFrameWriter::Error() const {
  const std::lock_guard lock(mutex_);
  return error_;
}

std::uint64_t OfflineFrameWriter::FramesWritten() const {
  const std::lock_guard lock(mutex_);
  return framesWritten_;
}

void OfflineFrameWriter::OnFrame(const machine::VgaFrame& frame) {
  ++framesSeen_;
  trace_->AddRow(frame);
  if (frame.number % options_.framesEvery != 0) return;
  std::unique_ptr<Job> job;
  {
    std::unique_lock lock(mutex_);
    if (!error_.empty()) return;
    if (workers_.empty()) {
      lock.unlock();
      Job here;
      Fill(here, frame);
      Write(here);
      return;
    }
    finished_.wait(lock, [this] { return queue_.size() < capacity_; });
    if (!spare_.empty()) {
      job = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  if (!job) job = std::make_unique<Job>();
  Fill(*job, frame);
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  queued_.notify_one();
}

void OfflineFrameWriter::Fill(Job& job, const machine::VgaFrame& frame) const {
  job.number = frame.number;
  job.pixels.assign(frame.pixels, frame.pixels + kFramePixels);
  for (std::size_t i = 0; i < job.palette.size(); ++i) job.palette[i] = WidenDacComponent((*frame.dac)[i]);
}

void OfflineFrameWriter::Write(const Job& job) {
  std::string error;
  const bool written = png::WriteIndexed(options_.folder / FrameFileName(job.number), kFrameWidth, kFrameHeight,
                                         job.pixels, job.palette, error);
  const std::lock_guard lock(mutex_);
  if (written) {
    ++framesWritten_;
  } else if (error_.empty() || job.number < errorFrame_) {
    error_ = error;
    errorFrame_ = job.number;
  }
}

void OfflineFrameWriter::Work() {
  for (;;) {
    std::unique_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return !queue_.empty() || stopping_; });
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    Write(*job);
    {
      const std::lock_guard lock(mutex_);
      spare_.push_back(std::move(job));
    }
    finished_.notify_all();
  }
}

void OfflineFrameWriter::Finish() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();  // a frame after this is written as it comes
  trace_->Flush();
  const std::lock_guard lock(mutex_);
  if (error_.empty() && !trace_->Ok()) error_ = "cannot write " + (options_.folder / "trace.tsv").string();
}

}  // namespace host
