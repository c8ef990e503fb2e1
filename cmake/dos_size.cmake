# Prints the size of a .COM file: cmake -DCOM=<file> -P dos_size.cmake
# With -DLIMIT=<bytes> it fails when the file is larger than that.
file(SIZE ${COM} size)
math(EXPR kib "(${size} + 1023) / 1024")
get_filename_component(name ${COM} NAME)
message("${name}: ${size} bytes (${kib} KiB)")
if(DEFINED LIMIT AND size GREATER LIMIT)
  math(EXPR over "${size} - ${LIMIT}")
  message(FATAL_ERROR "${name} is ${size} bytes, ${over} over its limit of ${LIMIT} bytes")
endif()
