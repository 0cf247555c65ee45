// A separate process for the user-defaults tests, so that a value is written by one process and
// read back by another, with the user's folders taken from the environment.
//   UserDefaultProbe set <key> <integer>... : sets each pair, prints "ready", then waits to be killed
//   UserDefaultProbe get <key>               : prints the stored integer, or "absent"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CCUserDefault.h"

int main(int argc, char** argv) {
    engine::CCUserDefault* defaults = engine::CCUserDefault::sharedUserDefault();
    if (argc >= 4 && std::strcmp(argv[1], "set") == 0) {
        for (int i = 2; i + 1 < argc; i += 2) defaults->setIntegerForKey(argv[i], std::atoi(argv[i + 1]));
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;) pause();
    }
    if (argc == 3 && std::strcmp(argv[1], "get") == 0) {
        const int absent = -987654321;
        const int value = defaults->getIntegerForKey(argv[2], absent);
        if (value == absent) {
            std::printf("absent\n");
        } else {
            std::printf("%d\n", value);
        }
        engine::CCUserDefault::purgeSharedUserDefault();
        return 0;
    }
    std::fprintf(stderr, "usage: %s set <key> <value>... | get <key>\n", argv[0]);
    return 2;
}
