// A game thread in the PE host: it gets its thread environment, then every DLL loaded through
// LoadLibraryA is told it starts, and told it ends before it goes, as Windows does.
#include "game_thread.h"
#include "pe/pe_module.h"
#include "pe/thread_environment.h"

GameThread::GameThread() {
    pe::EnterWindowsThread();
    pe::ThreadStartsInLibraries();
}

GameThread::~GameThread() {
    pe::ThreadEndsInLibraries();
}
