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
