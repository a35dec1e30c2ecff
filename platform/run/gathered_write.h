#pragma once
// What waits to be written and the bytes that come after it, as the parts of one gathered write:
// the caller's line and the local transcript each write both in one call, not copying the new
// bytes behind the old ones first.

#include <sys/uio.h>

#include <algorithm>
#include <cstddef>
#include <string_view>

struct GatheredParts {
  iovec parts[2];
  int count = 0;
};

// `waiting` then `fresh`, the first `skip` bytes of the two passed over, at most `limit` in all.
inline GatheredParts GatherParts(std::string_view waiting, std::string_view fresh, std::size_t skip,
                                 std::size_t limit) {
  GatheredParts gathered;
  for (const std::string_view part : {waiting, fresh}) {
    const std::size_t passed = std::min(skip, part.size());
    skip -= passed;
    const std::size_t take = std::min(part.size() - passed, limit);
    if (take == 0) continue;
    gathered.parts[gathered.count++] = {const_cast<char*>(part.data() + passed), take};
    limit -= take;
  }
  return gathered;
}
