# Background tasks, and the file controller with its directory watcher.
target_sources(folioport_itemview PRIVATE
    UcpTask.cpp
    UcpTaskList.cpp
    UcpSafeNotifier.cpp
    UcpTaskProcessor.cpp
    # The file controller, over the shell folders of the component helpers.
    UcpThreadFilesUpdating.cpp
    UcpFileController.cpp)
target_link_libraries(folioport_itemview PRIVATE folioport_com folioport_components)

if(FOLIOPORT_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  set(tasks_env "")
  if(FOLIOPORT_TSAN)
    set(tasks_env "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tests/tsan.supp")
  endif()
  folioport_test(itemview_task_tests SOURCES tests/TaskTest.cpp tests/DirWatcherTest.cpp
    LIBS folioport_itemview Qt6::Widgets folioport_components ENV ${tasks_env})
endif()
