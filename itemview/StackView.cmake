# The stack view, its column header and the standard painter's columns layout.
target_sources(folioport_itemview PRIVATE
    UcpStackView.cpp
    UcpColumns.cpp
    UcpStandardListColumns.cpp
    UcpRowNavigation.cpp
    UcpStackViewGroups.cpp)

if(FOLIOPORT_TESTS)
  folioport_test(itemview_stack_tests SOURCES
      tests/StackViewTest.cpp
      tests/ColumnsTest.cpp
    LIBS folioport_itemview Qt6::Widgets)
endif()
