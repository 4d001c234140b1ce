# The standard library headers most units include, compiled once for every
# library (irvo_pch) and, with GoogleTest, once for every test executable
# (irvo_test_pch). Units reuse them, so all must share one set of flags.
set(IRVO_PCH_HEADERS
    <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <deque> <expected> <filesystem>
    <functional> <map> <memory> <mutex> <optional> <set> <span> <string> <string_view> <unordered_map>
    <utility> <variant> <vector>)

function(irvo_pch_target name)
    cmake_parse_arguments(ARG "" "" "HEADERS;DEPS" ${ARGN})
    add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    target_precompile_headers(${name} PRIVATE ${IRVO_PCH_HEADERS} ${ARG_HEADERS})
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
    target_precompile_headers(irvo_${name} REUSE_FROM irvo_pch)
    set_property(GLOBAL APPEND PROPERTY IRVO_LIBRARIES irvo_${name})
endfunction()

# One test executable per tests/<name>/ folder, registered with CTest test by test.
function(irvo_tests name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(irvo_${name}_tests ${sources})
    target_link_libraries(irvo_${name}_tests PRIVATE ${ARG_DEPS} irvo_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    target_precompile_headers(irvo_${name}_tests REUSE_FROM irvo_test_pch)
    gtest_discover_tests(irvo_${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy" LABELS ${name})
endfunction()
