#pragma once
// The top menu run in this process: the kit's scripted caller line, the door's run-wide values
// as start-up leaves them for a voter, and a BBS tree as the current directory.

#include <memory>

#include "door/session/door_session.h"
#include "support/kit_test.h"
#include "vote/bbs_files.h"
#include "vote/prompts.h"
#include "vote/run_state.h"
#include "vote/vote_config.h"
#include "vote/vote_queue.h"
#include "vote_bbs.h"

class MenuTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    StartRemoteSession(0);
    Fossil().SetHangUpWhenKeysRunOut(true);
    cwd_ = std::make_unique<ScopedCurrentDir>(bbs_.Dir());
    UseConfig(VoteBbs::Config());
    const std::vector<std::string> lines = VoteBbs::Prompts();
    Prompts = PromptStrings{};
    for (int n = 1; n <= kPromptLineCount; ++n) Prompts.Lines[n] = lines[n - 1];
    Bbs = BbsSettings{};
    Bbs.DataPath = "DATA\\";
    Bbs.AnswerPath = "DATA\\";
    Bbs.Profile = VoteBbs::Profiles()[2];
    Session.UserName = VoteUserNames()[kVoterUser];
    CallerNumber = kVoterUser;
    CallerLevel = kVoterLevel;
    BallotCount = 0;
    NewlyQueued = false;
    CurrentRecord = VoteRecord{};
  }

  void TearDown() override {
    CloseQueueFile();
    cwd_.reset();
    KitTest::TearDown();
  }

  void UseConfig(const VoteConfig& config) {
    Config = config;
    bbs_.WriteVoteConfig(config);
  }

  VoteBbs bbs_;

 private:
  std::unique_ptr<ScopedCurrentDir> cwd_;
};
