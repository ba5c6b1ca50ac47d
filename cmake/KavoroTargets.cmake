# The system's own texts are GBK bytes at run time while the sources are
# UTF-8: let the compiler convert narrow string literals. GB18030 gives the
# same bytes as GBK for every character GBK holds, and unlike GBK it can
# encode the few non-GBK characters in standard headers (<chrono>'s micro
# sign). Targets that hand literals to the toolkit (which wants UTF-8) must
# not use this.
function(kavoro_gbk_literals target)
  target_compile_options(${target} PRIVATE -fexec-charset=GB18030)
endfunction()

# Where tests are built and how their cases are found. On Windows they lie
# beside the network module (a DLL is looked for beside the .exe), have a
# main of their own (tests/windows/), and are listed under Wine when ctest
# runs rather than during the build, whose first use of Wine makes its prefix.
if(WIN32)
  set(KAVORO_TEST_DIR ${CMAKE_BINARY_DIR}/bin)
  set(KAVORO_TEST_MAIN kavoro_windows_test_main)
  set(KAVORO_TEST_DISCOVERY DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 180)
else()
  set(KAVORO_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
  set(KAVORO_TEST_MAIN GTest::gtest_main)
  set(KAVORO_TEST_DISCOVERY DISCOVERY_TIMEOUT 60)
endif()

# A GoogleTest executable whose cases become ctest tests. RESOURCE_LOCK
# names something that its cases must not use at once; LABELS select groups
# of tests (ctest -L).
function(kavoro_add_test name)
  cmake_parse_arguments(ARG "GBK" "RESOURCE_LOCK" "SOURCES;LIBRARIES;ENVIRONMENT;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest ${KAVORO_TEST_MAIN})
  if(ARG_GBK)
    kavoro_gbk_literals(${name})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KAVORO_TEST_DIR})
  # Only what is given: an empty ENVIRONMENT would take the next property's
  # name for its value.
  set(properties)
  if(ARG_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} ${KAVORO_TEST_DISCOVERY} PROPERTIES ${properties})
endfunction()
