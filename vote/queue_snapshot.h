#pragma once
// The vote queue as it stands at one moment, for listings that must not trip over another
// node removing entries between counting the records and reading them.

#include <vector>

#include "vote/vote_record.h"

struct VoteRun;

// Every whole record of TNUV.DAT, read under the queue lock. A file that cannot be opened is a
// fatal file error.
std::vector<VoteRecord> ReadQueueSnapshot();

// ReadQueueSnapshot for a listing the caller is shown: the prompt codes then show its last
// entry (an empty queue leaves the run's CurrentRecord as it was).
std::vector<VoteRecord> ListQueueForCaller(VoteRun& run);
