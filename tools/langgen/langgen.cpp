// Build step of the language libraries: turns a language's text file into the C++
// source of its texts, or fails the build with the faults of the file.
//   langgen <texts.txt> <out.cpp>
//   langgen --empty <out.cpp>      every text empty (the text file is not there yet)
#include <iostream>

#include "platform/files/file_io.h"
#include "tools/langgen/lang_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: langgen <texts.txt> <out.cpp> | langgen --empty <out.cpp>\n";
    return 2;
  }
  const std::string in = argv[1];
  tarnel::TLangSource src;
  if (in != "--empty") {
    const auto content = tarnel::ReadWholeFile(in);
    if (!content) {
      std::cerr << in << ": cannot be read\n";
      return 1;
    }
    src = tarnel::ParseLangSource(*content);
    for (const auto& w : src.Warnings) std::cerr << in << ":" << w.Line << ": warning: " << w.Text << "\n";
    for (const auto& e : src.Errors) std::cerr << in << ":" << e.Line << ": error: " << e.Text << "\n";
    if (!src.Errors.empty()) return 1;
  } else {
    src = tarnel::ParseLangSource("");
  }
  const std::string out = tarnel::LangSourceToCpp(src, in == "--empty" ? "no text file" : in);
  if (!tarnel::ReplaceFile(argv[2], out)) {
    std::cerr << argv[2] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
