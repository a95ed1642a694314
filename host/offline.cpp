// The offline frame writer: PNGs of the displayed frames and the rows of trace.tsv.
#include "host/offline.h"

#include <cinttypes>
#include <cstdio>
#include <system_error>

#include "host/frame_colors.h"
#include "host/png_writer.h"

namespace host {

OfflineFrameWriter::OfflineFrameWriter(OfflineOptions options) : options_(std::move(options)) {
  if (options_.framesEvery == 0) options_.framesEvery = 1;
  std::error_code ec;
  std::filesystem::create_directories(options_.folder, ec);
  if (ec) error_ = "cannot create " + options_.folder.string() + ": " + ec.message();
  trace_ = std::make_unique<TraceWriter>(options_.folder / "trace.tsv");
  if (error_.empty() && !trace_->Ok()) error_ = "cannot create " + (options_.folder / "trace.tsv").string();
  rgb_.resize(kFramePixels * 3);
}

std::string OfflineFrameWriter::FrameFileName(std::uint64_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame%06" PRIu64 ".png", number);
  return name;
}

void OfflineFrameWriter::Attach(machine::Vga& vga) {
  vga.SetFrameSink([this](const machine::VgaFrame& frame) { OnFrame(frame); });
}

void OfflineFrameWriter::OnFrame(const machine::VgaFrame& frame) {
  ++framesSeen_;
  trace_->AddRow(frame);
  if (!error_.empty() || frame.number % options_.framesEvery != 0) return;
  FrameToRgb(frame, rgb_);
  std::string error;
  if (!WritePng(options_.folder / FrameFileName(frame.number), kFrameWidth, kFrameHeight, rgb_, error)) {
    error_ = error;
    return;
  }
  ++framesWritten_;
}

void OfflineFrameWriter::Finish() {
  trace_->Flush();
  if (error_.empty() && !trace_->Ok()) error_ = "cannot write " + (options_.folder / "trace.tsv").string();
}

}  // namespace host
