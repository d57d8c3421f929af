// SPDX-License-Identifier: MIT
#include <cstdio>

// Falls off its end, so it returns 0 even if puts fails.
int main() {
  std::puts("built with the toolchain file alone");
}
