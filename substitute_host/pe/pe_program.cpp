#include "pe/pe_program.h"

#include "pe/import_binding.h"
#include "pe/loaded_modules.h"
#include "pe/relocation.h"
#include "pe/run_stop.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"
#include "pe/utf16_text.h"
#include "pe/windows_paths.h"

namespace pe {

namespace {

// The program whose end the process's end is: one a process.
ModuleEntry* runningProgram = nullptr;

void EndRunningProgram() {
    runningProgram->endProgram();
}

}  // namespace

PeProgram::PeProgram(const std::string& path) {
    EnterWindowsThread();
    try {
        file = ReadImageFile(path, ImageKind::Program);
        image = MapImage(file);
        Relocate(file, image);
        BindImports(file, image);
        entry = std::make_unique<ModuleEntry>(file, image);
        entry->allocateTls();
        ProtectImage(file, image);
    } catch (const ImageRefused& refusal) {
        StopRun(path + ": " + refusal.what());
    }
    AddLoadedModule(path, image.address(), image.size);
    SetProgramModule(image.address());
}

void PeProgram::run() {
    runningProgram = entry.get();
    standin::AtProcessEnd(&EndRunningProgram);
    // The C runtime's start-up ends the process itself; a program without one ends with what
    // its entry point returned, as Windows ends it.
    standin::exit(entry->startProgram());
}

void RunProgram(const std::string& path, const std::vector<std::string>& arguments) {
    std::vector<std::string> commandLine{Utf8(WindowsPathOf(path))};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    standin::GiveCommandLine(commandLine);
    PeProgram program(path);
    program.run();
}

}  // namespace pe
