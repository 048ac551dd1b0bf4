#include <iostream>

#include "app/App.h"

int main(int argc, char** argv) {
  return sr::RunApp(argc - 1, argv + 1, argc > 0 ? argv[0] : "", std::cout, std::cerr);
}
