#pragma once
// A BBS tree in a fresh temporary directory, written from the record layouts: the door's own
// files (TVOTE.DAT, TSTRING.TXT, TNUV.DAT, screen files, DORINFO1.DEF), RENEGADE.DAT and the
// user files, plus readers to check what a run left behind. Removed when the fixture goes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vote/bbs_files.h"
#include "vote/vote_config.h"
#include "vote/vote_record.h"

struct DorinfoFields {
  std::string BbsName = "Test BBS";
  std::string SysopFirst = "Sy";
  std::string SysopLast = "Sop";
  std::string Port = "COM0";  // "COM0": local; "COM1" to "COM4": the caller's line
  std::string Baud = "38400 BAUD,N,8,1";
  std::string FirstName = "John";
  std::string LastName = "Smith";
  std::string Location = "Springfield";
  int Graphics = 1;  // 0: no ANSI
  int Security = 10;
  int Minutes = 30;
};

class BbsFixture {
 public:
  BbsFixture();   // creates the directory
  ~BbsFixture();  // removes it with everything in it
  BbsFixture(const BbsFixture&) = delete;
  BbsFixture& operator=(const BbsFixture&) = delete;

  const std::string& Dir() const { return dir_; }
  // Host path of `relative` inside the tree.
  std::string Path(std::string_view relative) const;

  // Any file, bytes as given (directories on the way are created).
  void WriteFile(std::string_view relative, std::string_view bytes) const;
  std::string ReadFile(std::string_view relative) const;
  bool Exists(std::string_view relative) const;

  // TVOTE.DAT: one record, unused bytes filled with the pattern.
  void WriteVoteConfig(const VoteConfig& config) const;
  // TSTRING.TXT: the lines given (fewer or more than 21 allowed), each ended by CR LF.
  void WritePrompts(const std::vector<std::string>& lines) const;
  // Prompt lines 1 to 21 that name themselves: "P1" ... "P21".
  static std::vector<std::string> NumberedPrompts();

  // TNUV.DAT from the records, in order.
  void WriteQueue(const std::vector<VoteRecord>& records) const;
  std::vector<VoteRecord> ReadQueue() const;
  std::size_t QueueFileSize() const;
  static VoteRecord QueueEntry(int16_t userNumber, std::string_view name);

  // RENEGADE.DAT: the paths as DOS texts (such as "DATA\\" for the subdirectory DATA) and the
  // profiles; every other byte filled with the pattern.
  void WriteBbsConfig(std::string_view dataPath, std::string_view answerPath,
                      const std::vector<ValidationProfile>& profiles = {}) const;

  // USERS.DAT in host directory `dir` (relative to the tree; "" is the tree itself): record i
  // carries names[i]; every other byte is PatternByte(i, offset).
  void WriteUsers(std::string_view dir, const std::vector<std::string>& names) const;
  // USERS.IDX in `dir` with `records` records of pattern bytes (index record r: PatternByte of
  // 10000 + r).
  void WriteUserIndex(std::string_view dir, int records) const;
  std::vector<uint8_t> ReadUserRecord(std::string_view dir, int user) const;
  std::vector<uint8_t> ReadIndexRecord(std::string_view dir, int record) const;
  // The bytes WriteUsers wrote for record `user`.
  static std::vector<uint8_t> PatternUserRecord(int user, std::string_view name);
  static std::vector<uint8_t> PatternIndexRecord(int record);
  static uint8_t PatternByte(int record, std::size_t offset);

  // NEWUSER.ASW in `dir`, content as given.
  void WriteAnswers(std::string_view dir, std::string_view content) const;
  // DORINFO1.DEF: twelve lines with CR LF.
  void WriteDorinfo(const DorinfoFields& fields) const;

 private:
  std::string dir_;
};

// Makes `dir` the current directory for the scope and restores the previous one afterwards.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::string& dir);
  ~ScopedCurrentDir();
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

 private:
  std::string previous_;
};
