// Linked into a build compiled with -finstrument-functions: notes each
// function of the plug-in library the first time it runs, in that order.
// With QUILLET_CODE_ORDER_DIR set, each process that loads the library writes
// DIR/order.<pid>: the start time (ns), the count, then the functions' offsets
// from the library's load address, 8 bytes each. The file is a shared mapping,
// so a process killed at any point leaves what it recorded.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#define hook __attribute__((no_instrument_function, visibility("hidden")))

enum { maxFunctions = 1 << 20, seenSlots = 1 << 22 };

static _Atomic(uintptr_t)* seen;
static uint64_t* file;
static uintptr_t base;

hook static void start(void) __attribute__((constructor(101)));
hook static void start(void)
{
    const char* dir = getenv("QUILLET_CODE_ORDER_DIR");
    Dl_info self;
    // Every program linking the instrumented code carries its own copy: only
    // the plug-in library's records.
    if (!dir || !dladdr((void*)&start, &self) || !strstr(self.dli_fname, "QuilletCaptureApp"))
        return;
    char path[4096];
    snprintf(path, sizeof path, "%s/order.%d", dir, (int)getpid());
    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    size_t size = (2 + (size_t)maxFunctions) * sizeof(uint64_t);
    if (fd < 0 || ftruncate(fd, (off_t)size) != 0) {
        perror("code order");
        return;
    }
    void* mapped = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    void* table = calloc(seenSlots, sizeof(uintptr_t));
    if (mapped == MAP_FAILED || !table)
        return;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    ((uint64_t*)mapped)[0] = (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
    base = (uintptr_t)self.dli_fbase;
    file = mapped;
    atomic_store_explicit((_Atomic(uintptr_t)**)&seen, table, memory_order_release);
}

hook void __cyg_profile_func_enter(void* function, void* caller)
{
    (void)caller;
    _Atomic(uintptr_t)* table = atomic_load_explicit((_Atomic(uintptr_t)**)&seen, memory_order_acquire);
    if (!table)
        return;
    uintptr_t key = (uintptr_t)function;
    for (uintptr_t slot = (key * 0x9E3779B97F4A7C15u) >> (64 - 22);; slot = (slot + 1) & (seenSlots - 1)) {
        uintptr_t held = atomic_load_explicit(&table[slot], memory_order_relaxed);
        if (held == key)
            return;
        if (held == 0) {
            if (!atomic_compare_exchange_strong(&table[slot], &held, key)) {
                if (held == key)
                    return;
                continue;
            }
            uint64_t index = atomic_fetch_add((_Atomic uint64_t*)&file[1], 1);
            if (index < maxFunctions)
                file[2 + index] = key - base;
            return;
        }
    }
}

hook void __cyg_profile_func_exit(void* function, void* caller)
{
    (void)function;
    (void)caller;
}
