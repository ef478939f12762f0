// A shared library that is no module library: it declares no entries.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) intptr_t 记录调用(intptr_t, const char*, const char*, const char*) {
    return 1;
}
