// The broken module's calls that may block, made with the Windows calls that stand for the
// POSIX ones of broken_module_calls_posix.h: each KX_BROKEN_* build makes its fault with the
// lock, wait, sleep, file write or memory map change of this system, through the module's
// import table as a module author's call goes. A fault of POSIX or the C library alone has
// no build here (tests/modules/CMakeLists.txt says why).
#pragma once

#include <windows.h>

namespace kx {
namespace {

// Locks the process call tries or, broken, waits for. The C library's mutex stands as a
// kernel mutex, the spin lock as a section that spins before it waits.
struct Locks {
    CRITICAL_SECTION section;
    CRITICAL_SECTION spinning;
    // Initialised by value, not by a call: only the builds that use them import a function
    // that Windows XP lacks.
    SRWLOCK rwlock = SRWLOCK_INIT;
    HANDLE semaphore;
    HANDLE mutex;
    CONDITION_VARIABLE condition = CONDITION_VARIABLE_INIT;
#ifdef KX_BROKEN_BLOCKS_WITH_COND_WAIT
    // A thread of the module's own that wakes every waiter on the condition, over and over,
    // until the instance closes: the process call's wait ends soon after it starts.
    HANDLE waker;
    volatile LONG closing;
#endif
};

#ifdef KX_BROKEN_BLOCKS_WITH_COND_WAIT
DWORD WINAPI wakeWaiters(void* argument) noexcept {
    auto& locks = *static_cast<Locks*>(argument);
    while (InterlockedCompareExchange(&locks.closing, 0, 0) == 0) {
        WakeAllConditionVariable(&locks.condition);
        Sleep(0);
    }
    return 0;
}
#endif

#ifdef KX_BROKEN_BLOCKS_WITH_PTHREAD_ONCE
BOOL CALLBACK doNothingOnce(INIT_ONCE* /*once*/, void* /*parameter*/, void** /*context*/) noexcept {
    return TRUE;
}
#endif

void makeLocks(Locks& locks) noexcept {
    InitializeCriticalSection(&locks.section);
    InitializeCriticalSectionAndSpinCount(&locks.spinning, 4000);
    locks.semaphore = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    locks.mutex = CreateMutexW(nullptr, FALSE, nullptr);
#ifdef KX_BROKEN_BLOCKS_WITH_COND_WAIT
    locks.waker = CreateThread(nullptr, 0, &wakeWaiters, &locks, 0, nullptr);
#endif
}

void dropLocks(Locks& locks) noexcept {
#ifdef KX_BROKEN_BLOCKS_WITH_COND_WAIT
    InterlockedExchange(&locks.closing, 1);
    if (locks.waker != nullptr) {
        WaitForSingleObject(locks.waker, INFINITE);
        CloseHandle(locks.waker);
    }
#endif
    DeleteCriticalSection(&locks.section);
    DeleteCriticalSection(&locks.spinning);
    CloseHandle(locks.semaphore);
    CloseHandle(locks.mutex);
}

// What the process call does with the locks: tries each (a sound module may), or, broken,
// waits for one.
void useLocks([[maybe_unused]] Locks& locks) noexcept {
#ifdef KX_SOUND_TRIES_LOCKS
    if (TryEnterCriticalSection(&locks.section) != 0) {
        LeaveCriticalSection(&locks.section);
    }
    if (TryAcquireSRWLockShared(&locks.rwlock) != 0) {
        ReleaseSRWLockShared(&locks.rwlock);
    }
    if (TryAcquireSRWLockExclusive(&locks.rwlock) != 0) {
        ReleaseSRWLockExclusive(&locks.rwlock);
    }
    if (TryEnterCriticalSection(&locks.spinning) != 0) {
        LeaveCriticalSection(&locks.spinning);
    }
#endif
#ifdef KX_BROKEN_LOCKS_IN_PROCESS
    EnterCriticalSection(&locks.section);
    LeaveCriticalSection(&locks.section);
#endif
}

// What the process call does that can block, one way per broken build. None of them waits
// long: each is made so that it returns at once, as it would on a good day.
void block([[maybe_unused]] Locks& locks) noexcept {
#ifdef KX_BROKEN_WAITS_WITH_A_TIMEOUT
    EnterCriticalSection(&locks.section);
    SleepConditionVariableCS(&locks.condition, &locks.section, 0);  // times out at once
    LeaveCriticalSection(&locks.section);
#endif
#ifdef KX_BROKEN_LOCKS_A_C11_MUTEX
    if (WaitForSingleObject(locks.mutex, INFINITE) == WAIT_OBJECT_0) {
        ReleaseMutex(locks.mutex);
    }
#endif
#ifdef KX_BROKEN_WAITS_ON_A_SEMAPHORE
    if (WaitForSingleObject(locks.semaphore, INFINITE) == WAIT_OBJECT_0) {
        ReleaseSemaphore(locks.semaphore, 1, nullptr);
    }
#endif
#ifdef KX_BROKEN_SLEEPS
    Sleep(0);
#endif
#ifdef KX_BROKEN_WRITES_BY_SYSTEM_CALL
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), "", 0, &written, nullptr);
#endif
#ifdef KX_BROKEN_MAPS_MEMORY_BY_SYSTEM_CALL
    if (void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READONLY)) {
        VirtualFree(page, 0, MEM_RELEASE);
    }
