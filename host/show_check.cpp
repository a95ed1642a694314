// The show folder's check: each file of the show's list of reads found as DOS finds it, then
// judged by the rules its readers apply (block sizes, picture headers, whole-file limits,
// object images).
#include "host/show_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

#include "demo/show_reads.h"
#include "machine/dos.h"
#include "pictures/picture.h"
#include "render3d/object.h"

namespace host {

namespace {

using demo::files::ReadKind;
using demo::files::ShowRead;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string Format(const char* format, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// `count` bytes from `position`, fewer where the file ends; nullopt when the read fails.
std::optional<std::vector<std::uint8_t>> ReadBytes(std::FILE* file, std::uint32_t position, std::uint32_t count) {
  std::vector<std::uint8_t> bytes(count);
  if (std::fseek(file, static_cast<long>(position), SEEK_SET) != 0) return std::nullopt;
  bytes.resize(std::fread(bytes.data(), 1, count, file));
  if (std::ferror(file)) return std::nullopt;
  return bytes;
}

std::optional<std::string> ObjectProblem(std::FILE* file, std::uint32_t position, std::uint32_t count) {
  const auto image = ReadBytes(file, position, count);
  if (!image) return std::string("cannot be read: ") + std::strerror(errno);
  return render3d::ObjectImageProblem(*image);
}

std::optional<std::string> PictureProblem(std::FILE* file, std::uintmax_t size, std::uint32_t destBytes) {
  if (size < pictures::kPixelOffset) {
    return Format("%ju bytes, where a picture's header and palette take %u", size, unsigned{pictures::kPixelOffset});
  }
  const auto bytes = ReadBytes(file, 0, pictures::kHeaderBytes);
  if (!bytes || bytes->size() < pictures::kHeaderBytes) return std::string("cannot be read: ") + std::strerror(errno);
  const auto header = pictures::PictureFileHeader::Decode(
      std::span<const std::uint8_t, pictures::kHeaderBytes>(bytes->data(), pictures::kHeaderBytes));
  if (auto problem = pictures::PictureHeaderProblem(header, destBytes)) return problem;
  // The loader reads all pixels but the last.
  const std::uintmax_t needed = pictures::kPixelOffset + std::uintmax_t{pictures::PixelCount(header)};
  if (size < needed) {
    return Format("%ju bytes, where a %u x %u picture takes %ju", size, unsigned{header.Width}, unsigned{header.Height},
                  needed);
  }
  return std::nullopt;
}

// What one read of the show finds wrong with its file of `size` bytes.
std::optional<std::string> ReadProblem(const ShowRead& read, std::FILE* file, std::uintmax_t size) {
  switch (read.kind) {
    case ReadKind::kModule:
      if (size == 0) return std::string("empty, where the show's module should be");
      return std::nullopt;
    case ReadKind::kBlock:
      if (size < std::uintmax_t{read.position} + read.bytes) {
        return Format("%ju bytes, where the show reads %u from byte %u", size, unsigned{read.bytes},
                      unsigned{read.position});
      }
      return read.object ? ObjectProblem(file, read.position, read.bytes) : std::nullopt;
    case ReadKind::kPicture:
      return PictureProblem(file, size, read.bytes);
    case ReadKind::kWholeFile: {
      const std::uint32_t most = std::min(read.bytes, demo::files::kLargestRead);
      if (size > most) return Format("%ju bytes, where at most %u fit", size, unsigned{most});
      if (size < read.fewest) return Format("%ju bytes, where at least %u are needed", size, unsigned{read.fewest});
      return read.object ? ObjectProblem(file, 0, static_cast<std::uint32_t>(size)) : std::nullopt;
    }
  }
  return std::nullopt;
}

// What is wrong with the file at `path` for every read the show makes of it.
std::optional<std::string> FileProblem(const std::filesystem::path& path, std::string_view dosName) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(status)) return std::string("a folder, where the show reads a file");
  if (!std::filesystem::is_regular_file(status)) return std::string("not a regular file");
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return "cannot be read: " + ec.message();
  if (size > machine::Dos::kLargestFileBytes) return Format("%ju bytes, more than DOS can address", size);
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::string("cannot be read: ") + std::strerror(errno);
  for (const ShowRead& read : demo::files::kShowReads) {
    if (read.file != dosName) continue;
    if (auto problem = ReadProblem(read, file.get(), size)) return problem;
  }
  return std::nullopt;
}

// The host path a DOS name would have in `folder`, for naming a file that is not there.
std::filesystem::path Spelled(const std::filesystem::path& folder, std::string_view dosName) {
  std::string name(dosName);
  std::replace(name.begin(), name.end(), '\\', '/');
  return folder / name;
}

}  // namespace

std::vector<std::string> CheckShowFolder(const std::filesystem::path& folder) {
  std::vector<std::string> problems;
  std::set<std::string_view> seen;
  bool reportedDataFolder = false;
  for (const ShowRead& read : demo::files::kShowReads) {
    if (!seen.insert(read.file).second) continue;
    std::uint16_t error = 0;
    const auto path = machine::ResolveDosPath(folder, read.file, error);
    if (!path && error == machine::kDosPathNotFound) {
      // Every file under a missing folder: one line for the folder.
      if (!reportedDataFolder)
        problems.push_back(Spelled(folder, read.file).parent_path().string() + ": no such folder");
      reportedDataFolder = true;
      continue;
    }
    if (!path) {
      problems.push_back(Spelled(folder, read.file).string() + ": no such file");
      continue;
    }
    if (const auto problem = FileProblem(*path, read.file)) problems.push_back(path->string() + ": " + *problem);
  }
  return problems;
}

}  // namespace host
