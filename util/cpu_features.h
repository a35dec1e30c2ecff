#pragma once
// What the processor running the door offers beyond the build's baseline, asked once: the
// line's codings and the screen model take their vector paths only where it has them.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TVOTE_X86_VECTORS 1
#endif

#if defined(TVOTE_X86_VECTORS)
inline bool HaveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

// 512-bit vectors with byte masks, byte permutes and byte compression (the libgcc check
// includes the system saving the wide registers).
inline bool HaveAvx512Vbmi2() {
  static const bool have = __builtin_cpu_supports("avx512f") &&
                           __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512vl") &&
                           __builtin_cpu_supports("avx512vbmi") &&
                           __builtin_cpu_supports("avx512vbmi2");
  return have;
}
#endif

// The ways a coding of the line can go, narrowest first. Each is whole on its own; a coding takes
// the widest the processor has, and the tests hold each one the processor has to the others.
enum class VectorPath { Baseline, Avx2, Avx512 };

inline VectorPath WidestVectorPath() {
#if defined(TVOTE_X86_VECTORS)
  static const VectorPath widest = HaveAvx512Vbmi2() ? VectorPath::Avx512
                                   : HaveAvx2()      ? VectorPath::Avx2
                                                     : VectorPath::Baseline;
  return widest;
#else
  return VectorPath::Baseline;
#endif
}

// The target attribute of the Avx512 paths.
#define TVOTE_AVX512_TARGET "avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi2,popcnt"
