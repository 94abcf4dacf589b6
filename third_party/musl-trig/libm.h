/* The part of musl's internal libm.h (src/internal/libm.h, musl 1.2.3) that the float
 * trigonometry in this folder uses; the .c files beside it are musl's, unchanged. */
#ifndef _LIBM_H
#define _LIBM_H

#include <stdint.h>
#include <float.h>
#include <math.h>

/* Hidden symbols link across the object files of one shared library or program but are not
   exported from it. */
#define hidden __attribute__((__visibility__("hidden")))

/* glibc's math.h declares names of its own that musl's kernels use (__sin, __cos, ...): the
 * kernels here take names of their own. */
#define __rem_pio2_large __hoist_musl_rem_pio2_large
/* These renames must come after math.h and before the prototypes below, so that the system header
   stays untouched while definitions and calls in every file including this one change together. */
#define __rem_pio2 __hoist_musl_rem_pio2
#define __rem_pio2f __hoist_musl_rem_pio2f
#define __sin __hoist_musl_sin
#define __cos __hoist_musl_cos
#define __tan __hoist_musl_tan
#define __sindf __hoist_musl_sindf
#define __cosdf __hoist_musl_cosdf
#define __tandf __hoist_musl_tandf

/* The !! folds any nonzero x to 1, the value the builtin compares against; a plain 4 would
   otherwise count as a miss. */
#define predict_true(x) __builtin_expect(!!(x), 1)
#define predict_false(x) __builtin_expect(x, 0)

/* The volatile store keeps the compiler from dropping a computation whose result is unused, so the
   floating-point exception flags it raises still get set. */
static inline void fp_force_evalf(float x)
{
	volatile float y;
	y = x;
}

static inline void fp_force_eval(double x)
{
	volatile double y;
	y = x;
}

static inline void fp_force_evall(long double x)
{
	volatile long double y;
	y = x;
}

/* Dispatch is by size, so a long double as wide as double takes the double branch. */
#define FORCE_EVAL(x) do {                        \
	if (sizeof(x) == sizeof(float)) {         \
		fp_force_evalf(x);                \
	} else if (sizeof(x) == sizeof(double)) { \
		fp_force_eval(x);                 \
	} else {                                  \
		fp_force_evall(x);                \
	}                                         \
} while(0)

/* The union reinterprets bits without converting the value: asuint(1.0f) is 0x3f800000. A double
   argument is first rounded to float. */
#define asuint(f) ((union{float _f; uint32_t _i;}){f})._i
#define asfloat(i) ((union{uint32_t _i; float _f;}){i})._f
#define asuint64(f) ((union{double _f; uint64_t _i;}){f})._i
#define asdouble(i) ((union{uint64_t _i; double _f;}){i})._f

/* The argument d is evaluated once. For 1.0, hi becomes 0x3ff00000 and lo 0. */
#define EXTRACT_WORDS(hi,lo,d)                    \
do {                                              \
  uint64_t __u = asuint64(d);                     \
  (hi) = __u >> 32;                               \
  (lo) = (uint32_t)__u;                           \
} while (0)

#define GET_HIGH_WORD(hi,d)                       \
do {                                              \
  (hi) = asuint64(d) >> 32;                       \
} while (0)

#define GET_LOW_WORD(lo,d)                        \
do {                                              \
  (lo) = (uint32_t)asuint64(d);                   \
} while (0)

/* Casting lo to uint32_t stops a negative int from sign-extending over the high word. */
#define INSERT_WORDS(d,hi,lo)                     \
do {                                              \
  (d) = asdouble(((uint64_t)(hi)<<32) | (uint32_t)(lo)); \
} while (0)

/* Reads d before overwriting it, so d must be an initialised lvalue without side effects. */
#define SET_HIGH_WORD(d,hi)                       \
  INSERT_WORDS(d, hi, (uint32_t)asuint64(d))

#define SET_LOW_WORD(d,lo)                        \
  INSERT_WORDS(d, asuint64(d)>>32, lo)

#define GET_FLOAT_WORD(w,d)                       \
do {                                              \
  (w) = asuint(d);                                \
} while (0)

#define SET_FLOAT_WORD(d,w)                       \
do {                                              \
  (d) = asfloat(w);                               \
} while (0)

hidden int    __rem_pio2_large(double*,double*,int,int,int);
hidden int    __rem_pio2(double,double*);
hidden double __sin(double,double,int);
hidden double __cos(double,double);
hidden double __tan(double,double,int);
hidden int    __rem_pio2f(float,double*);
hidden float  __sindf(double);
hidden float  __cosdf(double);
hidden float  __tandf(double,int);

#endif
