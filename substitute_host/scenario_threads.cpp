// The game's other threads: `threads N init` starts N game threads that pass the settings call
// site all at once, each as soon as every one of them has started, and then end.
#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>

#include "game.h"
#include "game_builds.h"
#include "game_thread.h"
#include "scenario.h"

namespace {

constexpr std::size_t InitSite = GameSiteIndex("init");

}  // namespace

std::string ScenarioRunner::passOnThreads(const std::vector<std::string>& words) {
    const long count = words.size() == 3 && words[2] == "init" ? std::stol(words[1]) : 0;
    if (count <= 0) {
        throw std::invalid_argument("threads takes a positive count and init");
    }
    std::latch started(count);
    std::atomic<long> unchanged{0};
    {
        std::vector<std::jthread> threads;
        for (long i = 0; i < count; ++i) {
            threads.emplace_back([&] {
                const GameThread thread;
                started.arrive_and_wait();
                unchanged += PassSite(InitSite) == SiteResult(InitSite) ? 1 : 0;
            });
        }
    }
    host.check(unchanged == count, "every thread's pass returns the game routine's own result");
    return std::to_string(count) + " threads passed";
}
