# vantrel_library(<name> <dir> [QT] [DEPS ...])
# One static library from the sources of one folder (not its subfolders).
# Model libraries never link Qt; QT marks a ui library.
function(vantrel_library name dir)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
  if(NOT srcs)
    # A library whose first file has not come yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PUBLIC Qt6::Widgets Qt6::PrintSupport Qt6::Network)
  endif()
endfunction()

# vantrel_tests(<name> <dir> [UI] [DEPS ...])
# One GoogleTest program from the test sources of one folder; UI tests run offscreen.
function(vantrel_tests name dir)
  cmake_parse_arguments(ARG "UI" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} testsupport GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE VANTREL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    VANTREL_RES_DIR="${PROJECT_SOURCE_DIR}/res")
  if(ARG_UI)
    set(label ui)
    set(env QT_QPA_PLATFORM=offscreen)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  else()
    set(label model)
    set(env "")
  endif()
  if(VANTREL_SANITIZE)
    # Under the sanitizers each process start costs most of a test's time, so the
    # program runs once; its output names any failing test.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${label} ENVIRONMENT "${env}")
  else()
    gtest_discover_tests(${name}
      TEST_PREFIX "${name}."
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS ${label} ENVIRONMENT "${env}")
  endif()
endfunction()
