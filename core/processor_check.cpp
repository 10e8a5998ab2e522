// The processor check that every program of an x86-64-v3 or x86-64-v4 build
// runs before anything else. Such a build executes instructions that older
// processors lack, some of them in static constructors (the attack tables
// are built in vector code), and a processor without them would end the
// program with an illegal instruction and no word of explanation. Instead,
// the check writes one line on stderr naming what is missing and the build
// to use, and exits with status 1.
//
// The check runs as a constructor of the highest priority a program may use,
// so before every ordinary static constructor. This file is compiled for the
// x86-64 baseline (CMakeLists.txt) and includes no C++ header: an inline
// function that it shared with a vector-compiled file might be linked in
// that file's version, which could use the very instructions being checked.
// Required: QUILLFEN_X86_LEVEL (1, 3 or 4) and QUILLFEN_ARCH (the build's name).
#if defined(__x86_64__)

#include <cpuid.h>
#include <errno.h>
#include <string.h>
#include <unistd.h>

namespace {

enum Register { EAX, EBX, ECX, EDX };

struct Feature {
    const char* name;
    int level;  // the first microarchitecture level that includes it
    unsigned leaf;
    Register reg;
    unsigned bit;
};

// Everything -march=x86-64-v2, -v3 and -v4 let the compiler use beyond the
// x86-64 baseline (SSE2 and older, present on every 64-bit x86). Level 2
// has no build of its own; its features belong to level 3.
constexpr Feature FEATURES[] = {
    {"SSE3", 2, 1, ECX, bit_SSE3},
    {"SSSE3", 2, 1, ECX, bit_SSSE3},
    {"SSE4.1", 2, 1, ECX, bit_SSE4_1},
    {"SSE4.2", 2, 1, ECX, bit_SSE4_2},
    {"POPCNT", 2, 1, ECX, bit_POPCNT},
    {"CMPXCHG16B", 2, 1, ECX, bit_CMPXCHG16B},
    {"LAHF-SAHF", 2, 0x80000001, ECX, bit_LAHF_LM},
    {"AVX", 3, 1, ECX, bit_AVX},
    {"AVX2", 3, 7, EBX, bit_AVX2},
    {"BMI1", 3, 7, EBX, bit_BMI},
    {"BMI2", 3, 7, EBX, bit_BMI2},
    {"F16C", 3, 1, ECX, bit_F16C},
    {"FMA", 3, 1, ECX, bit_FMA},
    {"LZCNT", 3, 0x80000001, ECX, bit_ABM},
    {"MOVBE", 3, 1, ECX, bit_MOVBE},
    {"XSAVE", 3, 1, ECX, bit_XSAVE},
    {"AVX512F", 4, 7, EBX, bit_AVX512F},
    {"AVX512BW", 4, 7, EBX, bit_AVX512BW},
    {"AVX512CD", 4, 7, EBX, bit_AVX512CD},
    {"AVX512DQ", 4, 7, EBX, bit_AVX512DQ},
    {"AVX512VL", 4, 7, EBX, bit_AVX512VL},
};

bool has_feature(const Feature& f) {
    unsigned r[4];
    // 0 when the leaf is beyond what the processor reports.
    if (!__get_cpuid_count(f.leaf, 0, &r[EAX], &r[EBX], &r[ECX], &r[EDX])) return false;
    return r[f.reg] & f.bit;
}

// The register state that the operating system saves on a context switch
// (XCR0): vector instructions whose registers it does not save must not be
// used even when the processor has them. XGETBV exists only with OSXSAVE.
unsigned long long enabled_state() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE)) return 0;
    unsigned low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<unsigned long long>(high) << 32) | low;
}

constexpr unsigned long long AVX_STATE = 0x6;  // XMM and YMM registers
constexpr unsigned long long AVX512_STATE = 0xE6;  // and opmask, ZMM 0-15 upper halves, ZMM 16-31

const char* const BUILD_NAMES[] = {"", "x86-64", "x86-64", "x86-64-v3", "x86-64-v4"};

struct Message {
    char text[512];
    size_t length = 0;

    void add(const char* s) {
        for (; *s && length < sizeof(text) - 1; ++s) text[length++] = *s;
    }
};

__attribute__((constructor(101), used)) void check_processor() {
    constexpr int required = QUILLFEN_X86_LEVEL;
    if (required <= 1) return;

    // The highest level whose features are all present, and what the
    // required level lacks.
    const unsigned long long state = enabled_state();
    bool missing[sizeof(FEATURES) / sizeof(FEATURES[0])] = {};
    int supported = 4;
    for (size_t i = 0; i < sizeof(FEATURES) / sizeof(FEATURES[0]); ++i)
        if (!has_feature(FEATURES[i])) {
            missing[i] = true;
            if (FEATURES[i].level <= supported) supported = FEATURES[i].level - 1;
        }
    const bool avx_state = (state & AVX_STATE) == AVX_STATE;
    const bool avx512_state = (state & AVX512_STATE) == AVX512_STATE;
    if (supported >= 4 && !avx512_state) supported = 3;
    if (supported >= 3 && !avx_state) supported = 1;
    if (supported == 2) supported = 1;
    if (supported >= required) return;

    Message m;
    m.add(program_invocation_short_name);
    m.add(": this processor lacks");
    bool lacks_feature = false;
    for (size_t i = 0; i < sizeof(FEATURES) / sizeof(FEATURES[0]); ++i)
        if (missing[i] && FEATURES[i].level <= required) {
            m.add(" ");
            m.add(FEATURES[i].name);
            lacks_feature = true;
        }
    // All the instructions are there, but not the registers.
    if (!lacks_feature)
        m.add(avx_state ? " AVX-512 register state (the operating system does not enable it)"
                        : " AVX register state (the operating system does not enable it)");
    m.add(", which this " QUILLFEN_ARCH " build needs; use the ");
    m.add(BUILD_NAMES[supported]);
    m.add(" build (cmake -DQUILLFEN_ARCH=");
    m.add(BUILD_NAMES[supported]);
    m.add(")\n");
    // Nothing else is written and nothing that the program set up runs: no
    // flush, no destructor, no exit handler. A failed write changes nothing.
    const ssize_t written = write(STDERR_FILENO, m.text, m.length);
    (void)written;
    _exit(1);
}

}  // namespace

#endif
