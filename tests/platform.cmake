# The platform stand-in's window toolkit and system functions, on a private Xvfb each.
set(PLATFORM_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/platform)
pkg_check_modules(XFIXES REQUIRED IMPORTED_TARGET xfixes)

# Another client for the foreign-window tests.
add_executable(platform_foreign_window ${PLATFORM_TEST_DIR}/foreign_window.cpp)
orvanta_test_defaults(platform_foreign_window)
target_link_libraries(platform_foreign_window PRIVATE PkgConfig::X11)

orvanta_test(platform_toolkit_test ${PLATFORM_TEST_DIR}/toolkit_test.cpp
    LIBS orvanta_platform PkgConfig::XFIXES TIMEOUT 60)
orvanta_test(platform_foreign_test ${PLATFORM_TEST_DIR}/foreign_test.cpp
    LIBS orvanta_platform TIMEOUT 60)
target_compile_definitions(platform_foreign_test PRIVATE
    FOREIGN_WINDOW="$<TARGET_FILE:platform_foreign_window>")
add_dependencies(platform_foreign_test platform_foreign_window)
orvanta_test(platform_glx_test ${PLATFORM_TEST_DIR}/glx_test.cpp
    LIBS orvanta_platform TIMEOUT 60)
orvanta_test(platform_noglx_test ${PLATFORM_TEST_DIR}/noglx_test.cpp
    LIBS orvanta_platform TIMEOUT 60)
orvanta_test(platform_timer_test ${PLATFORM_TEST_DIR}/timer_test.cpp
    LIBS orvanta_platform TIMEOUT 60)
# One box in a program of its own, for the runs that end in it.
add_executable(platform_box_program ${PLATFORM_TEST_DIR}/box_program.cpp)
orvanta_test_defaults(platform_box_program)
target_link_libraries(platform_box_program PRIVATE orvanta_platform)
orvanta_test(platform_msgbox_test ${PLATFORM_TEST_DIR}/msgbox_test.cpp
    LIBS orvanta_platform PkgConfig::XFT TIMEOUT 60)
target_compile_definitions(platform_msgbox_test PRIVATE
    BOX_PROGRAM="$<TARGET_FILE:platform_box_program>")
add_dependencies(platform_msgbox_test platform_box_program)
orvanta_test(platform_window_test ${PLATFORM_TEST_DIR}/window_test.cpp
    LIBS orvanta_platform TIMEOUT 60)
orvanta_test(platform_monitors_test ${PLATFORM_TEST_DIR}/monitors_test.cpp
    LIBS orvanta_platform TIMEOUT 60)
orvanta_test(platform_screen_test ${PLATFORM_TEST_DIR}/screen_test.cpp
    LIBS orvanta_platform TIMEOUT 60)

# A close signal to a program whose main thread is held elsewhere.
add_executable(platform_held_program ${PLATFORM_TEST_DIR}/held_program.cpp)
orvanta_test_defaults(platform_held_program)
target_link_libraries(platform_held_program PRIVATE orvanta_platform)
orvanta_test(platform_close_signal_test ${PLATFORM_TEST_DIR}/close_signal_test.cpp
    LIBS orvanta_platform TIMEOUT 90)
target_compile_definitions(platform_close_signal_test PRIVATE
    HELD_PROGRAM="$<TARGET_FILE:platform_held_program>")
add_dependencies(platform_close_signal_test platform_held_program)
