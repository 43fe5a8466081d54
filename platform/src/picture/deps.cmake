# Pictures: libjpeg-turbo, giflib and libpng decode (each opened on first use,
# libs/picture_libraries.h); BMP, icons and metafiles are read here and drawn
# through GDI (its internal bitmap-over-memory call); metafile text goes
# through the text area.
target_link_libraries(platform_picture PUBLIC platform_gdi platform_text PRIVATE platform_libs)
