# Warnings are errors everywhere; sanitizers apply to every target of the build.
add_compile_options(-Wall -Wextra -Werror)
if(QF_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
