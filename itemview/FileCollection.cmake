# The file collection, its items and filters, the thumbnail task and the file painter; they
# need the shell folders of the component helpers.
target_sources(folioport_itemview PRIVATE
    UcpFileCollection.cpp
    UcpFileItemView.cpp)

if(FOLIOPORT_TESTS)
  # Thumbnails and the watcher cross threads: run under ThreadSanitizer in the TSan build.
  set(files_env "")
  if(FOLIOPORT_TSAN)
    set(files_env "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tests/tsan.supp")
  endif()
  folioport_test(itemview_files_tests SOURCES tests/FileCollectionTest.cpp
    LIBS folioport_itemview folioport_components Qt6::Widgets ENV ${files_env})
endif()

folioport_bench(itemview_files_bench SOURCES bench/FileCollectionBench.cpp
  LIBS folioport_itemview folioport_components Qt6::Widgets)
