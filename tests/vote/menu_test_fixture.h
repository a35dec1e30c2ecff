#pragma once
// The top menu run in this process: the kit's scripted caller line, the door's run as start-up
// leaves it for a voter, and a BBS tree as the current directory.

#include <memory>

#include "door/session/door_session.h"
#include "support/kit_test.h"
#include "vote/bbs_files.h"
#include "vote/prompts.h"
#include "vote/vote_config.h"
#include "vote/vote_queue.h"
#include "vote/vote_run.h"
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
    for (int n = 1; n <= kPromptLineCount; ++n) run.Prompts.Lines[n] = lines[n - 1];
    run.Bbs.DataPath = "DATA\\";
    run.Bbs.AnswerPath = "DATA\\";
    run.Bbs.Profile = VoteBbs::Profiles()[2];
    Session.UserName = VoteUserNames()[kVoterUser];
    run.CallerNumber = kVoterUser;
    run.CallerLevel = kVoterLevel;
  }

  void TearDown() override {
    CloseQueueFile(run.Queue);
    cwd_.reset();
    KitTest::TearDown();
  }

  void UseConfig(const VoteConfig& config) {
    run.Config = config;
    bbs_.WriteVoteConfig(config);
  }

  VoteBbs bbs_;
  VoteRun run;

 private:
  std::unique_ptr<ScopedCurrentDir> cwd_;
};
