// The offline frame writer: every frame the VGA displays in a graphics mode (or every n-th)
// becomes a PNG in the render folder, and every displayed frame a row of trace.tsv. Only the
// frames that are written are converted to colour.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/trace.h"
#include "machine/vga.h"

namespace host {

struct OfflineOptions {
  std::filesystem::path folder;
  unsigned framesEvery = 1;  // write frame n when n mod framesEvery is 0
};

class OfflineFrameWriter {
 public:
  // Creates the folder and trace.tsv.
  explicit OfflineFrameWriter(OfflineOptions options);

  // Becomes the VGA's frame sink.
  void Attach(machine::Vga& vga);
  void OnFrame(const machine::VgaFrame& frame);
  void SetTraceFields(std::function<TraceFields()> fields) { trace_->SetFields(std::move(fields)); }
  void Finish();

  bool Ok() const { return error_.empty() && trace_->Ok(); }
  const std::string& Error() const { return error_; }
  std::uint64_t FramesSeen() const { return framesSeen_; }
  std::uint64_t FramesWritten() const { return framesWritten_; }
  static std::string FrameFileName(std::uint64_t number);

 private:
  OfflineOptions options_;
  std::unique_ptr<TraceWriter> trace_;
  std::vector<std::uint8_t> rgb_;
  std::string error_;
  std::uint64_t framesSeen_ = 0;
  std::uint64_t framesWritten_ = 0;
};

}  // namespace host
