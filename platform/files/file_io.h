#pragma once
// Whole-file reading and the safe replacement of a file: the new contents go to a
// temporary file in the same directory, are synced, and are renamed over the old
// file, so a failure at any point leaves the previous file as it was.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct stat;

namespace tarnel {

// Opens a regular file only (flags as for open(2)): a FIFO, a device or a directory
// gives -1 with errno ENOTSUP, without waiting on it. The file's status goes to st.
int OpenRegularFile(const std::filesystem::path& path, int flags, struct stat* st = nullptr);

// Files are read whole into memory only up to this size (the machine's memory): a
// larger one, a sparse file claiming terabytes say, fails to read with errno EFBIG.
std::size_t MemoryReadLimit();
// Tests set a small bound; 0 puts back the machine's memory.
void SetMemoryReadLimit(std::size_t bytes);

// The whole file; nothing when it cannot be opened or read, is no regular file
// (errno ENOTSUP) or does not fit in memory (EFBIG, ENOMEM).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// A whole-file read buffer for reading many large files: not zero-filled before the
// read, kept between reads, and backed by huge pages where the system offers them, so
// a large file costs little more than its copy.
class TReadBuffer {
 public:
  TReadBuffer() = default;
  ~TReadBuffer();
  TReadBuffer(const TReadBuffer&) = delete;
  TReadBuffer& operator=(const TReadBuffer&) = delete;

  // The file's bytes in the buffer; false (and nothing held) when the file cannot be
  // opened or read.
  bool ReadFile(const std::filesystem::path& path);
  std::string_view View() const { return {data_, size_}; }
  // Gives the memory of the bytes before `offset` back to the system, in whole large
  // blocks, for a reader done with them: those bytes read as zero afterwards.
  void Discard(std::size_t offset) noexcept;

 private:
  // Room for at least n bytes, the held ones kept.
  void Reserve(std::size_t n);

  char* data_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0;
  std::size_t discarded_ = 0;  // the bytes below are given back
};
// False (the old file as it was, no temporary left) on a failure, errno telling why;
// a path that names something other than a regular file is left alone (ENOTSUP).
bool ReplaceFile(const std::filesystem::path& path, std::string_view contents);

// The file of dir whose name equals the given one up to ASCII letter case (data may
// come from Windows installations); the plain join when there is none.
std::filesystem::path FindFileNoCase(const std::filesystem::path& dir, std::string_view name);

}  // namespace tarnel
