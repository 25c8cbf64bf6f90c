# Test helpers shared by every folder.
#
# Tests that use the controller ports (45454/45455) run each test case in a private network namespace
# when the machine allows it, so that they never see each other and never send outside loopback.
# Where namespaces are not available they fall back to VYL_NETIF=lo and one CTest resource lock.
# GoogleTest comes with the test group of scripts/deps.sh: a machine set up only to build and run the suite
# (./run.sh) builds it without its tests.
if(KV_BUILD_TESTS)
    find_package(GTest)
    if(NOT GTest_FOUND)
        message(STATUS "GoogleTest not found (./scripts/deps.sh test installs it): the tests are not built")
        set(KV_BUILD_TESTS OFF)
    endif()
endif()
if(KV_BUILD_TESTS)
    enable_testing()
    include(GoogleTest)
    execute_process(COMMAND unshare --net true RESULT_VARIABLE _kv_unshare_rc OUTPUT_QUIET ERROR_QUIET)
    if(_kv_unshare_rc EQUAL 0)
        set(KV_NETNS ON CACHE INTERNAL "")
    else()
        set(KV_NETNS OFF CACHE INTERNAL "")
        message(STATUS "Network namespaces unavailable: network tests run serialised on lo")
    endif()
endif()

# kv_add_test(name SOURCES ... LIBS ... [NET] [MOUNT])
# MOUNT: each case also runs in a private mount namespace (cmake/mountns-run.sh), with the network of NET.
# Each test case becomes a CTest test of its own; <name>.whole runs the whole program once more in one
# process, in a shuffled order, so that no case leans on what another left behind.
function(kv_add_test name)
    cmake_parse_arguments(T "NET;MOUNT" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/test_user_dirs.cpp)
    target_compile_definitions(${name} PRIVATE KV_TEST_USER_DIRS="${CMAKE_BINARY_DIR}/test-user")
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
    # One variable per property: a list value would be split apart on its way through test discovery.
    set(_props ENVIRONMENT VYL_NETIF=lo ENVIRONMENT_MODIFICATION QT_QPA_PLATFORM=set:offscreen)
    set(_whole $<TARGET_FILE:${name}> --gtest_shuffle --gtest_random_seed=1)
    set(_runner "")
    if(T_MOUNT)
        set(_runner ${CMAKE_SOURCE_DIR}/cmake/mountns-run.sh)
    elseif(T_NET)
        set(_runner ${CMAKE_SOURCE_DIR}/cmake/netns-run.sh)
    endif()
    if(_runner)
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${_runner})
        list(PREPEND _whole ${_runner})
    endif()
    if((T_NET OR T_MOUNT) AND NOT KV_NETNS)
        list(APPEND _props RESOURCE_LOCK controller_ports)
    endif()
    # Each case carries its program's name as label, so that a run can pick whole programs (ctest -L).
    gtest_discover_tests(${name} PROPERTIES ${_props} LABELS ${name} TIMEOUT 120 DISCOVERY_TIMEOUT 60)
    add_test(NAME ${name}.whole COMMAND ${_whole})
    set_tests_properties(${name}.whole PROPERTIES ${_props} TIMEOUT 900)
endfunction()

# In a sanitizer build every program (tests, tools run during the build, demos) carries the default
# sanitizer options and suppressions (the source file given), so that it stops on a report however it is
# started.
function(kv_sanitize_programs dir defaults)
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS _targets)
        get_target_property(_type ${t} TYPE)
        if(_type STREQUAL "EXECUTABLE")
            target_sources(${t} PRIVATE ${defaults})
        endif()
    endforeach()
    get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(d IN LISTS _subdirs)
        kv_sanitize_programs(${d} ${defaults})
    endforeach()
endfunction()
