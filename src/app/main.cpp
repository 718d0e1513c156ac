#include <cstdio>

int main() {
  std::puts("Vellumtide");
  return 0;
}
