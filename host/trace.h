// The per-frame trace of an offline run: one row per displayed frame with its number, its
// virtual time, and the music position and scene that the show fills in through a hook.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "machine/vga.h"

namespace host {

struct TraceFields {
  std::optional<int> order;
  std::optional<int> row;
  std::optional<int> scene;
};

class TraceWriter {
 public:
  // Creates the file with its header line: frame, seconds, order, row, scene.
  explicit TraceWriter(const std::filesystem::path& file);
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  bool Ok() const { return file_ != nullptr && !failed_; }
  // Where the order, row and scene columns come from; empty columns without it.
  void SetFields(std::function<TraceFields()> fields) { fields_ = std::move(fields); }
  void AddRow(const machine::VgaFrame& frame);
  void Flush();

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  std::function<TraceFields()> fields_;
};

}  // namespace host
