# Profile-guided optimization of the translator (relsql_core), with GCC.
#
# An instrumented relsql is built in a build of its own (profile/build below
# this one) and translates bench/gen's corpora (train.cmake); relsql_core is
# then compiled with the counts that run leaves in profile/data. GCC finds a
# count file by its object's path below the build directory
# (-fprofile-prefix-path), which is the same in both builds. Every build
# brings the instrumented relsql up to date; when it changed, it is run
# again and relsql_core is compiled again. Code the run never reaches is
# optimized as without a profile (-fprofile-partial-training), not for size.
find_package(Python3 COMPONENTS Interpreter)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT Python3_FOUND)
  message(STATUS "profile-guided optimization needs GCC and Python 3 (for bench/gen): built without it")
  return()
endif()

include(ExternalProject)
set(PROFILE_DIR ${CMAKE_BINARY_DIR}/profile)
set(PROFILE_DATA ${PROFILE_DIR}/data)
set(INSTRUMENTED_RELSQL ${PROFILE_DIR}/build/relsql)

# The instrumented build compiles with this build's flags: GCC refuses a
# profile made from code that was optimized differently.
string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
ExternalProject_Add(instrumented_relsql
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${PROFILE_DIR}/build
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
             -DRELSQL_TESTS=OFF -DRELSQL_PROFILE_GUIDED=OFF
             "-DCMAKE_CXX_FLAGS_${config}=${CMAKE_CXX_FLAGS_${config}}"
             "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS} -fprofile-generate=${PROFILE_DATA} -fprofile-update=single -fprofile-prefix-path=${PROFILE_DIR}/build"
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${INSTRUMENTED_RELSQL}
  INSTALL_COMMAND "")

add_custom_command(
  OUTPUT ${PROFILE_DIR}/trained
  COMMAND ${CMAKE_COMMAND} -DRELSQL=${INSTRUMENTED_RELSQL} -DPYTHON=${Python3_EXECUTABLE}
          -DGEN=${CMAKE_SOURCE_DIR}/bench/gen -DDATA=${PROFILE_DATA} -DWORK=${PROFILE_DIR}
          -P ${CMAKE_CURRENT_LIST_DIR}/train.cmake
  DEPENDS instrumented_relsql ${INSTRUMENTED_RELSQL} ${CMAKE_CURRENT_LIST_DIR}/train.cmake ${CMAKE_SOURCE_DIR}/bench/gen
  COMMENT "profile: the instrumented relsql translates bench/gen's corpora")
add_custom_target(profile DEPENDS ${PROFILE_DIR}/trained)

add_dependencies(relsql_core profile)
target_compile_options(relsql_core PRIVATE -fprofile-use=${PROFILE_DATA} -fprofile-partial-training
                       -fprofile-prefix-path=${CMAKE_BINARY_DIR})
# With the counts, GCC on x86 expands the copies and fills of hot code
# inline as string instructions (rep movs, rep stos), which are slow to
# start; the translator's copies are mostly a few bytes to a few dozen,
# which the C library's memcpy and memset do faster.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-mstringop-strategy=libcall HAVE_STRINGOP_STRATEGY)
if(HAVE_STRINGOP_STRATEGY)
  target_compile_options(relsql_core PRIVATE -mstringop-strategy=libcall)
endif()
get_target_property(core_sources relsql_core SOURCES)
set_source_files_properties(${core_sources}
                            PROPERTIES OBJECT_DEPENDS ${PROFILE_DIR}/trained)
