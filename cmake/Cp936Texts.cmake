# add_cp936_texts(<target> <table> <header> <namespace>)
# Generates <header> in the target's binary include directory from a UTF-8 table of texts.
add_executable(cp936_texts ${CMAKE_CURRENT_LIST_DIR}/cp936_texts.cpp)
# The generator is a build tool: keep it free of the sanitizers of the product build.
set_target_properties(cp936_texts PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS "")

function(add_cp936_texts target table header namespace)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(out ${out_dir}/${header})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND cp936_texts ${CMAKE_CURRENT_SOURCE_DIR}/${table} ${out} ${namespace}
    DEPENDS cp936_texts ${CMAKE_CURRENT_SOURCE_DIR}/${table}
    COMMENT "Code page 936 texts ${header}")
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
