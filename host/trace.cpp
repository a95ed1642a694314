// The trace writer: one row per displayed frame, written to trace.tsv.
#include "host/trace.h"

#include <cinttypes>

namespace host {

namespace {
std::string Column(const std::optional<int>& value) { return value ? std::to_string(*value) : std::string{}; }
}  // namespace

TraceWriter::TraceWriter(const std::filesystem::path& file) : file_(std::fopen(file.c_str(), "w")) {
  if (file_ && std::fputs("frame\tseconds\torder\trow\tscene\n", file_) < 0) failed_ = true;
}

TraceWriter::~TraceWriter() {
  if (file_) std::fclose(file_);
}

void TraceWriter::AddRow(const machine::VgaFrame& frame) {
  if (!file_) return;
  const TraceFields f = fields_ ? fields_() : TraceFields{};
  // Virtual seconds with nanosecond digits: exact, so two runs compare byte for byte.
  const std::int64_t whole = frame.time / machine::kSecond;
  const std::int64_t fraction = frame.time % machine::kSecond;
  if (std::fprintf(file_, "%" PRIu64 "\t%" PRId64 ".%09" PRId64 "\t%s\t%s\t%s\n", frame.number, whole, fraction,
                   Column(f.order).c_str(), Column(f.row).c_str(), Column(f.scene).c_str()) < 0) {
    failed_ = true;
  }
}

void TraceWriter::Flush() {
  if (file_ && std::fflush(file_) != 0) failed_ = true;
}

}  // namespace host
