# GoogleTest for both builds: Debian's packaged library natively, and the same sources
# (/usr/src/googletest) compiled with the cross compiler for Windows.
if(NOT ARKWELL_TESTS)
  return()
endif()

if(CMAKE_CROSSCOMPILING)
  set(ARKWELL_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
  if(NOT EXISTS ${ARKWELL_GTEST_SRC}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${ARKWELL_GTEST_SRC}: run scripts/install-deps.sh")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(${ARKWELL_GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set(ARKWELL_GTEST_LIBS gtest_main gmock)
else()
  find_package(GTest REQUIRED)
  set(ARKWELL_GTEST_LIBS GTest::gtest_main GTest::gmock)
endif()

# arkwell_add_test(<name> SOURCES ... LIBS ... [LABELS ...]): one GoogleTest binary, registered
# with CTest, labelled "quick" unless LABELS says otherwise (and "wine" in cross builds, which run
# it through CMAKE_CROSSCOMPILING_EMULATOR).
function(arkwell_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS quick)
  endif()
  if(CMAKE_CROSSCOMPILING)
    list(APPEND T_LABELS wine)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} arkwell_test_support ${ARKWELL_GTEST_LIBS})
  target_compile_definitions(${name} PRIVATE
    ARKWELL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    ARKWELL_PEER_CORPUS="${PROJECT_SOURCE_DIR}/../shared/peer-corpus")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900 LABELS "${T_LABELS}")
endfunction()
