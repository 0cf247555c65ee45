// The wall clock of the frame loop. It reads the host's one replaceable clock, so tests that
// install a virtual clock control frame times too.
#pragma once

namespace engine {

struct cc_timeval {
    long tv_sec;   // seconds since 1970-01-01 UTC
    long tv_usec;  // microseconds within the second, 0 to 999999
};

// Fills tp (when not null) with the current time; the second argument is ignored. Always 0.
int ccGetTimeOfDay(cc_timeval* tp, void* tzp = nullptr);

// end - start in seconds.
double ccTimeIntervalSeconds(const cc_timeval& start, const cc_timeval& end);

}  // namespace engine
