// SPDX-License-Identifier: GPL-3.0-or-later
// What glibc's own build gives its cosf, exp and log sources, for compiling
// them with MinGW (tools/windows/third-party.sh forces this header into each):
// its internal attributes, and names of our own for their tables and error
// helpers, so that nothing clashes with MinGW's runtime.
#pragma once

#define attribute_hidden
#define __glibc_likely(cond) __builtin_expect ((cond), 1)
#define __glibc_unlikely(cond) __builtin_expect ((cond), 0)

#define __exp_data ortholume_glibc_exp_data
#define __log_data ortholume_glibc_log_data
#define __sincosf_table ortholume_glibc_sincosf_table
#define __inv_pio4 ortholume_glibc_inv_pio4
#define __math_oflow ortholume_glibc_math_oflow
#define __math_uflow ortholume_glibc_math_uflow
#define __math_may_uflow ortholume_glibc_math_may_uflow
#define __math_divzero ortholume_glibc_math_divzero
#define __math_invalid ortholume_glibc_math_invalid
#define __math_check_oflow ortholume_glibc_math_check_oflow
#define __math_check_uflow ortholume_glibc_math_check_uflow
#define __math_oflowf ortholume_glibc_math_oflowf
#define __math_uflowf ortholume_glibc_math_uflowf
#define __math_may_uflowf ortholume_glibc_math_may_uflowf
#define __math_divzerof ortholume_glibc_math_divzerof
#define __math_invalidf ortholume_glibc_math_invalidf

// Each function as glibc builds it for x86_64: for processors with FMA and
// AVX2, with FMA4 (exp and log only), and with SSE2.
double ortholume_glibc_exp_fma (double);
double ortholume_glibc_exp_fma4 (double);
double ortholume_glibc_exp_sse2 (double);
double ortholume_glibc_log_fma (double);
double ortholume_glibc_log_fma4 (double);
double ortholume_glibc_log_sse2 (double);
float ortholume_glibc_cosf_fma (float);
float ortholume_glibc_cosf_sse2 (float);
