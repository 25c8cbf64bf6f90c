# The workbench window and the operator run view: their start-up registration and their tests.
set_property(GLOBAL APPEND PROPERTY KORVANE_VIEW_REGISTRARS KorvaneRegisterWorkbenchViews)
if(KV_BUILD_TESTS AND TARGET controller_emulator)
    file(GLOB WB_WINDOW_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../tests/wb_window_*.cpp)
    if(WB_WINDOW_TESTS)
        find_package(Qt5 5.15 REQUIRED COMPONENTS Test)
        kv_add_test(wb_window_tests NET SHARDS 2 SOURCES ${WB_WINDOW_TESTS}
                    ${CMAKE_CURRENT_LIST_DIR}/../tests/qt_test_main.cpp
                    LIBS korvane_workbench controller_emulator Qt5::Test)
        set_target_properties(wb_window_tests PROPERTIES AUTOMOC ON)
        # The shipped manual is checked against the window it describes.
        target_compile_definitions(wb_window_tests PRIVATE KV_HELP_DIR="${CMAKE_SOURCE_DIR}/dist/help")
        target_include_directories(wb_window_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests
                                   ${CMAKE_SOURCE_DIR}/script/tests)
    endif()
endif()
