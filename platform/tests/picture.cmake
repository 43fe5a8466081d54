# Pictures: OleLoadPicture's formats against pixel tables, Render's
# stretching and clipping, metafiles against GDI drawn directly, and hostile
# files. The test pictures are made in memory by picture_files.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
add_library(picture_files STATIC ${CMAKE_CURRENT_LIST_DIR}/picture_files.cpp)
target_include_directories(picture_files PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(picture_files PUBLIC platform_picture PRIVATE PNG::PNG JPEG::JPEG GIF::GIF)

orva_add_gtest(picture_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gdi_picture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picture_formats_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picture_render_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picture_metafile_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picture_hostile_test.cpp
  LIBS picture_files platform_picture orva_png PNG::PNG)
target_compile_definitions(picture_tests PRIVATE GDI_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
