# The product: a static, GUI-subsystem Windows program, reproducible byte for byte.
enable_language(RC)
set(WIZARD_DIST_DIR ${CMAKE_SOURCE_DIR}/dist CACHE PATH "Where the finished wizard is written")
find_library(ZLIB_STATIC libz.a REQUIRED)

set(WIZARD_COMPILE_OPTIONS -Os -ffunction-sections -fdata-sections -Wall -Wextra
    -DWIN32_LEAN_AND_MEAN -DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0A00
    -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)
set(WIZARD_LINK_OPTIONS -static -s -mwindows -Wl,--gc-sections -Wl,--no-insert-timestamp)

add_library(wizard_core STATIC ${WIZARD_SOURCES} ${WIN32_SOURCES})
target_include_directories(wizard_core PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_compile_options(wizard_core PUBLIC ${WIZARD_COMPILE_OPTIONS})
target_link_libraries(wizard_core PUBLIC ${ZLIB_STATIC})

add_executable(wizard ${CMAKE_SOURCE_DIR}/src/main/main.cpp ${CMAKE_SOURCE_DIR}/src/main/wizard.rc)
target_link_libraries(wizard PRIVATE wizard_core)
target_link_options(wizard PRIVATE ${WIZARD_LINK_OPTIONS})
set_target_properties(wizard PROPERTIES
  OUTPUT_NAME Wrenbarrow-0.27.0-upgrade
  RUNTIME_OUTPUT_DIRECTORY ${WIZARD_DIST_DIR})
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/main/wizard.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/src/main/wizard.manifest")

include(cmake/payload.cmake)
embed_payload_archive(wizard)
use_logo_icon(wizard ${CMAKE_SOURCE_DIR}/src/main/wizard.rc)

# Test programs that run inside the Wine prefix beside the wizard.
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/wine/programs/CMakeLists.txt)
  add_subdirectory(tests/wine/programs)
endif()
