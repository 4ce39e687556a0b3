# Makes a Windows target's file as the player gets it: without its symbols and debug
# information, which stay beside it in the build folder as FILE.debug (named by the file's
# debug link) for resolving a crash address, `i686-w64-mingw32-addr2line -f -e FILE.debug
# ADDRESS`; with the sections nothing refers to left out; and with the linker's map beside it
# (TARGET.map), which tells what each piece takes and which reference brought it in.
function(velmorant_shipping_file target)
  set(file $<TARGET_FILE_NAME:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${file} ${file}.debug
    COMMAND ${CMAKE_STRIP} --strip-all ${file}
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=${file}.debug ${file}
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
  target_link_options(${target} PRIVATE
    -Wl,-Map,$<TARGET_FILE_DIR:${target}>/${target}.map -Wl,--gc-sections)
endfunction()
