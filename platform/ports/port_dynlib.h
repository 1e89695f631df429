#pragma once
// A driver library loaded at run time (LoadLibrary / GetProcAddress).
#include <string>

namespace tarnel {

class TPortLibrary {
 public:
  TPortLibrary() = default;
  ~TPortLibrary() { Unload(); }
  TPortLibrary(const TPortLibrary&) = delete;
  TPortLibrary& operator=(const TPortLibrary&) = delete;

  bool Load(const std::string& path);
  void Unload();
  bool Loaded() const { return handle_ != nullptr; }
  // The entry point of that name, or null.
  void* Symbol(const char* name) const;
  const std::string& LastError() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace tarnel
