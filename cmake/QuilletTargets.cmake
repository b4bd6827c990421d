# Helpers shared by every subsystem folder.
include(GoogleTest)

set(QUILLET_XVFB_RUN ${CMAKE_SOURCE_DIR}/scripts/xvfb-test)

# quillet_gui_test_limit(<test> <seconds>): a test run through QUILLET_XVFB_RUN
# carries the label "gui" and its time limit, which the script learns too
# (QUILLET_TEST_TIMEOUT), to print a hanging program's stacks before it.
function(quillet_gui_test_limit test seconds)
  set_tests_properties(${test} PROPERTIES LABELS gui TIMEOUT ${seconds} ENVIRONMENT QUILLET_TEST_TIMEOUT=${seconds})
endfunction()

# quillet_qt_pch(<target>): precompiled Qt headers for a Qt-using target.
function(quillet_qt_pch target)
  target_precompile_headers(${target} PRIVATE
    <QtCore/QObject> <QtCore/QString> <QtCore/QByteArray> <QtCore/QList>
    <QtCore/QHash> <QtCore/QVariant> <QtCore/QJsonObject> <QtCore/QJsonArray>
    <QtGui/QImage> <QtGui/QPainter>)
endfunction()

# quillet_test(<name> SOURCES ... LIBS ... [GUI | OFFSCREEN] [TIMEOUT s] [PREFIX p] [ENVIRONMENT k=v ...])
# A GoogleTest executable. Tests of a GUI target need an X server: they run under
# their own through scripts/xvfb-test and carry the label "gui". OFFSCREEN tests
# need none: they run on Qt's offscreen platform and the platform layer's Null back
# end, which never connects to a display whatever DISPLAY says, and carry the label
# "offscreen". PREFIX tells apart the cases of a second build of the same tests.
function(quillet_test name)
  cmake_parse_arguments(T "GUI;OFFSCREEN" "TIMEOUT;PREFIX" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  # Test code compiles at -O1, about half the time of -O2; the code under test
  # keeps its own optimisation in the libraries the test links.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
  # A precompiled header pays for itself from four sources on.
  list(LENGTH T_SOURCES source_count)
  if(source_count GREATER_EQUAL 4)
    target_precompile_headers(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/precompiled_test_headers.h)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # A GUI test runs its whole program as one case: five minutes on a loaded
  # two-core machine.
  if(NOT T_TIMEOUT AND T_GUI)
    set(T_TIMEOUT 300)
  elseif(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(env QUILLET_BIN_DIR=${CMAKE_BINARY_DIR}/bin QUILLET_SOURCE_DIR=${CMAKE_SOURCE_DIR} ${T_ENVIRONMENT})
  set(labels)
  if(T_OFFSCREEN)
    list(APPEND env QT_QPA_PLATFORM=offscreen QX_PLATFORM_BACKEND=null)
    set(labels LABELS offscreen)
  endif()
  if(T_GUI)
    add_test(NAME ${name} COMMAND /usr/bin/env ${env} ${QUILLET_XVFB_RUN} $<TARGET_FILE:${name}>)
    quillet_gui_test_limit(${name} ${T_TIMEOUT})
  else()
    # The environment travels as a launcher, so discovery and every case see it.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${env}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES TEST_PREFIX "${T_PREFIX}"
      PROPERTIES TIMEOUT ${T_TIMEOUT} ${labels})
  endif()
endfunction()

# quillet_fit_runs(<gui test> [DESKTOPS d ...] [TIMEOUT s] [ENVIRONMENT k=v ...])
# The GUI test again on other desktops, each its own CTest case named
# <test>_<desktop>: "openbox_125" (openbox at 1.25×), "composited" (openbox with
# xcompmgr at 1×) and "composited_150" (with xcompmgr at 1.5×) unless DESKTOPS
# names others ("openbox_150", "composited_125" complete the set). The test
# reads them through qx::testsupport::FitDesktop.
function(quillet_fit_runs name)
  cmake_parse_arguments(F "" "TIMEOUT" "DESKTOPS;ENVIRONMENT" ${ARGN})
  if(NOT F_DESKTOPS)
    set(F_DESKTOPS openbox_125 composited composited_150)
  endif()
  if(NOT F_TIMEOUT)
    set(F_TIMEOUT 300)
  endif()
  foreach(desktop IN LISTS F_DESKTOPS)
    if(desktop STREQUAL "openbox_125")
      set(fit QUILLET_FIT_DESKTOP=openbox QUILLET_FIT_SCALE=1.25)
    elseif(desktop STREQUAL "openbox_150")
      set(fit QUILLET_FIT_DESKTOP=openbox QUILLET_FIT_SCALE=1.5)
    elseif(desktop STREQUAL "composited")
      set(fit QUILLET_FIT_DESKTOP=composited)
    elseif(desktop STREQUAL "composited_125")
      set(fit QUILLET_FIT_DESKTOP=composited QUILLET_FIT_SCALE=1.25)
    elseif(desktop STREQUAL "composited_150")
      set(fit QUILLET_FIT_DESKTOP=composited QUILLET_FIT_SCALE=1.5)
    else()
      message(FATAL_ERROR "quillet_fit_runs: no desktop named ${desktop}")
    endif()
    add_test(NAME ${name}_${desktop} COMMAND /usr/bin/env QUILLET_BIN_DIR=${CMAKE_BINARY_DIR}/bin
      QUILLET_SOURCE_DIR=${CMAKE_SOURCE_DIR} ${fit} ${F_ENVIRONMENT} ${QUILLET_XVFB_RUN} $<TARGET_FILE:${name}>)
    quillet_gui_test_limit(${name}_${desktop} ${F_TIMEOUT})
  endforeach()
endfunction()
