# The view engine, the item painters, the container, the wrapped-line view and the standard
# list collection.
target_sources(folioport_itemview PRIVATE
    UcpItemView.cpp
    UcpGroups.cpp
    UcpSelectedItemsGrouped.cpp
    UcpGroupHeaderView.cpp
    UcpGroupedView.cpp
    UcpView.cpp
    UcpContainer.cpp
    UcpWrappedLineView.cpp
    UcpStandardListCollection.cpp
    UcpStandardListItemView.cpp)

if(FOLIOPORT_TESTS)
  folioport_test(itemview_view_tests SOURCES
      tests/WrappedLineViewTest.cpp
      tests/ViewTimersTest.cpp
      tests/ListCollectionTest.cpp
      tests/ContainerTest.cpp
      tests/GroupsTest.cpp
      tests/GroupedSelectionTest.cpp
    LIBS folioport_itemview Qt6::Widgets ENV ${timer_env})
endif()

folioport_bench(itemview_bench SOURCES bench/ItemViewBench.cpp
  LIBS folioport_itemview Qt6::Widgets)
