# The harness's own test: it starts servers, finds windows, types and takes pictures.
orvanta_test(harness_selftest ${CMAKE_CURRENT_SOURCE_DIR}/harness_selftest/selftest.cpp
    LIBS PkgConfig::MONITORS TIMEOUT 60)
