#include "host/probe/system_call_watch.h"

#include "host/probe/realtime_watch.h"

#if defined(__linux__) && defined(__i386__)
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/futex.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <vector>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

namespace kx::host::realtime {
namespace {

struct Watched {
    int number;
    Kind kind;
};

// The i386 system calls that can block, do I/O or change the memory map. Futex calls are
// watched only when they wait (a wake cannot block); the socket calls come both through
// the multiplexer (socketcall) and as calls of their own.
constexpr Watched WatchedCalls[] = {
    // Waits and sleeps.
    {__NR_futex_waitv, Kind::Wait},
    {__NR_nanosleep, Kind::Wait},
    {__NR_clock_nanosleep, Kind::Wait},
    {__NR_clock_nanosleep_time64, Kind::Wait},
    {__NR_pause, Kind::Wait},
    {__NR_sched_yield, Kind::Wait},
    {__NR_waitpid, Kind::Wait},
    {__NR_wait4, Kind::Wait},
    {__NR_waitid, Kind::Wait},
    {__NR_rt_sigtimedwait, Kind::Wait},
    {__NR_rt_sigtimedwait_time64, Kind::Wait},
    {__NR_ipc, Kind::Wait},
    {__NR_semtimedop_time64, Kind::Wait},
    {__NR_msgsnd, Kind::Wait},
    {__NR_msgrcv, Kind::Wait},
    {__NR_flock, Kind::Wait},
    // File and socket I/O.
    {__NR_read, Kind::InputOutput},
    {__NR_write, Kind::InputOutput},
    {__NR_open, Kind::InputOutput},
    {__NR_openat, Kind::InputOutput},
    {__NR_openat2, Kind::InputOutput},
    {__NR_creat, Kind::InputOutput},
    {__NR_close, Kind::InputOutput},
    {__NR_readv, Kind::InputOutput},
    {__NR_writev, Kind::InputOutput},
    {__NR_pread64, Kind::InputOutput},
    {__NR_pwrite64, Kind::InputOutput},
    {__NR_preadv, Kind::InputOutput},
    {__NR_pwritev, Kind::InputOutput},
    {__NR_preadv2, Kind::InputOutput},
    {__NR_pwritev2, Kind::InputOutput},
    {__NR_lseek, Kind::InputOutput},
    {__NR__llseek, Kind::InputOutput},
    {__NR_fsync, Kind::InputOutput},
    {__NR_fdatasync, Kind::InputOutput},
    {__NR_sync, Kind::InputOutput},
    {__NR_syncfs, Kind::InputOutput},
    {__NR_sync_file_range, Kind::InputOutput},
    {__NR_sendfile, Kind::InputOutput},
    {__NR_sendfile64, Kind::InputOutput},
    {__NR_splice, Kind::InputOutput},
    {__NR_copy_file_range, Kind::InputOutput},
    {__NR_ioctl, Kind::InputOutput},
    {__NR_stat, Kind::InputOutput},
    {__NR_lstat, Kind::InputOutput},
    {__NR_fstat, Kind::InputOutput},
    {__NR_stat64, Kind::InputOutput},
    {__NR_lstat64, Kind::InputOutput},
    {__NR_fstat64, Kind::InputOutput},
    {__NR_fstatat64, Kind::InputOutput},
    {__NR_statx, Kind::InputOutput},
    {__NR_access, Kind::InputOutput},
    {__NR_faccessat, Kind::InputOutput},
    {__NR_unlink, Kind::InputOutput},
    {__NR_unlinkat, Kind::InputOutput},
    {__NR_rename, Kind::InputOutput},
    {__NR_renameat2, Kind::InputOutput},
    {__NR_mkdir, Kind::InputOutput},
    {__NR_ftruncate, Kind::InputOutput},
    {__NR_ftruncate64, Kind::InputOutput},
    {__NR_getdents64, Kind::InputOutput},
    {__NR_poll, Kind::InputOutput},
    {__NR_ppoll, Kind::InputOutput},
    {__NR_ppoll_time64, Kind::InputOutput},
    {__NR_select, Kind::InputOutput},
    {__NR__newselect, Kind::InputOutput},
    {__NR_pselect6, Kind::InputOutput},
    {__NR_pselect6_time64, Kind::InputOutput},
    {__NR_epoll_wait, Kind::InputOutput},
    {__NR_epoll_pwait, Kind::InputOutput},
    {__NR_epoll_pwait2, Kind::InputOutput},
    {__NR_io_uring_enter, Kind::InputOutput},
    {__NR_socketcall, Kind::InputOutput},
    {__NR_socket, Kind::InputOutput},
    {__NR_connect, Kind::InputOutput},
    {__NR_accept4, Kind::InputOutput},
    {__NR_sendto, Kind::InputOutput},
    {__NR_sendmsg, Kind::InputOutput},
    {__NR_sendmmsg, Kind::InputOutput},
    {__NR_recvfrom, Kind::InputOutput},
    {__NR_recvmsg, Kind::InputOutput},
    {__NR_recvmmsg, Kind::InputOutput},
    {__NR_recvmmsg_time64, Kind::InputOutput},
    {__NR_shutdown, Kind::InputOutput},
    // The memory map.
    {__NR_mmap, Kind::Mapping},
    {__NR_mmap2, Kind::Mapping},
    {__NR_munmap, Kind::Mapping},
    {__NR_mremap, Kind::Mapping},
    {__NR_mprotect, Kind::Mapping},
    {__NR_pkey_mprotect, Kind::Mapping},
    {__NR_brk, Kind::Mapping},
    {__NR_madvise, Kind::Mapping},
    {__NR_msync, Kind::Mapping},
    {__NR_mlock, Kind::Mapping},
    {__NR_mlock2, Kind::Mapping},
    {__NR_munlock, Kind::Mapping},
    {__NR_mlockall, Kind::Mapping},
    {__NR_munlockall, Kind::Mapping},
    {__NR_shmat, Kind::Mapping},
    {__NR_shmdt, Kind::Mapping},
};

// The futex operations that wait (the private and realtime-clock flags aside).
constexpr int FutexWaits[] = {FUTEX_WAIT, FUTEX_LOCK_PI, FUTEX_WAIT_BITSET, FUTEX_WAIT_REQUEUE_PI,
                              FUTEX_LOCK_PI2};

std::atomic<int> listener{-1};

// Answers every watched call by letting it go on as made, after counting it. It runs on a
// thread the filter does not watch, and uses system calls only: the thread it answers may
// be stopped inside the allocator or a lock.
void* answerCalls(void* /*unused*/) {
    const int fd = listener.load();
    for (;;) {
        seccomp_notif call{};
        if (syscall(SYS_ioctl, fd, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) {
            if (errno == EINTR || errno == ENOENT) {
                continue;
            }
            return nullptr;
        }
        // A futex call reaches here only when it waits: it counts as the wait it is.
        const auto number = static_cast<int>(call.data.nr);
        Kind kind = Kind::Wait;
        for (const Watched& watched : WatchedCalls) {
            if (watched.number == number) {
                kind = watched.kind;
            }
        }
        noteSystemCall(kind, static_cast<int>(call.pid));
        seccomp_notif_resp answer{};
        answer.id = call.id;
        answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        static_cast<void>(syscall(SYS_ioctl, fd, SECCOMP_IOCTL_NOTIF_SEND, &answer));
    }
}

using Program = std::vector<sock_filter>;

void add(Program& program, uint16_t code, uint32_t value, uint8_t ifTrue = 0, uint8_t ifFalse = 0) {
    program.push_back(sock_filter{code, ifTrue, ifFalse, value});
}

// A filter that hands the watched calls to the listener and lets every other call run.
Program filter() {
    constexpr uint16_t Load = BPF_LD | BPF_W | BPF_ABS;
    constexpr uint16_t Equal = BPF_JMP | BPF_JEQ | BPF_K;
    constexpr uint16_t Return = BPF_RET | BPF_K;
    Program program;
    add(program, Load, offsetof(seccomp_data, arch));
    add(program, Equal, AUDIT_ARCH_I386, 1, 0);
    add(program, Return, SECCOMP_RET_ALLOW);
    add(program, Load, offsetof(seccomp_data, nr));
    for (const Watched& watched : WatchedCalls) {
        add(program, Equal, static_cast<uint32_t>(watched.number), 0, 1);
        add(program, Return, SECCOMP_RET_USER_NOTIF);
    }
    // A futex call: its operation, without the flags, decides.
    add(program, Equal, __NR_futex, 1, 0);
    add(program, Equal, __NR_futex_time64, 0, 2 + 2 * std::size(FutexWaits));
    add(program, Load, offsetof(seccomp_data, args) + sizeof(uint64_t));
    add(program, BPF_ALU | BPF_AND | BPF_K, static_cast<uint32_t>(FUTEX_CMD_MASK));
    for (const int operation : FutexWaits) {
        add(program, Equal, static_cast<uint32_t>(operation), 0, 1);
        add(program, Return, SECCOMP_RET_USER_NOTIF);
    }
    add(program, Return, SECCOMP_RET_ALLOW);
    return program;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define KX_WATCH_UNDER_SANITIZER 1
#endif
#endif

bool install() noexcept {
    if (!systemCallsWatchable()) {
        return false;
    }
    try {
        const Program program = filter();
        // The answering thread is made before the filter, which then does not watch it; it
        // waits until the listener exists.
        static std::atomic<bool> ready{false};
        static std::atomic<bool> started{false};
        pthread_t answerer{};
        if (pthread_create(
                &answerer, nullptr,
                [](void*) -> void* {
                    started.store(true);
                    while (!ready.load()) {
                        static_cast<void>(syscall(SYS_sched_yield));
                    }
                    return answerCalls(nullptr);
                },
                nullptr) != 0) {
            return false;
        }
        static_cast<void>(pthread_detach(answerer));
        // Its start is behind it before any audio entry runs.
        while (!started.load()) {
            static_cast<void>(sched_yield());
        }
        const sock_fprog bytecode{static_cast<unsigned short>(program.size()),
                                  const_cast<sock_filter*>(program.data())};
        int fd = -1;
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0) {
            fd = static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER,
                                          SECCOMP_FILTER_FLAG_NEW_LISTENER, &bytecode));
        }
        listener.store(fd);
        ready.store(true);
        return fd >= 0;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool systemCallsWatchable() noexcept {
#ifdef KX_WATCH_UNDER_SANITIZER
    return false;
#elif defined(RUNNING_ON_VALGRIND)
    return RUNNING_ON_VALGRIND == 0;  // valgrind runs every call itself, without the filter
#else
    return true;
#endif
}

bool watchSystemCalls() noexcept {
    static const bool watching = install();
    return watching;
}

}  // namespace kx::host::realtime

// A leak check at exit stops every thread of the process from a thread of its own, whose
// calls the stopped answering thread would never let go on: a process whose system calls
// are watched makes none.
extern "C" int __lsan_is_turned_off() {  // NOLINT(readability-identifier-naming)
    return kx::host::realtime::listener.load() >= 0 ? 1 : 0;
}

#else

namespace kx::host::realtime {

bool watchSystemCalls() noexcept { return false; }
bool systemCallsWatchable() noexcept { return false; }

}  // namespace kx::host::realtime

#endif
