/*
 * Builds a BBS directory tree in a fresh temporary directory and reads back what a program did to
 * it. The writers turn structs or text into bytes and pass them to WriteFile, which replaces an
 * older file of that name; the destructor removes the whole tree. Config, user and index records
 * start as pattern bytes computed from a record number and an offset, so a test can work out what
 * an untouched byte must be. ScopedCurrentDir moves the process into a directory for as long as
 * the object lives.
 */
#include "support/bbs_fixture.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "vote/record_bytes.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLineEnd = "\r\n";
// Pattern records of the files that are not user records, so their bytes differ from users'.
constexpr int kIndexPatternBase = 10000;
constexpr int kConfigPatternBase = 20000;
constexpr int kBbsPatternBase = 30000;

std::vector<uint8_t> PatternBytes(int record, std::size_t size) {
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = BbsFixture::PatternByte(record, i);
  return bytes;
}

// The view points into the vector and copies nothing, so the vector must outlive its use.
std::string_view AsText(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// An empty dir means the root of the tree: "" gives USERS.DAT, and DATA gives DATA/USERS.DAT.
std::string JoinPath(std::string_view dir, std::string_view name) {
  return dir.empty() ? std::string(name) : std::string(dir) + "/" + std::string(name);
}

std::vector<uint8_t> ReadSlice(const std::string& path, std::size_t offset, std::size_t size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  in.seekg(static_cast<std::streamoff>(offset));
  std::vector<uint8_t> bytes(size);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  // A short read would leave zeros at the end of the buffer; throwing keeps a test from comparing
  // them as file content.
  if (static_cast<std::size_t>(in.gcount()) != size) throw std::runtime_error("short " + path);
  return bytes;
}

}  // namespace

