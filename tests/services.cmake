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
orvanta_test(services_password_store_test ${SERVICES_TEST_DIR}/password_store_test.cpp
    LIBS orvanta_platform)
orvanta_test(services_password_dialog_test ${SERVICES_TEST_DIR}/password_dialog_test.cpp
    LIBS orvanta_platform TIMEOUT 180)
