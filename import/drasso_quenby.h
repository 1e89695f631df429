#pragma once
// The import through the co-maker's collector library, bound only when this import
// is chosen: its absence never keeps the program from starting.
#include <cstdint>
#include <filesystem>
#include <string>

#include "import/drasso_quenby_link.h"
#include "import/import_record.h"

namespace tarnel {

// The library's file: DrassoQuenbyLink.dll in the program directory, found as ".so".
std::filesystem::path DrassoQuenbyLibraryPath();

// Loads the library, lets it deliver its measurements into the collector and
// unloads it; a missing library or entry point gives the message and false.
// True when the collector holds at least one record afterwards.
bool ImportFromDrassoQuenby(TImportCollector& collector);

// The callback handed to the library: one record per measurement with at least one
// value, unless the address repeats the previous call's.
extern "C" std::uint8_t DrassoQuenbyRecordCallback(std::int32_t address, double date, DQCollectorValues* values);

// The calendar day of an OLE Automation date; false when it is none.
bool OleDateToDMY(double date, int& year, int& month, int& day);

}  // namespace tarnel
