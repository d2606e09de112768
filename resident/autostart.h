// The start by the session (quarvel --autostart) is for users who have set up keys: the
// others, who never asked for Quarvel, see nothing of it at login.
#pragma once

namespace quarvel::resident {

// Whether there are definitions to run with: in the user's definition profile, or given to
// every user in the system-wide profiles. Only reads: a missing profile is not made.
bool HaveDefinitions();

}  // namespace quarvel::resident
