// DOS as the programs use it: files under the emulated current directory, the memory-control-
// block chain, console output, the environment block and program exit.
#include "machine/dos.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <system_error>
#include <vector>

namespace machine {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char matters because std::tolower is undefined for negative values, which
  // a plain char above 7Fh can have.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The entry of `folder` whose name equals `name` ignoring case: the exact spelling if there is
// one, else the first in byte order, so the choice never depends on the directory's order.
std::optional<std::filesystem::path> FindEntry(const std::filesystem::path& folder, const std::string& name) {
  std::error_code ec;
  // An exact hit skips the directory scan.
  if (std::filesystem::exists(folder / name, ec)) return folder / name;
  const std::string wanted = Lower(name);
  std::optional<std::string> best;
  // A folder that cannot be opened sets `ec` and yields an empty range, so it ends as "no entry"
  // rather than as an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string candidate = entry.path().filename().string();
    // With both "Kep.sci" and "KEP.SCI" present and "kep.sci" asked for, "KEP.SCI" wins, because
    // 'E' sorts before 'e'.
    if (Lower(candidate) == wanted && (!best || candidate < *best)) best = candidate;
  }
  if (!best) return std::nullopt;
  return folder / *best;
}

}  // namespace

// The block chain lives in emulated memory, so it has to be laid here before any allocation can
// walk it.
Dos::Dos(Memory& memory, Cpu& cpu) : memory_(memory), cpu_(cpu) { ResetMemory(); }

Dos::~Dos() { CloseAllFiles(); }

void Dos::SetCurrentDirectory(std::filesystem::path hostFolder) { currentDirectory_ = std::move(hostFolder); }

// ---------------------------------------------------------------------------------------------
// Files

std::optional<std::filesystem::path> ResolveDosPath(const std::filesystem::path& currentDirectory,
                                                    std::string_view dosPath, std::uint16_t& error) {
  std::string path(dosPath);
  std::replace(path.begin(), path.end(), '/', '\\');
  // A drive letter names the one drive there is.
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) path.erase(0, 2);
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Empty parts are dropped, so leading, doubled and trailing backslashes have no effect:
  // "\data\\kep.sci" gives "data" and "kep.sci", the same as the relative form. The `<=` lets a
  // path that ends in a separator run out normally.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  // An empty path, a bare "C:" or "\" leaves no name to look up.
  if (parts.empty()) {
    error = kDosFileNotFound;
    return std::nullopt;
  }
  // A stack of the folders entered so far, with the root at the bottom. For "data\..\kep.sci" it
  // grows to root and data, shrinks back to root, and the file is then sought there.
  std::vector<std::filesystem::path> folders{currentDirectory};
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == ".") continue;
    if (parts[i] == "..") {
      // With just the root left there is no parent to return to, so the path fails instead of
      // popping the last entry.
      if (folders.size() == 1) {
        error = kDosPathNotFound;
        return std::nullopt;
      }
      folders.pop_back();
      continue;
    }
    std::error_code ec;
    const auto folder = FindEntry(folders.back(), parts[i]);
    // A missing folder, or a file used as one, is reported as path not found; a missing last part
    // is reported as file not found below.
    if (!folder || !std::filesystem::is_directory(*folder, ec)) {
      error = kDosPathNotFound;
      return std::nullopt;
    }
    folders.push_back(*folder);
  }
  // The last part may turn out to be a directory as well as a file; OpenFile makes that
  // distinction itself.
  const auto file = FindEntry(folders.back(), parts.back());
  if (!file) {
    error = kDosFileNotFound;
    return std::nullopt;
  }
  error = kDosOk;
  return file;
}

std::optional<std::filesystem::path> Dos::Resolve(std::string_view dosPath, std::uint16_t& error) const {
  return ResolveDosPath(currentDirectory_, dosPath, error);
}

std::optional<std::filesystem::path> Dos::HostPath(std::string_view dosPath) const {
  std::uint16_t error = 0;
  return Resolve(dosPath, error);
}

Dos::FileEntry* Dos::FindFile(std::uint16_t handle) {
  const auto it = files_.find(handle);
  return it == files_.end() ? nullptr : &it->second;
}

