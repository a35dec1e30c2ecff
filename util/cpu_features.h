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
#endif
