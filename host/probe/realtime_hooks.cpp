// The allocator, lock and sleep functions of the program, replaced at the symbol level so
// that a plug-in's calls of them are counted while the host runs its audio path. Linked
// into a program as an object of its own, with the names exported (realtime_hooks.list), so
// that a library the program loads later binds to them. Each replacement counts, then
// calls the system's own function.
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <threads.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <new>

#include "host/probe/realtime_watch.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_HOOKS_UNDER_SANITIZER 1
#endif
#endif

#ifdef KX_HOOKS_UNDER_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

namespace {

using kx::host::realtime::HookScope;
using kx::host::realtime::Kind;
using kx::host::realtime::note;

// The next definition of `name` after this program's: the system's.
template <class Function>
Function systemFunction(const char* name) noexcept {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

#ifdef KX_HOOKS_UNDER_SANITIZER
// The sanitizer owns malloc and new; it tells its hooks of every allocation and release.
void onAllocation(const volatile void* /*address*/, std::size_t /*size*/) {
    note(Kind::Allocation);
    const HookScope scope;
}
void onRelease(const volatile void* /*address*/) { note(Kind::Release); }
#endif

[[gnu::constructor]] void installHooks() {
#ifdef KX_HOOKS_UNDER_SANITIZER
    __sanitizer_install_malloc_and_free_hooks(&onAllocation, &onRelease);
#endif
    kx::host::realtime::markHooked();
}

}  // namespace

#ifndef KX_HOOKS_UNDER_SANITIZER
extern "C" {
void* __libc_malloc(std::size_t size);                     // NOLINT(readability-identifier-naming)
void* __libc_calloc(std::size_t count, std::size_t size);  // NOLINT(readability-identifier-naming)
void* __libc_realloc(void* address, std::size_t size);     // NOLINT(readability-identifier-naming)
void* __libc_memalign(std::size_t alignment,
                      std::size_t size);  // NOLINT(readability-identifier-naming)
void __libc_free(void* address);          // NOLINT(readability-identifier-naming)

void* malloc(std::size_t size) {
    note(Kind::Allocation);
    const HookScope scope;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    note(Kind::Allocation);
    const HookScope scope;
    return __libc_calloc(count, size);
}
void* realloc(void* address, std::size_t size) {
    note(Kind::Allocation);
    const HookScope scope;
    return __libc_realloc(address, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    note(Kind::Allocation);
    const HookScope scope;
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    note(Kind::Allocation);
    const HookScope scope;
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    note(Kind::Allocation);
    const HookScope scope;
    void* address = __libc_memalign(alignment, size);
    if (address == nullptr) {
        return ENOMEM;
    }
    *result = address;
    return 0;
}
void free(void* address) {
    note(Kind::Release);
    const HookScope scope;
    __libc_free(address);
}
}

namespace {
void* allocate(std::size_t size) noexcept {
    note(Kind::Allocation);
    const HookScope scope;
    return __libc_malloc(size == 0 ? 1 : size);
}
void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    note(Kind::Allocation);
    const HookScope scope;
    return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}
void release(void* address) noexcept {
    note(Kind::Release);
    const HookScope scope;
    __libc_free(address);
}
void* allocateOrThrow(std::size_t size) {
    void* address = allocate(size);
    if (address == nullptr) {
        throw std::bad_alloc();
    }
    return address;
}
void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
    void* address = allocateAligned(size, alignment);
    if (address == nullptr) {
        throw std::bad_alloc();
    }
    return address;
}
}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAlignedOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAlignedOrThrow(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t& /*tag*/) noexcept {
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t& /*tag*/) noexcept {
    return allocateAligned(size, alignment);
}
void operator delete(void* address) noexcept { release(address); }
void operator delete[](void* address) noexcept { release(address); }
void operator delete(void* address, std::size_t /*size*/) noexcept { release(address); }
void operator delete[](void* address, std::size_t /*size*/) noexcept { release(address); }
void operator delete(void* address, const std::nothrow_t& /*tag*/) noexcept { release(address); }
void operator delete[](void* address, const std::nothrow_t& /*tag*/) noexcept { release(address); }
void operator delete(void* address, std::align_val_t /*alignment*/) noexcept { release(address); }
void operator delete[](void* address, std::align_val_t /*alignment*/) noexcept { release(address); }
void operator delete(void* address, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
    release(address);
}
void operator delete[](void* address, std::size_t /*size*/,
                       std::align_val_t /*alignment*/) noexcept {
    release(address);
}
#endif

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* mutex) {
    note(Kind::Lock);
    const HookScope scope;
    static const auto system = systemFunction<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    return system(mutex);
}
int pthread_mutex_trylock(pthread_mutex_t* mutex) {
    note(Kind::Try);
    const HookScope scope;
    static const auto system = systemFunction<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
    return system(mutex);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
    note(Kind::Lock);
    const HookScope scope;
    static const auto system = systemFunction<int (*)(pthread_rwlock_t*)>("pthread_rwlock_rdlock");
    return system(lock);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
    note(Kind::Lock);
    const HookScope scope;
    static const auto system = systemFunction<int (*)(pthread_rwlock_t*)>("pthread_rwlock_wrlock");
    return system(lock);
}
int pthread_spin_lock(pthread_spinlock_t* lock) {
    note(Kind::Lock);
    const HookScope scope;
    static const auto system = systemFunction<int (*)(pthread_spinlock_t*)>("pthread_spin_lock");
    return system(lock);
}
int pthread_rwlock_tryrdlock(pthread_rwlock_t* lock) {
    note(Kind::Try);
    const HookScope scope;
    static const auto system =
        systemFunction<int (*)(pthread_rwlock_t*)>("pthread_rwlock_tryrdlock");
    return system(lock);
}
int pthread_rwlock_trywrlock(pthread_rwlock_t* lock) {
    note(Kind::Try);
    const HookScope scope;
    static const auto system =
        systemFunction<int (*)(pthread_rwlock_t*)>("pthread_rwlock_trywrlock");
    return system(lock);
}
int pthread_spin_trylock(pthread_spinlock_t* lock) {
    note(Kind::Try);
    const HookScope scope;
    static const auto system = systemFunction<int (*)(pthread_spinlock_t*)>("pthread_spin_trylock");
    return system(lock);
}
int sem_trywait(sem_t* semaphore) {
    note(Kind::Try);
    const HookScope scope;
    static const auto system = systemFunction<int (*)(sem_t*)>("sem_trywait");
    return system(semaphore);
}
int mtx_lock(mtx_t* mutex) {
    note(Kind::Lock);
    const HookScope scope;
    static const auto system = systemFunction<int (*)(mtx_t*)>("mtx_lock");
    return system(mutex);
}
int mtx_trylock(mtx_t* mutex) {
    note(Kind::Try);
    const HookScope scope;
    static const auto system = systemFunction<int (*)(mtx_t*)>("mtx_trylock");
    return system(mutex);
}
int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
    note(Kind::Lock);
    const HookScope scope;
    static const auto system =
        systemFunction<int (*)(pthread_cond_t*, pthread_mutex_t*)>("pthread_cond_wait");
    return system(condition, mutex);
}
int sem_wait(sem_t* semaphore) {
    note(Kind::Lock);
    const HookScope scope;
    static const auto system = systemFunction<int (*)(sem_t*)>("sem_wait");
    return system(semaphore);
}
int nanosleep(const struct timespec* duration, struct timespec* remaining) {
    note(Kind::Sleep);
    const HookScope scope;
    static const auto system =
        systemFunction<int (*)(const struct timespec*, struct timespec*)>("nanosleep");
    return system(duration, remaining);
}
int clock_nanosleep(clockid_t clock, int flags, const struct timespec* duration,
                    struct timespec* remaining) {
    note(Kind::Sleep);
    const HookScope scope;
    static const auto system =
        systemFunction<int (*)(clockid_t, int, const struct timespec*, struct timespec*)>(
            "clock_nanosleep");
    return system(clock, flags, duration, remaining);
}
int usleep(useconds_t microseconds) {
    note(Kind::Sleep);
    const HookScope scope;
    static const auto system = systemFunction<int (*)(useconds_t)>("usleep");
    return system(microseconds);
}
unsigned int sleep(unsigned int seconds) {
    note(Kind::Sleep);
    const HookScope scope;
    static const auto system = systemFunction<unsigned int (*)(unsigned int)>("sleep");
    return system(seconds);
}
int sched_yield() {
    note(Kind::Sleep);
    const HookScope scope;
    static const auto system = systemFunction<int (*)()>("sched_yield");
    return system();
}

