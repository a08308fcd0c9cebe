# Image readers, one target per codec and one for the native file.
foreach(reader bmp tga dds hdr jpeg png lmg)
  kelvane_fuzz_target(image_${reader} SOURCE image_${reader}.cpp LIBS kelvane_image kelvane_test_streams)
endforeach()
