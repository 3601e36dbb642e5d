// vexa-cli's start: the program's code mapped in one call before anything runs. A script starts
// the program once per formula, and a start that touches code spread over a few megabytes
// otherwise takes a page fault for each new stretch of it (a few dozen, each dearer than the
// work of a small formula, most of all on a virtual machine). Asking the kernel for every page
// of code at once costs less than those faults: about a quarter of a millisecond off each
// start. A kernel without the request (before Linux 5.14) refuses it, and the program starts
// as before.
#include <sys/mman.h>

#include <cstdint>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

// From the linker: the first byte of the program's image and the end of its code.
extern "C" char __executable_start[], etext[];

namespace {

void mapCodeAtOnce() {
    const uintptr_t page = 4096;
    const uintptr_t from = reinterpret_cast<uintptr_t>(__executable_start) & ~(page - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(etext);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_READ);
}

// Run before the static constructors of the C++ library and of the verbs, whose code is the
// first to fault.
__attribute__((section(".preinit_array"), used)) void (*const mapCodeFirst)() = mapCodeAtOnce;

}  // namespace
