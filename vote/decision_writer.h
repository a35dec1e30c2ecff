#pragma once
// Appending the queue's decisions to TVOTE.LOG (see decision_log.h) as they happen. A log that
// cannot be written never stops a vote: the run goes on and the debug log says why.

#include "vote/decision_log.h"
#include "vote/vote_record.h"

// Appends the decision on `entry`, as the record holds it now, stamped with the DOS clock and
// the node of this run: DOOR_NODE's letters and digits, else the node number of DOOR32.SYS or
// DOOR.SYS, else COM1 to COM4 as the drop file names the port, or LOCAL.
void AppendDecision(DecisionEvent event, const VoteRecord& entry);
