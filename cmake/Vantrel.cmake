# ctest stops a test program that runs longer (under the sanitizers, on a
# two-core machine).
set(VANTREL_TEST_PROGRAM_TIMEOUT 600 CACHE STRING "Seconds one test program may run")
# The order ctest runs each program's tests in; the presets give each build its own.

# Precompiled headers: the heavy system headers most files of a kind include,
# compiled once per build by a target of their own and reused by every target
# of that kind (model libraries, test programs, UI test programs, ui
# libraries). Only system headers, so the precompiled header is the same in
# every clone and ccache hits across folders.
option(VANTREL_PCH "Precompile the GoogleTest, Qt and standard headers" ON)
set(VANTREL_PCH_STD <algorithm> <cmath> <cstdint> <cstring> <filesystem> <functional> <map> <memory>
  <optional> <string> <string_view> <vector>)
set(VANTREL_PCH_QT <QAction> <QApplication> <QDialog> <QDialogButtonBox> <QHBoxLayout> <QImage>
  <QKeyEvent> <QLabel> <QLineEdit> <QMdiArea> <QMdiSubWindow> <QMenu> <QMenuBar> <QPainter>
  <QPointer> <QPushButton> <QStatusBar> <QTimer> <QToolBar> <QVBoxLayout> <QWidget>)
set(VANTREL_PCH_GTEST <gtest/gtest.h>)
# Thread support is one of the options a header is made with, and clang refuses a
# header made without -pthread in a compile with it. Some packages' flags bring
# -pthread (libsecret's, to ftp and everything that links it), so every header and
# every user is compiled with it; the program runs threads throughout anyway.
set(VANTREL_PCH_THREADS -pthread)

# Most of a test file's compile time is optimising its expanded assertions, so test
# code is compiled at -O0 (with gcc a sixth less than -O1, which was a third less than
# -O2), while the code under test keeps the build's own level. The test precompiled
# headers take the same flag: gcc refuses a header made with another.
set(VANTREL_TEST_OPT -O0)

# Test files are compiled in batches of this many (0: one by one): most of a test
# file's time is spent on the headers it shares with its neighbours, so a cold build
# of the tests takes about a third as long. Helpers in a test file's anonymous
# namespace therefore need names of their own across its folder.
set(VANTREL_UNITY_TESTS 8 CACHE STRING "Test files compiled together in one batch (0: each alone)")

# Under the sanitizers the optimiser works on instrumented code and takes most of a
# file's compile time (twice as long at -O1 as at -O0). The windows, the documents
# and the shell spend little of the tests' time, so there they compile at -O0: a
# sixth less CPU for the whole sanitizer build, a tenth more for its tests. The
# kernels, signals, line scans and devices keep -O1.
set(VANTREL_SANITIZE_UNOPTIMISED "_ui$|^framework_qt$|^ipc_qt$|^shell$|^imagedoc$|^video$|^charts$")

# vantrel_pch(<target> <kind>)
# <target> reuses the precompiled header of <kind>: std, qt, test or qttest.
function(vantrel_pch target kind)
  if(NOT VANTREL_PCH)
    return()
  endif()
  # A header is valid only for users optimised as it was made (test code is -O0 anyway).
  get_target_property(opts ${target} COMPILE_OPTIONS)
  set(level "")
  if(opts AND "-O0" IN_LIST opts AND NOT kind MATCHES "test")
    set(level -O0)
  endif()
  set(owner vantrel_pch_${kind}${level})
  if(NOT TARGET ${owner})
    set(empty ${CMAKE_BINARY_DIR}/vantrel_pch.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "")
    endif()
    # The owner links what its users link, so the compiler flags match and the
    # precompiled header is valid for them.
    add_library(${owner} OBJECT ${empty})
    target_compile_options(${owner} PRIVATE ${VANTREL_PCH_THREADS} ${level})
    set(headers ${VANTREL_PCH_STD})
    if(kind MATCHES "qt")
      target_link_libraries(${owner} PRIVATE Qt6::Widgets Qt6::PrintSupport Qt6::Network)
      list(APPEND headers ${VANTREL_PCH_QT})
    endif()
    if(kind STREQUAL "std" AND VANTREL_FUZZ)
      target_compile_options(${owner} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    if(kind MATCHES "test")
      target_compile_options(${owner} PRIVATE ${VANTREL_TEST_OPT})
      target_link_libraries(${owner} PRIVATE GTest::gtest)
      list(APPEND headers ${VANTREL_PCH_GTEST})
    endif()
    target_precompile_headers(${owner} PRIVATE ${headers})
    if(VANTREL_PCH_LAUNCHER)
      set_target_properties(${owner} PROPERTIES CXX_COMPILER_LAUNCHER "${VANTREL_PCH_LAUNCHER}")
    endif()
  endif()
  target_compile_options(${target} PRIVATE ${VANTREL_PCH_THREADS})
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

# vantrel_library(<name> <dir> RANK <n> [QT] [DEPS ...] [ALLOW ...] [DRIVEN_BY ...])
# One static library from the sources of one folder (not its subfolders).
# Model libraries never link Qt; QT marks a ui library. RANK is the library's floor,
# ALLOW names the DEPS that may stand on its floor or above, and DRIVEN_BY marks a device
# library with the model libraries that may use it: scripts/check-layers reads them, the
# build needs none.
function(vantrel_library name dir)
  cmake_parse_arguments(ARG "QT" "RANK" "DEPS;ALLOW;DRIVEN_BY" ${ARGN})
  if(NOT DEFINED ARG_RANK)
    message(FATAL_ERROR "vantrel_library(${name}): no RANK")
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(VANTREL_SANITIZE AND name MATCHES ${VANTREL_SANITIZE_UNOPTIMISED})
    target_compile_options(${name} PRIVATE -O0)
  endif()
  # A library's state reset (in its <Name>State.cpp) registers itself from a file nothing
  # calls, which a static library would leave out: every program that links the library
  # keeps it.
  foreach(src ${srcs})
    if(src MATCHES "State\\.cpp$")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
      file(STRINGS ${src} registers REGEX "^VANTREL_STATE_RESET\\(${name},")
      if(registers)
        target_link_options(${name} INTERFACE "LINKER:--undefined=vantrelStateReset_${name}")
      endif()
    endif()
  endforeach()
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PUBLIC Qt6::Widgets Qt6::PrintSupport Qt6::Network)
    vantrel_pch(${name} qt)
  else()
    if(VANTREL_FUZZ)
      # Coverage of the model code guides the fuzzers, not only of the targets.
      target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    vantrel_pch(${name} std)
  endif()
