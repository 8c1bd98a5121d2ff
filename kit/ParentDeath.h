#pragma once
// A program started by another one to serve it, as the run command starts
// the game and its server, ends with it: the system sends the program a
// signal once the process that started it has gone, however it went
// (killed with SIGKILL too), so no program outlives its starter and keeps
// the files and the port it held.

namespace kit {

enum class ParentWatch {
  WATCHING,     // the signal comes when the starter ends
  PARENT_GONE,  // the starter had ended already: the program should end at once
  REFUSED,      // the system refused the request (errno says why)
};

// Asks the system for `signal` when the parent process ends (the system
// sends it when the thread that started the program ends: a starter with
// threads starts such programs from one that lives as long as they should).
// A starter may name itself in QM_PARENT_PID, as the run command does: it
// may have ended before the program got this far, the program then having
// another parent already. Unnamed, only a parent that ends during the call
// is seen.
ParentWatch endWithParent(int signal);

}  // namespace kit
