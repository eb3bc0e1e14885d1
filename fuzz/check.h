// A failed invariant stops the fuzzer like a crash, naming the condition.
#pragma once

#include <cstdio>
#include <cstdlib>

// Evaluates the condition once, with or without NDEBUG, and prints to stderr before aborting; the
// do/while (0) makes each use a single statement, so it can stand unbraced under an if.
#define VX_FUZZ_CHECK(condition)                                                                \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)
