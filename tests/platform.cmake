# The platform stand-in's window toolkit and system functions, on a private Xvfb each.
set(PLATFORM_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/platform)
orvanta_test(platform_toolkit_test ${PLATFORM_TEST_DIR}/toolkit_test.cpp
    LIBS orvanta_platform TIMEOUT 60)
orvanta_test(platform_glx_test ${PLATFORM_TEST_DIR}/glx_test.cpp
    LIBS orvanta_platform TIMEOUT 60)
