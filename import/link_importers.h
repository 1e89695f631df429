#pragma once
// The importers of the downloaded measurement files of the four instrument
// families (one decoder file each, import/family_*.cpp): each reads one file into an
// import record, appends it to the collector of the running import and deletes the
// file. The importer of a device type is the family table's.
#include <cstdint>
#include <string>

#include "import/import_record.h"
#include "import/link/link_params.h"

namespace tarnel {

// The collector the importers append to; set by ImportFromLinkDevices.
extern TImportCollector* LinkImportForm;

// 1 when a record was appended, 0 otherwise (the file was refused, or there is no
// collector). Files are deleted except a missing, empty or too short one.
std::int32_t ImportMerloSFile(const char* file_name, std::int32_t device_type);   // type 120
std::int32_t ImportTovikFile(const char* file_name, std::int32_t device_type);    // types 200, 240, 243
std::int32_t ImportPelmar2File(const char* file_name, std::int32_t device_type);  // type 220
std::int32_t ImportTovik2File(const char* file_name, std::int32_t device_type);   // type 230

// Why the last importer call appended nothing (Windows code page; the file is the
// caller's to name); empty after a record was appended.
const std::string& LastImportError();

// The importer pairs of the program: every family of the table with an importer.
constexpr int kLinkImportPairs = 6;
extern const TLinkTypeEntry* const LinkImportPairs;

}  // namespace tarnel
