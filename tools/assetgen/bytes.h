// Little-endian byte building for the generated files, and the one place that writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace assetgen {

using Bytes = std::vector<std::uint8_t>;

class ByteWriter {
 public:
  void U8(unsigned v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
  void U16(unsigned v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void S16(int v) { U16(static_cast<unsigned>(v) & 0xFFFF); }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Append(const Bytes& more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }
  // A text field of exactly `width` bytes, zero-filled, cut if longer.
  void Text(std::string_view text, std::size_t width);
  void Zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  // Zero bytes up to the next multiple of `unit`.
  void AlignTo(std::size_t unit);
  void PatchU16(std::size_t at, unsigned v) {
    bytes_[at] = static_cast<std::uint8_t>(v & 0xFF);
    bytes_[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  }
  std::size_t Size() const { return bytes_.size(); }
  const Bytes& Data() const { return bytes_; }
  Bytes Take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

// Writes `bytes` to `path`, creating its folder; throws std::runtime_error on failure.
void WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace assetgen
