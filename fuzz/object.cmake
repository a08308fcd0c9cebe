# Object archives, chunked files and the codec stream.
find_package(ZLIB REQUIRED)
kelvane_fuzz_target(archive_reader SOURCE archive_reader.cpp LIBS kelvane_object_test_classes kelvane_test_streams)
kelvane_fuzz_target(iff_reader SOURCE iff_reader.cpp LIBS kelvane_iff kelvane_test_streams)
kelvane_fuzz_target(codec_reader SOURCE codec_reader.cpp LIBS kelvane_iff kelvane_test_streams ZLIB::ZLIB)
