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

# A release signs firewall.exe and the wizard (scripts/sign.sh reads the
# certificate from the environment when it runs, so no secret enters the cache).
option(WIZARD_SIGN "Sign firewall.exe and the wizard with the certificate the environment names" OFF)
set(WIZARD_SIGN_SCRIPT ${CMAKE_SOURCE_DIR}/scripts/sign.sh)
set(WIZARD_SIGN_COMMAND bash ${WIZARD_SIGN_SCRIPT})

add_executable(wizard ${CMAKE_SOURCE_DIR}/src/main/main.cpp ${CMAKE_SOURCE_DIR}/src/main/wizard.rc)
target_link_libraries(wizard PRIVATE wizard_core)
target_link_options(wizard PRIVATE ${WIZARD_LINK_OPTIONS})
set_target_properties(wizard PROPERTIES
  OUTPUT_NAME Wrenbarrow-0.27.0-upgrade
  RUNTIME_OUTPUT_DIRECTORY ${WIZARD_DIST_DIR})
if(WIZARD_SIGN)
  set_target_properties(wizard PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/unsigned)
  set(SIGNED_WIZARD ${WIZARD_DIST_DIR}/Wrenbarrow-0.27.0-upgrade.exe)
  add_custom_command(OUTPUT ${SIGNED_WIZARD}
    COMMAND ${WIZARD_SIGN_COMMAND} $<TARGET_FILE:wizard> ${SIGNED_WIZARD} "Wrenbarrow v0.27.0 upgrade wizard"
    DEPENDS wizard ${WIZARD_SIGN_SCRIPT}
    COMMENT "Signing the wizard"
    VERBATIM)
  add_custom_target(wizard_signed ALL DEPENDS ${SIGNED_WIZARD})
endif()
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/main/wizard.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/src/main/wizard.manifest")

include(cmake/payload.cmake)
embed_payload_archive(wizard)
use_logo_icon(wizard ${CMAKE_SOURCE_DIR}/src/main/wizard.rc)

# Test programs that run inside the Wine prefix beside the wizard.
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/wine/programs/CMakeLists.txt)
  add_subdirectory(tests/wine/programs)
endif()
