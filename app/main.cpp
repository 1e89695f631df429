// The program tarnel.
#include "app/composition_root.h"

int main(int argc, char** argv) { return tarnel::RunProgram(argc, argv); }
