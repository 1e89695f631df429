/*
 * Wraps dlopen, dlsym and dlclose. Load first unloads any earlier library, binds every symbol at
 * once and keeps them local, and stores the dlerror text when it fails.
 */
#include "port_dynlib.h"

#include <dlfcn.h>

namespace tarnel {

bool TPortLibrary::Load(const std::string& path) {
  Unload();
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* e = dlerror();
    error_ = e ? e : "cannot load " + path;
  }
  return handle_ != nullptr;
}

void TPortLibrary::Unload() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

void* TPortLibrary::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace tarnel