DosResult Dos::OpenFile(std::string_view dosPath, std::uint8_t accessMode) {
  // The low three bits hold the access mode and the higher ones DOS's sharing and inheritance
  // flags, which are ignored: 42h opens as mode 2, read and write.
  const std::uint8_t access = accessMode & 7;
  if (access > 2) return {kDosInvalidAccess, 0};
  std::uint16_t error = 0;
  const auto hostPath = Resolve(dosPath, error);
  if (!hostPath) return {error, 0};
  std::error_code ec;
  if (std::filesystem::is_directory(*hostPath, ec)) return {kDosAccessDenied, 0};
  // The lowest unused handle from 5 to 19 is taken, so a closed handle is soon reused and at most
  // 15 files are open at once. It is chosen before fopen, so running out leaves no stream to
  // close.
  std::uint16_t handle = kFirstFileHandle;
  while (handle < kHandleCount && files_.count(handle)) ++handle;
  if (handle == kHandleCount) return {kDosTooManyOpenFiles, 0};
  // DOS keeps a file's size in 32 bits: a larger file is one it cannot address, and is refused
  // as unreadable rather than seen through a size taken modulo 4 GiB.
  const std::uintmax_t size = std::filesystem::file_size(*hostPath, ec);
  // If the size cannot be read the check is passed over, and fopen decides whether the file opens.
  if (!ec && size > kLargestFileBytes) {
    std::fprintf(stderr, "machine: %.*s is %ju bytes, more than DOS can address (4 GiB); refused\n",
                 static_cast<int>(dosPath.size()), dosPath.data(), size);
    return {kDosAccessDenied, 0};
  }
  // Modes 1 and 2 both use "r+b", which needs an existing file and keeps its contents; "wb" would
  // empty it.
  std::FILE* file = std::fopen(hostPath->c_str(), access == 0 ? "rb" : "r+b");
  if (file == nullptr) return {kDosAccessDenied, 0};
  // The table now owns the stream, until CloseFile or CloseAllFiles closes it.
  files_[handle] = FileEntry{file, 0};
  return {kDosOk, handle};
}

DosResult Dos::CloseFile(std::uint16_t handle) {
  FileEntry* open = FindFile(handle);
  if (open == nullptr) return {kDosInvalidHandle, 0};
  std::fclose(open->file);
  files_.erase(handle);
  return {kDosOk, 0};
}

// Emptying the table after closing means that a second call, such as the destructor's after a
// program exit, closes no stream twice.
void Dos::CloseAllFiles() {
  for (auto& [handle, open] : files_) std::fclose(open.file);
  files_.clear();
}

// Reads from the entry's own position and advances it by the bytes obtained. A short count, or 0
// at the end of the file, is still success, as DOS callers expect.
DosResult Dos::ReadFileInto(std::uint16_t handle, std::span<std::uint8_t> dest) {
  FileEntry* open = FindFile(handle);
  if (open == nullptr) return {kDosInvalidHandle, 0};
  const std::size_t count = std::min<std::size_t>(dest.size(), 0xFFFF);
  // The stream's own position is not relied on, since SeekFile moves it when measuring the file. A
  // position the stream refuses reads as end of file.
  if (std::fseek(open->file, static_cast<long>(open->position), SEEK_SET) != 0) return {kDosOk, 0};
  const std::size_t got = std::fread(dest.data(), 1, count, open->file);
  if (got < count && std::ferror(open->file)) {
    // The error flag is sticky; left set, it would make a later short read at end of file look
    // like a failure. The position stays where it was.
    std::clearerr(open->file);
    return {kDosAccessDenied, 0};
  }
  open->position += static_cast<std::uint32_t>(got);
  return {kDosOk, static_cast<std::uint32_t>(got)};
}

DosResult Dos::ReadFile(std::uint16_t handle, std::uint32_t linearDest, std::uint16_t count) {
  // The buffer is clipped at the end of the address space, so a read never lands outside it.
  return ReadFileInto(handle, memory_.Bytes(linearDest, count));
}

