// The error paths of the C++ runtime that the Windows library carries statically, in place of
// the runtime's own. Those format text that no one reads here, and what formats it is most of
// the library's size: the default terminate handler prints the escaping exception's demangled
// type name (the demangler and a printf), and the runtime's throw helpers build each standard
// exception around a reference-counted string (its whole implementation, and the random-device
// code that comes with it). Defined here, the runtime's own definitions are never linked in;
// should one of them be needed after all, the link fails on a duplicate definition.
#if defined(_WIN32)

#include <bits/functexcept.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

namespace {

// What the runtime throws for a misuse or a size beyond a container's limit: std::logic_error,
// std::runtime_error and their kinds. In the library they only travel as far as a catch of
// everything (a handler that throws stops neither the others nor the host), and no catch looks
// for their type; what must stay apart is allocation failure, which keeps its own types below.
class RuntimeFault : public std::exception {
public:
    explicit RuntimeFault(const char* description) : description(description) {}
    const char* what() const noexcept override { return description; }

private:
    const char* description;
};

}  // namespace

namespace std {

void __throw_bad_exception() {
    throw bad_exception();
}

void __throw_bad_alloc() {
    throw bad_alloc();
}

void __throw_bad_array_new_length() {
    throw bad_array_new_length();
}

void __throw_bad_cast() {
    throw bad_cast();
}

void __throw_bad_typeid() {
    throw bad_typeid();
}

void __throw_logic_error(const char* description) {
    throw RuntimeFault(description);
}

void __throw_domain_error(const char* description) {
    throw RuntimeFault(description);
}

void __throw_invalid_argument(const char* description) {
    throw RuntimeFault(description);
}

void __throw_length_error(const char* description) {
    throw RuntimeFault(description);
}

void __throw_out_of_range(const char* description) {
    throw RuntimeFault(description);
}

// The format's arguments are not filled in: the text is never shown.
void __throw_out_of_range_fmt(const char* format, ...) {
    throw RuntimeFault(format);
}

void __throw_runtime_error(const char* description) {
    throw RuntimeFault(description);
}

void __throw_range_error(const char* description) {
    throw RuntimeFault(description);
}

void __throw_overflow_error(const char* description) {
    throw RuntimeFault(description);
}

void __throw_underflow_error(const char* description) {
    throw RuntimeFault(description);
}

}  // namespace std

// The handler std::terminate calls unless another is set. The runtime's own writes the escaping
// exception's type to the standard error, which a host has none of, before it ends the process;
// the library writes nothing, so this only ends the process as that one does.
void __gnu_cxx::__verbose_terminate_handler() {
    std::abort();
}

#endif
