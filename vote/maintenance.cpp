#include "vote/maintenance.h"

#include <string>
#include <vector>

#include "door/comm/output.h"
#include "platform/run/halt.h"
#include "util/control_codes.h"
#include "util/showable_text.h"
#include "util/text_helpers.h"
#include "vote/dialogue.h"
#include "vote/queue_snapshot.h"
#include "vote/vote_queue.h"
#include "vote/vote_run.h"

void QueueMaintenance(VoteRun& run) {
  for (;;) {
    SayLine(kAnsiClear);
    // The user numbers of this listing: the entry the sysop picks is removed by its key,
    // wherever another node may have moved it meanwhile.
    std::vector<int16_t> listed;
    for (const ListedEntry& entry : ListQueueForCaller(run)) {
      listed.push_back(entry.UserNumber);
      SayLine("[" + NumberText(static_cast<int32_t>(listed.size())) + "] " +
              ShowableText(entry.Name));
    }
    const auto count = static_cast<int32_t>(listed.size());
    NewLine();
    SayText("Remove Which user from Data File [1-" + NumberText(count) + "]:");
    const std::string answer = ReadChoice();
    if (answer == "Q") return;

    const int32_t k = ParseNumber(answer);
    if (k >= 1 && k <= count) {
      NewLine();
      SayText("Removeing User...");
      RemoveQueueUser(run.Queue, listed[k - 1]);
      SayText("...Done");
    }
    if (QueueRecordCount(run.Queue) == 0) Halt(0);
  }
}
