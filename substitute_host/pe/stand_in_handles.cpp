// Handles: closing, events, the pseudo handles of the current process and thread, and real
// handles to the current thread made from its pseudo handle; and a thread's sleep.
//
// Left out: waiting on or signalling events (a DLL that only creates one at start-up never
// waits here; the wait functions stop the run), named events, handles of other processes, and
// duplicating between processes.
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "pe/handle_table.h"
#include "pe/run_stop.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"

namespace standin {

namespace {

HANDLE const CurrentProcessPseudoHandle = reinterpret_cast<HANDLE>(~std::uintptr_t{0});
HANDLE const CurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(~std::uintptr_t{1});

BOOL Fail(DWORD code) {
    pe::LastErrorValue() = code;
    return FALSE;
}

}  // namespace

BOOL VELMORANT_STAND_IN CloseHandle(HANDLE object) {
    if (object == CurrentProcessPseudoHandle || object == CurrentThreadPseudoHandle) {
        return TRUE;
    }
    const auto closed = RemoveHandle(object);
    if (!closed) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (const auto* file = std::get_if<OpenFile>(&*closed)) {
        ::close(file->descriptor);
    }
    return TRUE;
}

HANDLE VELMORANT_STAND_IN CreateEventA(SECURITY_ATTRIBUTES* security, BOOL manualReset,
                                       BOOL initialState, LPCSTR name) {
    if (security != nullptr || name != nullptr) {
        pe::StopRun("CreateEventA is modelled only for unnamed events without security");
    }
    return AddHandle(Event{manualReset != FALSE, initialState != FALSE});
}

HANDLE VELMORANT_STAND_IN GetCurrentProcess() {
    return CurrentProcessPseudoHandle;
}

HANDLE VELMORANT_STAND_IN GetCurrentThread() {
    return CurrentThreadPseudoHandle;
}

DWORD VELMORANT_STAND_IN GetCurrentThreadId() {
    return static_cast<DWORD>(::gettid());
}

BOOL VELMORANT_STAND_IN DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess,
                                        HANDLE* target, DWORD, BOOL, DWORD options) {
    if (sourceProcess != CurrentProcessPseudoHandle ||
        targetProcess != CurrentProcessPseudoHandle) {
        pe::StopRun("DuplicateHandle is modelled only within the current process");
    }
    if ((options & ~(DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS)) != 0 || target == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    std::optional<KernelObject> object;
    if (source == CurrentThreadPseudoHandle) {
        object = Thread{::gettid()};
    } else if (source == CurrentProcessPseudoHandle) {
        pe::StopRun("DuplicateHandle of the current process is not modelled");
    } else {
        object = ObjectOf(source);
    }
    if (!object) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (const auto* file = std::get_if<OpenFile>(&*object)) {
        object = OpenFile{::dup(file->descriptor)};
    }
    *target = AddHandle(*object);
    if ((options & DUPLICATE_CLOSE_SOURCE) != 0) {
        CloseHandle(source);
    }
    return TRUE;
}

int VELMORANT_STAND_IN GetThreadPriority(HANDLE thread) {
    const auto object = ObjectOf(thread);
    if (thread != CurrentThreadPseudoHandle &&
        !(object && std::holds_alternative<Thread>(*object))) {
        Fail(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    // Nothing here changes a thread's priority, so every thread has the normal one.
    return THREAD_PRIORITY_NORMAL;
}

// Sleep(0) gives the rest of the time slice to another thread ready to run.
void VELMORANT_STAND_IN Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        ::sched_yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

}  // namespace standin
