#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quillon {

// Starts the program again under a fresh Xvfb of 1920 x 1080 unless it runs under one it started
// already, or only lists its benchmarks; figures then do not depend on the desktop.
inline void EnsureOwnDisplay(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_list_tests", 22) == 0) return;
  if (std::getenv("QUILLON_BENCH_XVFB")) return;
  setenv("QUILLON_BENCH_XVFB", "1", 1);
  std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                             const_cast<char*>("-s"),
                             const_cast<char*>("-screen 0 1920x1080x24 -nolisten tcp -noreset")};
  args.insert(args.end(), argv, argv + argc);
  args.push_back(nullptr);
  execvp("xvfb-run", args.data());
  std::perror("xvfb-run");
  std::exit(1);
}

// Covers the display with a busy picture (a plasma fractal), as a desktop is rarely one colour.
inline void PaintOwnDisplay() {
  const char* command =
      "sh -c 'convert -size 1920x1080 plasma:fractal -seed 7 /tmp/quillon_bench_$$.png && "
      "display -window root /tmp/quillon_bench_$$.png; rm -f /tmp/quillon_bench_$$.png' "
      ">/dev/null 2>&1";
  if (std::system(command) != 0) {
    // A plain screen still measures.
  }
}

}  // namespace quillon
