#include "kit/ParentDeath.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>

namespace kit {

ParentWatch endWithParent(int signal) {
  pid_t parent = getppid();
  if (const char* named = std::getenv("QM_PARENT_PID")) {
    char* end = nullptr;
    const long pid = std::strtol(named, &end, 10);
    if (end != named && *end == '\0' && pid > 0) parent = static_cast<pid_t>(pid);
    // It names this program's starter, not that of programs it starts.
    unsetenv("QM_PARENT_PID");
  }
  if (prctl(PR_SET_PDEATHSIG, signal) != 0) return ParentWatch::REFUSED;
  // A parent that ended before the request took hold sent nothing: the
  // program has a new parent by now.
  return getppid() == parent ? ParentWatch::WATCHING : ParentWatch::PARENT_GONE;
}

}  // namespace kit