DosResult Dos::SeekFile(std::uint16_t handle, std::int32_t offset, std::uint8_t origin) {
  FileEntry* open = FindFile(handle);
  if (open == nullptr) return {kDosInvalidHandle, 0};
  // Summed in 64 bits so that a position near 4 GiB plus a signed offset does not overflow before
  // it is cut to 32 bits.
  std::int64_t base = 0;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = open->position;
      break;
    case 2:
      // This moves the stream but not `position`; ReadFileInto seeks again before it reads.
      if (fseeko(open->file, 0, SEEK_END) != 0) return {kDosAccessDenied, 0};
      base = ftello(open->file);
      // A file that grew past what DOS can address since it was opened.
      if (base < 0 || static_cast<std::uint64_t>(base) > kLargestFileBytes) return {kDosAccessDenied, 0};
      break;
    default:
      return {kDosInvalidFunction, 0};
  }
  // DOS keeps the position as 32 bits (the sum wraps as its register pair does) and does not
  // refuse one before the start; a read there finds nothing.
  open->position = static_cast<std::uint32_t>(base + offset);
  // For example, position 10 moved by -20 from the current place is stored and returned as
  // FFFFFFF6h.
  return {kDosOk, open->position};
}

// ---------------------------------------------------------------------------------------------
// Memory

Dos::Mcb Dos::ReadMcb(std::uint16_t segment) const {
  // The control block is laid out as DOS has it: type byte at offset 0, owner word at 1, size word
  // at 3. Programs can overwrite it, which is why Walk checks the type.
  const std::uint32_t at = std::uint32_t{segment} * kParagraph;
  return Mcb{segment, memory_.Read8(at), memory_.Read16(at + 1), memory_.Read16(at + 3)};
}

void Dos::WriteMcb(const Mcb& mcb) {
  const std::uint32_t at = std::uint32_t{mcb.segment} * kParagraph;
  memory_.Write8(at, mcb.type);
  memory_.Write16(at + 1, mcb.owner);
  memory_.Write16(at + 3, mcb.size);
}

// Follows the sizes from the first block, each step going past the header and its data. The chain
// is good if it reaches a 'Z' block that ends at or below the top. The segment is kept in 32 bits
// so that a corrupt size cannot wrap it back to low memory, and since each step advances by at
// least 1 the loop ends. On failure `chain` holds the blocks read so far.
bool Dos::Walk(std::vector<Mcb>& chain) const {
  chain.clear();
  std::uint32_t segment = kFirstFreeParagraph;
  while (segment < kTopParagraph) {
    const Mcb mcb = ReadMcb(static_cast<std::uint16_t>(segment));
    if (mcb.type != 'M' && mcb.type != 'Z') return false;
    chain.push_back(mcb);
    if (mcb.Last()) return std::uint32_t{segment} + mcb.size + 1 <= kTopParagraph;
    segment += std::uint32_t{mcb.size} + 1;
  }
  return false;
}

void Dos::ResetMemory() {
  // The size leaves out the header's own paragraph: A000h - 0800h - 1 = 97FFh, so the block ends
  // exactly at the top.
  WriteMcb(Mcb{kFirstFreeParagraph, 'Z', 0, static_cast<std::uint16_t>(kTopParagraph - kFirstFreeParagraph - 1)});
}

// Each run of free blocks is folded into its first header. A broken chain is left untouched, and
// callers find that out from their own Walk.
void Dos::Coalesce() {
  std::vector<Mcb> chain;
  if (!Walk(chain)) return;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    Mcb merged = chain[i];
    if (!merged.Free()) continue;
    std::size_t j = i + 1;
    while (j < chain.size() && chain[j].Free()) {
      // The absorbed header becomes usable space, hence the extra 1: free blocks of 3 and 4
      // paragraphs merge into one of 8.
      merged.size = static_cast<std::uint16_t>(merged.size + chain[j].size + 1);
      // Taking the absorbed block's type carries the 'Z' mark forward when the run reaches the end
      // of the chain.
      merged.type = chain[j].type;
      ++j;
    }
    if (j > i + 1) WriteMcb(merged);
    // The loop's increment then lands on `j`, the first block after the run.
    i = j - 1;
  }
}

// Writes `mcb` with the owner the caller has already set. The new header costs one paragraph: 10
// split at 4 leaves a free block of 5. A surplus of 1 leaves a free block of size 0, and an exact
// fit writes no second header.
void Dos::Split(Mcb mcb, std::uint16_t paragraphs) {
  if (mcb.size > paragraphs) {
    WriteMcb(Mcb{static_cast<std::uint16_t>(mcb.segment + paragraphs + 1), mcb.type, 0,
                 static_cast<std::uint16_t>(mcb.size - paragraphs - 1)});
    // The remainder has inherited the old type, so it is the last block if this one was; this one
    // now has a successor and must be 'M'.
    mcb.type = 'M';
    mcb.size = paragraphs;
  }
  WriteMcb(mcb);
}

