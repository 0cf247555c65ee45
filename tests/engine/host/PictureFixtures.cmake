# Pictures made with the picture libraries or byte by byte, for the decoder's tests and for its
# benchmark (bench/), which may not include the libraries' headers itself. Included by both, so a
# build with the benchmarks and without the tests still has them; the first inclusion defines them.
include_guard(GLOBAL)
add_library(host_picture_fixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/PictureFixtures.cpp)
engine_set_warnings(host_picture_fixtures)
target_include_directories(host_picture_fixtures PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(host_picture_fixtures PUBLIC engine)
