# Project helpers: one call per library, test or program.

# The project's own code compiles without warnings; scripts/test.sh (and so CI) builds with
# QUILL_WERROR=ON so that a new warning fails the build.
option(QUILL_WERROR "Treat warnings in the project's own code as errors" OFF)
function(quill_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-trigraphs)
  if(QUILL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# quill_add_library(NAME SOURCES ... [PUBLIC_DEPS ...] [DEPS ...]) -> static library quill_NAME.
# PUBLIC_DEPS are what the library's own headers include; DEPS serve its sources only.
function(quill_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(quill_${name} STATIC ${A_SOURCES})
  target_include_directories(quill_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(quill_${name} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_DEPS})
  quill_warnings(quill_${name})
endfunction()

# quill_add_test(NAME SOURCES ... [DEPS ...] [QT_MAIN]) -> GoogleTest executable, each case a
# CTest test. QT_MAIN runs the cases inside a QApplication (offscreen platform). Each case is
# labelled with its folder under tests/ (ctest -L import), and the target tests_<folder>
# builds every test of the folder (see tests/CMakeLists.txt).
function(quill_add_test name)
  cmake_parse_arguments(A "QT_MAIN" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(A_QT_MAIN)
    target_link_libraries(${name} PRIVATE quill_test_qt_main)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS} quill_test_support GTest::gtest GTest::gmock)
  quill_warnings(${name})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set_property(GLOBAL APPEND PROPERTY QUILL_TESTS_${folder} ${name})
  # Dates on screen follow the locale: every test sees the same one. One variable only: the
  # discovered tests' properties are a list themselves, and a list value loses all but its
  # first item. The tests' folders are compiled in (support/test_paths.cpp) and the Qt tests
  # choose the offscreen platform themselves (support/qt_test_main.cpp).
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8"
      LABELS ${folder}
    TIMEOUT 300)
endfunction()
