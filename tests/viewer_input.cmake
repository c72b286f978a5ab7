# The viewer's input: tour, mouse, wheel, keys, lighting presets, self-install.
orvanta_test(viewer_input_logic_test
    ${CMAKE_CURRENT_LIST_DIR}/viewer_input/tour_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewer_input/mouse_look_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewer_input/key_table_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewer_input/window_proc_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewer_input/screen_saver_copy_test.cpp
    LIBS orvanta_viewer)

# In this process, on a private X server: the shown viewer's lighting, keys, pointer and wheel.
orvanta_test(viewer_input_window_test
    ${CMAKE_CURRENT_LIST_DIR}/viewer_input/shown_viewer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewer_input/lighting_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewer_input/window_input_test.cpp
    LIBS orvanta_viewer)

# The built program under XTest.
orvanta_test(viewer_input_e2e_test
    ${CMAKE_CURRENT_LIST_DIR}/viewer_input/e2e_viewer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewer_input/e2e_test.cpp
    TIMEOUT 90)

# The orderly end by key, seen from inside the ending process (_exit wrapped to report first).
orvanta_test(viewer_input_end_test
    ${CMAKE_CURRENT_LIST_DIR}/viewer_input/end_test.cpp
    LIBS orvanta_viewer)
target_link_options(viewer_input_end_test PRIVATE -Wl,--wrap=_exit)

# The built program on desktops of two monitors (Xephyr with Xinerama, RandR monitors).
orvanta_test(viewer_input_monitors_test
    ${CMAKE_CURRENT_LIST_DIR}/viewer_input/e2e_viewer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewer_input/monitors_e2e_test.cpp
    TIMEOUT 120)