// The timed and other blocking forms, and their 64-bit time variants (made when a plug-in is
// built with 64-bit time): counted as what they are, then passed on unchanged.
#define KX_HOOK(kind, result, name, parameters, arguments)                      \
    result name parameters {                                                    \
        note(kind);                                                             \
        const HookScope scope;                                                  \
        static const auto system = systemFunction<result(*) parameters>(#name); \
        return system arguments;                                                \
    }
KX_HOOK(Kind::Lock, int, pthread_mutex_timedlock,
        (pthread_mutex_t * mutex, const struct timespec* until), (mutex, until))
KX_HOOK(Kind::Lock, int, pthread_mutex_clocklock,
        (pthread_mutex_t * mutex, clockid_t clock, const struct timespec* until),
        (mutex, clock, until))
KX_HOOK(Kind::Lock, int, pthread_cond_timedwait,
        (pthread_cond_t * condition, pthread_mutex_t* mutex, const struct timespec* until),
        (condition, mutex, until))
KX_HOOK(Kind::Lock, int, pthread_cond_clockwait,
        (pthread_cond_t * condition, pthread_mutex_t* mutex, clockid_t clock,
         const struct timespec* until),
        (condition, mutex, clock, until))
KX_HOOK(Kind::Lock, int, pthread_rwlock_timedrdlock,
        (pthread_rwlock_t * lock, const struct timespec* until), (lock, until))
KX_HOOK(Kind::Lock, int, pthread_rwlock_timedwrlock,
        (pthread_rwlock_t * lock, const struct timespec* until), (lock, until))
KX_HOOK(Kind::Lock, int, pthread_rwlock_clockrdlock,
        (pthread_rwlock_t * lock, clockid_t clock, const struct timespec* until),
        (lock, clock, until))
KX_HOOK(Kind::Lock, int, pthread_rwlock_clockwrlock,
        (pthread_rwlock_t * lock, clockid_t clock, const struct timespec* until),
        (lock, clock, until))
KX_HOOK(Kind::Lock, int, pthread_barrier_wait, (pthread_barrier_t * barrier), (barrier))
#ifdef KX_HOOKS_UNDER_SANITIZER
// The sanitizer keeps its books of threads in its own pthread_join: the hook passes it on there.
int __interceptor_pthread_join(pthread_t thread, void** result);  // NOLINT
int pthread_join(pthread_t thread, void** result) {
    note(Kind::Lock);
    const HookScope scope;
    return __interceptor_pthread_join(thread, result);
}
#else
KX_HOOK(Kind::Lock, int, pthread_join, (pthread_t thread, void** result), (thread, result))
#endif
KX_HOOK(Kind::Lock, int, pthread_timedjoin_np,
        (pthread_t thread, void** result, const struct timespec* until), (thread, result, until))
KX_HOOK(Kind::Lock, int, pthread_clockjoin_np,
        (pthread_t thread, void** result, clockid_t clock, const struct timespec* until),
        (thread, result, clock, until))
KX_HOOK(Kind::Lock, int, pthread_once, (pthread_once_t * once, void (*routine)()), (once, routine))
KX_HOOK(Kind::Lock, int, sem_timedwait, (sem_t * semaphore, const struct timespec* until),
        (semaphore, until))
KX_HOOK(Kind::Lock, int, sem_clockwait,
        (sem_t * semaphore, clockid_t clock, const struct timespec* until),
        (semaphore, clock, until))
KX_HOOK(Kind::Lock, int, mtx_timedlock, (mtx_t * mutex, const struct timespec* until),
        (mutex, until))
KX_HOOK(Kind::Lock, int, cnd_wait, (cnd_t * condition, mtx_t* mutex), (condition, mutex))
KX_HOOK(Kind::Lock, int, cnd_timedwait,
        (cnd_t * condition, mtx_t* mutex, const struct timespec* until), (condition, mutex, until))
KX_HOOK(Kind::Lock, int, thrd_join, (thrd_t thread, int* result), (thread, result))
KX_HOOK(Kind::Lock, void, call_once, (once_flag * flag, void (*routine)()), (flag, routine))
KX_HOOK(Kind::Sleep, int, thrd_sleep, (const struct timespec* duration, struct timespec* left),
        (duration, left))
// The 64-bit time variants take the same arguments with a wider time record; they are only
// passed on.
KX_HOOK(Kind::Lock, int, __pthread_mutex_timedlock64, (void* mutex, const void* until),
        (mutex, until))
KX_HOOK(Kind::Lock, int, __pthread_mutex_clocklock64,
        (void* mutex, clockid_t clock, const void* until), (mutex, clock, until))
KX_HOOK(Kind::Lock, int, __pthread_cond_timedwait64,
        (void* condition, void* mutex, const void* until), (condition, mutex, until))
KX_HOOK(Kind::Lock, int, __pthread_cond_clockwait64,
        (void* condition, void* mutex, clockid_t clock, const void* until),
        (condition, mutex, clock, until))
KX_HOOK(Kind::Lock, int, __pthread_rwlock_timedrdlock64, (void* lock, const void* until),
        (lock, until))
KX_HOOK(Kind::Lock, int, __pthread_rwlock_timedwrlock64, (void* lock, const void* until),
        (lock, until))
KX_HOOK(Kind::Lock, int, __pthread_rwlock_clockrdlock64,
        (void* lock, clockid_t clock, const void* until), (lock, clock, until))
KX_HOOK(Kind::Lock, int, __pthread_rwlock_clockwrlock64,
        (void* lock, clockid_t clock, const void* until), (lock, clock, until))
KX_HOOK(Kind::Lock, int, __pthread_timedjoin_np64,
        (pthread_t thread, void** result, const void* until), (thread, result, until))
KX_HOOK(Kind::Lock, int, __pthread_clockjoin_np64,
        (pthread_t thread, void** result, clockid_t clock, const void* until),
        (thread, result, clock, until))
KX_HOOK(Kind::Lock, int, __sem_timedwait64, (void* semaphore, const void* until),
        (semaphore, until))
KX_HOOK(Kind::Lock, int, __sem_clockwait64, (void* semaphore, clockid_t clock, const void* until),
        (semaphore, clock, until))
KX_HOOK(Kind::Lock, int, __mtx_timedlock64, (void* mutex, const void* until), (mutex, until))
KX_HOOK(Kind::Lock, int, __cnd_timedwait64, (void* condition, void* mutex, const void* until),
        (condition, mutex, until))
KX_HOOK(Kind::Sleep, int, __thrd_sleep64, (const void* duration, void* left), (duration, left))
KX_HOOK(Kind::Sleep, int, __nanosleep64, (const void* duration, void* left), (duration, left))
KX_HOOK(Kind::Sleep, int, __clock_nanosleep_time64,
        (clockid_t clock, int flags, const void* duration, void* left),
        (clock, flags, duration, left))
#undef KX_HOOK
}
