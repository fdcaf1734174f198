// A child process with a mount namespace of its own, for tests that need a
// full or a read-only file system: permissions alone do not bind root, who
// runs the tests in CI.
#pragma once
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

// The exit code by which a body says its mounts could not be made.
constexpr int NO_OWN_MOUNTS = 77;

// Runs `body` in a child process with a mount namespace of its own (as
// root, or in a user namespace where the system allows one) and returns its
// exit code; -1 when no such namespace can be had or the body's mounts
// could not be made (it returned NO_OWN_MOUNTS). The child ends without
// running the test program's exit handlers.
inline int in_own_mounts(const std::function<int()>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        bool ok = ::unshare(CLONE_NEWNS) == 0;
        if (!ok) {
            const uid_t uid = ::getuid();
            const gid_t gid = ::getgid();
            ok = ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
            if (ok) {
                std::ofstream("/proc/self/setgroups") << "deny";
                std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
                std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
            }
        }
        if (!ok || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            _exit(NO_OWN_MOUNTS);
        }
        const int code = body();
        std::fflush(stdout);
        _exit(code);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -2;
    return WEXITSTATUS(status) == NO_OWN_MOUNTS ? -1 : WEXITSTATUS(status);
}

// Makes `folder` read-only in this namespace: a read-only bind mount of it.
inline bool mount_read_only(const char* folder) {
    return ::mount(folder, folder, nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, folder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}
