// SPDX-License-Identifier: GPL-3.0-or-later
// libFLAC's encoder for Windows calls these instead of cosf, exp and log
// (tools/windows/third-party.sh): its windows and its estimates of a residual's
// bits decide which predictor it keeps, and MinGW's functions differ from
// glibc's in the last bit often enough that the Windows converter would then
// write other 24-bit FLAC files than the Linux one. glibc picks one of several
// builds of each function by the processor when it is loaded
// (sysdeps/x86_64/fpu/multiarch/ifunc-*.h), so this picks the same build: the
// FMA one with FMA and AVX2, else the FMA4 one where glibc has it, else SSE2.
// glibc's AVX build of exp and log is its SSE2 code in VEX encoding, with the
// same results, so SSE2 stands in for it.
#include "glibc-math.h"

enum
{
    sse2 = 1,
    fma4,
    fma
};

static int build (void)
{
    static int chosen;
    int which = __atomic_load_n (&chosen, __ATOMIC_RELAXED);
    if (which == 0)
    {
        __builtin_cpu_init();
        if (__builtin_cpu_supports ("fma") && __builtin_cpu_supports ("avx2"))
            which = fma;
        else if (__builtin_cpu_supports ("fma4"))
            which = fma4;
        else
            which = sse2;
        __atomic_store_n (&chosen, which, __ATOMIC_RELAXED);
    }
    return which;
}

double ortholume_glibc_exp (double x)
{
    switch (build())
    {
        case fma: return ortholume_glibc_exp_fma (x);
        case fma4: return ortholume_glibc_exp_fma4 (x);
        default: return ortholume_glibc_exp_sse2 (x);
    }
}

double ortholume_glibc_log (double x)
{
    switch (build())
    {
        case fma: return ortholume_glibc_log_fma (x);
        case fma4: return ortholume_glibc_log_fma4 (x);
        default: return ortholume_glibc_log_sse2 (x);
    }
}

// glibc has no FMA4 build of cosf.
float ortholume_glibc_cosf (float x)
{
    return build() == fma ? ortholume_glibc_cosf_fma (x) : ortholume_glibc_cosf_sse2 (x);
}
