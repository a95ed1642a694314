// The offline frame writer: every frame the VGA displays in a graphics mode (or every n-th)
// becomes an indexed PNG in the render folder (its pixels and the DAC's colours), and every
// displayed frame a row of trace.tsv. The PNGs are encoded and written by worker threads: a
// frame is copied into a bounded queue (the run waits when it is full, so memory stays
// bounded), and each file is named by its frame number, so the files are the same whatever
// the number of threads and the order in which they finish.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/trace.h"
#include "machine/vga.h"

namespace host {

struct OfflineOptions {
  std::filesystem::path folder;
  unsigned framesEvery = 1;  // write frame n when n mod framesEvery is 0
  // Threads encoding PNGs: 0 for one fewer than the processor has (at most 8); 1 encodes
  // each frame in the run's own thread as it comes.
  unsigned threads = 0;
};

class OfflineFrameWriter {
 public:
  // Creates the folder and trace.tsv.
  explicit OfflineFrameWriter(OfflineOptions options);
  ~OfflineFrameWriter();
  OfflineFrameWriter(const OfflineFrameWriter&) = delete;
  OfflineFrameWriter& operator=(const OfflineFrameWriter&) = delete;

  // Becomes the VGA's frame sink.
  void Attach(machine::Vga& vga);
  void OnFrame(const machine::VgaFrame& frame);
  void SetTraceFields(std::function<TraceFields()> fields) { trace_->SetFields(std::move(fields)); }
  // Waits for every queued frame to be written.
  void Finish();

  bool Ok() const;
  std::string Error() const;
  std::uint64_t FramesSeen() const { return framesSeen_; }
  std::uint64_t FramesWritten() const;
  unsigned Threads() const { return threads_; }
  static std::string FrameFileName(std::uint64_t number);

 private:
  // One frame to write: its number, pixels and colours.
  struct Job {
    std::uint64_t number = 0;
    std::vector<std::uint8_t> pixels;
    std::array<std::uint8_t, 768> palette{};
  };
  void Fill(Job& job, const machine::VgaFrame& frame) const;
  void Write(const Job& job);
  void Work();

  OfflineOptions options_;
  std::unique_ptr<TraceWriter> trace_;
  std::uint64_t framesSeen_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable queued_;    // a job is in the queue, or the writer is finishing
  std::condition_variable finished_;  // a job was written
  std::deque<std::unique_ptr<Job>> queue_;
  std::vector<std::unique_ptr<Job>> spare_;  // written jobs, for the next frames
  std::size_t capacity_ = 0;
  bool stopping_ = false;
  std::string error_;
  std::uint64_t errorFrame_ = 0;  // the frame the error is about (the first such frame)
  std::uint64_t framesWritten_ = 0;
  unsigned threads_ = 1;
  std::vector<std::thread> workers_;
};

}  // namespace host