std::uint16_t Dos::LargestFreeBlock() const {
  std::vector<Mcb> chain;
  Walk(chain);
  std::uint32_t largest = 0, run = 0;
  for (const Mcb& mcb : chain) {
    // Neighbouring free blocks count as one, as the next allocation would merge them.
    run = mcb.Free() ? (run ? run + mcb.size + 1 : mcb.size) : 0;
    largest = std::max(largest, run);
  }
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(largest, 0xFFFF));
}

// Counts data paragraphs without headers, and a block that straddles the ceiling counts in part. A
// block at 1000h of size 100h under ceiling 1080h has data from 1001h, giving 7Fh.
std::uint32_t Dos::FreeParagraphsBelow(std::uint16_t ceilingSegment) const {
  std::vector<Mcb> chain;
  Walk(chain);
  std::uint32_t total = 0;
  for (const Mcb& mcb : chain) {
    if (!mcb.Free()) continue;
    const std::uint32_t first = mcb.segment + 1u;
    const std::uint32_t end = std::min<std::uint32_t>(first + mcb.size, ceilingSegment);
    if (end > first) total += end - first;
  }
  return total;
}

// Free neighbours are merged first, so both the fit and the reported largest block reflect joined
// space. A request for FFFFh exceeds the whole chain and therefore fails with that size.
DosResult Dos::AllocateMemory(std::uint16_t paragraphs) {
  Coalesce();
  std::vector<Mcb> chain;
  if (!Walk(chain)) return {kDosMcbDestroyed, 0};
  std::uint16_t largest = 0;
  for (Mcb& mcb : chain) {
    if (!mcb.Free()) continue;
    if (mcb.size >= paragraphs) {  // first fit, DOS's default strategy
      mcb.owner = Owner();
      Split(mcb, paragraphs);
      // Programs receive the data segment, one past the header; FindBlock undoes that offset.
      return {kDosOk, static_cast<std::uint32_t>(mcb.segment + 1)};
    }
    largest = std::max(largest, mcb.size);
  }
  return {kDosInsufficientMemory, largest};
}

// Matches just the exact data segment of a block, so an address inside a block is invalid.
// `failure` is set when the result is empty.
std::optional<Dos::Mcb> Dos::FindBlock(std::uint16_t segment, std::vector<Mcb>& chain, DosResult& failure) const {
  if (!Walk(chain)) {
    failure = {kDosMcbDestroyed, 0};
    return std::nullopt;
  }
  for (const Mcb& mcb : chain) {
    if (mcb.segment + 1u == segment) return mcb;
  }
  failure = {kDosInvalidBlock, 0};
  return std::nullopt;
}

// There is no check that the caller owns the block. Once merged into a free block before it, its
// header leaves the chain, and freeing the same segment again reports an invalid block.
DosResult Dos::FreeMemory(std::uint16_t segment) {
  std::vector<Mcb> chain;
  DosResult failure;
  auto mcb = FindBlock(segment, chain, failure);
  if (!mcb) return failure;
  mcb->owner = 0;
  WriteMcb(*mcb);
  Coalesce();
  return {kDosOk, 0};
}

// Grows or shrinks in place; the block is not moved. Merging first means that the one following
// block holds all the free space directly after it.
DosResult Dos::ResizeMemory(std::uint16_t segment, std::uint16_t paragraphs) {
  Coalesce();
  std::vector<Mcb> chain;
  DosResult failure;
  auto mcb = FindBlock(segment, chain, failure);
  if (!mcb) return failure;
  std::uint32_t room = mcb->size;
  std::uint8_t lastType = mcb->type;
  if (!mcb->Last()) {
    const Mcb next = ReadMcb(mcb->Next());
    if (next.Free()) {
      // The neighbour's header is gained too: a block of 10 followed by a free 5 can grow to 16.
      room += next.size + 1u;
      lastType = next.type;
    }
  }
  // Nothing of the block has been changed yet, so it keeps its size, and the caller learns how far
  // it could grow.
  if (paragraphs > room) return {kDosInsufficientMemory, std::min<std::uint32_t>(room, 0xFFFF)};
  // The block first takes all the room, then Split hands back what is not needed; `lastType` keeps
  // the end mark if the last block was absorbed.
  mcb->size = static_cast<std::uint16_t>(room);
  mcb->type = lastType;
  Split(*mcb, paragraphs);
  Coalesce();
  return {kDosOk, segment};
}

