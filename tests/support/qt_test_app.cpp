#include "tests/support/qt_test_app.h"

#include <QApplication>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <link.h>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
namespace {

// Fontconfig keeps its caches until the process ends, and Qt drops some of
// its match patterns without freeing them: neither is ours to report when
// the leak checker looks at exit. What fontconfig allocates itself is set
// aside as it is allocated. Left to the suppression below, every such
// block would be matched at exit, and matching it reads the debug
// information of every loaded library first: about 1 s of CPU in each test
// process, more than many a suite's tests take.
std::uintptr_t fontconfig_begin = 0, fontconfig_end = 0;

int find_fontconfig(dl_phdr_info* library, std::size_t, void*) {
    if (std::strstr(library->dlpi_name, "/libfontconfig.so") == nullptr) return 0;
    for (int n = 0; n < library->dlpi_phnum; ++n) {
        const ElfW(Phdr) & segment = library->dlpi_phdr[n];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
            fontconfig_begin = library->dlpi_addr + segment.p_vaddr;
            fontconfig_end = fontconfig_begin + segment.p_memsz;
        }
    }
    return 1;
}

// The allocation's recorded stack: frame 0 is the allocator's entry, frame
// 1 its caller.
void set_aside_fontconfig_blocks(const volatile void* block, std::size_t) {
    void* frames[2];
    int thread = 0;
    void* address = const_cast<void*>(block);
    if (__asan_get_alloc_stack(address, frames, 2, &thread) < 2) return;
    const auto caller = reinterpret_cast<std::uintptr_t>(frames[1]);
    if (caller >= fontconfig_begin && caller < fontconfig_end) __lsan_ignore_object(address);
}

void no_free_hook(const volatile void*) {}

void set_aside_fontconfig_leaks() {
    dl_iterate_phdr(find_fontconfig, nullptr);
    if (fontconfig_begin != 0) __sanitizer_install_malloc_and_free_hooks(set_aside_fontconfig_blocks, no_free_hook);
}

} // namespace
#endif

QApplication& qt_app() {
    static int argc = 1;
    static char name[] = "platform_ui_tests";
    static char* argv[] = {name, nullptr};
#if defined(__SANITIZE_ADDRESS__)
    static const bool set_aside = (set_aside_fontconfig_leaks(), true);
    (void)set_aside;
#endif
    // Never destroyed: windows of a failed test may still hold on to it.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace testsupport

// What fontconfig allocates before the application is made, or through a
// library of its own, is still not reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
