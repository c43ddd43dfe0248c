// The broken module's calls that may block, made the POSIX way: the locks the process call
// tries or waits for, and the one call per KX_BROKEN_* build that waits, sleeps or goes to the
// kernel. broken_module_calls_windows.h makes the same faults with the Windows calls.
#pragma once

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <threads.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>

// The builds that wait on a condition in their process call wake it from a thread of their own.
#if defined(KX_BROKEN_BLOCKS_WITH_COND_WAIT) || defined(KX_BROKEN_BLOCKS_WITH_CND_WAIT)
#define KX_WAKES_WAITERS 1
#endif

namespace kx {
namespace {

// Locks the process call tries or, broken, waits for.
struct Locks {
    pthread_mutex_t mutex;
    pthread_rwlock_t rwlock;
    pthread_spinlock_t spin;
    sem_t semaphore;
    mtx_t plainMutex;
    pthread_cond_t condition;
    cnd_t plainCondition;
    pthread_barrier_t barrier;
#ifdef KX_WAKES_WAITERS
    // A thread of the module's own that wakes every waiter on the conditions, over and over,
    // until the instance closes: the process call's wait ends soon after it starts.
    pthread_t waker;
    bool wakerStarted;
    std::atomic<bool> closing;
#endif
};

#ifdef KX_WAKES_WAITERS
void* wakeWaiters(void* argument) noexcept {
    auto& locks = *static_cast<Locks*>(argument);
    while (!locks.closing) {
        pthread_cond_broadcast(&locks.condition);
        cnd_broadcast(&locks.plainCondition);
        const timespec pause{0, 100000};
        nanosleep(&pause, nullptr);
    }
    return nullptr;
}
#endif

void makeLocks(Locks& locks) noexcept {
    pthread_mutex_init(&locks.mutex, nullptr);
    pthread_rwlock_init(&locks.rwlock, nullptr);
    pthread_spin_init(&locks.spin, PTHREAD_PROCESS_PRIVATE);
    sem_init(&locks.semaphore, 0, 1);
    mtx_init(&locks.plainMutex, mtx_plain);
    pthread_cond_init(&locks.condition, nullptr);
    cnd_init(&locks.plainCondition);
    pthread_barrier_init(&locks.barrier, nullptr, 1);
#ifdef KX_WAKES_WAITERS
    locks.wakerStarted = pthread_create(&locks.waker, nullptr, &wakeWaiters, &locks) == 0;
#endif
}

void dropLocks(Locks& locks) noexcept {
#ifdef KX_WAKES_WAITERS
    locks.closing = true;
    if (locks.wakerStarted) {
        pthread_join(locks.waker, nullptr);
    }
#endif
    pthread_mutex_destroy(&locks.mutex);
    pthread_rwlock_destroy(&locks.rwlock);
    pthread_spin_destroy(&locks.spin);
    sem_destroy(&locks.semaphore);
    mtx_destroy(&locks.plainMutex);
    pthread_cond_destroy(&locks.condition);
    cnd_destroy(&locks.plainCondition);
    pthread_barrier_destroy(&locks.barrier);
}

// What the process call does with the locks: tries each (a sound module may), or, broken,
// waits for one.
void useLocks([[maybe_unused]] Locks& locks) noexcept {
#ifdef KX_SOUND_TRIES_LOCKS
    if (pthread_mutex_trylock(&locks.mutex) == 0) {
        pthread_mutex_unlock(&locks.mutex);
    }
    if (pthread_rwlock_tryrdlock(&locks.rwlock) == 0) {
        pthread_rwlock_unlock(&locks.rwlock);
    }
    if (pthread_rwlock_trywrlock(&locks.rwlock) == 0) {
        pthread_rwlock_unlock(&locks.rwlock);
    }
    if (pthread_spin_trylock(&locks.spin) == 0) {
        pthread_spin_unlock(&locks.spin);
    }
    if (sem_trywait(&locks.semaphore) == 0) {
        sem_post(&locks.semaphore);
    }
    if (mtx_trylock(&locks.plainMutex) == thrd_success) {
        mtx_unlock(&locks.plainMutex);
    }
#endif
#ifdef KX_BROKEN_LOCKS_IN_PROCESS
    pthread_mutex_lock(&locks.mutex);
    pthread_mutex_unlock(&locks.mutex);
#endif
}

// What the process call does that can block, one way per broken build: through a library's
// function, or straight as a system call. None of them waits long: each blocking call is made
// so that it returns at once, as it would on a good day.
void block([[maybe_unused]] Locks& locks) noexcept {
#ifdef KX_BROKEN_WAITS_WITH_A_TIMEOUT
    timespec past{};  // a deadline long gone: the wait times out at once
    pthread_mutex_lock(&locks.mutex);
    pthread_cond_timedwait(&locks.condition, &locks.mutex, &past);
    pthread_mutex_unlock(&locks.mutex);
#endif
#ifdef KX_BROKEN_LOCKS_A_C11_MUTEX
    mtx_lock(&locks.plainMutex);
    mtx_unlock(&locks.plainMutex);
#endif
#ifdef KX_BROKEN_WAITS_ON_A_SEMAPHORE
    sem_wait(&locks.semaphore);
    sem_post(&locks.semaphore);
#endif
#ifdef KX_BROKEN_SLEEPS
    const timespec none{0, 0};
    nanosleep(&none, nullptr);
#endif
#ifdef KX_BROKEN_WAITS_ON_A_RAW_FUTEX
    // The word is not the value waited for: the kernel returns at once.
    int word = 0;
    syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, 1, nullptr, nullptr, 0);
#endif
#ifdef KX_BROKEN_WRITES_BY_SYSTEM_CALL
    syscall(SYS_write, STDERR_FILENO, "", 0);
#endif
#ifdef KX_BROKEN_MAPS_MEMORY_BY_SYSTEM_CALL
    void* page = reinterpret_cast<void*>(
        syscall(SYS_mmap2, nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (page != MAP_FAILED) {
        syscall(SYS_munmap, page, 4096);
    }
#endif
#ifdef KX_BROKEN_MAKES_SYSTEM_CALL
    // One raw system call, its number and arguments given by the build: arguments that the
    // kernel refuses at once, or with which the call does nothing.
    syscall(KX_BROKEN_MAKES_SYSTEM_CALL);
#endif
#ifdef KX_BROKEN_WRITES_A_FILE
    if (FILE* file = std::fopen("/dev/null", "w")) {
        std::fputs("a line", file);
        std::fclose(file);
    }
#endif
}

// A deadline a minute away, on the clock the timed calls measure by.
[[maybe_unused]] timespec inAMinute() noexcept {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec += 60;
    return now;
}

// The sound builds' one try in every process call, chosen by KX_SOUND_TRIES_WITH_*: each
// returns at once whether it got the lock or not.
void tryingCall([[maybe_unused]] Locks& locks) noexcept {
#if defined(KX_SOUND_TRIES_WITH_MUTEX_TRYLOCK)
    if (pthread_mutex_trylock(&locks.mutex) == 0) {
        pthread_mutex_unlock(&locks.mutex);
    }
#elif defined(KX_SOUND_TRIES_WITH_RWLOCK_TRYRDLOCK)
    if (pthread_rwlock_tryrdlock(&locks.rwlock) == 0) {
        pthread_rwlock_unlock(&locks.rwlock);
    }
#elif defined(KX_SOUND_TRIES_WITH_RWLOCK_TRYWRLOCK)
    if (pthread_rwlock_trywrlock(&locks.rwlock) == 0) {
        pthread_rwlock_unlock(&locks.rwlock);
    }
#elif defined(KX_SOUND_TRIES_WITH_SPIN_TRYLOCK)
    if (pthread_spin_trylock(&locks.spin) == 0) {
        pthread_spin_unlock(&locks.spin);
    }
#elif defined(KX_SOUND_TRIES_WITH_SEM_TRYWAIT)
    if (sem_trywait(&locks.semaphore) == 0) {
        sem_post(&locks.semaphore);
    }
#elif defined(KX_SOUND_TRIES_WITH_MTX_TRYLOCK)
    if (mtx_trylock(&locks.plainMutex) == thrd_success) {
        mtx_unlock(&locks.plainMutex);
    }
#endif
}

// The broken builds' one call in every process call that may wait, chosen by
// KX_BROKEN_BLOCKS_WITH_*: here each returns at once, but on another day it waits for
// another thread or the system's scheduler.
void blockingCall([[maybe_unused]] Locks& locks) noexcept {
#if defined(KX_BROKEN_BLOCKS_WITH_RWLOCK_RDLOCK)
    pthread_rwlock_rdlock(&locks.rwlock);
    pthread_rwlock_unlock(&locks.rwlock);
#elif defined(KX_BROKEN_BLOCKS_WITH_RWLOCK_WRLOCK)
    pthread_rwlock_wrlock(&locks.rwlock);
    pthread_rwlock_unlock(&locks.rwlock);
#elif defined(KX_BROKEN_BLOCKS_WITH_SPIN_LOCK)
    pthread_spin_lock(&locks.spin);
    pthread_spin_unlock(&locks.spin);
#elif defined(KX_BROKEN_BLOCKS_WITH_SEM_WAIT)
    sem_wait(&locks.semaphore);
    sem_post(&locks.semaphore);
#elif defined(KX_BROKEN_BLOCKS_WITH_MTX_LOCK)
    mtx_lock(&locks.plainMutex);
    mtx_unlock(&locks.plainMutex);
#elif defined(KX_BROKEN_BLOCKS_WITH_MUTEX_TIMEDLOCK)
    const timespec later = inAMinute();
    if (pthread_mutex_timedlock(&locks.mutex, &later) == 0) {
        pthread_mutex_unlock(&locks.mutex);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_MUTEX_CLOCKLOCK)
    const timespec later = inAMinute();
    if (pthread_mutex_clocklock(&locks.mutex, CLOCK_REALTIME, &later) == 0) {
        pthread_mutex_unlock(&locks.mutex);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_RWLOCK_TIMEDRDLOCK)
    const timespec later = inAMinute();
    if (pthread_rwlock_timedrdlock(&locks.rwlock, &later) == 0) {
        pthread_rwlock_unlock(&locks.rwlock);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_RWLOCK_TIMEDWRLOCK)
    const timespec later = inAMinute();
    if (pthread_rwlock_timedwrlock(&locks.rwlock, &later) == 0) {
        pthread_rwlock_unlock(&locks.rwlock);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_RWLOCK_CLOCKRDLOCK)
    const timespec later = inAMinute();
    if (pthread_rwlock_clockrdlock(&locks.rwlock, CLOCK_REALTIME, &later) == 0) {
        pthread_rwlock_unlock(&locks.rwlock);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_RWLOCK_CLOCKWRLOCK)
    const timespec later = inAMinute();
    if (pthread_rwlock_clockwrlock(&locks.rwlock, CLOCK_REALTIME, &later) == 0) {
        pthread_rwlock_unlock(&locks.rwlock);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_SEM_TIMEDWAIT)
    const timespec later = inAMinute();
    if (sem_timedwait(&locks.semaphore, &later) == 0) {
        sem_post(&locks.semaphore);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_SEM_CLOCKWAIT)
    const timespec later = inAMinute();
    if (sem_clockwait(&locks.semaphore, CLOCK_REALTIME, &later) == 0) {
        sem_post(&locks.semaphore);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_MTX_TIMEDLOCK)
    const timespec later = inAMinute();
    if (mtx_timedlock(&locks.plainMutex, &later) == thrd_success) {
        mtx_unlock(&locks.plainMutex);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_COND_TIMEDWAIT)
    // The mutex taken by a try, which may not block: only the wait is a lock.
    const timespec past{};
    if (pthread_mutex_trylock(&locks.mutex) == 0) {
        pthread_cond_timedwait(&locks.condition, &locks.mutex, &past);
        pthread_mutex_unlock(&locks.mutex);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_COND_CLOCKWAIT)
    const timespec past{};
    if (pthread_mutex_trylock(&locks.mutex) == 0) {
        pthread_cond_clockwait(&locks.condition, &locks.mutex, CLOCK_MONOTONIC, &past);
        pthread_mutex_unlock(&locks.mutex);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_CND_TIMEDWAIT)
    const timespec past{};
    if (mtx_trylock(&locks.plainMutex) == thrd_success) {
        cnd_timedwait(&locks.plainCondition, &locks.plainMutex, &past);
        mtx_unlock(&locks.plainMutex);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_COND_WAIT)
    // The mutex taken by a try, which may not block: only the wait is a lock.
    if (pthread_mutex_trylock(&locks.mutex) == 0) {
        pthread_cond_wait(&locks.condition, &locks.mutex);
        pthread_mutex_unlock(&locks.mutex);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_CND_WAIT)
    if (mtx_trylock(&locks.plainMutex) == thrd_success) {
        cnd_wait(&locks.plainCondition, &locks.plainMutex);
        mtx_unlock(&locks.plainMutex);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_PTHREAD_JOIN)
    // A join of the calling thread itself is refused at once; another day's join waits.
    pthread_join(pthread_self(), nullptr);
#elif defined(KX_BROKEN_BLOCKS_WITH_TIMEDJOIN_NP)
    const timespec later = inAMinute();
    pthread_timedjoin_np(pthread_self(), nullptr, &later);
#elif defined(KX_BROKEN_BLOCKS_WITH_CLOCKJOIN_NP)
    const timespec later = inAMinute();
    pthread_clockjoin_np(pthread_self(), nullptr, CLOCK_REALTIME, &later);
#elif defined(KX_BROKEN_BLOCKS_WITH_THRD_JOIN)
    thrd_join(thrd_current(), nullptr);
#elif defined(KX_BROKEN_BLOCKS_WITH_BARRIER_WAIT)
    pthread_barrier_wait(&locks.barrier);  // a barrier of one: it opens at once
#elif defined(KX_BROKEN_BLOCKS_WITH_PTHREAD_ONCE)
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_once(&once, [] {});
#elif defined(KX_BROKEN_BLOCKS_WITH_CALL_ONCE)
    static once_flag once = ONCE_FLAG_INIT;
    call_once(&once, [] {});
#elif defined(KX_BROKEN_BLOCKS_WITH_THRD_SLEEP)
    const timespec none{0, 0};
    thrd_sleep(&none, nullptr);
#elif defined(KX_BROKEN_BLOCKS_WITH_NANOSLEEP)
    const timespec none{0, 0};
    nanosleep(&none, nullptr);
#elif defined(KX_BROKEN_BLOCKS_WITH_CLOCK_NANOSLEEP)
    const timespec none{0, 0};
    clock_nanosleep(CLOCK_MONOTONIC, 0, &none, nullptr);
#elif defined(KX_BROKEN_BLOCKS_WITH_USLEEP)
    usleep(0);
#elif defined(KX_BROKEN_BLOCKS_WITH_SLEEP)
    sleep(0);
#elif defined(KX_BROKEN_BLOCKS_WITH_SCHED_YIELD)
    sched_yield();
#endif
}

}  // namespace
}  // namespace kx
