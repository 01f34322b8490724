# The compressors behind a turn's animation files: zlib's deflate (PNG) and
# giflib's LZW encoder (GIF), as the targets ZLIB::ZLIB and GIF::GIF.
#
# Natively they are the system's (Debian: zlib1g-dev, libgif-dev). The page
# must write the very same bytes, so the WebAssembly build compiles the same
# libraries from Debian's source packages of the versions installed here:
# scripts/web fetches and unpacks them (web_codec_sources in scripts/deps.sh)
# and passes their folder as GRAPH3D_CODEC_SOURCES.
if(NOT EMSCRIPTEN)
  find_package(ZLIB REQUIRED)
  find_package(GIF REQUIRED)
  return()
endif()

set(GRAPH3D_CODEC_SOURCES "" CACHE PATH
    "Folder holding Debian's zlib and giflib sources, unpacked (scripts/deps.sh: web_codec_sources)")
set(GRAPH3D_ZLIB_SOURCE_DIR ${GRAPH3D_CODEC_SOURCES}/zlib-1.2.13)
set(GRAPH3D_GIFLIB_SOURCE_DIR ${GRAPH3D_CODEC_SOURCES}/giflib-5.2.1)
foreach(required ${GRAPH3D_ZLIB_SOURCE_DIR}/zlib.h ${GRAPH3D_GIFLIB_SOURCE_DIR}/gif_lib.h)
  if(NOT GRAPH3D_CODEC_SOURCES OR NOT EXISTS ${required})
    message(FATAL_ERROR "graph3d: the WebAssembly build compiles zlib 1.2.13 and giflib 5.2.1 from Debian's "
                        "sources, and GRAPH3D_CODEC_SOURCES ('${GRAPH3D_CODEC_SOURCES}') has no ${required}. "
                        "scripts/web fetches them (web_codec_sources in scripts/deps.sh).")
  endif()
endforeach()
# Which Debian versions they are (web_codec_sources writes it beside them).
foreach(dir ${GRAPH3D_ZLIB_SOURCE_DIR} ${GRAPH3D_GIFLIB_SOURCE_DIR})
  get_filename_component(name ${dir} NAME)
  if(EXISTS ${dir}/.debian-version)
    file(STRINGS ${dir}/.debian-version version LIMIT_COUNT 1)
    message(STATUS "graph3d: ${name} from Debian's source ${version}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dir}/.debian-version)
  else()
    message(STATUS "graph3d: ${name} from ${dir} (no Debian version recorded)")
  endif()
endforeach()

enable_language(C)

# zlib's library without its gz* file functions (the files are written whole by
# the program itself). zconf.h as distributed: no configure step, nothing defined.
set(zlib_files adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil)
list(TRANSFORM zlib_files PREPEND ${GRAPH3D_ZLIB_SOURCE_DIR}/)
list(TRANSFORM zlib_files APPEND .c)
add_library(graph3d_zlib STATIC ${zlib_files})
target_include_directories(graph3d_zlib SYSTEM PUBLIC ${GRAPH3D_ZLIB_SOURCE_DIR})
# Others' code: their warnings are not this project's to fix.
target_compile_options(graph3d_zlib PRIVATE -w)
add_library(ZLIB::ZLIB ALIAS graph3d_zlib)

# libgif as Debian builds it (its Makefile's SOURCES with Debian's patch moving
# quantize.c into the library), in the C its Makefile asks for.
set(giflib_files dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize)
list(TRANSFORM giflib_files PREPEND ${GRAPH3D_GIFLIB_SOURCE_DIR}/)
list(TRANSFORM giflib_files APPEND .c)
add_library(graph3d_giflib STATIC ${giflib_files})
set_target_properties(graph3d_giflib PROPERTIES C_STANDARD 99 C_EXTENSIONS ON)
target_include_directories(graph3d_giflib SYSTEM PUBLIC ${GRAPH3D_GIFLIB_SOURCE_DIR})
target_compile_options(graph3d_giflib PRIVATE -w)
add_library(GIF::GIF ALIAS graph3d_giflib)
