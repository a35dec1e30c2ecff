#pragma once
// The sysop status line on rows 24 and 25.

#include <cstdint>
#include <optional>
#include <string>

struct DoorSession;

// The page that hides the status line.
constexpr uint8_t kHiddenStatusPage = 10;

// The two rows of a status page.
struct StatusRows {
  std::string top;
  std::string bottom;
};

// Pages 1 and 2 from the caller's drop file, kept in the session record.
void BuildStatusPages();
// A page's rows as written, codes not yet expanded; page 3 (the run's start, the clock and
// snoop) is made from the session each time, the others are the session's pages.
StatusRows StatusPageRows(const DoorSession& session, int page);
// The rows the status line shows now, codes expanded; none for a page outside 1 to 10.
std::optional<StatusRows> ShownStatusRows(const DoorSession& session);
// Draws rows 24 and 25 from ShownStatusRows, the cursor left where it was; a cursor on those
// rows first takes the screen up with it, so that its row stays in sight above them.
void ShowStatusLine();
