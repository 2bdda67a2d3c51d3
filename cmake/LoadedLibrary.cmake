# qf_loaded_library(<target> <imported library> <source> <macro> <fallback soname>)
# <target> uses the headers of <imported library> without linking it: <source> loads the shared
# library at run time by the soname it was built with, passed in as the string macro <macro>.
# The soname is read with objdump from the library the build found; when it cannot be read,
# a warning says so and <fallback soname> is loaded instead.
function(qf_loaded_library target library source macro fallback)
  target_include_directories(${target} PRIVATE
    $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
  get_target_property(location ${library} LOCATION)
  set(soname "")
  if(location AND CMAKE_OBJDUMP)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${location}
                    OUTPUT_VARIABLE headers ERROR_QUIET)
    if(headers MATCHES "SONAME +([^ \t\r\n]+)")
      set(soname ${CMAKE_MATCH_1})
    endif()
  endif()
  if(NOT soname)
    message(WARNING "${library}'s soname not found in ${location}; loading ${fallback}")
    set(soname ${fallback})
  endif()
  set_source_files_properties(${source} PROPERTIES COMPILE_DEFINITIONS ${macro}="${soname}")
endfunction()
