#pragma once
// Running the real tvotecfg binary from tests, and a small healthy BBS to break.

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/bbs_fixture.h"
#include "support/door_process.h"
#include "vote/record_bytes.h"

struct ToolResult {
  int code = -1;
  std::string out;
  std::string err;
};

inline ToolResult RunTool(const std::vector<std::string>& args, const std::string& dir = "/",
                          const std::vector<std::pair<std::string, std::string>>& env = {}) {
  DoorProcessOptions options;
  options.program = TVOTECFG_BINARY;
  options.args = args;
  options.directory = dir;
  options.env = env;
  options.line = CallerLine::None;
  DoorProcess tool(options);
  tool.CloseLocalKeys();
  ToolResult result;
  result.code = tool.Wait(20000);
  result.out = tool.StdoutText();
  result.err = tool.StderrText();
  return result;
}

// Polls the child's standard output (a local session's transcript) for `text`.
inline bool WaitForOutput(const DoorProcess& door, std::string_view text, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (door.StdoutText().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// USERS.DAT records 0..n-1 of zero bytes carrying the names (record 0 the BBS's template).
inline std::string UserFileBytes(const std::vector<std::string>& names) {
  std::string bytes;
  for (const std::string& name : names) {
    std::vector<uint8_t> record(kBbsUserSize, 0);
    PutField(record, UserField::kName, name);
    bytes.append(record.begin(), record.end());
  }
  return bytes;
}

inline const std::vector<std::string>& HealthyUserNames() {
  static const std::vector<std::string> names{"",           "Sam Sysop",   "Vera Voter",
                                              "Victor Vance", "Wanda Wise", "Nick Newman",
                                              "Nora Newbie"};
  return names;
}

// A queue entry with the votes given as (voter, key) pairs, in order.
inline VoteRecord EntryWithVotes(int16_t user, std::string_view name,
                                 const std::vector<std::pair<int16_t, char>>& votes) {
  VoteRecord entry = BbsFixture::QueueEntry(user, name);
  for (const auto& [voter, key] : votes) {
    (key == 'Y' ? entry.YesVotes : key == 'N' ? entry.NoVotes : entry.AbstainVotes)++;
    entry.Voters[static_cast<std::size_t>(entry.VoterCount++)] = voter;
  }
  return entry;
}

// The door files of `tvotecfg init`, RENEGADE.DAT pointing at DATA\, the users, their index,
// answers and two queued new users with votes: everything `check` should find well.
inline void LayOutHealthyBbs(const BbsFixture& bbs) {
  RunTool({"init", bbs.Dir()});
  bbs.WriteBbsConfig("DATA\\", "DATA\\");
  bbs.WriteFile("DATA/USERS.DAT", UserFileBytes(HealthyUserNames()));
  bbs.WriteUserIndex("DATA", 2 * static_cast<int>(HealthyUserNames().size()) + 1);
  bbs.WriteAnswers("DATA", "User: Nick Newman\r\nA friend.\r\n");
  bbs.WriteQueue({EntryWithVotes(5, "Nick Newman", {{3, 'Y'}, {4, 'N'}}),
                  EntryWithVotes(6, "Nora Newbie", {{3, 'Y'}})});
}
