#pragma once

// A check of the sanitizer builds, in which the tests run: a socket is deleted, and asked to delete itself later,
// only on the thread it lives on. The thread sanitizer sees nothing of it (both happen inside Qt, which it is told
// to pass over), and a socket deleted from two threads crashes only now and then; counted here, a test sees the
// first wrong call. Each one is logged as a CRITICAL line (the first few, then every hundredth) that names the
// threads and counts the wrong calls so far, so that the end-to-end suites find it in the server's output. Release
// builds watch nothing.

#if defined(__has_feature)
#    if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#        define TESMAR_SOCKET_THREAD_CHECK 1
#    endif
#endif
#if !defined(TESMAR_SOCKET_THREAD_CHECK) && (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__))
#    define TESMAR_SOCKET_THREAD_CHECK 1
#endif

class QObject;

class SocketThreadCheck
{
public:
    static constexpr bool kEnabled =
#ifdef TESMAR_SOCKET_THREAD_CHECK
        true;
#else
        false;
#endif

    // The words of the line, for the tests that look for it.
    static constexpr const char *kLineText = "A socket was deleted from a thread it does not live on";

    // Watches the socket from now until it is deleted; on its thread. Does nothing outside the check's builds.
    static void watch(QObject *socket);

    // The deletions and deleteLater() calls from other threads seen so far in the process.
    static int wrongThreadCount();
};
