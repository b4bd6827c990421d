// A heap tracer for `memory_bench --heap-trace`, preloaded into the program
// named by $QX_HEAP_TRACE_PROGRAM (inert in any other, and in the plug-in's
// workers). While the file "arm"
// exists in $QX_HEAP_TRACE_DIR it records each block allocated with its call
// stack; when "dump" appears there it writes the recorded blocks still live,
// summed by call stack, to "live.txt", and the allocator's own counts at the
// arming and at the dump to "armed.xml" and "dumped.xml" (malloc_info).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <malloc.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

// Replaces the malloc family with wrappers that forward to glibc's own entry points and keep a
// table of live blocks. start() checks the environment and the program's name, maps the tables and
// starts watch(), which polls for the signal files. While armed, note() stores a block with the
// index of its call stack, and forget() removes it when it is freed; dump() then sums the
// remaining blocks by stack. A spin lock guards the tables.
extern void* __libc_malloc(size_t);
extern void __libc_free(void*);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);

#define FRAMES 20
#define BLOCKS (1u << 23)
#define STACKS (1u << 16)

typedef struct {
    // 0 is a slot never used and 1 a removed block; a larger value is the address of a live one.
    uintptr_t ptr;
    uint32_t size;
    uint32_t stack;
} Block;
typedef struct {
    uint64_t hash;
    void* frames[FRAMES];
    // 0 marks a free slot, so a stored stack needs a depth of at least 1.
    int depth;
    uint64_t bytes, count;
} Stack;

static Block* blocks;
static Stack* stacks;
static uint32_t nStacks, lumped;
// Both start at 0, so allocations made before start() has mapped the tables do not touch them.
// armed lets note() record; active is set at the first arming and stays set, so frees are still
// followed after recording stops.
static atomic_int armed, active;
static atomic_flag lock = ATOMIC_FLAG_INIT;
// Set while a thread does the tracer's own work, so that an allocation made there does not enter
// note() again.
static __thread int inside;
static char dir[512];

static void take(void)
{
    while (atomic_flag_test_and_set_explicit(&lock, memory_order_acquire)) { }
}
static void give(void)
{
    atomic_flag_clear_explicit(&lock, memory_order_release);
}

static uint32_t slotOf(uintptr_t p)
{
    // Drops the four low bits, which are zero in 16-byte aligned blocks. The shift by 41 keeps the
    // top 64 - 41 = 23 bits of the product, just enough for 2^23 slots.
    return (uint32_t)((p >> 4) * 0x9E3779B97F4A7C15ull >> 41) & (BLOCKS - 1);
}

static uint32_t stackId(void** frames, int depth)
{
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < depth; ++i)
        h = (h ^ (uintptr_t)frames[i]) * 1099511628211ull;
    uint32_t s = (uint32_t)(h >> 20) & (STACKS - 1);
    for (;;) {
        if (stacks[s].depth == 0) {
            // The limit is 49152 of 65536 slots. The free slots that remain guarantee that the
            // probing ends.
            if (nStacks >= STACKS / 4 * 3) { // nearly full: counted with the first stack
                ++lumped;
                return 0;
            }
            stacks[s].hash = h;
            stacks[s].depth = depth;
            memcpy(stacks[s].frames, frames, sizeof(void*) * depth);
            ++nStacks;
            return s;
        }
        // Stacks are told apart by their 64-bit hash alone; the frames are not compared.
        if (stacks[s].hash == h)
            return s;
        s = (s + 1) & (STACKS - 1);
    }
}

static void note(void* p, size_t size)
{
    if (!p || !atomic_load_explicit(&armed, memory_order_relaxed) || inside)
        return;
    inside = 1;
    void* frames[FRAMES + 2];
    // Runs before the lock is taken: backtrace may allocate and free, and forget() would then wait
    // for a lock its own thread holds. The two innermost frames are left out as the tracer's own.
    int depth = backtrace(frames, FRAMES + 2) - 2;
    if (depth < 1)
        depth = 1;
    take();
    uint32_t id = stackId(frames + 2, depth);
    uint32_t s = slotOf((uintptr_t)p), probes = 0;
    // Stops at an unused slot or a tombstone, so slots of freed blocks are used again.
    while (blocks[s].ptr > 1 && ++probes < BLOCKS)
        s = (s + 1) & (BLOCKS - 1);
    if (probes == BLOCKS) { // full: the block goes unrecorded
        give();
        inside = 0;
        return;
    }
    blocks[s].ptr = (uintptr_t)p;
    blocks[s].size = (uint32_t)size;
    blocks[s].stack = id;
    give();
    inside = 0;
}

static void forget(void* p)
{
    if (!p || !atomic_load_explicit(&active, memory_order_relaxed))
        return;
    take();
    uint32_t s = slotOf((uintptr_t)p), probes = 0;
    while (blocks[s].ptr != 0 && probes++ < BLOCKS) {
        if (blocks[s].ptr == (uintptr_t)p) {
            // Not 0, because a search stops there: if A sits in slot 5 and B, with the same hash
            // slot, in 6, clearing 5 would make B unfindable.
            blocks[s].ptr = 1; // tombstone
            break;
        }
        s = (s + 1) & (BLOCKS - 1);
    }
    give();
}

