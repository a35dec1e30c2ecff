#pragma once
// What can be wrong with the vote queue's entries, and what can be mended without losing a
// vote. The file keeps no record of which voter gave which vote, so a count is only rebuilt
// where the stored entries decide it:
// - a comment count outside 0 to 20 is set to the comments stored (up to the last one with a
//   text or an author), so none is hidden and no empty one is shown;
// - a voter count that differs from yes + no + abstain is set to that sum when exactly that
//   many voters are stored and the rest of the voter table is empty;
// - entries of the same user are merged into the first when their voters are disjoint (the
//   counts are then the sums) or when they hold the very same votes (a copy is dropped);
//   voters and comments are unioned, and nothing is merged past 50 voters or 20 comments.
// Everything else (a voter twice, counts that do not add up, a name that differs from the user
// file) is reported for the sysop to decide.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/tvotecfg/user_base.h"
#include "vote/vote_config.h"

using RecordBytes = std::vector<uint8_t>;

struct QueueFinding {
  std::string text;
  bool mendable = false;
};

// `records` are the whole records of TNUV.DAT in file order; `config` is TVOTE.DAT when it
// could be read; `users` is the user base (its users may be empty when it could not be read).
std::vector<QueueFinding> AuditQueue(const std::vector<RecordBytes>& records,
                                     const std::optional<VoteConfig>& config, const UserBase& users);

struct QueueMend {
  std::vector<RecordBytes> records;  // the queue after mending, in file order
  std::vector<std::string> done;     // what was changed, in words
};

QueueMend MendQueue(const std::vector<RecordBytes>& records);

// The bytes after the last whole record of TNUV.DAT, which the door does not see. When its
// counts, comments and voters are all there, what is missing lies in the room of the texts
// after them (name, comment authors), and zero bytes make it whole; otherwise it is cut off.
struct QueueTail {
  bool pad = false;
  RecordBytes record;  // padded to a whole record when `pad`
  std::string what;    // the entry in words, as far as its bytes tell
  bool textsCut = false;  // padding ends a text that was longer
};
QueueTail JudgeQueueTail(std::span<const uint8_t> tail, std::size_t entryNumber);
