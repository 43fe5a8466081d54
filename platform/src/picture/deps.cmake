# Pictures: libjpeg-turbo, giflib and libpng decode; BMP, icons and metafiles
# are read here and drawn through GDI (its internal bitmap-over-memory call);
# metafile text goes through the text area.
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
find_package(PNG REQUIRED)
target_link_libraries(platform_picture PUBLIC platform_gdi platform_text PRIVATE JPEG::JPEG GIF::GIF PNG::PNG)