static int byBytes(const void* a, const void* b)
{
    const Stack* x = *(Stack* const*)a;
    const Stack* y = *(Stack* const*)b;
    // Largest first. Compared rather than subtracted, since a 64-bit difference does not fit the
    // int result.
    return x->bytes < y->bytes ? 1 : x->bytes > y->bytes ? -1 : 0;
}

static void dump(void)
{
    inside = 1;
    take();
    uint64_t total = 0, n = 0;
    for (uint32_t s = 0; s < STACKS; ++s)
        stacks[s].bytes = stacks[s].count = 0;
    for (uint32_t b = 0; b < BLOCKS; ++b)
        if (blocks[b].ptr > 1) {
            stacks[blocks[b].stack].bytes += blocks[b].size;
            stacks[blocks[b].stack].count += 1;
            total += blocks[b].size;
            ++n;
        }
    Stack** order = mmap(0, sizeof(Stack*) * STACKS, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    uint32_t k = 0;
    for (uint32_t s = 0; s < STACKS; ++s)
        if (stacks[s].count)
            order[k++] = &stacks[s];
    // The lock must go before qsort and fopen, which may allocate and free and so reach forget().
    give();
    qsort(order, k, sizeof(Stack*), byBytes);
    char path[600];
    snprintf(path, sizeof path, "%s/live.txt", dir);
    FILE* out = fopen(path, "w");
    if (!out) {
        munmap(order, sizeof(Stack*) * STACKS);
        inside = 0;
        return;
    }
    fprintf(out, "live: %llu bytes in %llu blocks, %u stacks (%u stacks counted with the slot 0 one)\n",
        (unsigned long long)total, (unsigned long long)n, k, lumped);
    for (uint32_t i = 0; i < k && i < 120; ++i) {
        fprintf(out, "\n%llu bytes in %llu blocks\n", (unsigned long long)order[i]->bytes,
            (unsigned long long)order[i]->count);
        // backtrace_symbols_fd writes straight to the descriptor, so the heading has to leave the
        // stdio buffer first to stand above its stack.
        fflush(out);
        backtrace_symbols_fd(order[i]->frames, order[i]->depth, fileno(out));
    }
    fclose(out);
    munmap(order, sizeof(Stack*) * STACKS);
    inside = 0;
}

static void allocatorCounts(const char* name)
{
    char path[600];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    FILE* out = fopen(path, "w");
    if (out) {
        malloc_info(0, out);
        fclose(out);
    }
}

static void* watch(void* unused)
{
    (void)unused;
    inside = 1;
    char arm[600], done[600];
    snprintf(arm, sizeof arm, "%s/arm", dir);
    snprintf(done, sizeof done, "%s/dump", dir);
    int dumped = 0;
    for (;;) {
        usleep(100000);
        if (!atomic_load(&armed) && access(arm, F_OK) == 0) {
            allocatorCounts("armed.xml");
            // active goes first. The other way round, a block recorded and freed in between would
            // stay in the table as live.
            atomic_store(&active, 1);
            atomic_store(&armed, 1);
        } else if (atomic_load(&armed) && access(arm, F_OK) != 0)
            atomic_store(&armed, 0);
        if (!dumped && access(done, F_OK) == 0) {
            allocatorCounts("dumped.xml");
            dump();
            dumped = 1;
        }
    }
    return 0;
}

__attribute__((constructor)) static void start(void)
{
    const char* program = getenv("QX_HEAP_TRACE_PROGRAM");
    const char* where = getenv("QX_HEAP_TRACE_DIR");
    // The plug-in's workers run its program too; only the plug-in is traced.
    if (!program || !where || getenv("QUILLET_WORKER_ROLE"))
        return;
    char exe[512];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return;
    // readlink adds no terminator; the buffer was read one byte short to leave room for it.
    exe[n] = 0;
    const char* base = strrchr(exe, '/');
    if (strcmp(base ? base + 1 : exe, program) != 0)
        return;
    snprintf(dir, sizeof dir, "%s", where);
    blocks
        = mmap(0, sizeof(Block) * BLOCKS, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    stacks
        = mmap(0, sizeof(Stack) * STACKS, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    void* warm[4];
    inside = 1;
    // The first backtrace call may load a library and allocate, so it is made here, ahead of any
    // recording.
    backtrace(warm, 4);
    inside = 0;
    pthread_t t;
    pthread_create(&t, 0, watch, 0);
}

void* malloc(size_t n)
{
    void* p = __libc_malloc(n);
    note(p, n);
    return p;
}
void free(void* p)
{
    // Before the real free: afterwards another thread could be given the same address and record
    // it, and this call would remove the new entry.
    forget(p);
    __libc_free(p);
}
void* calloc(size_t a, size_t b)
{
    void* p = __libc_calloc(a, b);
    // The product can overflow only where calloc has returned null, which note() ignores.
    note(p, a * b);
    return p;
}
void* realloc(void* old, size_t n)
{
    forget(old);
    void* p = __libc_realloc(old, n);
    note(p, n);
    return p;
}
void* memalign(size_t a, size_t n)
{
    void* p = __libc_memalign(a, n);
    note(p, n);
    return p;
}
int posix_memalign(void** out, size_t a, size_t n)
{
    void* p = __libc_memalign(a, n);
    if (!p)
        return 12;
    note(p, n);
    *out = p;
    return 0;
}
void* aligned_alloc(size_t a, size_t n)
{
    void* p = __libc_memalign(a, n);
    note(p, n);
    return p;
}
