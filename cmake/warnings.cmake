# The project's own code is compiled with -Wall -Wextra -Wpedantic, and warnings fail the build
# when VELMORANT_WERROR is on (by default under CI). Third-party code built here (GoogleTest
# from source) keeps its own flags: a new warning in it must not fail the project's build.
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "")
  set(velmorant_werror_default ON)
else()
  set(velmorant_werror_default OFF)
endif()
option(VELMORANT_WERROR "Treat the project's compiler warnings as errors" ${velmorant_werror_default})

# Applies the warnings to every target compiled from the project's own folders: `directory` and
# the folders below it, but no folder outside the source tree, which is where third-party
# sources lie. Called once, after every target is defined, so that a new target needs nothing.
function(velmorant_apply_warnings directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic $<$<BOOL:${VELMORANT_WERROR}>:-Werror>>)
    endif()
  endforeach()
  get_property(folders DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${folder}" NORMALIZE inside)
    if(inside)
      velmorant_apply_warnings(${folder})
    endif()
  endforeach()
endfunction()
