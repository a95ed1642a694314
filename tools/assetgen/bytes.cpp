// The byte writer's text and alignment, and writing a generated file.
#include "assetgen/bytes.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace assetgen {

void ByteWriter::Text(std::string_view text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) U8(i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
}

void ByteWriter::AlignTo(std::size_t unit) {
  while (bytes_.size() % unit != 0) bytes_.push_back(0);
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  const std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace assetgen
