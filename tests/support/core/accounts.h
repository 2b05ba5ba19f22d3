// Mivonel tests — other accounts of the machine, for what a second user can do to a file.
#pragma once

#include <functional>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

struct Account
{
    uid_t uid = 0;
    gid_t gid = 0;
};

// The account of user in group, or the given numbers where the system has no such names.
inline Account accountOf(const char* user, const char* group, uid_t uid, gid_t gid)
{
    const passwd* u = ::getpwnam(user);
    const struct group* g = ::getgrnam(group);
    return {u ? u->pw_uid : uid, g ? g->gr_gid : gid};
}

inline Account nobody()
{
    return accountOf("nobody", "nogroup", 65534, 65534);
}

// A second unprivileged account beside nobody.
inline Account daemonAccount()
{
    return accountOf("daemon", "daemon", 1, 1);
}

// Becomes account for good (no supplementary groups); false where that is refused.
inline bool become(const Account& account)
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(account.gid) == 0 && ::setuid(account.uid) == 0;
}

// Runs body in a child process, as account when given; its result becomes the exit status (98:
// the account was refused, 99: body threw), a signal's death its negated number.
inline int exitOfChild(const std::function<int()>& body,
                       std::optional<Account> account = std::nullopt)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 98;
        if (!account || become(*account)) {
            code = 99;
            try {
                code = body();
            } catch (...) {
            }
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

} // namespace testsupport
