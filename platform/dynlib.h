#pragma once
// LoadLibrary / GetProcAddress / FreeLibrary over dlopen / dlsym / dlclose.
// Windows names the libraries "X.dll"; here they are "X.so". A name ending in
// ".dll" (any letter case) whose file is absent is looked up as the same name with
// ".so" in its place, so settings written on Windows ("Russian.dll") keep working.
// A path without a directory part is taken relative to the working directory, never
// searched for on the library path.
#include <filesystem>
#include <string>

namespace tarnel {

using TLibHandle = void*;

// The file LoadLibrary opens for this path: the path itself when it exists or does not
// end in ".dll", otherwise the ".so" name.
std::filesystem::path LibraryFilePath(const std::filesystem::path& path);

// Loads the library with every symbol resolved at once; nullptr on failure. Only a
// regular file is loaded: a FIFO, a device or a folder is refused at once.
TLibHandle LoadLibrary(const std::filesystem::path& path);
// nullptr when the library has no such export.
void* GetProcAddress(TLibHandle lib, const char* name);
// A null handle is ignored.
void FreeLibrary(TLibHandle lib);

// A library of the system by its soname ("libzip.so.4"), found on the library path;
// never for a name that a user or a setting gives. nullptr on failure.
TLibHandle LoadSystemLibrary(const char* soname);
// Why the last load or lookup failed, in the loader's words; empty when it says nothing.
std::string LastLibraryError();

// An export of a module of the program, the file of that name beside the running
// program, which then stays loaded for the rest of the run. nullptr
// when the module cannot be loaded or lacks the export; why then names the file and
// gives the loader's words ("<path>, which cannot be loaded: <reason>").
void* ProgramModuleExport(const char* file_name, const char* export_name, std::string& why);

}  // namespace tarnel
