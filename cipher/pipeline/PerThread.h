// An object of each thread's own, made the first time the thread asks for it and destroyed when
// the thread ends: the run buffers a thread keeps for its next file.
#pragma once

#ifdef _WIN32
#include <pthread.h>
#include <system_error>
#endif

namespace tessel {

/// The calling thread's own T, made on its first call.
template <typename T> T& perThread() {
#ifdef _WIN32
    // With MinGW a thread_local object's destructor ran on storage already given back: a batch's
    // writer that ended found its guarded run buffer's canary overwritten, and the process was
    // stopped. The object lives on the heap instead, behind a key whose destructor the threads
    // library runs as the thread ends.
    static const pthread_key_t key = [] {
        pthread_key_t made{};
        if (const int error = pthread_key_create(&made, [](void* object) { delete static_cast<T*>(object); })) {
            throw std::system_error(error, std::generic_category(), "pthread_key_create");
        }
        return made;
    }();
    auto* object = static_cast<T*>(pthread_getspecific(key));
    if (object == nullptr) {
        object = new T(); // NOLINT(cppcoreguidelines-owning-memory): the key's destructor frees it
        pthread_setspecific(key, object);
    }
    return *object;
#else
    thread_local T object;
    return object;
#endif
}

} // namespace tessel
