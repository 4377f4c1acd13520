# The COM server module and its tests, over the COM, XML and Windows API layers and the
# shared interface headers.

add_library(foporter_objects STATIC
    OfficeFOFile.cpp
    PackageText.cpp
    Transform.cpp
    XMLEncoderCom.cpp)
target_include_directories(foporter_objects PUBLIC ${PROJECT_SOURCE_DIR} ${FOPORTER_GEN_DIR})
target_link_libraries(foporter_objects PUBLIC foporter_core folioport_com folioport_xml
    folioport_win folioport_interfaces)
set_target_properties(foporter_objects PROPERTIES POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
set_target_properties(foporter_core PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
add_dependencies(foporter_objects foporter_generated)

folioport_module(foporter SOURCES FoporterModule.cpp LIBS foporter_objects)
set_source_files_properties(${FOPORTER_CRPT} PROPERTIES GENERATED TRUE)
folioport_embed_resources(TARGET foporter RESOURCES CRPT:208=${FOPORTER_CRPT})
add_dependencies(foporter foporter_generated)
folioport_version_info(TARGET foporter FILE_DESCRIPTION "Folioport XSL-FO converter")

# The tests open the output with the private key, which a build given only key records lacks.
if(FOPORTER_ENCODER_PRIVATE)
  folioport_test(foporter_tests
    SOURCES tests/PackageTextTest.cpp tests/OfficeFOFileTest.cpp tests/StylesheetTest.cpp
            tests/SameOutputTest.cpp
    LIBS foporter_objects foporter_keyfiles folioport_registry ${CMAKE_DL_LIBS}
    DEFINES MEDIACORE_MODULE="$<TARGET_FILE:mediacore>"
            FOPORTER_MODULE="$<TARGET_FILE:foporter>"
            FOPORTER_DECODER_RECORD="${FOPORTER_DECODER_RECORD}"
            FOPORTER_PRIVATE_KEY="${FOPORTER_ENCODER_PRIVATE}"
            FOPORTER_STYLESHEET_SOURCE="${FOPORTER_STYLESHEET}"
            FOPORTER_STYLESHEET_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests"
            FOPORTER_BASE_PACKAGE="${CMAKE_CURRENT_SOURCE_DIR}/tests/data/pandoc-package"
    DEPENDS foporter mediacore)
endif()

# The end-to-end test lives with tools/fodecode, a layer above, which drives this module.
