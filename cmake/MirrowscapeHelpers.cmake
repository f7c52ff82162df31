# Adds every direct sub-folder of the current folder that holds a CMakeLists.txt,
# in name order, so a new subsystem folder needs no edit of its parent.
macro(mw_add_all_subdirectories)
  file(GLOB _mw_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _mw_children)
  foreach(_mw_child IN LISTS _mw_children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_mw_child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_mw_child}/CMakeLists.txt)
      add_subdirectory(${_mw_child})
    endif()
  endforeach()
endmacro()

set(MW_ISOLATE_SCRIPT ${CMAKE_SOURCE_DIR}/tests/support/isolate.sh)
# Runs a test on a private X server of a given screen size whose display
# number the server picks (tests running at once never share a display):
#   COMMAND ${MW_XVFB_SCRIPT} 1600x1000x24 ${MW_ISOLATE_SCRIPT} <program>
# Only where Xvfb is installed (MW_XVFB).
find_program(MW_XVFB Xvfb)
set(MW_XVFB_SCRIPT ${CMAKE_SOURCE_DIR}/tests/support/with-xvfb.sh)

# mw_add_qtest(<name> LABEL <subsystem> SOURCES <files...> LIBS <targets...>
#              [ENV <VAR=value>...] [TIMEOUT <seconds>])
# A QtTest executable run by CTest with a private HOME and XDG folders, the
# offscreen platform and a fixed time zone and locale (tests may override both).
function(mw_add_qtest name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "mw_add_qtest(${name}): LABEL is required")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test mw_testsupport ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${MW_ISOLATE_SCRIPT} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES
    LABELS ${T_LABEL}
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC;LC_ALL=C.UTF-8;MW_SOURCE_DIR=${CMAKE_SOURCE_DIR};MW_BINARY_DIR=${CMAKE_BINARY_DIR};${T_ENV}")
  cmake_language(DEFER GET_CALL_IDS _deferred)
  if(NOT "mw_finish_folder_tests" IN_LIST _deferred)
    cmake_language(DEFER ID mw_finish_folder_tests CALL mw_finish_folder_tests)
  endif()
endfunction()

# At the end of a folder that adds a QtTest program, every test of the folder
# (those added with add_test too) gets:
# - under MW_SANITIZE, the sanitizer options and a time limit
#   MW_SANITIZE_TIMEOUT_FACTOR times as long (ctest's own default for a test
#   without one). A report aborts the process that makes it, and is written
#   to a file in MW_SANITIZE_REPORT_DIR, whichever process (a test, a program
#   it starts) made it; scripts/sanitize-tests.sh lists those files.
# - a bound for QtTest's function watchdog (QTEST_FUNCTION_TIMEOUT) taken
#   from the test's own limit. The watchdog keeps the deadline of an earlier
#   test function, or data row, whenever its thread misses the short moment
#   between two of them, as it mostly does: it bounds the time since some
#   earlier function began, and with its default of 5 minutes it ends a
#   program that runs longer in whatever function runs then. With 95 % of
#   the test's limit it never ends a program that CTest lets run, and a hung
#   one still prints its stack before CTest ends it.
set(MW_SANITIZE_REPORT_DIR ${CMAKE_BINARY_DIR}/sanitizer-reports)
set(MW_SANITIZE_ENV
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:log_path=${MW_SANITIZE_REPORT_DIR}/report"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=${MW_SANITIZE_REPORT_DIR}/report"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan-qt.supp:print_suppressions=0")
function(mw_finish_folder_tests)
  if(MW_SANITIZE)
    file(MAKE_DIRECTORY ${MW_SANITIZE_REPORT_DIR})
  endif()
  get_property(_tests DIRECTORY PROPERTY TESTS)
  foreach(_test IN LISTS _tests)
    get_test_property(${_test} TIMEOUT _timeout)
    if(NOT _timeout)
      set(_timeout 1500)
    endif()
    if(MW_SANITIZE)
      math(EXPR _timeout "${_timeout} * ${MW_SANITIZE_TIMEOUT_FACTOR}")
      set_tests_properties(${_test} PROPERTIES TIMEOUT ${_timeout})
      set_property(TEST ${_test} APPEND PROPERTY ENVIRONMENT ${MW_SANITIZE_ENV})
    endif()
    math(EXPR _watchdog_ms "${_timeout} * 950")
    set_property(TEST ${_test} APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=${_watchdog_ms}")
  endforeach()
endfunction()

# mw_add_benchmark(<name> SOURCES <files...> LIBS <targets...>): a Google Benchmark program.
function(mw_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${B_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# Qt's moc step of a target reruns when one of the files it read changes, but
# not when a globbed folder gains a header: the new file is only in the
# target's source list. Each such target gets one more header, generated
# beside its build files, that names its sources; it is rewritten only when
# that list changes, and as a header of the target it is among the files the
# moc step reads. So a new Q_OBJECT header is moc'd, and a build with nothing
# changed has nothing to do.
function(mw_autogen_follows_sources dir)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target IN LISTS _targets)
    get_target_property(_automoc ${_target} AUTOMOC)
    get_target_property(_type ${_target} TYPE)
    if(_automoc AND NOT _type STREQUAL "INTERFACE_LIBRARY" AND NOT _type STREQUAL "UTILITY")
      get_target_property(_bin ${_target} BINARY_DIR)
      get_target_property(_sources ${_target} SOURCES)
      set(_list ${_bin}/CMakeFiles/${_target}_sources.h)
      string(REPLACE ";" "\n// " _text "// ${_sources}")
      file(CONFIGURE OUTPUT ${_list} CONTENT "// The sources of ${_target}, for its moc step.\n${_text}\n")
      target_sources(${_target} PRIVATE ${_list})
      set_source_files_properties(${_list} TARGET_DIRECTORY ${_target} PROPERTIES HEADER_FILE_ONLY TRUE)
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub IN LISTS _subdirs)
    mw_autogen_follows_sources(${_sub})
  endforeach()
endfunction()
