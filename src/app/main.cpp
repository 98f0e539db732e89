#include "lib/startup.hpp"

int main() {
  varaza::run();
  return 0;
}
