#include "kit/ParentDeath.h"

#include <sys/prctl.h>
#include <unistd.h>

namespace kit {

bool endWithParent(int signal) {
  const pid_t parent = getppid();
  if (prctl(PR_SET_PDEATHSIG, signal) != 0) return false;
  // A parent that ended between the look and the request sent nothing: the
  // program has a new parent by now.
  return getppid() == parent;
}

}  // namespace kit
