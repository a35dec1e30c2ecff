#pragma once
// The voting door's test fixture: the kit's fixture, a fresh BBS tree as current directory and
// the voting door's run-wide values reset.

#include <optional>

#include "door/session/door_session.h"
#include "platform/halt.h"
#include "support/bbs_fixture.h"
#include "support/kit_test.h"
#include "vote/bbs_files.h"
#include "vote/prompts.h"
#include "vote/run_state.h"
#include "vote/vote_config.h"
#include "vote/vote_queue.h"

class VoteTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    ResetVoteState();
    cwd_.emplace(bbs.Dir());
  }
  void TearDown() override {
    CloseQueueFile();
    cwd_.reset();
    ResetVoteState();
    KitTest::TearDown();
  }

  static void ResetVoteState() {
    CloseQueueFile();
    Config = VoteConfig{};
    Prompts = PromptStrings{};
    Bbs = BbsSettings{};
    CurrentRecord = VoteRecord{};
    CallerLevel = 0;
    CallerNumber = 0;
    NewlyQueued = false;
    BallotCount = 0;
    CrCount = 0;
    PsCount = 0;
  }

  BbsFixture bbs;

 private:
  std::optional<ScopedCurrentDir> cwd_;
};
