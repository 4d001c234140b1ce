# Tests are compiled with less optimisation: they check behaviour, not speed
# (benchmarks measure that), and GoogleTest's expansions compile much faster.
set(IRVO_TEST_OPTIONS -O1)

function(irvo_unity target)
    if(IRVO_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${IRVO_UNITY_BATCH_SIZE})
    endif()
endfunction()

# One library per source folder: every .cpp of src/<name>/ goes into irvo_<name>.
# Every library is also recorded in IRVO_LIBRARIES, which the app and the
# benchmarks link.
function(irvo_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(irvo_${name} STATIC ${sources})
    target_include_directories(irvo_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(irvo_${name} PUBLIC ${ARG_DEPS})
    irvo_unity(irvo_${name})
    set_property(GLOBAL APPEND PROPERTY IRVO_LIBRARIES irvo_${name})
endfunction()

# One test executable per tests/<name>/ folder, registered with CTest test by test.
function(irvo_tests name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(irvo_${name}_tests ${sources})
    target_link_libraries(irvo_${name}_tests PRIVATE ${ARG_DEPS} irvo_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_options(irvo_${name}_tests PRIVATE ${IRVO_TEST_OPTIONS})
    irvo_unity(irvo_${name}_tests)
    gtest_discover_tests(irvo_${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy" LABELS ${name})
endfunction()

# One fuzz harness, tests/fuzz/<name>.cpp, which defines LLVMFuzzerTestOneInput
# (and maybe LLVMFuzzerInitialize), and its seed corpus, tests/fuzz/corpus/<name>/.
# A fuzzing build (IRVO_FUZZ) links it with libFuzzer; any other build links
# the replay driver instead. Either way the test of that name runs every seed
# once. The target `fuzzers` builds them all.
function(irvo_fuzzer name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    if(NOT TARGET fuzzers)
        add_custom_target(fuzzers)
    endif()
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
    set(environment "SDL_VIDEODRIVER=dummy")
    if(IRVO_FUZZ)
        add_executable(${name} ${name}.cpp)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        add_test(NAME ${name} COMMAND ${name} -runs=0 ${corpus})
        # Only the leaks that fontconfig and dbus keep by design are let pass.
        list(APPEND environment
             "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/sanitizers/lsan.supp:print_suppressions=0")
    else()
        # The replay driver is compiled once for every harness.
        if(NOT TARGET irvo_fuzz_replay)
            add_library(irvo_fuzz_replay OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/ReplayMain.cpp)
            target_compile_options(irvo_fuzz_replay PRIVATE ${IRVO_TEST_OPTIONS})
        endif()
        add_executable(${name} ${name}.cpp)
        target_link_libraries(${name} PRIVATE irvo_fuzz_replay)
        add_test(NAME ${name} COMMAND ${name} ${corpus})
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} irvo_test_support)
    target_compile_options(${name} PRIVATE ${IRVO_TEST_OPTIONS})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" LABELS fuzz)
    add_dependencies(fuzzers ${name})
endfunction()
