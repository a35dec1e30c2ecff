#include "vote/vote_queue.h"

bool OpenQueueFile() { return false; }
void CloseQueueFile() {}
bool QueueFileOpen() { return false; }
int32_t QueueRecordCount() { return 0; }
void ReadQueueRecord(int32_t) {}
void FindOrAddQueueEntry() {}
void AddQueueEntry() {}
void RemoveQueueEntry(int16_t) {}
bool RemoveQueueUser(int16_t) { return false; }
VoteResult RecordVote(const VoteCast&) { return {}; }
