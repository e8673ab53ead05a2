// KLV_INVARIANT: a condition that safety rests on but that a distant gate establishes (the caller's
// check, not the code beside it). Debug builds, sanitizer builds and the fuzz builds test it and stop the
// process at once when it does not hold, so that a change to the gate cannot go unnoticed; release
// builds compile it away, since the gate is what keeps them safe.
#ifndef KLV_INVARIANT_H
#define KLV_INVARIANT_H

#if !defined(NDEBUG) || defined(KLV_CHECK_INVARIANTS)
#include <cstdio>
#include <cstdlib>

// Reached only when the library itself is wrong: the one place it writes to standard error, in checking
// builds only, just before it stops.
[[noreturn]] inline void klvInvariantFailed(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, condition);
    std::abort();
}

#define KLV_INVARIANT(condition)                                                                             \
    ((condition) ? static_cast<void>(0) : klvInvariantFailed(#condition, __FILE__, __LINE__))
#define KLV_INVARIANTS_CHECKED 1
#else
#define KLV_INVARIANT(condition) static_cast<void>(0)
#define KLV_INVARIANTS_CHECKED 0
#endif

#endif
