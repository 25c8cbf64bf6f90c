# Test helpers shared by every folder.
#
# Tests that use the controller ports (45454/45455) run in a private network namespace when the machine
# allows it, so that they never see each other and never send outside loopback.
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
    add_subdirectory(${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_BINARY_DIR}/tests/support)
    execute_process(COMMAND unshare --net true RESULT_VARIABLE _kv_unshare_rc OUTPUT_QUIET ERROR_QUIET)
    if(_kv_unshare_rc EQUAL 0)
        set(KV_NETNS ON CACHE INTERNAL "")
    else()
        set(KV_NETNS OFF CACHE INTERNAL "")
        message(STATUS "Network namespaces unavailable: network tests run serialised on lo")
    endif()
endif()

# KV_UNIT_TESTS=OFF keeps the unit test programs out of the build and of CTest, leaving the checks of what
# ships (exports, layers, installation, desktop files): ./test.sh builds its Release folder so, since every
# unit test runs in its sanitizer build.
option(KV_UNIT_TESTS "Build and register the unit test programs" ON)

# kv_add_test(name SOURCES ... LIBS ... [NET] [MOUNT] [SHARDS n])
# NET: the program runs in a private network namespace (cmake/netns-run.sh); MOUNT: in private mount and
# network namespaces (cmake/mountns-run.sh).
# The program runs whole, in one process, its cases shuffled (with a fixed seed, so that a failure can be
# replayed), so that no case leans on what another left behind and no case pays a process and a namespace
# of its own. SHARDS splits a long program into n processes that CTest runs side by side, each with every
# n-th case. Every test carries its program's name as label, so that a run can pick programs (ctest -L).
function(kv_add_test name)
    cmake_parse_arguments(T "NET;MOUNT" "SHARDS" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/test_user_dirs.cpp)
    target_compile_definitions(${name} PRIVATE KV_TEST_USER_DIRS="${CMAKE_BINARY_DIR}/test-user")
    target_link_libraries(${name} PRIVATE ${T_LIBS} kv_testsupport GTest::gtest GTest::gtest_main Threads::Threads)
    # The test code itself is built with light optimisation: it drives the libraries, which keep the
    # build's own, and -O3 on its many expanded assertions cost a third of the suite's build.
    target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O1>)
    # Test files compile in batches of eight: the test framework's and Qt's headers are then read once per
    # batch, not once per file, which takes about a third off the test code's build.
    # GCC takes a batched file for a header and would warn of every test fixture in an anonymous namespace.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    if(NOT KV_UNIT_TESTS)
        # Built only when asked for by name: this folder's stage runs the unit tests elsewhere.
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
        return()
    endif()
    set(_props LABELS ${name})
    set(_cmd $<TARGET_FILE:${name}> --gtest_shuffle --gtest_random_seed=1)
    if(T_MOUNT)
        list(PREPEND _cmd ${CMAKE_SOURCE_DIR}/cmake/mountns-run.sh)
    elseif(T_NET)
        list(PREPEND _cmd ${CMAKE_SOURCE_DIR}/cmake/netns-run.sh)
    endif()
    if((T_NET OR T_MOUNT) AND NOT KV_NETNS)
        list(APPEND _props RESOURCE_LOCK controller_ports)
    endif()
    if(NOT T_SHARDS)
        set(T_SHARDS 1)
    endif()
    math(EXPR _last "${T_SHARDS} - 1")
    foreach(i RANGE ${_last})
        set(_test ${name})
        set(_env VYL_NETIF=lo QT_QPA_PLATFORM=offscreen)
        if(T_SHARDS GREATER 1)
            set(_test ${name}.${i})
            list(APPEND _env GTEST_TOTAL_SHARDS=${T_SHARDS} GTEST_SHARD_INDEX=${i})
        endif()
        add_test(NAME ${_test} COMMAND ${_cmd})
        set_tests_properties(${_test} PROPERTIES ${_props} ENVIRONMENT "${_env}" TIMEOUT 900)
    endforeach()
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
