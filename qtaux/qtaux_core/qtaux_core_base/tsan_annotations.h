#pragma once

// Happens-before edges that ThreadSanitizer cannot see by itself. Qt is not built with the sanitizer, so the
// locking inside it (the thread pool's queue, QThread::wait, the event queue) orders nothing for it, and a
// value handed from one thread to another through Qt looks like a data race. Where our code hands work
// over that way, the giving side calls release and the taking side acquire, both on the same address
// (usually the object handed over); everything the giving thread did before release is then ordered
// before what the taking thread does after acquire. Outside the ThreadSanitizer build both compile to nothing.
//
// An annotation claims an ordering, so annotate only a hand-off that really synchronises: release after the
// last write the other side may see, acquire where the program already knows that the release has happened
// (after wait() returned, in the task that the release handed over). A claim the program does not keep hides
// a real race.

#if defined(__SANITIZE_THREAD__)
#    define TESMAR_THREAD_SANITIZER 1
#elif defined(__has_feature)
#    if __has_feature(thread_sanitizer)
#        define TESMAR_THREAD_SANITIZER 1
#    endif
#endif

#ifdef TESMAR_THREAD_SANITIZER
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
#endif

class TsanAnnotations
{
public:
    // Whether this is the ThreadSanitizer build (for the tests that cannot run under it).
    static constexpr bool kEnabled =
#ifdef TESMAR_THREAD_SANITIZER
        true;
#else
        false;
#endif

    static void release([[maybe_unused]] const void *address)
    {
#ifdef TESMAR_THREAD_SANITIZER
        __tsan_release(const_cast<void *>(address));
#endif
    }

    static void acquire([[maybe_unused]] const void *address)
    {
#ifdef TESMAR_THREAD_SANITIZER
        __tsan_acquire(const_cast<void *>(address));
#endif
    }
};
