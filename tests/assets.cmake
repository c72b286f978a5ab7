# The carried pictures, decoded out of the linked library.
orvanta_test(assets_test assets/assets_test.cpp LIBS orvanta_assets PkgConfig::JPEG)
