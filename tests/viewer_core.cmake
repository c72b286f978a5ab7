# The viewer's core: OpenGL set-up, texture step, camera and redraw, sphere, window life cycle.
set(VIEWER_CORE_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/viewer_core)
orvanta_test(viewer_core_units
    ${VIEWER_CORE_TEST_DIR}/sphere_grid_test.cpp ${VIEWER_CORE_TEST_DIR}/bmp_reader_test.cpp
    ${VIEWER_CORE_TEST_DIR}/pixel_format_test.cpp
    LIBS orvanta_viewer)
orvanta_test(viewer_core_gl
    ${VIEWER_CORE_TEST_DIR}/setup_test.cpp ${VIEWER_CORE_TEST_DIR}/view_test.cpp
    LIBS orvanta_viewer TIMEOUT 120)
orvanta_test(viewer_core_end ${VIEWER_CORE_TEST_DIR}/end_test.cpp
    LIBS orvanta_viewer TIMEOUT 180)
# The built viewer with its temporary folder in hostile or unlucky places, and signals at start.
orvanta_test(viewer_core_private_folder ${VIEWER_CORE_TEST_DIR}/private_folder_test.cpp
    TIMEOUT 120)
# The built viewer ended by close signals where that used to fail: a large screen, closed
# standard descriptors, a server that stopped answering, signals blocked by the launcher.
add_executable(viewer_core_blocking_launcher ${VIEWER_CORE_TEST_DIR}/blocking_launcher.cpp)
orvanta_test_defaults(viewer_core_blocking_launcher)
orvanta_test(viewer_core_close ${VIEWER_CORE_TEST_DIR}/close_e2e_test.cpp TIMEOUT 150)
target_compile_definitions(viewer_core_close PRIVATE
    BLOCKING_LAUNCHER="$<TARGET_FILE:viewer_core_blocking_launcher>")
add_dependencies(viewer_core_close viewer_core_blocking_launcher)
# The built viewer where its temporary picture file cannot be used.
orvanta_test(viewer_core_unusable_file ${VIEWER_CORE_TEST_DIR}/unusable_file_test.cpp TIMEOUT 120)
