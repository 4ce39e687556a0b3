#pragma once

#include <optional>
#include <string>

// What the PE host binds each import of KERNEL32.dll and msvcrt.dll to: a stand-in, the C
// library's own function where Windows' behaves the same, or for an import the host knows but
// does not model, something that stops the run when used. An import it does not know at all
// has no address, and the DLL is refused, as Windows refuses a DLL whose import is missing.
namespace pe {

std::optional<void*> ImportAddress(const std::string& dll, const std::string& name);

}  // namespace pe
