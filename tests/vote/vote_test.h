#pragma once
// The voting door's test fixture: the kit's fixture, a fresh BBS tree as current directory and
// a fresh run of the voting door.

#include <optional>

#include "door/session/door_session.h"
#include "platform/run/halt.h"
#include "support/bbs_fixture.h"
#include "support/kit_test.h"
#include "vote/bbs_files.h"
#include "vote/prompts.h"
#include "vote/vote_config.h"
#include "vote/vote_queue.h"
#include "vote/vote_run.h"

class VoteTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    cwd_.emplace(bbs.Dir());
  }
  void TearDown() override {
    CloseQueueFile(run.Queue);
    cwd_.reset();
    KitTest::TearDown();
  }

  BbsFixture bbs;
  VoteRun run;

 private:
  std::optional<ScopedCurrentDir> cwd_;
};
