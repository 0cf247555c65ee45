# ENGINE_SANITIZE builds everything, tests included, with ASan and UBSan; any report fails the run.
if(ENGINE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
