# Pictures: libjpeg-turbo, giflib and libpng decode; BMP, icons and metafiles
# are read here and drawn through GDI (its internal bitmap-over-memory call);
# metafile text goes through the text area. The decoders are linked by path
# so the installed libbgi's pkg-config file can name them.
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
find_package(PNG REQUIRED)
target_include_directories(platform_picture PRIVATE ${JPEG_INCLUDE_DIRS} ${GIF_INCLUDE_DIRS} ${PNG_INCLUDE_DIRS})
target_link_libraries(platform_picture PUBLIC platform_gdi platform_text
  PRIVATE ${JPEG_LIBRARIES} ${GIF_LIBRARIES} ${PNG_LIBRARIES})
