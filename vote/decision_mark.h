#pragma once
// The mark a threshold decision leaves in its queue entry while it is carried out, so that
// whoever finishes it (a later vote, the exit hook, tvotecfg queue decide or check --repair)
// does only what is left and changes the user files once. It is written with the deciding vote
// in one record write, under the queue lock, and leaves with the entry when it is removed.
//
// It lies at the end of NewUserName's 256 bytes, which no name reaches (the drop file's names
// are at most 35 characters) and which every writer of the queue moves with the record
// without reading it. It counts only while the entry's key and counts are those it was written
// with, so stale bytes copied into another record, or an entry mended since, carry no mark.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "vote/bbs_files.h"
#include "vote/record_layout.h"
#include "vote/vote_record.h"

// What a count at its threshold decides; a user who meets both thresholds is deleted only.
enum class VoteDecision { None, Delete, Validate };

enum class DecisionStep : uint8_t {
  Begun = 1,          // the user files are not changed yet
  Validating = 2,     // the values validation adds to are kept below; USERS.DAT may hold it
  UserFilesDone = 3,  // only the decisions log line and the removal are left
  Logged = 4,         // only the removal is left
};

struct DecisionMark {
  VoteDecision Kind = VoteDecision::None;  // Delete or Validate
  DecisionStep Step = DecisionStep::Begun;
  AddedFields Before;  // the user's, from DecisionStep::Validating on
};

namespace DecisionMarkField {
inline constexpr BytesField kSignature{"MarkSignature", 1566, 4};
inline constexpr CharField kKind{"MarkKind", 1570};
inline constexpr ByteField kStep{"MarkStep", 1571};
inline constexpr Int16Field kUserNumber{"MarkUserNumber", 1572};
inline constexpr Int16Field kYesVotes{"MarkYesVotes", 1574};
inline constexpr Int16Field kNoVotes{"MarkNoVotes", 1576};
inline constexpr Int16Field kAbstainVotes{"MarkAbstainVotes", 1578};
inline constexpr Int16Field kVoterCount{"MarkVoterCount", 1580};
inline constexpr Int16Field kFilePointsBefore{"MarkFilePointsBefore", 1582};
inline constexpr Int32Field kCreditBefore{"MarkCreditBefore", 1584};
}  // namespace DecisionMarkField

inline constexpr auto kDecisionMarkLayout = std::to_array<FieldSpec>({
    DecisionMarkField::kSignature, DecisionMarkField::kKind, DecisionMarkField::kStep,
    DecisionMarkField::kUserNumber, DecisionMarkField::kYesVotes, DecisionMarkField::kNoVotes,
    DecisionMarkField::kAbstainVotes, DecisionMarkField::kVoterCount,
    DecisionMarkField::kFilePointsBefore, DecisionMarkField::kCreditBefore,
});
static_assert(LayoutIsOrdered(kDecisionMarkLayout));
static_assert(LayoutEnd(kDecisionMarkLayout) == VoteRecordField::kNewUserName.End());
// Far past any name the drop file can give.
static_assert(kDecisionMarkLayout.front().offset > VoteRecordField::kNewUserName.offset + 1 + 200);

// The mark `record` (a whole queue record) carries, or nothing.
std::optional<DecisionMark> ReadDecisionMark(std::span<const uint8_t> record);
// Writes `mark` for the entry as `record` now holds it; false (nothing written) when the
// entry's name reaches into the mark's room.
bool WriteDecisionMark(std::span<uint8_t> record, const DecisionMark& mark);
