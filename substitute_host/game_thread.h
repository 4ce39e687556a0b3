#pragma once

// One of the game's own threads, from its start to its end, as the loaded plug-in sees it. On
// Windows the loader tells every loaded DLL of both (the PE host does so for the DLLs it
// loaded); elsewhere a library is told nothing.
class GameThread {
public:
    GameThread();
    ~GameThread();
    GameThread(const GameThread&) = delete;
    GameThread& operator=(const GameThread&) = delete;
};
