#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "pe/pe_module.h"

// The shipping DLL as the PE host loads it, with the functions of the C++ runtime it carries
// (its thread library and its exception records and memory) at their loaded addresses. The
// DLL exports nothing: they are found through the linker's map beside it.
class ShippingDll {
public:
    ShippingDll();

    std::uintptr_t base() const { return module->base(); }
    void unload() { module.reset(); }

    template <typename Function>
    Function* function(const std::string& name) const {
        const auto found = functions.find(name);
        if (found == functions.end()) {
            ADD_FAILURE() << name << " is not in the DLL's map";
            return nullptr;
        }
        return reinterpret_cast<Function*>(static_cast<std::uintptr_t>(found->second));
    }

    // Runs `body` on a new thread of the game's, which the DLL is told of as Windows tells it
    // of every thread that starts and ends while it is loaded, and waits for its end.
    void onGameThread(const std::function<void()>& body) const;

private:
    std::unique_ptr<pe::PeModule> module;
    std::map<std::string, std::uint32_t> functions;
};
