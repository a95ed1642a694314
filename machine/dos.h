// DOS as the show and the player use it (INT 21h): files relative to the emulated current
// directory, memory blocks as a memory-control-block chain in conventional memory, interrupt
// vectors, console output, the environment block and program exit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/cpu.h"
#include "machine/memory.h"

namespace machine {

// DOS error codes that callers see.
enum DosError : std::uint16_t {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosMcbDestroyed = 7,
  kDosInsufficientMemory = 8,
  kDosInvalidBlock = 9,
  kDosInvalidFunction = 1,
  kDosInvalidAccess = 12,
};

// A DOS call's result: on success `error` is 0 and `value` holds AX (or DX:AX); on failure
// `error` is the code and `value` what DOS leaves (the largest free block for function 48h/4Ah).
struct DosResult {
  std::uint16_t error = 0;
  std::uint32_t value = 0;
  bool Ok() const { return error == 0; }
};

// A DOS path ("data\kep.sci", case-insensitive, backslashes) as the host path of the file it
// names under `currentDirectory`, the drive's root: nullopt with `error` file not found or
// path not found when there is none. Paths never lead above the root.
std::optional<std::filesystem::path> ResolveDosPath(const std::filesystem::path& currentDirectory,
                                                    std::string_view dosPath, std::uint16_t& error);

// Thrown by program exit (function 4Ch); the machine's program runner catches it.
struct ProgramExit {
  int code = 0;
};

class Dos {
 public:
  // The first paragraph DOS leaves free; the first memory control block sits there.
  static constexpr std::uint16_t kFirstFreeParagraph = 0x0800;
  // Memory control blocks end at the top of conventional memory (9FFFh is the last paragraph).
  static constexpr std::uint16_t kTopParagraph = 0xA000;
  // The environment block lives in DOS's own memory, below the first free paragraph.
  static constexpr std::uint16_t kEnvironmentSegment = 0x0700;
  static constexpr std::uint32_t kEnvironmentBytes = 0x1000;
  // Handles 0-4 are the standard devices; a program has 20 in all.
  static constexpr std::uint16_t kFirstFileHandle = 5;
  static constexpr std::uint16_t kHandleCount = 20;
  // The largest file DOS can address: its sizes and positions are 32 bits.
  static constexpr std::uint64_t kLargestFileBytes = 0xFFFF'FFFF;

  Dos(Memory& memory, Cpu& cpu);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // The host folder that is the emulated current directory (the show's folder).
  void SetCurrentDirectory(std::filesystem::path hostFolder);
  const std::filesystem::path& CurrentDirectory() const { return currentDirectory_; }
  // A DOS path ("data\kep.sci", case-insensitive, backslashes) as a host path, if it exists.
  // Paths never lead above the current directory, which stands for the drive's root.
  std::optional<std::filesystem::path> HostPath(std::string_view dosPath) const;

  // Files (3Dh open, 3Eh close, 3Fh read, 42h seek). Reads land in the address space at
  // `linearDest` and never past its end. A file larger than kLargestFileBytes does not open
  // (access denied, with a line on standard error saying why).
  DosResult OpenFile(std::string_view dosPath, std::uint8_t accessMode = 0);
  DosResult CloseFile(std::uint16_t handle);
  DosResult ReadFile(std::uint16_t handle, std::uint32_t linearDest, std::uint16_t count);
  DosResult SeekFile(std::uint16_t handle, std::int32_t offset, std::uint8_t origin);
  // The same read into the program's own data outside the address space (at most 65,535).
  DosResult ReadFileInto(std::uint16_t handle, std::span<std::uint8_t> dest);
  // What DOS does at program exit: every file of the program closed.
  void CloseAllFiles();
  std::size_t OpenFileCount() const { return files_.size(); }

