# Fast checks of the portable logic on the build machine, under sanitizers.
find_package(GTest REQUIRED)
find_package(ZLIB REQUIRED)

set(SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

add_library(wizard_core STATIC ${WIZARD_SOURCES})
target_include_directories(wizard_core PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_compile_options(wizard_core PUBLIC -g -O1 -Wall -Wextra ${SANITIZERS})
target_link_options(wizard_core PUBLIC ${SANITIZERS})
target_link_libraries(wizard_core PUBLIC ZLIB::ZLIB)

file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
add_executable(unit_tests ${UNIT_TEST_SOURCES})
target_include_directories(unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit)
target_link_libraries(unit_tests PRIVATE wizard_core GTest::gtest_main)

include(cmake/payload.cmake)
embed_payload_archive(unit_tests)

enable_testing()
include(GoogleTest)
gtest_discover_tests(unit_tests)

# libFuzzer targets need clang.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND EXISTS ${CMAKE_SOURCE_DIR}/tests/fuzz/CMakeLists.txt)
  add_subdirectory(tests/fuzz)
endif()
