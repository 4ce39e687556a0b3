#if !defined(_WIN32)

#include "platform/read_only_file.h"

namespace platform {

// Names are bytes here, whatever their encoding.
read_only_file::read_only_file(utf8_name name) : read_only_file(name.text) {}

}  // namespace platform

#endif
