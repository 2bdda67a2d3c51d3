# Warnings are errors everywhere; sanitizers apply to every target of the build.
add_compile_options(-Wall -Wextra -Werror)
if(QF_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(QF_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT QF_SANITIZE)
    message(FATAL_ERROR "QF_FUZZ needs clang and QF_SANITIZE=ON")
  endif()
  # Coverage for the libraries under test too, not only the fuzz targets' own sources.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
