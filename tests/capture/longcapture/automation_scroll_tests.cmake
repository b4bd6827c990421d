# The accessibility scroll method: its logic against a tree of the test's own, and the
# scroll bar of a page program of another process on a private accessibility bus.
quillet_test(longcapture_automation_test
  SOURCES automation_scroll_test.cpp
  LIBS quillet_longcapture
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_executable(accessible_page_window accessible_page_window.cpp synthetic_page.cpp)
target_link_libraries(accessible_page_window PRIVATE Qt6::Widgets)
set_target_properties(accessible_page_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
quillet_test(longcapture_automation_screen_test GUI TIMEOUT 240
  SOURCES automation_scroll_screen_test.cpp synthetic_page.cpp
  LIBS quillet_longcapture quillet_test_support
  ENVIRONMENT QUILLET_PAGE_WINDOW=$<TARGET_FILE:accessible_page_window>
              QX_PLATFORM_ROOT=${CMAKE_BINARY_DIR}/tests/longcapture-automation-platform)
add_dependencies(longcapture_automation_screen_test accessible_page_window)
