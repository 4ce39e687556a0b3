// The system's own loader tells the libraries it loaded of each thread that starts or ends.
#include "game_thread.h"

GameThread::GameThread() = default;
GameThread::~GameThread() = default;
