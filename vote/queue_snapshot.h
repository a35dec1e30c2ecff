#pragma once
// The vote queue as it stands at one moment, for listings that must not trip over another
// node removing entries between counting the records and reading them.

#include <vector>

#include "vote/vote_record.h"

// Every whole record of TNUV.DAT, read under the queue lock; CurrentRecord becomes the last one
// (unchanged for an empty queue). A file that cannot be opened is a fatal file error.
std::vector<VoteRecord> ReadQueueSnapshot();
