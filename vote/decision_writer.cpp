/*
 * Turns one queue record into a line of the decisions log: the record gives the decision, the DOS
 * clock its date and time, and the run its node. A failed append still returns normally and leaves
 * a debug line with the DOS error, the event and the user number.
 */
#include "vote/decision_writer.h"

#include <cstdio>
#include <string>

#include "door/session/debug_log.h"
#include "door/session/door_session.h"
#include "door/session/environment.h"
#include "platform/run/clock.h"
#include "platform/files/dos_file.h"

namespace {

// As the BBS's door command names the node in DOOR_NODE, else the drop file's node number,
// else the port.
std::string DecisionNode() {
  const std::string given = NodeName(EnvironmentText("DOOR_NODE"));
  if (!given.empty()) return given;
  if (Session.NodeNumber > 0) return std::to_string(Session.NodeNumber);
  // ComPort counts from 0, so 0 gives COM1.
  return Session.LocalMode ? "LOCAL" : "COM" + std::to_string(Session.ComPort + 1);
}

}  // namespace

void AppendDecision(DecisionEvent event, const VoteRecord& entry) {
  Decision decision = DecisionFromRecord(event, entry);
  // One reading of the clock serves both stamps, so date and time cannot fall on different sides
  // of midnight.
  const DosClock now = ReadDosClock();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d", now.year, now.month, now.day);
  decision.Date = stamp;
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", now.hour, now.minute, now.second);
  decision.Time = stamp;
  decision.Node = DecisionNode();
  const DosResult appended = AppendLockedText(kDecisionLogName, EncodeDecision(decision));
  if (appended.Ok()) return;
  WriteDebug(std::string(kDecisionLogName) + " not written (" +
             std::string(DosErrorText(appended.dosError)) +
             "): " + std::string(DecisionEventName(event)) + " user " +
             std::to_string(entry.UserNumber));
}
