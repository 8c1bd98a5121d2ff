#pragma once
// A program started by another one to serve it, as the run command starts
// the game and its server, ends with it: the system sends the program a
// signal once the process that started it has gone, however it went
// (killed with SIGKILL too), so no program outlives its starter and keeps
// the files and the port it held.

namespace kit {

// Asks the system for `signal` when the parent process ends (the system
// sends it when the thread that started the program ends: a starter with
// threads starts such programs from one that lives as long as they should).
// False when the parent ended before the request took hold (the program is
// then an orphan already and should end at once), or when the system
// refused it.
bool endWithParent(int signal);

}  // namespace kit
