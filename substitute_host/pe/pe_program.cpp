#include "pe/pe_program.h"

#include "pe/loaded_modules.h"
#include "pe/stand_ins.h"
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

PeProgram::PeProgram(const std::string& path) : loaded(path, ImageKind::Program) {
    SetProgramModule(loaded.image.address());
}

void PeProgram::run() {
    runningProgram = loaded.entry.get();
    standin::AtProcessEnd(&EndRunningProgram);
    // The C runtime's start-up ends the process itself; a program without one ends with what
    // its entry point returned, as Windows ends it.
    standin::exit(loaded.entry->startProgram());
}

void RunProgram(const std::string& path, const std::vector<std::string>& arguments) {
    std::vector<std::string> commandLine{Utf8(WindowsPathOf(path))};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    standin::GiveCommandLine(commandLine);
    PeProgram program(path);
    program.run();
}

}  // namespace pe
