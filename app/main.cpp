// The program tarnel.
#include "composition_root.h"

int main(int argc, char** argv) { return tarnel::RunProgram(argc, argv); }
