# ENGINE_FUZZ builds the libFuzzer targets of tests/fuzz: every target of the project is compiled
# with clang's fuzzer coverage and with AddressSanitizer and UndefinedBehaviorSanitizer, so the
# fuzzer sees inside the loaders it drives. It is a configuration of its own (clang), apart from
# the test build, whose code must not carry the fuzzer's coverage; scripts/test.sh builds both.
if(ENGINE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT CMAKE_C_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ENGINE_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Optimised a little (a fuzzer runs each input thousands of times), line tables only (enough for
  # the sanitizers' reports, and much less to compile and link than full debug information).
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -O1 -gline-tables-only)
  add_link_options(-fsanitize=address,undefined)
endif()
