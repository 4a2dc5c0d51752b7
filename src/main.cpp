// PLACEHOLDER main: the terminal and audio hosts replace the headless stand-in.
#include <cstdio>

int main() {
  std::puts("quendarilo: the terminal front end is not built yet");
  return 0;
}