// ---------------------------------------------------------------------------------------------
// Console, environment, exit

void Dos::ScreenCleared() {
  if (pendingCr_) pendingCr_ = false;
  // Going through WriteConsole keeps the recorded text and the host console in step. Nothing is
  // added if the console is empty or already at the start of a line.
  if (!consoleText_.empty() && consoleText_.back() != '\n') WriteConsole("\r\n");
}

// A CR is held back rather than written, and the flag outlives the call, so a CR LF pair split
// over two calls still gives one LF.
void Dos::WriteConsole(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (pendingCr_) {
      pendingCr_ = false;
      if (c == '\n') {
        out += '\n';
        continue;
      }
    }
    if (c == '\r') {
      pendingCr_ = true;
      continue;
    }
    out += c;
  }
  // The text is recorded even when no console is attached.
  consoleText_ += out;
  if (console_ != nullptr && !out.empty()) {
    std::fwrite(out.data(), 1, out.size(), console_);
    std::fflush(console_);
  }
}

void Dos::SetEnvironment(const std::map<std::string, std::string>& variables) {
  environmentSegment_ = kEnvironmentSegment;
  const std::uint32_t base = std::uint32_t{kEnvironmentSegment} * kParagraph;
  auto block = memory_.Bytes(base, kEnvironmentBytes);
  std::fill(block.begin(), block.end(), 0);
  std::uint32_t at = 0;
  for (const auto& [name, value] : variables) {
    // Names are stored in upper case, as GetEnvironment looks them up; values keep their case.
    const std::string entry = Upper(name) + "=" + value;
    // Room for this string's terminator, the block's closing 0 and the string count word.
    if (at + entry.size() + 4 > kEnvironmentBytes) {
      std::fprintf(stderr, "machine: environment full; %s left out\n", name.c_str());
      // A later, shorter variable may still fit, so the loop goes on. With 4,000 bytes used, an
      // entry of 92 characters just fits and one of 93 does not.
      continue;
    }
    std::memcpy(block.data() + at, entry.data(), entry.size());
    at += static_cast<std::uint32_t>(entry.size()) + 1;
  }
  // The block was cleared, so the closing empty string and the count word of 0 further
  // strings after it are already in place.
}

std::optional<std::string> Dos::GetEnvironment(std::string_view name) const {
  // As a program finds it: through the segment word at 2Ch of its PSP.
  std::uint16_t segment = environmentSegment_;
  // Once a program has a PSP, its own environment word counts, even if it points to a different
  // block from the one SetEnvironment filled.
  if (pspSegment_ != 0) segment = memory_.Read16(std::uint32_t{pspSegment_} * kParagraph + 0x2C);
  if (segment == 0) return std::nullopt;
  const auto block = memory_.Bytes(std::uint32_t{segment} * kParagraph, 0x8000);
  // Including the '=' keeps a search for "PATH" from matching "PATHS=...".
  const std::string wanted = Upper(name) + "=";
  std::size_t at = 0;
  // An empty string closes the block; the size bound stops the scan if none is found.
  while (at < block.size() && block[at] != 0) {
    std::size_t end = at;
    while (end < block.size() && block[end] != 0) ++end;
    const std::string entry(reinterpret_cast<const char*>(block.data() + at), end - at);
    // The first match wins. A variable set to nothing returns an empty string, which differs from
    // the nullopt for one that is absent.
    if (entry.compare(0, wanted.size(), wanted) == 0) return entry.substr(wanted.size());
    at = end + 1;
  }
  return std::nullopt;
}

// Unwinds to the program runner by exception. Open files are not closed here; that is the job of
// CloseAllFiles.
void Dos::Exit(int code) { throw ProgramExit{code}; }

}  // namespace machine
