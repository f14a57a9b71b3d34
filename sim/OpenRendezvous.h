// The meeting of viOpenDefaultRM callers that a test holds
// (HoldDefaultRMOpens), so that first opens in several threads really race.
#pragma once

namespace zsim {

// Waits, outside the simulator's lock, until the held callers have all
// arrived (or a generous deadline passes); returns at once when none are held.
void MeetOtherOpeners();

}  // namespace zsim