BbsFixture::BbsFixture() {
  // mkdtemp replaces the six X in place, so the pattern must be a writable string, and afterwards
  // it holds the real name.
  std::string pattern = (fs::temp_directory_path() / "tvote-bbs-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

BbsFixture::~BbsFixture() {
  std::error_code ignored;
  // The overload with an error code is used because an exception leaving a destructor would end
  // the program.
  fs::remove_all(dir_, ignored);
}

std::string BbsFixture::Path(std::string_view relative) const {
  return relative.empty() ? dir_ : dir_ + "/" + std::string(relative);
}

void BbsFixture::WriteFile(std::string_view relative, std::string_view bytes) const {
  fs::path path = Path(relative);
  // Lets a test write into a subdirectory that does not exist yet; for existing directories it
  // does nothing.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open is caught here too, since the stream is then already in its failed state.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string BbsFixture::ReadFile(std::string_view relative) const {
  // A file that cannot be opened reads as an empty string, so a test that must tell missing from
  // empty uses Exists.
  std::ifstream in(Path(relative), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool BbsFixture::Exists(std::string_view relative) const { return fs::exists(Path(relative)); }

void BbsFixture::WriteVoteConfig(const VoteConfig& config) const {
  std::vector<uint8_t> record = PatternBytes(kConfigPatternBase, kVoteConfigSize);
  // The pattern is laid down first, so bytes that the encoder does not set keep it and do not read
  // as zero.
  EncodeVoteConfig(config, record);
  WriteFile("TVOTE.DAT", AsText(record));
}

void BbsFixture::WritePrompts(const std::vector<std::string>& lines) const {
  std::string text;
  for (const std::string& line : lines) text += line + std::string(kLineEnd);
  WriteFile("TSTRING.TXT", text);
}

std::vector<std::string> BbsFixture::NumberedPrompts() {
  std::vector<std::string> lines;
  // Each prompt carries its own line number, so P7 in a program's output points to the seventh
  // line.
  for (int n = 1; n <= 21; ++n) lines.push_back("P" + std::to_string(n));
  return lines;
}

void BbsFixture::WriteQueue(const std::vector<VoteRecord>& records) const {
  std::string bytes;
  for (const VoteRecord& record : records) {
    // Unlike the config and user records, queue records start as zeros.
    std::vector<uint8_t> encoded(kVoteRecordSize);
    EncodeVoteRecord(record, encoded);
    bytes += AsText(encoded);
  }
  WriteFile("TNUV.DAT", bytes);
}

std::vector<VoteRecord> BbsFixture::ReadQueue() const {
  std::string bytes = ReadFile("TNUV.DAT");
  std::vector<VoteRecord> records;
  // Only whole records are decoded: a file of two and a half records gives two. QueueFileSize
  // shows such a remainder.
  for (std::size_t at = 0; at + kVoteRecordSize <= bytes.size(); at += kVoteRecordSize) {
    records.push_back(DecodeVoteRecord(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(bytes.data()) + at, kVoteRecordSize)));
  }
  return records;
}

// Throws when the queue file does not exist, where ReadQueue would return an empty list.
std::size_t BbsFixture::QueueFileSize() const { return fs::file_size(Path("TNUV.DAT")); }

VoteRecord BbsFixture::QueueEntry(int16_t userNumber, std::string_view name) {
  // The fields not named here keep the defaults of VoteRecord.
  VoteRecord record;
  record.UserNumber = userNumber;
  record.NewUserName = name;
  return record;
}

void BbsFixture::WriteBbsConfig(std::string_view dataPath, std::string_view answerPath,
                                const std::vector<ValidationProfile>& profiles) const {
  BbsConfig config;
  config.DataPath = dataPath;
  config.AnswerPath = answerPath;
  // Both limits are needed: surplus profiles are dropped, and slots without one keep their
  // default.
  for (std::size_t i = 0; i < profiles.size() && i < config.Profiles.size(); ++i) {
    config.Profiles[i] = profiles[i];
  }
  std::vector<uint8_t> record = PatternBytes(kBbsPatternBase, kBbsConfigSize);
  EncodeBbsConfig(config, record);
  WriteFile("RENEGADE.DAT", AsText(record));
}

void BbsFixture::WriteUsers(std::string_view dir, const std::vector<std::string>& names) const {
  std::string bytes;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The temporary record lives to the end of this statement, and its bytes are copied by then.
    bytes += AsText(PatternUserRecord(static_cast<int>(i), names[i]));
  }
  WriteFile(JoinPath(dir, "USERS.DAT"), bytes);
}

void BbsFixture::WriteUserIndex(std::string_view dir, int records) const {
  std::string bytes;
  for (int r = 0; r < records; ++r) bytes += AsText(PatternIndexRecord(r));
  WriteFile(JoinPath(dir, "USERS.IDX"), bytes);
}

std::vector<uint8_t> BbsFixture::ReadUserRecord(std::string_view dir, int user) const {
  // Users count from 0, as in WriteUsers: user 2 is the third name and starts at twice the record
  // size.
  return ReadSlice(Path(JoinPath(dir, "USERS.DAT")), kBbsUserSize * static_cast<std::size_t>(user),
                   kBbsUserSize);
}

std::vector<uint8_t> BbsFixture::ReadIndexRecord(std::string_view dir, int record) const {
  return ReadSlice(Path(JoinPath(dir, "USERS.IDX")),
                   kUserIndexSize * static_cast<std::size_t>(record), kUserIndexSize);
}

std::vector<uint8_t> BbsFixture::PatternUserRecord(int user, std::string_view name) {
  std::vector<uint8_t> record = PatternBytes(user, kBbsUserSize);
  // The name goes in after the pattern, which would otherwise overwrite it.
  PutField(record, UserField::kName, name);
  return record;
}

std::vector<uint8_t> BbsFixture::PatternIndexRecord(int record) {
  return PatternBytes(kIndexPatternBase + record, kUserIndexSize);
}

uint8_t BbsFixture::PatternByte(int record, std::size_t offset) {
  // Only the low eight bits are kept: record 1 at offset 2 gives 37 + 22 + 90 = 149. Neighbouring
  // records differ at every offset, while records or offsets 256 apart give the same byte.
  return static_cast<uint8_t>((static_cast<std::size_t>(record) * 37 + offset * 11 + 0x5A) & 0xFF);
}

void BbsFixture::WriteAnswers(std::string_view dir, std::string_view content) const {
  WriteFile(JoinPath(dir, "NEWUSER.ASW"), content);
}

void BbsFixture::WriteDorinfo(const DorinfoFields& fields) const {
  // Twelve lines whose order carries the meaning. An empty field still writes its CR LF, so the
  // lines after it keep their places.
  const std::vector<std::string> lines = {
      fields.BbsName,   fields.SysopFirst, fields.SysopLast,
      fields.Port,      fields.Baud,       "0",
      fields.FirstName, fields.LastName,   fields.Location,
      std::to_string(fields.Graphics),     std::to_string(fields.Security),
      std::to_string(fields.Minutes)};
  std::string text;
  for (const std::string& line : lines) text += line + std::string(kLineEnd);
  WriteFile("DORINFO1.DEF", text);
}

ScopedCurrentDir::ScopedCurrentDir(const std::string& dir) {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) throw std::runtime_error("getcwd failed");
  // Stored before the move: if chdir fails, the constructor throws, no destructor runs, and the
  // process is still where it was.
  previous_ = buffer;
  if (chdir(dir.c_str()) != 0) throw std::runtime_error("cannot enter " + dir);
}

// The object must go before the fixture whose directory it entered; declaring it after the fixture
// ensures that, as locals are destroyed in reverse order.
ScopedCurrentDir::~ScopedCurrentDir() {
  if (chdir(previous_.c_str()) != 0) std::abort();  // later tests would run in a removed tree
}
