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
