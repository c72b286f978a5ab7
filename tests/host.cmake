# The screen-saver host: Main and its switches, the settings window, the preview embedding, the
# password hand-off and the utilities.
set(HOST_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/host)
orvanta_test(host_number_test ${HOST_TEST_DIR}/number_test.cpp LIBS orvanta_host)
orvanta_test(host_switch_test ${HOST_TEST_DIR}/switch_test.cpp LIBS orvanta_host)
orvanta_test(host_single_instance_test ${HOST_TEST_DIR}/single_instance_test.cpp LIBS orvanta_host)
orvanta_test(host_settings_test ${HOST_TEST_DIR}/settings_test.cpp LIBS orvanta_host)
orvanta_test(host_preview_test ${HOST_TEST_DIR}/preview_test.cpp LIBS orvanta_host)
orvanta_test(host_preview_hook_test ${HOST_TEST_DIR}/preview_hook_test.cpp LIBS orvanta_host)
orvanta_test(host_registry_test ${HOST_TEST_DIR}/registry_test.cpp LIBS orvanta_host)
orvanta_test(host_password_test ${HOST_TEST_DIR}/password_test.cpp LIBS orvanta_host PkgConfig::SODIUM)
orvanta_test(host_verify_password_test ${HOST_TEST_DIR}/verify_password_test.cpp LIBS orvanta_host)
orvanta_test(host_signal_test ${HOST_TEST_DIR}/signal_test.cpp)
# Where no text can be drawn: a libXft.so.2 without Xft's functions, put first on LD_LIBRARY_PATH,
# or a fontconfig without fonts written by the test, which fontconfig itself checks finds none.
add_library(host_xft_stub SHARED ${HOST_TEST_DIR}/xft_stub.cpp)
set_target_properties(host_xft_stub PROPERTIES OUTPUT_NAME Xft PREFIX lib SUFFIX .so.2
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/xft_stub)
orvanta_test(host_no_text_test ${HOST_TEST_DIR}/no_text_test.cpp LIBS PkgConfig::XFT)
target_compile_definitions(host_no_text_test PRIVATE
    XFT_STUB_DIR="$<TARGET_FILE_DIR:host_xft_stub>")
add_dependencies(host_no_text_test host_xft_stub)
