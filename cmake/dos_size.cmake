# Prints the size of a .COM file: cmake -DCOM=<file> -P dos_size.cmake
file(SIZE ${COM} size)
math(EXPR kib "(${size} + 1023) / 1024")
get_filename_component(name ${COM} NAME)
message("${name}: ${size} bytes (${kib} KiB)")
