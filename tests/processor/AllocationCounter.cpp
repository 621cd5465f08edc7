// SPDX-License-Identifier: GPL-3.0-or-later
#include "AllocationCounter.h"

#include <cstddef>
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

// glibc's own allocator entry points, which the replacements below forward to.
extern "C"
{
    // Calling glibc's exported entry points directly means the replacements below need no symbol
    // lookup to reach the real allocator.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
// Plain zero-initialised thread-locals: reading them neither allocates nor locks.
thread_local bool counting = false;
// thread_local, so a scope counts only the calls made on the thread that opened it.
thread_local ortholume::testing::AllocationCounts current;

// realloc and the aligned forms count as allocations here, whatever size they are given.
void noteAllocation() noexcept
{
    if (counting)
        ++current.allocations;
}

void noteFree (void* p) noexcept
{
    // free(nullptr) is not counted, because it releases nothing.
    if (counting && p != nullptr)
        ++current.frees;
}

void noteLock() noexcept
{
    if (counting)
        ++current.locks;
}

/** The next definition of a function after ours, looked up once. */
template <typename Function>
Function real (Function& cache, const char* name) noexcept
{
    // The first call looks the function up with RTLD_NEXT, which finds the next definition in the
    // search order after this one, and stores it in the caller's cache. Later calls reuse the
    // stored pointer.
    if (cache == nullptr)
        cache = reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));

    return cache;
}
} // namespace

extern "C"
{
    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        // aligned_alloc is served by the same glibc memalign entry point as memalign itself.
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : 12; // ENOMEM
    }

    void free (void* p)
    {
        // The free is noted before memory is released, and counted only while this thread has a
        // scope open.
        noteFree (p);
        __libc_free (p);
    }

// Each generated function has its own static cache, so every lock call is looked up once, under
// its own name.
#define ORTHOLUME_INTERPOSE_LOCK(name, Argument)  \
    int name (Argument* object)                   \
    {                                             \
        static int (*next) (Argument*) = nullptr; \
        noteLock();                               \
        return real (next, #name) (object);       \
    }

    ORTHOLUME_INTERPOSE_LOCK (pthread_mutex_lock, pthread_mutex_t)
    ORTHOLUME_INTERPOSE_LOCK (pthread_mutex_trylock, pthread_mutex_t)
    ORTHOLUME_INTERPOSE_LOCK (pthread_rwlock_rdlock, pthread_rwlock_t)
    ORTHOLUME_INTERPOSE_LOCK (pthread_rwlock_wrlock, pthread_rwlock_t)
    ORTHOLUME_INTERPOSE_LOCK (pthread_rwlock_tryrdlock, pthread_rwlock_t)
    ORTHOLUME_INTERPOSE_LOCK (pthread_rwlock_trywrlock, pthread_rwlock_t)
    ORTHOLUME_INTERPOSE_LOCK (pthread_spin_lock, pthread_spinlock_t)
    ORTHOLUME_INTERPOSE_LOCK (pthread_spin_trylock, pthread_spinlock_t)
    ORTHOLUME_INTERPOSE_LOCK (sem_wait, sem_t)
    ORTHOLUME_INTERPOSE_LOCK (sem_trywait, sem_t)

    int pthread_mutex_timedlock (pthread_mutex_t* mutex, const struct timespec* timeout)
    {
        static int (*next) (pthread_mutex_t*, const struct timespec*) = nullptr;
        noteLock();
        return real (next, "pthread_mutex_timedlock") (mutex, timeout);
    }

    // Counted as a lock because, under POSIX, pthread_cond_wait reacquires the mutex before
    // returning.
    int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
    {
        static int (*next) (pthread_cond_t*, pthread_mutex_t*) = nullptr;
        noteLock();
        return real (next, "pthread_cond_wait") (condition, mutex);
    }
} // extern "C"

namespace ortholume::testing
{
// The constructor resets this thread's counts before counting starts. Only one scope per thread
// may be open at a time: an inner scope would reset the counts, and its destructor would stop
// counting for the outer one.
AllocationCountingScope::AllocationCountingScope()
{
    current = {};
    counting = true;
}

AllocationCountingScope::~AllocationCountingScope()
{
    counting = false;
}

AllocationCounts AllocationCountingScope::counts() const
{
    // Returns a copy of the counts so far, which can be read while counting goes on.
    return current;
}
} // namespace ortholume::testing
