// tarvex-cli: the headless companion. Each command word has its own function and its
// own -h.
#include <cstdio>
#include <cstring>

#include "cli/cli_controller.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "controller") == 0) return cli_controller(argc - 2, argv + 2);
  std::fprintf(argc >= 2 && std::strcmp(argv[1], "-h") == 0 ? stdout : stderr,
               "usage: tarvex-cli controller ...   (tarvex-cli controller -h for more)\n");
  return argc >= 2 && std::strcmp(argv[1], "-h") == 0 ? 0 : 1;
}
