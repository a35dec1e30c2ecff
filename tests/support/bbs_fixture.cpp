#include "support/bbs_fixture.h"

BbsFixture::BbsFixture() {}
BbsFixture::~BbsFixture() {}
std::string BbsFixture::Path(std::string_view relative) const { return dir_ + "/" + std::string(relative); }
void BbsFixture::WriteFile(std::string_view, std::string_view) const {}
std::string BbsFixture::ReadFile(std::string_view) const { return {}; }
bool BbsFixture::Exists(std::string_view) const { return false; }
void BbsFixture::WriteVoteConfig(const VoteConfig&) const {}
void BbsFixture::WritePrompts(const std::vector<std::string>&) const {}
std::vector<std::string> BbsFixture::NumberedPrompts() { return {}; }
void BbsFixture::WriteQueue(const std::vector<VoteRecord>&) const {}
std::vector<VoteRecord> BbsFixture::ReadQueue() const { return {}; }
std::size_t BbsFixture::QueueFileSize() const { return 0; }
VoteRecord BbsFixture::QueueEntry(int16_t, std::string_view) { return {}; }
void BbsFixture::WriteBbsConfig(std::string_view, std::string_view, const std::vector<ValidationProfile>&) const {}
void BbsFixture::WriteUsers(std::string_view, const std::vector<std::string>&) const {}
void BbsFixture::WriteUserIndex(std::string_view, int) const {}
std::vector<uint8_t> BbsFixture::ReadUserRecord(std::string_view, int) const { return {}; }
std::vector<uint8_t> BbsFixture::ReadIndexRecord(std::string_view, int) const { return {}; }
std::vector<uint8_t> BbsFixture::PatternUserRecord(int, std::string_view) { return {}; }
std::vector<uint8_t> BbsFixture::PatternIndexRecord(int) { return {}; }
uint8_t BbsFixture::PatternByte(int, std::size_t) { return 0; }
void BbsFixture::WriteAnswers(std::string_view, std::string_view) const {}
void BbsFixture::WriteDorinfo(const DorinfoFields&) const {}
ScopedCurrentDir::ScopedCurrentDir(const std::string&) {}
ScopedCurrentDir::~ScopedCurrentDir() {}