endfunction()

# vantrel_tests(<name> <dir> [UI] [DEPS ...] [SPLIT <suffix> <filter> [<sanitized filter>]])
# One GoogleTest program from the test sources of one folder; UI tests run offscreen.
# SPLIT runs the tests <filter> names as a test of their own, <name>_<suffix>, beside the
# rest, and under the sanitizers only those <sanitized filter> names when it is given.
function(vantrel_tests name dir)
  cmake_parse_arguments(ARG "UI" "" "DEPS;SPLIT" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${VANTREL_TEST_OPT})
  if(VANTREL_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VANTREL_UNITY_TESTS})
  endif()
  # testsupport holds main, which resets the program's state before every test.
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} testsupport)
  # The folders differ from clone to clone: only the files that name them get
  # them, so ccache hits the others in a clone elsewhere.
  foreach(src ${srcs})
    file(STRINGS ${src} uses REGEX "VANTREL_(TEST_DATA|RES_DIR)")
    if(uses)
      set_property(SOURCE ${src} APPEND PROPERTY COMPILE_DEFINITIONS
        VANTREL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data" VANTREL_RES_DIR="${PROJECT_SOURCE_DIR}/res")
    endif()
  endforeach()
  if(ARG_UI)
    set(label ui)
    set(env QT_QPA_PLATFORM=offscreen)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    vantrel_pch(${name} qttest)
  else()
    set(label model)
    set(env "")
    vantrel_pch(${name} test)
  endif()
  # Each program runs once as a whole: a process per test cost ten times the
  # tests' own time, and a whole run also shows tests that leave state behind.
  # The output names any failing test; --gtest_filter runs one alone.
  if(VANTREL_SANITIZE)
    # What Qt and the libraries under it keep until exit is not a leak of ours.
    list(APPEND env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=print_stacktrace=1")
  endif()
  # Shuffled, so no test relies on what an earlier one left. The order's seed comes from
  # GTEST_RANDOM_SEED when set (scripts/test sets one per build) and from the clock
  # otherwise; the output names it, and --gtest_random_seed=<seed> repeats the order.
  set(runs ${name})
  if(ARG_SPLIT)
    list(GET ARG_SPLIT 0 suffix)
    list(GET ARG_SPLIT 1 filter)
    set(part ${filter})
    list(LENGTH ARG_SPLIT given)
    if(VANTREL_SANITIZE AND given GREATER 2)
      list(GET ARG_SPLIT 2 part)
    endif()
    add_test(NAME ${name} COMMAND ${name} --gtest_shuffle --gtest_filter=-${filter})
    add_test(NAME ${name}_${suffix} COMMAND ${name} --gtest_shuffle --gtest_filter=${part})
    list(APPEND runs ${name}_${suffix})
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_shuffle)
  endif()
  set_tests_properties(${runs} PROPERTIES LABELS ${label} ENVIRONMENT "${env}"
    TIMEOUT ${VANTREL_TEST_PROGRAM_TIMEOUT})
endfunction()