#endif
#ifdef KX_BROKEN_WRITES_A_FILE
    const HANDLE file = CreateFileA("NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, "a line", 6, &written, nullptr);
        CloseHandle(file);
    }
#endif
}

// The sound builds' one try in every process call, chosen by KX_SOUND_TRIES_WITH_*: each
// returns at once whether it got the lock or not.
void tryingCall([[maybe_unused]] Locks& locks) noexcept {
#if defined(KX_SOUND_TRIES_WITH_MUTEX_TRYLOCK)
    if (TryEnterCriticalSection(&locks.section) != 0) {
        LeaveCriticalSection(&locks.section);
    }
#elif defined(KX_SOUND_TRIES_WITH_RWLOCK_TRYRDLOCK)
    if (TryAcquireSRWLockShared(&locks.rwlock) != 0) {
        ReleaseSRWLockShared(&locks.rwlock);
    }
#elif defined(KX_SOUND_TRIES_WITH_RWLOCK_TRYWRLOCK)
    if (TryAcquireSRWLockExclusive(&locks.rwlock) != 0) {
        ReleaseSRWLockExclusive(&locks.rwlock);
    }
#elif defined(KX_SOUND_TRIES_WITH_SPIN_TRYLOCK)
    if (TryEnterCriticalSection(&locks.spinning) != 0) {
        LeaveCriticalSection(&locks.spinning);
    }
#endif
}

// The broken builds' one call in every process call that may wait, chosen by
// KX_BROKEN_BLOCKS_WITH_*: here each returns at once, but on another day it waits for
// another thread or the system's scheduler. The timed forms wait up to a minute.
void blockingCall([[maybe_unused]] Locks& locks) noexcept {
#if defined(KX_BROKEN_BLOCKS_WITH_RWLOCK_RDLOCK)
    AcquireSRWLockShared(&locks.rwlock);
    ReleaseSRWLockShared(&locks.rwlock);
#elif defined(KX_BROKEN_BLOCKS_WITH_RWLOCK_WRLOCK)
    AcquireSRWLockExclusive(&locks.rwlock);
    ReleaseSRWLockExclusive(&locks.rwlock);
#elif defined(KX_BROKEN_BLOCKS_WITH_SPIN_LOCK)
    EnterCriticalSection(&locks.spinning);
    LeaveCriticalSection(&locks.spinning);
#elif defined(KX_BROKEN_BLOCKS_WITH_SEM_WAIT)
    if (WaitForSingleObject(locks.semaphore, INFINITE) == WAIT_OBJECT_0) {
        ReleaseSemaphore(locks.semaphore, 1, nullptr);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_MTX_LOCK)
    if (WaitForSingleObjectEx(locks.mutex, INFINITE, FALSE) == WAIT_OBJECT_0) {
        ReleaseMutex(locks.mutex);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_MUTEX_TIMEDLOCK)
    if (WaitForSingleObject(locks.mutex, 60000) == WAIT_OBJECT_0) {
        ReleaseMutex(locks.mutex);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_MUTEX_CLOCKLOCK)
    if (WaitForMultipleObjects(1, &locks.mutex, TRUE, 60000) == WAIT_OBJECT_0) {
        ReleaseMutex(locks.mutex);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_SEM_TIMEDWAIT)
    if (WaitForSingleObjectEx(locks.semaphore, 60000, FALSE) == WAIT_OBJECT_0) {
        ReleaseSemaphore(locks.semaphore, 1, nullptr);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_SEM_CLOCKWAIT)
    if (WaitForMultipleObjectsEx(1, &locks.semaphore, TRUE, 60000, FALSE) == WAIT_OBJECT_0) {
        ReleaseSemaphore(locks.semaphore, 1, nullptr);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_COND_TIMEDWAIT)
    // The section taken by a try, which may not block: only the wait is a lock.
    if (TryEnterCriticalSection(&locks.section) != 0) {
        SleepConditionVariableCS(&locks.condition, &locks.section, 0);
        LeaveCriticalSection(&locks.section);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_COND_CLOCKWAIT)
    if (TryAcquireSRWLockExclusive(&locks.rwlock) != 0) {
        SleepConditionVariableSRW(&locks.condition, &locks.rwlock, 0, 0);
        ReleaseSRWLockExclusive(&locks.rwlock);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_COND_WAIT)
    if (TryEnterCriticalSection(&locks.section) != 0) {
        SleepConditionVariableCS(&locks.condition, &locks.section, INFINITE);
        LeaveCriticalSection(&locks.section);
    }
#elif defined(KX_BROKEN_BLOCKS_WITH_PTHREAD_ONCE)
    static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
    InitOnceExecuteOnce(&once, &doNothingOnce, nullptr, nullptr);
#elif defined(KX_BROKEN_BLOCKS_WITH_NANOSLEEP)
    Sleep(0);
#elif defined(KX_BROKEN_BLOCKS_WITH_CLOCK_NANOSLEEP)
    SleepEx(0, FALSE);
#elif defined(KX_BROKEN_BLOCKS_WITH_SCHED_YIELD)
    SwitchToThread();
#endif
}

}  // namespace
}  // namespace kx
