# Tests of what ships: the shipped files against the code that reads them, the examples on both run-times,
# and an installation into an empty prefix that a small C program builds against.
find_package(Qt5 5.15 REQUIRED COMPONENTS Test)
set(KV_SHIP_DEFS KV_APP_STAGE="${KV_APP_STAGE}" KV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

kv_add_test(ship_syntax_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/syntax_test.cpp
            LIBS kv_scpt_runtime_static)
kv_add_test(ship_view_tests NET SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/ship_test.cpp
            ${CMAKE_SOURCE_DIR}/ide/tests/qt_test_main.cpp LIBS korvane_workbench Qt5::Test)
set_target_properties(ship_view_tests PROPERTIES AUTOMOC ON)
kv_add_test(ship_example_tests NET SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/example_test.cpp
            ${CMAKE_SOURCE_DIR}/script/tests/qt_test_main.cpp LIBS kv_scpt_comm controller_emulator)
target_include_directories(ship_example_tests PRIVATE ${CMAKE_SOURCE_DIR}/script/tests)
foreach(t ship_syntax_tests ship_view_tests ship_example_tests)
    target_compile_definitions(${t} PRIVATE ${KV_SHIP_DEFS})
    add_dependencies(${t} appdata)
endforeach()

# A sanitizer build's libraries need the sanitizer run-time in every program that loads them: the
# installation is checked in the plain build only.
if(NOT KV_SANITIZE)
    add_test(NAME ShippedInstall.BothLayoutsBuildAndRun
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/install_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/tests
                     ${CMAKE_SOURCE_DIR})
    set_tests_properties(ShippedInstall.BothLayoutsBuildAndRun PROPERTIES
                         ENVIRONMENT "VYL_NETIF=lo" TIMEOUT 180 RESOURCE_LOCK install_prefix)
endif()

add_test(NAME ShippedDesktop.EntryAndMetainfoAreValid
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/desktop_test.sh ${CMAKE_CURRENT_SOURCE_DIR}/desktop)
set_tests_properties(ShippedDesktop.EntryAndMetainfoAreValid PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
