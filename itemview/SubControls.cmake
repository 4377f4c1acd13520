# Sub-controls and their layouts, the push button and the graphic containers.
target_sources(folioport_itemview PRIVATE
    UcpSubControl.cpp
    UcpScLayout.cpp
    UcpScLayouts.cpp
    UcpScButton.cpp
    UcpGraphicContainer.cpp
    UcpPngContainer.cpp)
# The button shortens its caption with the shared string helpers when they are built.
if(TARGET folioport_components)
  target_link_libraries(folioport_itemview PUBLIC folioport_components)
  target_compile_definitions(folioport_itemview PRIVATE UCP_HAVE_KIVUTILS=1)
endif()
set(subcontrol_test_extra "")
if(TARGET folioport_gdiplus)
  target_sources(folioport_itemview PRIVATE TGdiplusGraphic.cpp UcpGdiplusGraphicContainer.cpp)
  target_link_libraries(folioport_itemview PUBLIC folioport_gdiplus)
  list(APPEND subcontrol_test_extra tests/GdiplusGraphicTest.cpp)
endif()

if(FOLIOPORT_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  folioport_test(itemview_subcontrol_tests SOURCES
      tests/SubControlLayoutTest.cpp
      tests/SubControlMouseTest.cpp
      tests/ScButtonTest.cpp
      tests/GraphicContainerTest.cpp
      ${subcontrol_test_extra}
    LIBS folioport_itemview Qt6::Widgets)
endif()
