# Background tasks, and the file controller with its directory watcher.
target_sources(folioport_itemview PRIVATE
    UcpTask.cpp
    UcpTaskList.cpp
    UcpSafeNotifier.cpp
    UcpTaskProcessor.cpp)
if(TARGET folioport_com)
  target_link_libraries(folioport_itemview PRIVATE folioport_com)
  set_source_files_properties(UcpTaskProcessor.cpp PROPERTIES COMPILE_DEFINITIONS FOLIOPORT_TASKS_COM=1)
endif()

# The file controller needs the shell folders of the component helpers.
set(tasks_test_sources tests/TaskTest.cpp)
set(tasks_test_libs folioport_itemview Qt6::Widgets)
if(TARGET folioport_components AND TARGET folioport_com)
  target_sources(folioport_itemview PRIVATE UcpThreadFilesUpdating.cpp UcpFileController.cpp)
  target_link_libraries(folioport_itemview PRIVATE folioport_components)
  list(APPEND tasks_test_libs folioport_components)
  list(APPEND tasks_test_sources tests/DirWatcherTest.cpp)
endif()

if(FOLIOPORT_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  set(tasks_env "")
  if(FOLIOPORT_TSAN)
    set(tasks_env "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tests/tsan.supp")
  endif()
  folioport_test(itemview_task_tests SOURCES ${tasks_test_sources}
    LIBS ${tasks_test_libs} ENV ${tasks_env})
endif()