  // Memory (48h allocate, 49h free, 4Ah resize), in paragraphs. Allocate(FFFFh) fails with
  // error 8 and the largest free block in `value`.
  DosResult AllocateMemory(std::uint16_t paragraphs);
  DosResult FreeMemory(std::uint16_t segment);
  DosResult ResizeMemory(std::uint16_t segment, std::uint16_t paragraphs);
  // Lays a fresh chain: one free block from kFirstFreeParagraph to the top.
  void ResetMemory();
  // The largest block an allocation could get now, in paragraphs.
  std::uint16_t LargestFreeBlock() const;
  // Free paragraphs of the chain that lie below `ceilingSegment` (the room the player sees
  // under its storage ceiling).
  std::uint32_t FreeParagraphsBelow(std::uint16_t ceilingSegment) const;

  // Vectors (35h get, 25h set).
  FarPointer GetVector(std::uint8_t number) const { return cpu_.GetVector(number); }
  void SetVector(std::uint8_t number, FarPointer handler) { cpu_.SetVector(number, handler); }

  // Console output (standard output): CR LF becomes LF; a lone CR is dropped.
  void WriteConsole(std::string_view text);
  void SetConsole(std::FILE* out) { console_ = out; }
  // The screen was cleared by a mode set: what follows appears at the top of a clean screen,
  // which on a scrolling host console is the start of a new line.
  void ScreenCleared();
  // Everything written to the console since the start, as the host saw it (for tests).
  const std::string& ConsoleText() const { return consoleText_; }

  // The environment block: NAME=value strings, as the program's PSP points to them.
  void SetEnvironment(const std::map<std::string, std::string>& variables);
  std::optional<std::string> GetEnvironment(std::string_view name) const;
  std::uint16_t EnvironmentSegment() const { return environmentSegment_; }

  // The running program's PSP segment (set by the machine's program loader).
  std::uint16_t PspSegment() const { return pspSegment_; }
  void SetPspSegment(std::uint16_t segment) { pspSegment_ = segment; }

  // Function 4Ch: ends the program with an exit code.
  [[noreturn]] void Exit(int code);

 private:
  struct Mcb {
    std::uint16_t segment = 0;  // of the control block; the block's data starts one later
    std::uint8_t type = 0;      // 'M', or 'Z' for the last
    std::uint16_t owner = 0;    // PSP segment; 0 = free
    std::uint16_t size = 0;     // paragraphs after the control block
    std::uint16_t Next() const { return static_cast<std::uint16_t>(segment + size + 1); }
    bool Last() const { return type == 'Z'; }
    bool Free() const { return owner == 0; }
  };
  struct FileEntry {
    std::FILE* file = nullptr;
    std::uint32_t position = 0;
  };
  Mcb ReadMcb(std::uint16_t segment) const;
  void WriteMcb(const Mcb& mcb);
  // The chain in address order; false if a block's signature is broken.
  bool Walk(std::vector<Mcb>& chain) const;
  // Merges neighbouring free blocks, as DOS does when it next walks the chain.
  void Coalesce();
  // Splits `mcb` after `paragraphs`, the rest becoming a free block.
  void Split(Mcb mcb, std::uint16_t paragraphs);
  std::optional<Mcb> FindBlock(std::uint16_t segment, std::vector<Mcb>& chain, DosResult& failure) const;
  std::optional<std::filesystem::path> Resolve(std::string_view dosPath, std::uint16_t& error) const;
  FileEntry* FindFile(std::uint16_t handle);
  std::uint16_t Owner() const { return pspSegment_ != 0 ? pspSegment_ : 0x0008; }

  Memory& memory_;
  Cpu& cpu_;
  std::filesystem::path currentDirectory_;
  std::map<std::uint16_t, FileEntry> files_;
  std::FILE* console_ = stdout;
  std::string consoleText_;
  bool pendingCr_ = false;
  std::uint16_t environmentSegment_ = 0;
  std::uint16_t pspSegment_ = 0;
};

}  // namespace machine
