/*
 * Program entry: runs varaza::run, then exits with status zero.
 */
#include "app/startup.hpp"

int main() {
  varaza::run();
  return 0;
}
