// The program tarnel.
#include "main_window.h"

int main(int argc, char** argv) { return tarnel::RunTarnel(argc, argv); }
