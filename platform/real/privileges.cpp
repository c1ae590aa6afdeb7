// Privileges of the real PC, through libcap.
#include "platform/real/privileges.h"

#include <grp.h>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/real/real_process.h"

void DropThreadCapabilities(std::uint64_t w64Keep)
{
  // One call clears the ambient set; libcap's cap_reset_ambient asks after
  // each capability first, some forty calls on every run's start.
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  cap_t caps = cap_init();  // every flag clear
  if (caps != nullptr) {
    std::vector<cap_value_t> aKeep;
    for (cap_value_t c = 0; c < 64; ++c) {
      if ((w64Keep >> c) & 1) aKeep.push_back(c);
    }
    if (!aKeep.empty()) {
      cap_set_flag(caps, CAP_PERMITTED, static_cast<int>(aKeep.size()), aKeep.data(), CAP_SET);
      cap_set_flag(caps, CAP_EFFECTIVE, static_cast<int>(aKeep.size()), aKeep.data(), CAP_SET);
    }
    cap_set_proc(caps);
    cap_free(caps);
  }
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
}

void DropProcessPrivileges()
{
  const PRIVILEGE_PLAN plan = PrivilegePlanFor(getuid(), geteuid());
  if (plan.bSwitchToRealIds) {
    // A setuid-root binary: the user who ran it, for good. The supplementary
    // groups are set again from the user's own list before the user ID goes.
    const gid_t gid = getgid();
    const uid_t uid = getuid();
    std::vector<gid_t> aGroups(NGROUPS_MAX);
    const int nGroups = getgroups(static_cast<int>(aGroups.size()), aGroups.data());
    aGroups.resize(nGroups > 0 ? static_cast<std::size_t>(nGroups) : 0);
    if (setresgid(gid, gid, gid) != 0 || setgroups(aGroups.size(), aGroups.data()) != 0 ||
        setresuid(uid, uid, uid) != 0 || setuid(0) == 0) {
      std::fprintf(stderr, "cannot give up root: %s\n", std::strerror(errno));
      std::_Exit(1);
    }
  }
  DropThreadCapabilities(plan.w64KeepCaps);
}
