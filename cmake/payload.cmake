# The update payload and the logo. Tools of our own, built for the build
# machine, write the icon file and the archive in their one fixed form; the
# archive is linked into the program as `payloadArchive`. Fixed dates, a fixed
# entry order and no build paths make two builds give the same bytes.

enable_language(ASM)

set(PAYLOAD_SOURCE_DIR ${CMAKE_SOURCE_DIR}/src/payload)
set(PAYLOAD_BUILD_DIR ${CMAKE_BINARY_DIR}/payload)
set(PAYLOAD_TOOLS_DIR ${CMAKE_BINARY_DIR}/payload-tools)
file(MAKE_DIRECTORY ${PAYLOAD_BUILD_DIR} ${PAYLOAD_TOOLS_DIR})

# The tools run during the build, so they are compiled for this machine even
# when the product is cross-compiled.
if(CMAKE_CROSSCOMPILING)
  find_program(HOST_CXX NAMES c++ g++ clang++ REQUIRED)
else()
  set(HOST_CXX ${CMAKE_CXX_COMPILER})
endif()
foreach(tool make_ico make_archive)
  add_custom_command(OUTPUT ${PAYLOAD_TOOLS_DIR}/${tool}
    COMMAND ${HOST_CXX} -std=c++17 -O2 -Wall -Wextra -o ${PAYLOAD_TOOLS_DIR}/${tool}
            ${PAYLOAD_SOURCE_DIR}/tools/${tool}.cpp -lz
    DEPENDS ${PAYLOAD_SOURCE_DIR}/tools/${tool}.cpp ${PAYLOAD_SOURCE_DIR}/tools/tool_files.h
    COMMENT "Building the payload tool ${tool}"
    VERBATIM)
endforeach()

# The logo in seven sizes; the smallest from its pixel-aligned variant, which
# stays sharp where the full drawing would blur.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(CWEBP cwebp REQUIRED)
set(LOGO_PNGS)
foreach(size 16 24 32 48 64 128 256)
  if(size LESS 24)
    set(drawing ${PAYLOAD_SOURCE_DIR}/logo-small.svg)
  else()
    set(drawing ${PAYLOAD_SOURCE_DIR}/logo.svg)
  endif()
  add_custom_command(OUTPUT ${PAYLOAD_BUILD_DIR}/logo-${size}.png
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --format png
            --output ${PAYLOAD_BUILD_DIR}/logo-${size}.png ${drawing}
    DEPENDS ${drawing}
    VERBATIM)
  list(APPEND LOGO_PNGS ${PAYLOAD_BUILD_DIR}/logo-${size}.png)
endforeach()
add_custom_command(OUTPUT ${PAYLOAD_BUILD_DIR}/logo.ico
  COMMAND ${PAYLOAD_TOOLS_DIR}/make_ico ${PAYLOAD_BUILD_DIR}/logo.ico ${LOGO_PNGS}
  DEPENDS ${PAYLOAD_TOOLS_DIR}/make_ico ${LOGO_PNGS}
  VERBATIM)
add_custom_command(OUTPUT ${PAYLOAD_BUILD_DIR}/tray.png
  COMMAND ${CMAKE_COMMAND} -E copy ${PAYLOAD_BUILD_DIR}/logo-32.png ${PAYLOAD_BUILD_DIR}/tray.png
  DEPENDS ${PAYLOAD_BUILD_DIR}/logo-32.png
  VERBATIM)
add_custom_command(OUTPUT ${PAYLOAD_BUILD_DIR}/logo.webp
  COMMAND ${CWEBP} -quiet -lossless -z 9 ${PAYLOAD_BUILD_DIR}/logo-64.png -o ${PAYLOAD_BUILD_DIR}/logo.webp
  DEPENDS ${PAYLOAD_BUILD_DIR}/logo-64.png
  VERBATIM)

# Windows resource scripts name the built icon as "logo.ico".
function(use_logo_icon target rc_file)
  target_include_directories(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${PAYLOAD_BUILD_DIR}>)
  set_property(SOURCE ${rc_file} APPEND PROPERTY OBJECT_DEPENDS ${PAYLOAD_BUILD_DIR}/logo.ico)
endfunction()

# firewall.exe is a Windows program; a build for this machine takes it from
# WIZARD_FIREWALL_EXE or makes it with the cross toolchain in a tree of its own.
if(WIN32)
  add_executable(firewall ${PAYLOAD_SOURCE_DIR}/firewall/firewall_main.cpp
                          ${PAYLOAD_SOURCE_DIR}/firewall/firewall.rc)
  target_link_libraries(firewall PRIVATE wizard_core ole32)
  target_link_options(firewall PRIVATE ${WIZARD_LINK_OPTIONS})
  set_target_properties(firewall PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PAYLOAD_BUILD_DIR})
  use_logo_icon(firewall ${PAYLOAD_SOURCE_DIR}/firewall/firewall.rc)
  if(WIZARD_SIGN)
    # Signed before it goes into the archive: the app starts it elevated, and
    # the administrator prompt names the signer.
    set(FIREWALL_EXE ${PAYLOAD_BUILD_DIR}/signed/firewall.exe)
    add_custom_command(OUTPUT ${FIREWALL_EXE}
      COMMAND ${WIZARD_SIGN_COMMAND} $<TARGET_FILE:firewall> ${FIREWALL_EXE} "Wrenbarrow firewall rule"
      DEPENDS firewall ${WIZARD_SIGN_SCRIPT}
      COMMENT "Signing firewall.exe"
      VERBATIM)
    add_custom_target(firewall_signed DEPENDS ${FIREWALL_EXE})
    set(FIREWALL_TARGET firewall_signed)
  else()
    set(FIREWALL_EXE ${PAYLOAD_BUILD_DIR}/firewall.exe)
    set(FIREWALL_TARGET firewall)
  endif()
