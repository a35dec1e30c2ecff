/*
 * Stores a decision's progress inside the bytes of its vote record and reads it back.
 * WriteDecisionMark copies the record's user number and counts next to the kind, the step and the
 * user's earlier values; ReadDecisionMark accepts the mark only while those copies still equal the
 * record's. Both work on the caller's bytes in memory, so saving the record is up to the caller.
 */
#include "vote/decision_mark.h"

#include <algorithm>

namespace {

namespace F = DecisionMarkField;

constexpr std::array<uint8_t, F::kSignature.width> kSignature{'T', 'V', 'D', 'M'};

char KindLetter(VoteDecision kind) { return kind == VoteDecision::Delete ? 'D' : 'V'; }

// The mark's room lies after the name's text.
bool NameLeavesRoom(std::span<const uint8_t> record) {
  // The name's first byte is its length, so a 10-character name takes 11 bytes. nameEnd is one
  // past the last character and may therefore equal the mark's first offset.
  const std::size_t nameEnd = VoteRecordField::kNewUserName.offset + 1 +
                              record[VoteRecordField::kNewUserName.offset];
  return nameEnd <= kDecisionMarkLayout.front().offset;
}

// The entry's key and counts, stored with the mark and compared with the record's.
bool SameEntry(std::span<const uint8_t> record) {
  namespace R = VoteRecordField;
  return GetField(record, F::kUserNumber) == GetField(record, R::kUserNumber) &&
         GetField(record, F::kYesVotes) == GetField(record, R::kYesVotes) &&
         GetField(record, F::kNoVotes) == GetField(record, R::kNoVotes) &&
         GetField(record, F::kAbstainVotes) == GetField(record, R::kAbstainVotes) &&
         GetField(record, F::kVoterCount) == GetField(record, R::kVoterCount);
}

}  // namespace

std::optional<DecisionMark> ReadDecisionMark(std::span<const uint8_t> record) {
  if (!NameLeavesRoom(record) || !std::ranges::equal(GetField(record, F::kSignature), kSignature) ||
      !SameEntry(record)) {
    return std::nullopt;
  }
  DecisionMark mark;
  const char kind = GetField(record, F::kKind);
  const uint8_t step = GetField(record, F::kStep);
  if (kind != 'D' && kind != 'V') return std::nullopt;
  // The byte is checked before the cast below, so a value outside Begun to Logged counts as no
  // mark.
  if (step < static_cast<uint8_t>(DecisionStep::Begun) ||
      step > static_cast<uint8_t>(DecisionStep::Logged)) {
    return std::nullopt;
  }
  mark.Kind = kind == 'D' ? VoteDecision::Delete : VoteDecision::Validate;
  mark.Step = static_cast<DecisionStep>(step);
  mark.Before.FilePoints = GetField(record, F::kFilePointsBefore);
  mark.Before.Credit = GetField(record, F::kCreditBefore);
  return mark;
}

bool WriteDecisionMark(std::span<uint8_t> record, const DecisionMark& mark) {
  namespace R = VoteRecordField;
  // Tested before the first PutField, so a refused record is left unchanged.
  if (!NameLeavesRoom(record)) return false;
  PutField(record, F::kSignature, kSignature);
  PutField(record, F::kKind, KindLetter(mark.Kind));
  PutField(record, F::kStep, static_cast<uint8_t>(mark.Step));
  // These are copies of the record's present values: if one of them changes afterwards, SameEntry
  // fails and the mark is ignored.
  PutField(record, F::kUserNumber, GetField(record, R::kUserNumber));
  PutField(record, F::kYesVotes, GetField(record, R::kYesVotes));
  PutField(record, F::kNoVotes, GetField(record, R::kNoVotes));
  PutField(record, F::kAbstainVotes, GetField(record, R::kAbstainVotes));
  PutField(record, F::kVoterCount, GetField(record, R::kVoterCount));
  PutField(record, F::kFilePointsBefore, mark.Before.FilePoints);
  PutField(record, F::kCreditBefore, mark.Before.Credit);
  return true;
}
