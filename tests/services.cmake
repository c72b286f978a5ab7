# The leaf services of the platform: pictures, files, registry file, system folder, password.
set(SERVICES_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/services)
orvanta_test(services_picture_test
    ${SERVICES_TEST_DIR}/bmp_test.cpp ${SERVICES_TEST_DIR}/jpeg_test.cpp
    ${SERVICES_TEST_DIR}/ico_test.cpp ${SERVICES_TEST_DIR}/big_buffer_test.cpp
    LIBS orvanta_platform PkgConfig::JPEG)
orvanta_test(services_files_test ${SERVICES_TEST_DIR}/files_test.cpp LIBS orvanta_platform)
orvanta_test(services_registry_test
    ${SERVICES_TEST_DIR}/registry_test.cpp ${SERVICES_TEST_DIR}/sysdir_test.cpp
    LIBS orvanta_platform)
# Another copy at work on the password folder, in a process of its own.
add_executable(services_password_helper ${SERVICES_TEST_DIR}/password_helper.cpp)
orvanta_test_defaults(services_password_helper)
target_link_libraries(services_password_helper PRIVATE orvanta_platform)
# Two copies writing at once may take minutes on a loaded machine (see that test).
orvanta_test(services_password_store_test ${SERVICES_TEST_DIR}/password_store_test.cpp
    LIBS orvanta_platform TIMEOUT 420)
target_compile_definitions(services_password_store_test PRIVATE
    PASSWORD_HELPER="$<TARGET_FILE:services_password_helper>")
add_dependencies(services_password_store_test services_password_helper)
orvanta_test(services_password_dialog_test ${SERVICES_TEST_DIR}/password_dialog_test.cpp
    LIBS orvanta_platform TIMEOUT 180)
