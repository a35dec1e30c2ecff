#pragma once
// Everything the voting door holds for one caller's run. main builds the one VoteRun and hands
// it by reference to what reads or changes it; nothing else in the door keeps state of its own.

#include <cstdint>
#include <optional>

#include "platform/files/dos_file.h"
#include "vote/ballot.h"
#include "vote/bbs_files.h"
#include "vote/prompts.h"
#include "vote/vote_config.h"
#include "vote/vote_queue.h"
#include "vote/vote_record.h"

struct VoteRun {
  VoteConfig Config;         // TVOTE.DAT
  PromptStrings Prompts;     // TSTRING.TXT
  BbsSettings Bbs;           // from RENEGADE.DAT
  int16_t CallerNumber = 0;  // the caller's record in USERS.DAT
  int16_t CallerLevel = 0;   // the caller's security level, taken after the welcome screens
  VoteRecord CurrentRecord;  // the queue entry the prompt codes show
  BallotList Ballot;         // its count is prompt code NU
  RecordFile Queue;          // the menu's TNUV.DAT handle, opened on first use
  std::optional<VoteCast> PendingVote;  // see pending_vote.h
};
