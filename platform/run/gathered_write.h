#pragma once
// What waits to be written and the bytes that come after it, as the parts of one gathered write:
// the caller's line and the local transcript each write them in one call, not copying the new
// bytes behind the old ones first.

#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

template <std::size_t N>
struct GatheredParts {
  std::array<iovec, N> parts;
  int count = 0;
};

// `parts` in turn (at most N), the first `skip` bytes of them passed over, at most `limit` in all.
template <std::size_t N>
GatheredParts<N> GatherParts(std::span<const std::string_view> parts, std::size_t skip, std::size_t limit) {
  GatheredParts<N> gathered;
  for (const std::string_view part : parts.first(std::min(parts.size(), N))) {
    const std::size_t passed = std::min(skip, part.size());
    skip -= passed;
    const std::size_t take = std::min(part.size() - passed, limit);
    if (take == 0) continue;
    gathered.parts[gathered.count++] = {const_cast<char*>(part.data() + passed), take};
    limit -= take;
  }
  return gathered;
}
