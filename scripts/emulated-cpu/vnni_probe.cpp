// Tells which 8-bit dot products (AVX-VNNI, AVX-512 VNNI) the processor it
// runs on reports, and whether each reported one computes what a scalar loop
// does, on seeded data with the sums at the ends of the 32-bit range, wrapping
// (vpdpbusd) and saturating (vpdpbusds). Built and run by
// scripts/emulated-cpu-test under an emulator. Prints one line a feature and
// "vnni: <forms>"; exits 1 when a reported form traps or computes wrong.
#include <cpuid.h>
#include <immintrin.h>

#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

sigjmp_buf trapped;

void onIllegalInstruction(int)
{
    siglongjmp(trapped, 1);
}

using Kernel = void (*)(const std::uint8_t*, const std::int8_t*, const std::int32_t*, std::int32_t*, bool);

__attribute__((target("avxvnni"))) void vexYmm(
    const std::uint8_t* a, const std::int8_t* b, const std::int32_t* sums, std::int32_t* out, bool saturate)
{
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
        saturate ? _mm256_dpbusds_avx_epi32(s, x, y) : _mm256_dpbusd_avx_epi32(s, x, y));
}

__attribute__((target("avx512f,avx512vnni"))) void evexZmm(
    const std::uint8_t* a, const std::int8_t* b, const std::int32_t* sums, std::int32_t* out, bool saturate)
{
    const __m512i x = _mm512_loadu_si512(a);
    const __m512i y = _mm512_loadu_si512(b);
    const __m512i s = _mm512_loadu_si512(sums);
    _mm512_storeu_si512(out, saturate ? _mm512_dpbusds_epi32(s, x, y) : _mm512_dpbusd_epi32(s, x, y));
}

// Each lane: its sum plus four products of an unsigned and a signed byte.
void scalar(
    const std::uint8_t* a, const std::int8_t* b, const std::int32_t* sums, std::int32_t* out, int lanes, bool saturate)
{
    for (int i = 0; i < lanes; ++i) {
        std::int64_t s = sums[i];
        for (int k = 0; k < 4; ++k)
            s += std::int64_t(a[4 * i + k]) * b[4 * i + k];
        if (saturate)
            out[i] = std::int32_t(s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : s);
        else
            out[i] = std::int32_t(std::uint32_t(std::uint64_t(s)));
    }
}

// "right", "wrong" or "traps".
const char* tryForm(Kernel kernel, int lanes)
{
    std::signal(SIGILL, onIllegalInstruction);
    if (sigsetjmp(trapped, 1))
        return "traps";
    std::mt19937 random(7);
    std::uint8_t a[64];
    std::int8_t b[64];
    std::int32_t sums[16], got[16], want[16];
    for (int round = 0; round < 20000; ++round) {
        // Random bytes and sums; the largest products; sums near either end.
        const int kind = round % 4;
        for (int i = 0; i < 4 * lanes; ++i) {
            a[i] = kind == 1 ? 255 : std::uint8_t(random());
            b[i] = kind == 1 ? std::int8_t(round & 8 ? 127 : -128) : std::int8_t(random());
        }
        for (int i = 0; i < lanes; ++i) {
            const auto near = std::int32_t(random() % 300000);
            sums[i] = kind >= 2 ? (random() & 1 ? INT32_MAX - near : INT32_MIN + near) : std::int32_t(random());
        }
        for (const bool saturate : {false, true}) {
            kernel(a, b, sums, got, saturate);
            scalar(a, b, sums, want, lanes, saturate);
            if (std::memcmp(got, want, sizeof(std::int32_t) * lanes) != 0)
                return "wrong";
        }
    }
    return "right";
}

} // namespace

int main()
{
    unsigned eax, ebx, ecx, edx;
    __cpuid(1, eax, ebx, ecx, edx);
    const bool saved = ecx >> 27 & 1; // the system saves the vector state (OSXSAVE)
    const bool fma = ecx >> 12 & 1;
    unsigned long long xcr0 = 0;
    if (saved) {
        unsigned low, high;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        xcr0 = (unsigned long long)high << 32 | low;
    }
    const bool ymm = (xcr0 & 0x6) == 0x6, zmm = (xcr0 & 0xe6) == 0xe6;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    const bool avx2 = ymm && (ebx >> 5 & 1);
    const bool avx512Core = zmm && (ebx & 0xc0030000u) == 0xc0030000u; // F, DQ, BW, VL
    const bool avx512Vnni = zmm && (ecx >> 11 & 1);
    __cpuid_count(7, 1, eax, ebx, ecx, edx);
    const bool avxVnni = ymm && (eax >> 4 & 1);

    std::printf("avx2: %d\nfma: %d\navx512 core: %d\n", avx2, fma, avx512Core);
    bool sound = true;
    std::string forms;
    const auto report = [&](const char* name, bool reported, Kernel kernel, int lanes) {
        if (!reported) {
            std::printf("%s: not reported\n", name);
            return;
        }
        const char* result = tryForm(kernel, lanes);
        std::printf("%s: reported, computes %s\n", name, result);
        if (std::strcmp(result, "right") != 0)
            sound = false;
        else
            forms += forms.empty() ? name : std::string(" ") + name;
    };
    report("avx-vnni", avxVnni, vexYmm, 8);
    report("avx512-vnni", avx512Vnni, evexZmm, 16);
    std::printf("vnni: %s\n", forms.empty() ? "none" : forms.c_str());
    return sound ? 0 : 1;
}
