#include <cstdio>

// The windows are not built yet: for now the program only says which version it is.
int main() {
  std::printf("Quillon %s\n", QUILLON_VERSION);
  return 0;
}