elseif(WIZARD_FIREWALL_EXE)
  # Already built by the Windows tree (scripts/build.sh builds that first).
  set(FIREWALL_EXE ${WIZARD_FIREWALL_EXE})
  set(FIREWALL_TARGET)
else()
  include(ExternalProject)
  set(FIREWALL_TREE ${CMAKE_BINARY_DIR}/payload-firewall)
  ExternalProject_Add(payload_firewall
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${FIREWALL_TREE}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64.cmake
               -DWIZARD_DIST_DIR=${FIREWALL_TREE}/dist
    # Its own make, not a child of ours: the outer jobserver is not handed down.
    BUILD_COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS
                  ${CMAKE_COMMAND} --build ${FIREWALL_TREE} --target firewall
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${FIREWALL_TREE}/payload/firewall.exe)
  set(FIREWALL_EXE ${FIREWALL_TREE}/payload/firewall.exe)
  set(FIREWALL_TARGET payload_firewall)
endif()

# The app's main.js, renderer.js, network.js and igd.js are bundled from their
# modules by the bundler that scripts/setup.sh installs from src/payload/tools' lockfile.
find_program(NODE_PROGRAM node REQUIRED)
set(APP_SOURCE_DIR ${PAYLOAD_SOURCE_DIR}/app)
file(GLOB_RECURSE APP_MODULES CONFIGURE_DEPENDS ${APP_SOURCE_DIR}/main/*.js ${APP_SOURCE_DIR}/window/*.js
     ${APP_SOURCE_DIR}/shared/*.js ${APP_SOURCE_DIR}/network/*.js ${APP_SOURCE_DIR}/igd/*.js)
set(APP_BUNDLES main.js renderer.js network.js igd.js)
list(TRANSFORM APP_BUNDLES PREPEND ${PAYLOAD_BUILD_DIR}/ OUTPUT_VARIABLE APP_BUNDLE_FILES)
add_custom_command(OUTPUT ${APP_BUNDLE_FILES}
  COMMAND ${NODE_PROGRAM} ${PAYLOAD_SOURCE_DIR}/tools/bundle_app.js ${PAYLOAD_BUILD_DIR}
  DEPENDS ${APP_MODULES} ${PAYLOAD_SOURCE_DIR}/tools/bundle_app.js ${PAYLOAD_SOURCE_DIR}/tools/package-lock.json
  COMMENT "Bundling the app's main.js, renderer.js, network.js and igd.js"
  VERBATIM)

# The archive, its entries in their fixed order. The application's own files
# come from src/payload/app; while some are still missing the archive is made
# without them, and the payload checks fail until all twelve are there.
file(GLOB PAYLOAD_APP_PRESENT CONFIGURE_DEPENDS ${PAYLOAD_SOURCE_DIR}/app/*)
set(PAYLOAD_INPUTS)
set(PAYLOAD_MISSING)
foreach(name domain.js firewall.exe igd.js index.html main.js network.js package.json
             renderer.js upnp-helper.js logo.ico logo.webp tray.png)
  if(name STREQUAL "firewall.exe")
    list(APPEND PAYLOAD_INPUTS ${FIREWALL_EXE})
  elseif(name MATCHES "^(logo\\.ico|logo\\.webp|tray\\.png)$" OR name IN_LIST APP_BUNDLES)
    list(APPEND PAYLOAD_INPUTS ${PAYLOAD_BUILD_DIR}/${name})
  elseif(EXISTS ${PAYLOAD_SOURCE_DIR}/app/${name})
    list(APPEND PAYLOAD_INPUTS ${PAYLOAD_SOURCE_DIR}/app/${name})
  else()
    list(APPEND PAYLOAD_MISSING ${name})
  endif()
endforeach()
if(PAYLOAD_MISSING)
  list(JOIN PAYLOAD_MISSING ", " missing_text)
  message(WARNING "INCOMPLETE PAYLOAD: src/payload/app lacks ${missing_text}. "
                  "The archive is built without these files and the wizard would refuse it.")
endif()
add_custom_command(OUTPUT ${PAYLOAD_BUILD_DIR}/payload.zip
  COMMAND ${PAYLOAD_TOOLS_DIR}/make_archive ${PAYLOAD_BUILD_DIR}/payload.zip ${PAYLOAD_INPUTS}
  DEPENDS ${PAYLOAD_TOOLS_DIR}/make_archive ${PAYLOAD_INPUTS} ${FIREWALL_TARGET}
  COMMENT "Writing the payload archive"
  VERBATIM)
add_custom_target(payload_archive DEPENDS ${PAYLOAD_BUILD_DIR}/payload.zip)

# Links the archive into the target as read-only data.
function(embed_payload_archive target)
  set(embedding ${PAYLOAD_SOURCE_DIR}/payload_archive.S)
  target_sources(${target} PRIVATE ${embedding})
  set_source_files_properties(${embedding} PROPERTIES
    COMPILE_DEFINITIONS "PAYLOAD_ARCHIVE_FILE=\"${PAYLOAD_BUILD_DIR}/payload.zip\""
    OBJECT_DEPENDS ${PAYLOAD_BUILD_DIR}/payload.zip)
  add_dependencies(${target} payload_archive)
endfunction()
