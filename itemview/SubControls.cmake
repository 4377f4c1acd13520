# Sub-controls and their layouts, the push button and the graphic containers.
target_sources(folioport_itemview PRIVATE
    UcpSubControl.cpp
    UcpScLayout.cpp
    UcpScLayouts.cpp
    UcpScButton.cpp
    UcpGraphicContainer.cpp
    UcpPngContainer.cpp
    TGdiplusGraphic.cpp
    UcpGdiplusGraphicContainer.cpp)
# The button shortens its caption with the shared string helpers.
target_link_libraries(folioport_itemview PUBLIC folioport_components folioport_gdiplus)

if(FOLIOPORT_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  folioport_test(itemview_subcontrol_tests SOURCES
      tests/SubControlLayoutTest.cpp
      tests/SubControlMouseTest.cpp
      tests/ScButtonTest.cpp
      tests/GraphicContainerTest.cpp
      tests/GdiplusGraphicTest.cpp
    LIBS folioport_itemview Qt6::Widgets)
endif()
