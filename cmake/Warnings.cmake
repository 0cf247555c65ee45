# Warning and floating-point flags shared by every target of the project.
function(engine_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra
    $<$<COMPILE_LANGUAGE:CXX>:-Wno-unused-parameter>
    -ffp-contract=off)
endfunction()
